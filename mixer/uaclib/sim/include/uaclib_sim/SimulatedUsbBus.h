#pragma once

#include <memory>
#include <vector>

#include <uaclib/UsbBackend.h>
#include <uaclib_sim/SimulatedInterface.h>

namespace UacSim
{
/** A USB bus holding simulated interfaces. Plugging and unplugging notify the device list
    asynchronously on the message thread, as the platform's notifications do. */
class SimulatedUsbBus : public std::enable_shared_from_this<SimulatedUsbBus>
{
public:
    SimulatedUsbBus();
    ~SimulatedUsbBus();

    /** Attaches the interface at a new address and returns its place. */
    UacLib::UsbLocation plug (std::shared_ptr<SimulatedInterface> device);
    /** Detaches the interface; its transfers fail from now on. */
    void unplug (const std::shared_ptr<SimulatedInterface>& device);

    /** A backend for the device list, bound to this bus. */
    std::unique_ptr<UacLib::UsbBackend> createBackend();

    /** Makes the next device list use this bus. */
    void install();

    /** Takes the device off the bus and, unless it never comes back, plugs it in again in the
        other mode after its DFU return delay (timed on the message thread). */
    void switchMode (const std::shared_ptr<SimulatedInterface>& device, SimulatedInterface::ModeSwitch to);

    /** The interfaces on the bus, in plug order. */
    std::vector<std::shared_ptr<SimulatedInterface>> getDevices() const;

    // Used by the backend.
    bool listPresent (std::vector<UacLib::UsbLocation>& locations) const;
    std::shared_ptr<SimulatedInterface> find (const UacLib::UsbLocation& location) const;
    void addWatcher (std::weak_ptr<std::function<void()>> watcher);

private:
    void notify();

    struct Slot
    {
        UacLib::UsbLocation location;
        std::shared_ptr<SimulatedInterface> device;
    };

    std::vector<Slot> slots;
    std::vector<std::weak_ptr<std::function<void()>>> watchers;
    uint16_t nextAddress = 1;

    /** Devices due back on the bus; timed on the message thread, and gone with the bus. */
    class ReturnSchedule;
    std::unique_ptr<ReturnSchedule> returns;
    mutable juce::CriticalSection lock;
};

/** When the environment variable "LYREL_SIMULATED_INTERFACE" names a simulated product
    ("lyrel"), builds a bus with that interface plugged in, its meter signal moving, and makes
    the device list use it. With "LYREL_SIMULATED_INTERFACE_DENY" set to 1 the interface
    refuses to be opened, as one this user has no permission for.
    Returns the bus, or null when the variable is unset or names no known product. */
std::shared_ptr<SimulatedUsbBus> installFromEnvironment();
} // namespace UacSim
