#include "../ScopedEnvironment.h"
#include "WindowManagerFixture.h"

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

    testsupport::TempFolder stateHome;
    mixertest::ScopedEnvironment environment;
};
} // namespace

TEST_F (FileProblemsTest, AStateThatCannotBeWrittenIsToldOnceWhileRunningAndAtTheNextStartAfterAQuit)
{
    // A folder where the state file should be: no user, root included, can write it.
    const juce::File state (SaveRestore::getStateFilePath (definition));
    ASSERT_TRUE (state.getChildFile ("mine").create());
    const auto problem = state.getFullPathName() + ": Is a directory";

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

    // The next start tells it, once.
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

    // The start goes on as a first one; the saves that follow meet the same file and say nothing more.
    wm.deviceAdded (nullptr);
    EXPECT_EQ (wm.getConsoleWindow(), nullptr);
    showMixerAgreeing();
    wm.closeMixerWindow();
    EXPECT_EQ (wm.getFileNotice(), told) << "told once";
    manager.reset();
    const auto output = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (output.contains (problem)) << output;

    ::chmod (state.getFullPathName().toRawUTF8(), 0600);
    EXPECT_EQ (state.loadFileAsString(), held) << "left as it is";
}
