/*
 * Tests how a unit's identification reply becomes a hardware description. Hand-built replies go
 * through IdentificationQuery::parseReply, and ready results go through
 * HardwareDescriptionInitializer, which derives name, counts and capabilities from type, embedded
 * product and firmware. The Lyrel's serial and preset-name converters are tested alone. The last
 * tests run the whole path through DirectDravon over a simulated USB bus, down to the reports
 * written. The TZ variable and the installed HID backend are process-wide, so destructors undo
 * changes to both.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <VxDravonHardware/Converters.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/SimulatedBus.h>

#include <cstdlib>
#include <ctime>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::LogCapture;
using dravontest::reportOf;

namespace
{
/** Sets the process's time zone for its lifetime. */
struct TimeZone
{
    // The change affects the whole process, so instances must end in the reverse order of their
    // creation, as local variables do.
    explicit TimeZone (const char* zone)
    {
        // The text is copied because the pointer from getenv may no longer give the old value
        // after setenv.
        if (const char* old = std::getenv ("TZ"))
            previous = old, hadPrevious = true;
        ::setenv ("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (hadPrevious)
            ::setenv ("TZ", previous.c_str(), 1);
        else
            ::unsetenv ("TZ");
        ::tzset();
    }
    std::string previous;
    // Tells an unset TZ from one set to an empty text, since the first has to be removed again and
    // not set.
    bool hadPrevious = false;
};

// Builds a reply with boot loader 1.3 and serial SN1. Byte 1 is the state, bytes 4 and 5 the
// firmware, byte 6 the type, and the serial starts at byte 7.
Report reply (juce::uint8 state, juce::uint8 major, juce::uint8 minor, juce::uint8 type)
{
    auto r = reportOf ({ 11, state, 1, 3, major, minor, type, 'S', 'N', '1' });
    // Year counted from 1900, month from 0, then day, hour, minute and second: this is 15 January
    // 2020, 10:30:00.
    const juce::uint8 date[] = { 120, 0, 15, 10, 30, 0 };
    // The date fills bytes 19 to 24 in each reply built here, so a result without a date comes
    // from the parser's conditions, not from empty bytes.
    std::copy (std::begin (date), std::end (date), r.begin() + 19);
    return r;
}

IdentificationQuery::Result resultOf (int type, int embedded = 0, int major = 4, int minor = 22)
{
    IdentificationQuery::Result r;
    r.state = 2;
    r.bootLoaderMajor = 1;
    r.bootLoaderMinor = 5;
    r.firmwareMajor = major;
    r.firmwareMinor = minor;
    r.type = type;
    r.embeddedProductType = embedded;
    return r;
}

// Brings the library up before the first test, so no test depends on another having done it.
// GoogleTest owns the registered object and deletes it.
struct LibraryUp : ::testing::Environment
{
    void SetUp() override { VxDravonHardwareLibrary::use(); }
};
const auto* const libraryUp = ::testing::AddGlobalTestEnvironment (new LibraryUp());
} // namespace

// The date bytes carry no zone, so parseReply reads them as local time of the process.
TEST (IdentificationReply, BuildDatesAreLocalTimesAndOnlyWhereTheFirmwareGivesThem)
{
    struct Zone { const char* tz; juce::int64 seconds; };
    // 10:30 in UTC is 1579084200 seconds after the epoch. The second zone is five hours behind in
    // January, so the same clock time comes 18000 seconds later, at 1579102200.
    for (const auto& zone : { Zone { "UTC0", 1579084200 }, Zone { "EST5EDT,M3.2.0,M11.1.0", 1579102200 } })
    {
        const TimeZone tz (zone.tz);
        const auto dated = IdentificationQuery::parseReply (reply (2, 4, 4, 3));
        EXPECT_TRUE (dated.hasBuildDate) << zone.tz;
        EXPECT_EQ (dated.buildDate, zone.seconds * 1000) << zone.tz;
        // Formatting uses the same zone as parsing, so the offsets cancel and both passes print
        // the reply's own clock time.
        EXPECT_EQ (juce::Time (dated.buildDate).formatted ("%d/%m/%Y %H:%M:%S"), "15/01/2020 10:30:00");
    }

    struct Case { Report r; bool hasDate; };
    // The rows vary the accepted reply of state 2, firmware 4.4 and type 3. Firmware 5.2 is newer
    // than 4.4 yet gets no date, because its minor is below 4 whatever the major; 5.4 passes.
    const Case cases[] = {
        { reply (2, 4, 3, 3), false },  // minor below 4
        { reply (1, 4, 4, 3), false },  // boot loader
        { reply (2, 4, 4, 14), false }, // Lyrel
        { reply (2, 5, 2, 3), false },  // the numbers are compared apart
        { reply (2, 4, 4, 6), false },  // Orvel never
        { reply (2, 5, 4, 7), true },
    };
    for (const auto& c : cases)
    {
        const auto parsed = IdentificationQuery::parseReply (c.r);
        EXPECT_EQ (parsed.hasBuildDate, c.hasDate) << "state " << (int) c.r[1] << " fw " << (int) c.r[4] << "." << (int) c.r[5] << " type " << (int) c.r[6];
        if (! c.hasDate)
        {
            EXPECT_EQ (parsed.buildDate, 0);
        }
    }
}

