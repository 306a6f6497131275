/*
 * Feeds whole, odd, damaged and cut-off configuration descriptors to the audio model and checks
 * which units, ids and channel counts come out. Small builders make single descriptors, and
 * acConfiguration puts a header with a matching span in front of them. The bytes mostly reach the
 * model through a simulated device on the bus, so its handle comes from the device list. Tests
 * that go through many configurations therefore delete the list and install a new bus for each
 * one. Many cases only require that parsing and channel counting end without reading outside the
 * bytes.
 */
#include "SimFixture.h"

#include <uaclib/UsbDfuOperations.h>

using namespace uaclibtest;
using UacLib::UsbAudioDevice;

namespace
{
// Byte 3 is the id, byte 7 the clock entity (0x28) and byte 8 the channel count. The first byte
// must equal the 17 bytes listed.
std::vector<uint8_t> inputTerminal (uint8_t id, uint8_t channels)
{
    return { 17, 0x24, 0x02, id, 0x01, 0x06, 0, 0x28, channels, 0, 0, 0, 0, 0, 0, 0, 0 };
}

// Carries no channel count of its own. The model has to follow the source id in byte 4 to find
// one.
std::vector<uint8_t> featureUnit (uint8_t id, uint8_t source)
{
    return { 10, 0x24, 0x06, id, source, 0, 0, 0, 0, 0 };
}

// The length depends on the number of pins, so byte 0 is filled in last: three pins give 5 + 3 + 9
// = 17 bytes.
std::vector<uint8_t> mixerUnit (uint8_t id, std::vector<uint8_t> pins, uint8_t outputs)
{
    std::vector<uint8_t> d { 0, 0x24, 0x04, id, (uint8_t) pins.size() };
    d.insert (d.end(), pins.begin(), pins.end());
    d.insert (d.end(), { outputs, 0, 0, 0, 0, 0, 0xFF, 0, 0 });
    d[0] = (uint8_t) d.size();
    return d;
}

uint16_t spanOf (const std::vector<std::vector<uint8_t>>& ds)
{
    size_t total = 0;
    for (auto& d : ds)
        total += d.size();
    return (uint16_t) total;
}

/** A configuration whose header's wTotalLength covers the header and `units`. */
std::vector<uint8_t> acConfiguration (std::vector<std::vector<uint8_t>> units)
{
    // The span is worked out before the header is inserted, so the 9 added here are the header's
    // own bytes, counted once. Two input terminals give 9 + 34 = 43.
    units.insert (units.begin(), header ((uint16_t) (9 + spanOf (units))));
    return configurationWith (units);
}
} // namespace

using UsbAudioDeviceTest = SimBusTest;

