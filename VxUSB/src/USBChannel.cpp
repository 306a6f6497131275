/*
 * Exchanges fixed-size reports with one HID device and finds it again after the connection fails.
 * Reads and writes do nothing once the device has an error; a failed transfer sets it, and a
 * successful reopen clears it. While a reconnection is under way, isOnError stays false and reads
 * return 0. waitDownUpConnection probes the device until it fails, then reopens it within the time
 * left.
 */
#include <VxUSB/USBChannel.h>

#include <array>

namespace usb
{
namespace
{
using Report = std::array<juce::uint8, USBChannel::reportSize>;

juce::uint32 now() { return juce::Time::getMillisecondCounter(); }
} // namespace

USBChannel::USBChannel (const HIDDeviceInfo& info)
{
    setUpTrafficLogging();
    device_ = std::make_unique<HIDDevice> (info);
    device_->open (openTimeoutMs);
    reconnecting_ = false;
}

USBChannel::~USBChannel()
{
    device_->close();
}

juce::String USBChannel::getLastError() const
{
    if (const auto* handle = device_->getHandle())
        return handle->getLastError();
    return "Device not connected";
}

bool USBChannel::isOnError() const
{
    return (! device_->isOpen() || device_->hasError()) && ! reconnecting_;
}

void USBChannel::setNonBlocking (bool nonBlocking)
{
    if (nonBlocking != device_->isNonBlocking())
        device_->setNonBlocking (nonBlocking);
}

bool USBChannel::isNonBlocking() const
{
    return device_->isNonBlocking();
}

juce::String USBChannel::getIdentifier() const
{
    return device_->getInfo().serialNumber;
}

bool USBChannel::writeData (const juce::uint8* data, size_t length)
{
    const ErrorNotifier guard (*this);
    auto* handle = device_->getHandle();
    if (device_->hasError() || handle == nullptr)
        return false;

    // A short buffer is filled up with zeros, a long one is cut to the report size, and null sends
    // zeros only.
    Report report {};
    if (data != nullptr)
        std::copy_n (data, juce::jmin (length, report.size()), report.begin());

    if (handle->write (report.data(), report.size()) == (int) report.size())
        return true;

    device_->setError();
    return false;
}

int USBChannel::readData (juce::uint8* data, size_t length)
{
    return readData (data, length, 0);
}

int USBChannel::readData (juce::uint8* data, size_t length, int milliseconds)
{
    const ErrorNotifier guard (*this);
    auto* handle = device_->getHandle();
    if (reconnecting_ || device_->hasError() || handle == nullptr)
        return 0;

    // Without a timeout the read follows the handle's blocking mode, so it may wait for as long as
    // no report comes.
    const int result = milliseconds < 1 ? handle->read (data, length)
                                        : handle->readTimeout (data, length, milliseconds);
    if (result == -1)
        device_->setError();
    return result;
}

// Returns 1 once the device has been reopened, 2 if it never failed during the wait or was not
// found again, and otherwise the failure code of the open. A call made after a failed reopen skips
// the probing and goes on with the reopening, as reconnecting_ is still set.
int USBChannel::waitDownUpConnection (int milliseconds)
{
    const auto start = now();

    if (! reconnecting_)
    {
        reconnecting_ = true;
        // Time for five steps gives four probes, and for one step none, which returns 2 at once.
        // Less than one step gives -1 and goes straight to the reopening.
        int steps = milliseconds / downUpStepMs - 1;
        if (steps == 0)
        {
            reconnecting_ = false;
            return 2;
        }

        if (steps > 0)
        {
            // Units whose serial begins with "06" answer the identification command, so
            // they are probed with it; any other unit gets a report of zeros.
            const bool identifies = getIdentifier().startsWith ("06");
            Report probe {};
            if (identifies)
            {
                probe[0] = 0x04;
                probe[1] = 0x01;
            }

            while (! device_->hasError())
            {
                auto* handle = device_->getHandle();
                if (handle == nullptr || handle->write (probe.data(), probe.size()) != (int) probe.size())
                {
                    device_->setError();
                    break;
                }

                if (identifies)
                {
                    Report answer {};
                    // Only -1 counts as a failure: a timeout passes, and the answer itself is not
                    // looked at.
                    if (handle->readTimeout (answer.data(), answer.size(), identificationReadTimeoutMs) == -1)
                        device_->setError();
                }

                juce::Thread::sleep (downUpStepMs);
                if (--steps == 0)
                {
                    reconnecting_ = false;
                    return 2;
                }
            }
        }
    }

    return reopen (start, milliseconds);
}

int USBChannel::reopen (juce::uint32 startMs, int milliseconds)
{
    device_->close();
    // Time already spent probing is taken off; if nothing is left, open still makes one try.
    const int result = device_->open (milliseconds - (int) (now() - startMs));
    if (result == HIDDevice::opened)
    {
        reconnecting_ = false;
        return 1;
    }
    return result == HIDDevice::notFound ? 2 : result;
}
} // namespace usb
