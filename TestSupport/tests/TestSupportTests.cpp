#include <testsupport/AllocationWatch.h>
#include <testsupport/ChildPrograms.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TestDisplay.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

TEST (MessageLoop, DispatchesAsyncCallsInPostingOrder)
{
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::callAsync ([&seen, i] { seen.push_back (i); });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return seen.size() == 5; }));
    EXPECT_EQ (seen, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

TEST (MessageLoop, TimerFiresWithinTheBound)
{
    struct CountingTimer : juce::Timer
    {
        int calls = 0;
        void timerCallback() override { ++calls; }
    } timer;

    timer.startTimer (2);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return timer.calls >= 3; }));
    timer.stopTimer();
}

TEST (MessageLoop, GivesUpWhenTheConditionNeverHolds)
{
    EXPECT_FALSE (runMessageLoopUntil ([] { return false; }, 20));
}

TEST (TempFolder, IsCreatedEmptyAndRemovedWithItsContents)
{
    juce::File where;
    {
        TempFolder tmp;
        where = tmp.getFolder();
        ASSERT_TRUE (where.isDirectory());
        EXPECT_EQ (where.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        auto f = tmp.writeFile ("a/b.txt", "one\ntwo\n");
        EXPECT_EQ (f.loadFileAsString(), "one\ntwo\n"); // LF kept, not CR LF
    }
    EXPECT_FALSE (where.exists());
}

TEST (AllocationWatch, SeesTheLargestAllocationOfAnyThreadWhileItLives)
{
    if (! AllocationWatch::isAvailable())
        GTEST_SKIP() << "no sanitizer allocator hooks in this build";

    std::vector<char> before (4 << 20);
    AllocationWatch watch;
    EXPECT_LT (watch.getLargest(), (size_t) (1 << 20));

    std::thread ([] { std::vector<char> big (3 << 20); big[0] = 1; }).join();
    std::vector<char> small (1 << 10);
    EXPECT_GE (watch.getLargest(), (size_t) (3 << 20));
    EXPECT_LT (watch.getLargest(), (size_t) (4 << 20));
}

TEST (ChildPrograms, StartsInTheUsersFoldersWithoutTheDroppedVariablesAndReportsTheExitStatus)
{
    TempFolder home;
    ::setenv ("CHILDPROGRAMS_DROPPED", "1", 1);
    ::setenv ("CHILDPROGRAMS_KEPT", "1", 1);
    const auto environment = ChildPrograms::userEnvironment (home.getFolder(), [] (const std::string& name) { return name == "CHILDPROGRAMS_DROPPED"; });
    ::unsetenv ("CHILDPROGRAMS_DROPPED");
    ::unsetenv ("CHILDPROGRAMS_KEPT");

    struct Case
    {
        const char* check;
        int status;
    };
    const auto folder = home.getFolder().getFullPathName().toStdString();
    const Case cases[] = {
        { "test \"$HOME\" = \"$1\" && test \"$XDG_DATA_HOME\" = \"$1/.local/share\" && test \"$XDG_RUNTIME_DIR\" = \"$1/run\" && exit 3", 3 },
        { "test -z \"$CHILDPROGRAMS_DROPPED\" && test -n \"$CHILDPROGRAMS_KEPT\" && exit 4", 4 },
        { "test \"$(stat -c %a \"$XDG_RUNTIME_DIR\")\" = 700 && exit 5", 5 },
    };
    ChildPrograms programs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.check);
        const auto pid = programs.start ("/bin/sh", { "-c", c.check, "sh", folder }, environment);
        ASSERT_NE (pid, 0);
        EXPECT_EQ (programs.waitForExit (pid, 30), c.status);
    }
}

TEST (ChildPrograms, GivesUpOnAProgramThatDoesNotEndAndKillsItWhenItGoes)
{
    pid_t pid = 0;
    {
        ChildPrograms programs;
        pid = programs.start ("/bin/sleep", { "300" }, {});
        ASSERT_NE (pid, 0);
        EXPECT_EQ (programs.waitForExit (pid, 1), -1);
        EXPECT_EQ (::kill (pid, 0), 0) << "still running";
    }
    EXPECT_NE (::kill (pid, 0), 0) << "killed and reaped with the object";
    EXPECT_EQ (ChildPrograms().waitForExit (pid, 1), -1) << "not one of its programs";
}

// Run only by the test after it, in a process of its own: asks for the desktop, as code under
// test does in passing, then lets its message loop run on once the display it was given has
// gone.
TEST (ProcessWithoutADisplay, DISABLED_AsksForTheDesktopAndRunsOnOnceTheDisplayHasGone)
{
    juce::Desktop::getInstance().getDisplays();
    ASSERT_TRUE (juce::File (std::getenv ("VX_PROBE_ASKED")).create());
    const juce::File gone (std::getenv ("VX_PROBE_GONE"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return gone.exists(); }, 60000));
    // The display's end is there to read by now: the pass of the loop that runs a message
    // posted now reads it too.
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ran; }));
}

/** The display ctest runs under (a user's desktop, the run's Xvfb) belongs to neither the
    process nor the run: other processes and runs use it, and it may go at any moment; so does
    ":0", which JUCE takes when there is none, most often the server of another test process.
    A process of a binary without a display of its own (NEEDS_DISPLAY) that held a connection
    to it ended with it, in whichever test was running, with Xlib's exit status 1 and its last
    words lost while that test held the error output. Such a process starts as this one did. */
TEST (ProcessWithoutADisplay, OutlivesTheDisplayCtestRunsUnder)
{
    if (std::getenv ("VX_TEST_TIMEOUT") == nullptr)
        GTEST_SKIP() << "asks how ctest starts the processes of this binary: run it through ctest";

    TempFolder marks;
    const auto asked = marks.getChildFile ("asked"), gone = marks.getChildFile ("gone");
    auto display = std::make_unique<ExtraDisplay> (640, 480);
    ASSERT_TRUE (display->isReady()) << display->getFailure();

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "DISPLAY=", 8) != 0 && std::strncmp (*variable, "VX_TEST_RESULTS=", 16) != 0)
            environment.emplace_back (*variable);
    environment.push_back ("DISPLAY=" + display->getName());
    environment.push_back ("VX_PROBE_ASKED=" + asked.getFullPathName().toStdString());
    environment.push_back ("VX_PROBE_GONE=" + gone.getFullPathName().toStdString());
    const auto output = marks.getChildFile ("output");
    ChildPrograms programs;
    const auto pid = programs.start (juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString(),
                                     { "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=ProcessWithoutADisplay.DISABLED_AsksForTheDesktopAndRunsOnOnceTheDisplayHasGone" },
                                     environment, output.getFullPathName().toStdString());
    ASSERT_NE (pid, 0);
    int status = -1;
    ASSERT_TRUE (waitUntil ([&] { return asked.exists() || programs.hasEnded (pid, status); }, 60, 20));
    ASSERT_TRUE (asked.exists()) << "it ended (exit status " << status << ") before it asked for the desktop:\n"
                                 << output.loadFileAsString();
    display.reset();
    ASSERT_TRUE (gone.create());
    EXPECT_EQ (programs.waitForExit (pid, 60), 0) << "it ended with the display:\n" << output.loadFileAsString();
}
