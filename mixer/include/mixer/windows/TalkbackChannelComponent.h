#pragma once

#include <mixer/MonitorControllerModel.h>
#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/MeterGroupComponent.h>
#include <mixer/windows/ChannelBaseComponent.h>
#include <mixer/windows/ModernChannelStripComponent.h>

/** The strip of the channel that is the talkback input: a "TALKBACK" label and a talkback
    button. In the main mix a microphone stands in place of fader and pan (white while
    talkback is on); in a cue mix the strip has fader and pan like a mono strip. */
class TalkbackChannelComponent : public ModernChannelStripComponent,
                                 public InputChannelModel::Listener,
                                 public juce::Label::Listener,
                                 public MonitorControllerModel::Listener,
                                 public ModifierKeyButton::Listener
{
public:
    /** The microphone's colour while talkback is off. */
    static constexpr juce::uint32 microphoneOffColour = 0xff2f3032;

    TalkbackChannelComponent (int mixIndex, InputChannelModel* channel, MonitorControllerModel* monitor);
    ~TalkbackChannelComponent() override;

    void setMixNodeView (int mixIndex) override;
    void showChannelInfo (bool show) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isCueView() const noexcept { return cueView; }
    ChannelStripName& getStripName() noexcept { return name; }
    ChannelIndicatorColour& getColourIndicator() noexcept { return indicator; }
    juce::Label& getTalkbackLabel() noexcept { return talkbackLabel; }
    IlluminatedButton& getTalkbackButton() noexcept { return talkbackButton; }
    ChannelBaseComponent& getBase() noexcept { return base; }
    MeterGroupComponent& getMeters() noexcept { return meters; }
    juce::Drawable& getMicrophone() noexcept { return *microphone; }

private:
    using InputChannelModel::Listener::parameterChanged;
    using MonitorControllerModel::Listener::parameterChanged;

    InputChannelModel* channel;
    MonitorControllerModel* monitor;
    ChannelStripName name;
    ChannelIndicatorColour indicator;
    juce::Label talkbackLabel;
    IlluminatedButton talkbackButton;
    ChannelBaseComponent base;
    MeterGroupComponent meters;
    bool cueView = false;
    std::unique_ptr<juce::Drawable> microphone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalkbackChannelComponent)
};
