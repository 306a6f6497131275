/*
 * Emulates a USB bus in memory, so the library's USB device code can run against simulated
 * devices. The bus keeps a locked list of slots, each pairing a location with a device; backends
 * list those locations and create ports, and a port forwards its requests to the device. Plugging
 * and unplugging change the list and then post the watchers' callbacks to the message thread. A
 * control transfer that leaves a mode switch pending makes the port ask the bus to unplug the
 * device, and a timer may plug it in again later. The bus must be owned by a shared_ptr, as it
 * hands out pointers to itself.
 */
#include <uaclib/UsbDevices.h>
#include <uaclib_sim/SimulatedUsbBus.h>

#include <set>

namespace UacSim
{
namespace
{
// Shares ownership of the device, so a port stays usable after an unplug and reports failure
// through isDetached(). The bus is held weakly, so an open port does not keep it alive.
class SimulatedPort final : public UacLib::UsbPort
{
public:
    SimulatedPort (std::shared_ptr<SimulatedInterface> d, std::weak_ptr<SimulatedUsbBus> b)
        : device (std::move (d)), bus (std::move (b))
    {
    }

    ~SimulatedPort() override
    {
        // Balances noteOpened() when a port is destroyed without close().
        if (isOpen)
            device->noteClosed();
    }

    bool getVendorId (uint16_t& vid) override
    {
        if (device->isDetached())
            return false;
        vid = device->getOptions().vendorId;
        return true;
    }

    bool getProductId (uint16_t& pid) override
    {
        if (device->isDetached())
            return false;
        pid = device->getOptions().productId;
        return true;
    }

    bool getNumberOfConfigurations (uint8_t& count) override
    {
        // The count is the last byte of the 18-byte USB device descriptor, at index 17, so a
        // shorter descriptor is refused before it is indexed.
        const auto d = device->getDeviceDescriptor();
        if (device->isDetached() || d.size() < 18)
            return false;
        count = d[17];
        return true;
    }

    bool getConfiguration (uint8_t& value) override
    {
        if (! isOpen && device->getOpenResult() == UacLib::usbNoPermission)
            return false;
        // Goes straight to the device rather than through controlTransfer(), which is why the
        // permission test is repeated above. Success needs both a zero result and exactly one byte
        // delivered.
        uint32_t done = 0;
        return device->handleControlTransfer (0x80, 8, 0, 0, &value, 1, done) == 0 && done == 1;
    }

    juce::String getPlatformProductName() override { return device->getOptions().productName; }

    int open() override
    {
        if (device->isDetached())
            return 2;
        const auto result = device->getOpenResult();
        if (result != 0)
            return result;
        // Opening a port that is already open succeeds without a second noteOpened(), so the
        // device sees one open and one close per port session.
        if (! isOpen)
            device->noteOpened();
        isOpen = true;
        return 0;
    }

    int close() override
    {
        if (isOpen)
            device->noteClosed();
        isOpen = false;
        return 0;
    }

    int controlTransfer (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex, uint8_t* data,
                         uint16_t length, unsigned int, uint32_t& lengthDone) override
    {
        // The platform opens a closed device for each request: without permission, that fails.
        if (! isOpen && device->getOpenResult() == UacLib::usbNoPermission)
        {
            // The device is not asked on this path, so the output count has to be set here.
            lengthDone = 0;
            return 2;
        }
        const auto result = device->handleControlTransfer (bmRequestType, bRequest, wValue, wIndex, data, length,
                                                           lengthDone);
        // A request that switches the firmware mode takes the device off the bus once answered.
        if (const auto to = device->takePendingModeSwitch(); to != SimulatedInterface::ModeSwitch::none)
            if (auto b = bus.lock())
                b->switchMode (device, to);
        return result;
    }

    int claimInterface (uint8_t number) override
    {
        if (device->isDetached() || ! isOpen || ! device->hasInterface (number))
            return 2;
        // Claims form a set: claiming a number twice succeeds, but a single release drops it and a
        // second release fails.
        claimed.insert (number);
        return 0;
    }

