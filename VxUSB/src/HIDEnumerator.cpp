/*
 * Runs HID enumerations one at a time on a worker thread. A caller queues a request with its own
 * id and sleeps until the worker has stored a result with that id, so the call is synchronous for
 * the caller. One mutex guards the queue, the results and the stop flag, with one condition
 * variable for each direction. The list of known units is cached until the backend reports a
 * possible change. After a stop, requests return empty until the worker is started again.
 */
#include <VxUSB/HIDEnumerator.h>

namespace usb
{
const std::array<std::pair<juce::uint16, juce::uint16>, 4> HIDEnumerator::knownUnitIds { {
    { 0x0483, 0x5710 },
    { 0x2708, 0x0004 },
    { 0x0483, 0x5718 },
    { 0x0483, 0xA334 },
} };

HIDEnumerator& HIDEnumerator::getInstance()
{
    // Never destroyed: the library initializer stops the worker at shut-down, and requests
    // that come later still find an object that answers them.
    static HIDEnumerator* const instance = new HIDEnumerator();
    return *instance;
}

HIDEnumerator::~HIDEnumerator()
{
    stop();
}

void HIDEnumerator::start()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    if (thread_ != nullptr)
        return;
    stop_ = false;
    everStarted_ = true;
    thread_ = std::make_unique<std::thread> ([this] { run(); });
}

void HIDEnumerator::stop()
{
    std::unique_ptr<std::thread> thread;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        stop_ = true;
        // Taken out under the lock but joined outside it: the worker needs the mutex to see the
        // stop flag.
        thread = std::move (thread_);
    }
    requestQueued_.notify_all();
    resultReady_.notify_all();
    if (thread != nullptr && thread->joinable())
        thread->join();
}

bool HIDEnumerator::hasThread() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return thread_ != nullptr;
}

HIDEnumerator::GetResult HIDEnumerator::requestScan (DeviceType kind)
{
    bool needsThread = false;
    juce::uint64 id = 0;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (stop_)
            return {};
        id = nextRequestId_++;
        requests_.push_back ({ kind, id });
        needsThread = ! everStarted_;
    }
    // A request made before the library initializer ran would otherwise wait forever.
    if (needsThread)
        start();
    requestQueued_.notify_all();

    std::unique_lock<std::mutex> lock (mutex_);
    for (;;)
    {
        if (stop_)
            return {};

        for (auto it = results_.begin(); it != results_.end(); ++it)
        {
            // All waiting callers wake for each result; the id lets each take its own and leave
            // the others.
            if (it->requestId == id)
            {
                GetResult result { std::move (it->devices), std::move (it->drivers) };
                results_.erase (it);
                return result;
            }
        }
        resultReady_.wait (lock);
    }
}

std::vector<HIDDeviceInfo> HIDEnumerator::enumerate (HIDBackend& backend, DeviceType kind)
{
    std::vector<HIDDeviceInfo> found;
    const auto append = [&found] (std::vector<HIDDeviceInfo> entries) {
        // Entries without a manufacturer or a serial are dropped, as a unit is later found again
        // by its serial.
        for (auto& entry : entries)
            if (entry.manufacturer.isNotEmpty() && entry.serialNumber.isNotEmpty())
                found.push_back (std::move (entry));
    };

    // One enumeration for each known id pair; for any other kind, 0 and 0 stand for every vendor
    // and product in hidapi.
    if (kind == knownUnits)
        for (const auto& [vendorId, productId] : knownUnitIds)
            append (backend.enumerate (vendorId, productId));
    else
        append (backend.enumerate (0, 0));

    return found;
}

void HIDEnumerator::run()
{
    for (;;)
    {
        {
            // The mutex stays locked during the enumeration, so a new request or a stop waits
            // until it ends.
            std::unique_lock<std::mutex> lock (mutex_);
            requestQueued_.wait (lock, [this] { return stop_ || ! requests_.empty(); });
            if (stop_)
            {
                // Whoever still waits gets an empty result: their requests are dropped.
                requests_.clear();
                results_.clear();
                break;
            }

            const auto request = requests_.front();
            ScanResult result;
            result.kind = request.kind;
            result.requestId = request.id;
            if (auto backend = HIDBackend::getInstance())
            {
                if (request.kind == knownUnits)
                {
                    // Asked before the walk, so that a change during it shows at the next scan.
                    const bool changed = backend->devicesMayHaveChanged();
                    // The cached list serves only the backend that made it. The weak pointer does
                    // not keep a replaced backend alive, and once that one is gone it yields null,
                    // which differs from the current one.
                    if (changed || ! unitsKnown_ || unitsBackend_.lock() != backend)
                    {
                        units_ = enumerate (*backend, request.kind);
                        unitsBackend_ = backend;
                        unitsKnown_ = true;
                    }
                    result.devices = units_;
                }
                else
                {
                    result.devices = enumerate (*backend, request.kind);
                }
            }
            results_.push_back (std::move (result));
            requests_.pop_front();
        }
        resultReady_.notify_all();
    }
    resultReady_.notify_all();
}
} // namespace usb
