/*
 * Simulates one USB unit: host writes are recorded and passed to handleReport, and queued reports
 * wait in toHost_ until a read takes them. mutex_ guards the state and changed_ wakes waiting
 * reads and waits for writes, while the handleReport and reportTaken hooks run unlocked so that
 * they may queue reports themselves. The epoch ties connections to one enumeration, and plugging,
 * unplugging and rebooting each advance it. With pacing on, a report takes up one frame in its
 * direction and arrives when that frame ends.
 */
#include <VxDravonSim/SimulatedUnit.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace dravonsim
{
Report makeReport (std::initializer_list<std::uint8_t> leadingBytes)
{
    Report report {};
    // Bytes beyond the report size are dropped, and missing ones stay zero.
    std::copy_n (leadingBytes.begin(), std::min (leadingBytes.size(), report.size()), report.begin());
    return report;
}

Report makeReport (const std::uint8_t* data, std::size_t length)
{
    Report report {};
    if (data != nullptr)
        std::memcpy (report.data(), data, std::min (length, report.size()));
    return report;
}

namespace
{
// When the unit queues a report while it handles one the host wrote, the time that report
// arrived: the answer's frame counts from there, not from whenever this thread got to run.
thread_local const std::chrono::steady_clock::time_point* handlingArrival = nullptr;
} // namespace

Unit::Unit (EnumerationRecord record) : record_ (std::move (record)) {}
Unit::~Unit() = default;

void Unit::setPaced (bool paced)
{
    std::lock_guard<std::mutex> lock (mutex_);
    // Only the change from off to on starts a new schedule; repeating true must not reset the
    // frames already handed out. The -1 lets the first report take frame 0.
    if (paced && ! paced_)
    {
        frameOrigin_ = Clock::now();
        lastOutFrame_ = lastInFrame_ = -1;
    }
    paced_ = paced;
}

bool Unit::isPaced() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return paced_;
}

// Reserves the next free frame in one direction; the caller holds mutex_. Frames are never shared,
// so a burst spreads over consecutive ones. If a frame lasted 1000 microseconds, an earliest time
// 2500 after the origin would round up to frame 3, or give frame 4 if 3 was already taken.
std::int64_t Unit::takeFrame (std::int64_t& lastFrame, Clock::time_point earliest)
{
    const auto sinceOrigin = std::chrono::duration_cast<std::chrono::microseconds> (earliest - frameOrigin_).count();
    // The first frame that begins at or after `earliest`.
    const auto first = sinceOrigin <= 0 ? 0 : (sinceOrigin + frameMicroseconds - 1) / frameMicroseconds;
    lastFrame = std::max<std::int64_t> (lastFrame + 1, first);
    return lastFrame;
}

Unit::Clock::time_point Unit::frameEnd (std::int64_t frame) const
{
    return frameOrigin_ + std::chrono::microseconds ((frame + 1) * frameMicroseconds);
}

EnumerationRecord Unit::getRecord() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return record_;
}

std::string Unit::getSerialNumber() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return record_.serialNumber;
}

std::vector<Report> Unit::getWrittenReports() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return written_;
}

std::size_t Unit::getWrittenCount() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return written_.size();
}

void Unit::clearWrittenReports()
{
    std::lock_guard<std::mutex> lock (mutex_);
    written_.clear();
}

// Returns false if the count is not reached in time. The count runs since the last
// clearWrittenReports, not since this call.
bool Unit::waitForWrittenCount (std::size_t count, int maxMilliseconds) const
{
    std::unique_lock<std::mutex> lock (mutex_);
    return changed_.wait_for (lock, std::chrono::milliseconds (maxMilliseconds),
                              [&] { return written_.size() >= count; });
}

void Unit::queueReport (const Report& report)
{
    {
        std::lock_guard<std::mutex> lock (mutex_);
        // Without pacing the due time stays at the clock's epoch, which has already passed, so the
        // report can be read at once.
        Clock::time_point due {};
        if (paced_)
            due = frameEnd (takeFrame (lastInFrame_, handlingArrival != nullptr ? *handlingArrival : Clock::now()));
        toHost_.push_back ({ report, due });
    }
    changed_.notify_all();
}

void Unit::queueReport (std::initializer_list<std::uint8_t> leadingBytes)
{
    queueReport (makeReport (leadingBytes));
}

std::size_t Unit::getReadCount() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return readCount_;
}

std::size_t Unit::getQueuedCount() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return toHost_.size();
}

void Unit::setWriteFailure (bool shouldFail)
{
    std::lock_guard<std::mutex> lock (mutex_);
    failWrites_ = shouldFail;
}

void Unit::setReadFailure (bool shouldFail)
{
    {
        std::lock_guard<std::mutex> lock (mutex_);
        failReads_ = shouldFail;
    }
    // Wakes a blocked read so that it fails now instead of waiting for a report or its timeout.
    changed_.notify_all();
}

