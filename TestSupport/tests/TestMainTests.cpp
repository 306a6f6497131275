#include <testsupport/MessageLoop.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>

// Run only by the test after it, in a process of its own: a test that failed after the dialog
// window it ran modally, for the framework to delete, was dismissed; the loop that would have
// deleted it never ran again, so the modal manager still holds it, no longer counted as modal.
TEST (DismissedModalLeftBehind, DISABLED_ByATestThatFailed)
{
    // The framework tears its parts down in the reverse order of their making: here the
    // desktop outlives the modal manager, and the timers do not, as in a process whose first
    // test asked the desktop for its screen before it showed anything.
    juce::Desktop::getInstance();
    juce::ModalComponentManager::getInstance();

    juce::DialogWindow::LaunchOptions options;
    auto* content = new juce::Label ({}, "Left behind");
    content->setSize (200, 80);
    options.content.setOwned (content);
    options.dialogTitle = "Left behind";
    options.useNativeTitleBar = true;
    auto* window = options.create();
    window->enterModalState (true, nullptr, true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isShowing(); }));

    window->exitModalState (0);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    ASSERT_TRUE (window->isOnDesktop()) << "dismissed, not yet deleted";
    ADD_FAILURE() << "left behind on purpose";
}

TEST (DismissedModalLeftBehind, TheTestProcessReportsTheFailureAndEndsWithoutACrash)
{
    juce::ChildProcess child;
    // The display of this process; the child's results are its own, not this run's.
    const juce::StringArray command { "/usr/bin/env", "-u", "VX_TEST_RESULTS", "-u", "VX_TEST_PROCESS_FOLDER",
                                      "VX_TEST_DISPLAY=shared",
                                      juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                      "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=DismissedModalLeftBehind.DISABLED_ByATestThatFailed" };
    ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_TRUE (output.contains ("left behind on purpose")) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
    EXPECT_EQ (child.getExitCode(), 1u) << "the test's failure, no crash:\n" << output;
}