TEST_F (UsbAudioDeviceTest, LyrelConfigurationParsesIntoItsUnitsAndCounts)
{
    using I = SimulatedInterface;
    auto* handle = plugAndFind (SimulatedInterface::createLyrel());
    ASSERT_NE (handle, nullptr);

    std::unique_ptr<UacLib::UsbConfigurationDescriptor> config (handle->getConfigurationDescriptorAtIndex (0));
    EXPECT_TRUE (UsbAudioDevice::isUsbAudioDevice (config.get()));
    EXPECT_FALSE (UsbAudioDevice::isUsbAudioDevice (nullptr));

    UsbAudioDevice audio (handle);
    ASSERT_NE (audio.header, nullptr);
    EXPECT_EQ (audio.device, handle);
    // The streaming interfaces' general (subtype 1) and format (subtype 2) descriptors lie
    // beyond wTotalLength: they must be neither a second header nor input terminals.
    EXPECT_EQ (audio.inputTerminals.size(), 3);
    EXPECT_EQ (audio.outputTerminals.size(), 2);
    EXPECT_EQ (audio.mixerUnits.size(), 1);
    EXPECT_EQ (audio.featureUnits.size(), 3);
    EXPECT_EQ (audio.extensionUnits.size(), 5);
    EXPECT_EQ (audio.clockSources.size(), 2);
    EXPECT_EQ (audio.clockSelectors.size(), 1);

    auto* mixer = audio.mixerUnits[0];
    EXPECT_EQ (mixer->getUnitId(), I::mixerUnitId);
    EXPECT_EQ (mixer->getNumInputChannels(), 15u);
    EXPECT_EQ (mixer->getNumOutputChannels(), 4u);

    // Feature and extension units are listed beside terminals because they share one lookup by id.
    // The output terminal passes no channels on, so its count is 0.
    const struct { uint8_t id; unsigned int channels; } audioUnits[] = {
        { I::usbPlaybackTerminalId, 4 }, { I::analogueInputTerminalId, 3 }, { I::opticalInputTerminalId, 8 },
        { I::inputFeatureUnitId, 3 },    { I::mixFeatureUnitId, 4 },        { I::headphoneFeatureUnitId, 4 },
        { I::routingUnitId, 4 },         { I::monitorUnitId, 4 },           { I::analogueOutputTerminalId, 0 },
    };
    for (const auto& u : audioUnits)
    {
        auto* unit = dynamic_cast<UacLib::UacAudioUnitBase*> (audio.getAudioUnitWithId ((char) u.id));
        ASSERT_NE (unit, nullptr) << (int) u.id;
        EXPECT_EQ (unit->getNumOutputChannels(), u.channels) << (int) u.id;
    }

    // The extension units in descriptor order: id, extension code, input and output channels.
    const struct { uint8_t id; int code; unsigned int inputs, outputs; } extensionUnits[] = {
        { I::inputControlUnitId, 0, 3, 3 }, { I::blendMixerUnitId, 0, 8, 4 }, { I::routingUnitId, 0, 8, 4 },
        { I::monitorUnitId, 1, 4, 4 },      { I::outputControlUnitId, 0, 4, 4 },
    };
    // The size check above does not end the test when it fails, so the loop also stops at the
    // shorter of the two lists.
    for (int i = 0; i < audio.extensionUnits.size() && i < 5; ++i)
    {
        auto* unit = audio.extensionUnits[i];
        EXPECT_EQ (unit->getUnitId(), extensionUnits[i].id) << i;
        EXPECT_EQ (unit->getExtensionCode(), extensionUnits[i].code) << i;
        EXPECT_EQ (unit->getNumInputChannels(), extensionUnits[i].inputs) << i;
        EXPECT_EQ (unit->getNumOutputChannels(), extensionUnits[i].outputs) << i;
    }

    EXPECT_EQ (audio.inputTerminals[1]->getClockSourceDataIndex(), 7u);
    EXPECT_EQ (audio.outputTerminals[0]->getClockSourceDataIndex(), 8u);
    // Byte 7 means different things in the two kinds of terminal: the clock entity in an input
    // terminal, the feeding unit in an output terminal, whose clock is in byte 8.
    EXPECT_EQ (audio.inputTerminals[0]->byteAt (7), I::clockSelectorId);
    EXPECT_EQ (audio.outputTerminals[0]->byteAt (7), I::headphoneFeatureUnitId);

    EXPECT_EQ (audio.clockSources[0]->getUnitId(), I::internalClockId);
    EXPECT_EQ (audio.clockSources[1]->getUnitId(), I::opticalClockId);
    EXPECT_EQ (audio.clockSelectors[0]->getUnitId(), I::clockSelectorId);
    EXPECT_EQ (audio.getAudioUnitWithId ((char) I::internalClockId), nullptr) << "clock entities are not searched";
    EXPECT_EQ (audio.getAudioUnitWithId ((char) 0x77), nullptr);

    // Every entity's last byte names it.
    auto* internal = audio.clockSources[0];
    EXPECT_EQ (handle->getStringDescriptorString (0, internal->byteAt (internal->getStringDescriptorIndexOffset())), "Internal");
    EXPECT_EQ (internal->getClockTypeName(), "INTERNAL_PROGRAMMABLE");
    EXPECT_EQ (audio.clockSources[1]->getClockTypeName(), "EXTERNAL");
}

