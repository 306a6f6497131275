/*
 * Binds one input channel's model to the controls that show and edit it. Model changes arrive
 * through parameterChanged, while user edits arrive through labelTextChanged and buttonClicked, so
 * the strip listens in both directions. The controls are direct members and live exactly as long
 * as the strip.
 */
#pragma once

#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/MeterGroupComponent.h>
#include <mixer/windows/ChannelBaseComponent.h>
#include <mixer/windows/ModernChannelStripComponent.h>

/** The modern strip of one input channel: colour indicator, editable name, pan, polarity and
    gain boost, solo and mute, fader and one meter. 100 x 640. */
class MonoChannelComponent : public ModernChannelStripComponent,
                             public InputChannelModel::Listener,
                             public juce::Label::Listener,
                             public ModifierKeyButton::Listener
{
public:
    /** `soloMuteRow`: whether the solo and mute row takes its place. */
    MonoChannelComponent (int mixIndex, InputChannelModel* channel, bool soloMuteRow);
    ~MonoChannelComponent() override;

    void setMixNodeView (int mixIndex) override;
    void showChannelInfo (bool show) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    /* Declaring this overload would hide the listener's other parameterChanged overloads, so the
       private using-declaration below brings them back into scope. */
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /* The reference points into the strip itself, so it must not be kept after the strip is
       destroyed. The same holds for the getters below. */
    ChannelStripName& getStripName() noexcept { return name; }
    ChannelIndicatorColour& getColourIndicator() noexcept { return indicator; }
    IlluminatedButton& getSoloButton() noexcept { return soloButton; }
    IlluminatedButton& getMuteButton() noexcept { return muteButton; }
    ChannelBaseComponent& getBase() noexcept { return base; }
    MeterGroupComponent& getMeters() noexcept { return meters; }

private:
    using InputChannelModel::Listener::parameterChanged;

    bool soloMuteRow;
    /* A plain pointer: destroying the strip does not by itself delete the model. */
    InputChannelModel* channel;
    ChannelStripName name;
    ChannelIndicatorColour indicator;
    IlluminatedButton soloButton;
    IlluminatedButton muteButton;
    ChannelBaseComponent base;
    MeterGroupComponent meters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoChannelComponent)
};