    // As libusb answers: a device that has left the bus took its claims with it.
    int releaseInterface (uint8_t number, juce::String& whyNot) override
    {
        if (device->isDetached())
            return 4;
        if (! isOpen || claimed.erase (number) == 0)
        {
            whyNot = "Entity not found";
            return 2;
        }
        return 0;
    }

private:
    std::shared_ptr<SimulatedInterface> device;
    std::weak_ptr<SimulatedUsbBus> bus;
    bool isOpen = false;
    std::set<uint8_t> claimed;
};

class SimulatedBackend final : public UacLib::UsbBackend
{
public:
    explicit SimulatedBackend (std::shared_ptr<SimulatedUsbBus> b) : bus (std::move (b)) {}

    bool start (std::function<void()> changed) override
    {
        // The backend holds the only lasting strong reference to the callback, while the bus gets
        // a weak one. Destroying the backend therefore also silences notifications already posted
        // but not yet run.
        watcher = std::make_shared<std::function<void()>> (std::move (changed));
        bus->addWatcher (watcher);
        return true;
    }

    bool listPresent (std::vector<UacLib::UsbLocation>& locations) override { return bus->listPresent (locations); }

    std::unique_ptr<UacLib::UsbPort> createPort (const UacLib::UsbLocation& location) override
    {
        // The device may have left the bus since the location was listed; the caller then gets a
        // null port.
        auto device = bus->find (location);
        return device != nullptr ? std::make_unique<SimulatedPort> (device, bus) : nullptr;
    }

private:
    std::shared_ptr<SimulatedUsbBus> bus;
    std::shared_ptr<std::function<void()>> watcher;
};
} // namespace

UacLib::UsbLocation SimulatedUsbBus::plug (std::shared_ptr<SimulatedInterface> device)
{
    UacLib::UsbLocation where;
    {
        const juce::ScopedLock sl (lock);
        device->setDetached (false);
        // Port numbers are kept per device, so a device plugged back in keeps its location
        // and only gets a new address.
        uint32_t port = 1;
        // Takes the lowest port number no slot is using. On an empty bus that is 1, giving
        // location 0x14100000; with that taken, the next is 0x14200000.
        for (;; ++port)
        {
            const auto candidate = 0x14000000u | (port << 20);
            if (std::none_of (slots.begin(), slots.end(), [&] (const Slot& s) { return s.location.locationId == candidate; }))
                break;
        }
        where.locationId = 0x14000000u | (port << 20);
        where.address = nextAddress++;
        // Addresses run from 1 to 127 and then start again at 1.
        if (nextAddress > 127)
            nextAddress = 1;
        slots.push_back ({ where, std::move (device) });
    }
    // Called after the inner scope has released the lock.
    notify();
    return where;
}

void SimulatedUsbBus::unplug (const std::shared_ptr<SimulatedInterface>& device)
{
    {
        const juce::ScopedLock sl (lock);
        slots.erase (std::remove_if (slots.begin(), slots.end(), [&] (const Slot& s) { return s.device == device; }),
                     slots.end());
        // Ports still holding the device see this flag and start failing, even though the slot is
        // gone.
        device->setDetached (true);
    }
    notify();
}

// Holds devices that are off the bus during a mode switch and plugs each one in again when its
// delay has passed. One timer serves all of them and runs only while something is pending.
class SimulatedUsbBus::ReturnSchedule final : public juce::Timer
{
public:
    explicit ReturnSchedule (SimulatedUsbBus& b) : bus (b) {}
    ~ReturnSchedule() override { stopTimer(); }

    /** Message thread only. */
    void add (std::weak_ptr<SimulatedInterface> device, SimulatedInterface::ModeSwitch to, int delayMs)
    {
        // The due time is absolute: a delay of 300 added at 1000 ms is met by the first tick at or
        // after 1300 ms.
        pending.push_back ({ juce::Time::getMillisecondCounterHiRes() + delayMs, std::move (device), to });
        if (! isTimerRunning())
            startTimer (1);
    }

private:
    struct Return
    {
        double due;
        std::weak_ptr<SimulatedInterface> device;
        SimulatedInterface::ModeSwitch to;
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Due entries are moved out first, so the pending list is settled before any device is
        // plugged in.
        std::vector<Return> due;
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->due <= now)
            {
                due.push_back (*it);
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
        if (pending.empty())
            stopTimer();

        for (auto& r : due)
            if (auto d = r.device.lock())
            {
                // The switch is completed before plugging, so watchers that look at the device
                // find it in its new mode. A device destroyed meanwhile is skipped.
                d->completeModeSwitch (r.to);
                bus.plug (d);
            }
    }

