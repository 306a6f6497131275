/*
 * Looks for known units on a timer and tells observers which arrived and which left. Each scan
 * asks the enumerator for a list, filters it, keeps one record for each serial and compares it
 * with the list kept from earlier scans. Serials are the identity: a unit that returns under a new
 * path between two scans is no change. The timer rests during a scan, so its period counts from
 * the scan's end.
 */
#include <VxUSB/USBDravonScanner.h>

#include <VxCommon/FeatureFlags.h>

#include <algorithm>

namespace dravon
{
const juce::StringArray USBDravonScanner::knownManufacturers_ { "Velarune", "velarune" };
const juce::StringArray USBDravonScanner::incompatibleDravons_ { "Dravon ZP110", "Dravon ZP220" };
const char* const USBDravonScanner::ignoredSerialsFeatureFlag = "IgnoredDravonUsbSerials";

USBDravonScanner::USBDravonScanner() : timer_ (std::make_unique<ScanTimer> (*this)) {}

USBDravonScanner::~USBDravonScanner()
{
    *alive_ = false;
    currentUnits_.clear();
    timer_.reset();
}

void USBDravonScanner::start()
{
    running_ = true;
    if (! timer_->isTimerRunning())
        timer_->startTimer (period_);
}

// Two id pairs are accepted whatever their strings say; any other device needs a listed
// manufacturer and a product that is not on the incompatible list.
bool USBDravonScanner::isKnownDravon (const usb::HIDDeviceInfo& info)
{
    if (info.vendorId == 0x2708 && info.productId == 0x0004)
        return true;  // the Lyrel interface, which embeds the engine
    if (info.vendorId == 0x0483 && info.productId == 0xA334)
        return true;

    // Case-sensitive, exact comparisons.
    return knownManufacturers_.contains (info.manufacturer, false)
        && ! incompatibleDravons_.contains (info.product, false);
}

juce::StringArray USBDravonScanner::getIgnoredSerials()
{
    juce::StringArray serials;
    if (! common::FeatureFlagCheckerAccessor::hasFeature (ignoredSerialsFeatureFlag))
        return serials;

    // A value of "A1, ,B2" becomes A1 and B2.
    serials.addTokens (common::FeatureFlagCheckerAccessor::getFeatureValue (ignoredSerialsFeatureFlag), ",", {});
    serials.trim();
    serials.removeEmptyStrings();
    return serials;
}

void USBDravonScanner::scan()
{
    // An observer that calls scan from its notification comes back here and is turned away.
    if (scanning_)
        return;
    scanning_ = true;

    if (running_)
        timer_->stopTimer();

    const auto ignored = getIgnoredSerials();
    auto result = usb::HIDEnumerator::getInstance().requestScan (usb::HIDEnumerator::knownUnits);

    // A unit that shows several HID interfaces under one serial is one unit: its first record.
    std::vector<usb::HIDDeviceInfo> kept;
    for (auto& info : result.devices)
    {
        if (! isKnownDravon (info) || ignored.contains (info.serialNumber, false))
            continue;
        const bool seen = std::any_of (kept.begin(), kept.end(),
                                       [&] (const auto& k) { return k.serialNumber == info.serialNumber; });
        if (! seen)
            kept.push_back (std::move (info));
    }

    const auto hasSerial = [] (const std::vector<usb::HIDDeviceInfo>& list, const juce::String& serial) {
        return std::any_of (list.begin(), list.end(), [&] (const auto& d) { return d.serialNumber == serial; });
    };

    // With A and B known and B and C found, C has arrived and A was removed.
    std::vector<usb::HIDDeviceInfo> arrived, removed;
    for (const auto& info : kept)
        if (! hasSerial (currentUnits_, info.serialNumber))
            arrived.push_back (info);
    for (const auto& info : currentUnits_)
        if (! hasSerial (kept, info.serialNumber))
            removed.push_back (info);

    if (! arrived.empty() || ! removed.empty() || ! result.drivers.empty())
    {
        // Stored before the notification, after which the scanner may be gone. The arrived and
        // removed lists hold copies, so moving kept leaves them whole.
        currentUnits_ = std::move (kept);

        // An observer may destroy the scanner (the rack going away): touch nothing after that.
        const std::shared_ptr<bool> alive = alive_;
        notifyObservers (USBDravonScannerEvent { arrived, removed, std::move (result.drivers) });
        if (! *alive)
            return;
    }

    if (running_)
        timer_->startTimer (period_);
    scanning_ = false;
}
} // namespace dravon
