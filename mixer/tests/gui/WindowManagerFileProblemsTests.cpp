#include "../PipeWatch.h"
#include "../ScopedEnvironment.h"
#include "WindowManagerFixture.h"

#include <testsupport/Snapshot.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace wmtest;

namespace
{
/** The window manager of the fixture with a folder of its own for the note a quit leaves. */
class FileProblemsTest : public WindowManagerTest
{
protected:
    void SetUp() override
    {
        WindowManagerTest::SetUp();
        environment.set ("XDG_STATE_HOME", stateHome.getFolder().getFullPathName().toRawUTF8());
    }

    /** The box of a file problem, when one shows: its title and message. */
    static juce::String noticeOf (WindowManager& wm)
    {
        auto* notice = wm.getFileNotice();
        if (notice == nullptr || notice->getDialogWindow() == nullptr || ! notice->getDialogWindow()->isShowing())
            return {};
        return notice->getTitle() + " | " + notice->getMessage();
    }

    juce::File productFolder() const { return SaveRestore::getProductFolder (definition); }

    /** After a start that told `told`: the start goes on as a first one (the interface comes
        with no window), the mixer is opened and closed (a save) and the program quits, with no
        other box. The error stream captured since the start. */
    juce::String goOnAsAFirstStartAndQuit (GenericDialogueWindow* told)
    {
        manager->deviceAdded (nullptr);
        EXPECT_EQ (manager->getConsoleWindow(), nullptr);
        showMixerAgreeing();
        manager->closeMixerWindow();
        EXPECT_EQ (manager->getFileNotice(), told) << "told once";
        manager.reset();
        return juce::String (testing::internal::GetCapturedStderr());
    }
    juce::File stateFile() const { return juce::File (SaveRestore::getStateFilePath (definition)); }

    /** Whether the box of a file problem is drawn in the modern look: the look and feel it
        paints with, and the dark ground of the modern boxes in its corner. */
    static bool noticeIsModern (WindowManager& wm)
    {
        auto* notice = wm.getFileNotice();
        auto* window = notice != nullptr ? notice->getDialogWindow() : nullptr;
        auto* content = window != nullptr ? window->getContentComponent() : nullptr;
        if (content == nullptr)
            return false;
        const testsupport::Snapshot corner (*content, { 0, 0, 12, 12 });
        return isModern (content->getLookAndFeel())
               && corner.regionIs ({ 0, 0, 12, 12 }, juce::Colour (0xff151618), 2);
    }

    /** Bytes no parser takes for a document. */
    static juce::MemoryBlock garbage()
    {
        const unsigned char bytes[] = { 0x00, 0xff, 0x3c, 0x70, 0x72, 0x01, 0x9c, 0x3e, 0x3c, 0x00, 0x80, 0x7f };
        return juce::MemoryBlock (bytes, sizeof (bytes));
    }

    /** A well-formed state one byte over the size bound. */
    static juce::String oversized()
    {
        const juce::String head = "<presets><preset company=\"marquen ltd\" product=\"lyrel\"><device/></preset><!--";
        const juce::String tail = "--></presets>";
        const auto padding = (int) SaveRestore::maximumPresetFileSize + 1 - head.length() - tail.length();
        return head + juce::String::repeatedString ("x", padding) + tail;
    }

    testsupport::TempFolder stateHome;
    mixertest::ScopedEnvironment environment;
};
} // namespace