// Silence holds reports back without dropping them: they go on queueing, and reads get them once
// it ends.
void Unit::setSilent (bool shouldBeSilent)
{
    {
        std::lock_guard<std::mutex> lock (mutex_);
        silent_ = shouldBeSilent;
    }
    changed_.notify_all();
}

void Unit::setAccessDenied (bool denied)
{
    std::lock_guard<std::mutex> lock (mutex_);
    accessDenied_ = denied;
}

bool Unit::isAccessDenied() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return accessDenied_;
}

void Unit::reboot (int goneMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock (mutex_);
        ++epoch_;  // every open connection dies with the old enumeration
        ++rebootCount_;
        // Built from basePath_ so that suffixes do not pile up: a second reboot gives ".boot2",
        // not ".boot1.boot2". The host has to enumerate again to find the new path.
        record_.path = basePath_ + ".boot" + std::to_string (rebootCount_);
        goneUntil_ = Clock::now() + std::chrono::milliseconds (std::max (0, goneMilliseconds));
        toHost_.clear();  // what the unit had not sent yet is lost with its power
    }
    changed_.notify_all();
}

// Ends the time away early. Connections from before the reboot stay dead because the epoch is not
// turned back, and an unplugged unit stays absent.
void Unit::comeBack()
{
    std::lock_guard<std::mutex> lock (mutex_);
    goneUntil_ = Clock::now();
}

bool Unit::isPresent() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return isPresentLocked();
}

int Unit::getRebootCount() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return rebootCount_;
}

void Unit::handleReport (const Report&) {}
void Unit::reportTaken (const Report&) {}

bool Unit::isPresentLocked() const
{
    return plugged_ && Clock::now() >= goneUntil_;
}

void Unit::pluggedIn (const std::string& basePath)
{
    std::lock_guard<std::mutex> lock (mutex_);
    // A path already in the record wins, so a unit plugged in again keeps the one it had.
    if (record_.path.empty())
        record_.path = basePath;
    basePath_ = record_.path;
    plugged_ = true;
    ++epoch_;
}

void Unit::unplugged()
{
    {
        std::lock_guard<std::mutex> lock (mutex_);
        plugged_ = false;
        ++epoch_;
        toHost_.clear();
    }
    changed_.notify_all();
}

// Needs mutex_ held by the caller. Matching the epoch is not enough, since the unit may also be
// away.
bool Unit::isConnectionAlive (std::uint64_t epoch) const
{
    return epoch == epoch_ && isPresentLocked();
}

int Unit::write (std::uint64_t epoch, const std::uint8_t* data, std::size_t length, std::string& error)
{
    // Run with mutex_ held. A missing device is reported ahead of a simulated failure.
    const auto check = [&]
    {
        if (! isConnectionAlive (epoch))
        {
            error = "The device is gone";
            return false;
        }
        if (failWrites_)
        {
            error = "Simulated write failure";
            return false;
        }
        return true;
    };

    Clock::time_point arrival {};
    bool paced = false;
    {
        std::lock_guard<std::mutex> lock (mutex_);
        if (! check())
            return -1;
        paced = paced_;
        // Looking back half a frame lets a write made in the first half of a frame still use that
        // frame, if it is free; a later one takes the next.
        if (paced)
            arrival = frameEnd (takeFrame (lastOutFrame_, Clock::now() - std::chrono::microseconds (frameMicroseconds / 2)));
    }
    // Sleeps without the lock, so reads, reboots and unplugging can go on while the report
    // travels. That is why the connection is checked again afterwards.
    if (paced)
        std::this_thread::sleep_until (arrival);

    const auto report = makeReport (data, length);
    {
        std::lock_guard<std::mutex> lock (mutex_);
        if (paced && ! check())
            return -1;  // gone, or failing, while the report was on its way
        written_.push_back (report);
    }
    // Waiters wake before handleReport runs, so waitForWrittenCount may return before the answer
    // has been queued.
    changed_.notify_all();

    // The pointer refers to a local variable, so it has to be put back before returning. Restoring
    // the outer value also keeps a write nested inside handleReport from disturbing the outer one.
    const auto* outer = handlingArrival;
    handlingArrival = paced ? &arrival : nullptr;
    handleReport (report);
    handlingArrival = outer;
    return (int) length;
}

