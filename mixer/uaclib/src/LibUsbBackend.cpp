/*
 * Finds USB devices through libusb, reports when they may have changed, and gives access to a
 * single device through a port. start must come first, since it creates the context that listing
 * and port creation use. Changes arrive as hotplug events on a separate thread, or from a
 * repeating timer where hotplug cannot be used; both end in the same callback on the message
 * thread. A location from listPresent is what createPort looks up. The port holds its own
 * reference to the device and, once opened, a handle for claims and transfers.
 */
#include <uaclib/UsbBackend.h>

#include <libusb.h>

#include <atomic>
#include <thread>

namespace UacLib
{
namespace
{
constexpr int rescanIntervalMs = 1000;

/** Bus number in the top byte and one nibble per port below it, so that the place of a
    device on the bus reads like a platform location id. */
UsbLocation locationOf (libusb_device* device)
{
    // Bus 1, port 2, then port 3 gives 0x01230000. Six nibbles fill the 24 bits below the bus
    // number, so the loop stops at six ports. A negative depth, meaning an error, skips the loop
    // and leaves just the bus number.
    UsbLocation where;
    uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers (device, ports, (int) sizeof (ports));
    uint32_t id = (uint32_t) libusb_get_bus_number (device) << 24;
    for (int i = 0; i < depth && i < 6; ++i)
        id |= (uint32_t) (ports[i] & 0x0f) << (20 - 4 * i);
    where.locationId = id;
    where.address = libusb_get_device_address (device);
    return where;
}

juce::String sysfsNameOf (libusb_device* device)
{
    uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers (device, ports, (int) sizeof (ports));
    // Bus 1 with ports 2 and 3 gives "1-2.3", the device's directory name in sysfs. A root hub has
    // no ports in its path and gets an empty name.
    if (depth <= 0)
        return {};

    juce::String name (libusb_get_bus_number (device));
    name << "-";
    for (int i = 0; i < depth; ++i)
        name << (i > 0 ? "." : "") << (int) ports[i];
    return name;
}

class LibUsbPort final : public UsbPort
{
public:
    // The port needs a reference of its own, because createPort drops the list's references when
    // it frees the list.
    LibUsbPort (libusb_device* deviceToUse) : device (libusb_ref_device (deviceToUse)) {}

    ~LibUsbPort() override
    {
        if (handle != nullptr)
            libusb_close (handle);
        libusb_unref_device (device);
    }

    bool getVendorId (uint16_t& vid) override
    {
        return fromDeviceDescriptor ([&] (const libusb_device_descriptor& d) { vid = d.idVendor; });
    }

    bool getProductId (uint16_t& pid) override
    {
        return fromDeviceDescriptor ([&] (const libusb_device_descriptor& d) { pid = d.idProduct; });
    }

    bool getNumberOfConfigurations (uint8_t& count) override
    {
        return fromDeviceDescriptor ([&] (const libusb_device_descriptor& d) { count = d.bNumConfigurations; });
    }

    bool getConfiguration (uint8_t& value) override
    {
        return withHandle ([&] (libusb_device_handle* h)
                           {
                               int configuration = 0;
                               if (libusb_get_configuration (h, &configuration) != 0)
                                   return false;
                               value = (uint8_t) configuration;
                               return true;
                           });
    }

    juce::String getPlatformProductName() override
    {
        // The kernel has already read this string from the device, so no handle is needed. A
        // missing file gives an empty name.
        const auto name = sysfsNameOf (device);
        if (name.isEmpty())
            return {};
        const juce::File product ("/sys/bus/usb/devices/" + name + "/product");
        return product.existsAsFile() ? product.loadFileAsString().trim() : juce::String();
    }

    // Returns 0 when the device is open, even if it already was, 1 when it is busy, 3 without
    // permission and 2 for other errors. A failure resets handle to null, because the other
    // methods take non-null to mean open.
    int open() override
    {
        if (handle != nullptr)
            return 0;
        const int result = libusb_open (device, &handle);
        if (result == 0)
            return 0;
        handle = nullptr;
        if (result == LIBUSB_ERROR_ACCESS)
            return 3; // the device node is not the user's: no udev rule gave it
        return result == LIBUSB_ERROR_BUSY ? 1 : 2;
    }

    int close() override
    {
        if (handle != nullptr)
            libusb_close (handle);
        handle = nullptr;
        return 0;
    }

    int controlTransfer (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                         uint8_t* data, uint16_t length, unsigned int timeoutMs, uint32_t& lengthDone) override
    {
        // Zeroed first, so a failed transfer reports no bytes. A short transfer is a success: 8
        // bytes moved out of 18 requested returns 0 with lengthDone at 8.
        lengthDone = 0;
        const bool ok = withHandle ([&] (libusb_device_handle* h)
                                    {
                                        const int moved = libusb_control_transfer (h, bmRequestType, bRequest, wValue,
                                                                                   wIndex, data, length, timeoutMs);
                                        if (moved < 0)
                                            return false;
                                        lengthDone = (uint32_t) moved;
                                        return true;
                                    });
        return ok ? 0 : 2;
    }

    int claimInterface (uint8_t number) override
    {
        // A claim belongs to the handle that made it and would end with a temporary one, so the
        // device has to be opened beforehand.
        if (handle == nullptr)
            return 2;
        // A kernel driver bound to the interface is set aside for as long as it is claimed.
        libusb_set_auto_detach_kernel_driver (handle, 1);
        const int result = libusb_claim_interface (handle, number);
        return result == 0 ? 0 : (result == LIBUSB_ERROR_BUSY ? 1 : 2);
    }

