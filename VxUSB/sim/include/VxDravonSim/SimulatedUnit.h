#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dravonsim
{
/** One HID report as it travels on the wire: always 64 bytes, mode byte first. */
using Report = std::array<std::uint8_t, 64>;

/** Builds a report from its leading bytes; the rest is zero. Extra bytes beyond 64 are dropped. */
Report makeReport (std::initializer_list<std::uint8_t> leadingBytes);
Report makeReport (const std::uint8_t* data, std::size_t length);

/** What the unit shows in a HID enumeration. */
struct EnumerationRecord
{
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serialNumber;
    std::uint16_t releaseNumber = 0;
    std::string manufacturer;
    std::string product;
    std::uint16_t usagePage = 0xff00;
    std::uint16_t usage = 1;
    int interfaceNumber = 0;
};

/** A simulated unit on the bus.

    It keeps every report the host wrote to it (acknowledgements included) and a queue of
    reports waiting to be read by the host. Faults can be switched on at any time from any
    thread. The protocol is taught by deriving and overriding handleReport(). */
class Unit
{
public:
    explicit Unit (EnumerationRecord record);
    virtual ~Unit();

    Unit (const Unit&) = delete;
    Unit& operator= (const Unit&) = delete;

    /** The record as the bus currently shows it (the path changes when the unit reboots). */
    EnumerationRecord getRecord() const;
    std::string getSerialNumber() const;

    //==================================================================================
    /** Every report the host wrote successfully, oldest first. */
    std::vector<Report> getWrittenReports() const;
    std::size_t getWrittenCount() const;
    void clearWrittenReports();

    /** Waits until at least @p count reports were written, or the bound runs out. */
    bool waitForWrittenCount (std::size_t count, int maxMilliseconds) const;

    /** Puts a report in the queue towards the host (what the unit sends on its own). */
    void queueReport (const Report& report);
    void queueReport (std::initializer_list<std::uint8_t> leadingBytes);
    std::size_t getQueuedCount() const;
    /** How many reports the host has read from the unit so far. */
    std::size_t getReadCount() const;

    //==================================================================================
    // Fault switches
    /** Writes fail (the host sees -1) while set. */
    void setWriteFailure (bool shouldFail);
    /** Reads fail (the host sees -1) while set. */
    void setReadFailure (bool shouldFail);
    /** The unit accepts writes but sends nothing while set; queued reports wait. */
    void setSilent (bool shouldBeSilent);
    /** While set, the unit is listed but cannot be opened for lack of permission, as a hidraw
        node that no udev rule gives to the user: opening it fails, and the bus says why. */
    void setAccessDenied (bool denied);
    bool isAccessDenied() const;
    /** The unit drops off the bus at once (open connections die) and comes back after
        @p goneMilliseconds under a new path. */
    void reboot (int goneMilliseconds);
    /** Ends a reboot early: the unit is back on the bus now. */
    void comeBack();

    /** True when the unit is plugged in and not in the middle of a reboot. */
    bool isPresent() const;
    int getRebootCount() const;

    //==================================================================================
    /** Paced, the unit moves reports at the pace of a full-speed interrupt endpoint: each
        report takes one 1 ms frame in its direction. A write returns, and the unit sees the
        report, at the end of the first free frame of the way out (a frame less than half
        gone still counts as free, as the host controller would have made room for it); a
        report the unit sends can be read at the end of the first free frame of the way in
        that begins once the unit had it. Unpaced (the default), reports move at once. */
    void setPaced (bool paced);
    bool isPaced() const;

    static constexpr int frameMicroseconds = 1000;

protected:
    /** Called, without the unit's lock held, for each report the host wrote.
        The default does nothing: a bare unit answers nothing. */
    virtual void handleReport (const Report& fromHost);
    /** Called, without the unit's lock held, once the host has taken this report from the
        queue, before its read returns. The default does nothing. */
    virtual void reportTaken (const Report& toHost);

private:
    friend class Bus;
    friend class Connection;

    using Clock = std::chrono::steady_clock;

    bool isPresentLocked() const;
    void pluggedIn (const std::string& basePath);
    void unplugged();
    bool isConnectionAlive (std::uint64_t epoch) const;

    // Connection side
    int write (std::uint64_t epoch, const std::uint8_t* data, std::size_t length, std::string& error);
    int read (std::uint64_t epoch, std::uint8_t* data, std::size_t length, int timeoutMs, std::string& error);

    /** A report on its way to the host, readable from `due` on. */
    struct Outgoing
    {
        Report report;
        Clock::time_point due;
    };

    /** The frame (counted from frameOrigin_) in which the next report of a direction goes,
        when it may go from `earliest` on; marks it taken. */
    std::int64_t takeFrame (std::int64_t& lastFrame, Clock::time_point earliest);
    Clock::time_point frameEnd (std::int64_t frame) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    EnumerationRecord record_;
    std::vector<Report> written_;
    std::deque<Outgoing> toHost_;
    bool paced_ = false;
    Clock::time_point frameOrigin_ {};
    std::int64_t lastOutFrame_ = -1;
    std::int64_t lastInFrame_ = -1;
    std::size_t readCount_ = 0;
    bool plugged_ = false;
    bool failWrites_ = false;
    bool failReads_ = false;
    bool silent_ = false;
    bool accessDenied_ = false;
    Clock::time_point goneUntil_ {};
    std::uint64_t epoch_ = 0;
    int rebootCount_ = 0;
    std::string basePath_;
};

/** Models the simulator knows, by their lower-case names ("orvel", "lunet", ...). */
std::vector<std::string> knownModels();

/** A unit of a known model with the given serial number; null for an unknown model. */
std::shared_ptr<Unit> makeUnit (const std::string& model, const std::string& serialNumber);

/** The serial number makeUnit gives the n-th unit (n from 1) of a model when none is chosen. */
std::string defaultSerialNumber (const std::string& model, int n);
} // namespace dravonsim
