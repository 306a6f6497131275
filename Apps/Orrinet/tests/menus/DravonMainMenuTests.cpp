/*
 * Drives the menu of a unit window against a simulated unit and checks the boxes, progress windows
 * and writes that each command causes. A test opens a unit, which builds the menu, scripts answers
 * in the modal driver, picks an item by its text and then runs the message loop until the answers
 * are used up. Afterwards it compares the driver's records, the simulator's received parts and the
 * frame counts with what the command should have done. Answers are taken in the order they were
 * scripted, so that order has to match the order in which the boxes come.
 */
#include "FirmwareFixtures.h"
#include "ProgressWindows.h"
#include "BoxOwners.h"

#include <OrrinetShell/DravonMainMenu.h>
#include <OrrinetShell/UnitSetupDialog.h>

#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxGUI/dialogs/AlertWindow.h>
#include <VxGUI/dialogs/ProgressComponents.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/InputInjector.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** Where a chooser opened on the desktop starts: the desktop, or the home folder without one. */
juce::File desktopOrHome()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

using namespace firmwaretest;
using vx::DravonMainMenu;

// Expected texts are looked up by group and id, so a reworded message does not break a test, while
// a message taken from another id does.
juce::String text (const char* group, const char* id)
{
    return common::UserMessageAccessor (group) (id);
}

/** The titles of the menus, each followed by its items: "Edit[Setup...]". */
juce::String describe (DravonMainMenu& menu)
{
    // Goes through the menu as a menu bar would, names first and then each popup by index and
    // name. Joining everything into one string lets a single comparison cover the titles, the
    // items and the order of both.
    juce::StringArray menus;
    const auto names = menu.getMenuBarNames();
    for (int index = 0; index < names.size(); ++index)
    {
        juce::StringArray items;
        const auto popup = menu.getMenuForIndex (index, names[index]);
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            items.add (it.getItem().text);
        menus.add (names[index] + "[" + items.joinIntoString (",") + "]");
    }
    return menus.joinIntoString (" ");
}

/** A unit window's menu over a simulated unit, the window on the test display. */
struct DravonMenuTest : ::testing::Test, FirmwareSession
{
    // Has to succeed before choose() or describe() is used, as the menu is null until then. The
    // version is written to the hardware description before the menu is built, so the menu cannot
    // meet the unit with another one.
    bool openUnit (const std::string& model, int major = 4, int minor = 5)
    {
        if (! open (model, major, minor))
            return false;
        unit().getHardwareDescription().firmwareVersion = common::VersionNumber (major, minor);
        menu = std::make_unique<DravonMainMenu> (*session, window);
        return true;
    }

    /** Picks the item of the menu as the menu bar does; false when the menu has no such item. */
    bool choose (const char* group, const char* item)
    {
        // Compares the shown texts, and takes the item's ID from the popup just fetched, so no
        // test depends on ID numbers. A true result says that the item was found and picked, not
        // that its command has ended: boxes and unit commands may still need the message loop.
        const auto names = menu->getMenuBarNames();
        const int index = names.indexOf (text (group, "Title"));
        if (index < 0)
            return false;
        const auto popup = menu->getMenuForIndex (index, names[index]);
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            if (it.getItem().text == text (group, item))
            {
                menu->menuItemSelected (it.getItem().itemID, index);
                return true;
            }
        return false;
    }