    int releaseInterface (uint8_t number, juce::String& whyNot) override
    {
        if (handle == nullptr)
        {
            whyNot = "the device is not open";
            return 2;
        }
        const int result = libusb_release_interface (handle, number);
        if (result == 0)
            return 0;
        // A device that has gone gets its own code, 4, and whyNot is left untouched; other
        // failures return 2 with a reason.
        if (result == LIBUSB_ERROR_NO_DEVICE)
            return 4;
        whyNot = libusb_strerror (result);
        return 2;
    }

private:
    /** The kernel's cached copy of the device descriptor; reading it sends nothing. */
    template <typename Reader>
    bool fromDeviceDescriptor (Reader&& reader)
    {
        libusb_device_descriptor d {};
        if (libusb_get_device_descriptor (device, &d) != 0)
            return false;
        reader (d);
        return true;
    }

    /** Standard requests are allowed while the device is closed, so a closed device is
        opened for the one transfer and closed again. */
    template <typename Operation>
    bool withHandle (Operation&& operation)
    {
        // A handle from open is used and left open, which keeps its claims. If a temporary one
        // cannot be opened, the operation does not run.
        if (handle != nullptr)
            return operation (handle);

        libusb_device_handle* temporary = nullptr;
        if (libusb_open (device, &temporary) != 0)
            return false;
        const bool ok = operation (temporary);
        libusb_close (temporary);
        return ok;
    }

    libusb_device* device;
    libusb_device_handle* handle = nullptr;
};

class LibUsbBackend final : public UsbBackend, private juce::Timer
{
public:
    ~LibUsbBackend() override
    {
        // The order matters: notifications stop first, then the event thread is joined, and only
        // then is the context freed, since the thread uses it until it ends.
        stopTimer();
        if (hotplugRegistered)
            libusb_hotplug_deregister_callback (context, hotplugHandle);
        stopEvents = true;
        if (eventThread.joinable())
            eventThread.join();
        if (context != nullptr)
            libusb_exit (context);
    }

    bool start (std::function<void()> changedCallback) override
    {
        // Stored before anything is registered, so that the first event finds it. Call start once
        // per object: assigning to a std::thread that is still joinable ends the program.
        changed = std::move (changedCallback);
        if (libusb_init (&context) != 0)
        {
            context = nullptr;
            return false;
        }

        if (libusb_has_capability (LIBUSB_CAP_HAS_HOTPLUG) != 0
            && libusb_hotplug_register_callback (context,
                                                 (libusb_hotplug_event) (LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                                                                         | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                                                 (libusb_hotplug_flag) 0, LIBUSB_HOTPLUG_MATCH_ANY,
                                                 LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, hotplugCallback,
                                                 this, &hotplugHandle)
                   == LIBUSB_SUCCESS)
        {
            // The flags of 0 above ask for no report on devices already plugged in, so only later
            // arrivals and departures reach the callback.
            hotplugRegistered = true;
            eventThread = std::thread ([this]
                                       {
                                           while (! stopEvents)
                                           {
                                               // The wait lasts at most 200000 microseconds, or 0.2
                                               // s, so stopEvents is looked at again even when no
                                               // USB event comes.
                                               timeval tv { 0, 200000 };
                                               libusb_handle_events_timeout_completed (context, &tv, nullptr);
                                           }
                                       });
        }
        else
        {
            startTimer (rescanIntervalMs);
        }
        return true;
    }

    bool listPresent (std::vector<UsbLocation>& locations) override
    {
        locations.clear();
        if (context == nullptr)
            return false;

        libusb_device** list = nullptr;
        const auto count = libusb_get_device_list (context, &list);
        if (count < 0)
            return false;
        for (ssize_t i = 0; i < count; ++i)
            locations.push_back (locationOf (list[i]));
        // The 1 also drops the list's reference to each device; the locations are copied values
        // and do not need it.
        libusb_free_device_list (list, 1);
        return true;
    }

    std::unique_ptr<UsbPort> createPort (const UsbLocation& location) override
    {
        if (context == nullptr)
            return nullptr;

        libusb_device** list = nullptr;
        const auto count = libusb_get_device_list (context, &list);
        if (count < 0)
            return nullptr;

        std::unique_ptr<UsbPort> port;
        // The bus is listed afresh, so a device that has left since listPresent gives null.
        for (ssize_t i = 0; i < count && port == nullptr; ++i)
            if (locationOf (list[i]) == location)
                port = std::make_unique<LibUsbPort> (list[i]);
        libusb_free_device_list (list, 1);
        return port;
    }

private:
    static int LIBUSB_CALL hotplugCallback (libusb_context*, libusb_device*, libusb_hotplug_event, void* user)
    {
        // Called on the event thread: the rescan itself belongs to the message thread.
        auto* self = static_cast<LibUsbBackend*> (user);
        // The queued call may run after this object is gone. alive goes with it, so lock then
        // fails and self is not touched. This relies on the object being destroyed on the message
        // thread, where destruction cannot overlap the call.
        std::weak_ptr<bool> alive = self->alive;
        juce::MessageManager::callAsync ([self, alive]
                                         {
                                             if (auto flag = alive.lock(); flag && *flag && self->changed)
                                                 self->changed();
                                         });
        // Returning 0 keeps the callback registered; 1 would remove it.
        return 0;
    }

    void timerCallback() override
    {
        // The timer cannot tell whether anything changed, so the callback runs every second and
        // has to cope with an unchanged set of devices.
        if (changed)
            changed();
    }

    libusb_context* context = nullptr;
    std::function<void()> changed;
    bool hotplugRegistered = false;
    libusb_hotplug_callback_handle hotplugHandle {};
    std::atomic<bool> stopEvents { false };
    std::thread eventThread;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

std::unique_ptr<UsbBackend> createLibUsbBackend()
{
    return std::make_unique<LibUsbBackend>();
}
} // namespace UacLib
