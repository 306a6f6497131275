/*
 * Checks which stored firmware package is offered to a connected unit, and how an update is
 * launched. Apart from the pure version rules, the tests open a simulated unit at a chosen
 * version, write packages into the default firmware folder and query a FirmwareUpdateManager bound
 * to the session. The manager looks at the folder when it is queried, so packages may be added or
 * deleted after it is built. For launches, the modal driver gets its answers first, and the boxes
 * are then worked through while the message loop runs.
 */
#include "FirmwareFixtures.h"

#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace firmwaretest;
using remote::FirmwareUpdateManager;

struct FirmwareUpdateManagerTest : ::testing::Test, FirmwareSession
{
    juce::File folder() const { return FirmwareUpdateManager::getDefaultFirmwareFolder(); }

    /** A Tessel package of this version and build date in the firmware folder. */
    juce::File store (const juce::String& name, common::VersionNumber version, juce::Time built = juce::Time (2021, 1, 1, 10, 30, 0, 0, true),
                      int type = 4)
    {
        // Months count from 0 in juce::Time, so the default build date is 1 February 2021, which
        // the log prints as 01/02/2021.
        PackageSpec spec;
        spec.type = type;
        spec.version = version;
        spec.buildTime = built;
        return writePackage (folder(), name, spec);
    }

    // Looks at versions alone and lets an equal one through; build dates play no part in this
    // filter.
    static bool atLeast (const common::VersionNumber& package, const common::VersionNumber& unit)
    {
        return package.getComparisonKey() >= unit.getComparisonKey();
    }

    static juce::String versionOf (const dravon::FirmwarePackage& package)
    {
        // The header is read only from a valid package; otherwise "none" turns up in the failed
        // comparison.
        return package.isValid() ? package.getMainHeader()->firmwareVersion.toFirmwareString() : juce::String ("none");
    }
};
} // namespace

TEST_F (FirmwareUpdateManagerTest, TheFolderIsFirmwareOfTheApplicationData)
{
    EXPECT_EQ (FirmwareUpdateManager::getDefaultFirmwareFolder(),
               common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile ("Firmware"));
    ASSERT_TRUE (open ("tessel", 4, 4));
    EXPECT_EQ (FirmwareUpdateManager (*session).getFirmwareFolder(), folder());
}

/** The newest qualifying package wins whatever the names (and so the listing) say; other
    types, loose ".vxf" packages and broken files are passed over. */
TEST_F (FirmwareUpdateManagerTest, TheNewestPackageOfTheUnitIsChosenWhateverTheOrder)
{
    ASSERT_TRUE (open ("tessel", 4, 4));
    // Both 4.09 decoys are higher than any package stored below, so either would win if its
    // extension or its type were not checked.
    store ("any.vxf", { 4, 9 });
    store ("lunet.vxfc", { 4, 9 }, juce::Time (2021, 1, 1, 10, 30, 0, 0, true), 3);
    folder().getChildFile ("broken.vxfc").replaceWithText ("not a package");

    // The second pair swaps the alphabetical order of the older and the newer file, so taking
    // simply the first or the last name fails in one of the rounds.
    for (const auto& [older, newer] : { std::pair { "a-old.vxfc", "b-new.vxfc" }, std::pair { "b-old.vxfc", "a-new.vxfc" } })
    {
        SCOPED_TRACE (juce::String (older) + " " + newer);
        const auto oldFile = store (older, { 4, 3 });
        const auto newFile = store (newer, { 4, 5 });
        const FirmwareUpdateManager manager (*session);
        EXPECT_EQ (versionOf (manager.getNewFirmwareForDravon()), "4.05");
        EXPECT_EQ (versionOf (manager.getNewFirmware (atLeast)), "4.05");
        EXPECT_EQ (versionOf (manager.getNewFirmware ([] (auto&, auto&) { return true; })), "4.05") << "the highest of all that pass";
        // With the unit at 4.04 this filter passes 4.03 and rejects 4.05, so the caller's filter
        // alone decides what qualifies, even an older version.
        EXPECT_EQ (versionOf (manager.getNewFirmware ([] (auto& p, auto& u) { return p < u; })), "4.03");
        // Both files go before the next round, and after the last one only the decoys are left for
        // the final check.
        oldFile.deleteFile();
        newFile.deleteFile();
    }
    EXPECT_TRUE (log.contains (common::Logger::Error, "Invalid firmware package broken.vxfc:"));
    EXPECT_TRUE (log.contains (common::Logger::Information, "New firmware available: 4.05 build date:01/02/2021 10:30:00"));

    const FirmwareUpdateManager manager (*session);
    EXPECT_FALSE (manager.getNewFirmwareForDravon().isValid()) << "only the other type and the loose package are left";
}