TEST_F (FileProblemsTest, AStateThatCannotBeWrittenIsToldOnceWhileRunningAndAtTheNextStartAfterAQuit)
{
    // A folder where the state file should be, come after the start looked: no user, root
    // included, can write it.
    const juce::File state (SaveRestore::getStateFilePath (definition));
    ASSERT_TRUE (state.getChildFile ("mine").create());
    const auto problem = state.getFullPathName() + ": a folder, not a file; it could not be read, so it was left as it is";

    auto& wm = makeManager (true, true);
    wm.deviceAdded (nullptr);
    showMixerAgreeing();
    wm.closeMixerWindow();
    EXPECT_EQ (noticeOf (wm), "STATE NOT SAVED | LYREL COULD NOT SAVE THE MIXER'S STATE:\n\n" + problem);
    auto* told = wm.getFileNotice();

    // The same failure again is not told again.
    wm.launchGuiIfConnected();
    ASSERT_NE (wm.getConsoleWindow(), nullptr);
    wm.closeMixerWindow();
    EXPECT_EQ (wm.getFileNotice(), told);

    // At the quit no box could be answered: the error stream says it, and a note for the next start.
    testing::internal::CaptureStderr();
    manager.reset();
    const auto output = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (output.contains ("the mixer's state was not saved: " + problem)) << output;
    const auto note = WindowManager::getUnsavedStateNote();
    EXPECT_TRUE (note.isAChildOf (stateHome.getFolder()));
    EXPECT_EQ (note.loadFileAsString(), problem);
    EXPECT_TRUE (state.getChildFile ("mine").existsAsFile()) << "what stood there stays";

    // Once the folder is gone, the next start tells it, once.
    ASSERT_TRUE (state.deleteRecursively());
    auto& next = makeManager (true);
    next.tellFileProblemsAtStart();
    EXPECT_EQ (noticeOf (next), "STATE NOT SAVED | THE MIXER'S STATE COULD NOT BE SAVED AT THE LAST QUIT:\n\n" + problem);
    EXPECT_FALSE (note.exists());
    auto& third = makeManager (true);
    third.tellFileProblemsAtStart();
    EXPECT_EQ (third.getFileNotice(), nullptr);
}

TEST_F (FileProblemsTest, AtStartADataFolderTheUserCannotWriteIsToldAndExplainsWhatTheLastQuitNoted)
{
    struct Case
    {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
        juce::String told;
        bool needsPermissions;
    };
    const auto product = productFolder();
    const Case cases[] = {
        { "a file where the product folder should be", [&] { product.replaceWithText ("mine"); }, [] {},
          product.getFullPathName() + ": not a folder", false },
        { "a preset folder of another's", [&] {
              juce::File (SaveRestore::getPresetPath (definition)).createDirectory();
              ::chmod (SaveRestore::getPresetPath (definition).toRawUTF8(), 0500);
          },
          [&] { ::chmod (SaveRestore::getPresetPath (definition).toRawUTF8(), 0700); },
          juce::File (SaveRestore::getPresetPath (definition)).getFullPathName() + ": Permission denied", true },
        { "a product folder of another's, its preset folder not made yet", [&] {
              product.createDirectory();
              ::chmod (product.getFullPathName().toRawUTF8(), 0500);
          },
          [&] { ::chmod (product.getFullPathName().toRawUTF8(), 0700); }, product.getFullPathName() + ": Permission denied",
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsPermissions && ::geteuid() == 0)
        {
            std::cout << "[  SKIPPED ] " << c.what << ": root writes in any folder; run as an ordinary user" << std::endl;
            continue;
        }
        product.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (product.getParentDirectory().createDirectory());
        c.block();
        const auto note = WindowManager::getUnsavedStateNote();
        ASSERT_TRUE (note.getParentDirectory().createDirectory());
        ASSERT_TRUE (note.replaceWithText ("an older failure"));

        auto& wm = makeManager (true);
        wm.tellFileProblemsAtStart();
        c.unblock();
        EXPECT_EQ (noticeOf (wm), "DATA FOLDER NOT WRITABLE | PRESETS AND THE MIXER'S STATE CANNOT BE SAVED IN:\n\n" + c.told);
        EXPECT_FALSE (WindowManager::getUnsavedStateNote().exists()) << "the note is taken: the folder explains it";
        manager.reset();
    }

    // A folder the user can write in says nothing.
    product.getParentDirectory().deleteRecursively();
    auto& wm = makeManager (true);
    wm.tellFileProblemsAtStart();
    EXPECT_EQ (wm.getFileNotice(), nullptr);
}

