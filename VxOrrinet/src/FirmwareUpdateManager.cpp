/*
 * Finds the best firmware package in a folder for the connected unit and launches its
 * installation. One search opens each candidate, drops those that do not fit the hardware, applies
 * the caller's version rule and keeps the highest-ranked one. The public lookups differ only in
 * that rule: one lets the caller compare versions, the other also counts a newer build of the same
 * version. When nothing fits they return an empty package, so callers test isValid() before using
 * the result.
 */
#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/UpgradeFirmwareCommand.h>

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace remote
{
namespace
{
juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

// A package without a main header counts as build time 0, so the ranking and the build test can
// call this without checking for null.
juce::int64 buildTimeOf (const dravon::FirmwarePackage& package)
{
    const auto* header = package.getMainHeader();
    return header != nullptr ? header->buildTime : 0;
}

common::VersionNumber versionOf (const dravon::FirmwarePackage& package)
{
    const auto* header = package.getMainHeader();
    return header != nullptr ? header->firmwareVersion : common::VersionNumber();
}
} // namespace

FirmwareUpdateManager::FirmwareUpdateManager (DravonSession& session) : FirmwareUpdateManager (session, getDefaultFirmwareFolder())
{
}

FirmwareUpdateManager::FirmwareUpdateManager (DravonSession& session, juce::File firmwareFolder)
    : session_ (session), firmwareFolder_ (std::move (firmwareFolder))
{
}

// Used when the caller names no folder; the short constructor passes it on to the other one.
juce::File FirmwareUpdateManager::getDefaultFirmwareFolder()
{
    return common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware");
}

bool FirmwareUpdateManager::isNewerVersion (const common::VersionNumber& candidate, const common::VersionNumber& reference)
{
    return candidate.getComparisonKey() > reference.getComparisonKey();
}

// A higher version is enough by itself. With equal versions the build time decides, but only if
// the reference has a build date: at the same version, build 2000 beats build 1000, yet without a
// build date the answer is false. A lower version never counts as newer, whatever its build time.
bool FirmwareUpdateManager::isNewerBuild (const common::VersionNumber& candidate, juce::int64 candidateBuildMs,
                                          const common::VersionNumber& reference, bool referenceHasBuildDate, juce::int64 referenceBuildMs)
{
    if (isNewerVersion (candidate, reference))
        return true;
    return referenceHasBuildDate && candidate.getComparisonKey() == reference.getComparisonKey() && referenceBuildMs < candidateBuildMs;
}

// Compares validity first, then version, build time and finally file name, each step deciding only
// when the earlier ones are equal. The name makes the choice independent of the order in which the
// folder lists its files. A package never ranks above itself.
bool FirmwareUpdateManager::ranksAbove (const dravon::FirmwarePackage& a, const dravon::FirmwarePackage& b)
{
    if (a.isValid() != b.isValid())
        return a.isValid();
    const auto keyA = versionOf (a).getComparisonKey(), keyB = versionOf (b).getComparisonKey();
    if (keyA != keyB)
        return keyA > keyB;
    if (buildTimeOf (a) != buildTimeOf (b))
        return buildTimeOf (a) > buildTimeOf (b);
    return a.getFile().getFileName().compare (b.getFile().getFileName()) > 0;
}

// Makes a single pass and keeps only the best package so far. The result starts as a package
// without a file, which any valid package outranks, and it is returned unchanged when no unit is
// connected or nothing fits.
dravon::FirmwarePackage FirmwareUpdateManager::search (const char* function, const Acceptance& accepts) const
{
    dravon::FirmwarePackage result { juce::File() };
    const auto* unit = session_.getDravon();
    if (unit == nullptr)
        return result;
    const auto& description = unit->getHardwareDescription();

    // Looks at the folder itself, not at its subfolders, and only at names ending in ".vxfc";
    // files ending in ".vxf" do not match the pattern.
    for (const auto& file : firmwareFolder_.findChildFiles (juce::File::findFiles, false, "*.vxfc", juce::File::FollowSymlinks::no))
    {
        dravon::FirmwarePackage package (file);
        const auto opened = package.open();
        if (opened.failed())
        {
            common::Logger::instance().log (common::Logger::Error, dravon::logPrefix (function, __LINE__) + "Invalid firmware package "
                                                                       + file.getFileName() + ":" + opened.getErrorMessage());
            // One unreadable file is logged and skipped, so it does not hide the usable packages
            // beside it.
            continue;
        }
        // The hardware type must always match. The embedded product type is compared only when the
        // package carries one, so a package without it fits every unit of its type.
        const bool fits = package.isValid() && package.getMainHeader() != nullptr && package.getType() == description.type
                          && (! package.hasEmbeddedProductType() || package.getEmbeddedProductType() == description.embeddedProductType);
        // The tests run from left to right, so the caller's rule only sees packages that fit the
        // unit and have a main header.
        if (fits && accepts (package) && ranksAbove (package, result))
            result = std::move (package);
    }
    return result;
}

// The test receives the package version first and the unit version second; swapping them would
// turn the rule round. A missing test stops a debug build at the assertion and gives an empty
// package in a release build.
dravon::FirmwarePackage FirmwareUpdateManager::getNewFirmware (const VersionTest& versionTest) const
{
    jassert (versionTest != nullptr);
    const auto* unit = session_.getDravon();
    if (unit == nullptr || versionTest == nullptr)
        return dravon::FirmwarePackage (juce::File());
    const auto unitVersion = unit->getHardwareDescription().firmwareVersion;
    // Capturing by reference is enough here because search() calls the rule before it returns and
    // does not keep it.
    return search ("getNewFirmware",
                   [&] (const dravon::FirmwarePackage& package) { return versionTest (versionOf (package), unitVersion); });
}

// Answers whether there is something newer than what the unit runs, so an identical version and
// build is not offered. This is stricter than launchFirmwareUpdate, which also accepts the version
// already installed.
dravon::FirmwarePackage FirmwareUpdateManager::getNewFirmwareForDravon() const
{
    const auto* unit = session_.getDravon();
    if (unit == nullptr)
        return dravon::FirmwarePackage (juce::File());
    const auto& description = unit->getHardwareDescription();
    auto found = search ("getNewFirmwareForDravon",
                         [&] (const dravon::FirmwarePackage& package)
                         {
                             return isNewerBuild (versionOf (package), buildTimeOf (package), description.firmwareVersion,
                                                  description.hasBuildDate, description.buildDate.toMilliseconds());
                         });
    // Logged only for a real find; an empty package goes back to the caller silently.
    if (found.isValid())
        common::Logger::instance().log (common::Logger::Information,
                                        dravon::logPrefix ("getNewFirmwareForDravon", __LINE__) + "New firmware available: "
                                            + versionOf (found).toFirmwareString() + " build date:"
                                            + juce::Time (buildTimeOf (found)).formatted ("%d/%m/%Y %H:%M:%S"));
    return found;
}

// Blocks until the user has answered. True means that a package was found and handed on for
// installation, not that the installation has finished; a refusal and an empty search both give
// false.
bool FirmwareUpdateManager::launchFirmwareUpdate (bool withoutConfirmation)
{
    // The boxes wait for the user in nested modal loops: the unit stays racked meanwhile, so
    // that the session is still there when the answer comes.
    const DravonSession::QuestionHold hold (session_);
    if (! withoutConfirmation)
    {
        const common::UserMessageAccessor confirm ("Dialogs/FirmwareUpgrade/Confirm");
        if (! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, confirm ("Title"), confirm ("Message"), word ("Yes"),
                                                  word ("No"), nullptr, nullptr))
            return false;
    }

    // The search runs after the question, so it uses the unit and folder as they are once the user
    // has agreed. With >=, a unit at 4.1 can have 4.1 installed again, while 4.0 is left out.
    auto package = getNewFirmware ([] (const common::VersionNumber& package, const common::VersionNumber& unit)
                                   { return package.getComparisonKey() >= unit.getComparisonKey(); });
    if (package.isValid())
    {
        // The argument is a package, so this calls the overload below and not this function again.
        launchFirmwareUpdate (std::move (package));
        return true;
    }

    const common::UserMessageAccessor none ("Dialogs/FirmwareUpgrade/NoFirmwareAvailable");
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, none ("Title"), none ("Message"), word ("Ok"), nullptr);
    return false;
}

// Starts the installation without asking anything and returns without waiting for the user. If the
// session has no model, nothing is launched and no message appears.
void FirmwareUpdateManager::launchFirmwareUpdate (dravon::FirmwarePackage package)
{
    auto* model = session_.getDravonModel();
    if (model == nullptr)
        return;
    // The context is created with new and not deleted here: it has to outlive this function while
    // the command runs.
    auto* context = new ModalExecutionContext (*model, UpgradeFirmwareCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Progress") ("Title");
    option.component = nullptr;
    option.hideProgressWindow = 0;
    // The empty second argument means that no callback is told about the end of the command. The
    // package is moved into the launch, so it must not be used afterwards.
    context->launch<UpgradeFirmwareCommand> (option, {}, std::move (package), false, true);
}
} // namespace remote