    /** The progress windows of the commands just launched are left to their commands. */
    void leaveProgressWindowsAlone()
    {
        // Looks once at the components that are modal now, so it belongs after choose() and before
        // the loop runs; a progress window that opens later is not covered. Each title found is
        // kept in progressTitles for the test to compare.
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* progress = dynamic_cast<gui::ProgressWindow*> (modals.getModalComponent (i)))
            {
                progressTitles.add (progress->getName());
                driver.ignore (*progress);
            }
    }

    /** Answers the box with the button, noting first whether a progress window still shows
        behind it: a box that ends an operation comes after its progress, not over it. */
    void answerLastBox (const juce::String& button, bool& progressShown)
    {
        // Only queues the answer: the flag is written later, when the box comes up, so the
        // caller's variable has to live until the loop has run.
        driver.answer()
            .then ([&progressShown] (testsupport::ModalView&)
            {
                auto& desktop = juce::Desktop::getInstance();
                // Cleared first, then set by any visible progress window on the desktop. The
                // desktop is searched rather than the list of modals, so a window that is no
                // longer modal but still on screen counts too.
                progressShown = false;
                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (auto* progress = dynamic_cast<gui::ProgressWindow*> (desktop.getComponent (i)))
                        progressShown = progressShown || progress->isVisible();
            })
            .click (button);
    }

    /** Preset, cabinet and setup writes the unit received. */
    int unitWrites() { return framesOf (4) + framesOf (110); }

    /** Waits (bounded) for the unit's commands to end. */
    bool commandsEnded()
    {
        // Keeps messages flowing while it polls, since commands may need them to finish. After 30
        // seconds it gives up and returns false, which callers assert on.
        return testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 30000);
    }

    /** Remembers which component the next box belongs to, then clicks the button. */
    void answerBox (const juce::String& button) { menutest::answerNotingOwner (driver, attachedTo, button); }

    // A plain component of fixed size that plays the unit's window; its address is what tests
    // compare with the owner of a box.
    struct Window : juce::Component
    {
        Window() { setBounds (0, 0, 800, 600); }
    };

    // Declared before the injector and the menu, which are both given it. Members are destroyed in
    // reverse order, so the window outlives them, and the session in the base class outlives them
    // all.
    Window window;
    testsupport::InputInjector input { window };
    // Empty until openUnit() has succeeded.
    std::unique_ptr<DravonMainMenu> menu;
    // One entry for each box answered through answerBox(), in order, null for a box without an
    // owner. The pointers are compared and never followed.
    std::vector<const juce::Component*> attachedTo;
    juce::StringArray progressTitles;
    testsupport::TempFolder files;
};

// Each case sets the flag, opens a fresh unit and compares the whole menu bar, then flips the flag
// and compares the same menu object again.
TEST_F (DravonMenuTest, TheMenusFollowTheUnitAsFirstShownAndAreNotBuiltAgain)
{
    struct Case
    {
        std::string model;
        bool downgradeFlag;
        const char* firmware; // the Firmware menu's items, empty: no Firmware menu
    };
    // With the flag, tessel gains Downgrade between InstallFromPackage and FactoryReset. The flag
    // alone is not enough: orvel has it set and still gets no such item.
    const Case cases[] = {
        { "tessel", false, "Upgrade,InstallFromPackage,FactoryReset" },
        { "tessel", true, "Upgrade,InstallFromPackage,Downgrade,FactoryReset" },
        { "lunet", true, "Upgrade,InstallFromPackage,Downgrade,FactoryReset" },
        { "orvel", true, "Upgrade,InstallFromPackage,FactoryReset" },  // neither Lunet nor Tessel
        { "zp110", true, "Upgrade,InstallFromPackage" },               // no factory-reset data for it
        { "lyrel", true, "" },                                         // type 14: no firmware update, no factory data
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model + (c.downgradeFlag ? " with the flag" : ""));
        auto& flags = environment.getGui().getFeatureFlags();
        // Set or removed explicitly in every round, because the previous round left the flag
        // flipped. It has to be in place before the menu is first shown.
        if (c.downgradeFlag)
            flags.set (DravonMainMenu::downgradeFeatureFlag);
        else
            flags.remove (DravonMainMenu::downgradeFeatureFlag);
        // The menu was built on *session, so it goes first; the other order would leave it for a
        // moment with a session that no longer exists.
        menu.reset();
        session.reset();
        ASSERT_TRUE (openUnit (c.model));

        juce::String expected = text (DravonMainMenu::editGroup, "Title") + "[" + text (DravonMainMenu::editGroup, "Setup") + "] "
                                + text (DravonMainMenu::backupGroup, "Title") + "[" + text (DravonMainMenu::backupGroup, "Full") + ","
                                + text (DravonMainMenu::backupGroup, "Load") + "]";
        // An empty list means that the whole Firmware menu is absent, title included, rather than
        // present as "Title[]".
        if (juce::String (c.firmware).isNotEmpty())
        {
            juce::StringArray items;
            // "Upgrade,InstallFromPackage" splits at the comma into two ids, each looked up as a
            // menu text and joined again in the same order.
            for (const auto& id : juce::StringArray::fromTokens (c.firmware, ",", {}))
                items.add (text (DravonMainMenu::firmwareGroup, id.toRawUTF8()));
            expected << " " << text (DravonMainMenu::firmwareGroup, "Title") << "[" << items.joinIntoString (",") << "]";
        }
        EXPECT_EQ (describe (*menu), expected);

        // A flag changed after the first display changes nothing.
        if (c.downgradeFlag)
            flags.remove (DravonMainMenu::downgradeFeatureFlag);
        else
            flags.set (DravonMainMenu::downgradeFeatureFlag);
        // A menu built anew here would differ: the first case, tessel without the flag, would now
        // list Downgrade.
        EXPECT_EQ (describe (*menu), expected);
    }
}