TEST (IdentificationReply, FieldsSerialAndEmbeddedProduct)
{
    // The serial starts at byte 7, and a zero inside it is skipped without ending the text: 41 00
    // 42 43 gives ABC. Byte 15 is the embedded product, where 0xFF is read as -1.
    auto r = reportOf ({ 11, 2, 3, 7, 4, 23, 9, 0x41, 0x00, 0x42, 0x43, 0, 0, 0, 0, 0xFF, 0, 0, 0 });
    r[25] = 17;
    auto parsed = IdentificationQuery::parseReply (r);
    EXPECT_EQ (parsed.state, 2);
    EXPECT_EQ (parsed.bootLoaderMajor, 3);
    EXPECT_EQ (parsed.bootLoaderMinor, 7);
    EXPECT_EQ (parsed.firmwareMajor, 4);
    EXPECT_EQ (parsed.firmwareMinor, 23);
    EXPECT_EQ (parsed.type, 9);
    EXPECT_EQ (parsed.serial, "ABC");
    EXPECT_EQ (parsed.embeddedProductType, -1);
    EXPECT_EQ (parsed.extra, 17);

    r[15] = 3;
    EXPECT_EQ (IdentificationQuery::parseReply (r).embeddedProductType, 3);
    // Byte 15 still holds 3, so the 0 comes from the type alone.
    r[6] = 6;
    EXPECT_EQ (IdentificationQuery::parseReply (r).embeddedProductType, 0) << "only type 9 reads it";
    r[6] = 3;
    EXPECT_EQ (IdentificationQuery::parseReply (r).embeddedProductType, 0);
}

