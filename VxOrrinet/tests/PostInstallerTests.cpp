/*
 * Runs a post-installer against temporary source, presets and desktop folders, and checks what it
 * copies, logs, tells the user and records. A test lays out files, calls start() for each
 * simulated launch, then compares folder contents and log lines with what it expects. The
 * configuration outlives the installers, so what one start writes there decides whether the next
 * one copies or skips. Version, folders and the user's problem list come from process-wide
 * singletons, which is why the fixture and its helpers set them to known states before use.
 */
#include "SessionTestEnvironment.h"

#include "LogLines.h"

#include <VxOrrinet/PostInstaller.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserFileProblems.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using remote::PostInstaller;

using orrinettest::LogLines;

/** Collects what the program tells the user of the files it cannot use, while it lives. */
struct ToldProblems
{
    // Clears what earlier code left in the singleton before it installs the teller, so told holds
    // reports from this object's lifetime. The teller captures this, so the object has to stay at
    // one address while it is registered.
    ToldProblems()
    {
        auto& problems = common::UserFileProblems::instance();
        problems.reset();
        problems.setTeller ([this] (const auto& some) { told.insert (told.end(), some.begin(), some.end()); });
    }
    // Resets the shared singleton whichever object registered last. Two of these must therefore
    // not overlap: destroying the older one would also disconnect the newer one.
    ~ToldProblems() { common::UserFileProblems::instance().reset(); }

    // Problems in the order they were reported, appended across calls; empty means that nothing
    // was told.
    std::vector<common::UserFileProblems::Problem> told;
};

// Gives a test one shipped firmware, one shipped preset, an existing desktop folder and version
// 2.1.0. Tests that need another set of presets delete the shipped folder first; the ones that
// just add files still ship clean.kop too.
struct PostInstallerTest : ::testing::Test
{
    PostInstallerTest()
    {
        source.getChildFile ("Firmware").createDirectory();
        source.getChildFile ("Firmware/orvel.fwp").replaceWithText ("firmware");
        source.getChildFile ("Presets").createDirectory();
        source.getChildFile ("Presets/clean.kop").replaceWithText ("<preset/>");
        // The version lives in a singleton and some tests raise it to 2.2.0, so it is set again
        // here. Otherwise the outcome of a test could depend on which one ran before it in the
        // same process.
        common::RuntimeEnvironment::instance().setVersion ({ 2, 1, 0 });
        common::RuntimeEnvironment::instance().setVersionSuffix ({});
        desktop.createDirectory();
    }

    /** One start of the application: a post-installer reads and then writes the configuration. */
    bool start()
    {
        // A fresh installer per call means that nothing is remembered in memory between starts;
        // the configuration and the files on disk are what carries over.
        PostInstaller installer (source);
        // Keeps the fallback for presets inside the temporary folder, so that a test cannot drop
        // files on the real desktop.
        installer.setDesktopFolder (desktop);
        // The result is taken before the configuration is written. The write still happens after a
        // failed run, which is how a test can read the recorded failure.
        const bool done = installer.run (&configuration);
        installer.observe (common::ConfigurationNeedUpdateEvent { configuration });
        return done;
    }

    using Files = std::map<std::string, std::string>;

    /** Writes these files, by their path below the folder, with their text. */
    static void write (const juce::File& folder, const Files& files)
    {
        // Adds to the folder or overwrites in it; files that are not named stay as they are. Tests
        // use this both to lay out a folder and to imitate later edits by the user.
        for (const auto& [path, text] : files)
        {
            const auto file = folder.getChildFile (path);
            // A failed assertion here returns from this helper and marks the test as failed, but
            // the calling test goes on with its next line.
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << path;
            ASSERT_TRUE (file.replaceWithText (text)) << path;
        }
    }

    /** Every file below the folder, hidden ones too, by its path below it, with its text. */
    static Files filesUnder (const juce::File& folder)
    {
        Files files;
        // The search flags do not exclude hidden files, so leftover temporaries show up. Comparing
        // the whole map then catches extra files, missing files, changed text and names in another
        // case; empty folders do not appear.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
            files[file.getRelativePathFrom (folder).toStdString()] = file.loadFileAsString().toStdString();
        return files;
    }