// Runs Load twice, first cancelling the chooser and then picking a file that cannot be restored,
// to show that the pick itself moves the backup folder and not a successful restore.
TEST_F (DravonMenuTest, LoadStartsInTheBackupFolderAndRemembersTheChosenFilesFolderEvenWhenTheRestoreFails)
{
    ASSERT_TRUE (openUnit ("tessel"));
    auto& environment = common::RuntimeEnvironment::instance();
    const auto backupFolder = environment.getBackupDirectory();
    const auto elsewhere = files.getFolder().getChildFile ("old backups");
    // A folder other than the backup folder, so that a change of the remembered one can be seen.
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto broken = elsewhere.getChildFile ("broken.vxtb");
    ASSERT_TRUE (broken.replaceWithText ("not a signed backup"));

    // Cancelled: nothing changes.
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        auto* browser = view.findFileBrowser();
        // A failed ASSERT leaves only this lambda, not the test; it is here so that the lines
        // below never use a null browser.
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), backupFolder);
        // The test creates none of these files, so the names have to decide: the ending counts in
        // small or capital letters, and other endings are refused.
        EXPECT_TRUE (browser->isFileSuitable (backupFolder.getChildFile ("unit.vxtb")));
        EXPECT_TRUE (browser->isFileSuitable (backupFolder.getChildFile ("unit.VXTB")));
        EXPECT_FALSE (browser->isFileSuitable (backupFolder.getChildFile ("unit.klb.zip")));
        EXPECT_FALSE (browser->isFileSuitable (backupFolder.getChildFile ("unit.txt")));
    }).cancelFileChooser();
    // The chooser's answer is scripted before the pick, so it is ready even if the chooser opens
    // within choose().
    ASSERT_TRUE (choose (DravonMainMenu::backupGroup, "Load"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/DravonBackup/LoadBackupFile", "Title"));
    EXPECT_EQ (environment.getBackupDirectory(), backupFolder);
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());

    // A file that is no signed backup: both questions answered, the restore fails, the folder stays chosen.
    const int sentBefore = unitWrites();
    driver.answer().pickFile (broken);
    ASSERT_TRUE (choose (DravonMainMenu::backupGroup, "Load"));
    // After the chooser come two questions and the closing box, so three answers are queued in
    // that order before the loop runs.
    answerBox (word ("Yes"));
    answerBox (word ("Yes"));
    bool progressBehindTheEnd = true;
    answerLastBox (word ("Ok"), progressBehindTheEnd);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    ASSERT_TRUE (commandsEnded());
    EXPECT_FALSE (progressBehindTheEnd) << "the failure is told once the progress window has gone";

    // The restore ended as it began, before its progress could show.
    EXPECT_TRUE (progressTitles.isEmpty()) << progressTitles.joinIntoString (", ");
    const auto& records = driver.getRecords();
    // The index below counts back from the end: closing box, second question, first question. With
    // the cancelled and the used chooser before them there are five records, so size - 3 is 2, the
    // first question.
    ASSERT_GE (records.size(), 4u);
    const auto& firstQuestion = records[records.size() - 3];
    EXPECT_EQ (firstQuestion.title, text ("Dialogs/LoadBackup", "LoadTitle"));
    EXPECT_EQ (firstQuestion.message, common::UserMessageAccessor ("Dialogs/LoadBackup") ("ConfirmBackupLoading", unit().getHardwareDescription().name,
                                                                                        unit().getHardwareDescription().channelSerial));
    EXPECT_EQ (environment.getBackupDirectoryPath(), elsewhere.getFullPathName());
    EXPECT_EQ (unitWrites(), sentBefore) << "nothing reached the unit";
}