TEST (HardwareDescriptionInitializer, EveryTypeRowGetsItsCapabilities)
{
    using PM = std::set<Dravon::PlayMode>;
    const PM all { Dravon::simulation, Dravon::arcade, Dravon::userImpulseResponse };
    const PM simArcade { Dravon::simulation, Dravon::arcade };
    const std::vector<Banks> four { 1, 2, 3, 4 };
    constexpr int untouched = 7;  // the user-IR layout the description had before

    // Expected description for one pair of type and embedded product. listSize is separate from
    // presets because they differ on the Pivar, with 128 presets and a list of 99.
    struct Row
    {
        int type, embedded;
        const char* name;
        int rate, presets, listSize, cabinets, channels;
        bool userIRs, readIRs;
        int layout;
        PM modes;
        std::vector<Banks> banks;
        int instances;
        bool upgrade, embeddedFlag, tskr;
        int parameters, setups, infos;
    };
    // Unknown types are not refused: type 5 gets defaults with user IRs, while type 9 with product
    // 2 gets the embedded defaults without them. userIRs and readIRs are independent, as the Orvel
    // has only the first and the Lyrel only the second.
    const Row rows[] = {
        { 1, 0, "Dravon ZP-110", 96000, 128, 128, 32, 2, true, true, 0, all, four, 1, true, false, false, 0, 0, 0 },
        { 2, 0, "Dravon ZP-220", 96000, 128, 128, 32, 2, true, true, 0, all, four, 1, true, false, false, 0, 0, 0 },
        { 3, 0, "Dravon Lunet", 48000, 128, 128, 32, 2, true, true, 0, all, four, 1, true, false, false, 51, 18, 7 },
        { 4, 0, "Dravon Tessel", 48000, 128, 128, 32, 2, true, true, 0, all, four, 1, true, false, false, 51, 18, 7 },
        { 6, 0, "Dravon Orvel", 96000, 100, 100, 50, 1, true, false, 0, simArcade, { 1 }, 2, true, false, false, 67, 19, 6 },
        { 7, 0, "Dravon Pivar", 48000, 128, 99, 32, 2, true, true, 2, all, four, 1, true, false, false, 51, 12, 7 },
        { 9, 127, "Dravon Embedded", 48000, 128, 128, 32, 2, true, true, 1, all, four, 1, true, true, false, 51, 9, 7 },
        { 9, 4, "Osprin Q1", 48000, 128, 128, 32, 2, true, true, 1, all, four, 1, true, true, false, 51, 9, 7 },
        { 9, 8, "Dravon Vostrel", 48000, 128, 128, 32, 2, true, true, 2, all, four, 1, true, true, false, 83, 14, 12 },
        { 9, 3, "TSKR", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, true, 51, 11, 7 },
        { 9, 6, "Osprin Q2", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, false, 51, 9, 7 },
        { 9, 7, "Vostrel Test Bench", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, false, 51, 9, 7 },
        { 9, 9, "Calderin Prototype", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, false, 51, 9, 7 },
        { 9, -1, "Generic Embedded", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, false, 51, 9, 7 },
        { 9, 2, "Unknown Dravon Type", 48000, 128, 128, 32, 2, false, false, untouched, simArcade, {}, 1, true, true, false, 0, 0, 0 },
        { 14, 0, "Marquen Lyrel", 48000, 3, 3, 8, 2, false, true, untouched, { Dravon::arcade }, {}, 1, false, false, false, 51, 6, 7 },
        { 5, 0, "Unknown Dravon Type", 48000, 128, 128, 32, 2, true, true, 0, all, four, 1, true, false, false, 0, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.type) + "/" + juce::String (row.embedded));
        Dravon::HardwareDescription d;
        // No row expects 7 as a real layout, so a field left alone can be told from one written
        // with 0, 1 or 2.
        d.userIRLayout = untouched;
        ASSERT_TRUE (HardwareDescriptionInitializer::initializeDescription ("SER-1", resultOf (row.type, row.embedded), d));
        EXPECT_EQ (d.type, row.type);
        EXPECT_EQ (d.name, row.name);
        EXPECT_EQ (d.sampleRate, row.rate);
        EXPECT_EQ (d.presetCount, row.presets);
        EXPECT_EQ (d.presetListSize, row.listSize);
        EXPECT_EQ (d.cabinetSlotCount, row.cabinets);
        EXPECT_EQ (d.channelCount, row.channels);
        EXPECT_EQ (d.hasUserIRs, row.userIRs);
        EXPECT_EQ (d.canReadUserIRs, row.readIRs);
        EXPECT_EQ (d.userIRLayout, row.layout);
        EXPECT_EQ (d.playModes, row.modes);
        EXPECT_EQ (d.banks, row.banks);
        EXPECT_EQ (d.presetInstanceCount, row.instances);
        EXPECT_EQ (d.canUpgradeFirmware, row.upgrade);
        EXPECT_EQ (d.isEmbedded, row.embeddedFlag);
        EXPECT_EQ (d.embeddedProductType, row.type == 9 ? row.embedded : 0);
        EXPECT_EQ (d.fullType, (Dravon::FullType { row.type, row.type == 9 ? row.embedded : 0 }));
        EXPECT_EQ (d.isTSKR, row.tskr);
        EXPECT_EQ (d.parameterCount, row.parameters);
        EXPECT_EQ (d.setupCount, row.setups);
        EXPECT_EQ (d.infoCount, row.infos);
        // The dictionary must be missing exactly when the type has no parameters, as on the
        // ZP-110.
        EXPECT_EQ (d.parameterDictionary == nullptr, row.parameters == 0);
        EXPECT_EQ (d.firmwareVersion, common::VersionNumber (4, 22, 0));
        EXPECT_EQ (d.bootLoaderVersion, common::VersionNumber (1, 5, 0));
        EXPECT_EQ (d.identificationState, 2);
        EXPECT_EQ (d.channelSerial, "SER-1");
        // Type 14 passes its serial through a converter, which the next tests cover.
        if (row.type != 14)
        {
            EXPECT_EQ (d.serialNumber, "SER-1");
        }
    }
}

