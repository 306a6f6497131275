#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/FirmwareMessages.h>
#include <VxDravonHardware/FirmwarePackage.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <memory>
#include <vector>

namespace dravon
{
/** The identification state of a unit, the second byte of its identification reply: 1 in
    update mode (its boot loader), 2 running its application firmware (user mode), 3 a
    further state in which add-on parts may still be sent. */
using DravonBootType = juce::int32;
} // namespace dravon

namespace remote
{
/** While it lives the unit may drop off the bus without this being an error. Ending it
    (once) makes the unit object identify the unit again and refresh its description. */
class DisconnectionPermit
{
public:
    static constexpr int durationMs = 2000;

    explicit DisconnectionPermit (dravon::Dravon& unit);
    ~DisconnectionPermit();

    DisconnectionPermit (const DisconnectionPermit&) = delete;
    DisconnectionPermit& operator= (const DisconnectionPermit&) = delete;

    void end();
    bool isEnded() const noexcept { return ended_; }

private:
    dravon::Dravon& unit_;
    bool ended_ = false;
};

/** Flashes one firmware package into the connected unit.

    It checks that the package is valid and made for this unit, asks before it installs a
    firmware older than the unit's (unless forced), logs the update, lets the unit disconnect
    while it is flashed, restarts the unit in update mode where a main part needs it, sends
    the parts one after the other (an Orvel takes its first two parts in one transfer) and
    checks at the end that the unit is back running its firmware. A failed restart or transfer
    is shown in a warning window before the command fails with the message's reason.

    A unit that keeps coming back from a restart running its firmware is restarted at most
    maxRestartsPerPart times for one part; then the update fails with "Dravon reboot failed".
    Message thread only. */
class UpgradeFirmwareCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int maxRestartsPerPart = 3;

    /** How long the command waits for the unit. The defaults are the unit's pace; tests
        lower them together with the simulated unit's restart time. */
    struct Waits
    {
        int identificationMs = 10000;
        int rebootMs = 180000;
        int transferMs = 180000;
        dravon::protocol::firmware::Timeouts transfer;
    };
    static Waits getWaits();
    static void setWaits (const Waits& waits);

    UpgradeFirmwareCommand (dravon::FirmwarePackage package, bool force, bool reportDone);
    /** Ends a disconnection permit still held. */
    ~UpgradeFirmwareCommand() override;

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

    /** Logs the update, takes the disconnection permit and sends the first part. */
    Status launchUpdate();
    /** One step of the transfer loop; the continuation of every message the command posts. */
    Status sendNextPart();
    /** Asks the unit for its identification, on the message thread, with the model's runner
        held meanwhile; true when the unit answered in one of the states. */
    bool checkBootMode (const std::list<dravon::DravonBootType>& states);

    /** "4.05(build date:05/03/2021 14:07:09)": the package's version and build date (local
        time). */
    static juce::String packageLabel (const dravon::FirmwarePackage& package);

    const dravon::FirmwarePackage& getPackage() const noexcept { return package_; }
    bool holdsDisconnectionPermit() const noexcept { return permit_ != nullptr; }

private:
    Status dravonCommandFailure();
    Status showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       const juce::String& button, std::function<Status()> onButton);
    Status restartInUpdateMode();
    Status send (int index);
    Status finish();
    common::ProgressBar* overallBar() const;

    dravon::FirmwarePackage package_;
    bool force_;
    bool reportDone_;
    int nextPartIndex_ = 0;
    int identificationTimeoutMs_;
    int rebootTimeoutMs_;
    int transferTimeoutMs_;
    common::UserMessageAccessor messages_ { "Commands/Remote/UpgradeFirmwareCommand" };
    std::unique_ptr<DisconnectionPermit> permit_;
    std::vector<std::unique_ptr<dravon::protocol::UpdateFirmwareCommand>> transfers_;
    int restartsOfPart_ = 0;
};
} // namespace remote
