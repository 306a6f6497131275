/*
 * Keeps the list of plugged units and gives the host side its view of them: enumeration, opening
 * by path, and connections to read and write through. A Connection holds its unit together with
 * the epoch that was current when it was opened, and the unit refuses it once a reboot, unplugging
 * or replugging has moved the epoch on. The bus mutex guards the list and the pacing flag; where a
 * unit's mutex is needed too, it is taken second.
 */
#include <VxDravonSim/SimulatedBus.h>

#include <algorithm>
#include <cctype>

namespace dravonsim
{
Connection::Connection (std::shared_ptr<Unit> unit, std::uint64_t epoch)
    : unit_ (std::move (unit)), epoch_ (epoch)
{
}

int Connection::write (const std::uint8_t* data, std::size_t length)
{
    std::string error;
    // The unit checks the epoch on each call, so a connection from before a reboot fails even when
    // the unit is back.
    const int result = unit_->write (epoch_, data, length, error);
    if (result < 0)
    {
        std::lock_guard<std::mutex> lock (errorMutex_);
        lastError_ = error;
    }
    return result;
}

int Connection::read (std::uint8_t* data, std::size_t length, int timeoutMs)
{
    std::string error;
    // Non-blocking mode overrides the caller's timeout with 0, which makes the unit check its
    // queue once and return.
    const int result = unit_->read (epoch_, data, length, nonBlocking_ ? 0 : timeoutMs, error);
    if (result < 0)
    {
        std::lock_guard<std::mutex> lock (errorMutex_);
        lastError_ = error;
    }
    return result;
}

void Connection::setNonBlocking (bool nonBlocking) { nonBlocking_ = nonBlocking; }
bool Connection::isNonBlocking() const { return nonBlocking_; }

std::string Connection::getLastError() const
{
    std::lock_guard<std::mutex> lock (errorMutex_);
    // The text of the last failure stays after later successful calls; "Success" is given only
    // while no failure text has been stored.
    return lastError_.empty() ? std::string ("Success") : lastError_;
}

//======================================================================================
Bus::Bus() = default;

Bus::~Bus()
{
    unplugAll();
}

void Bus::plug (std::shared_ptr<Unit> unit)
{
    if (unit == nullptr)
        return;

    std::lock_guard<std::mutex> lock (mutex_);
    // The number is used up at each plugging, even if the unit already has a path and keeps that
    // one.
    unit->pluggedIn ("/dev/sim-hidraw" + std::to_string (nextPath_++));
    if (paced_)
        unit->setPaced (true);
    units_.push_back (std::move (unit));
}

void Bus::setPaced (bool paced)
{
    std::lock_guard<std::mutex> lock (mutex_);
    paced_ = paced;
    for (auto& unit : units_)
        unit->setPaced (paced);
}

bool Bus::isPaced() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return paced_;
}

// Takes the lowest number whose serial is not on the bus: with "06SIM000001" plugged in, "orvel"
// gets "06SIM000002". The lock is released on return, so the serial is not reserved until the unit
// is plugged.
std::string Bus::freeSerialNumber (const std::string& model) const
{
    std::lock_guard<std::mutex> lock (mutex_);
    int n = 1;
    const auto taken = [this] (const std::string& s) {
        return std::any_of (units_.begin(), units_.end(), [&] (const auto& u) { return u->getSerialNumber() == s; });
    };
    while (taken (defaultSerialNumber (model, n)))
        ++n;
    return defaultSerialNumber (model, n);
}

std::shared_ptr<Unit> Bus::plugModel (const std::string& model, const std::string& serialNumber)
{
    auto unit = makeUnit (model, serialNumber.empty() ? freeSerialNumber (model) : serialNumber);
    // An unknown model makes unit null; plug ignores that and the caller receives the null.
    plug (unit);
    return unit;
}

std::shared_ptr<ProtocolUnit> Bus::plugProtocolModel (const std::string& model, const std::string& serialNumber)
{
    auto unit = makeProtocolUnit (model, serialNumber.empty() ? freeSerialNumber (model) : serialNumber);
    plug (unit);
    return unit;
}

