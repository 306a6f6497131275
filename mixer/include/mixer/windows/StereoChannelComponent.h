/*
 * Binds two input channel models to one shared set of controls, apart from the base component,
 * which exists once per channel. Both models report through the same parameterChanged, and user
 * edits come in through labelTextChanged and buttonClicked. The controls are direct members and
 * live exactly as long as the strip.
 */
#pragma once

#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/MeterGroupComponent.h>
#include <mixer/windows/ChannelBaseComponent.h>
#include <mixer/windows/ModernChannelStripComponent.h>

/** The modern strip of a linked pair: one name and one solo and mute for both channels, a
    pan knob each, one fader that drives both, two meters. 200 x 640. The pair's name is
    its first channel's. */
class StereoChannelComponent : public ModernChannelStripComponent,
                               public InputChannelModel::Listener,
                               public juce::Label::Listener,
                               public ModifierKeyButton::Listener
{
public:
    /* The order of the two models matters: the first supplies the name shown for the pair. */
    StereoChannelComponent (int mixIndex, InputChannelModel* first, InputChannelModel* second, bool soloMuteRow);
    ~StereoChannelComponent() override;

    void setMixNodeView (int mixIndex) override;
    void showChannelInfo (bool show) override;
    /* One override serves both models, so the model argument is what tells the two channels apart. */
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    ChannelStripName& getStripName() noexcept { return name; }
    ChannelIndicatorColour& getColourIndicator() noexcept { return indicator; }
    IlluminatedButton& getSoloButton() noexcept { return soloButton; }
    IlluminatedButton& getMuteButton() noexcept { return muteButton; }
    ChannelBaseComponent& getFirstBase() noexcept { return firstBase; }
    ChannelBaseComponent& getSecondBase() noexcept { return secondBase; }
    MeterGroupComponent& getMeters() noexcept { return meters; }

private:
    using InputChannelModel::Listener::parameterChanged;

    bool soloMuteRow;
    InputChannelModel* channel;
    /* Like the first channel, a plain pointer: destroying the strip does not by itself delete the
       model. */
    InputChannelModel* secondChannel;
    ChannelStripName name;
    ChannelIndicatorColour indicator;
    IlluminatedButton soloButton;
    IlluminatedButton muteButton;
    ChannelBaseComponent firstBase;
    ChannelBaseComponent secondBase;
    /* A single group holds the meters of both channels, unlike the bases, which are separate
       members. */
    MeterGroupComponent meters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoChannelComponent)
};