TEST_F (UsbAudioDeviceTest, EdgeCasesOfIdsAndChannelCounts)
{
    // Id 5 is both an input terminal and a mixer unit; the mixer's three pins are fed by a
    // 2-channel terminal, an id nobody has and a 1-channel feature unit.
    auto config = acConfiguration ({
        inputTerminal (5, 2),
        inputTerminal (6, 1),
        featureUnit (7, 6),
        mixerUnit (5, { 5, 0x40, 7 }, 2),
        { 3, 0x24, 0x06 }, // a feature unit too short to carry an id
    });
    auto* handle = plugAndFind (deviceWithConfiguration (config));
    ASSERT_NE (handle, nullptr);
    UsbAudioDevice audio (handle);

    ASSERT_EQ (audio.mixerUnits.size(), 1);
    // Where an id is used twice, the input terminal is found before the mixer unit.
    EXPECT_EQ (audio.getAudioUnitWithId (5), audio.inputTerminals[0]);
    // The pins add up to 2 + 0 + 1 = 3: an unknown source counts as no channels and does not stop
    // the sum.
    EXPECT_EQ (audio.mixerUnits[0]->getNumInputChannels(), 3u);
    EXPECT_EQ (audio.featureUnits[0]->getNumOutputChannels(), 1u);

    ASSERT_EQ (audio.featureUnits.size(), 2);
    // The id would be byte 3 of a three-byte descriptor. Reading past the end gives 0, so the unit
    // can be looked up under id 0.
    EXPECT_EQ (audio.featureUnits[1]->getUnitId(), 0);
    EXPECT_EQ (audio.getAudioUnitWithId (0), audio.featureUnits[1]);
    // Its source byte is missing too and reads as 0, which is its own id, and the count must still
    // come out as 0.
    EXPECT_EQ (audio.featureUnits[1]->getNumOutputChannels(), 0u);
}