TEST (HardwareDescriptionInitializer, SpeakerNamesTypeZeroSerialsAndTheSummaryLine)
{
    struct Case { int type, major, minor, extended; };
    // Extended names start at 4.12 on the Lunet. The Orvel has them at 5.0 although the minor is
    // 0, and the Lyrel has none at 4.22.
    for (const auto& c : { Case { 3, 4, 11, 0 }, Case { 3, 4, 12, 1 }, Case { 6, 5, 0, 1 }, Case { 14, 4, 22, 0 } })
    {
        Dravon::HardwareDescription d;
        HardwareDescriptionInitializer::initializeDescription ("21-X-0319-0042", resultOf (c.type, 0, c.major, c.minor), d);
        EXPECT_EQ (d.extendedSpeakerNames, c.extended) << c.type << " " << c.major << "." << c.minor;
    }

    LogCapture log;
    Dravon::HardwareDescription lyrel;
    HardwareDescriptionInitializer::initializeDescription ("21-X-0319-0042", resultOf (14), lyrel);
    EXPECT_EQ (lyrel.serialNumber, "1030AD1A");
    EXPECT_EQ (lyrel.channelSerial, "21-X-0319-0042");
    const auto summary = log.matching (common::Logger::Information, "Marquen Lyrel #1030AD1A");
    ASSERT_EQ (summary.size(), 1u);
    // Minor numbers are printed with two digits, so boot loader 1.5 appears as 1.05.
    EXPECT_TRUE (summary[0].endsWith ("Marquen Lyrel #1030AD1A firmware: 4.22 boot loader:1.05")) << summary[0];

    Dravon::HardwareDescription badSerial;
    // A serial that cannot be converted is logged as an error but kept unchanged, so the unit
    // still has a serial number.
    HardwareDescriptionInitializer::initializeDescription ("14SIM000001", resultOf (14), badSerial);
    EXPECT_EQ (badSerial.serialNumber, "14SIM000001");
    EXPECT_EQ (log.matching (common::Logger::Error, "14SIM000001 is not a valid Lyrel serial number").size(), 1u);

    // The summary line prints the build date in local time, so the zone is fixed to make the
    // expected text hold on any machine.
    const TimeZone tz ("UTC0");
    auto dated = resultOf (3);
    dated.hasBuildDate = true;
    dated.buildDate = 1579084200000;
    Dravon::HardwareDescription lunet;
    HardwareDescriptionInitializer::initializeDescription ("03X", dated, lunet);
    EXPECT_EQ (log.matching (common::Logger::Information, "Dravon Lunet #03X firmware: 4.22 build date:15/01/2020 10:30:00 boot loader:1.05").size(), 1u);

    // Type 0 makes the initializer return false, yet the firmware version is still filled in, so a
    // failed call does not leave the description untouched.
    Dravon::HardwareDescription none;
    auto zero = resultOf (0, 0, 3, 1);
    EXPECT_FALSE (HardwareDescriptionInitializer::initializeDescription ("X", zero, none));
    EXPECT_EQ (none.firmwareVersion, common::VersionNumber (3, 1, 0));
    EXPECT_EQ (none.type, 0);
    EXPECT_EQ (log.matching (common::Logger::Error, "Invalid Dravon type !!!").size(), 1u);
}