// Checks Upgrade on a unit at 4.5, first with no newer package to find and then with one at 4.6.
TEST_F (DravonMenuTest, UpgradeAsksFirstAndSaysSoOverTheUnitWindowAtItsOwnSizeWhenNothingIsNewer)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 5));

    // Nothing newer in the firmware folder: the box speaks over the unit's window, where the
    // user asked, drawn at the desktop's scale.
    float scale = 0.0f;
    // Scripted by hand instead of through answerBox(), because the scale too has to be read while
    // the box is still up.
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            const auto* alert = dynamic_cast<gui::AlertWindow*> (&view.getComponent());
            attachedTo.push_back (alert == nullptr ? nullptr : alert->getOptions().associatedComponent);
            scale = view.getComponent().getDesktopScaleFactor();
        })
        .click (word ("Ok"));
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "Upgrade"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/FirmwareUpgrade/NoNewFirmware", "Title"));
    EXPECT_EQ (driver.getRecords().back().message, text ("Dialogs/FirmwareUpgrade/NoNewFirmware", "Message"));
    ASSERT_EQ (attachedTo.size(), 1u);
    EXPECT_EQ (attachedTo[0], &window);
    EXPECT_FLOAT_EQ (scale, juce::Desktop::getInstance().getGlobalScaleFactor());

    // A newer package: the user is asked before anything is sent.
    PackageSpec spec;
    // 4.6 is above the unit's 4.5, so this time Upgrade has something to offer. The package is
    // written only now, as the first half needs a folder without it.
    spec.version = { 4, 6 };
    writePackage (remote::FirmwareUpdateManager::getDefaultFirmwareFolder(), "newer.vxfc", spec);
    driver.answer().click (word ("No"));
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "Upgrade"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/FirmwareUpgrade/Confirm", "Title"));
    // After a No, neither a programmed part nor a running command may be left on the unit.
    EXPECT_TRUE (sim().getFirmwareReceiver().getProgrammedParts().empty());
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());
}