TEST_F (UsbAudioDeviceTest, MalformedDescriptorsParseWithoutCrashing)
{
    // Spans the header and one 17-byte input terminal, 26 bytes in all.
    const auto goodHeader = header (9 + 17);
    // One configuration and what must be left of it after parsing.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> configuration;
        bool hasHeader;
        int inputTerminals;
        int featureUnits;
        int featureChannels; // of every feature unit
    };

    auto twoHeaders = acConfiguration ({ inputTerminal (1, 2), header (200), inputTerminal (2, 2) });

    // The header claims 9 + 17 + 40 = 66 bytes, so the span does not cut the last descriptor
    // short. Only the end of the data does.
    auto truncatedLast = configurationWith ({ header (9 + 17 + 40) , inputTerminal (1, 2) });
    truncatedLast.insert (truncatedLast.end(), { 40, 0x24, 0x06, 3, 1 }); // claims 40 bytes, has 5
    // Bytes were added after the total was written, so it is corrected here. The sum is 18 + 9 +
    // 17 + 5 = 49, which leaves the high byte at 0.
    truncatedLast[2] = (uint8_t) truncatedLast.size();

    // Where the walk must end early, a good terminal follows the bad length, and finding it would
    // show that the walk went on. The clamped feature unit keeps its five bytes, including source
    // 1, and so still gets that terminal's 2 channels. In the loop case units 3 and 4 feed each
    // other and 5 feeds itself, so counting must stop by itself and give 0.
    const Case cases[] = {
        { "a length of 0 ends the walk", configurationWith ({ goodHeader, { 0, 0x24, 0x02, 1 }, inputTerminal (2, 2) }), true, 0, 0, 0 },
        { "a length of 1 ends the walk", configurationWith ({ goodHeader, { 1, 0x24 }, inputTerminal (2, 2) }), true, 0, 0, 0 },
        { "a length past the end is clamped", truncatedLast, true, 1, 1, 2 },
        { "a header claiming more than there is", configurationWith ({ header (0xFFFF), inputTerminal (1, 2) }), true, 1, 0, 0 },
        { "a feature-unit source loop", acConfiguration ({ featureUnit (3, 4), featureUnit (4, 3), featureUnit (5, 5) }), true, 0, 3, 0 },
        { "a second header replaces the first", twoHeaders, true, 2, 0, 0 },
        { "wTotalLength 0 keeps nothing", configurationWith ({ header (0), inputTerminal (1, 2) }), false, 0, 0, 0 },
        { "a header too short for wTotalLength", configurationWith ({ { 5, 0x24, 0x01, 0, 2 }, inputTerminal (1, 2) }), false, 0, 0, 0 },
        { "no header at all", configurationWith ({ inputTerminal (1, 2) }), false, 0, 0, 0 },
        { "only the configuration descriptor", { 9, 0x02, 9, 0, 1, 1, 0, 0x80, 50 }, false, 0, 0, 0 },
        { "a configuration descriptor claiming 255 bytes", { 255, 0x02, 4, 0 }, false, 0, 0, 0 },
        { "a configuration of zero length fields", { 0, 0, 4, 0 }, false, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // plugAndFind relies on the first enumeration finding the device, so each case needs a new
        // list as well as a new bus.
        UacLib::UsbDevices::deleteInstance();
        bus = std::make_shared<SimulatedUsbBus>();
        bus->install();
        auto* handle = plugAndFind (deviceWithConfiguration (c.configuration));
        ASSERT_NE (handle, nullptr);

        UsbAudioDevice audio (handle);
        EXPECT_EQ (audio.header != nullptr, c.hasHeader);
        EXPECT_EQ (audio.inputTerminals.size(), c.inputTerminals);
        EXPECT_EQ (audio.featureUnits.size(), c.featureUnits);
        for (auto* f : audio.featureUnits)
            EXPECT_EQ (f->getNumOutputChannels(), (unsigned int) c.featureChannels);
        // A kept descriptor must never reach beyond the 17 bytes of a whole input terminal.
        for (auto* t : audio.inputTerminals)
            EXPECT_LE (t->size, 17u);
        std::unique_ptr<UacLib::UsbConfigurationDescriptor> config (handle->getConfigurationDescriptorAtIndex (0));
        // The answer does not matter for these inputs. The call is made to see that it copes with
        // them.
        if (config != nullptr)
            UsbAudioDevice::isUsbAudioDevice (config.get());
    }

    // The second header is the one kept; the span is still the first header's.
    UacLib::UsbDevices::deleteInstance();
    bus = std::make_shared<SimulatedUsbBus>();
    bus->install();
    UsbAudioDevice audio (plugAndFind (deviceWithConfiguration (twoHeaders)));
    ASSERT_NE (audio.header, nullptr);
    // Bytes 6 and 7 of the header hold its wTotalLength. The first header has another value, so
    // 200 identifies the second.
    EXPECT_EQ (audio.header->wordAt (6), 200);
}

