#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <JuceHeader.h>

namespace UacLib
{
/** Where a device sits on the bus. A device keeps its place for as long as it stays
    plugged in; plugging it in again gives it a new address. */
struct UsbLocation
{
    uint32_t locationId = 0;
    uint16_t address = 0;

    bool operator== (const UsbLocation& other) const noexcept
    {
        return locationId == other.locationId && address == other.address;
    }
    bool operator!= (const UsbLocation& other) const noexcept { return ! (*this == other); }
};

/** One attached device as the platform offers it: identity and the default control pipe.
    Result codes follow the library's convention: 0 success, 1 exclusive access (open only),
    2 failure, 3 no permission for this user (open only). */
class UsbPort
{
public:
    virtual ~UsbPort() = default;

    virtual bool getVendorId (uint16_t& vid) = 0;
    virtual bool getProductId (uint16_t& pid) = 0;
    virtual bool getNumberOfConfigurations (uint8_t& count) = 0;
    virtual bool getConfiguration (uint8_t& value) = 0;

    /** The platform's name for the device (the product string it keeps); empty when it has none. */
    virtual juce::String getPlatformProductName() = 0;

    virtual int open() = 0;
    virtual int close() = 0;

    /** One control transfer on endpoint 0. For IN transfers `data` receives up to `length`
        bytes; `lengthDone` is set to the bytes actually moved. */
    virtual int controlTransfer (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                 uint8_t* data, uint16_t length, unsigned int timeoutMs,
                                 uint32_t& lengthDone) = 0;

    /** Takes and gives back one interface of the open device for this program's own use, as
        firmware transfers need. Result codes as for open(); a platform without the notion
        refuses. Giving back also answers 4 when the device has left the bus (its claims went
        with it), and says in `whyNot` what any other failure was. */
    virtual int claimInterface (uint8_t /*interfaceNumber*/) { return 2; }
    virtual int releaseInterface (uint8_t /*interfaceNumber*/, juce::String& whyNot)
    {
        whyNot = "not supported on this platform";
        return 2;
    }
};

/** The platform's USB bus: which devices are present, and a way to learn that this changed. */
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    /** Begins change notifications. `changed` is called on the message thread whenever the
        set of devices may have changed. Returns false when the platform offers no bus at all. */
    virtual bool start (std::function<void()> changed) = 0;

    /** The places of every device present now; false when the bus cannot be enumerated. */
    virtual bool listPresent (std::vector<UsbLocation>& locations) = 0;

    /** A port to the device at that place, or null when it cannot be reached. */
    virtual std::unique_ptr<UsbPort> createPort (const UsbLocation& location) = 0;
};

/** The real bus, through libusb-1.0. */
std::unique_ptr<UsbBackend> createLibUsbBackend();
} // namespace UacLib
