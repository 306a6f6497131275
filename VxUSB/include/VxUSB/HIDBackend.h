#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace usb
{
/** One HID interface as an enumeration shows it. Strings are converted to juce::String. */
struct HIDDeviceInfo
{
    juce::String path;  // platform device path, used to open the device
    juce::uint16 vendorId = 0;
    juce::uint16 productId = 0;
    juce::String serialNumber;  // the identity of a unit everywhere in the program
    juce::uint16 releaseNumber = 0;
    juce::String manufacturer;
    juce::String product;
    juce::uint16 usagePage = 0;
    juce::uint16 usage = 0;
    juce::int32 interfaceNumber = 0;
};

/** An open HID device. Closing happens on destruction, so a closed device can never be
    handed to the HID library. */
class HIDHandle
{
public:
    virtual ~HIDHandle() = default;

    /** Returns the number of bytes written, or -1. */
    virtual int write (const juce::uint8* data, size_t length) = 0;
    /** Reads one report: blocks unless non-blocking. Bytes read, 0 for none, -1 on error. */
    virtual int read (juce::uint8* data, size_t length) = 0;
    /** Reads one report waiting at most @p milliseconds. Bytes read, 0 for none, -1 on error. */
    virtual int readTimeout (juce::uint8* data, size_t length, int milliseconds) = 0;
    /** Returns 0 on success, -1 on failure. */
    virtual int setNonBlocking (bool nonBlocking) = 0;
    /** The HID library's text for the last failure on this device. */
    virtual juce::String getLastError() const = 0;
};

/** The seam under the enumerator and the channel: hidapi on a real machine, a simulated
    bus in tests or when the environment asks for simulated units. */
class HIDBackend
{
public:
    virtual ~HIDBackend() = default;

    virtual bool initialise() = 0;
    virtual void shutdown() = 0;

    /** The devices with these ids, in the library's order; vendor and product 0 mean all. */
    virtual std::vector<HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) = 0;
    /** Opens the device at this path; null on failure. */
    virtual std::unique_ptr<HIDHandle> open (const juce::String& path) = 0;
    /** Why the last open failed. */
    virtual juce::String getLastError() const = 0;
    /** Whether this process lacks the permission to open the device at this path (its node
        keeps this user out: no udev rule gives it to the user). Asked after a failed open;
        safe from any thread. */
    virtual bool isAccessDenied (const juce::String& path) const = 0;

    virtual juce::String getName() const = 0;

    /** Whether the devices may have changed since the last call: false only when the backend
        knows that none came, went or changed, so that a scan can reuse the last enumeration.
        Asked by the enumerator's thread alone, before each scan. */
    virtual bool devicesMayHaveChanged() { return true; }

    //==================================================================================
    /** The backend in use. The first call chooses: the simulated bus when the environment
        variable "VX_SIMULATED_UNITS" names unit models (comma-separated), else hidapi. */
    static std::shared_ptr<HIDBackend> getInstance();
    /** Replaces the backend in use (tests); null returns to the environment's choice. */
    static void setInstance (std::shared_ptr<HIDBackend> backend);

    /** The name of the environment variable that selects simulated units. */
    static const char* const simulatedUnitsVariable;
};

/** The real backend: hidapi over Linux hidraw. */
std::shared_ptr<HIDBackend> makeHidapiBackend();
} // namespace usb
