// Feeds arbitrary bytes to Lyrel's USB audio descriptor walk as the configuration descriptor of
// a device, builds the audio device model from them and asks every entity what the models ask.
#include <uaclib/UsbAudioDevice.h>
#include <uaclib/UsbDfuOperations.h>

#include <cstddef>
#include <memory>
#include <vector>
#include <cstdint>

namespace
{
/** A closed device whose only configuration is the fuzzer's bytes: construction reads them and
    nothing is ever sent. */
class DescriptorOnlyDevice : public UacLib::UsbDeviceImplBase
{
public:
    DescriptorOnlyDevice (const std::uint8_t* data, std::size_t size) : bytes (data, data + size) {}

    unsigned short getVid() override { return 0x2708; }
    unsigned short getPid() override { return 0x0004; }
    unsigned short getDeviceReleaseNumber() override { return 0; }
    juce::String getDeviceReleaseNumberString() override { return {}; }
    juce::String getProductName() override { return {}; }
    juce::String getSerialNumber() override { return {}; }
    UacLib::UsbDeviceDescriptor* getDeviceDescriptor() override { return nullptr; }
    unsigned int getNumConfigurationDescriptors() override { return 1; }
    UacLib::UsbConfigurationDescriptor* getConfigurationDescriptorAtIndex (unsigned int index) override
    {
        return index == 0 ? copy() : nullptr;
    }
    UacLib::UsbConfigurationDescriptor* getCurrentConfigurationDescriptor() override { return copy(); }
    juce::String getStringDescriptorString (short, unsigned char) override { return {}; }
    unsigned int open() override { return UacLib::usbFailure; }
    unsigned int close() override { return UacLib::usbSuccess; }
    unsigned int sendRequest (UacLib::UsbRequest&) override { return UacLib::usbFailure; }
    unsigned int getStatus() override { return 1; }

private:
    UacLib::UsbConfigurationDescriptor* copy()
    {
        // An exact-size copy, so that a byte read past the end is a heap over-read.
        return new UacLib::UsbConfigurationDescriptor (bytes.empty() ? nullptr : bytes.data(),
                                                       (unsigned int) bytes.size(), nullptr);
    }

    std::vector<std::uint8_t> bytes;
};

void askEveryEntity (UacLib::UsbAudioDevice& audio)
{
    for (auto* u : audio.inputTerminals)
        (void) (u->getNumOutputChannels() + u->getClockSourceDataIndex() + u->getStringDescriptorIndexOffset());
    for (auto* u : audio.outputTerminals)
        (void) (u->getNumOutputChannels() + u->getClockSourceDataIndex());
    for (auto* u : audio.mixerUnits)
        (void) (u->getNumInputChannels() + u->getNumOutputChannels());
    for (auto* u : audio.featureUnits)
        (void) u->getNumOutputChannels();
    for (auto* u : audio.extensionUnits)
        (void) (u->getNumInputChannels() + u->getNumOutputChannels() + u->getExtensionCode());
    for (auto* u : audio.clockSources)
        (void) u->getClockTypeName();
    for (int id = 0; id < 256; ++id)
        if (auto* unit = dynamic_cast<UacLib::UacAudioUnitBase*> (audio.getAudioUnitWithId ((char) id)))
            (void) unit->getNumOutputChannels();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The clock entities register with a timer, which needs the message manager. It is never
    // shut down: JUCE's own statics may be gone by the time a static initialiser would be. The
    // pointer stays where the leak check finds it (a pointer only stored could be optimised
    // away, and the object would read as a leak).
    static juce::ScopedJuceInitialiser_GUI* volatile juceRunning = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRunning;

    if (size > 0xFFFF)
        return 0; // a configuration carries a 16-bit length

    DescriptorOnlyDevice device (data, size);
    UacLib::UsbDevice handle (&device);

    std::unique_ptr<UacLib::UsbConfigurationDescriptor> configuration (device.getConfigurationDescriptorAtIndex (0));
    UacLib::UsbAudioDevice::isUsbAudioDevice (configuration.get());
    UacLib::UsbDfuOperations::findDfuInterfaceNumber (*configuration);

    UacLib::UsbAudioDevice audio (&handle);
    askEveryEntity (audio);
    return 0;
}
