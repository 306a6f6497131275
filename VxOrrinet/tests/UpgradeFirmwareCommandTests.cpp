/*
 * Runs firmware upgrades against a simulated unit and follows them through restart, transfer and
 * programming, along with the cases where they are refused or break off. A test opens a unit at a
 * chosen version and state, describes a package with PackageSpec and passes the command to run()
 * with the answers for the windows it expects. The outcome is read from the command's status and
 * reason, the log, the windows recorded by the driver, the frames the unit received and the parts
 * it programmed. State 1 is a unit in update mode, state 2 one running its firmware.
 */
#include "FirmwareFixtures.h"
#include "RecordingProgress.h"

#include <VxDravonHardware/Dravon.h>

#include <gtest/gtest.h>

namespace
{
using namespace firmwaretest;
using remote::UpgradeFirmwareCommand;

// Looks up the command's own texts, so that the checks follow the translation tables instead of
// repeating their wording.
juce::String commandText (const char* id)
{
    return common::UserMessageAccessor ("Commands/Remote/UpgradeFirmwareCommand") (id);
}

// The failure window wraps the command's reason in a message of its own, so the reason is passed
// in as an argument.
juce::String errorMessage (const juce::String& reason)
{
    return common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Error") ("Message", reason);
}

struct UpgradeFirmwareTest : ::testing::Test, FirmwareSession
{
    // Opens a unit that runs its firmware unless another state is given. The provider is attached
    // only after a successful open, because it belongs on the model of the unit just opened.
    bool openUnit (const std::string& model, int major, int minor, int state = 2)
    {
        if (! open (model, major, minor, state))
            return false;
        unitModel().setProgressBarProvider (&provider);
        return true;
    }

    std::unique_ptr<UpgradeFirmwareCommand> upgrade (dravon::FirmwarePackage package, bool force = false, bool reportDone = false)
    {
        // By default the command is not forced and shows no window at the end, so a test has to
        // ask for either.
        return std::make_unique<UpgradeFirmwareCommand> (std::move (package), force, reportDone);
    }

    /** The progress messages that name a transfer. */
    juce::StringArray sendingMessages() const
    {
        juce::StringArray found;
        // Picks by the English start of the text, which leaves out the messages about restarting.
        // The order is kept.
        for (const auto& text : provider.bar->messages)
            if (text.startsWith ("Sending"))
                found.add (text);
        return found;
    }

    /** Nothing of a firmware update reached the unit: no restart, no transfer. */
    bool nothingFlashed() { return framesOf (4, 3) == 0 && framesOf (110) == 0 && framesOf (4, 100) == 0; }

    // Records the messages under the command's overall context, the only progress context it
    // declares.
    orrinettest::RecordingProvider provider { UpgradeFirmwareCommand::overallProgressContextName_ };
};
} // namespace

TEST (UpgradeFirmwareStatics, ContextsAndLabel)
{
    ASSERT_EQ (UpgradeFirmwareCommand::progressContexts_.size(), 1u);
    EXPECT_EQ (UpgradeFirmwareCommand::progressContexts_[0].name, "overall");

    PackageSpec spec;
    // JUCE counts months from 0, so 2 is March and the label shows 05/03/2021, day first. The last
    // argument asks for local time, which keeps the label the same in any time zone.
    spec.buildTime = juce::Time (2021, 2, 5, 14, 7, 9, 0, true);
    // The minor version is padded to two digits, so 4.5 reads 4.05.
    EXPECT_EQ (UpgradeFirmwareCommand::packageLabel (openPackage (spec)), "4.05(build date:05/03/2021 14:07:09)");
}

TEST_F (UpgradeFirmwareTest, ACipheredPackageIsFlashedThroughARestartInUpdateMode)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 2));
    PackageSpec spec;
    spec.buildTime = juce::Time (2021, 2, 5, 14, 7, 9, 0, true);
    const auto file = writePackage (environment.getTemp().getChildFile ("Firmware"), "tessel-4.5.vxfc", spec);

    // The one answer is for the window that reports success, which appears because the last
    // argument of upgrade() is true.
    ASSERT_EQ (run (upgrade (openPackage (file), false, true), { word ("Ok") }), model::Command::statusFinished) << reason;

    EXPECT_EQ (driver.getRecords().back().title, common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Done") ("Title"));
    EXPECT_EQ (framesOf (4, 3), 1) << "one restart into update mode";
    // Only one restart frame was sent, yet the unit restarted twice: the second time it did so by
    // itself after programming.
    EXPECT_EQ (sim().getRebootCount(), 2) << "the restart, then the one after programming";
    EXPECT_EQ (sim().getRestartStates(), (std::vector<std::uint8_t> { 1, 2 })) << "in update mode, then running the new firmware";
    ASSERT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u);
    EXPECT_TRUE (log.contains (common::Logger::Information, "Start firmware upgrade from 4.02 to 4.05(build date:05/03/2021 14:07:09)"));
    EXPECT_TRUE (log.contains (common::Logger::Information, "Dravon firmware upgrade done"));

    // The permit has ended: the unit object knows the unit again, at its new version.
    EXPECT_FALSE (unit().disconnectionCanOccur());
    EXPECT_EQ (unit().getHardwareDescription().identificationState, 2);
    EXPECT_EQ (unit().getHardwareDescription().firmwareVersion, common::VersionNumber (4, 5));
    // Position 0 means it was the first message shown. The space at the end is part of the text.
    EXPECT_EQ (provider.bar->messages.indexOf ("Restarting your Dravon in update mode "), 0);
}

