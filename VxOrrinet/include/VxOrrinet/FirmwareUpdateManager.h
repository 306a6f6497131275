#pragma once

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxCommon/VersionNumber.h>

#include <JuceHeader.h>

#include <functional>

namespace remote
{
class DravonSession;

/** Finds, among the firmware packages stored in the firmware folder, the one to install on a
    session's unit, and launches its installation behind a modal progress window.

    Only "*.vxfc" files directly inside the folder count. A package that does not open is
    logged and skipped. Among the packages that qualify the highest version wins, then the
    latest build date, then the file name (last in name order): the folder's listing order
    has no say.

    The version rules are public statics, so that whatever else decides on package versions
    (the package download) decides alike. Message thread only. */
class FirmwareUpdateManager
{
public:
    /** The package's version, then the unit's firmware version. */
    using VersionTest = std::function<bool (const common::VersionNumber& package, const common::VersionNumber& unit)>;

    /** The firmware folder of the application data ("Firmware"). */
    explicit FirmwareUpdateManager (DravonSession& session);
    /** Another folder to search. */
    FirmwareUpdateManager (DravonSession& session, juce::File firmwareFolder);

    /** The child "Firmware" of the application-data folder. */
    static juce::File getDefaultFirmwareFolder();

    /** The package for the unit whose version passes the test against the unit's firmware;
        an invalid package when none does. */
    dravon::FirmwarePackage getNewFirmware (const VersionTest& versionTest) const;

    /** A package newer than the unit's firmware: a higher version, or the same version built
        later than the unit's firmware when the unit tells its build date. Logs what it found.
        An invalid package when there is none. */
    dravon::FirmwarePackage getNewFirmwareForDravon() const;

    /** Asks first unless told not to, then installs the best package at least as new as the
        unit's firmware; tells the user when there is none. True when an update was launched. */
    bool launchFirmwareUpdate (bool withoutConfirmation);

    /** Installs the package (not forced, with the closing message) in a modal execution
        context on the session's model; returns at once. */
    void launchFirmwareUpdate (dravon::FirmwarePackage package);

    const juce::File& getFirmwareFolder() const noexcept { return firmwareFolder_; }

    //==============================================================================
    /** True when @p candidate's version key is greater than @p reference's. */
    static bool isNewerVersion (const common::VersionNumber& candidate, const common::VersionNumber& reference);

    /** True when the candidate is newer than the reference: a higher version, or, when the
        reference has a build date, the same version built later (milliseconds since 1970). */
    static bool isNewerBuild (const common::VersionNumber& candidate, juce::int64 candidateBuildMs, const common::VersionNumber& reference,
                              bool referenceHasBuildDate, juce::int64 referenceBuildMs);

    /** True when the opened package @p a ranks above @p b: higher version, then later build
        date, then later file name. An invalid package ranks below every valid one. */
    static bool ranksAbove (const dravon::FirmwarePackage& a, const dravon::FirmwarePackage& b);

private:
    using Acceptance = std::function<bool (const dravon::FirmwarePackage&)>;
    dravon::FirmwarePackage search (const char* function, const Acceptance& accepts) const;

    DravonSession& session_;
    juce::File firmwareFolder_;
};
} // namespace remote
