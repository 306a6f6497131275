/*
 * Puts hidapi behind the backend and handle interfaces. The backend lists devices as copied
 * records and opens a path into a handle object that owns the hidapi device until it is destroyed.
 * Failures come back as hidapi's return values or as a null handle, with the text for a failed
 * open kept in the backend. Changes in the hidraw nodes under /dev tell callers when a new
 * enumeration is worth its cost.
 */
#include <VxUSB/DeviceNodeWatch.h>
#include <VxUSB/HIDBackend.h>

#include <hidapi.h>

#include <cerrno>
#include <unistd.h>

namespace usb
{
namespace
{
// hidapi may give null for a string it has not got; it becomes an empty string here.
juce::String fromWide (const wchar_t* text)
{
    return text != nullptr ? juce::String (text) : juce::String();
}

juce::String fromNarrow (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

class HidapiHandle final : public HIDHandle
{
public:
    explicit HidapiHandle (hid_device* device) : device_ (device) { jassert (device_ != nullptr); }
    ~HidapiHandle() override { hid_close (device_); }

    int write (const juce::uint8* data, size_t length) override { return hid_write (device_, data, length); }
    int read (juce::uint8* data, size_t length) override { return hid_read (device_, data, length); }
    int readTimeout (juce::uint8* data, size_t length, int ms) override { return hid_read_timeout (device_, data, length, ms); }
    int setNonBlocking (bool nonBlocking) override { return hid_set_nonblocking (device_, nonBlocking ? 1 : 0); }

    juce::String getLastError() const override
    {
        return fromWide (hid_error (device_));
    }

private:
    hid_device* const device_;
};

class HidapiBackend final : public HIDBackend
{
public:
    bool initialise() override { return hid_init() == 0; }
    void shutdown() override { hid_exit(); }

    std::vector<HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) override
    {
        std::vector<HIDDeviceInfo> found;
        hid_device_info* const list = hid_enumerate (vendorId, productId);
        // No devices and a failed enumeration both give a null list, so both end as an empty
        // vector.
        for (auto* entry = list; entry != nullptr; entry = entry->next)
        {
            HIDDeviceInfo info;
            info.path = fromNarrow (entry->path);
            info.vendorId = entry->vendor_id;
            info.productId = entry->product_id;
            info.serialNumber = fromWide (entry->serial_number);
            info.releaseNumber = entry->release_number;
            info.manufacturer = fromWide (entry->manufacturer_string);
            info.product = fromWide (entry->product_string);
            info.usagePage = entry->usage_page;
            info.usage = entry->usage;
            info.interfaceNumber = entry->interface_number;
            found.push_back (std::move (info));
        }
        hid_free_enumeration (list);
        return found;
    }

    std::unique_ptr<HIDHandle> open (const juce::String& path) override
    {
        if (path.isEmpty())
        {
            const juce::ScopedLock lock (errorLock_);
            lastError_ = "Empty device path";
            return nullptr;
        }

        hid_device* const device = hid_open_path (path.toRawUTF8());
        if (device == nullptr)
        {
            const juce::ScopedLock lock (errorLock_);
            // With no device to ask, null asks hidapi for its last error outside any handle. It is
            // copied at once, since later hidapi calls may replace it.
            lastError_ = fromWide (hid_error (nullptr));
            return nullptr;
        }
        return std::make_unique<HidapiHandle> (device);
    }

    juce::String getLastError() const override
    {
        const juce::ScopedLock lock (errorLock_);
        return lastError_;
    }

    // hidapi's own text loses errno: the node's permission is asked of the system itself.
    bool isAccessDenied (const juce::String& path) const override
    {
        // errno is read only after access has failed, since a success may leave an old value in
        // it. A missing node gives ENOENT and so is not a refusal.
        return path.isNotEmpty() && ::access (path.toRawUTF8(), R_OK | W_OK) != 0 && errno == EACCES;
    }

    juce::String getName() const override { return "hidapi"; }

    // hidapi walks every hidraw device's records in sysfs on each enumeration: the rack's
    // scans ask the kernel's change reports first, and the walk happens only after one.
    bool devicesMayHaveChanged() override { return nodes_.hasChanged(); }

private:
    juce::CriticalSection errorLock_;
    juce::String lastError_;
    // Each question uses up the changes seen so far: after one event, asking twice gives true,
    // then false if nothing happened in between. If the folder cannot be watched, the answer is
    // always true.
    DeviceNodeWatch nodes_ { juce::File ("/dev"), "hidraw" };
};
} // namespace

std::shared_ptr<HIDBackend> makeHidapiBackend()
{
    return std::make_shared<HidapiBackend>();
}
} // namespace usb
