#pragma once

#include <OrrinetShell/main_flight_case/UsbDriverValidation.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/dialogs/ProgressComponents.h>

#include <VxModel/Command.h>
#include <VxModel/ModelCommandRunner.h>

#include <VxDravonHardware/Dravon.h>

#include <VxUSB/HIDEnumerator.h>
#include <VxUSB/USBDravonScanner.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/Observer.h>
#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vx
{
class RackedDravon;

/** The rack: the main window's content, a flight case in which every connected unit sits as
    a racked unit, stacked in the order of the units' USB serial numbers.

    The rack owns the scanner of units and observes it. A device that arrives is checked
    (driver, product name), identified over a channel of its own, and racked, after which its
    window opens; a device that cannot be identified waits on a pending list retried after
    100 ms, then less often while it keeps failing; a unit whose device left is removed once nothing runs on its model nor on the
    rack's own model, on which the units' and the helpdesk's modal operations run.

    One rack per process: instance_ points to it while it exists. Message thread only. */
class MainFlightCase : public juce::Component,
                       public common::Observer<dravon::USBDravonScannerEvent>
{
public:
    using DeviceInfo = usb::HIDEnumerator::HIDDeviceInfo;

    /** The rack while it exists, else null. */
    static MainFlightCase* instance_;
    /** The product strings of the units the rack takes (exact, case-sensitive). */
    static const juce::StringArray knownDravonNames_;
    /** The host products whose embedded engine (unit type 9) the rack takes. */
    static const std::vector<dravon::EmbeddedProductType> knownDravonEmbeddedIds_;

    static constexpr const char* backgroundImage = "main-flightcase/rack_main.jpg";
    static constexpr const char* doNotCheckKnownDravonFlag = "DoNotCheckKnownDravon";
    static constexpr const char* loaderProgressText = "Downloading cabinets...";
    /** The text an empty rack shows: group and id in the user messages. */
    static constexpr const char* messageGroup = "Windows/MainFlightCase";
    static constexpr const char* emptyRackMessage = "NoUnit";
    /** What an empty rack shows in its place while a unit is connected that this user may not
        open. */
    static constexpr const char* refusedUnitMessage = "RefusedUnit";
    /** The box that tells of a unit found but refused to this user for lack of permission,
        once per unit: its title and its text (the product, the serial, the udev rule). */
    static constexpr const char* accessDeniedTitle = "AccessDeniedTitle";
    static constexpr const char* accessDeniedMessage = "AccessDenied";
    /** The empty rack's text height, in the rack picture's pixels. */
    static constexpr float emptyRackTextHeight = 48.0f;
    /** Distance of the units and the progress line from the rack's edges. */
    static constexpr int margin = 37;
    static constexpr int progressHeight = 25;
    static constexpr int rescanPeriodMs = 100;
    /** Longest wait between two tries of a device that keeps failing: each try of a mute
        device holds the message thread for the identification's whole wait. */
    static constexpr int maxRescanPeriodMs = 6400;
    static constexpr int removalPeriodMs = 100;

    /** How the identification of a new device reads its reply. */
    static constexpr int identificationReadTimeoutMs = 1000;
    /** A device that keeps sending other reports gives up its place after this long in all, */
    static constexpr int identificationTotalTimeoutMs = 3000;
    /** or after this many reports that were not the reply. */
    static constexpr int identificationMaxSkippedReports = 64;

    /** What identifying a device gave: on failure, why (never shown nor logged). */
    struct Identification
    {
        bool succeeded = false;
        juce::String error;
        dravon::Dravon::HardwareDescription description;
    };

    MainFlightCase();
    ~MainFlightCase() override;

    MainFlightCase (const MainFlightCase&) = delete;
    MainFlightCase& operator= (const MainFlightCase&) = delete;

    void resized() override;
    common::observer::ObserveResult observe (const dravon::USBDravonScannerEvent& event) override;

    /** Racks the device, or leaves it pending or ignored; does not lay the rack out. */
    void addDravon (const DeviceInfo& device);
    void addPendingDravon (const DeviceInfo& device);
    void removePendingDravon (const juce::String& serial);
    void updateLayout();
    /** The rescan timer's tick: every pending device is tried again (and goes back on the
        list when it fails again), then the rack is laid out. */
    void retryPendingDravons();

    /** Hands the event's driver entries to the USB driver validation. */
    void validateUsbDriver (const dravon::USBDravonScannerEvent& event);

    /** Opens the helpdesk ticket form, prefilled with the user's e-mail and the racked units'
        serial numbers, the log file attached, as a modal operation on the rack's model over
        @p parent (the rack when null). */
    void createHelpdeskTicket (juce::Component* parent);

    /** Sends the identification command on an open channel and reads its reply, skipping
        other reports; every transfer is told to the channel's probes. */
    static Identification identify (common::CommunicationChannel& channel);

    //==================================================================================
    const std::map<juce::String, std::unique_ptr<RackedDravon>>& getRackedDravons() const noexcept { return rackedDravons_; }
    /** The racked unit of this USB serial number, or null. */
    RackedDravon* findRackedDravon (const juce::String& serial) const;
    const std::vector<DeviceInfo>& getPendingDravons() const noexcept { return pendingDravons_; }
    const std::vector<juce::String>& getDisconnectedDravons() const noexcept { return disconnectedDravons_; }
    bool isRescanning() const noexcept { return rescanTimer_.isTimerRunning(); }
    /** The wait before the next try of the pending devices: 100 ms, doubled after each try
        that leaves a device pending, up to maxRescanPeriodMs; back to 100 ms once none is. */
    int getRescanPeriodMs() const noexcept;
    bool isRemovingDisconnectedDravons() const noexcept { return removeDisconnectedDravonTimer_.isTimerRunning(); }

    dravon::USBDravonScanner& getScanner() noexcept { return scanner_; }
    model::ParameterSetModel& getModel() noexcept { return model_; }
    gui::BackgroundImage& getBackground() noexcept { return background_; }
    /** Null when no URI loader was registered when the rack was made. */
    gui::AsyncLoaderProgressComponent* getLoaderProgress() const noexcept { return loaderProgress_.get(); }
    const UsbDriverValidation& getUsbDriverValidation() const noexcept { return usbDriverValidation_; }
    /** The invitation to connect a unit, shown while the rack holds none. */
    const juce::Label& getEmptyRackHint() const noexcept { return emptyRackHint_; }

private:
    void removeDisconnectedDravons();
    void dropDisconnected (const juce::String& serial);
    bool hasQueuedWork (const RackedDravon& unit) const;
    void openWindowOf (const juce::String& serial);
    void updateEmptyRackHint();
    /** Tells the user, and the log, that the unit was found but may not be opened by this
        user, once per unit (serial) in a run; the unit stays pending, for the day it may. */
    void tellAccessDenied (const DeviceInfo& device);
    /** The box that told of the unit goes once the unit is let in: it is no longer true. */
    void closeAccessDeniedBox (const juce::String& serial);

    gui::BackgroundImage background_ { backgroundImage };
    juce::Label emptyRackHint_;
    dravon::USBDravonScanner scanner_;
    std::map<juce::String, std::unique_ptr<RackedDravon>> rackedDravons_;
    std::unique_ptr<gui::AsyncLoaderProgressComponent> loaderProgress_;
    model::ParameterSetModel model_;
    model::ModelCommandRunner commandRunner_ { model_ };
    std::vector<DeviceInfo> pendingDravons_;
    common::Timer rescanTimer_ { [this] { retryPendingDravons(); } };
    int failedRescans_ = 0;
    bool doNotCheckKnownDravon_ = false;
    common::Timer removeDisconnectedDravonTimer_ { [this] { removeDisconnectedDravons(); } };
    std::vector<juce::String> disconnectedDravons_;
    common::SafeASyncCaller asyncCaller_;
    // Keeps the set of device identifiers already met (the rack's invalid driver ids).
    UsbDriverValidation usbDriverValidation_;
    /** The units already told as refused for lack of permission, and their boxes by serial,
        which go with the rack or when their unit comes. */
    std::set<juce::String> accessDeniedSerials_;
    std::map<juce::String, juce::Component::SafePointer<juce::Component>> accessDeniedBoxes_;
    /** The units connected and refused at their last try, until they come or leave. */
    std::set<juce::String> refusedSerials_;
};
} // namespace vx