TEST (HostModelConverters, LyrelSerialNumbersAndPresetLetters)
{
    struct Case { const char* text; const char* serial; const char* error; };
    // MMYY and ZZZZ are joined, read as one decimal number and written in hex behind a 10. 0319
    // and 0042 make 3190042, which is 30AD1A, giving 1030AD1A. 0018 and 0001 make 180001, which is
    // 2BF21, padded to 02BF21. The five-digit 00042 is within range but makes 31900042, or
    // 1E6C18A, one hex digit too many. The number in the last row does not even fit 64 bits. The
    // letter plays no part and may be absent.
    const Case cases[] = {
        { "21-X-0319-0042", "1030AD1A", nullptr },
        { "21-A-0018-0001", "1002BF21", nullptr },
        { "21--0319-0042", "1030AD1A", nullptr },
        { "21-X-0019-0001", "1002E631", nullptr },  // month 00 passes
        { "22-X-0319-0042", nullptr, "22-X-0319-0042 is not a valid Lyrel serial number" },
        { "21-X-0319", nullptr, "21-X-0319 is not a valid Lyrel serial number" },
        { "21-X-319-0042", nullptr, "21-X-319-0042 is not a valid MMYY Lyrel serial number" },
        { "21-X-1319-0042", nullptr, "21-X-1319-0042 is not a valid MM Lyrel serial number" },
        { "21-X-0317-0042", nullptr, "21-X-0317-0042 is not a valid YY Lyrel serial number" },
        { "21-X-0319-0", nullptr, "21-X-0319-0 is not a valid ZZZZ Lyrel serial number" },
        { "21-X-0319-10000", nullptr, "21-X-0319-10000 is not a valid ZZZZ Lyrel serial number" },
        { "21-X-0319-", nullptr, "21-X-0319- is not a valid ZZZZ Lyrel serial number" },
        { "21-X-0319-00042", nullptr, "21-X-0319-00042 Lyrel serial number cannot be converted:101E6C18A" },
        { "21-X-0319-000000000000000000042", nullptr, "Lyrel serial number cannot be converted:10" },
    };
    for (const auto& c : cases)
    {
        // A new converter for each text, so getLastError can only speak of this conversion.
        auto converter = SerialNumberConverterFactory::instance().create ("14");
        ASSERT_NE (converter, nullptr);
        const auto result = converter->convert (c.text);
        EXPECT_EQ (result.ok, c.serial != nullptr) << c.text;
        EXPECT_EQ (result.serialNumber, c.serial != nullptr ? juce::String (c.serial) : juce::String()) << c.text;
        if (c.error != nullptr)
            EXPECT_TRUE (converter->getLastError().contains (c.error)) << converter->getLastError();
        else
            EXPECT_TRUE (converter->getLastError().isEmpty());
    }
    EXPECT_EQ (SerialNumberConverterFactory::instance().create ("6"), nullptr) << "other models keep their serials";

    auto names = PresetIdToNameConverterFactory::instance().create ("14");
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->getShortName (0), "A");
    EXPECT_EQ (names->getShortName (2), "C");
    // The converter knows letters, not the unit's preset count: index 3 gives D although the Lyrel
    // has three presets. Indexes below 0 or from 26 on give a question mark.
    EXPECT_EQ (names->getShortName (3), "D");
    EXPECT_EQ (names->getName (0), "   A");
    EXPECT_EQ (names->getName (2), "   C");
    EXPECT_EQ (names->getShortName (26), "?");
    EXPECT_EQ (names->getShortName (-1), "?");
}

//======================================================================================
namespace
{
// Puts a simulated bus behind the HID layer for each test. The destructor takes the backend out
// again while the member is still alive.
struct SimulatedIdentification : ::testing::Test
{
    SimulatedIdentification() { usb::HIDBackend::setInstance (backend); }
    ~SimulatedIdentification() override { usb::HIDBackend::setInstance (nullptr); }

    usb::HIDDeviceInfo infoOf (const std::shared_ptr<dravonsim::Unit>& unit) const { return dravontest::deviceInfoOf (*backend, *unit); }

    // Must stay above backend, whose initializer uses it, as members are built in order of
    // declaration.
    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
};
} // namespace

