/*
 * Runs the firmware compatibility check against simulated units and verifies which boxes it shows,
 * what it returns and what follows from the user's click. A table pairs a model, version, state
 * and feature flag with the expected boxes; for each row a fresh session is opened, the clicks are
 * scripted, the check runs and the boxes seen are compared one by one. Two further tests follow an
 * accepted answer: a move from version 3 cut short by unplugging the unit, and an update that runs
 * to its end. Clicks must be scripted before the check is called, because its result depends on
 * them.
 */
#include "FirmwareFixtures.h"

#include <OrrinetShell/main_flight_case/FirmwareCompatibilityCheck.h>

#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxGUI/dialogs/AlertWindow.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace firmwaretest;
using vx::FirmwareCompatibilityCheck;

juce::String text (const char* group, const char* id)
{
    return common::UserMessageAccessor (group) (id);
}

// The leading blank belongs to the expected record, so it must not be trimmed here.
const char* const dspLine = " Dravon is started in DSP bootload mode";

using Icon = juce::MessageBoxIconType;

/** A box the check must show: what it says, the button the user clicks, its icon and whether
    it belongs to the racked unit. */
struct Box
{
    juce::String title;
    juce::String message;
    juce::String button;
    // Comes before the icon in the initialiser order, so a box with another icon than the warning
    // has to spell out this value too.
    bool overTheUnit = false;
    Icon icon = Icon::WarningIcon;
};

/** What a box was made with, beyond its texts. */
struct BoxSeen
{
    // Stays null for a box tied to no component, but also for a view that is not an alert window.
    // The latter keeps NoIcon as well, which no expected box has, so it fails the icon comparison.
    const juce::Component* attachedTo = nullptr;
    Icon icon = Icon::NoIcon;
};

struct FirmwareCheckTest : ::testing::Test, FirmwareSession
{
    /** Opens the unit as it identified itself, then gives it the release number, which the
        identification reply does not carry. */
    bool openAt (const std::string& model, common::VersionNumber version, int state)
    {
        // Only major and minor go into the opening. For { 3, 15, 9 } the unit opens as 3.15, and
        // the 9 arrives with the assignment below. A failed opening returns before the unit is
        // touched.
        if (! open (model, version.getMajor(), version.getMinor(), state))
            return false;
        unit().getHardwareDescription().firmwareVersion = version;
        return true;
    }

    /** Scripts the boxes, runs the check and returns its answer; the boxes seen are kept. */
    bool check (const std::vector<Box>& boxes)
    {
        // One answer is queued per expected box, in the order the boxes should appear. The
        // callback notes the box's component and icon while the box still exists, ahead of the
        // click.
        for (const auto& box : boxes)
            driver.answer()
                .then ([this] (testsupport::ModalView& view)
                {
                    const auto* alert = dynamic_cast<gui::AlertWindow*> (&view.getComponent());
                    seen.push_back (alert == nullptr ? BoxSeen {} : BoxSeen { alert->getOptions().associatedComponent, alert->getOptions().iconType });
                })
                .click (box.button);
        // The check object lives until the driver has finished, so boxes that follow the first
        // answer are still handled while it exists.
        FirmwareCompatibilityCheck compatibility (*session, rackedUnit);
        const bool result = compatibility.checkFirmwareCompatibility();
        EXPECT_TRUE (driver.runUntilAnswered (20000));
        return result;
    }

    // Never given any content: it serves as an address by which a box's associated component is
    // recognised.
    juce::Component rackedUnit;
    // The check helper only appends here, so a test that compares by index has to clear it before
    // each run.
    std::vector<BoxSeen> seen;
};

// One row of the table. Model, version and state go to openAt, the flag is set or removed before
// the check, and the remaining fields are what must come out. An empty list of boxes means that
// the check must stay silent.
struct CompatibilityCase
{
    const char* label;
    std::string model;
    common::VersionNumber version;
    int state;
    bool downgradeFlag;
    std::vector<Box> boxes;
    // The expected return value of the check: true lets the unit open.
    bool opens;
    bool dspLogged = false;
};

