#pragma once

#include <uaclib/UacClock.h>
#include <uaclib/UacUnits.h>
#include <uaclib/UacXUTypes.h>

namespace UacLib
{
/** One USB Audio Class 2 interface as its audio-control descriptors describe it. Built from
    the device's cached configuration 0; building it sends nothing. */
class UsbAudioDevice
{
public:
    struct ClockSourceInfo
    {
        juce::String name;
        uint32_t id = 0;
    };

    explicit UsbAudioDevice (UsbDevice* device);
    ~UsbAudioDevice();

    /** The input or output terminal, mixer, feature or extension unit with this id (in that
        search order), or null. Clock entities are not searched. */
    UacUnitBase* getAudioUnitWithId (char id) const;

    /** True when the configuration has an interface of the audio class. */
    static bool isUsbAudioDevice (UsbConfigurationDescriptor* configuration);

    UsbDevice* device = nullptr;
    juce::OwnedArray<UacMixerUnit> mixerUnits;
    juce::OwnedArray<UacInputTerminal> inputTerminals;
    juce::OwnedArray<UacOutputTerminal> outputTerminals;
    juce::OwnedArray<UacFeatureUnit> featureUnits;
    juce::OwnedArray<UacExtensionUnit> extensionUnits;
    juce::OwnedArray<UacClockSource> clockSources;
    juce::OwnedArray<UacClockSelector> clockSelectors;
    std::unique_ptr<UacHeader> header;

private:
    void build (const UsbConfigurationDescriptor& configuration);
    void addEntity (const uint8_t* bytes, unsigned int numBytes);

    JUCE_DECLARE_NON_COPYABLE (UsbAudioDevice)
};
} // namespace UacLib
