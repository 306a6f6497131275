#pragma once

#include <VxCommon/VersionNumber.h>

#include <VxDravonHardware/Dravon.h>

#include <JuceHeader.h>

namespace remote
{
class DravonSession;
}

namespace vx
{
/** Decides, before a racked unit is opened, whether this program can work with the firmware
    the unit runs, from its hardware description (type, identification state, version).

    When it cannot, a synchronous box tells the user why and, where there is a way out,
    offers it: a firmware update, the move of a version-3 Lunet or Tessel to version 4, or
    (with the feature flag "EnableLunetAndTesselDowngrade") the move back to version 3. When
    the firmware is acceptable, a newer firmware package waiting in the firmware folder is
    offered. The work itself runs later in the firmware managers' modal contexts.

    The racked unit owns one, made on its session and on itself as the component the boxes
    attach to. Message thread only: each box runs a nested modal loop. */
class FirmwareCompatibilityCheck
{
public:
    /** Lowest version a Lunet or Tessel may run (3.16.0). */
    static const common::VersionNumber minimumVersion3_;
    /** Lowest version of generation 4, and the lowest a Pivar, an embedded engine or a
        Marquen Lyrel may run (4.3.0). */
    static const common::VersionNumber minimumVersion4_;
    /** An Orvel below this runs a firmware too old to be updated from here (4.0.0). */
    static const common::VersionNumber orvelOldestVersion_;
    /** An Orvel below this must be updated before it opens (4.18.0). */
    static const common::VersionNumber orvelMinimumVersion_;
    /** The version the box of an old version-3 firmware names as the newest (5.1.2). */
    static const common::VersionNumber latestVersion_;
    static const char* const downgradeFeatureFlag_;

    /** @p owner is the component most boxes attach to; both must outlive the check. */
    FirmwareCompatibilityCheck (remote::DravonSession& session, juce::Component& owner);

    /** True only when the unit may be opened now. Whenever a box was shown the answer is
        false, whatever the user chose: the unit stays closed while an update it started runs,
        and a later opening checks again. */
    bool checkFirmwareCompatibility();

    /** False when a firmware update was started; true otherwise (no newer package, or the
        user declined). */
    bool checkForNewFirmware();

    /** The lowest version a unit of this type may run. */
    static common::VersionNumber minimumVersionFor (dravon::Dravon::Type type);

private:
    bool checkOrvel (const dravon::Dravon::HardwareDescription& description);
    bool checkVersion (const dravon::Dravon::HardwareDescription& description);
    void handleBootLoader (const dravon::Dravon::HardwareDescription& description);

    void launchFirmwareUpdate();
    void startUpgradeTo4();
    void startDowngradeTo3();

    remote::DravonSession& session_;
    juce::Component& owner_;
};
} // namespace vx
