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
std::uint8_t typeOfModel (const std::string& model)
{
    static const std::pair<const char*, std::uint8_t> types[] = {
        { "zp110", 1 },    { "zp220", 2 },    { "lunet", 3 },   { "tessel", 4 },   { "orvel", 6 }, { "pivar", 7 }, { "lyrel", 14 },
        { "osprinq1", 9 }, { "osprinq2", 9 }, { "vostrel", 9 }, { "calderin", 9 }, { "embedded", 9 },
    };
    for (const auto& t : types)
        if (model == t.first)
            return t.second;
    return 0;
}

std::int32_t embeddedProductOfModel (const std::string& model)
{
    static const std::pair<const char*, std::int32_t> products[] = {
        { "osprinq1", 4 }, { "osprinq2", 6 }, { "vostrel", 8 }, { "calderin", 9 }, { "embedded", 127 },
    };
    for (const auto& p : products)
        if (model == p.first)
            return p.second;
    return 0;
}

namespace
{
/** What a model's firmware reports: its parameter positions (one report each in a parameter
    query, 60 to a full-preset report) and its setup items. Models not listed keep the unit's
    defaults. */
struct ReportedValues
{
    const char* model;
    int parameters;
    int setups;
};

const ReportedValues reportedValues[] = {
    { "lunet", 51, 18 },    { "tessel", 51, 18 },   { "orvel", 67, 19 },    { "pivar", 51, 12 },
    { "lyrel", 51, 6 },     { "osprinq1", 51, 9 },  { "osprinq2", 51, 9 },  { "vostrel", 83, 14 },
    { "calderin", 51, 9 },  { "embedded", 51, 9 },
};
} // namespace

std::shared_ptr<ProtocolUnit> makeProtocolUnit (const std::string& model, const std::string& serialNumber)
{
    const auto bare = makeUnit (model, serialNumber);
    if (bare == nullptr)
        return nullptr;

    Identity identity;
    identity.type = typeOfModel (model);
    identity.embeddedProductType = embeddedProductOfModel (model);
    identity.serial = serialNumber.substr (0, 8);
    auto unit = std::make_shared<MemoryUnit> (bare->getRecord(), identity);
    for (const auto& values : reportedValues)
        if (model == values.model)
        {
            unit->setParameterCount (values.parameters);
            unit->setSetupCount (values.setups);
        }
    return unit;
}
} // namespace dravonsim