    juce::File firmwareFolder() const { return common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware"); }
    // Builds the path by name, so the folder may not exist yet. Tests rely on that to put
    // something else in its place or to close its parent.
    juce::File presetsFolder() const { return juce::File (common::RuntimeEnvironment::instance().getCompanyDocumentsFolder()).getChildFile ("Presets"); }

    // Declared first because source and desktop are initialised from it, and members are
    // initialised in order of declaration.
    orrinettest::SessionTestEnvironment environment;
    juce::File source = environment.getTemp().getFolder().getChildFile ("install");
    juce::File desktop = environment.getTemp().getFolder().getChildFile ("Desktop");
    // Shared by every start() of one test: it plays the part of the saved settings between
    // launches.
    common::ConfigurationFile configuration { "orrinet" };
    LogLines log;
};

// A skipped run also returns true, so the return value cannot show whether copying took place.
// Deleting the firmware between the starts does: a second copy would bring it back.
TEST_F (PostInstallerTest, TheFirstRunCopiesAndASecondRunOfTheSameVersionDoesNot)
{
    ASSERT_TRUE (start());
    EXPECT_TRUE (firmwareFolder().getChildFile ("orvel.fwp").existsAsFile());
    EXPECT_TRUE (presetsFolder().getChildFile ("clean.kop").existsAsFile());
    // Compares the complete list, so an additional information line or another order fails as
    // well.
    EXPECT_EQ (log.information(),
               juce::StringArray ("Starting post-installer from " + source.getFullPathName(), "Copying firmwares to " + firmwareFolder().getFullPathName(),
                                  "Copying presets to " + presetsFolder().getFullPathName(), "Post-installer done"));

    const auto& section = configuration.getSection (PostInstaller::sectionName);
    // The fallback passed to getValue differs from the expected value, so a missing entry cannot
    // pass as a recorded one.
    EXPECT_EQ (section.getValue<int> ("InstallDone", 0), 1);
    EXPECT_EQ (section.getValue<juce::String> ("SourceFolder", {}), source.getFullPathName());
    // Getting the fallback "x" back shows that no folder text is recorded. That matters because a
    // folder recorded here makes a later start copy again, as the next test shows.
    EXPECT_EQ (section.getValue<juce::String> ("InstallFolder", "x"), "x") << "written empty";
    EXPECT_EQ (section.getValue<juce::String> ("Version", {}), "2.1.0");

    firmwareFolder().getChildFile ("orvel.fwp").deleteFile();
    log.clear();
    ASSERT_TRUE (start());
    EXPECT_FALSE (firmwareFolder().getChildFile ("orvel.fwp").exists()) << "nothing copied";
    EXPECT_TRUE (log.information().isEmpty());
}

// Tries the two triggers one at a time. First the version goes from 2.1.0 to 2.2.0; then, with
// 2.2.0 already recorded, text in InstallFolder alone has to cause the copy.
TEST_F (PostInstallerTest, ANewVersionOrAnInstallFolderRunsAgain)
{
    ASSERT_TRUE (start());
    firmwareFolder().getChildFile ("orvel.fwp").deleteFile();
    common::RuntimeEnvironment::instance().setVersion ({ 2, 2, 0 });
    ASSERT_TRUE (start());
    EXPECT_TRUE (firmwareFolder().getChildFile ("orvel.fwp").existsAsFile());

    firmwareFolder().getChildFile ("orvel.fwp").deleteFile();
    // The old content goes first, so that the added text is the whole value of the element.
    configuration.getSection (PostInstaller::sectionName).getElement ("InstallFolder").deleteAllChildElements();
    configuration.getSection (PostInstaller::sectionName).getElement ("InstallFolder").addTextElement (source.getFullPathName());
    ASSERT_TRUE (start());
    EXPECT_TRUE (firmwareFolder().getChildFile ("orvel.fwp").existsAsFile());
}

TEST_F (PostInstallerTest, ANewVersionBringsBackTheShippedPresetsTheUserLacksAndLeavesTheOnesTheUserHas)
{
    // Removes the fixture's clean.kop, so that the four presets written next are the complete
    // shipped set.
    source.getChildFile ("Presets").deleteRecursively();
    write (source.getChildFile ("Presets"), { { "Room Lead.kop", "shipped lead" },
                                              { "Studio Clean.kop", "shipped clean" },
                                              { "Factory/Arcade Crunch.kop", "shipped crunch" },
                                              { "Factory/Solo.kop", "shipped solo" } });
    ASSERT_TRUE (start());
    ASSERT_EQ (filesUnder (presetsFolder()).size(), 4u);

    // Since then the user edited two, deleted one, renamed one in other case and saved one.
    write (presetsFolder(), { { "Room Lead.kop", "my lead" }, { "Factory/Arcade Crunch.kop", "my crunch" }, { "Mine.kop", "mine" } });
    ASSERT_TRUE (presetsFolder().getChildFile ("Studio Clean.kop").deleteFile());
    // On a file system that tells case apart, Factory/Solo.kop no longer exists after this. A
    // lookup by exact name would take the preset for missing and put a second copy beside
    // solo.kop.
    ASSERT_TRUE (presetsFolder().getChildFile ("Factory/Solo.kop").moveFileTo (presetsFolder().getChildFile ("Factory/solo.kop")));

    // The next version ships other bytes, one preset more and other firmware.
    write (source.getChildFile ("Presets"), { { "Room Lead.kop", "shipped lead 2" },
                                              { "Studio Clean.kop", "shipped clean 2" },
                                              { "Factory/Arcade Crunch.kop", "shipped crunch 2" },
                                              { "Factory/Solo.kop", "shipped solo 2" },
                                              { "Factory/New Drive.kop", "shipped drive 2" } });
    write (source.getChildFile ("Firmware"), { { "orvel.fwp", "firmware 2" } });
    common::RuntimeEnvironment::instance().setVersion ({ 2, 2, 0 });
    log.clear();
    ASSERT_TRUE (start());

    // Four files after the first start, less the deleted one, plus Mine.kop, make four; Studio
    // Clean and New Drive then bring it to six. The two new arrivals carry the second version's
    // text, while solo.kop keeps the first version's because it counts as a preset the user has.
    EXPECT_EQ (filesUnder (presetsFolder()), (Files { { "Room Lead.kop", "my lead" },
                                                      { "Studio Clean.kop", "shipped clean 2" },
                                                      { "Mine.kop", "mine" },
                                                      { "Factory/Arcade Crunch.kop", "my crunch" },
                                                      { "Factory/solo.kop", "shipped solo" },
                                                      { "Factory/New Drive.kop", "shipped drive 2" } }));
    // Firmware follows the opposite rule to presets: a file that is already there is replaced.
    EXPECT_EQ (filesUnder (firmwareFolder()), (Files { { "orvel.fwp", "firmware 2" } })) << "the firmware is the new version's";
    EXPECT_EQ (log.information(),
               juce::StringArray ("Starting post-installer from " + source.getFullPathName(), "Copying firmwares to " + firmwareFolder().getFullPathName(),
                                  "Copying presets to " + presetsFolder().getFullPathName(), "Post-installer done"));
    EXPECT_FALSE (log.contains (common::Logger::Warning, {}));
    EXPECT_FALSE (log.contains (common::Logger::Error, {}));
    const auto& section = configuration.getSection (PostInstaller::sectionName);
    EXPECT_EQ (section.getValue<int> ("InstallDone", 0), 1);
    EXPECT_EQ (section.getValue<juce::String> ("Version", {}), "2.2.0");
}

TEST_F (PostInstallerTest, AFolderOfTheUsersNamedInOtherCaseTakesTheShippedPresetsItLacks)
{
    source.getChildFile ("Presets").deleteRecursively();
    write (source.getChildFile ("Presets"), { { "Factory/Solo.kop", "shipped solo" }, { "Factory/Arcade Crunch.kop", "shipped crunch" } });
    write (presetsFolder(), { { "factory/SOLO.KOP", "my solo" } });

    ASSERT_TRUE (start());
    EXPECT_EQ (filesUnder (presetsFolder()), (Files { { "factory/SOLO.KOP", "my solo" }, { "factory/Arcade Crunch.kop", "shipped crunch" } }));
}

TEST_F (PostInstallerTest, AShippedFolderThatAFileOfTheUsersBarsIsAFailedPresetCopyThatLeavesTheFile)
{
    source.getChildFile ("Presets").deleteRecursively();
    write (source.getChildFile ("Presets"), { { "Factory/Solo.kop", "shipped solo" }, { "Room Lead.kop", "shipped lead" } });
    // A plain file takes the name that the shipped Factory folder needs, so that folder cannot be
    // made without destroying the user's file.
    write (presetsFolder(), { { "Factory", "my notes" } });

    ASSERT_TRUE (start()) << "a preset problem does not stop the run";
    // The failure stays local: Solo.kop has nowhere to go, yet Room Lead.kop at the top level is
    // still copied.
    EXPECT_EQ (filesUnder (presetsFolder()), (Files { { "Factory", "my notes" }, { "Room Lead.kop", "shipped lead" } }));
    EXPECT_TRUE (log.contains (common::Logger::Error, "copyFolder@"));
    EXPECT_TRUE (log.contains (common::Logger::Error,
                               "Failed to copy " + source.getChildFile ("Presets").getFullPathName() + " in " + presetsFolder().getFullPathName()));
    EXPECT_TRUE (log.contains (common::Logger::Warning, "Failed to copy presets to " + presetsFolder().getFullPathName()));
    EXPECT_EQ (configuration.getSection (PostInstaller::sectionName).getValue<int> ("InstallDone", 0), 1);
}

/** A presets folder closed to writing (root writes in any folder: an ordinary user's test)
    does not stop the program from being used: the start goes on, and tells once which folder
    and why. The step is not recorded as done for this installation, so the next start, with
    the folder open again, copies the shipped presets the user lacks; the one after that copies
    nothing. */
TEST_F (PostInstallerTest, APresetCopyThatCannotWriteIsToldAndTriedAgainByTheNextStart)
{
    // Permission bits do not stop root, so the copy would succeed and the expectations below would
    // not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    // Held by pointer so that the collector can be replaced between two starts of the same test.
    auto problems = std::make_unique<ToldProblems>();
    // Refers into the first collector, so it must not be read once that one is destroyed; the
    // later check goes through problems->told.
    const auto& told = problems->told;
    write (source.getChildFile ("Presets"), { { "Factory/Solo.kop", "shipped solo" } });
    write (presetsFolder(), { { "Factory/Mine.kop", "mine" } });
    const auto folder = presetsFolder().getFullPathName();

    // Closes the top folder alone. Its Factory subfolder stays writable, so Solo.kop gets through
    // while clean.kop, which belongs at the top, does not: that is the one preset counted in the
    // reason below.
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0555), 0);
    const bool done = start();
    // Reopened before the result is checked, so that a failing expectation does not leave a closed
    // folder behind for the cleanup or the next start.
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0755), 0);
    EXPECT_TRUE (done) << "the program is used all the same";
    EXPECT_TRUE (firmwareFolder().getChildFile ("orvel.fwp").existsAsFile());
    EXPECT_EQ (filesUnder (presetsFolder()), (Files { { "Factory/Mine.kop", "mine" }, { "Factory/Solo.kop", "shipped solo" } }))
        << "what could be copied is";
    EXPECT_TRUE (log.contains (common::Logger::Warning, "Failed to copy presets to " + folder));
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].file, presetsFolder());
    EXPECT_EQ (told[0].access, common::UserFileProblems::Access::write);
    EXPECT_EQ (told[0].reason, "Permission denied in the folder " + folder + "; 1 shipped preset was not copied, a later start tries again");

    // The one before lets go of the teller first.
    problems.reset();
    // Assigning the new collector without the reset above would construct it first and then
    // destroy the old one, whose destructor would remove the new teller.
    problems = std::make_unique<ToldProblems>();
    log.clear();
    // The version has not changed, so this copy comes from the unfinished preset step. It adds
    // clean.kop and leaves the two files that are already there.
    ASSERT_TRUE (start());
    EXPECT_EQ (filesUnder (presetsFolder()),
               (Files { { "clean.kop", "<preset/>" }, { "Factory/Mine.kop", "mine" }, { "Factory/Solo.kop", "shipped solo" } }));
    EXPECT_TRUE (log.information().contains ("Post-installer done"));
    EXPECT_FALSE (log.contains (common::Logger::Warning, {}));
    EXPECT_TRUE (problems->told.empty());

    log.clear();
    // An empty log shows that the successful retry was recorded and ended the retries.
    ASSERT_TRUE (start());
    EXPECT_TRUE (log.information().isEmpty()) << "skipped: " << log.information().joinIntoString ("\n");
    problems.reset();
}