TEST_F (UpgradeFirmwareTest, AMainPartAndTwoAddOnsAreAnnouncedOneByOne)
{
    // The last argument opens the unit in state 1, already in update mode.
    ASSERT_TRUE (openUnit ("lunet", 4, 2, 1));
    PackageSpec spec;
    spec.type = 3;
    spec.addOns = 2;
    ASSERT_EQ (run (upgrade (openPackage (spec)), {}), model::Command::statusFinished) << reason;

    // The main part carries no number; the add-ons are counted among themselves, which is why the
    // total reads 2 and not 3.
    EXPECT_EQ (sendingMessages(), juce::StringArray ({ "Sending firmware", "Sending firmware add-on 1/2", "Sending firmware add-on 2/2" }));
    EXPECT_EQ (framesOf (4, 3), 0) << "a unit already in update mode takes its main part at once";
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 3u);
    EXPECT_TRUE (log.contains (common::Logger::Information, "Start firmware upgrade to 4.05(build date:"))
        << "a unit outside user mode has no version to tell";
    EXPECT_TRUE (driver.getRecords().empty()) << "without reportDone no window ends the update";
}

TEST_F (UpgradeFirmwareTest, AnOrvelTakesItsTwoPartsInOneTransfer)
{
    ASSERT_TRUE (openUnit ("orvel", 4, 30));
    PackageSpec spec;
    spec.type = 6;
    // Newer than the unit's 4.30, so no question about an older version gets in the way.
    spec.version = { 4, 31 };
    ASSERT_EQ (run (upgrade (openPackage (spec)), {}), model::Command::statusFinished) << reason;
    EXPECT_EQ (sendingMessages(), juce::StringArray ({ "Sending firmware" }));
    // Two parts are programmed but only one transfer is announced and started. Other units get one
    // announcement for each part.
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 2u);
    EXPECT_EQ (framesOf (4, 100), 1);
}

TEST_F (UpgradeFirmwareTest, InvalidPackagesFailAtOnceWithNothingSent)
{
    ASSERT_TRUE (openUnit ("orvel", 4, 30));
    // Drops the frames written while the unit was opened, so that what is counted later belongs to
    // the upgrade attempts.
    sim().clearWrittenReports();

    // The package object exists but was never opened, so it is refused before the unit is touched.
    dravon::FirmwarePackage unopened (juce::File ("/nowhere/x.vxfc"));
    EXPECT_EQ (run (upgrade (std::move (unopened)), {}), model::Command::statusFailed);
    EXPECT_EQ (reason, "Fail to upgrade firmware (invalid package)");
    EXPECT_TRUE (log.contains (common::Logger::Error, "Firmware upgrade failed, invalid package"));

    // An Orvel package of one part would leave the unit half programmed.
    PackageSpec single;
    single.type = 6;
    // The Orvel needs both parts in one package, so one part alone makes the package invalid.
    single.orvelParts = 1;
    EXPECT_EQ (run (upgrade (openPackage (single)), {}), model::Command::statusFailed);
    EXPECT_EQ (reason, "Fail to upgrade firmware (invalid package)");
    EXPECT_TRUE (nothingFlashed());
    EXPECT_FALSE (unit().disconnectionCanOccur()) << "no permit was taken";
}

/** Which units a package fits: one that does not fit shows the incompatibility window and
    finishes; one that fits reaches the older-version question (the packages are older). A
    package for embedded engines always names its product. */
TEST_F (UpgradeFirmwareTest, ThePackageMustFitTheUnitTypeAndEmbeddedProduct)
{
    struct Case
    {
        const char* model;
        int packageType;
        int embedded;
        bool fits;
    };
    // The second and third rows fit. In the first the type differs; in the last the type is the
    // same but the embedded product, 4 instead of 8, does not match. -1 stands for a package that
    // names no product.
    const Case cases[] = {
        { "lunet", 4, -1, false },
        { "tessel", 4, -1, true },
        { "vostrel", 9, 8, true },
        { "vostrel", 9, 4, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " " + juce::String (c.packageType) + "/" + juce::String (c.embedded));
        // The session goes before its unit is unplugged, so that each row starts on an empty bus.
        session.reset();
        environment.getBus().unplugAll();
        ASSERT_TRUE (openUnit (c.model, 4, 30));
        PackageSpec spec;
        spec.type = c.packageType;
        spec.embeddedProductType = c.embedded;
        // 4.2 is older than the unit's 4.30. A package that fits therefore stops at the question,
        // where "No" ends the command without flashing anything.
        spec.version = { 4, 2 };
        const auto expected = c.fits ? commandText ("OlderFirmware") : commandText ("IncompatiblePackage");
        // Refusing a package and answering "No" both finish the command; neither counts as a
        // failure.
        EXPECT_EQ (run (upgrade (openPackage (spec)), { c.fits ? word ("No") : word ("OK") }), model::Command::statusFinished);
        // The older-version text has its version numbers filled in before it is shown, so a
        // package that fits is recognised by another message that is not empty. The exact wording
        // is checked in the next test.
        if (c.fits)
            EXPECT_TRUE (lastMessage().isNotEmpty() && lastMessage() != commandText ("IncompatiblePackage")) << lastMessage();
        else
            EXPECT_EQ (lastMessage(), expected);
        EXPECT_TRUE (nothingFlashed());
    }
}

