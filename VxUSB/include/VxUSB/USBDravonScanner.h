#pragma once

#include <VxUSB/HIDEnumerator.h>

#include <VxCommon/Subject.h>

#include <memory>
#include <vector>

namespace dravon
{
/** Units that arrived and units that left since the last change. The lists are valid only
    during the notification. */
struct USBDravonScannerEvent
{
    const std::vector<usb::HIDDeviceInfo>& arrived;
    const std::vector<usb::HIDDeviceInfo>& removed;
    std::vector<usb::HIDEnumerator::DriverRecord> drivers;
};

/** Notices units being plugged in and unplugged: a message-thread timer scans the known
    unit ids, keeps the units it recognises and notifies what changed, matching units by
    USB serial number. */
class USBDravonScanner : public common::Subject<USBDravonScannerEvent>
{
public:
    class ScanTimer : public juce::Timer
    {
    public:
        explicit ScanTimer (USBDravonScanner& scanner) : scanner_ (scanner) {}
        void timerCallback() override { scanner_.scan(); }

    private:
        USBDravonScanner& scanner_;
    };

    USBDravonScanner();
    ~USBDravonScanner();

    /** Starts scanning every 200 ms (counted from the end of one scan to the next). */
    void start();
    /** One scan: on each tick, or called directly. Does nothing while a scan runs. */
    void scan();

    static bool isKnownDravon (const usb::HIDDeviceInfo& info);

    /** The recognised units present at the last change, in scan order. */
    const std::vector<usb::HIDDeviceInfo>& getCurrentUnits() const noexcept { return currentUnits_; }
    bool isRunning() const noexcept { return running_; }
    int getPeriod() const noexcept { return period_; }

    static const juce::StringArray knownManufacturers_;
    static const juce::StringArray incompatibleDravons_;
    static const char* const ignoredSerialsFeatureFlag;

    /** The serial numbers of the feature flag "IgnoredDravonUsbSerials" (none without it). */
    static juce::StringArray getIgnoredSerials();

private:
    std::vector<usb::HIDDeviceInfo> currentUnits_;
    std::unique_ptr<ScanTimer> timer_;
    int period_ = 200;
    bool running_ = false;
    bool scanning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};
} // namespace dravon