TEST_F (FileProblemsTest, AtStartAStateFileThatCannotBeReadIsToldOnceAndLeftAsItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file; run as an ordinary user";
    const juce::File state (SaveRestore::getStateFilePath (definition));
    ASSERT_TRUE (state.getParentDirectory().createDirectory());
    const juce::String mine = "<?xml version=\"1.0\"?>\n<presets><preset company=\"marquen ltd\" product=\"lyrel\"/></presets>\n";
    ASSERT_TRUE (state.replaceWithText (mine));
    const auto held = state.loadFileAsString();
    ASSERT_EQ (::chmod (state.getFullPathName().toRawUTF8(), 0), 0);
    struct Readable
    {
        juce::File file;
        ~Readable() { ::chmod (file.getFullPathName().toRawUTF8(), 0600); }
    } const readableAtTheEnd { state };

    testing::internal::CaptureStderr();
    auto& wm = makeManager (true, true);
    wm.tellFileProblemsAtStart();
    const auto problem = state.getFullPathName() + ": Permission denied";
    EXPECT_EQ (noticeOf (wm), "STATE NOT READ | THE MIXER'S SAVED STATE CANNOT BE READ AND IS LEFT AS IT IS:\n\n" + problem);
    auto* told = wm.getFileNotice();

    // The saves that follow meet the same file and say nothing more.
    const auto output = goOnAsAFirstStartAndQuit (told);
    EXPECT_TRUE (output.contains (problem)) << output;

    ::chmod (state.getFullPathName().toRawUTF8(), 0600);
    EXPECT_EQ (state.loadFileAsString(), held) << "left as it is";
}

TEST_F (FileProblemsTest, EveryBoxOfTheStartComesInTheLookOfTheMixerWindow)
{
    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* title;
    };
    const auto note = WindowManager::getUnsavedStateNote();
    const Case cases[] = {
        { "the last quit's note", [&] { ASSERT_TRUE (note.replaceWithText ("disk full")); }, "STATE NOT SAVED" },
        { "a file where the product folder should be", [&] { ASSERT_TRUE (productFolder().replaceWithText ("mine")); },
          "DATA FOLDER NOT WRITABLE" },
        { "a damaged state file", [&] {
              ASSERT_TRUE (productFolder().createDirectory());
              ASSERT_TRUE (stateFile().replaceWithData (garbage().getData(), garbage().getSize()));
          },
          "STATE NOT READ" },
        // The product has no classic window: its boxes are not classic either.
        { "a state that asks for the classic style, and the last quit's note", [&] {
              ASSERT_TRUE (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"),
                                                         juce::parseXML ("<gui gui-type=\"classic\" window-open=\"0\"/>"),
                                                         definition));
              ASSERT_TRUE (note.replaceWithText ("disk full"));
          },
          "STATE NOT SAVED" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productFolder().getParentDirectory().deleteRecursively();
        ASSERT_TRUE (productFolder().getParentDirectory().createDirectory());
        ASSERT_TRUE (note.getParentDirectory().createDirectory());
        c.make();

        testing::internal::CaptureStderr();
        auto& wm = makeManager (true);
        wm.tellFileProblemsAtStart();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE (noticeOf (wm).startsWith (juce::String (c.title) + " | ")) << noticeOf (wm);
        EXPECT_EQ (wm.getGuiStyle(), Style::Modern);
        EXPECT_TRUE (isModern (juce::LookAndFeel::getDefaultLookAndFeel()));
        EXPECT_TRUE (noticeIsModern (wm));

        // The interface that connects then keeps that look: none other is made for it.
        auto* installed = wm.getLookAndFeel();
        productFolder().getParentDirectory().deleteRecursively();
        wm.deviceAdded (nullptr);
        ASSERT_NE (wm.getInterface(), nullptr);
        EXPECT_EQ (wm.getLookAndFeel(), installed);
        manager.reset();
        note.deleteFile();
    }
}