TEST_F (DravonMenuTest, InstallFromPackageStartsOnTheDesktopAndInstallsTheChosenPackageWithoutAQuestion)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 5));
    PackageSpec spec;
    // The same version as the unit's, 4.5 on 4.5: a package chosen by hand is installed without
    // having to be newer.
    spec.version = { 4, 5 };
    const auto package = writePackage (files.getFolder(), "chosen.vxfc", spec);

    driver.answer()
        .then ([] (testsupport::ModalView& view)
        {
            auto* browser = view.findFileBrowser();
            ASSERT_NE (browser, nullptr);
            EXPECT_EQ (browser->getRoot(), desktopOrHome());
            EXPECT_TRUE (browser->isFileSuitable (juce::File ("/x/a.vxfc")));
            EXPECT_TRUE (browser->isFileSuitable (juce::File ("/x/a.vxf")));
            EXPECT_FALSE (browser->isFileSuitable (juce::File ("/x/a.kfu")));
        })
        .pickFile (package);
    // The expected progress title below relies on the chooser being answered and the install
    // started within this call, so that the progress window is already modal when the next line
    // looks for it.
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "InstallFromPackage"));
    leaveProgressWindowsAlone();
    // Starts as true, so the check below passes only if the closing box came and found no visible
    // progress window.
    bool progressBehindTheEnd = true;
    answerLastBox (word ("Ok"), progressBehindTheEnd);
    ASSERT_TRUE (driver.runUntilAnswered (60000));
    ASSERT_TRUE (commandsEnded());
    EXPECT_FALSE (progressBehindTheEnd) << "the end is told once the progress window has gone";

    EXPECT_EQ (progressTitles, juce::StringArray (text ("Dialogs/FirmwareUpgrade/Progress", "Title")));
    ASSERT_EQ (driver.getRecords().size(), 2u) << "the chooser, then the closing message: no question";
    EXPECT_EQ (driver.getRecords()[1].message, text ("Dialogs/FirmwareUpgrade/Done", "Message"));
    // One programmed part proves that the package reached the simulated unit, not merely that the
    // closing message was shown.
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 1u);
}

TEST_F (DravonMenuTest, ABrokenPackageIsReportedOverTheWindowAndNothingIsSent)
{
    ASSERT_TRUE (openUnit ("tessel", 4, 5));
    const auto broken = files.getFolder().getChildFile ("broken.vxf");
    ASSERT_TRUE (broken.replaceWithText ("no package at all"));
    // The same file is opened directly to obtain the reader's own error text, which the box has to
    // repeat. The expected message therefore follows the reader instead of a fixed wording.
    dravon::FirmwarePackage reference (broken);
    const auto error = reference.open();
    ASSERT_TRUE (error.failed());

    // Both answers are queued before the pick, as the error box can follow the chooser at once.
    driver.answer().pickFile (broken);
    answerBox (word ("OK"));
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "InstallFromPackage"));
    ASSERT_TRUE (driver.runUntilAnswered());

    ASSERT_EQ (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[1].title, text ("Dialogs/UpdateFirmwareFromPackage", "Title"));
    EXPECT_EQ (driver.getRecords()[1].message, common::UserMessageAccessor ("Dialogs/UpdateFirmwareFromPackage") ("InvalidPackage", error.getErrorMessage()));
    ASSERT_EQ (attachedTo.size(), 1u);
    EXPECT_EQ (attachedTo[0], &window);
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());
    EXPECT_TRUE (sim().getFirmwareReceiver().getProgrammedParts().empty());

    // Cancelling the chooser ends the action without a word.
    driver.answer().cancelFileChooser();
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "InstallFromPackage"));
    ASSERT_TRUE (driver.runUntilAnswered());
    // The first half left two records, chooser and error box; the cancelled chooser makes three. A
    // further box would have made four.
    EXPECT_EQ (driver.getRecords().size(), 3u);
}

TEST_F (DravonMenuTest, FactoryResetRunsTheResetWithItsOwnQuestions)
{
    ASSERT_TRUE (openUnit ("tessel"));
    const int sentBefore = unitWrites();
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "FactoryReset"));
    // Queued after the pick but before the loop runs. A single No has to be enough to end the
    // reset, as no second answer is there.
    answerBox (word ("No"));
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    ASSERT_TRUE (commandsEnded());

    EXPECT_TRUE (progressTitles.isEmpty()) << "no progress for a No";
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, text ("Dialogs/LoadBackup", "ResetTitle"));
    // The question names the unit by name and serial, so the expected text is filled from the same
    // hardware description.
    EXPECT_EQ (driver.getRecords()[0].message, common::UserMessageAccessor ("Dialogs/LoadBackup") ("ConfirmReset", unit().getHardwareDescription().name,
                                                                                                 unit().getHardwareDescription().channelSerial));
    EXPECT_EQ (unitWrites(), sentBefore) << "nothing reached the unit";
}