/** The boxes and what follows them; texts are read once the test's messages are loaded. */
std::vector<CompatibilityCase> compatibilityCases()
{
    const Box notSupported { text ("Dialogs/DravonNotSupported", "Title"),
                             text ("Dialogs/DravonNotSupported", "Message").replace ("{1}", "Dravon ZP-110"),
                             text ("Dialogs/DravonNotSupported", "Button"), true };
    const auto bootLoader = [] (const char* button, bool overTheUnit)
    {
        return Box { text ("Dialogs/FirmwareUpgrade/ConfirmBootLoader", "Title"), text ("Dialogs/FirmwareUpgrade/ConfirmBootLoader", "Message"),
                     word (button), overTheUnit };
    };
    // "Yes" to an update: the manager, told that the user agreed, looks for the package at
    // once; the firmware folder is empty, so it says there is none.
    const Box noPackage { text ("Dialogs/FirmwareUpgrade/NoFirmwareAvailable", "Title"),
                          text ("Dialogs/FirmwareUpgrade/NoFirmwareAvailable", "Message"), word ("Ok"), false, Icon::InfoIcon };
    const Box needsVersion4 { text ("Dialogs/FirmwareTooOld", "Title"), text ("Dialogs/FirmwareTooOld", "Message").replace ("{1}", "4.03"),
                              word ("Cancel"), true, Icon::InfoIcon };
    // Versions appear in the message as major and two-digit minor without the release, so 3.15.9
    // is expected as "3.15".
    const auto tooOldFor = [] (const char* running, const char* minimum)
    {
        return Box { text ("Dialogs/V3FirmwareTooOld", "Title"),
                     text ("Dialogs/V3FirmwareTooOld", "Message").replace ("{1}", running).replace ("{2}", "5.1.2").replace ("{3}", minimum),
                     word ("Ok"), true };
    };
    const Box orvelTooOld { text ("Dialogs/DravonOrvelFirmwareTooOld", "Title"),
                            text ("Dialogs/DravonOrvelFirmwareTooOld", "Message").replace ("{1}", "3.99"), word ("OK"), false };
    const auto orvelNeedsUpdate = [] (const char* button)
    {
        return Box { text ("Dialogs/DravonOrvelFirmwareNeedUpgrade", "Title"),
                     text ("Dialogs/DravonOrvelFirmwareNeedUpgrade", "Message").replace ("{1}", "4.17"), word (button), false };
    };
    const Box dspBootMode { text ("Dialogs/FirmwareUpgrade/DspBootMode", "Title"), text ("Dialogs/FirmwareUpgrade/DspBootMode", "Message"),
                            "OK", false };
    // Takes the finished button text, unlike bootLoader, which passes its argument through word.
    // The V4 and V3 labels come from the dialog's own messages.
    const auto whichLine = [] (const juce::String& button)
    {
        return Box { text ("Dialogs/FirmwareUpgrade/LunetTesselConfirmBootLoader", "Title"),
                     text ("Dialogs/FirmwareUpgrade/LunetTesselConfirmBootLoader", "Message"), button, true };
    };
    // "V3": the downgrade looks for the shipped version-3 files, which are not there.
    const Box legacyMissing { text ("Dialogs/FirmwareUpgrade/From4To3", "Title"), text ("Dialogs/FirmwareUpgrade/From4To3", "MissingFiles"), "OK",
                              true };
    const auto v4 = text ("Dialogs/FirmwareUpgrade/LunetTesselConfirmBootLoader", "V4");
    const auto v3 = text ("Dialogs/FirmwareUpgrade/LunetTesselConfirmBootLoader", "V3");

    // In these rows state 1 leads to a boot loader box, state 3 puts the DSP box before it, and
    // state 2 lets the version decide. The Orvel rows sit on both sides of a limit: 4.17.99 still
    // asks for an update, while 4.18.0 passes, so a high release number does not make up for the
    // minor one.
    return {
        { "ZP-110: not supported", "zp110", { 4, 22, 0 }, 2, false, { notSupported }, false },
        { "Tessel 3.20.0: version 4 needed, declined", "tessel", { 3, 20, 0 }, 2, false, { needsVersion4 }, false },
        { "Tessel 3.15.9: too old", "tessel", { 3, 15, 9 }, 2, false, { tooOldFor ("3.15", "3.16") }, false },
        { "Tessel 4.3.0: new-firmware check", "tessel", { 4, 3, 0 }, 2, false, {}, true },
        { "Pivar 3.20.0: too old", "pivar", { 3, 20, 0 }, 2, false, { tooOldFor ("3.20", "4.03") }, false },
        { "Orvel boot loader: update", "orvel", { 4, 22, 0 }, 1, false, { bootLoader ("Yes", false), noPackage }, false },
        { "Orvel boot loader: declined", "orvel", { 4, 22, 0 }, 1, false, { bootLoader ("No", false) }, false },
        { "Orvel 3.99.99: too old", "orvel", { 3, 99, 99 }, 2, false, { orvelTooOld }, false },
        { "Orvel 4.17.99: update", "orvel", { 4, 17, 99 }, 2, false, { orvelNeedsUpdate ("Yes"), noPackage }, false },
        { "Orvel 4.17.99: declined", "orvel", { 4, 17, 99 }, 2, false, { orvelNeedsUpdate ("No") }, false },
        { "Orvel 4.18.0: new-firmware check", "orvel", { 4, 18, 0 }, 2, false, {}, true },
        { "Lunet DSP boot loader, flag: V4", "lunet", { 0, 0, 0 }, 3, true, { dspBootMode, whichLine (v4), noPackage }, false, true },
        { "Lunet DSP boot loader, flag: V3", "lunet", { 0, 0, 0 }, 3, true, { dspBootMode, whichLine (v3), legacyMissing }, false, true },
        { "Lunet DSP boot loader, flag: cancel", "lunet", { 0, 0, 0 }, 3, true, { dspBootMode, whichLine (word ("Cancel")) }, false, true },
        { "Lunet DSP boot loader, no flag", "lunet", { 0, 0, 0 }, 3, false, { dspBootMode, bootLoader ("No", true) }, false, true },
        { "Pivar DSP boot loader, flag: no downgrade offered", "pivar", { 0, 0, 0 }, 3, true, { dspBootMode, bootLoader ("No", true) }, false,
          true },
        { "Marquen Lyrel boot loader at 4.5.0", "lyrel", { 4, 5, 0 }, 1, false, { bootLoader ("Yes", true), noPackage }, false },
        { "Tessel boot loader at 4.5.0, flag", "tessel", { 4, 5, 0 }, 1, true, { whichLine (word ("Cancel")) }, false },
    };
}
} // namespace