TEST_F (FileProblemsTest, AtStartADamagedStateFileIsKeptAsideAndToldOnceAndTheQuitWritesAFreshOne)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool olderKeptAside; // a damaged state kept aside at an earlier start
        juce::String message;
        bool throughLink = false; // the state file is the user's link to the file that holds it
    };
    const auto big = oversized();
    const Case cases[] = {
        { "garbage bytes", garbage(), false, "THE MIXER'S SAVED STATE IS DAMAGED AND WAS KEPT ASIDE AS:" },
        { "garbage bytes, an earlier one kept aside", garbage(), true, "THE MIXER'S SAVED STATE IS DAMAGED AND WAS KEPT ASIDE AS:" },
        { "over the size bound", juce::MemoryBlock (big.toRawUTF8(), big.getNumBytesAsUTF8()), false,
          "THE MIXER'S SAVED STATE IS TOO LARGE TO BE READ AND WAS KEPT ASIDE AS:" },
        { "garbage bytes where a link leads", garbage(), false, "THE MIXER'S SAVED STATE IS DAMAGED AND WAS KEPT ASIDE AS:", true },
    };
    const auto state = stateFile();
    const auto real = data.getFolder().getChildFile ("real/state.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productFolder().deleteRecursively();
        real.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (productFolder().createDirectory());
        // Through a link, what is damaged is the file it leads to: that one is kept aside,
        // beside itself, and the link stays for the fresh state to go where it leads.
        const auto holder = c.throughLink ? real : state;
        ASSERT_TRUE (holder.getParentDirectory().createDirectory());
        ASSERT_TRUE (holder.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        if (c.throughLink)
        {
            ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), state.getFullPathName().toRawUTF8()), 0);
        }
        const auto older = holder.getSiblingFile ("state.xml.damaged");
        if (c.olderKeptAside)
        {
            ASSERT_TRUE (older.replaceWithText ("kept before"));
        }
        const auto keptAs = holder.getSiblingFile (c.olderKeptAside ? "state.xml.damaged-2" : "state.xml.damaged");

        testing::internal::CaptureStderr();
        auto& wm = makeManager (true, true);
        wm.tellFileProblemsAtStart();
        EXPECT_EQ (noticeOf (wm), "STATE NOT READ | " + c.message + "\n\n" + keptAs.getFullPathName());
        auto* told = wm.getFileNotice();
        juce::MemoryBlock kept;
        EXPECT_TRUE (keptAs.loadFileAsData (kept));
        EXPECT_EQ (kept, c.bytes) << "kept aside whole";
        EXPECT_FALSE (state.exists());
        if (c.olderKeptAside)
        {
            EXPECT_EQ (older.loadFileAsString(), "kept before") << "what was kept before stays";
        }

        // The state is written afresh, and nothing more is told.
        const auto output = goOnAsAFirstStartAndQuit (told);
        EXPECT_TRUE (output.contains ("kept aside as " + keptAs.getFullPathName())) << output;
        EXPECT_NE (storedDevice(), nullptr) << "the quit wrote a fresh state";
        ASSERT_NE (storedGui(), nullptr);
        EXPECT_FALSE (storedGui()->getBoolAttribute ("window-open", true));
        kept.reset();
        EXPECT_TRUE (keptAs.loadFileAsData (kept));
        EXPECT_EQ (kept, c.bytes) << "the kept file stays as it was";
        EXPECT_EQ (state.isSymbolicLink(), c.throughLink) << "a link stays a link";
        if (c.throughLink)
        {
            EXPECT_NE (juce::parseXML (real), nullptr) << "the fresh state is where the link leads";
        }

        // The next start finds the fresh state and says nothing.
        auto& next = makeManager (true);
        next.tellFileProblemsAtStart();
        EXPECT_EQ (next.getFileNotice(), nullptr);
        manager.reset();
    }
}

