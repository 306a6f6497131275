/*
 * Decides whether the connected unit's firmware is recent enough to work with, and leads the user
 * through the boxes and updates when it is not. The public check sorts out missing and unsupported
 * units, then hands a copy of the hardware description to the Orvel route or to the route for the
 * other types. Both routes compare version keys with fixed thresholds, and a version that is good
 * enough ends in a look for newer firmware. True means the caller may go on with the unit; false
 * comes back even when the user agreed to an update. The boxes are modal, so the calls return only
 * once they are answered.
 */
#include <OrrinetShell/main_flight_case/FirmwareCompatibilityCheck.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/UserMessages.h>

namespace vx
{
namespace
{
constexpr dravon::Dravon::Type orvel = 6;

// Compared as plain numbers with the state in the hardware description, so the values must not be
// renumbered.
enum IdentificationState
{
    bootLoader = 1,
    firmwareRunning = 2,
    dspBootLoader = 3
};

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

// Every threshold test in this code goes through this key. A key of zero or below counts as no
// usable version: checkVersion does not call such firmware too old.
juce::int64 keyOf (const common::VersionNumber& version)
{
    return version.getComparisonKey();
}

/** A box with one button; returns when the user closed it. */
void tell (const common::UserMessageAccessor& texts, const juce::String& message, const juce::String& button, juce::Component* parent)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"), message, button, parent);
}

/** A warning with "Yes" and "No"; true for "Yes". */
bool askYesNo (const common::UserMessageAccessor& texts, const juce::String& message, juce::Component* parent)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"), message, word ("Yes"), word ("No"), parent,
                                               nullptr);
}
/** The box of a unit waiting in its boot loader; true for "Yes". */
bool confirmBootLoader (juce::Component* parent)
{
    const common::UserMessageAccessor texts ("Dialogs/FirmwareUpgrade/ConfirmBootLoader");
    return askYesNo (texts, texts ("Message"), parent);
}
} // namespace

const common::VersionNumber FirmwareCompatibilityCheck::minimumVersion3_ { 3, 16, 0 };
const common::VersionNumber FirmwareCompatibilityCheck::minimumVersion4_ { 4, 3, 0 };
const common::VersionNumber FirmwareCompatibilityCheck::orvelOldestVersion_ { 4, 0, 0 };
const common::VersionNumber FirmwareCompatibilityCheck::orvelMinimumVersion_ { 4, 18, 0 };
// Used here only as text in the "too old" box; whether newer firmware exists is the update
// manager's answer.
const common::VersionNumber FirmwareCompatibilityCheck::latestVersion_ { 5, 1, 2 };
const char* const FirmwareCompatibilityCheck::downgradeFeatureFlag_ = "EnableLunetAndTesselDowngrade";

FirmwareCompatibilityCheck::FirmwareCompatibilityCheck (remote::DravonSession& session, juce::Component& owner)
    : session_ (session), owner_ (owner)
{
}

common::VersionNumber FirmwareCompatibilityCheck::minimumVersionFor (dravon::Dravon::Type type)
{
    return type == 3 || type == 4 ? minimumVersion3_ : minimumVersion4_;
}

// False without a box when the session has no unit; the other refusals explain themselves to the
// user first.
bool FirmwareCompatibilityCheck::checkFirmwareCompatibility()
{
    const auto* unit = session_.getDravon();
    if (unit == nullptr)
        return false;
    // A copy: an update started from a box may identify the unit anew behind it.
    const auto description = unit->getHardwareDescription();

    if (remote::DravonSession::supportedTypes_.count (description.type) == 0)
    {
        const common::UserMessageAccessor texts ("Dialogs/DravonNotSupported");
        tell (texts, texts ("Message", description.name), texts ("Button"), &owner_);
        return false;
    }
    return description.type == orvel ? checkOrvel (description) : checkVersion (description);
}

// The boot loader is dealt with before any version is compared. For running firmware, 3.9.0 is
// only reported as too old, 4.17.0 brings the offer of an update, and 4.18.0 goes on to the look
// for newer firmware.
bool FirmwareCompatibilityCheck::checkOrvel (const dravon::Dravon::HardwareDescription& description)
{
    const auto version = description.firmwareVersion;
    if (description.identificationState == bootLoader)
    {
        if (confirmBootLoader (nullptr))
            launchFirmwareUpdate();
        // False after "Yes" as well: the description checked here was read before the update.
        return false;
    }
    if (keyOf (version) < keyOf (orvelOldestVersion_))
    {
        const common::UserMessageAccessor texts ("Dialogs/DravonOrvelFirmwareTooOld");
        tell (texts, texts ("Message", version.toFirmwareString()), word ("OK"), nullptr);
        return false;
    }
    if (keyOf (version) < keyOf (orvelMinimumVersion_))
    {
        const common::UserMessageAccessor texts ("Dialogs/DravonOrvelFirmwareNeedUpgrade");
        if (askYesNo (texts, texts ("Message", version.toFirmwareString()), nullptr))
            launchFirmwareUpdate();
        return false;
    }
    return checkForNewFirmware();
}

