#pragma once

#include <mixer/MonitorControllerModel.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ModernPolarityButton.h>

/** The Lyrel's monitor controller panel: talkback, polarity, mono, monitor-speaker and
    headphone keys over the product logo and the maker's word mark, drawn as dark
    watermarks. The keys do not toggle themselves: a click flips the key and tells the model,
    and the model's notifications set them. */
class lyrelMonitorControls : public juce::Component,
                             public MonitorControllerModel::Listener,
                             public ModifierKeyButton::Listener
{
public:
    /** What white becomes in the two watermarks. */
    static constexpr juce::uint32 watermarkColour = 0x6f000000;

    /** `monitor` is required. */
    explicit lyrelMonitorControls (MonitorControllerModel* monitor);
    ~lyrelMonitorControls() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;

    IlluminatedButton& getTalkbackButton() noexcept { return talkbackButton; }
    ModernPolarityButton& getPolarityButton() noexcept { return polarityButton; }
    IlluminatedButton& getMonoButton() noexcept { return monoButton; }
    IlluminatedButton& getSpeakerButton() noexcept { return speakerButton; }
    IlluminatedButton& getHeadphonesButton() noexcept { return headphonesButton; }
    juce::Drawable& getLogo() noexcept { return *logoImage; }
    juce::Drawable& getEmblem() noexcept { return *emblemImage; }
    juce::Rectangle<int> getLogoBox() const noexcept { return logoBox; }
    juce::Rectangle<int> getEmblemBox() const noexcept { return emblemBox; }

private:
    using MonitorControllerModel::Listener::parameterChanged;

    MonitorControllerModel* monitor;
    IlluminatedButton talkbackButton;
    ModernPolarityButton polarityButton;
    IlluminatedButton monoButton;
    IlluminatedButton speakerButton;
    IlluminatedButton headphonesButton;
    std::unique_ptr<juce::Drawable> logoImage;
    juce::Rectangle<int> logoBox;
    std::unique_ptr<juce::Drawable> emblemImage;
    juce::Rectangle<int> emblemBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (lyrelMonitorControls)
};
