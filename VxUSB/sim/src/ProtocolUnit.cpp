/*
 * Turns a plain Unit into one that answers the identification request, and builds such units from
 * a model name. A host write reaches handleReport, which drops acknowledgements and hands the rest
 * to answer; a recognised request gets its response through reply, which queues it for the host to
 * read. identityMutex_ guards both the identity and the reports waiting to go out ahead of the
 * next answer, and it is released before anything is queued.
 */
#include <VxDravonSim/ProtocolUnit.h>

#include <VxDravonSim/MemoryUnit.h>

#include <algorithm>

namespace dravonsim
{
ProtocolUnit::ProtocolUnit (EnumerationRecord record, Identity identity)
    : Unit (std::move (record)), identity_ (std::move (identity))
{
}

Identity ProtocolUnit::getIdentity() const
{
    std::lock_guard<std::mutex> lock (identityMutex_);
    return identity_;
}

void ProtocolUnit::setIdentity (const Identity& identity)
{
    std::lock_guard<std::mutex> lock (identityMutex_);
    identity_ = identity;
}

// Lays the identity out at fixed offsets; bytes not set here stay zero. The serial fills bytes 7
// to 14, so a shorter one is followed by zeros and a longer one is cut after eight characters.
Report ProtocolUnit::identificationReply (const Identity& id)
{
    Report r {};
    r[0] = 11;
    r[1] = id.state;
    r[2] = id.bootLoaderMajor;
    r[3] = id.bootLoaderMinor;
    r[4] = id.firmwareMajor;
    r[5] = id.firmwareMinor;
    r[6] = id.type;
    for (std::size_t i = 0; i < 8 && i < id.serial.size(); ++i)
        r[7 + i] = (std::uint8_t) id.serial[i];
    if (id.type == 9)
    {
        // Lowest byte first: product 127 becomes 7F 00 00 00 in bytes 15 to 18. For other types
        // these four bytes stay zero.
        const auto value = (std::uint32_t) id.embeddedProductType;
        for (std::size_t i = 0; i < 4; ++i)
            r[15 + i] = (std::uint8_t) (value >> (8 * i));
    }
    r[19] = id.buildYear;
    r[20] = id.buildMonth;
    r[21] = id.buildDay;
    r[22] = id.buildHour;
    r[23] = id.buildMinute;
    r[24] = id.buildSecond;
    r[25] = id.extra;
    return r;
}

// Counts over a copy of the written reports, so clearWrittenReports also sets this count back to
// zero.
std::size_t ProtocolUnit::getAcknowledgementCount() const
{
    const auto written = getWrittenReports();
    return (std::size_t) std::count_if (written.begin(), written.end(), [] (const Report& r) { return r[0] == 0x7E; });
}

void ProtocolUnit::injectBeforeNextAnswer (const std::vector<Report>& reports)
{
    std::lock_guard<std::mutex> lock (identityMutex_);
    beforeNextAnswer_.insert (beforeNextAnswer_.end(), reports.begin(), reports.end());
}

void ProtocolUnit::reply (const Report& report)
{
    std::vector<Report> before;
    {
        std::lock_guard<std::mutex> lock (identityMutex_);
        // The swap empties the list, so injected reports go out once, in the order they were
        // added, ahead of a single answer.
        before.swap (beforeNextAnswer_);
    }
    for (const auto& r : before)
        queueReport (r);
    queueReport (report);
}

void ProtocolUnit::handleReport (const Report& fromHost)
{
    if (fromHost[0] == 0x7E)
        return;  // the host's acknowledgement asks for nothing
    answer (fromHost);
}

// Returns whether the request was recognised. handleReport ignores the result, so an unknown
// request is recorded as written but gets no response.
bool ProtocolUnit::answer (const Report& fromHost)
{
    if (fromHost[0] == 4 && fromHost[1] == 1)
    {
        reply (identificationReply (getIdentity()));
        return true;
    }
    return false;
}

//======================================================================================
namespace
{
/** What a model is on the wire: its type code, its embedded product (type 9 only), and what its
    firmware reports: parameter positions (one report each in a parameter query, 60 to a
    full-preset report) and setup items; 0 keeps the unit's defaults. */
struct ModelTraits
{
    const char* model;
    std::uint8_t type;
    std::int32_t embeddedProduct;
    int parameters;
    int setups;
};

const ModelTraits modelTraits[] = {
    { "zp110", 1, 0, 0, 0 },       { "zp220", 2, 0, 0, 0 },       { "lunet", 3, 0, 51, 18 },     { "tessel", 4, 0, 51, 18 },
    { "orvel", 6, 0, 67, 19 },     { "pivar", 7, 0, 51, 12 },     { "lyrel", 14, 0, 51, 6 },     { "osprinq1", 9, 4, 51, 9 },
    { "osprinq2", 9, 6, 51, 9 },   { "vostrel", 9, 8, 83, 14 },   { "calderin", 9, 9, 51, 9 },   { "embedded", 9, 127, 51, 9 },
};

const ModelTraits* traitsOf (const std::string& model)
{
    for (const auto& t : modelTraits)
        if (model == t.model)
            return &t;
    return nullptr;
}
} // namespace

std::uint8_t typeOfModel (const std::string& model)
{
    const auto* traits = traitsOf (model);
    return traits != nullptr ? traits->type : 0;
}

std::int32_t embeddedProductOfModel (const std::string& model)
{
    const auto* traits = traitsOf (model);
    return traits != nullptr ? traits->embeddedProduct : 0;
}

std::shared_ptr<ProtocolUnit> makeProtocolUnit (const std::string& model, const std::string& serialNumber)
{
    // Built only for its enumeration record and for the check that the model exists; an unknown
    // name ends here with null.
    const auto bare = makeUnit (model, serialNumber);
    if (bare == nullptr)
        return nullptr;

    Identity identity;
    identity.type = typeOfModel (model);
    identity.embeddedProductType = embeddedProductOfModel (model);
    // The identity carries at most eight characters, while the record keeps the whole serial:
    // "09SIM000001" is sent as "09SIM000".
    identity.serial = serialNumber.substr (0, 8);
    auto unit = std::make_shared<MemoryUnit> (bare->getRecord(), identity);
    if (const auto* traits = traitsOf (model); traits != nullptr && traits->parameters > 0)
    {
        unit->setParameterCount (traits->parameters);
        unit->setSetupCount (traits->setups);
    }
    return unit;
}
} // namespace dravonsim