    SimulatedUsbBus& bus;
    std::vector<Return> pending;
};

SimulatedUsbBus::SimulatedUsbBus() : returns (std::make_unique<ReturnSchedule> (*this)) {}

// Defined here because destroying the schedule needs its complete type.
SimulatedUsbBus::~SimulatedUsbBus() = default;

void SimulatedUsbBus::switchMode (const std::shared_ptr<SimulatedInterface>& device, SimulatedInterface::ModeSwitch to)
{
    unplug (device);

    const auto behaviour = device->getDfuBehaviour();
    // Only a switch to DFU can leave the device off the bus for good; for other switches comesBack
    // is not consulted.
    if (to == SimulatedInterface::ModeSwitch::toDfu && ! behaviour.comesBack)
        return;

    std::weak_ptr<SimulatedUsbBus> weakBus = shared_from_this();
    std::weak_ptr<SimulatedInterface> weakDevice = device;
    const auto delay = std::max (1, behaviour.returnDelayMs);
    // Control transfers may come from another thread, while the schedule belongs to the message
    // thread. The weak pointers let the bus or device be destroyed before the return happens.
    juce::MessageManager::callAsync ([weakBus, weakDevice, to, delay]
                                     {
                                         if (auto b = weakBus.lock())
                                             b->returns->add (weakDevice, to, delay);
                                     });
}

std::vector<std::shared_ptr<SimulatedInterface>> SimulatedUsbBus::getDevices() const
{
    const juce::ScopedLock sl (lock);
    std::vector<std::shared_ptr<SimulatedInterface>> devices;
    for (auto& s : slots)
        devices.push_back (s.device);
    return devices;
}

bool SimulatedUsbBus::listPresent (std::vector<UacLib::UsbLocation>& locations) const
{
    const juce::ScopedLock sl (lock);
    locations.clear();
    for (auto& s : slots)
        locations.push_back (s.location);
    return true;
}

std::shared_ptr<SimulatedInterface> SimulatedUsbBus::find (const UacLib::UsbLocation& location) const
{
    const juce::ScopedLock sl (lock);
    for (auto& s : slots)
        if (s.location == location)
            return s.device;
    return nullptr;
}

void SimulatedUsbBus::addWatcher (std::weak_ptr<std::function<void()>> watcher)
{
    const juce::ScopedLock sl (lock);
    watchers.push_back (std::move (watcher));
}

void SimulatedUsbBus::notify()
{
    std::vector<std::weak_ptr<std::function<void()>>> current;
    {
        const juce::ScopedLock sl (lock);
        // Copied under the lock so that posting happens outside it.
        current = watchers;
    }
    for (auto& w : current)
        juce::MessageManager::callAsync ([w]
                                         {
                                             if (auto callback = w.lock())
                                                 (*callback)();
                                         });
}

std::unique_ptr<UacLib::UsbBackend> SimulatedUsbBus::createBackend()
{
    return std::make_unique<SimulatedBackend> (shared_from_this());
}

void SimulatedUsbBus::install()
{
    auto self = shared_from_this();
    // The factory captures a strong pointer, so the bus lives at least as long as the installed
    // factory.
    UacLib::UsbDevices::setBackendFactory ([self] { return self->createBackend(); });
}

// Returns null and installs nothing unless the variable names the simulated device, ignoring case
// and surrounding spaces.
std::shared_ptr<SimulatedUsbBus> installFromEnvironment()
{
    const auto product = juce::SystemStats::getEnvironmentVariable ("LYREL_SIMULATED_INTERFACE", {}).trim();
    if (! product.equalsIgnoreCase ("lyrel"))
        return nullptr;

    auto bus = std::make_shared<SimulatedUsbBus>();
    auto lyrel = SimulatedInterface::createLyrel();
    lyrel->setMeterSignal (true);
    // As a device node without the udev rule: this user may not open it.
    if (juce::SystemStats::getEnvironmentVariable ("LYREL_SIMULATED_INTERFACE_DENY", {}).trim() == "1")
        lyrel->setOpenResult ((int) UacLib::usbNoPermission);
    // Plugged in before the factory is installed, so the first backend already finds the device
    // when it lists the bus.
    bus->plug (lyrel);
    bus->install();
    return bus;
}
} // namespace UacSim