/** A load and a factory reset ask before they show any progress: no window waits at 0 % behind
    their questions (a second entry in the task bar), none comes for a No, and the progress
    comes once the user said the last Yes. */
TEST_F (DravonMenuTest, LoadAndResetShowTheirProgressWindowOnlyAfterTheUserSaidYes)
{
    ASSERT_TRUE (openUnit ("tessel"));
    const auto broken = files.getFolder().getChildFile ("broken.vxtb");
    ASSERT_TRUE (broken.replaceWithText ("not a signed backup"));
    const auto loadTitle = text ("Dialogs/LoadBackup", "LoadTitle");
    const auto resetTitle = text ("Dialogs/LoadBackup", "ResetTitle");

    // One run of a command: the buttons to press, one for each box, and the trace they should
    // leave. The file chooser of a Load is in neither, as it is answered separately.
    struct Case
    {
        const char* item;
        juce::StringArray answers;
        juce::String expected; // what came, in order
        bool writes;
    };
    // In the last case the trace has four entries for three answers: two questions, the progress
    // window, which uses up no answer, and the closing box. It is also the only case in which the
    // unit is written to.
    const Case cases[] = {
        { "Load", { word ("No") }, "box " + loadTitle, false },
        { "Load", { word ("Yes"), word ("No") }, "box " + loadTitle + " | box " + loadTitle, false },
        // The file is no signed backup: the restore ends as it begins, its failure told alone.
        { "Load", { word ("Yes"), word ("Yes"), word ("Ok") }, "box " + loadTitle + " | box " + loadTitle + " | box " + loadTitle, false },
        { "FactoryReset", { word ("No") }, "box " + resetTitle, false },
        { "FactoryReset", { word ("Yes"), word ("No") }, "box " + resetTitle + " | box " + resetTitle, false },
        { "FactoryReset", { word ("Yes"), word ("Yes"), word ("Ok") },
          "box " + resetTitle + " | box " + resetTitle + " | progress " + resetTitle + " | box " + resetTitle, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.item) + ": " + c.answers.joinIntoString (", "));
        const int sentBefore = unitWrites();
        juce::StringArray came, shownWithBoxes;
        int answered = 0;
        // Held in a std::function so that the handler can queue itself again by name. It captures
        // by reference, so the handler and the counters have to live until the loop below has
        // finished.
        std::function<void (testsupport::ModalView&)> user = [&] (testsupport::ModalView& view)
        {
            if (dynamic_cast<gui::ProgressWindow*> (&view.getComponent()) != nullptr)
            {
                // A progress window is noted and left to its command. As it has taken the queued
                // answer, the handler is queued again for the box that follows, and the answer
                // counter stays where it is.
                came.add ("progress " + view.getTitle());
                driver.ignore (view.getComponent());
                driver.answer().then (user);
                return;
            }
            came.add ("box " + view.getTitle());
            // Gathered while the box is up, since a progress window behind it could be gone by the
            // end of the run. The list has to stay empty over the whole case.
            shownWithBoxes.addArray (orrinettest::visibleProgressWindowNames());
            // The next answer is queued before the click, as the click may open the next box.
            // After the last button nothing is queued, otherwise the run would wait for a box that
            // never comes.
            const auto button = c.answers[answered++];
            if (answered < c.answers.size())
                driver.answer().then (user);
            view.click (button);
        };

        // A Load begins with the file chooser, so its answer has to be queued ahead of the
        // handler; a reset goes straight to its question.
        const bool load = juce::String (c.item) == "Load";
        if (load)
            driver.answer().pickFile (broken);
        driver.answer().then (user);
        ASSERT_TRUE (choose (load ? DravonMainMenu::backupGroup : DravonMainMenu::firmwareGroup, c.item));
        ASSERT_TRUE (driver.runUntilAnswered (30000));
        // Waiting for the commands first makes the write count final and gives a progress window
        // the time to close before it is looked for.
        ASSERT_TRUE (commandsEnded());

        EXPECT_EQ (came.joinIntoString (" | "), c.expected);
        EXPECT_TRUE (shownWithBoxes.isEmpty()) << "shown with a box: " << shownWithBoxes.joinIntoString (", ");
        EXPECT_TRUE (orrinettest::visibleProgressWindowNames().isEmpty()) << "left behind";
        // Only a change in the count matters, not its size: it has to differ after the confirmed
        // reset and stay equal in the other cases.
        EXPECT_EQ (unitWrites() != sentBefore, c.writes);
    }
}