TEST_F (FirmwareCheckTest, TheFirmwareTableDecidesWhichBoxIsShownAndOnlyTheNewFirmwareCheckOpens)
{
    environment.getGui().initialiseTheme();
    for (const auto& row : compatibilityCases())
    {
        SCOPED_TRACE (row.label);
        seen.clear();
        // All rows share one environment, so the flag is removed as well as set; otherwise it
        // would carry over from one row to the next.
        if (row.downgradeFlag)
            environment.getGui().getFeatureFlags().set (FirmwareCompatibilityCheck::downgradeFeatureFlag_);
        else
            environment.getGui().getFeatureFlags().remove (FirmwareCompatibilityCheck::downgradeFeatureFlag_);

        // Each row on a unit of its own, through the same environment.
        session.reset();
        ASSERT_TRUE (openAt (row.model, row.version, row.state));
        // The driver's records pile up over all rows, so this row's boxes start at this index.
        // With 5 earlier records, its first box is number 5.
        const auto firstRecord = driver.getRecords().size();
        // Cleared after the opening, so that only what the check itself logs counts for this row.
        log.clear();

        EXPECT_EQ (check (row.boxes), row.opens);

        // Both counts are asserted, not just expected, because the loop below indexes the two
        // lists by the row's boxes. A mismatch ends the whole test, including the rows still to
        // come.
        ASSERT_EQ (driver.getRecords().size() - firstRecord, row.boxes.size());
        ASSERT_EQ (seen.size(), row.boxes.size());
        for (size_t i = 0; i < row.boxes.size(); ++i)
        {
            const auto& record = driver.getRecords()[firstRecord + i];
            EXPECT_EQ (record.title, row.boxes[i].title) << "box " << i;
            EXPECT_EQ (record.message, row.boxes[i].message) << "box " << i;
            EXPECT_EQ (seen[i].attachedTo == &rackedUnit, row.boxes[i].overTheUnit) << "box " << i;
            // Together with the line above this rules out a third component: a box tied to
            // something else would pass the first comparison when overTheUnit is false, but fails
            // here.
            EXPECT_EQ (seen[i].attachedTo == nullptr, ! row.boxes[i].overTheUnit) << "box " << i;
            EXPECT_EQ ((int) seen[i].icon, (int) row.boxes[i].icon) << "box " << i;
        }
        EXPECT_EQ (log.contains (common::Logger::Information, dspLine), row.dspLogged);
        if (row.dspLogged)
        {
            EXPECT_TRUE (log.information().contains (dspLine)) << "the line is logged as it is, with its leading blank";
        }
        EXPECT_EQ (framesOf (4, 3), 0) << "nothing was flashed";
    }
}