bool Bus::unplug (const std::string& serialNumber)
{
    std::vector<std::shared_ptr<Unit>> removed;
    {
        std::lock_guard<std::mutex> lock (mutex_);
        // Moves every unit with this serial to the end, so duplicates leave together and the
        // remaining units keep their order.
        auto it = std::stable_partition (units_.begin(), units_.end(),
                                         [&] (const auto& u) { return u->getSerialNumber() != serialNumber; });
        removed.assign (it, units_.end());
        units_.erase (it, units_.end());
    }
    // Done after the bus lock is released; each unit then invalidates its connections and wakes
    // any read blocked on it.
    for (auto& u : removed)
        u->unplugged();
    return ! removed.empty();
}

void Bus::unplugAll()
{
    std::vector<std::shared_ptr<Unit>> removed;
    {
        std::lock_guard<std::mutex> lock (mutex_);
        removed.swap (units_);
    }
    for (auto& u : removed)
        u->unplugged();
}

std::shared_ptr<Unit> Bus::findUnit (const std::string& serialNumber) const
{
    std::lock_guard<std::mutex> lock (mutex_);
    for (const auto& u : units_)
        if (u->getSerialNumber() == serialNumber)
            return u;
    return nullptr;
}

std::vector<std::shared_ptr<Unit>> Bus::getUnits() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return units_;
}

std::vector<EnumerationRecord> Bus::enumerate (std::uint16_t vendorId, std::uint16_t productId) const
{
    std::vector<EnumerationRecord> records;
    std::lock_guard<std::mutex> lock (mutex_);
    for (const auto& u : units_)
    {
        // A unit that is rebooting stays on the list but is left out here until its time away has
        // passed.
        if (! u->isPresent())
            continue;
        auto record = u->getRecord();
        // An id of 0 matches any vendor or product.
        if ((vendorId == 0 || record.vendorId == vendorId) && (productId == 0 || record.productId == productId))
            records.push_back (std::move (record));
    }
    return records;
}

std::unique_ptr<Connection> Bus::open (const std::string& path) const
{
    std::lock_guard<std::mutex> lock (mutex_);
    for (const auto& u : units_)
    {
        // Path, presence, access and epoch are read under one hold of the unit's mutex, so a
        // reboot cannot slip in between the check and the epoch given to the connection.
        std::lock_guard<std::mutex> unitLock (u->mutex_);
        if (u->record_.path == path && u->isPresentLocked())
            return u->accessDenied_ ? nullptr : std::make_unique<Connection> (u, u->epoch_);
    }
    return nullptr;
}

// Tells the two null results of open apart: true means the unit is there but refuses access, false
// also covers a path that matches no present unit.
bool Bus::isAccessDenied (const std::string& path) const
{
    std::lock_guard<std::mutex> lock (mutex_);
    for (const auto& u : units_)
    {
        std::lock_guard<std::mutex> unitLock (u->mutex_);
        if (u->record_.path == path && u->isPresentLocked())
            return u->accessDenied_;
    }
    return false;
}

// Names are trimmed and lowercased, and empty entries are skipped: " Orvel,,foo" plugs in an
// "orvel" and adds "foo" to unknown. A repeated name plugs in another unit with the next free
// serial.
std::shared_ptr<Bus> Bus::fromModelList (const std::string& commaSeparatedModels, std::vector<std::string>& unknown)
{
    auto bus = std::make_shared<Bus>();
    std::size_t start = 0;
    while (start <= commaSeparatedModels.size())
    {
        auto end = commaSeparatedModels.find (',', start);
        if (end == std::string::npos)
            end = commaSeparatedModels.size();

        auto name = commaSeparatedModels.substr (start, end - start);
        const auto first = name.find_first_not_of (" \t\r\n");
        const auto last = name.find_last_not_of (" \t\r\n");
        name = first == std::string::npos ? std::string() : name.substr (first, last - first + 1);
        std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char c) { return (char) std::tolower (c); });

        if (! name.empty() && bus->plugProtocolModel (name) == nullptr)
            unknown.push_back (name);

        // After the last entry end equals the size, so start passes it and the loop stops.
        start = end + 1;
    }
    return bus;
}
} // namespace dravonsim