/** Neither the presets folder nor the desktop can be made (their folders closed to writing):
    told as well, and tried again by the next start. */
TEST_F (PostInstallerTest, PresetsThatFindNoFolderAtAllAreToldAndTriedAgain)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    auto problems = std::make_unique<ToldProblems>();
    const auto& told = problems->told;
    const auto company = presetsFolder().getParentDirectory();
    ASSERT_TRUE (company.createDirectory().wasOk());
    // The fixture has already made the desktop folder, which would accept the presets. It is
    // removed and pointed below a folder that is about to be closed.
    ASSERT_TRUE (desktop.deleteRecursively());
    const auto desktopParent = desktop.getParentDirectory().getChildFile ("closed");
    ASSERT_TRUE (desktopParent.createDirectory().wasOk());
    desktop = desktopParent.getChildFile ("Desktop");

    // The parents are closed, not the targets: creating a folder needs write permission in the one
    // that holds it.
    ASSERT_EQ (::chmod (company.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (::chmod (desktopParent.getFullPathName().toRawUTF8(), 0555), 0);
    const bool done = start();
    ::chmod (company.getFullPathName().toRawUTF8(), 0755);
    ::chmod (desktopParent.getFullPathName().toRawUTF8(), 0755);
    EXPECT_TRUE (done);
    // Two places fail but one problem is told, and it names the second. The count in its reason is
    // 1 because the fixture's clean.kop is the sole shipped preset here.
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].file, desktop) << "the last place tried";
    EXPECT_EQ (told[0].reason, "Permission denied in the folder " + desktopParent.getFullPathName()
                                   + "; 1 shipped preset was not copied, a later start tries again");

    log.clear();
    // Both places can be made by now; the preset goes to the presets folder because the desktop is
    // the fallback.
    ASSERT_TRUE (start());
    EXPECT_TRUE (presetsFolder().getChildFile ("clean.kop").existsAsFile()) << "copied once the folder can be made";
    problems.reset();
}

