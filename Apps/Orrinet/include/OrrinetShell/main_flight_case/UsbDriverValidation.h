#pragma once

#include <VxUSB/USBDravonScanner.h>

#include <JuceHeader.h>

#include <unordered_set>

namespace vx
{
/** Notes the units that the system bound to the generic "libusb0" driver instead of the HID
    driver, which cannot be reached over HID.

    On Linux a unit is reached through its udev rule, so nothing is re-associated here: each
    such device is logged once per run, and its identifier remembered so that the next
    scanner events pass over it. The rack owns one and hands it every scanner event first,
    before any device of the event is added. Message thread only. */
class UsbDriverValidation
{
public:
    static const char* const genericDriverName_;

    void validateUsbDriver (const dravon::USBDravonScannerEvent& event);

    /** The device identifiers already met in this run; never emptied. */
    const std::unordered_set<juce::String>& getInvalidDriverIds() const noexcept { return invalidDriverIds_; }

private:
    std::unordered_set<juce::String> invalidDriverIds_;
};
} // namespace vx
