#pragma once

#include <VxUSB/HIDDevice.h>
#include <VxUSB/HIDEnumerator.h>

#include <VxCommon/CommunicationChannel.h>

#include <memory>

namespace usb
{
/** The communication channel over one unit's HID device: 64-byte reports, an error state
    announced once on entry, and a wait for the unit to drop off the bus and come back.

    No lock: one thread drives a channel at a time (the message thread while the unit is
    identified, its communication thread afterwards). */
class USBChannel : public common::CommunicationChannel
{
public:
    static constexpr size_t reportSize = 64;
    static constexpr int openTimeoutMs = 10;
    static constexpr int downUpStepMs = 50;
    static constexpr int identificationReadTimeoutMs = 2000;

    /** Opens the unit at once; a failed open leaves the channel in error. */
    explicit USBChannel (const HIDDeviceInfo& info);
    ~USBChannel() override;

    bool allowLargeTransfers() const override { return true; }
    bool hasHighLatency() const override { return false; }
    juce::String getLastError() const override;
    bool isOnError() const override;
    int getTimeoutMultiplier() const override { return 1; }
    void setNonBlocking (bool nonBlocking) override;
    bool isNonBlocking() const override;
    juce::String getIdentifier() const override;

    /** Waits up to @p milliseconds for the unit to go away, then for it to come back.
        Returns 1 when the device is open again, 2 otherwise; once the unit was seen
        leaving, the next call goes straight to looking for it again. */
    int waitDownUpConnection (int milliseconds) override;

    bool writeData (const juce::uint8* data, size_t length) override;
    int readData (juce::uint8* data, size_t length) override;
    int readData (juce::uint8* data, size_t length, int milliseconds) override;

    bool isReconnecting() const noexcept { return reconnecting_; }
    /** Whether the unit was found but its device refused to this user for lack of permission. */
    bool isAccessDenied() const noexcept { return device_->isAccessDenied(); }
    const HIDDevice& getDevice() const noexcept { return *device_; }

private:
    int reopen (juce::uint32 startMs, int milliseconds);

    std::unique_ptr<HIDDevice> device_;
    bool reconnecting_ = false;
};
} // namespace usb