TEST_F (FileProblemsTest, AtStartAFolderOrAPipeAtThePlaceOfTheStateFileIsToldAsUnreadableAndLeftAsItIs)
{
    const auto state = stateFile();
    const auto elsewhere = data.getFolder().getChildFile ("elsewhere");
    // Whoever opens a pipe to read waits for a writer: the watch ends such a wait, so that a
    // start that would hang for good fails instead.
    std::unique_ptr<mixertest::PipeWatch> pipes;
    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool link;
        juce::String reason;
        bool pipe = false;
    };
    const Case cases[] = {
        { "a named pipe", [&] { ASSERT_TRUE (pipes->make (state)); }, false, "a named pipe, not a file", true },
        { "a link to a named pipe", [&] {
              ASSERT_TRUE (pipes->make (elsewhere.getChildFile ("pipe")));
              ASSERT_TRUE (elsewhere.getChildFile ("pipe").createSymbolicLink (state, false));
          },
          true, "a link to a named pipe, not a file", true },
        { "an empty folder", [&] { ASSERT_TRUE (state.createDirectory()); }, false, "a folder, not a file" },
        { "a folder holding files", [&] {
              ASSERT_TRUE (state.getChildFile ("older").createDirectory());
              ASSERT_TRUE (state.getChildFile ("mine.txt").replaceWithText ("mine"));
              ASSERT_TRUE (state.getChildFile ("older").getChildFile ("state.xml").replaceWithText ("<presets/>"));
          },
          false, "a folder, not a file" },
        { "a link to a folder", [&] {
              ASSERT_TRUE (elsewhere.createDirectory());
              ASSERT_TRUE (elsewhere.getChildFile ("mine.txt").replaceWithText ("mine"));
              ASSERT_TRUE (elsewhere.createSymbolicLink (state, false));
          },
          true, "a link to a folder, not a file" },
    };

    // Every name below the folder with what its files hold, links not followed.
    const auto contentOf = [] (const juce::File& folder) {
        juce::StringArray entries;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true, "*",
                                                    juce::File::FollowSymlinks::no))
            entries.add (f.getRelativePathFrom (folder) + (f.existsAsFile() ? "=" + f.loadFileAsString() : juce::String()));
        entries.sort (false);
        return entries.joinIntoString ("\n");
    };
    const auto besideIt = [&] {
        juce::StringArray names;
        for (const auto& f : productFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                             juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names.joinIntoString ("\n");
    };
    const auto note = WindowManager::getUnsavedStateNote();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productFolder().getParentDirectory().deleteRecursively();
        elsewhere.deleteRecursively();
        ASSERT_TRUE (productFolder().createDirectory());
        pipes = std::make_unique<mixertest::PipeWatch>();
        c.make();
        const auto held = contentOf (state);
        const auto problem = state.getFullPathName() + ": " + c.reason;
        const auto told = "STATE NOT READ | THE MIXER'S SAVED STATE CANNOT BE READ AND IS LEFT AS IT IS:\n\n" + problem;
        const auto names = besideIt();

        testing::internal::CaptureStderr();
        auto& wm = makeManager (true, true);
        wm.tellFileProblemsAtStart();
        EXPECT_EQ (noticeOf (wm), told);

        // The saves of the run and the quit meet it again and tell no more: the error stream
        // says each, and the quit leaves its failure for the next start, never a success.
        const auto output = goOnAsAFirstStartAndQuit (wm.getFileNotice());
        EXPECT_TRUE (output.contains ("the mixer's state was not saved: " + problem)) << output;
        EXPECT_TRUE (note.loadFileAsString().startsWith (problem)) << note.loadFileAsString();

        EXPECT_EQ (state.isSymbolicLink(), c.link);
        if (c.pipe)
        {
            struct stat st {};
            EXPECT_TRUE (::stat (state.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode)) << "the pipe stays";
        }
        else
        {
            EXPECT_TRUE (state.isDirectory());
        }
        EXPECT_EQ (contentOf (state), held) << "nothing moved, deleted or written in it";
        EXPECT_EQ (besideIt(), names) << "nothing kept aside or left beside it";

        // While it stands there each start tells it, and only it: it is why the last quit failed.
        auto& next = makeManager (true);
        testing::internal::CaptureStderr();
        next.tellFileProblemsAtStart();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ (noticeOf (next), told);
        EXPECT_FALSE (note.exists());
        manager.reset();
        EXPECT_EQ (contentOf (state), held);
        EXPECT_FALSE (pipes->someoneWaited()) << "the start, a save or the quit opened the pipe and waited on it";
    }
}