/** The simulated unit at 4.05 tells its build date, 14 March 2024 09:41:05. */
TEST_F (FirmwareUpdateManagerTest, TheSameVersionIsNewerOnlyWhenBuiltLaterThanTheUnitsFirmware)
{
    ASSERT_TRUE (open ("tessel", 4, 5));
    // Without a build date on the unit, the "a day later" case could not come out as newer.
    ASSERT_TRUE (unit().getHardwareDescription().hasBuildDate);
    const FirmwareUpdateManager manager (*session);

    struct Case
    {
        const char* what;
        juce::Time built;
        bool newer;
    };
    // Month 2 is March, so these dates lie around the unit's own 14 March 2024 09:41:05; an equal
    // second does not count as newer.
    const Case cases[] = {
        { "a day later", juce::Time (2024, 2, 15, 9, 41, 5, 0, true), true },
        { "the same second", juce::Time (2024, 2, 14, 9, 41, 5, 0, true), false },
        { "a day earlier", juce::Time (2024, 2, 13, 9, 41, 5, 0, true), false },
    };
    for (const auto& c : cases)
    {
        // One package is stored at a time, so each answer depends on this build date alone.
        const auto file = store ("same.vxfc", { 4, 5 }, c.built);
        EXPECT_EQ (manager.getNewFirmwareForDravon().isValid(), c.newer) << c.what;
        file.deleteFile();
    }

    // Of two builds of one version, the later.
    store ("x-late.vxfc", { 4, 5 }, juce::Time (2024, 5, 1, 0, 0, 0, 0, true));
    // Built 1 May against 1 June 2024, both after the unit's firmware, so both qualify. The later
    // build has the name that sorts first, so the last name listed must not win.
    store ("y-early.vxfc", { 4, 5 }, juce::Time (2024, 4, 1, 0, 0, 0, 0, true));
    const auto chosen = manager.getNewFirmwareForDravon();
    ASSERT_TRUE (chosen.isValid());
    EXPECT_EQ (chosen.getFile().getFileName(), "x-late.vxfc");

    // Without a build date the unit is never offered its own version again.
    unit().getHardwareDescription().hasBuildDate = false;
    // Both 4.05 packages are still stored, so the empty result comes from the missing date and not
    // from an empty folder.
    EXPECT_FALSE (manager.getNewFirmwareForDravon().isValid());
}

TEST_F (FirmwareUpdateManagerTest, VersionRulesForOthersToShare)
{
    using M = FirmwareUpdateManager;
    // The second number decides before the third: 4.5 beats 4.4.9.
    EXPECT_TRUE (M::isNewerVersion ({ 4, 5 }, { 4, 4, 9 }));
    EXPECT_FALSE (M::isNewerVersion ({ 4, 5 }, { 4, 5 }));
    // The arguments are the package's version and build time, then the unit's version, whether it
    // has a build date, and that date. Times count only between equal versions.
    EXPECT_TRUE (M::isNewerBuild ({ 4, 5 }, 2000, { 4, 5 }, true, 1000));
    EXPECT_FALSE (M::isNewerBuild ({ 4, 5 }, 2000, { 4, 5 }, false, 1000)) << "no date to compare";
    EXPECT_FALSE (M::isNewerBuild ({ 4, 4 }, 9000, { 4, 5 }, true, 1000)) << "a later build of an older version";
    // A higher version wins even with a build time of 0 against 1000.
    EXPECT_TRUE (M::isNewerBuild ({ 4, 6 }, 0, { 4, 5 }, true, 1000));
}

TEST_F (FirmwareUpdateManagerTest, ALaunchAsksThenInstallsOrSaysThereIsNothing)
{
    ASSERT_TRUE (open ("tessel", 4, 5));
    FirmwareUpdateManager manager (*session);

    // Declined: nothing more.
    driver.answer().click (word ("No"));
    // Passing false brings the question first; the refusal ends the launch with that box as the
    // last one shown.
    EXPECT_FALSE (manager.launchFirmwareUpdate (false));
    EXPECT_TRUE (driver.runUntilAnswered (5000));
    EXPECT_EQ (driver.getRecords().back().title, common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Confirm") ("Title"));

    // Nothing stored.
    driver.answer().click (word ("Ok"));
    EXPECT_FALSE (manager.launchFirmwareUpdate (true));
    EXPECT_TRUE (driver.runUntilAnswered (5000));
    EXPECT_EQ (lastMessage(), common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/NoFirmwareAvailable") ("Message"));
    EXPECT_EQ (framesOf (4, 3), 0);

    // Without asking, the unit's own version is installed again, behind the progress window.
    store ("again.vxfc", { 4, 5 });
    // This package is built in 2021, before the unit's own firmware, so getNewFirmwareForDravon
    // would not offer it; a launch without the question accepts it all the same.
    bool sawProgress = false;
    // The progress window opens first. Ignoring it leaves it to the update and lets the next
    // answer go to the closing box.
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        sawProgress = view.getTitle() == common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Progress") ("Title");
        driver.ignore (view.getComponent());
    });
    driver.answer().click (word ("Ok"));
    EXPECT_TRUE (manager.launchFirmwareUpdate (true));
    EXPECT_TRUE (driver.runUntilAnswered (60000));
    // Answering the closing box does not by itself mean the update's execution context is gone, so
    // this waits until none is left.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 30000));
    EXPECT_TRUE (sawProgress);
    EXPECT_EQ (lastMessage(), common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Done") ("Message"));
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u);
}