TEST_F (UpgradeFirmwareTest, AnOlderPackageIsInstalledOnlyWhenTheUserSaysSoOrItIsForced)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 3));
    PackageSpec older;
    older.version = { 4, 2 };

    EXPECT_EQ (run (upgrade (openPackage (older)), { word ("No") }), model::Command::statusFinished);
    // {1} is the package's version and {2} the unit's, both with the minor part padded to two
    // digits.
    EXPECT_EQ (lastMessage(), commandText ("OlderFirmware").replace ("{1}", "4.02").replace ("{2}", "4.03"));
    EXPECT_TRUE (nothingFlashed());

    // Forced, or the same version: no question.
    const auto questions = driver.getRecords().size();
    ASSERT_EQ (run (upgrade (openPackage (older), true), {}), model::Command::statusFinished) << reason;
    // One part in total, which also shows that the upgrade answered with "No" programmed nothing.
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u);
    PackageSpec same;
    same.version = { 4, 2 };  // the unit now runs 4.02
    ASSERT_EQ (run (upgrade (openPackage (same)), {}), model::Command::statusFinished) << reason;
    EXPECT_EQ (driver.getRecords().size(), questions);

    // "Yes" installs it.
    PackageSpec oldest;
    // The unit runs 4.02 after the steps above, so 4.1 is older again and the question comes back.
    oldest.version = { 4, 1 };
    ASSERT_EQ (run (upgrade (openPackage (oldest)), { word ("Yes") }), model::Command::statusFinished) << reason;
    EXPECT_EQ (sim().getIdentity().firmwareMinor, 1);
}

TEST_F (UpgradeFirmwareTest, AUnitBackInStateThreeAfterTheLastPartFails)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 2));
    // The unit comes back from programming in state 3 instead of 2. The command takes that as a
    // failed add-on, although this package has a main part only.
    sim().getFirmwareReceiver().setStateAfterProgramming (3);
    EXPECT_EQ (run (upgrade (openPackage (PackageSpec {})), {}), model::Command::statusFailed);
    EXPECT_EQ (reason, "fail to install firmware add-on");
    EXPECT_TRUE (log.contains (common::Logger::Error, "reconnect@"));
}

TEST_F (UpgradeFirmwareTest, AnAddOnNeedsTheUnitRunningItsFirmware)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 2));
    // The unit stays in update mode after its main part. Add-ons are sent only to a unit in state
    // 2, so the command fails between the two parts.
    sim().getFirmwareReceiver().setStateAfterProgramming (1);
    PackageSpec spec;
    spec.addOns = 1;
    EXPECT_EQ (run (upgrade (openPackage (spec)), {}), model::Command::statusFailed);
    EXPECT_EQ (reason, "Fail to reboot in user mode");
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u) << "the add-on was not sent";
}

TEST_F (UpgradeFirmwareTest, AUnitThatStaysInUserModeIsRestartedThreeTimesThenTheUpdateFails)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 2));
    // Whatever restart is asked for, the unit comes back running its firmware and never reaches
    // update mode.
    sim().getFirmwareReceiver().setStateAfterRestart (2);
    EXPECT_EQ (run (upgrade (openPackage (PackageSpec {})), { word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (reason, "Dravon reboot failed");
    EXPECT_EQ (lastMessage(), errorMessage ("Dravon reboot failed"));
    // The command gives up after its limit of restarts for one part, so a stubborn unit cannot
    // keep it going forever.
    EXPECT_EQ (framesOf (4, 3), UpgradeFirmwareCommand::maxRestartsPerPart);
    // No transfer frame was sent, so the installed firmware was left as it was.
    EXPECT_EQ (framesOf (110), 0);
}

TEST_F (UpgradeFirmwareTest, AUnitThatNeverComesBackFailsWithTheFailureWindow)
{
    // Kept in a named variable so that it lasts until the end of the test and covers the run
    // below.
    const QuickWaits shortReboot (1500);
    ASSERT_TRUE (openUnit ("tessel", 4, 2));
    // The unit vanishes at its restart for good, so the command can end only by running out of
    // time.
    sim().getFirmwareReceiver().setNeverComesBack (true);
    EXPECT_EQ (run (upgrade (openPackage (PackageSpec {})), { word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (reason, "Timeout");
    EXPECT_EQ (driver.getRecords().back().title, common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/Error") ("Title"));
    EXPECT_EQ (lastMessage(), errorMessage ("Timeout"));
    EXPECT_TRUE (log.contains (common::Logger::Error, "RebootableCommand"));
}
