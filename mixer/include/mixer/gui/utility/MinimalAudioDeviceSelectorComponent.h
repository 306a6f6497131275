#pragma once

#include <JuceHeader.h>

#include <memory>

namespace utility
{
/** The device and input-pair boxes of one audio device type. The device box hides the
    maker's own interfaces ("Marquen" in the name) and ends with a none item; every choice is
    applied to the manager at once as the user's explicit choice. */
class MinimalAudioDeviceSettingsPanel : public juce::Component,
                                        public juce::ChangeListener,
                                        public juce::ComboBox::Listener
{
public:
    /** Lists the current device's inputs in pairs ("Input 1 + 2"; a last odd one alone) and
        makes the chosen pair the device's only inputs. */
    class InputChannelSelectorComboBox : public juce::ComboBox, public juce::ComboBox::Listener
    {
    public:
        InputChannelSelectorComboBox (juce::AudioDeviceManager&, int minInputChannels, int maxInputChannels,
                                      bool showChannelsAsStereoPairs);
        ~InputChannelSelectorComboBox() override;

        /** Relists the current device's pairs and selects the first pair in use. */
        void refresh();
        /** Makes pair `itemIndex` the device's inputs; out of range does nothing. */
        void setActiveChannels (int itemIndex);
        void comboBoxChanged (juce::ComboBox*) override;

        const juce::StringArray& getItems() const noexcept { return items; }

        /** "Input 1" and "Input 2" give "Input 1 + 2"; "Left" and "Right" give "Left + Right". */
        static juce::String pairName (const juce::String& first, const juce::String& second);

    private:
        juce::AudioDeviceManager& deviceManager;
        const int minInputChannels;
        const int maxInputChannels;
        const bool showChannelsAsStereoPairs;
        juce::StringArray items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputChannelSelectorComboBox)
    };

    MinimalAudioDeviceSettingsPanel (juce::AudioIODeviceType&, juce::AudioDeviceManager&, int minInputChannels,
                                     int maxInputChannels, bool showChannelsAsStereoPairs, bool labelsOnLeft);
    ~MinimalAudioDeviceSettingsPanel() override;

    /** Rebuilds the boxes from the manager's state. */
    void updateAllControls();

    juce::ComboBox* getDeviceBox() const noexcept { return deviceBox.get(); }
    InputChannelSelectorComboBox* getChannelBox() const noexcept { return channelBox.get(); }
    juce::Label* getDeviceLabel() const noexcept { return deviceLabel.get(); }
    juce::Label* getChannelsLabel() const noexcept { return channelsLabel.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;

    static constexpr int noneItemId = -1;
    static constexpr int maxShownNameLength = 42;

private:
    juce::AudioIODeviceType& deviceType;
    juce::AudioDeviceManager& deviceManager;
    const int minInputChannels;
    const int maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool labelsOnLeft;
    std::unique_ptr<juce::ComboBox> deviceBox;
    std::unique_ptr<juce::Label> deviceLabel;
    std::unique_ptr<juce::Label> channelsLabel;
    juce::StringArray deviceNames;
    std::unique_ptr<InputChannelSelectorComboBox> channelBox;

    void selectCurrentDevice();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimalAudioDeviceSettingsPanel)
};

/** A reduced audio-device selector: a device-type box (only when there are several types)
    over the settings panel of the current type. It follows the manager's change messages. */
class MinimalAudioDeviceSelectorComponent : public juce::Component,
                                            public juce::ComboBox::Listener,
                                            public juce::ChangeListener
{
public:
    MinimalAudioDeviceSelectorComponent (juce::AudioDeviceManager&, int minInputChannels, int maxInputChannels,
                                         bool showChannelsAsStereoPairs, bool labelsOnLeft);
    ~MinimalAudioDeviceSelectorComponent() override;

    void updateAllControls();

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeBox.get(); }
    juce::Label* getDeviceTypeLabel() const noexcept { return deviceTypeLabel.get(); }
    MinimalAudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }

    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    static constexpr int itemHeight = 24;

private:
    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<MinimalAudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelType;
    const int minInputChannels;
    const int maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool labelsOnLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimalAudioDeviceSelectorComponent)
};
} // namespace utility