// The order of the tests matters. For type 3 with running firmware, 4.3.0 passes the first test,
// 3.16.0 gets the upgrade offer and 3.15.0 is told it is too old. What remains goes to the boot
// loader boxes: a unit not running its firmware whose version reaches the minimum, or one whose
// version key is not positive.
bool FirmwareCompatibilityCheck::checkVersion (const dravon::Dravon::HardwareDescription& description)
{
    const auto version = keyOf (description.firmwareVersion);
    const auto minimum = minimumVersionFor (description.type);
    const bool running = description.identificationState == firmwareRunning;

    if (running && version >= keyOf (minimumVersion4_))
        return checkForNewFirmware();

    // Only types 3 and 4 get here, with versions from 3.16.0 up to but not including 4.3.0; for
    // the others the minimum equals the threshold just tested.
    if (running && version >= keyOf (minimum))
    {
        const common::UserMessageAccessor texts ("Dialogs/FirmwareTooOld");
        if (juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, texts ("Title"),
                                                texts ("Message", minimumVersion4_.toFirmwareString()), word ("Upgrade"), word ("Cancel"), &owner_,
                                                nullptr))
            startUpgradeTo4();
        return false;
    }

    // The state is not looked at here: a unit in its boot loader that reports a version below the
    // minimum is refused as well.
    if (version > 0 && version < keyOf (minimum))
    {
        const common::UserMessageAccessor texts ("Dialogs/V3FirmwareTooOld");
        tell (texts,
              texts ("Message", description.firmwareVersion.toFirmwareString(), latestVersion_.toString(), minimum.toFirmwareString()), word ("Ok"),
              &owner_);
        return false;
    }

    handleBootLoader (description);
    return false;
}

// The DSP notice only informs; the question about the firmware follows it in either case.
void FirmwareCompatibilityCheck::handleBootLoader (const dravon::Dravon::HardwareDescription& description)
{
    if (description.identificationState == dspBootLoader)
    {
        common::Logger::instance().log (common::Logger::Information, " Dravon is started in DSP bootload mode");
        const common::UserMessageAccessor texts ("Dialogs/FirmwareUpgrade/DspBootMode");
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts ("Message"), {}, nullptr);
    }

    if (common::FeatureFlagCheckerAccessor::hasFeature (downgradeFeatureFlag_) && (description.type == 3 || description.type == 4))
    {
        const common::UserMessageAccessor texts ("Dialogs/FirmwareUpgrade/LunetTesselConfirmBootLoader");
        const auto choice = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts ("Message"),
                                                                   texts ("V4"), texts ("V3"), word ("Cancel"), &owner_, nullptr);
        // The box gives 1 for its first button, 2 for its second and 0 for "Cancel", which does
        // nothing.
        if (choice == 1)
            launchFirmwareUpdate();
        else if (choice == 2)
            startDowngradeTo3();
        return;
    }

    if (confirmBootLoader (&owner_))
        launchFirmwareUpdate();
}

// True when there is nothing newer. Otherwise the manager's answer is turned round: an update it
// reports as launched keeps the unit from being used now.
bool FirmwareCompatibilityCheck::checkForNewFirmware()
{
    remote::FirmwareUpdateManager manager (session_);
    if (! manager.getNewFirmwareForDravon().isValid())
        return true;
    return ! manager.launchFirmwareUpdate (false);
}

void FirmwareCompatibilityCheck::launchFirmwareUpdate()
{
    // The user has just agreed: the manager asks nothing more.
    remote::FirmwareUpdateManager (session_).launchFirmwareUpdate (true);
}

void FirmwareCompatibilityCheck::startUpgradeTo4()
{
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From3To4") ("Title");
    option.component = &owner_;
    remote::Firmware3To4UpgradeManager (session_).startUpgrade (remote::FirmwareUpdateManager::getDefaultFirmwareFolder(), option, {});
}

// Differs from the upgrade in its source: the older images are taken from the "Legacy" folder
// below the default firmware folder.
void FirmwareCompatibilityCheck::startDowngradeTo3()
{
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3") ("Title");
    option.component = &owner_;
    remote::Firmware3To4UpgradeManager (session_).startDowngrade (remote::FirmwareUpdateManager::getDefaultFirmwareFolder().getChildFile ("Legacy"),
                                                                  option, {});
}
} // namespace vx
