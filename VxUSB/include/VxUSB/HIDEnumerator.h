#pragma once

#include <VxUSB/HIDBackend.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace usb
{
/** The process-wide HID enumerator: one worker thread runs every enumeration, and each
    requester waits for the result of its own request. */
class HIDEnumerator
{
public:
    using HIDDeviceInfo = usb::HIDDeviceInfo;

    enum DeviceType
    {
        allDevices = 0,
        knownUnits = 1  // what every caller in the program asks for
    };

    /** A USB driver record (device, detail, driver name). This enumeration never makes any. */
    struct DriverRecord
    {
        juce::String device;
        juce::String detail;
        juce::String driverName;
    };

    struct GetResult
    {
        std::vector<HIDDeviceInfo> devices;
        std::vector<DriverRecord> drivers;
    };

    struct ScanResult
    {
        DeviceType kind = knownUnits;
        juce::uint64 requestId = 0;
        std::vector<HIDDeviceInfo> devices;
        std::vector<DriverRecord> drivers;
    };

    /** The (vendor, product) pairs of the units, in the order they are enumerated. */
    static const std::array<std::pair<juce::uint16, juce::uint16>, 4> knownUnitIds;

    static HIDEnumerator& getInstance();

    /** Blocks until the worker has served this request, or until the enumerator stops
        (the result is then empty). Starts the worker if it was never started. A scan of the
        known units reuses the last one while the backend knows that no device changed. */
    GetResult requestScan (DeviceType kind);

    /** Creates the worker thread if there is none. */
    void start();
    /** Stops the worker: waiting and later requests get an empty result until start(). */
    void stop();
    bool hasThread() const;

    ~HIDEnumerator();

private:
    HIDEnumerator() = default;

    struct Request
    {
        DeviceType kind;
        juce::uint64 id;
    };

    void run();
    static std::vector<HIDDeviceInfo> enumerate (HIDBackend& backend, DeviceType kind);

    mutable std::mutex mutex_;
    std::condition_variable requestQueued_;
    std::condition_variable resultReady_;
    std::deque<Request> requests_;
    std::list<ScanResult> results_;
    bool stop_ = false;
    bool everStarted_ = false;
    juce::uint64 nextRequestId_ = 1;
    std::unique_ptr<std::thread> thread_;

    // The last scan of the known units, reused while its backend reports no change
    // (worker thread only).
    std::weak_ptr<HIDBackend> unitsBackend_;
    std::vector<HIDDeviceInfo> units_;
    bool unitsKnown_ = false;
};
} // namespace usb