TEST_F (FileProblemsTest, AtStartAPipeAtThePlaceOfTheLastQuitsNoteIsNeverWaitedOnAndStays)
{
    mixertest::PipeWatch pipes;
    const auto note = WindowManager::getUnsavedStateNote();
    ASSERT_TRUE (pipes.make (note));

    testing::internal::CaptureStderr();
    auto& wm = makeManager (true);
    wm.tellFileProblemsAtStart();
    const auto output = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_FALSE (pipes.someoneWaited()) << "the start opened the pipe and waited on it";
    EXPECT_EQ (noticeOf (wm), "") << "it is no note of a quit";
    EXPECT_TRUE (output.contains (note.getFullPathName() + ": a named pipe, not a file")) << output;
    struct stat st {};
    EXPECT_TRUE (::lstat (note.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode)) << "the pipe stays";
    manager.reset();
}

TEST_F (FileProblemsTest, AStateFileThatIsALinkIsSavedWhereItLeadsAndALinkIntoAPlaceNotWritableIsTold)
{
    const auto state = stateFile();
    const auto real = data.getFolder().getChildFile ("real/state.xml");
    const auto note = WindowManager::getUnsavedStateNote();
    const juce::String linkText ("../../real/state.xml");
    ASSERT_TRUE (productFolder().createDirectory());
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (linkText.toRawUTF8(), state.getFullPathName().toRawUTF8()), 0);
    const auto stillTheLink = [&] {
        char text[1024];
        const auto length = ::readlink (state.getFullPathName().toRawUTF8(), text, sizeof (text));
        return length > 0 && juce::String::fromUTF8 (text, (int) length) == linkText;
    };

    // A link that leads nowhere yet, into a folder that is there: the quit makes the state there.
    testing::internal::CaptureStderr();
    auto& wm = makeManager (true, true);
    wm.tellFileProblemsAtStart();
    EXPECT_EQ (noticeOf (wm), "");
    const auto output = goOnAsAFirstStartAndQuit (nullptr);
    EXPECT_FALSE (output.contains ("not saved")) << output;
    EXPECT_FALSE (note.exists());
    EXPECT_TRUE (stillTheLink());
    auto written = juce::parseXML (real);
    ASSERT_NE (written, nullptr) << "the state is where the link leads";
    EXPECT_EQ (written->getTagName(), "presets");
    auto gui = SaveRestore::getGuiElementFromPreviousState (definition);
    ASSERT_NE (gui, nullptr);
    EXPECT_EQ (gui->getIntAttribute ("window-open", -1), 0) << "the window was closed before the quit";

    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder: run as an ordinary user (as scripts/test.sh does)";

    // Where the link leads cannot be written: each save tells it as a state not saved, the quit
    // leaves it for the next start, and the link and the file it leads to stay as they were.
    const auto before = real.loadFileAsString();
    ASSERT_EQ (::chmod (real.getParentDirectory().getFullPathName().toRawUTF8(), 0500), 0);
    const auto problem = state.getFullPathName() + ": a link to " + productFolder().getFullPathName() + "/" + linkText
                         + ": Permission denied";
    {
        auto& again = makeManager (true, true);
        again.tellFileProblemsAtStart();
        EXPECT_EQ (noticeOf (again), "") << "a state that can be read is nothing to tell at the start";
        again.deviceAdded (nullptr);
        again.launchGuiIfConnected();
        ASSERT_NE (again.getConsoleWindow(), nullptr);
        again.closeMixerWindow();
        EXPECT_EQ (noticeOf (again), "STATE NOT SAVED | LYREL COULD NOT SAVE THE MIXER'S STATE:\n\n" + problem);
        testing::internal::CaptureStderr();
        manager.reset();
        const auto quit = juce::String (testing::internal::GetCapturedStderr());
        EXPECT_TRUE (quit.contains ("the mixer's state was not saved: " + problem)) << quit;
        EXPECT_EQ (note.loadFileAsString(), problem);
    }
    EXPECT_TRUE (stillTheLink());
    EXPECT_EQ (real.loadFileAsString(), before);
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "nothing left beside it";

    auto& next = makeManager (true);
    next.tellFileProblemsAtStart();
    EXPECT_EQ (noticeOf (next), "STATE NOT SAVED | THE MIXER'S STATE COULD NOT BE SAVED AT THE LAST QUIT:\n\n" + problem);
    manager.reset();
    ::chmod (real.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
}