/** A copy ended midway (the program killed) leaves the hidden file it was writing beside the
    preset. The next copy removes what it made so, and only that: the hidden files named as its
    own temporaries are named for the presets it ships; anything else stays. */
TEST_F (PostInstallerTest, TheNextCopyRemovesTheTemporariesAnEndedOneLeftAndNothingElse)
{
    write (source.getChildFile ("Presets"), { { "Factory/Solo.kop", "shipped solo" }, { "Room9.kop", "shipped room" } });
    // Near misses, each lacking one part of a temporary's name: no _temp part, a space and a word
    // after it, letters that are not hexadecimal, another extension, no leading dot, a name that
    // is not a shipped preset, and nothing after _temp.
    const Files users { { ".clean.kop", "hidden of mine" },
                        { ".clean_temp notes.kop", "mine" },
                        { ".clean_tempXYZ.kop", "mine" },
                        { ".clean_temp1a.txt", "mine" },
                        { "clean_temp1a.kop", "mine" },
                        { ".mine_temp1a.kop", "mine" },
                        { "Factory/.Solo_temp.kop", "mine" } };
    write (presetsFolder(), users);
    // These have to go. They cover a long hexadecimal ending, an ending with an underscore and a
    // number, a preset whose own name ends in a digit, and a temporary in a subfolder.
    write (presetsFolder(), { { ".clean_temp1f2e3d4c.kop", "<pre" },
                              { ".clean_temp7_2.kop", "<pr" },
                              { ".Room9_tempab3.kop", "shipped r" },
                              { "Factory/.Solo_tempffffffff.kop", "shipped" } });

    ASSERT_TRUE (start());
    // Starts from the user's files and adds the three shipped presets. A leftover temporary or a
    // lost user file makes the maps differ.
    auto expected = users;
    expected["clean.kop"] = "<preset/>";
    expected["Room9.kop"] = "shipped room";
    expected["Factory/Solo.kop"] = "shipped solo";
    EXPECT_EQ (filesUnder (presetsFolder()), expected);
    EXPECT_FALSE (log.contains (common::Logger::Warning, {}));
}