TEST_F (FirmwareCheckTest, UpgradeOnAVersion3TesselStartsTheMoveToVersion4)
{
    environment.getGui().initialiseTheme();
    ASSERT_TRUE (openAt ("tessel", { 3, 20, 0 }, 2));
    // Filled from inside a callback that holds it by reference, so it must outlive the driver's
    // run.
    juce::String progressTitle;
    driver.answer().click (word ("Upgrade"));
    // Once the move shows its progress it has begun; the unit is then pulled out, so that it
    // ends at once on its error instead of running to its end.
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        progressTitle = view.getTitle();
        // The progress window gets no click; it is set aside so that the next scripted answer goes
        // to the error box.
        driver.ignore (view.getComponent());
        environment.getBus().unplug (sim().getSerialNumber());
    });
    driver.answer().click (word ("OK"));

    FirmwareCompatibilityCheck compatibility (*session, rackedUnit);
    EXPECT_FALSE (compatibility.checkFirmwareCompatibility());
    EXPECT_TRUE (driver.runUntilAnswered (60000));
    // The answered error box does not prove that the work has ended, so the message loop runs on
    // until the unit has no execution context left.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 30000));

    EXPECT_EQ (driver.getRecords().front().title, text ("Dialogs/FirmwareTooOld", "Title"));
    EXPECT_EQ (progressTitle, text ("Dialogs/FirmwareUpgrade/From3To4", "Title"));
    // This manager is created just to learn the work folder. A backup is a directory despite its
    // extension, named after the serial number, hence the search for directories.
    const auto backups = remote::Firmware3To4UpgradeManager (*session).getWorkFolder().findChildFiles (juce::File::findDirectories, false,
                                                                                                         unit().getHardwareDescription().serialNumber
                                                                                                             + "-*.klb");
    EXPECT_EQ (backups.size(), 1) << "the move began with the unit's backup";
    // The message ends in details filled in for {1}, so only the fixed text before that
    // placeholder is compared.
    EXPECT_TRUE (driver.getRecords().back().message.startsWith (text ("Dialogs/FirmwareUpgrade/From3To4", "Error").upToFirstOccurrenceOf ("{1}", false, false)));
}

TEST_F (FirmwareCheckTest, ANewerPackageIsOfferedAndTheUnitOpensOnlyWhenItIsDeclined)
{
    environment.getGui().initialiseTheme();
    ASSERT_TRUE (openAt ("tessel", { 4, 5, 0 }, 2));
    PackageSpec spec;
    // One minor version above the unit's 4.5.0, which is what makes the check offer the package.
    spec.version = { 4, 6 };
    writePackage (remote::FirmwareUpdateManager::getDefaultFirmwareFolder(), "tessel.vxfc", spec);
    FirmwareCompatibilityCheck compatibility (*session, rackedUnit);

    driver.answer().click (word ("No"));
    // Declining leaves the package in its folder and the unit at 4.5.0, so the second call below
    // gets the same offer.
    EXPECT_TRUE (compatibility.checkFirmwareCompatibility());
    EXPECT_TRUE (driver.runUntilAnswered (10000));
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/FirmwareUpgrade/Confirm", "Title"));

    // Accepted: the update runs behind its progress window and the unit stays closed.
    juce::String progressTitle;
    driver.answer().click (word ("Yes"));
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        progressTitle = view.getTitle();
        driver.ignore (view.getComponent());
    });
    driver.answer().click (word ("Ok"));
    EXPECT_FALSE (compatibility.checkFirmwareCompatibility());
    EXPECT_TRUE (driver.runUntilAnswered (60000));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 30000));
    EXPECT_EQ (progressTitle, text ("Dialogs/FirmwareUpgrade/Progress", "Title"));
    EXPECT_EQ (lastMessage(), text ("Dialogs/FirmwareUpgrade/Done", "Message"));
    // One programmed part shows that the accepted update reached the simulated unit, beyond the
    // message saying it is done.
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u);
}