TEST_F (SimulatedIdentification, UnitsOfEveryTypeAreIdentifiedOverTheirChannelAndAcknowledged)
{
    // kept is the serial expected in the description where it differs from the channel's,
    // otherwise null.
    struct Case { const char* model; const char* serial; int type; int embedded; const char* name; const char* kept; };
    const Case cases[] = {
        { "zp110", "", 1, 0, "Dravon ZP-110", nullptr },     { "zp220", "", 2, 0, "Dravon ZP-220", nullptr },
        { "lunet", "", 3, 0, "Dravon Lunet", nullptr },      { "tessel", "", 4, 0, "Dravon Tessel", nullptr },
        { "orvel", "", 6, 0, "Dravon Orvel", nullptr },      { "pivar", "", 7, 0, "Dravon Pivar", nullptr },
        { "lunet", "03VOS1", 9, 8, "Dravon Vostrel", nullptr }, { "lunet", "03GEN1", 9, 255, "Generic Embedded", nullptr },
        { "lyrel", "21-X-0319-0042", 14, 0, "Marquen Lyrel", "1030AD1A" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model + std::string (" ") + std::to_string (c.type));
        auto unit = bus->plugProtocolModel (c.model, c.serial);
        // The identity is rewritten before the channel is opened, so a Lunet model can answer as
        // an embedded type 9.
        auto identity = unit->getIdentity();
        identity.type = (std::uint8_t) c.type;
        identity.embeddedProductType = c.embedded;
        identity.firmwareMajor = 4;
        identity.firmwareMinor = 21;
        unit->setIdentity (identity);
        // Something the unit had to say before it answers: acknowledged only.
        unit->injectBeforeNextAnswer ({ dravonsim::makeReport ({ 1, 3, 40 }) });

        DirectDravon dravon (std::make_unique<usb::USBChannel> (infoOf (unit)));
        ASSERT_TRUE (dravon.updateHardwareDescription (true, 6000));
        const auto& d = dravon.getHardwareDescription();
        EXPECT_EQ (d.type, c.type);
        EXPECT_EQ (d.name, c.name);
        // 255 is the byte 0xFF in the reply, which the parser turns into -1.
        EXPECT_EQ (d.embeddedProductType, c.type == 9 ? (c.embedded == 255 ? -1 : c.embedded) : 0);
        EXPECT_EQ (d.firmwareVersion, common::VersionNumber (4, 21, 0));
        EXPECT_EQ (d.channelSerial, juce::String (unit->getSerialNumber()));
        EXPECT_EQ (d.serialNumber, c.kept != nullptr ? juce::String (c.kept) : juce::String (unit->getSerialNumber()));
        EXPECT_FALSE (dravon.isIdentificationInProgress());

        auto written = unit->getWrittenReports();
        // Stops on a short list, because the subtractions below would wrap round on an unsigned
        // size.
        ASSERT_GE (written.size(), 3u);
        const auto ack = dravonsim::makeReport ({ 0x7E });
        // Counted from the end, the last three reports are the query and one acknowledgement for
        // each report the unit sent, so nothing may be written after the reply is acknowledged.
        EXPECT_EQ (written[written.size() - 3], dravonsim::makeReport ({ 4, 1 }));
        EXPECT_EQ (written[written.size() - 2], ack) << "the unsolicited report, acknowledged before the loop runs";
        EXPECT_EQ (written[written.size() - 1], ack) << "the reply: 0x7E and 63 zeros";
        EXPECT_EQ (unit->getAcknowledgementCount(), 2u);
        bus->unplug (unit->getSerialNumber());
    }
}

TEST_F (SimulatedIdentification, ASilentUnitFailsAfterOneTryWithOneWarning)
{
    auto unit = bus->plugProtocolModel ("pivar");
    unit->setSilent (true);
    LogCapture log;
    DirectDravon dravon (std::make_unique<usb::USBChannel> (infoOf (unit)));
    EXPECT_FALSE (dravon.updateHardwareDescription (true, 6000));

    // The single warning has to name both the step that failed and its cause.
    const auto warnings = log.matching (common::Logger::Warning, "Fail to query identification:");
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_TRUE (warnings[0].startsWith ("updateHardwareDescription@")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("Fail to query identification: Fail to get response: ")) << warnings[0];

    const auto written = unit->getWrittenReports();
    EXPECT_EQ (std::count (written.begin(), written.end(), dravonsim::makeReport ({ 4, 1 })), 1) << "no retry in direct mode";
    // Type still 0 shows that the failed query stored no identity.
    EXPECT_EQ (dravon.getHardwareDescription().type, 0);
}