// Returns the bytes copied, 0 if nothing came in time, or -1 with error set. A negative timeout
// waits without limit, 0 checks once, and a positive one sets a deadline.
int Unit::read (std::uint64_t epoch, std::uint8_t* data, std::size_t length, int timeoutMs, std::string& error)
{
    std::unique_lock<std::mutex> lock (mutex_);
    // Only the front report counts, so one that is already due still waits behind an earlier one
    // that is not.
    const auto due = [&] { return ! toHost_.empty() && toHost_.front().due <= Clock::now(); };
    const auto ready = [&] { return ! isConnectionAlive (epoch) || failReads_ || (! silent_ && due()); };

    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    while (timeoutMs != 0 && ! ready())
    {
        // A report on its way wakes the read when it arrives.
        auto wake = timeoutMs < 0 ? Clock::time_point::max() : deadline;
        // Sleeps no longer than the front report needs to arrive, since no notification marks that
        // moment. A silent unit's queue is left out, or a due report would make the loop spin.
        if (! silent_ && ! toHost_.empty())
            wake = std::min (wake, toHost_.front().due);
        // With no time limit at all, a plain wait avoids handing the largest time point to
        // wait_until.
        if (wake == Clock::time_point::max())
            changed_.wait (lock);
        else if (changed_.wait_until (lock, wake) == std::cv_status::timeout && timeoutMs > 0 && Clock::now() >= deadline)
            break;
    }

    // The state is checked afresh however the loop ended, so a report due right at the deadline is
    // still delivered. A dead connection or a read failure takes precedence over queued data.
    if (! isConnectionAlive (epoch))
    {
        error = "The device is gone";
        return -1;
    }
    if (failReads_)
    {
        error = "Simulated read failure";
        return -1;
    }
    if (silent_ || ! due())
        return 0;

    const auto report = toHost_.front().report;
    toHost_.pop_front();
    ++readCount_;
    // A buffer shorter than a report gets only its beginning; the rest is gone, because the report
    // has already left the queue.
    const auto count = std::min (length, report.size());
    if (data != nullptr)
        std::memcpy (data, report.data(), count);
    // Unlocked first so that an override of reportTaken can call methods that take mutex_, such as
    // queueReport.
    lock.unlock();
    reportTaken (report);
    return (int) count;
}

//======================================================================================
namespace
{
struct ModelEntry
{
    const char* name;
    std::uint16_t vendorId;
    std::uint16_t productId;
    const char* manufacturer;
    const char* product;
    const char* serialPrefix;  // the unit's type code, as units carry it in their serials
};

// Vendor and product ids do not identify a model: "lunet" and "tessel" share both. "vostrel" and
// "embedded" match in every column but the name, and differ on the wire only through the identity
// a ProtocolUnit reports.
const ModelEntry models[] = {
    { "orvel", 0x0483, 0xA334, "Velarune", "Dravon Orvel", "06" },
    { "lunet", 0x0483, 0x5710, "Velarune", "Dravon Lunet", "03" },
    { "tessel", 0x0483, 0x5710, "Velarune", "Dravon Tessel", "04" },
    { "pivar", 0x0483, 0x5718, "Velarune", "Dravon Pivar", "07" },
    { "lyrel", 0x2708, 0x0004, "Marquen", "Marquen Lyrel", "14" },
    { "zp110", 0x0483, 0x5710, "Velarune", "Dravon ZP110", "01" },
    { "zp220", 0x0483, 0x5710, "Velarune", "Dravon ZP220", "02" },
    // Partner products embedding the engine (type 9), under the product strings they show.
    { "osprinq1", 0x0483, 0xA334, "Velarune", "Osprin Q1", "09" },
    { "osprinq2", 0x0483, 0xA334, "Velarune", "Osprin Q2", "09" },
    { "vostrel", 0x0483, 0xA334, "Velarune", "Dravon Embedded", "09" },
    { "calderin", 0x0483, 0xA334, "Velarune", "Calderin", "09" },
    { "embedded", 0x0483, 0xA334, "Velarune", "Dravon Embedded", "09" },
};

// The match is exact and case-sensitive, so callers pass the lowercase names of the table.
const ModelEntry* findModel (const std::string& name)
{
    for (const auto& m : models)
        if (name == m.name)
            return &m;
    return nullptr;
}
} // namespace

std::vector<std::string> knownModels()
{
    std::vector<std::string> names;
    for (const auto& m : models)
        names.emplace_back (m.name);
    return names;
}

std::string defaultSerialNumber (const std::string& model, int n)
{
    const auto* m = findModel (model);
    const std::string digits = std::to_string (n);
    // Pads the number to six digits: "orvel" with 42 gives "06SIM000042". Longer numbers are kept
    // whole, and the size test keeps the unsigned subtraction from wrapping. Unknown models get
    // the prefix "00".
    return std::string (m != nullptr ? m->serialPrefix : "00") + "SIM" + std::string (digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

std::shared_ptr<Unit> makeUnit (const std::string& model, const std::string& serialNumber)
{
    const auto* m = findModel (model);
    if (m == nullptr)
        return nullptr;

    // The path is left empty here, which lets pluggedIn assign the one the bus offers.
    EnumerationRecord record;
    record.vendorId = m->vendorId;
    record.productId = m->productId;
    record.serialNumber = serialNumber;
    record.releaseNumber = 0x0100;
    record.manufacturer = m->manufacturer;
    record.product = m->product;
    return std::make_shared<Unit> (std::move (record));
}
} // namespace dravonsim
