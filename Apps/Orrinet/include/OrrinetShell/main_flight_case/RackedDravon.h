#pragma once

#include <OrrinetShell/main_flight_case/FirmwareCompatibilityCheck.h>

#include <VxOrrinet/DravonSession.h>

#include <VxGUI/ImageWidgets.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/Dravon.h>

#include <VxUSB/HIDEnumerator.h>

#include <VxModel/Command.h>

#include <VxCommon/Observer.h>
#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace remote
{
class SessionInitializationCommand;
}

namespace vx
{
class DravonWindow;

/** One connected unit as it sits in the rack: its device object (with its communication
    thread), its session, the rack picture the user clicks and, once opened, its unit window.

    The rack creates one per identified USB device and asks it to open. A click on the picture
    toggles the window, or opens the unit when it has none: the user must be allowed in, the
    firmware must be one this program can work with, then the session is brought up to date
    behind "Connecting to Dravon" on the rack's model and the window is created. A change of
    the user's login status, or a reconnection of the unit (a reboot after a firmware update
    or a factory reset), closes the window and marks the session for a reset before the next
    opening; after a reconnection the unit reopens by itself once its model is idle.

    Message thread only. The racked unit owns its window, which goes before the session and
    the device do. */
class RackedDravon : public juce::Component
{
public:
    /** The user statuses that let a unit open: logged in, guest mode, offline. */
    static const std::vector<ecosystem::UserSession::UserStatus> validUserStatus_;

    /** The firmware a unit may reboot on without its window being closed (3.29.0). */
    static const common::VersionNumber keepOpenOnReconnectionVersion_;

    /** How often the unit looks whether its model is idle before it reopens after a
        reconnection. */
    static constexpr int reopenPeriodMs = 100;

    static constexpr const char* connectingTitle = "Connecting to Dravon";
    /** The nameplate's text height, as a part of the rack picture's height, and its distance
        from the picture's sides (clear of the rack ears). */
    static constexpr float nameplateTextScale = 0.36f;
    static constexpr int nameplateInset = 60;

    /** Opens the device, attaches it to the session, reports the connection once and gives
        the unit its generic model and its rack picture. A device that does not connect leaves
        a unit without name nor picture whose clicks do nothing. */
    RackedDravon (model::Model& rackModel, const usb::HIDEnumerator::HIDDeviceInfo& info);
    ~RackedDravon() override;

    RackedDravon (const RackedDravon&) = delete;
    RackedDravon& operator= (const RackedDravon&) = delete;

    /** Opens the unit, or shows or hides its window when it has one. An opening may stop on
        the user's status or on the firmware (each says why), or on a unit that is not there
        (silently); otherwise the window appears once the session is initialized. */
    void showDravonWindow();

    /** Whether the user session's status lets a unit open. */
    bool isUserStatusValid() const;

    /** False when the unit may not be opened now; the boxes of the check said why. */
    bool checkFirmwareCompatibility() { return firmwareCheck_.checkFirmwareCompatibility(); }
    /** False when a firmware update was started. */
    bool checkForNewFirmware() { return firmwareCheck_.checkForNewFirmware(); }

    /** Clicks on the rack picture open the unit, unless the mouse was dragged. */
    void mouseUp (const juce::MouseEvent& event) override;

    //==============================================================================
    remote::DravonSession& getSession() noexcept { return session_; }
    const remote::DravonSession& getSession() const noexcept { return session_; }

    /** True while the unit's model has a command or an execution context queued, or a
        question about the unit waits for the user: a unit that is gone stays in the rack
        until this is false. */
    bool hasQueuedWork() const;

    /** The USB serial number of the device record the unit was made from (the rack's key). */
    const juce::String& getUsbSerialNumber() const noexcept { return usbSerialNumber_; }

    /** The product name, " #" and the serial number; empty when the device did not connect. */
    const juce::String& getDravonName() const noexcept { return name_; }

    /** The resource path of the rack picture; empty when the unit has none. */
    const juce::String& getRackPicturePath() const noexcept { return rackPicturePath_; }
    const gui::BackgroundImage& getRackFace() const noexcept { return rackFace_; }
    /** The unit's name and serial number, written on its rack picture. */
    const juce::Label& getNameplate() const noexcept { return nameplate_; }

    /** The unit window; null while none exists. */
    DravonWindow* getDravonWindow() const noexcept { return window_.get(); }

    bool isSessionResetPending() const noexcept { return sessionResetPending_; }

    /** The rack picture of a unit type ("main-flightcase/..."); empty for a type without one. */
    static juce::String rackPictureFor (dravon::Dravon::Type type, dravon::EmbeddedProductType embeddedType);

private:
    void createDravon (const usb::HIDEnumerator::HIDDeviceInfo& info);
    void chooseRackPicture();
    void placeNameplate();
    bool isDravonReachable() const;

    void resetSession();
    void initializeSessionCabinets();
    void sessionInitializeCommandDone (const remote::SessionInitializationCommand& command);
    /** Fills a unit found empty with its factory content, once no other unit's fill runs. */
    void fillEmptyDravon();
    void launchFill (std::shared_ptr<void> turn);
    void createDravonWindow();
    void toggleDravonWindow();
    void closeDravonWindow();

    void userStatusChanged();
    void dravonReconnected();
    void reopenWindow();

    gui::BackgroundImage rackFace_ { juce::String() };
    juce::Label nameplate_;
    remote::DravonSession session_;
    FirmwareCompatibilityCheck firmwareCheck_ { session_, *this };
    std::shared_ptr<DravonWindow> window_;
    juce::String name_;
    common::ObserverFunction<ecosystem::UserStatusChangedEvent> userStatusObserver_;
    common::ObserverFunction<dravon::Dravon::ReconnectedEvent> reconnectionObserver_;
    bool sessionResetPending_ = false;
    model::Model& rackModel_;
    common::Timer reopenWindowTimer_;
    juce::String usbSerialNumber_;
    juce::String rackPicturePath_;
    dravon::Dravon* observedDravon_ = nullptr;
    const model::Model* registeredModel_ = nullptr;
    bool connecting_ = false;
    common::SafeASyncCaller asyncCaller_;
};
} // namespace vx