TEST_F (DravonMenuTest, DowngradeLooksForTheVersion3FilesInTheLegacyFirmwareFolder)
{
    // Set before the unit is opened, because the menu keeps the items it had when first shown;
    // without the flag choose() would find no Downgrade.
    environment.getGui().getFeatureFlags().set (DravonMainMenu::downgradeFeatureFlag);
    ASSERT_TRUE (openUnit ("lunet"));
    const common::UserMessageAccessor texts ("Dialogs/FirmwareUpgrade/From4To3");

    // Without the files: said over the window.
    answerBox (word ("Ok"));
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "Downgrade"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, texts ("Title"));
    EXPECT_EQ (driver.getRecords().back().message, texts ("MissingFiles"));
    ASSERT_EQ (attachedTo.size(), 1u);
    EXPECT_EQ (attachedTo[0], &window);

    // With them in "Legacy" of the firmware folder, the downgrade goes on to its next question.
    const auto legacy = common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware").getChildFile ("Legacy");
    ASSERT_TRUE (legacy.createDirectory());
    // The names come from the upgrade manager itself, for this unit and minors 29 and 32. The
    // content is just "v3", so reaching the next question shows that the files are found by name,
    // not that they hold usable firmware.
    for (const int minor : { 29, 32 })
        ASSERT_TRUE (legacy.getChildFile (remote::Firmware3To4UpgradeManager::legacyFirmwareFileName (unit(), minor)).replaceWithText ("v3"));
    // A No here stops the downgrade at the question about the missing backup, before any part is
    // programmed.
    answerBox (word ("No"));
    ASSERT_TRUE (choose (DravonMainMenu::firmwareGroup, "Downgrade"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().message, texts ("BackupFileMissing"));
    // The list still holds the owner from the first half, so the latest box is the last entry.
    EXPECT_EQ (attachedTo.back(), &window);
    EXPECT_TRUE (sim().getFirmwareReceiver().getProgrammedParts().empty());
}

TEST_F (DravonMenuTest, SetupAndFullBackupOpenTheirDialogs)
{
    ASSERT_TRUE (openUnit ("tessel"));
    // Done before either dialog is opened; the other tests here work without this step.
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));

    driver.answer().click ("Close");
    ASSERT_TRUE (choose (DravonMainMenu::editGroup, "Setup"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, text (vx::UnitSetupDialog::messageGroup, "Title"));

    // Cancelling the chooser has to end the backup: the search below, which includes subfolders,
    // must find no file.
    driver.answer().cancelFileChooser();
    ASSERT_TRUE (choose (DravonMainMenu::backupGroup, "Full"));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, text ("Dialogs/DravonBackup/SaveBackupFile", "Title"));
    EXPECT_TRUE (common::RuntimeEnvironment::instance().getBackupDirectory().findChildFiles (juce::File::findFiles, true).isEmpty());
    // A dialog may close only once messages have run, so up to 5 seconds are allowed for the last
    // modal to go before the fixture is torn down.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000));
}
} // namespace
