#pragma once

#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/SystemModel.h>
#include <mixer/gui/utility/MinimalAudioDeviceSelectorComponent.h>

#include <memory>

/** The TALKBACK page of the system panel: where the talkback signal comes from. INTERNAL
    offers the interface's own inputs (analogue, then the digital inputs of the active optical
    ranges, a linked pair once); EXTERNAL takes the mixer's external-source channel, fed by a
    second audio device chosen in the embedded selector. Follows the talkback input, the
    channels' names and modes, the optical input formats and the sample rate. */
class TalkbackSetupComponent : public juce::Component,
                               public juce::ComboBox::Listener,
                               public MonitorControllerModel::Listener,
                               public InputChannelModel::Listener,
                               public SystemModel::Listener,
                               public juce::Button::Listener
{
public:
    TalkbackSetupComponent (MixerModel*, SystemModel*);
    ~TalkbackSetupComponent() override;

    void updateVisibleChannelTypes();
    void updateChannels();
    void updateSelectedSource();

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;

    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;
    using InputChannelModel::Listener::parameterChanged;
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters, const juce::var&) override;
    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;

    juce::ToggleButton& getInternalButton() noexcept { return internalButton; }
    juce::ToggleButton& getExternalButton() noexcept { return externalButton; }
    juce::ComboBox& getInputSourceBox() noexcept { return inputSourceBox; }
    juce::GroupComponent& getAudioSettingsGroup() noexcept { return audioSettingsGroup; }
    utility::MinimalAudioDeviceSelectorComponent& getDeviceSelector() noexcept { return *deviceSelector; }
    bool isExternalMode() const noexcept { return externalMode; }
    int getExternalChannel() const noexcept { return externalChannel; }

private:
    void switchToExternalMode();
    void switchToInternalMode();
    void showExternalSettings (bool shouldShow);
    bool isVisibleType (ZoTypes::ChannelType) const;
    bool isInActiveOpticalRange (int indexWithinType) const;

    MixerModel* mixer;
    SystemModel* system;
    MonitorControllerModel* monitor;
    juce::GroupComponent sourceGroup { "Source Group", "SOURCE" };
    juce::GroupComponent audioSettingsGroup { "Audio Settings Group", "EXTERNAL SOURCE AUDIO SETTINGS" };
    juce::Label internalLabel { "InternalL Label", "INTERNAL" };
    juce::Label externalLabel { "External Label", "EXTERNAL" };
    juce::ToggleButton internalButton;
    juce::ToggleButton externalButton;
    juce::Label inputSourceLabel { {}, "INPUT SOURCE" };
    juce::ComboBox inputSourceBox;
    std::unique_ptr<utility::MinimalAudioDeviceSelectorComponent> deviceSelector;
    juce::Array<int> visibleChannelTypes;
    juce::Array<int> listEntries;
    bool externalMode = false;
    int externalChannel = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalkbackSetupComponent)
};
