/*
 * Turns a unit's identification reply into the hardware description that the rest of the program
 * consults. parseReply decodes the raw bytes into a plain result, which processResponse stores;
 * initializeDescription then takes that result together with a serial text and fills in versions,
 * capacities, play modes, dictionaries, banks and a display name. The type code drives most
 * choices, through two lookup tables for names and sample rates and a switch for capacities. The
 * order inside initializeDescription matters, because later fields are derived from ones set
 * earlier.
 */
#include <VxDravonHardware/Identification.h>

#include <VxDravonHardware/Converters.h>

#include <VxCommon/Logger.h>

#include <ctime>
#include <map>

namespace dravon
{
namespace protocol
{
// Reads fixed byte positions of the reply. Fields that a unit does not supply, such as the build
// date or the embedded product type, keep the defaults of Result, so hasBuildDate must be checked
// before buildDate is used.
IdentificationQuery::Result IdentificationQuery::parseReply (const Report& r)
{
    Result result;
    // Zero bytes are skipped wherever they stand rather than ending the text, so the serial has at
    // most eight characters and a shorter one comes out without padding.
    for (int i = 7; i <= 14; ++i)
        if (r[(size_t) i] != 0)
            result.serial += juce::String::charToString ((juce::juce_wchar) r[(size_t) i]);

    result.state = r[1];
    result.bootLoaderMajor = r[2];
    result.bootLoaderMinor = r[3];
    result.firmwareMajor = r[4];
    result.firmwareMinor = r[5];
    result.type = r[6];
    result.extra = r[25];

    // Type 6 stops here: bytes 15 to 24 are not interpreted for it, so it reports neither a build
    // date nor an embedded product type.
    if (r[6] == 6)
        return result;

    // The firmware numbers are tested apart: 5.2 carries no build date.
    if (r[1] == 2 && r[4] >= 4 && r[5] >= 4 && r[6] != 14)
    {
        // The bytes go in unchanged, and std::tm counts years from 1900 and months from 0: 124 and
        // 0 are read as January 2024.
        std::tm calendar {};
        calendar.tm_year = r[19];
        calendar.tm_mon = r[20];
        calendar.tm_mday = r[21];
        calendar.tm_hour = r[22];
        calendar.tm_min = r[23];
        calendar.tm_sec = r[24];
        calendar.tm_isdst = -1;  // the platform decides daylight saving time
        // mktime reads the fields as local time of the host and returns -1 when it cannot
        // represent them; the reply then counts as having no build date.
        const std::time_t seconds = std::mktime (&calendar);
        if (seconds != (std::time_t) -1)
        {
            result.hasBuildDate = true;
            // Widened before the multiplication, since a count of milliseconds does not fit in 32
            // bits. juce::Time, built from this value later, expects milliseconds.
            result.buildDate = (juce::int64) seconds * 1000;
        }
    }

    if (r[6] == 9)
    {
        // Little-endian: bytes 4, 0, 0, 0 give 4. Each byte is made unsigned before shifting,
        // because a top byte of 128 or more shifted by 24 would overflow a signed int.
        const auto value = (juce::int32) ((juce::uint32) r[15] | ((juce::uint32) r[16] << 8)
                                          | ((juce::uint32) r[17] << 16) | ((juce::uint32) r[18] << 24));
        // 255 becomes -1, the key under which embeddedNames() holds the generic name.
        result.embeddedProductType = value == 255 ? -1 : value;
    }
    return result;
}

int IdentificationQuery::processResponse (Dravon&, const Report& reply)
{
    result_.set (parseReply (reply));
    return Done;
}
} // namespace protocol

//======================================================================================
const char* const HardwareDescriptionInitializer::unknownTypeName = "Unknown Dravon Type";

namespace
{
struct TypeEntry
{
    const char* name;
    juce::int32 sampleRate;
};

// Type 9 has a sample rate but a null name on purpose: the null sends getProductName on to the
// embedded product table.
const std::map<Dravon::Type, TypeEntry>& typeTable()
{
    static const std::map<Dravon::Type, TypeEntry> table {
        { 1, { "Dravon ZP-110", 96000 } }, { 2, { "Dravon ZP-220", 96000 } }, { 3, { "Dravon Lunet", 48000 } },
        { 4, { "Dravon Tessel", 48000 } }, { 6, { "Dravon Orvel", 96000 } },  { 7, { "Dravon Pivar", 48000 } },
        { 9, { nullptr, 48000 } },         { 14, { "Marquen Lyrel", 48000 } },
    };
    return table;
}

const std::map<EmbeddedProductType, const char*>& embeddedNames()
{
    static const std::map<EmbeddedProductType, const char*> names {
        { 3, "TSKR" }, { 4, "Osprin Q1" }, { 6, "Osprin Q2" }, { 7, "Vostrel Test Bench" }, { 8, "Dravon Vostrel" },
        { 9, "Calderin Prototype" }, { 127, "Dravon Embedded" }, { -1, "Generic Embedded" },
    };
    return names;
}

// Returns a serial fit for display, falling back to the raw text when no converter exists for the
// type or when conversion fails. Just the second case is logged, so a type without a converter is
// not treated as an error.
juce::String getDravonSerialNumber (Dravon::Type type, const juce::String& serialText)
{
    auto converter = SerialNumberConverterFactory::instance().create (juce::String (type));
    if (converter == nullptr)
        return serialText;

    const auto converted = converter->convert (serialText);
    if (converted.ok)
        return converted.serialNumber;

    common::Logger::instance().log (common::Logger::Error, logPrefix ("getDravonSerialNumber", __LINE__) + converter->getLastError());
    return serialText;
}
} // namespace

// The type table wins; embeddedProductType matters only for a type that is absent there or has no
// name. For example, type 9 with product 6 gives "Osprin Q2", while an unlisted type with product
// 0 finds nothing in either table and gets the unknown name.
juce::String HardwareDescriptionInitializer::getProductName (Dravon::Type type, EmbeddedProductType embeddedProductType)
{
    const auto found = typeTable().find (type);
    if (found != typeTable().end() && found->second.name != nullptr)
        return found->second.name;
    const auto embedded = embeddedNames().find (embeddedProductType);
    if (embedded != embeddedNames().end())
        return embedded->second;
    return unknownTypeName;
}

juce::int32 HardwareDescriptionInitializer::getSampleRate (Dravon::Type type)
{
    const auto found = typeTable().find (type);
    return found != typeTable().end() ? found->second.sampleRate : 48000;
}

// Returns false for type 0 alone. By then the versions, build date and state have already been
// written to d, while d.type and everything after it keep their former values, so a caller must
// not treat d as complete after a false result.
bool HardwareDescriptionInitializer::initializeDescription (const juce::String& serialText,
                                                           const protocol::IdentificationQuery::Result& result,
                                                           Dravon::HardwareDescription& d)
{
    d.bootLoaderVersion = common::VersionNumber (result.bootLoaderMajor, result.bootLoaderMinor, 0);
    d.firmwareVersion = common::VersionNumber (result.firmwareMajor, result.firmwareMinor, 0);
    d.hasBuildDate = result.hasBuildDate;
    d.buildDate = juce::Time (result.buildDate);
    d.identificationState = result.state;

    if (result.type == 0)
    {
        common::Logger::instance().log (common::Logger::Error, logPrefix ("initializeDescription", __LINE__) + "Invalid Dravon type !!!");
        return false;
    }

    // A type outside the tables keeps its code; it is named unknown and has no dictionaries.
    d.type = result.type;
    d.channelSerial = serialText;
    d.serialNumber = getDravonSerialNumber (d.type, serialText);
    d.sampleRate = getSampleRate (d.type);

    d.canUpgradeFirmware = d.type != 14;
    // ParameterChangedMessage and FullPresetMessage use this count to tell which preset instance a
    // report concerns, so it must agree with the unit's reports.
    d.presetInstanceCount = d.type == 6 ? 2 : 1;
    d.isEmbedded = false;
    d.embeddedProductType = 0;

    using PM = Dravon::PlayMode;
    // Shared by the cases below that offer user impulse responses; the presence of that mode also
    // decides the banks further down.
    const std::set<Dravon::PlayMode> allModes { PM::simulation, PM::arcade, PM::userImpulseResponse };
    const auto setCapacities = [&d] (int presets, int listSize, int cabinets, int channels, bool userIRs, bool readIRs)
    {
        d.presetCount = presets;
        d.presetListSize = listSize;
        d.cabinetSlotCount = cabinets;
        d.channelCount = channels;
        d.hasUserIRs = userIRs;
        d.canReadUserIRs = readIRs;
    };

    switch (d.type)
    {
        case 6:
            setCapacities (100, 100, 50, 1, true, false);
            d.userIRLayout = 0;
            d.playModes = { PM::simulation, PM::arcade };
            break;
        case 7:
            setCapacities (128, 99, 32, 2, true, true);
            d.userIRLayout = 2;
            d.playModes = allModes;
            break;
        case 9:
            d.isEmbedded = true;
            d.embeddedProductType = result.embeddedProductType;
            // Among the embedded products these three get user impulse responses, and 8 uses the
            // same layout value as type 7. The other products, including -1, take the reduced set.
            if (d.embeddedProductType == 127 || d.embeddedProductType == 4 || d.embeddedProductType == 8)
            {
                setCapacities (128, 128, 32, 2, true, true);
                d.userIRLayout = d.embeddedProductType == 8 ? 2 : 1;
                d.playModes = allModes;
            }
            else
            {
                setCapacities (128, 128, 32, 2, false, false);
                d.playModes = { PM::simulation, PM::arcade };
            }
            break;
        case 14:
            setCapacities (3, 3, 8, 2, false, true);
            d.playModes = { PM::arcade };
            break;
        // Covers types 1 to 4 as well as codes outside the tables, so an unknown unit is given the
        // full set of modes.
        default:
            setCapacities (128, 128, 32, 2, true, true);
            d.userIRLayout = 0;
            d.playModes = allModes;
            break;
    }

    // Set after the switch, because case 9 replaces the embedded product type that was zeroed
    // above. The TSKR test compares the pair, not the type alone.
    d.fullType = { d.type, d.embeddedProductType };
    d.isTSKR = d.fullType == Dravon::TSKR;

    d.buildIndexDictionaries();

    // Packs the version so that it compares as one number: 4.12 gives 41200 and passes the test
    // below, 4.11 gives 41100 and does not. SpeakerNameChangedMessage reads the resulting flag to
    // know how many continuation reports may follow a name.
    const auto firmwareKey = (juce::int64) result.firmwareMajor * 10000 + (juce::int64) result.firmwareMinor * 100;
    d.extendedSpeakerNames = (d.type != 14 && firmwareKey >= 41200) ? 1 : 0;

    // Type 6 is tested first because it lacks the user impulse response mode and would otherwise
    // end up with no banks instead of one.
    if (d.type == 6)
        d.banks = { 1 };
    else if (d.playModes.count (PM::userImpulseResponse) != 0)
        d.banks = { 1, 2, 3, 4 };
    else
        d.banks.clear();

    d.name = getProductName (d.type, d.embeddedProductType);

    auto line = d.name + " #" + d.serialNumber + " firmware: " + d.firmwareVersion.toFirmwareString();
    if (d.hasBuildDate)
        line << " build date:" << d.buildDate.formatted ("%d/%m/%Y %H:%M:%S");
    line << " boot loader:" << d.bootLoaderVersion.toFirmwareString();
    common::Logger::instance().log (common::Logger::Information, logPrefix ("initializeDescription", __LINE__) + line);
    return true;
}
} // namespace dravon