TEST_F (UsbAudioDeviceTest, EveryTruncationOfTheLyrelConfigurationParses)
{
    const auto full = SimulatedInterface::createLyrel()->getConfigurationDescriptor();

    // The audio-class test needs bInterfaceClass, byte 5 of the first interface descriptor.
    size_t audioInterfaceEnd = 0;
    // Steps from descriptor to descriptor by their length bytes, starting after the configuration
    // descriptor. The class is byte 5, so a copy must hold at + 6 bytes to include it: for an
    // interface at 9, that is 15.
    for (size_t at = full[0]; at + 1 < full.size() && audioInterfaceEnd == 0; at += full[at])
        if (full[at + 1] == 0x04 && full[at + 5] == 0x01)
            audioInterfaceEnd = at + 6;
    ASSERT_GT (audioInterfaceEnd, 0u);

    // Copies of exactly n bytes: reading one byte beyond is a heap over-read under ASan. A copy
    // that ends one byte into a descriptor is what a short reply leaves.
    for (size_t n = 0; n <= full.size(); ++n)
    {
        SCOPED_TRACE (n);
        std::vector<uint8_t> bytes (full.begin(), full.begin() + (std::ptrdiff_t) n);
        // An empty copy is passed as null with length 0, so that case is covered too.
        UacLib::UsbConfigurationDescriptor copy (bytes.empty() ? nullptr : bytes.data(), (unsigned int) n, nullptr);
        // The answer must change exactly where the class byte comes into the copy and stay true
        // for every longer one.
        EXPECT_EQ (UsbAudioDevice::isUsbAudioDevice (&copy), n >= audioInterfaceEnd);
        UacLib::UsbDfuOperations::findDfuInterfaceNumber (copy);
    }

    // Through the bus: the interface answers the configuration request with only n bytes.
    int wholeCounts[4] {};
    {
        // Kept in its own block so that this model is gone before the loop below deletes the
        // device list its handle came from.
        UsbAudioDevice whole (plugAndFind (SimulatedInterface::createLyrel()));
        wholeCounts[0] = whole.inputTerminals.size();
        wholeCounts[1] = whole.mixerUnits.size();
        wholeCounts[2] = whole.extensionUnits.size();
        wholeCounts[3] = whole.clockSources.size();
    }
    for (size_t n = 1; n < full.size(); ++n)
    {
        SCOPED_TRACE (n);
        UacLib::UsbDevices::deleteInstance();
        bus = std::make_shared<SimulatedUsbBus>();
        bus->install();
        auto lyrel = SimulatedInterface::createLyrel();
        // Set before plugging in, so that no full-length configuration can be read first.
        lyrel->setShortReply ((int) n);
        auto* handle = plugAndFind (lyrel);
        ASSERT_NE (handle, nullptr);

        UsbAudioDevice audio (handle);
        // A cut configuration may lose units but must not gain any, so the whole device's counts
        // are upper limits.
        EXPECT_LE (audio.inputTerminals.size(), wholeCounts[0]);
        EXPECT_LE (audio.mixerUnits.size(), wholeCounts[1]);
        EXPECT_LE (audio.extensionUnits.size(), wholeCounts[2]);
        EXPECT_LE (audio.clockSources.size(), wholeCounts[3]);
        // The results are not compared. The calls follow source ids to units that may have been
        // cut off, and they must come back without a bad read.
        for (auto* unit : audio.extensionUnits)
            unit->getNumInputChannels();
        for (auto* unit : audio.mixerUnits)
            unit->getNumInputChannels();
        for (auto* unit : audio.featureUnits)
            unit->getNumOutputChannels();
    }
}

TEST_F (UsbAudioDeviceTest, DeviceWithoutConfigurationGivesEmptyModel)
{
    SimulatedInterface::Options other;
    // Only the vendor id differs from the default options, and that is enough to leave the model
    // empty.
    other.vendorId = 0x1234;
    auto* handle = plugAndFind (SimulatedInterface::createLyrel (other));
    UsbAudioDevice audio (handle);
    EXPECT_EQ (audio.header, nullptr);
    EXPECT_TRUE (audio.mixerUnits.isEmpty());
    EXPECT_TRUE (audio.clockSources.isEmpty());
    EXPECT_EQ (audio.getAudioUnitWithId (0), nullptr);

    // A null handle is allowed and gives a model without a header.
    UsbAudioDevice none (nullptr);
    EXPECT_EQ (none.header, nullptr);
}

TEST (UsbDescriptor, TypeIsSetOnlyWhenLengthFitsTheCopy)
{
    // {5, 0x24, 1, 2} claims five bytes but has four, so its type stays 0. A single byte has no
    // type byte to read, and an empty descriptor has nothing at all.
    const struct { std::vector<uint8_t> bytes; unsigned int type; } cases[] = {
        { { 4, 0x24, 1, 2 }, 0x24 }, { { 5, 0x24, 1, 2 }, 0 }, { { 2, 0x05 }, 0x05 }, { { 1 }, 0 }, { {}, 0 },
    };
    for (const auto& c : cases)
    {
        UacLib::UsbDescriptor d (c.bytes.data(), (unsigned int) c.bytes.size(), nullptr);
        EXPECT_EQ (d.type, c.type);
        EXPECT_EQ (d.size, c.bytes.size());
        // No case has eleven bytes, so this read lies past the end each time and must give 0.
        EXPECT_EQ (d.byteAt (10), 0);
    }
}
