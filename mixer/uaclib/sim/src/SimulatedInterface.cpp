/*
 * Answers control transfers as a USB Audio Class 2 device would, from descriptors built as bytes
 * and from tables of stored values. The constructor scans the configuration back into entities,
 * selector pins and clock names, so requests are judged by what the descriptors show.
 * handleControlTransfer takes the lock, passes the request to a standard, audio-class or DFU
 * handler, cuts the reply to size and logs it. The private handlers rely on that lock being held.
 * A mode switch is only noted by a request; the caller collects it with takePendingModeSwitch and
 * applies it with completeModeSwitch.
 */
#include <uaclib_sim/SimulatedInterface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace UacSim
{
namespace
{
constexpr uint8_t csInterface = 0x24;
constexpr uint8_t csEndpoint = 0x25;

// USB sends multi-byte fields low byte first, so 0x0603 becomes 03 06.
void put16 (std::vector<uint8_t>& d, uint16_t v)
{
    d.push_back ((uint8_t) (v & 0xff));
    d.push_back ((uint8_t) (v >> 8));
}

void put32 (std::vector<uint8_t>& d, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.push_back ((uint8_t) (v >> (8 * i)));
}

/** Prefixes a descriptor body with its length. */
std::vector<uint8_t> descriptor (std::vector<uint8_t> body)
{
    // The length counts its own byte: a body of 8 bytes starts with 9. It is a single byte, so a
    // body may have at most 254 bytes.
    body.insert (body.begin(), (uint8_t) (body.size() + 1));
    return body;
}

void append (std::vector<uint8_t>& to, const std::vector<uint8_t>& d)
{
    to.insert (to.end(), d.begin(), d.end());
}

// The string index must stay the last byte, because the constructor reads a clock's name index
// from there.
std::vector<uint8_t> clockSource (uint8_t id, uint8_t attributes, uint8_t stringIndex)
{
    return descriptor ({ csInterface, 0x0A, id, attributes, 0x07 /* frequency r/w, validity r */, 0, stringIndex });
}

// In the finished descriptor the pin count is at offset 4 and the pins start at offset 5, where
// the constructor looks for them. With no pins the count is 0 and every request to select a pin
// stalls.
std::vector<uint8_t> clockSelector (uint8_t id, const std::vector<uint8_t>& pins, uint8_t stringIndex)
{
    std::vector<uint8_t> b { csInterface, 0x0B, id, (uint8_t) pins.size() };
    b.insert (b.end(), pins.begin(), pins.end());
    b.push_back (0x03); // selector control read/write
    b.push_back (stringIndex);
    return descriptor (b);
}

// With the length in front, the channel count lands at offset 8, where outputChannelsOf reads it.
std::vector<uint8_t> inputTerminal (uint8_t id, uint16_t terminalType, uint8_t clockId, uint8_t channels)
{
    std::vector<uint8_t> b { csInterface, 0x02, id };
    put16 (b, terminalType);
    b.push_back (0);       // bAssocTerminal
    b.push_back (clockId); // bCSourceID
    b.push_back (channels);
    put32 (b, 0);           // bmChannelConfig
    b.push_back (0);        // iChannelNames
    put16 (b, 0);           // bmControls
    b.push_back (0);        // iTerminal
    return descriptor (b);
}

std::vector<uint8_t> outputTerminal (uint8_t id, uint16_t terminalType, uint8_t sourceId, uint8_t clockId)
{
    std::vector<uint8_t> b { csInterface, 0x03, id };
    put16 (b, terminalType);
    b.push_back (0);        // bAssocTerminal
    b.push_back (sourceId); // bSourceID
    b.push_back (clockId);  // bCSourceID
    put16 (b, 0);           // bmControls
    b.push_back (0);        // iTerminal
    return descriptor (b);
}

// The descriptor holds one four-byte control word for the master channel and one per channel, but
// no channel count; that is why outputChannelsOf asks the unit's source instead. Each control
// takes two bits, so 0x0F makes mute and volume readable and writable. Three channels give 22
// bytes.
std::vector<uint8_t> featureUnit (uint8_t id, uint8_t sourceId, uint8_t channels, uint32_t channelControls)
{
    std::vector<uint8_t> b { csInterface, 0x06, id, sourceId };
    put32 (b, 0x0000000F); // master: mute and volume
    for (uint8_t c = 0; c < channels; ++c)
        put32 (b, channelControls);
    b.push_back (0); // iFeature
    return descriptor (b);
}

// The inputs argument only sizes the control bitmap; it has to equal the sum of the channels
// behind the pins, which is not checked. The output count follows the pins, at offset 8 when there
// are three.
std::vector<uint8_t> mixerUnit (uint8_t id, const std::vector<uint8_t>& pins, uint8_t inputs, uint8_t outputs)
{
    std::vector<uint8_t> b { csInterface, 0x04, id, (uint8_t) pins.size() };
    b.insert (b.end(), pins.begin(), pins.end());
    b.push_back (outputs);
    put32 (b, 0);
    b.push_back (0); // iChannelNames
    // There is one bit per crossing, rounded up to whole bytes: 15 inputs by 4 outputs are 60
    // bits, so 8 bytes.
    const auto controlBytes = (inputs * outputs + 7) / 8;
    for (int i = 0; i < controlBytes; ++i)
        b.push_back (0xFF); // every crossing programmable
    b.push_back (0);        // bmControls
    b.push_back (0);        // iMixer
    return descriptor (b);
}

// The two-byte code moves the pin count to offset 6 and the pins to offset 7, two further than in
// a mixer unit. The output count comes right after the pins, at offset 8 for one pin and 9 for
// two.
std::vector<uint8_t> extensionUnit (uint8_t id, uint16_t code, const std::vector<uint8_t>& pins, uint8_t outputs)
{
    std::vector<uint8_t> b { csInterface, 0x09, id };
    put16 (b, code);
    b.push_back ((uint8_t) pins.size());
    b.insert (b.end(), pins.begin(), pins.end());
    b.push_back (outputs);
    put32 (b, 0);
    b.push_back (0); // iChannelNames
    b.push_back (0); // bmControls
    b.push_back (0); // iExtension
    return descriptor (b);
}

// In the finished descriptor the number is at offset 2, the class at 5 and the subclass at 6; the
// scans below depend on these places.
std::vector<uint8_t> interfaceDescriptor (uint8_t number, uint8_t alternate, uint8_t endpoints, uint8_t cls,
                                          uint8_t subclass, uint8_t protocol)
{
    return descriptor ({ 0x04, number, alternate, endpoints, cls, subclass, protocol, 0 });
}

/** A streaming interface: zero-bandwidth setting 0, then setting 1 with its class-specific
    descriptors and one isochronous endpoint. */
void appendStreamingInterface (std::vector<uint8_t>& to, uint8_t number, uint8_t terminalId, uint8_t channels,
                               uint8_t endpointAddress)
{
    append (to, interfaceDescriptor (number, 0, 0, 0x01, 0x02, 0x20));
    append (to, interfaceDescriptor (number, 1, 1, 0x01, 0x02, 0x20));

    std::vector<uint8_t> general { csInterface, 0x01, terminalId, 0x00, 0x01 /* PCM */ };
    put32 (general, 0x00000001);
    general.push_back (channels);
    put32 (general, 0);
    general.push_back (0);
    append (to, descriptor (general));
    append (to, descriptor ({ csInterface, 0x02, 0x01, 4, 24 })); // format type I, 4-byte slots, 24 bits

    std::vector<uint8_t> endpoint { 0x05, endpointAddress, 0x05 };
    // The largest packet holds 13 sample frames of four-byte slots: 208 bytes for four channels,
    // 156 for three. At 96 kHz a 125 microsecond microframe brings 12 frames, so one more still
    // fits.
    put16 (endpoint, (uint16_t) (channels * 4 * 13));
    endpoint.push_back (1);
    append (to, descriptor (endpoint));
    append (to, descriptor ({ csEndpoint, 0x01, 0, 0, 0, 0, 0 }));
}

// Builds the application's configuration and appends the id of each entity it lists to entityIds.
// Omitting an entity affects the audio-control part alone: the streaming and DFU interfaces are
// appended in any case.
std::vector<uint8_t> buildLyrelConfiguration (std::vector<uint8_t>& entityIds, uint8_t opticalOutputChannels,
                                              const std::vector<uint8_t>& omitted)
{
    using I = SimulatedInterface;

    const auto isOmitted = [&omitted] (uint8_t id) { return std::find (omitted.begin(), omitted.end(), id) != omitted.end(); };
    // What each unit is fed from, so that a left-out unit's place goes to its own source.
    const std::map<uint8_t, uint8_t> feeds { { I::inputFeatureUnitId, I::analogueInputTerminalId },
                                             { I::inputControlUnitId, I::inputFeatureUnitId },
                                             { I::mixerUnitId, I::inputControlUnitId },
                                             { I::mixFeatureUnitId, I::mixerUnitId },
                                             { I::blendMixerUnitId, I::mixFeatureUnitId },
                                             { I::routingUnitId, I::blendMixerUnitId },
                                             { I::monitorUnitId, I::routingUnitId },
                                             { I::outputControlUnitId, I::monitorUnitId },
                                             { I::headphoneFeatureUnitId, I::outputControlUnitId } };
    // Finds what really feeds a place in the chain by stepping back over omitted units. With 0x0C
    // and 0x0B both omitted, asking for 0x0C gives 0x3A. An id that is not in the table, such as a
    // terminal, is returned even when omitted. The table has nine links and no loop, so the hop
    // limit is not reached.
    const auto via = [&] (uint8_t id) {
        for (int hops = 0; hops < 16 && isOmitted (id); ++hops)
        {
            const auto feed = feeds.find (id);
            if (feed == feeds.end())
                break;
            id = feed->second;
        }
        return id;
    };
    // An omitted clock loses its selector pin too, and the pins after it move up: without the
    // internal clock, the optical clock is pin 1.
    std::vector<uint8_t> clocks;
    for (auto id : { I::internalClockId, I::opticalClockId })
        if (! isOmitted (id))
            clocks.push_back (id);

    // Audio-control class-specific descriptors, in the order the device lists them. The mixer's
    // inputs are the analogue inputs (behind the input controls), the optical inputs and then the
    // playback channels: mixer input n is channel n of the product's channel layout.
    std::vector<std::vector<uint8_t>> entities {
        clockSource (I::internalClockId, 0x03, 4),
        clockSource (I::opticalClockId, 0x00, 5),
        clockSelector (I::clockSelectorId, clocks, 6),
        inputTerminal (I::usbPlaybackTerminalId, 0x0101, I::clockSelectorId, 4),
        inputTerminal (I::analogueInputTerminalId, 0x0603, I::clockSelectorId, 3),
        inputTerminal (I::opticalInputTerminalId, 0x0201, I::clockSelectorId, 8),
        featureUnit (I::inputFeatureUnitId, I::analogueInputTerminalId, 3, 0x0300000F),
        extensionUnit (I::inputControlUnitId, 0, { via (I::inputFeatureUnitId) }, 3),
        mixerUnit (I::mixerUnitId, { via (I::inputControlUnitId), I::opticalInputTerminalId, I::usbPlaybackTerminalId }, 15, 4),
        featureUnit (I::mixFeatureUnitId, via (I::mixerUnitId), 4, 0x0000000F),
        extensionUnit (I::blendMixerUnitId, 0, { via (I::mixFeatureUnitId), I::usbPlaybackTerminalId }, 4),
        extensionUnit (I::routingUnitId, 0, { via (I::blendMixerUnitId), I::usbPlaybackTerminalId },
                       (uint8_t) (4 + opticalOutputChannels)),
        extensionUnit (I::monitorUnitId, 1, { via (I::routingUnitId) }, 4),
        extensionUnit (I::outputControlUnitId, 0, { via (I::monitorUnitId) }, 4),
        featureUnit (I::headphoneFeatureUnitId, via (I::outputControlUnitId), 4, 0x0000000F),
        outputTerminal (I::analogueOutputTerminalId, 0x0603, via (I::headphoneFeatureUnitId), I::clockSelectorId),
        outputTerminal (I::usbRecordTerminalId, 0x0101, I::analogueInputTerminalId, I::clockSelectorId),
    };
    // The optical output branches off at the routing unit, so the monitor controller and the units
    // after it do not act on it.
    if (opticalOutputChannels > 0)
        entities.push_back (outputTerminal (I::opticalOutputTerminalId, 0x0301, via (I::routingUnitId), I::clockSelectorId));
    // Each builder puts the id at offset 3, so one test serves all kinds. Removal can wait until
    // here because the sources above were already led around the omitted units.
    entities.erase (std::remove_if (entities.begin(), entities.end(), [&] (auto& e) { return isOmitted (e[3]); }),
                    entities.end());

    std::vector<uint8_t> header { csInterface, 0x01 };
    put16 (header, 0x0200);
    header.push_back (0x0A); // bCategory: pro-audio
    // The header's total includes the header itself, which is 9 bytes long, and then every entity
    // after it.
    std::size_t total = 9;
    for (auto& e : entities)
    {
        total += e.size();
        entityIds.push_back (e[3]);
    }
    put16 (header, (uint16_t) total);
    header.push_back (0); // bmControls

    std::vector<uint8_t> c;
    // The four interfaces are audio control (0), two streaming interfaces (1 and 2) and DFU (3).
    // The association that follows groups the first three as one audio function.
    append (c, descriptor ({ 0x02, 0, 0, 4, 1, 0, 0x80, 250 })); // wTotalLength patched below
    append (c, descriptor ({ 0x0B, 0, 3, 0x01, 0x00, 0x20, 0 })); // interface association
    append (c, interfaceDescriptor (0, 0, 0, 0x01, 0x01, 0x20));
    append (c, descriptor (header));
    for (auto& e : entities)
        append (c, e);

    // Bit 7 of an endpoint address gives the direction: 0x01 carries playback to the device, 0x81
    // carries recording to the host.
    appendStreamingInterface (c, 1, I::usbPlaybackTerminalId, 4, 0x01);
    appendStreamingInterface (c, 2, I::usbRecordTerminalId, 3, 0x81);

    append (c, interfaceDescriptor (3, 0, 0, 0xFE, 0x01, 0x01)); // DFU, run-time
    // After the attribute byte come the detach timeout in milliseconds, the largest transfer in
    // bytes and the DFU version, 1.1.
    std::vector<uint8_t> dfu { 0x21, 0x0B };
    put16 (dfu, 1000);
    put16 (dfu, 1024);
    put16 (dfu, 0x0110);
    append (c, descriptor (dfu));

    // The total length is known only once everything has been appended, so it is written over the
    // two zero bytes, low byte first.
    c[2] = (uint8_t) (c.size() & 0xff);
    c[3] = (uint8_t) (c.size() >> 8);
    return c;
}

/** What the device shows in DFU mode: one configuration with the DFU interface alone. */
std::vector<uint8_t> buildDfuModeConfiguration()
{
    std::vector<uint8_t> c;
    append (c, descriptor ({ 0x02, 0, 0, 1, 1, 0, 0x80, 50 }));
    append (c, interfaceDescriptor (0, 0, 0, 0xFE, 0x01, 0x02)); // DFU mode
    std::vector<uint8_t> functional { 0x21, 0x0B };
    put16 (functional, 1000);
    // The transfer size is 64 bytes in this mode, against 1024 in the run-time descriptor, so a
    // block size read before the switch does not match this one.
    put16 (functional, 64);
    put16 (functional, 0x0110);
    append (c, descriptor (functional));
    c[2] = (uint8_t) (c.size() & 0xff);
    c[3] = (uint8_t) (c.size() >> 8);
    return c;
}

/** The addressable entities of the audio-control interface (interface class 1, subclass 1):
    terminals, units and clock entities by their id. The header and the class-specific
    descriptors of the streaming interfaces name nothing that requests can reach. */
std::map<uint8_t, std::vector<uint8_t>> scanEntities (const std::vector<uint8_t>& c)
{
    std::map<uint8_t, std::vector<uint8_t>> found;
    bool inAudioControl = false;
    // The walk starts after the configuration descriptor, whose first byte is its own length.
    std::size_t at = c.empty() ? 0 : c[0];
    // A length below 2 ends the walk: it cannot hold even the length and type bytes, and a length
    // of 0 would keep the loop in place for ever.
    while (at + 1 < c.size() && c[at] >= 2)
    {
        // A last descriptor that claims more bytes than are left is cut to those present, so an
        // entity's bytes can be shorter than its first byte says.
        const std::size_t length = std::min<std::size_t> (c[at], c.size() - at);
        // Each interface descriptor switches the flag on or off, which keeps out the streaming
        // interfaces' descriptors: they use the same type byte with other meanings. Subtypes 0x02
        // to 0x0D run from input terminal to sample rate converter. If an id appears twice, the
        // first descriptor is kept.
        if (c[at + 1] == 0x04)
            inAudioControl = length >= 7 && c[at + 5] == 0x01 && c[at + 6] == 0x01;
        else if (inAudioControl && c[at + 1] == csInterface && length >= 4 && c[at + 2] >= 0x02 && c[at + 2] <= 0x0D)
            found.emplace (c[at + 3], std::vector<uint8_t> (c.begin() + (std::ptrdiff_t) at,
                                                            c.begin() + (std::ptrdiff_t) (at + length)));
        at += c[at];
    }
    return found;
}

// Gives a rate the form it has in a CUR request: 48000 is 0xBB80 and becomes 80 BB 00 00.
std::vector<uint8_t> bytesOf (int32_t v)
{
    std::vector<uint8_t> b;
    put32 (b, (uint32_t) v);
    return b;
}
} // namespace

//==============================================================================
std::shared_ptr<SimulatedInterface> SimulatedInterface::createLyrel (const Options& options)
{
    std::vector<uint8_t> ids;
    auto config = buildLyrelConfiguration (ids, options.opticalOutputChannels, options.omittedEntities);
    // Indexes 4 to 6 are the ones the clock descriptors name; 1 to 3 are filled in by the
    // constructor.
    std::map<uint8_t, juce::String> strings { { 4, "Internal" }, { 5, "Optical 1" }, { 6, "Clock Selector" } };

    auto device = std::make_shared<SimulatedInterface> (options, std::move (config), std::move (strings));
    // These values are stored even when a clock was omitted. That does no harm, since a request to
    // an id without a descriptor stalls before the values are looked at.
    device->setSampleRate (internalClockId, 48000);
    device->setClockValid (internalClockId, true);
    device->setSampleRate (opticalClockId, 48000);
    device->setClockValid (opticalClockId, false);
    // Control 1 on channel 0 holds the selector's pin. Pin 1 is the internal clock unless that was
    // omitted.
    device->setControl (clockSelectorId, 1, 0, { 1 });
    return device;
}

SimulatedInterface::SimulatedInterface (const Options& o, std::vector<uint8_t> configurationDescriptor,
                                        std::map<uint8_t, juce::String> stringTable)
    : options (o), configuration (std::move (configurationDescriptor)), strings (std::move (stringTable))
{
    // These three replace whatever the given table had at indexes 1 to 3, the indexes the device
    // descriptor refers to.
    strings[1] = options.manufacturer;
    strings[2] = options.productName;
    strings[3] = options.serialNumber;
    entities = scanEntities (configuration);
    dfuConfiguration = buildDfuModeConfiguration();

    // Clock selectors know their pins, so that a selection outside them stalls.
    std::size_t at = configuration.empty() ? 0 : configuration[0];
    while (at + 1 < configuration.size() && configuration[at] >= 2)
    {
        // Unlike in scanEntities, a descriptor that runs past the end is skipped rather than cut,
        // so a clock at a broken end can be an entity without having pins or a name here.
        const std::size_t length = configuration[at];
        if (at + length <= configuration.size() && length >= 5 && configuration[at + 1] == csInterface
            && configuration[at + 2] == 0x0B)
        {
            const uint8_t pins = configuration[at + 4];
            std::vector<uint8_t> list;
            // The pin count is not taken on trust: in a descriptor 9 bytes long that claims 5
            // pins, only the 4 bytes at offsets 5 to 8 are read.
            for (uint8_t p = 0; p < pins && 5u + p < length; ++p)
                list.push_back (configuration[at + 5 + p]);
            selectorPins[configuration[at + 3]] = list;
        }
        // The name index is the last byte of a clock source. Its text is looked up later, in
        // getClockSourceNames.
        if (at + length <= configuration.size() && length >= 5 && configuration[at + 1] == csInterface
            && configuration[at + 2] == 0x0A)
            clockStrings.push_back ({ configuration[at + 3], configuration[at + length - 1] });
        at += length;
    }
}

// The same 18 bytes are shown in both modes; only the configuration changes. Class 0xEF with 2 and
// 1 announces that interface associations are used. The bytes 1, 2 and 3 near the end are the
// string indexes of maker, product and serial number, and the last byte is the number of
// configurations.
std::vector<uint8_t> SimulatedInterface::getDeviceDescriptor() const
{
    std::vector<uint8_t> d { 0x12, 0x01 };
    put16 (d, 0x0200);
    d.insert (d.end(), { 0xEF, 0x02, 0x01, 64 });
    put16 (d, options.vendorId);
    put16 (d, options.productId);
    put16 (d, options.bcdDevice);
    d.insert (d.end(), { 1, 2, 3, 1 });
    return d;
}

// Returns an empty vector for an unknown index, which standardRequest turns into a stall. A known
// but empty string still gives a two-byte descriptor.
std::vector<uint8_t> SimulatedInterface::stringDescriptor (uint8_t index) const
{
    if (index == 0)
        return { 4, 0x03, 0x09, 0x04 }; // English (United States)

    auto it = strings.find (index);
    if (it == strings.end())
        return {};

    std::vector<uint8_t> d { 0, 0x03 };
    const auto utf16 = it->second.toUTF16();
    const auto* units = utf16.getAddress();
    // The text stops at 126 UTF-16 units, which makes 254 bytes with the two in front, so that the
    // length fits its single byte. Longer names are cut.
    for (int i = 0; units[i] != 0 && d.size() + 2 <= 254; ++i)
        put16 (d, (uint16_t) units[i]);
    d[0] = (uint8_t) d.size();
    return d;
}

bool SimulatedInterface::hasEntity (uint8_t id) const
{
    return entities.count (id) != 0;
}

// For an unknown id, or more than 16 steps down a chain, the result reads as zeros. Its subtype is
// then 0, which the callers' default case ends with 0. The pointer stays valid because the entity
// table changes only in the constructor.
SimulatedInterface::EntityBytes SimulatedInterface::entityAt (uint8_t id, int depth) const
{
    // Source chains come from descriptors; a loop among them ends here.
    auto it = entities.find (id);
    return { it != entities.end() && depth <= 16 ? &it->second : nullptr };
}

// Offsets after a pin list depend on the number of pins: for a mixer with three pins the count is
// at 5 + 3 = 8. Entities with no audio output, such as clocks and output terminals, give 0.
unsigned int SimulatedInterface::outputChannelsOf (uint8_t id, int depth) const
{
    const auto e = entityAt (id, depth);
    switch (e.at (2))
    {
        case 0x02: return e.at (8);                                     // input terminal: bNrChannels
        case 0x04: return e.at (5u + e.at (4));                         // mixer unit: after its pins
        case 0x06: return outputChannelsOf (e.at (4), depth + 1);       // feature unit: its source's
        case 0x09: return e.at (7u + e.at (6));                         // extension unit: after its pins
        default: return 0;
    }
}

uint8_t SimulatedInterface::terminalBehind (uint8_t id, int depth) const
{
    const auto e = entityAt (id, depth);
    switch (e.at (2))
    {
        case 0x02: return id;
        case 0x06: return terminalBehind (e.at (4), depth + 1);
        // A unit with one pin is taken to pass its channels straight through; with several pins no
        // single terminal stands behind it. In the full layout 0x3A leads to 0x0A and on to
        // terminal 0x02.
        case 0x09: return e.at (6) == 1 ? terminalBehind (e.at (7), depth + 1) : (uint8_t) 0;
        default: return 0;
    }
}

std::vector<uint8_t> SimulatedInterface::meterBlock (uint8_t mixerId, bool peaks) const
{
    // One entry per mixer input, in the order of the mixer's input pins: the signal of the
    // input terminal channel that feeds it.
    std::vector<uint8_t> block;
    // The lookup throws for an id that is not an entity; classRequest has already refused such
    // ids.
    const auto& d = entities.at (mixerId);
    const auto pins = d.size() > 4 ? d[4] : (uint8_t) 0;
    for (unsigned int p = 0; p < pins && 5u + p < d.size(); ++p)
    {
        const auto source = d[5 + p];
        const auto terminal = terminalBehind (source, 0);
        const auto channels = outputChannelsOf (source, 0);
        // A pin whose terminal is unknown still adds one silent entry per channel, so the inputs
        // after it keep their places. The full layout gives 3 + 8 + 4 = 15 entries: 30 bytes of
        // levels or 15 of peaks.
        for (unsigned int ch = 1; ch <= channels; ++ch)
        {
            auto signal = signals.find ({ terminal, (uint8_t) ch });
            const uint16_t level = terminal != 0 && signal != signals.end() ? signal->second : (uint16_t) 0;
            // Only exact full scale counts as a peak here: 65534 gives 0. The moving signal uses a
            // lower threshold.
            if (peaks)
                block.push_back (level == 0xFFFF ? 1 : 0);
            else
                put16 (block, level);
        }
    }
    return block;
}

void SimulatedInterface::setInputSignal (uint8_t terminalId, uint8_t channel, uint16_t level)
{
    const juce::ScopedLock sl (lock);
    signals[{ terminalId, channel }] = level;
}

void SimulatedInterface::setMeterSignal (bool shouldMove)
{
    const juce::ScopedLock sl (lock);
    // The step is kept when the signal is switched off, so it goes on from there when switched on
    // again.
    meterSignal = shouldMove;
}

bool SimulatedInterface::hasMeterSignal() const
{
    const juce::ScopedLock sl (lock);
    return meterSignal;
}

uint32_t SimulatedInterface::getMeterSignalStep() const
{
    const juce::ScopedLock sl (lock);
    return meterStep;
}

uint16_t SimulatedInterface::meterSignalLevel (uint32_t step, unsigned int channel, bool output)
{
    // Two slow waves per channel, with periods and phases of its own, between about -48 and
    // -12 dB; and every few hundred polls a short burst that comes within a decibel or two
    // of full scale.
    const auto c = channel + (output ? 17u : 0u);
    // The period and the offset both depend on the channel, so bursts do not all come together.
    // Input 0 has a period of 240 and its first burst at steps 140 to 147; input 1 has a period of
    // 271 and starts at step 148. Outputs count from 17, beyond the 15 inputs of the full layout,
    // and so do not copy an input.
    const auto burstPeriod = 240u + 31u * c;
    const auto inBurst = (step + 23u * c + 100u) % burstPeriod;
    double dB = 0.0;
    if (inBurst < 8)
    {
        // The burst lasts eight steps and peaks at the fifth: it begins at -2.7 dB, reaches -0.3
        // dB and falls back to -2.1 dB.
        dB = -0.3 - 0.6 * std::abs ((double) inBurst - 4.0);
    }
    else
    {
        constexpr double twoPi = 6.283185307179586;
        const auto t = (double) step;
        // The two periods grow with the channel number: 83 and 29 steps for input 0, 94 and 34 for
        // input 1.
        const double slow = std::sin (twoPi * t / (83.0 + 11.0 * c) + 0.9 * c);
        const double fast = std::sin (twoPi * t / (29.0 + 5.0 * c) + 1.7 * c);
        dB = -30.0 + 10.0 * slow + 8.0 * fast;
    }
    // Decibels become amplitude with 65535 as 0 dB, so -6 dB gives 32845. The level stays at or
    // below -0.3 dB, so the result fits 16 bits.
    return (uint16_t) std::lround (65535.0 * std::pow (10.0, dB / 20.0));
}

std::vector<uint8_t> SimulatedInterface::movingMeterBlock (uint8_t mixerId, bool outputs, bool peaks) const
{
    // Only the middle three steps of a burst reach this level, at -0.9, -0.3 and -0.9 dB; the
    // steps beside them are at -1.5 dB.
    constexpr uint16_t peakLevel = 58409; // -1 dB
    const auto& d = entities.at (mixerId);
    const auto pins = d.size() > 4 ? d[4] : (uint8_t) 0;
    // Channels are numbered on across the pins, so in the full layout inputs run from 0 to 14 and
    // outputs from 0 to 3.
    unsigned int count = 0;
    if (outputs)
        count = outputChannelsOf (mixerId, 0);
    else
        for (unsigned int p = 0; p < pins && 5u + p < d.size(); ++p)
            count += outputChannelsOf (d[5 + p], 0);

    std::vector<uint8_t> block;
    for (unsigned int ch = 0; ch < count; ++ch)
    {
        // The step is read but not advanced here, so level and peak blocks asked for after the
        // same input read describe the same moment.
        const auto level = meterSignalLevel (meterStep, ch, outputs);
        if (peaks)
            block.push_back (level >= peakLevel ? 1 : 0);
        else
            put16 (block, level);
    }
    return block;
}

int SimulatedInterface::handleControlTransfer (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                               uint16_t wIndex, uint8_t* data, uint16_t length,
                                               uint32_t& lengthDone)
{
    const juce::ScopedLock sl (lock);
    lengthDone = 0;

    RecordedRequest record { bmRequestType, bRequest, wValue, wIndex, length, {} };
    const bool in = (bmRequestType & 0x80) != 0;
    // Sent bytes are recorded before the request is handled, so the log shows them for a stalled
    // request as well.
    if (! in && data != nullptr)
        record.data.assign (data, data + length);

    // Stall is the starting answer: a detached interface, or a request that matches no branch
    // below, keeps it and is still logged.
    int result = 2;
    std::vector<uint8_t> reply;

    if (! detached)
    {
        const auto kind = bmRequestType & 0x60;
        // Bits 5 and 6 give the request type and the low five bits the recipient, where 1 is an
        // interface. The order matters: in DFU mode every class request to an interface goes to
        // the DFU handler, and in the application the maker's requests and the DFU interface are
        // tried before the audio entities. stallClass acts in the last branch alone, so DFU
        // requests are still answered while it is set.
        if (kind == 0x00)
            result = standardRequest (bRequest, wValue, wIndex, reply);
        else if (kind == 0x20 && (bmRequestType & 0x1F) == 0x01 && dfuMode)
            result = dfuRequest (bmRequestType, bRequest, wValue, wIndex, data, length, reply);
        else if (kind == 0x20 && (bmRequestType & 0x1F) == 0x01 && bRequest >= 0xF1 && bRequest <= 0xF3)
            result = runTimeDfuRequest (bRequest, wIndex);
        else if (kind == 0x20 && (bmRequestType & 0x1F) == 0x01 && (wIndex & 0xff) == runTimeDfuInterface())
            result = runTimeDfuClassRequest (bmRequestType, bRequest, reply);
        else if (kind == 0x20 && (bmRequestType & 0x1F) == 0x01)
            result = stallClass ? 2 : classRequest (bmRequestType, bRequest, wValue, wIndex, data, length, reply);
    }

    if (result == 0)
    {
        if (in)
        {
            // The reply is cut to the length asked for, which lets a host read the first 9 bytes
            // of a configuration to learn its full length. A short-reply limit cuts further while
            // the transfer still succeeds; a limit of 0 gives an empty success.
            std::size_t n = std::min<std::size_t> (reply.size(), length);
            if (shortReply >= 0)
                n = std::min<std::size_t> (n, (std::size_t) shortReply);
            if (data != nullptr && n > 0)
                std::memcpy (data, reply.data(), n);
            lengthDone = (uint32_t) n;
            record.data.assign (reply.begin(), reply.begin() + (std::ptrdiff_t) n);
        }
        else
        {
            lengthDone = length;
        }
    }

    // Half the log goes at once when it is full, so that keeping it bounded costs little.
    if (log.size() >= maxLoggedRequests)
        log.erase (log.begin(), log.begin() + (std::ptrdiff_t) (maxLoggedRequests / 2));
    log.push_back (std::move (record));
    return result;
}

int SimulatedInterface::standardRequest (uint8_t bRequest, uint16_t wValue, uint16_t, std::vector<uint8_t>& reply)
{
    constexpr uint8_t getDescriptor = 6, getConfiguration = 8;

    // The configuration depends on the mode, so a host that reads it again after a switch sees the
    // other set of interfaces.
    const auto& shown = currentConfiguration();
    if (bRequest == getConfiguration)
    {
        // Offset 5 is the configuration's value; a configuration too short to have one answers 0.
        reply = { shown.size() > 5 ? shown[5] : (uint8_t) 0 };
        return 0;
    }
    if (bRequest != getDescriptor)
        return 2;

    const auto type = (uint8_t) (wValue >> 8);
    const auto index = (uint8_t) (wValue & 0xff);
    switch (type)
    {
        case 1: reply = getDeviceDescriptor(); return 0;
        case 2:
            // There is one configuration in either mode, so only index 0 exists.
            if (index != 0)
                return 2;
            reply = shown;
            return 0;
        case 3:
            reply = stringDescriptor (index);
            return reply.empty() ? 2 : 0;
        default:
            return 2;
    }
}

// The high byte of wIndex is the entity and the low byte the interface; the high byte of wValue is
// the control and the low byte the channel. So wIndex 0x2800 with wValue 0x0100 addresses control
// 1, channel 0 of the clock selector. An unknown entity, or an interface other than 0, stalls.
int SimulatedInterface::classRequest (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                      const uint8_t* out, uint16_t length, std::vector<uint8_t>& reply)
{
    constexpr uint8_t cur = 1, range = 2, mem = 3;

    const auto interfaceNumber = (uint8_t) (wIndex & 0xff);
    const auto entity = (uint8_t) (wIndex >> 8);
    if (interfaceNumber != 0 || ! hasEntity (entity))
        return 2;

    const auto control = (uint8_t) (wValue >> 8);
    const auto channel = (uint8_t) (wValue & 0xff);
    const bool in = (bmRequestType & 0x80) != 0;

    if (bRequest == cur && ! in)
    {
        std::vector<uint8_t> value (out, out + (out != nullptr ? length : 0));
        auto pins = selectorPins.find (entity);
        // A selection outside the pins stalls before anything is stored, so the old one stays.
        // With two clocks, 1 and 2 are taken, while 0, 3 or a value of two bytes is refused.
        if (pins != selectorPins.end() && control == 1)
            if (value.size() != 1 || value[0] < 1 || value[0] > pins->second.size())
                return 2;
        // Other values are stored as sent, with no check of control, channel or length, and are
        // read back byte for byte.
        controls[{ entity, control, channel }] = std::move (value);
        return 0;
    }

    if (bRequest == cur && in)
    {
        auto it = controls.find ({ entity, control, channel });
        // A control that was never set reads as zeros of the requested length, while getControl
        // returns an empty vector for it.
        reply = it != controls.end() ? it->second : std::vector<uint8_t> (length, 0);
        return 0;
    }

    if (bRequest == range && in)
    {
        // Sampling-frequency ranges of a clock source: one discrete rate per subrange.
        const std::vector<int32_t> rates { 44100, 48000, 88200, 96000 };
        // The full answer is 2 + 4 × 12 = 50 bytes: the count, then minimum, maximum and step for
        // each rate, with minimum equal to maximum and a step of 0. A host that asks for two bytes
        // first gets just the count.
        put16 (reply, (uint16_t) rates.size());
        for (auto r : rates)
        {
            put32 (reply, (uint32_t) r);
            put32 (reply, (uint32_t) r);
            put32 (reply, 0);
        }
        return 0;
    }

    if (bRequest == mem && in)
    {
        constexpr uint16_t inputLevels = 0, outputLevels = 1, inputPeaks = 2, outputPeaks = 3;
        auto it = memory.find ({ entity, wValue });
        // A block set with setMemory wins over both meter signals. If it is set at offset 0,
        // reading it does not advance the moving signal, which then stands still.
        if (it != memory.end())
            reply = it->second;
        else if (meterSignal && entities.at (entity)[2] == 0x04 && wValue <= outputPeaks)
        {
            // The step moves before the block is made, so the first input read after creation
            // shows step 1. The other three offsets must not advance it, or they would no longer
            // match the input levels just read.
            if (wValue == inputLevels)
                ++meterStep;
            reply = movingMeterBlock (entity, wValue == outputLevels || wValue == outputPeaks,
                                      wValue == inputPeaks || wValue == outputPeaks);
        }
        else if (entities.at (entity)[2] == 0x04 && (wValue == inputLevels || wValue == inputPeaks))
            reply = meterBlock (entity, wValue == inputPeaks);
        else
            reply = std::vector<uint8_t> (length, 0);
        return 0;
    }

    return 2;
}

//==============================================================================
const std::vector<uint8_t>& SimulatedInterface::currentConfiguration() const
{
    return dfuMode ? dfuConfiguration : configuration;
}

bool SimulatedInterface::hasInterface (uint8_t number) const
{
    const juce::ScopedLock sl (lock);
    // A number can mean different interfaces in the two modes: for the full layout 0 is audio
    // control in the application and the DFU interface in DFU mode, where 1 to 3 do not exist.
    const auto& c = currentConfiguration();
    std::size_t at = c.empty() ? 0 : c[0];
    while (at + 2 < c.size() && c[at] >= 2)
    {
        if (c[at + 1] == 0x04 && c[at + 2] == number)
            return true;
        at += c[at];
    }
    return false;
}

// The application's configuration is searched in either mode. Class 0xFE with subclass 1 marks a
// DFU interface; for the full layout the result is 3.
int SimulatedInterface::runTimeDfuInterface() const
{
    std::size_t at = configuration.empty() ? 0 : configuration[0];
    while (at + 6 < configuration.size() && configuration[at] >= 2)
    {
        const auto* d = configuration.data() + at;
        if (d[1] == 0x04 && d[5] == 0xFE && d[6] == 0x01)
            return d[2];
        at += d[0];
    }
    return -1;
}

int SimulatedInterface::runTimeDfuRequest (uint8_t bRequest, uint16_t wIndex)
{
    constexpr uint8_t enterDfu = 0xF2;
    if (bRequest != enterDfu)
        return 2; // reboot and revert only exist in DFU mode

    // The request must name the run-time DFU interface.
    const auto dfuInterface = runTimeDfuInterface();
    // All 16 bits are compared, so for the full layout only wIndex 0x0003 is accepted.
    if (dfuInterface < 0 || wIndex != dfuInterface)
        return 2;
    // The mode itself does not change yet: the request succeeds first, and requests are answered
    // as the application until completeModeSwitch is called.
    pendingSwitch = ModeSwitch::toDfu;
    return 0;
}

int SimulatedInterface::runTimeDfuClassRequest (uint8_t bmRequestType, uint8_t bRequest, std::vector<uint8_t>& reply)
{
    // While the application runs, its DFU interface answers only the status requests, with
    // appIDLE; it detaches through the maker's request 0xF2, so DFU_DETACH and the transfer
    // requests stall.
    enum : uint8_t { getStatus = 3, getState = 5, appIdle = 0, statusOk = 0 };
    if ((bmRequestType & 0x80) == 0)
        return 2;
    if (bRequest == getStatus)
    {
        // The six bytes are the status, a three-byte wait time before the next poll (none here),
        // the state and a string index.
        reply = { statusOk, 0, 0, 0, appIdle, 0 };
        return 0;
    }
    if (bRequest == getState)
    {
        reply = { appIdle };
        return 0;
    }
    return 2;
}

// Plays the device's side of a download as a state machine. Each data block moves it to dnloadSync
// and a status read on to dnloadIdle; the empty closing block gives manifestSync, and two status
// reads lead through manifest to manifestWaitReset. A reboot request then asks for the switch
// back. Most refusals also put the device into dfuError, which holds until the status is cleared
// or the mode switches.
int SimulatedInterface::dfuRequest (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                    const uint8_t* out, uint16_t length, std::vector<uint8_t>& reply)
{
    enum : uint8_t { dnload = 1, getStatus = 3, clrStatus = 4, getState = 5, abort = 6 };
    enum : uint8_t { revert = 0xF1, reboot = 0xF3 };
    enum : uint8_t { appIdle = 0, dfuIdle = 2, dnloadSync = 3, dnloadIdle = 5, manifestSync = 6, manifest = 7,
                     manifestWaitReset = 8, dfuError = 10 };
    constexpr uint8_t errWrite = 0x03, errStalledPacket = 0x0F;

    const bool in = (bmRequestType & 0x80) != 0;
    const auto stall = [this]
    {
        dfuState = dfuError;
        // The first cause is kept: after a write error, a later stalled request does not replace
        // errWrite.
        if (dfuStatus == 0)
            dfuStatus = errStalledPacket;
        return 2;
    };

    if ((wIndex & 0xff) != 0)
        return stall();

    if (bRequest == getStatus && in)
    {
        // The reply shows the state that this request moves the device to.
        if (dfuState == dnloadSync)
        {
            // The block is judged when its status is read, not when it arrives. With
            // errorAfterBlock at 5, block 5 is accepted and recorded, and the next status read
            // reports errWrite.
            const bool failedBlock = ! downloadedBlocks.empty()
                                     && downloadedBlocks.back().first == (uint16_t) dfuBehaviour.errorAfterBlock
                                     && ! downloadedBlocks.back().second.empty();
            if (failedBlock)
            {
                dfuState = dfuError;
                dfuStatus = errWrite;
            }
            else
            {
                dfuState = dnloadIdle;
            }
        }
        else if (dfuState == manifestSync)
        {
            // Each status read advances one step: the first after the closing block reports state
            // 7, the second 8, and further reads stay at 8.
            dfuState = manifest;
        }
        else if (dfuState == manifest)
        {
            dfuState = manifestWaitReset; // not manifestation tolerant
        }
        reply = { dfuStatus, 0, 0, 0, dfuState, 0 };
        return 0;
    }

    if (bRequest == getState && in)
    {
        // Unlike a status read, this does not move the state, so after a block it keeps showing
        // dnloadSync.
        reply = { dfuState };
        return 0;
    }

    if (bRequest == clrStatus && ! in)
    {
        // Clearing is accepted only in the error state. Anywhere else it stalls and so causes the
        // error itself, which means a host has to look at the state first.
        if (dfuState != dfuError)
            return stall();
        dfuState = dfuIdle;
        dfuStatus = 0;
        return 0;
    }

    if (bRequest == abort && ! in)
    {
        // Abort goes back to idle from every state but the error state, which needs its status
        // cleared instead. Blocks already recorded stay in the list.
        if (dfuState == dfuError)
            return stall();
        dfuState = dfuIdle;
        return 0;
    }

    if (bRequest == dnload && ! in)
    {
        const bool dataBlock = length > 0;
        // A transfer can only start with data, so an empty block in dfuIdle stalls. Once it has
        // started, a block is accepted only after the status read that follows the previous one; a
        // second block sent at once finds dnloadSync and stalls.
        if (dfuState == dfuIdle && dataBlock)
        {
            // A new transfer begins.
        }
        else if (dfuState != dnloadIdle)
        {
            return stall();
        }

        // The check comes before the block is recorded, so a stalled block does not appear among
        // the downloaded ones.
        if (dataBlock && wValue == (uint16_t) dfuBehaviour.stallAtBlock)
            return stall();

        // The list is not emptied when a new transfer begins, so it holds the blocks of all
        // transfers in order.
        downloadedBlocks.push_back ({ wValue, std::vector<uint8_t> (out, out + (out != nullptr ? length : 0)) });
        dfuState = dataBlock ? dnloadSync : manifestSync;
        return 0;
    }

    if (bRequest == revert && ! in)
    {
        // Reverting is only counted and leaves the device idle in DFU mode; going back to the
        // application takes a separate reboot request.
        if (dfuState != dfuIdle)
            return stall();
        ++revertCount;
        return 0;
    }

    if (bRequest == reboot && ! in)
    {
        // A refused reboot returns a stall without entering the error state, unlike the other
        // refusals. An accepted one works from any DFU state and is only noted here.
        if (dfuBehaviour.stallReboot)
            return 2;
        pendingSwitch = ModeSwitch::toApplication;
        return 0;
    }

    juce::ignoreUnused (appIdle);
    // Requests not handled above, upload among them, stall and set the error state.
    return stall();
}

void SimulatedInterface::setDfuBehaviour (const DfuBehaviour& b) { const juce::ScopedLock sl (lock); dfuBehaviour = b; }
SimulatedInterface::DfuBehaviour SimulatedInterface::getDfuBehaviour() const { const juce::ScopedLock sl (lock); return dfuBehaviour; }
bool SimulatedInterface::isInDfuMode() const { const juce::ScopedLock sl (lock); return dfuMode; }
uint8_t SimulatedInterface::getDfuState() const { const juce::ScopedLock sl (lock); return dfuState; }
int SimulatedInterface::getRevertCount() const { const juce::ScopedLock sl (lock); return revertCount; }

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> SimulatedInterface::getDownloadedBlocks() const
{
    const juce::ScopedLock sl (lock);
    return downloadedBlocks;
}

SimulatedInterface::ModeSwitch SimulatedInterface::takePendingModeSwitch()
{
    const juce::ScopedLock sl (lock);
    // Reading and clearing happen under one lock, so a switch is handed out once even if two
    // threads ask.
    return std::exchange (pendingSwitch, ModeSwitch::none);
}

void SimulatedInterface::completeModeSwitch (ModeSwitch to)
{
    const juce::ScopedLock sl (lock);
    if (to == ModeSwitch::none)
        return;
    dfuMode = to == ModeSwitch::toDfu;
    // Outside DFU mode the state is 0, appIDLE. The status is cleared with it, so an error does
    // not survive the switch, while the downloaded blocks and the revert count remain readable
    // afterwards.
    dfuState = dfuMode ? dfuBehaviour.stateOnEntry : 0;
    dfuStatus = 0;
}

//==============================================================================
std::vector<uint8_t> SimulatedInterface::getControl (uint8_t entity, uint8_t control, uint8_t channel) const
{
    const juce::ScopedLock sl (lock);
    auto it = controls.find ({ entity, control, channel });
    return it != controls.end() ? it->second : std::vector<uint8_t>();
}

void SimulatedInterface::setControl (uint8_t entity, uint8_t control, uint8_t channel, std::vector<uint8_t> value)
{
    const juce::ScopedLock sl (lock);
    // Nothing is checked here, neither the entity nor a selector's pin range, so values can be set
    // that a request would be refused.
    controls[{ entity, control, channel }] = std::move (value);
}

void SimulatedInterface::setMemory (uint8_t entity, uint16_t offset, std::vector<uint8_t> block)
{
    const juce::ScopedLock sl (lock);
    // The offset is a key and not a position: a block set at offset 0 does not answer a read at
    // offset 2.
    memory[{ entity, offset }] = std::move (block);
}

// Control 1 of a clock is its frequency and control 2 its validity. These write the same entries
// as a host's CUR requests, so each side sees what the other has set.
void SimulatedInterface::setSampleRate (uint8_t clockId, int32_t rate) { setControl (clockId, 1, 0, bytesOf (rate)); }
void SimulatedInterface::setClockValid (uint8_t clockId, bool valid) { setControl (clockId, 2, 0, { (uint8_t) (valid ? 1 : 0) }); }

// Only the selector with the layout's own id, 0x28, is looked at. The result is 0 when no pin was
// ever set.
uint8_t SimulatedInterface::getSelectedClockPin() const
{
    auto value = getControl (clockSelectorId, 1, 0);
    return value.empty() ? 0 : value[0];
}

// The lock is held across both lookups and taken again inside getSelectedClockPin, which works
// because juce::CriticalSection is re-entrant. A stored pin outside the list, which setControl
// allows, gives 0.
uint8_t SimulatedInterface::getSelectedClockId() const
{
    const juce::ScopedLock sl (lock);
    auto pins = selectorPins.find (clockSelectorId);
    const auto pin = getSelectedClockPin();
    if (pins == selectorPins.end() || pin < 1 || pin > pins->second.size())
        return 0;
    return pins->second[pin - 1u];
}

bool SimulatedInterface::selectClock (uint8_t clockId)
{
    const juce::ScopedLock sl (lock);
    auto pins = selectorPins.find (clockSelectorId);
    if (pins == selectorPins.end())
        return false;
    for (size_t i = 0; i < pins->second.size(); ++i)
    {
        if (pins->second[i] == clockId)
        {
            // Pins count from 1, so the second entry is stored as 2. When the clock is not found
            // the old selection stays.
            controls[{ clockSelectorId, 1, 0 }] = { (uint8_t) (i + 1) };
            return true;
        }
    }
    return false;
}

std::vector<std::pair<uint8_t, juce::String>> SimulatedInterface::getClockSourceNames() const
{
    const juce::ScopedLock sl (lock);
    std::vector<std::pair<uint8_t, juce::String>> names;
    for (auto& [id, index] : clockStrings)
    {
        auto it = strings.find (index);
        // A clock whose string is missing keeps its place with an empty name, so its id can still
        // be offered.
        names.push_back ({ id, it != strings.end() ? it->second : juce::String() });
    }
    return names;
}

int32_t SimulatedInterface::getSampleRate (uint8_t clockId) const
{
    const auto v = getControl (clockId, 1, 0);
    // Covers both a rate that was never set and a value that a request stored with fewer than four
    // bytes.
    if (v.size() < 4)
        return 0;
    // The bytes are widened to unsigned before shifting, so that the top byte is not shifted into
    // the sign of an int.
    return (int32_t) ((uint32_t) v[0] | ((uint32_t) v[1] << 8) | ((uint32_t) v[2] << 16) | ((uint32_t) v[3] << 24));
}

std::vector<RecordedRequest> SimulatedInterface::getRequestLog() const
{
    const juce::ScopedLock sl (lock);
    return log;
}

void SimulatedInterface::clearRequestLog()
{
    const juce::ScopedLock sl (lock);
    log.clear();
}

// The result is only kept here for whoever opens the device; handleControlTransfer does not look
// at it.
void SimulatedInterface::setOpenResult (int result) { const juce::ScopedLock sl (lock); openResult = result; }
int SimulatedInterface::getOpenResult() const { const juce::ScopedLock sl (lock); return openResult; }
void SimulatedInterface::setStallClassRequests (bool s) { const juce::ScopedLock sl (lock); stallClass = s; }
void SimulatedInterface::setShortReply (int maxBytes) { const juce::ScopedLock sl (lock); shortReply = maxBytes; }
// Detaching leaves descriptors, control values and DFU state as they are, so the interface has
// them again once it is attached.
void SimulatedInterface::setDetached (bool d) { const juce::ScopedLock sl (lock); detached = d; }
bool SimulatedInterface::isDetached() const { const juce::ScopedLock sl (lock); return detached; }
int SimulatedInterface::getOpenCount() const { const juce::ScopedLock sl (lock); return openCount; }
void SimulatedInterface::noteOpened() { const juce::ScopedLock sl (lock); ++openCount; }
// A close without a matching open leaves the count at 0 rather than making it negative.
void SimulatedInterface::noteClosed() { const juce::ScopedLock sl (lock); openCount = std::max (0, openCount - 1); }
} // namespace UacSim