TEST_F (PostInstallerTest, PresetsGoToTheDesktopWhenTheirFolderCannotBeMade)
{
    // A file where the documents folder of the maker should be.
    const juce::File company (common::RuntimeEnvironment::instance().getCompanyDocumentsFolder());
    // The folder has to go before a file can take its name; with a file there, no Presets folder
    // can be created below it.
    company.deleteRecursively();
    company.replaceWithText ("in the way");

    ASSERT_TRUE (start());
    // The preset lies directly on the desktop, without a Presets folder around it.
    EXPECT_TRUE (desktop.getChildFile ("clean.kop").existsAsFile());
    EXPECT_TRUE (log.contains (common::Logger::Warning, "run@"));
    EXPECT_TRUE (log.contains (common::Logger::Warning, "Failed to copy presets to " + presetsFolder().getFullPathName()));
    // Presets that reached the desktop count as delivered, and the installation is recorded as
    // done.
    EXPECT_EQ (configuration.getSection (PostInstaller::sectionName).getValue<int> ("InstallDone", 0), 1);
}

// Firmware is required where presets are not: without its source folder the run returns false,
// while the preset failures in the tests above still return true.
TEST_F (PostInstallerTest, MissingFirmwareFailsTheRun)
{
    source.getChildFile ("Firmware").deleteRecursively();
    EXPECT_FALSE (start());
    EXPECT_TRUE (log.contains (common::Logger::Error, "copyFolder@"));
    EXPECT_TRUE (log.contains (common::Logger::Error, source.getChildFile ("Firmware").getFullPathName() + " not found"));
    // The fallback is 1 here, so the check passes only if a 0 was really written.
    EXPECT_EQ (configuration.getSection (PostInstaller::sectionName).getValue<int> ("InstallDone", 1), 0);
}

