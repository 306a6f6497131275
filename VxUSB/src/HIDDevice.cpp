/*
 * Keeps a HID device by its serial number rather than its path, so that it can be found again
 * under a new path. Each open scans for the serial, opens the path found and, for all products but
 * one, proves the handle with a test write. The error flag and the blocking mode live in the
 * device and outlast a handle.
 */
#include <VxUSB/HIDDevice.h>
#include <VxUSB/HIDEnumerator.h>

#include <algorithm>
#include <array>

namespace usb
{
const char* const HIDDevice::noTestWriteProduct = "Dravon Orvel";

HIDDevice::HIDDevice (const HIDDeviceInfo& info) : info_ (info) {}

HIDDevice::~HIDDevice()
{
    close();
}

void HIDDevice::close()
{
    handle_.reset();
}

void HIDDevice::setNonBlocking (bool nonBlocking)
{
    nonBlocking_ = nonBlocking;
    if (handle_ != nullptr)
        handle_->setNonBlocking (nonBlocking);
}

int HIDDevice::open (int milliseconds)
{
    // At least one try is made, even with a zero or negative time; two and a half scan periods
    // give two tries.
    const int tries = std::max (1, milliseconds / scanPeriodMs);
    int result = notFound;

    for (int attempt = 0; attempt < tries; ++attempt)
    {
        const auto scan = HIDEnumerator::getInstance().requestScan (HIDEnumerator::knownUnits);
        const auto found = std::find_if (scan.devices.begin(), scan.devices.end(),
                                         [this] (const HIDDeviceInfo& d) { return d.serialNumber == info_.serialNumber; });
        if (found == scan.devices.end())
        {
            juce::Thread::sleep (scanPeriodMs);
            continue;
        }

        // The backend is taken at each open so that the handle and the scan come from the same one.
        backend_ = HIDBackend::getInstance();
        handle_.reset();
        handle_ = backend_ != nullptr ? backend_->open (found->path) : nullptr;
        accessDenied_ = handle_ == nullptr && backend_ != nullptr && backend_->isAccessDenied (found->path);
        // A device that is listed but cannot be opened ends the search at once, whereas a missing
        // one or a failed test write is tried again.
        if (handle_ == nullptr)
        {
            error_ = true;
            return notFound;
        }

        if (info_.product != noTestWriteProduct)
        {
            std::array<juce::uint8, 64> zeros {};
            if (handle_->write (zeros.data(), zeros.size()) != (int) zeros.size())
            {
                handle_.reset();
                juce::Thread::sleep (scanPeriodMs);
                result = testWriteFailed;
                continue;
            }
        }

        info_ = *found;
        error_ = false;
        // The mode belongs to the handle, so a new one must be told again.
        if (nonBlocking_)
            handle_->setNonBlocking (true);
        return opened;
    }
    return result;
}
} // namespace usb
