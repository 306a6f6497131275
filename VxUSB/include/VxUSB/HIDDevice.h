#pragma once

#include <VxUSB/HIDBackend.h>

#include <memory>

namespace usb
{
/** The open HID device behind a channel. It finds its unit again by serial number in a
    fresh scan at every open, so a unit that came back under another path is still found. */
class HIDDevice
{
public:
    enum OpenResult
    {
        notFound = 0,
        opened = 1,
        testWriteFailed = 2
    };

    explicit HIDDevice (const HIDDeviceInfo& info);
    ~HIDDevice();

    /** Looks for the unit every 200 ms for up to @p milliseconds (one scan at least) and
        opens it. Returns an OpenResult. */
    int open (int milliseconds);
    void close();

    bool isOpen() const noexcept { return handle_ != nullptr; }
    bool hasError() const noexcept { return error_; }
    /** Whether the last open found the unit but was refused for lack of permission. */
    bool isAccessDenied() const noexcept { return accessDenied_; }
    void setError() noexcept { error_ = true; }

    const HIDDeviceInfo& getInfo() const noexcept { return info_; }
    /** The open handle, or null. */
    HIDHandle* getHandle() const noexcept { return handle_.get(); }

    bool isNonBlocking() const noexcept { return nonBlocking_; }
    /** Stores the mode and applies it to the open handle, if any (and to later opens). */
    void setNonBlocking (bool nonBlocking);

    /** The product string of the units that are opened without a test write. */
    static const char* const noTestWriteProduct;
    static constexpr int scanPeriodMs = 200;

private:
    std::shared_ptr<HIDBackend> backend_;  // kept alive as long as its handle
    std::unique_ptr<HIDHandle> handle_;
    bool error_ = false;
    bool accessDenied_ = false;
    HIDDeviceInfo info_;
    bool nonBlocking_ = false;
};
} // namespace usb