TEST_F (PostInstallerTest, AnUpdateThatStopsEarlyKeepsTheInstallationDoneAndIsNotRetriedForThatVersion)
{
    ASSERT_TRUE (start());

    // The next version's source lacks its firmware folder.
    source.getChildFile ("Firmware").deleteRecursively();
    common::RuntimeEnvironment::instance().setVersion ({ 2, 2, 0 });
    log.clear();
    // The same missing folder fails a first run; here InstallDone is already 1 from version 2.1.0,
    // and that keeps the result true.
    EXPECT_TRUE (start()) << "an earlier complete run still counts";
    EXPECT_TRUE (log.contains (common::Logger::Error, source.getChildFile ("Firmware").getFullPathName() + " not found"));
    EXPECT_FALSE (log.information().contains ("Post-installer done"));
    const auto& section = configuration.getSection (PostInstaller::sectionName);
    EXPECT_EQ (section.getValue<int> ("InstallDone", 0), 1);
    // The new version is recorded although its copy stopped early, and this is what makes the next
    // start skip. A preset copy that could not write behaves differently and is tried again.
    EXPECT_EQ (section.getValue<juce::String> ("Version", {}), "2.2.0");

    log.clear();
    EXPECT_TRUE (start());
    EXPECT_TRUE (log.information().isEmpty()) << "skipped: " << log.information().joinIntoString ("\n");
}

// The key is tested in turn for both recorded folders. A relative path in either has to lead to a
// new copy at an unchanged version, and not to a skip or a failure.
TEST_F (PostInstallerTest, ARecordedFolderNotWrittenAsAnAbsolutePathStillRunsTheCopy)
{
    for (const auto* key : { "InstallFolder", "SourceFolder" })
    {
        SCOPED_TRACE (key);
        // Copies in the first pass. In the second it finds everything recorded by the pass before
        // and skips, so both passes edit a configuration that would otherwise cause no copy.
        ASSERT_TRUE (start());
        firmwareFolder().getChildFile ("orvel.fwp").deleteFile();
        auto& element = configuration.getSection (PostInstaller::sectionName).getElement (key);
        element.deleteAllChildElements();
        element.addTextElement ("relative/folder");

        log.clear();
        ASSERT_TRUE (start());
        EXPECT_TRUE (firmwareFolder().getChildFile ("orvel.fwp").existsAsFile()) << "copied again";
        EXPECT_TRUE (log.information().contains ("Post-installer done"));
        const auto& section = configuration.getSection (PostInstaller::sectionName);
        // The run also repairs the record: the relative text is gone from both entries, so it does
        // not cause another copy at the following start.
        EXPECT_EQ (section.getValue<juce::String> ("InstallFolder", "x"), "x") << "written empty";
        EXPECT_EQ (section.getValue<juce::String> ("SourceFolder", {}), source.getFullPathName());
    }
}

TEST_F (PostInstallerTest, TheSourceIsTheInstalledShareFolderElseTheProgramsFolder)
{
    const auto root = environment.getTemp().getFolder().getChildFile ("prefix");
    const auto program = root.getChildFile ("bin/Orrinet");
    // Creates the bin folder along with the file. With no share folder yet, the search falls back
    // to the folder that holds the program.
    program.create();
    EXPECT_EQ (PostInstaller::findSourceFolder (program), root.getChildFile ("bin"));
    // The share folder is looked for beside bin, so prefix/bin/Orrinet leads to
    // prefix/share/orrinet, and it wins over bin as soon as it exists, even when empty.
    root.getChildFile ("share/orrinet").createDirectory();
    EXPECT_EQ (PostInstaller::findSourceFolder (program), root.getChildFile ("share/orrinet"));
}
} // namespace
