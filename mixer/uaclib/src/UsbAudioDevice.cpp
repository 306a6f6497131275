/*
 * Builds an object model of a USB audio function from the first configuration descriptor and
 * answers questions about its signal path. The constructor walks the descriptors, finds the audio
 * header and turns each known entity within the header's stated length into a unit kept with
 * others of its kind. Units name their sources by id, so channel counts are worked out on demand
 * by looking ids up through getAudioUnitWithId. Clock entities are also registered with the shared
 * PollingTimer, which calls them until their destructors remove them.
 */
#include <uaclib/UsbAudioDevice.h>

namespace UacLib
{
namespace
{
constexpr uint8_t csInterface = 0x24;
constexpr uint8_t interfaceDescriptor = 0x04;
constexpr uint8_t audioClass = 0x01;

enum Subtype : uint8_t
{
    headerSubtype = 0x01,
    inputTerminalSubtype = 0x02,
    outputTerminalSubtype = 0x03,
    mixerUnitSubtype = 0x04,
    featureUnitSubtype = 0x06,
    extensionUnitSubtype = 0x09,
    clockSourceSubtype = 0x0A,
    clockSelectorSubtype = 0x0B
};
} // namespace

UsbAudioDevice::UsbAudioDevice (UsbDevice* deviceToUse) : device (deviceToUse)
{
    if (device == nullptr)
        return;

    std::unique_ptr<UsbConfigurationDescriptor> configuration (device->getConfigurationDescriptorAtIndex (0));
    if (configuration != nullptr)
        build (*configuration);
}

UsbAudioDevice::~UsbAudioDevice()
{
    // Each array is emptied from its end, so its units go in the reverse of the order they were
    // added. The clock entities go early and leave the PollingTimer as they do.
    header.reset();
    while (! clockSelectors.isEmpty())
        clockSelectors.removeLast();
    while (! clockSources.isEmpty())
        clockSources.removeLast();
    while (! extensionUnits.isEmpty())
        extensionUnits.removeLast();
    while (! featureUnits.isEmpty())
        featureUnits.removeLast();
    while (! outputTerminals.isEmpty())
        outputTerminals.removeLast();
    while (! inputTerminals.isEmpty())
        inputTerminals.removeLast();
    while (! mixerUnits.isEmpty())
        mixerUnits.removeLast();
}

void UsbAudioDevice::build (const UsbConfigurationDescriptor& configuration)
{
    DescriptorWalker walker (configuration);

    bool foundHeader = false;
    while (walker.next())
    {
        const auto* d = walker.current();
        if (walker.currentSize() >= 3 && d[1] == csInterface && d[2] == headerSubtype)
        {
            foundHeader = true;
            break;
        }
    }
    if (! foundHeader)
        return;

    const auto headerSize = walker.currentSize();
    // Bytes 6 and 7 hold the length of the header plus the entities after it, low byte first:
    // 0x40, 0x01 gives 320. A header cut short of 8 bytes counts as 0 and builds nothing.
    const unsigned int totalLength = headerSize >= 8 ? (unsigned int) (walker.current()[6] | (walker.current()[7] << 8)) : 0;
    if (totalLength == 0)
        return;

    unsigned int visited = 0;
    // The header is the first entity handled, and its own bytes count towards totalLength: with a
    // total of 40, a 9 byte header, a 17 byte and a 14 byte entity end the loop. Without this
    // limit the walk would run on into the streaming interfaces, whose descriptors reuse the same
    // type byte and subtype numbers.
    do
    {
        const auto* d = walker.current();
        const auto numBytes = walker.currentSize();
        if (numBytes > 2 && d[1] == csInterface)
            addEntity (d, numBytes);

        visited += walker.declaredLength();
    }
    while (visited < totalLength && walker.next());
}

void UsbAudioDevice::addEntity (const uint8_t* bytes, unsigned int numBytes)
{
    switch (bytes[2])
    {
        case headerSubtype:
            header = std::make_unique<UacHeader> (bytes, numBytes, device, this);
            break;
        case inputTerminalSubtype:
            inputTerminals.add (new UacInputTerminal (bytes, numBytes, device, this));
            break;
        case outputTerminalSubtype:
            outputTerminals.add (new UacOutputTerminal (bytes, numBytes, device, this));
            break;
        case mixerUnitSubtype:
            mixerUnits.add (new UacMixerUnit (bytes, numBytes, device, this));
            break;
        case featureUnitSubtype:
            featureUnits.add (new UacFeatureUnit (bytes, numBytes, device, this));
            break;
        case extensionUnitSubtype:
            extensionUnits.add (new UacExtensionUnit (bytes, numBytes, device, this));
            break;
        case clockSourceSubtype:
            // The array owns the clock that add returns; the timer is handed just a pointer to it.
            PollingTimer::get()->addListener (clockSources.add (new UacClockSource (bytes, numBytes, device, this)));
            break;
        case clockSelectorSubtype:
            PollingTimer::get()->addListener (clockSelectors.add (new UacClockSelector (bytes, numBytes, device, this)));
            break;
        default:
            break;
    }
}

// Searches the kinds in a fixed order and returns the first match, or null. Clock sources and
// selectors are not searched.
UacUnitBase* UsbAudioDevice::getAudioUnitWithId (char id) const
{
    // Plain char may be signed, so id 200 can arrive as -56; the cast brings it back to 200 before
    // the comparison.
    const auto wanted = (uint8_t) id;

    for (auto* u : inputTerminals)
        if (u->getUnitId() == wanted)
            return u;
    for (auto* u : outputTerminals)
        if (u->getUnitId() == wanted)
            return u;
    for (auto* u : mixerUnits)
        if (u->getUnitId() == wanted)
            return u;
    for (auto* u : featureUnits)
        if (u->getUnitId() == wanted)
            return u;
    for (auto* u : extensionUnits)
        if (u->getUnitId() == wanted)
            return u;
    return nullptr;
}

bool UsbAudioDevice::isUsbAudioDevice (UsbConfigurationDescriptor* configuration)
{
    if (configuration == nullptr)
        return false;

    DescriptorWalker walker (*configuration);
    while (walker.next())
    {
        // The size comes first: a copy that ends one byte into a descriptor has no type byte.
        const auto* d = walker.current();
        if (walker.currentSize() > 5 && d[1] == interfaceDescriptor && d[5] == audioClass)
            return true;
    }
    return false;
}

//==============================================================================
unsigned int UacAudioDestinationMultipleSources::getNumInputChannels() const
{
    if (audioDevice == nullptr)
        return 0;

    const uint8_t pins = byteAt (numSourceDataIndex());
    unsigned int total = 0;
    for (uint8_t pin = 0; pin < pins; ++pin)
    {
        const auto sourceId = byteAt (sourceIdDataIndex() + pin);
        // An id that matches no unit, or one that is not a UacAudioUnitBase, adds nothing: sources
        // of 2 and 4 channels plus an unknown id give 6.
        if (auto* source = dynamic_cast<UacAudioUnitBase*> (audioDevice->getAudioUnitWithId ((char) sourceId)))
            total += source->getNumOutputChannels();
    }
    return total;
}

unsigned int UacFeatureUnit::getNumOutputChannels() const
{
    if (audioDevice == nullptr)
        return 0;

    // Follow the chain of feature units iteratively; more steps than there are feature units
    // means the chain loops.
    const UacFeatureUnit* current = this;
    for (int steps = 0; steps <= audioDevice->featureUnits.size(); ++steps)
    {
        auto* source = audioDevice->getAudioUnitWithId ((char) current->getSourceId());
        if (source == nullptr)
            return 0;
        // A feature unit has the channel count of its source, so the walk goes on until a unit of
        // another kind can answer.
        if (auto* feature = dynamic_cast<const UacFeatureUnit*> (source))
        {
            current = feature;
            continue;
        }
        if (auto* audioUnit = dynamic_cast<const UacAudioUnitBase*> (source))
            return audioUnit->getNumOutputChannels();
        return 0;
    }
    return 0;
}
} // namespace UacLib
