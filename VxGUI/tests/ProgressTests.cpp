/*
 * Checks the progress display from the single bar up to the modal window, and the bar that follows
 * an asynchronous loader. An operation reports through reset(), tick(), putMessage() and
 * setMode(), possibly from a worker thread, and the bar on screen catches up on the message
 * thread. The loader's bar gets its counts from events that the tests send by hand through a fake
 * loader. Where a test makes a DialogTestEnvironment, it comes first, so it outlives the
 * components. One test starts this program again as a child process, to watch how it ends with a
 * window still up.
 */
#include "DialogTestSupport.h"

#include <VxGUI/dialogs/ProgressComponents.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;

namespace
{
/** The bar that a progress component hands out for a context. */
gui::ProgressBarComponent& barOf (gui::ProgressComponent& progress, const char* context)
{
    // The reference cast throws std::bad_cast for a context the component does not know, because
    // such a context gets a bar of another type.
    return dynamic_cast<gui::ProgressBarComponent&> (progress.getProgressBar (context));
}

/** A loader whose events the test sends. */
struct FakeLoader : common::AsyncURILoader
{
    // Requests are dropped; the tests work the event subject and the pending count directly.
    void request (const common::URIInfo&, common::Observer<common::URILoadedEvent>*, common::ProgressBar*) override {}
    void request (const juce::URL&, bool, juce::String, common::Observer<common::URILoadedEvent>*, common::ProgressBar*) override {}
    common::Subject<common::AsyncURILoaderEvent>& getEventSubject() override { return events; }
    int getNumberOfPendingDownloads() override { return pending; }

    // Leaves the pending member alone, so a listener has to use the count that the event carries.
    void queued (int pendingNow) { events.notifyObservers ({ common::AsyncURILoaderEvent::queued, pendingNow }); }
    // Carries 0 however many downloads are left, so a listener has to count the finished ones
    // itself.
    void finished() { events.notifyObservers ({ common::AsyncURILoaderEvent::finished, 0 }); }

    common::Subject<common::AsyncURILoaderEvent> events;
    int pending = 0;
};
} // namespace

// The second argument of reset() is the last step's index, not a count: reset (0, 2) makes three
// steps, each a third. Percentages are cut, not rounded, so two of three steps show 0.66.
TEST (ProgressBarComponent, ShowsWholePercentagesOfTheSteps)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto& bar = barOf (progress, "overall");

    bar.reset (0, 2);
    std::vector<double> shown { bar.getProgress() };
    for (int i = 0; i < 3; ++i)
    {
        bar.tick();
        shown.push_back (bar.getProgress());
    }
    // An exact comparison of doubles. It holds for a whole percentage divided by 100, such as 33 /
    // 100, but not for a bare 1 / 3.
    EXPECT_EQ (shown, (std::vector<double> { 0.0, 0.33, 0.66, 1.0 }));

    bar.reset (0, -1); // no steps
    // From 0 to -1 there are zero steps, and the share must come out as 0 rather than as a
    // division by zero.
    EXPECT_EQ (bar.getProgress(), 0.0);

    bar.putMessage ("Sending presets");
    EXPECT_EQ (bar.getMessageLabel().getText(), "Sending presets");
}

TEST (ProgressBarComponent, BusyModeIgnoresStepsUntilSteppedAgain)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto& bar = barOf (progress, "overall");
    bar.reset (0, 9);
    bar.tick();

    bar.setMode (common::ProgressBar::indeterminate);
    // juce::ProgressBar takes values from 0 to 1 as a share and draws one outside them, like 2.0,
    // as a busy bar without a percentage.
    EXPECT_EQ (bar.getProgress(), 2.0);
    bar.tick();
    // The tick made in busy mode must leave no trace: after this reset one tick gives 0.1, a
    // single step of ten.
    bar.reset (0, 9); // back to stepped mode, at step 0
    EXPECT_EQ (bar.getMode(), common::ProgressBar::stepped);
    EXPECT_EQ (bar.getProgress(), 0.0);
    bar.tick();
    EXPECT_EQ (bar.getProgress(), 0.1);
}

TEST (ProgressBarComponent, DisablingHidesTheMessageAndTheBar)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto& bar = barOf (progress, "overall");
    // juce::Component declares a setEnabled() too, so the calls go through the interface that an
    // operation sees. There, disabling a bar takes it off the screen.
    common::ProgressBar& operation = bar; // what the operation holds
    EXPECT_TRUE (bar.isVisible());
    operation.setEnabled (false);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (bar.getMessageLabel().isShowing() || bar.getBar().isShowing());
    operation.setEnabled (true);
    EXPECT_TRUE (bar.isVisible());
}

TEST (ProgressBarComponent, NotificationsFromAWorkerMoveTheBarOnTheMessageThread)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto& bar = barOf (progress, "overall");
    std::thread worker ([&] { bar.reset (0, 3); bar.tick(); bar.tick(); });
    // Joined before the message loop runs, so a bar call that waited for the message thread would
    // hang here. The updates have to be left for the loop: four steps and two ticks make 0.5.
    worker.join();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return bar.getProgress() == 0.5; }));
}

// The component sizes itself, 300 wide with 50 pixels for each context, and stacks the bars in the
// order in which the contexts were given.
TEST (ProgressComponent, OneBarPerContextInAColumnAndASilentOneForOthers)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall", "detail" });
    EXPECT_EQ (progress.getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
    ASSERT_EQ (progress.getBarComponents().size(), 2u);

    auto& overall = barOf (progress, "overall");
    auto& detail = barOf (progress, "detail");
    EXPECT_EQ (progress.getBarComponents().front(), &overall);
    EXPECT_EQ (overall.getBounds(), juce::Rectangle<int> (0, 0, 300, 50));
    EXPECT_EQ (detail.getBounds(), juce::Rectangle<int> (0, 50, 300, 50));
    // Message over bar, 20 pixels each, centred in the bar's height.
    EXPECT_EQ (overall.getMessageLabel().getBounds(), juce::Rectangle<int> (0, 5, 300, 20));
    // The two rows take 40 of the 50 pixels, which leaves 5 above them: the message covers 5 to 25
    // and the bar starts at 25.
    EXPECT_EQ (overall.getBar().getBounds(), juce::Rectangle<int> (0, 25, 300, 20));

    // An unknown context still gets a usable bar, so an operation can report without knowing
    // whether it is shown. Its steps must not reach the two visible bars.
    auto& other = progress.getProgressBar ("unknown");
    EXPECT_EQ (dynamic_cast<gui::ProgressBarComponent*> (&other), nullptr);
    other.reset (0, 1);
    other.tick();
    EXPECT_EQ (overall.getProgress(), 0.0);
    EXPECT_EQ (detail.getProgress(), 0.0);
}

TEST (ProgressBarComponent, DrawsItsShareInTheAccentColour)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    auto& bar = barOf (progress, "overall");
    bar.reset (0, 1);
    bar.tick(); // one of two steps
    // juce::ProgressBar redraws from a timer, so the colour appears some time after the tick and
    // snapshots are repeated until it does.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        const testsupport::Snapshot shot (bar.getBar());
        return shot.countPixels (juce::Colour (0xff746192), 8) > 0;
    }));
    const testsupport::Snapshot shot (bar.getBar());
    // Half of 300 pixels puts the edge at 150. The two sampled areas end at 140 and start at 160,
    // clear of any blending at the edge.
    EXPECT_GT (shot.countPixels ({ 0, 0, 140, 20 }, juce::Colour (0xff746192), 8), 0);
    EXPECT_EQ (shot.countPixels ({ 160, 0, 140, 20 }, juce::Colour (0xff746192), 8), 0);
}

//==============================================================================
TEST (ProgressWindow, TakesTheUpperImagesWidthWithinTheDialogArea)
{
    // The height is 50 + 40 + 100 + 30 = 220 in both cases. The width is the upper image's 400
    // unless the dialog area is narrower, and the window is centred: half of 1112 less half of 400
    // gives x = 356.
    struct Case { juce::Rectangle<int> display; juce::Rectangle<int> bounds; };
    // Upper image 400 x 50, lower 400 x 30, a 100-pixel content and the 40-pixel message band.
    const Case cases[] = {
        { { 0, 0, 1112, 700 }, { 556 - 200, 350 - 110, 400, 220 } }, // a dialog area 1000 wide
        { { 0, 0, 334, 700 }, { 167 - 150, 350 - 110, 300, 220 } },  // a dialog area 300 wide
    };
    for (const auto& c : cases)
    {
        DialogTestEnvironment env (c.display);
        gui::ProgressComponent progress ({ "overall" });
        // The content sits on the stack and the window has only a pointer to it, so the window
        // must not delete it. Being declared later, the window goes first.
        gui::ProgressWindow window ("dialogs/common", "Sending", &progress, nullptr);
        EXPECT_EQ (window.getBounds(), c.bounds) << c.display.toString();
        EXPECT_EQ (window.getMessageLabel().getBounds(), juce::Rectangle<int> (0, 50, c.bounds.getWidth(), 40));
        // 25 pixels stay free on either side, so the content is 350 or 250 wide. It starts at 90,
        // below the image and the message band.
        EXPECT_EQ (progress.getBounds(), juce::Rectangle<int> (25, 90, c.bounds.getWidth() - 50, 100));
        EXPECT_EQ (window.getMessageLabel().getText(), "Sending");
    }
}

// The window does not own its content, which may be destroyed first. A later layout must then skip
// it instead of following a stale pointer.
TEST (ProgressWindow, ContentThatGoesFirstIsLeftOutOfTheLayout)
{
    DialogTestEnvironment env;
    auto progress = std::make_unique<gui::ProgressComponent> (std::vector<common::ProgressBarContext> { "overall" });
    gui::ProgressWindow window ("dialogs/common", "Sending", progress.get(), nullptr);
    ASSERT_EQ (progress->getParentComponent(), &window);
    const int children = window.getNumChildComponents();

    progress.reset();
    // The changed height causes one layout after the content is gone, and the direct resized()
    // call another.
    window.setSize (window.getWidth(), window.getHeight() + 10);
    window.resized();
    // A juce::Component leaves its parent when it is destroyed, hence exactly one child fewer.
    EXPECT_EQ (window.getNumChildComponents(), children - 1);
    EXPECT_EQ (window.getMessageLabel().getBottom(), 90);
}

// The user cannot dismiss this window; the operation behind it ends it with exitModalState().
TEST (ProgressWindow, EscapeAndACloseRequestDoNothing)
{
    DialogTestEnvironment env;
    gui::ProgressComponent progress ({ "overall" });
    // Made with new because enterModalState() is told below, by its last argument, to delete the
    // window when it is dismissed. The safe pointer turns null when that happens.
    auto* window = new gui::ProgressWindow ("dialogs/common", "Working", &progress, nullptr);
    juce::Component::SafePointer<juce::Component> safe (window);
    int result = -1;
    window->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), true);
    testsupport::InputInjector input;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isShowing(); }));

    window->grabKeyboardFocus();
    input.keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    window->getPeer()->handleUserClosingWindow();
    // Nothing is expected to happen, so there is no condition to wait for. A fixed time gives the
    // key press and the close request their chance to arrive.
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (result, -1);

    // The callback and the deletion follow from the message loop, not from within this call, so
    // the test waits for the pointer to turn null before it reads the result.
    window->exitModalState (0);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return safe == nullptr; }));
    EXPECT_EQ (result, 0);
}

// Run only by the test after it, in a process of its own: a test that fails with a progress
// window still up, entered modal for the framework to delete, as the commands' windows are.
TEST (ProgressWindowLeftUp, DISABLED_ByATestThatFailed)
{
    // A test process that showed a modal before its first window, as the first test of a
    // batch may, has the framework tear its parts down in that order at its end.
    juce::ModalComponentManager::getInstance();
    // Has no content, since the window is still up when this function returns and a component on
    // the stack would be gone by then.
    auto* window = new gui::ProgressWindow ("dialogs/common", "Working", nullptr, nullptr);
    window->enterModalState (true, nullptr, true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isShowing(); }));
    ADD_FAILURE() << "left up on purpose";
}

// What is tested happens while a process shuts down, after its tests have run, so it can only be
// seen from outside.
TEST (ProgressWindowLeftUp, TheTestProcessReportsTheFailureAndEndsWithoutACrash)
{
    juce::ChildProcess child;
    // The display of this process; the child's results are its own, not this run's.
    const juce::StringArray command { "/usr/bin/env", "-u", "VX_TEST_RESULTS", "-u", "VX_TEST_PROCESS_FOLDER",
                                      "VX_TEST_DISPLAY=shared",
                                      juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                      "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=ProgressWindowLeftUp.DISABLED_ByATestThatFailed" };
    // /proc/self/exe is the running program, so the child is this same binary, told by the filter
    // to run the disabled test alone.
    ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reading comes before waiting: a child that fills the pipe would block until someone reads,
    // and waiting first could then last until the timeout.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_TRUE (output.contains ("left up on purpose")) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
    // 1 is what a gtest program returns when a test fails; a crash would end the child with
    // another code.
    EXPECT_EQ (child.getExitCode(), 1u) << "the test's failure, no crash:\n" << output;
}

//==============================================================================
TEST (AsyncLoaderProgress, ShowsTheShareOfFinishedDownloadsOfARun)
{
    DialogTestEnvironment env;
    FakeLoader loader;
    gui::AsyncLoaderProgressComponent bar (loader, "Downloading cabinets...");
    EXPECT_FALSE (bar.getBar().isVisible());

    // The count in the event opens a run of three downloads and brings up the bar, which was
    // hidden while nothing was pending.
    loader.queued (3);
    EXPECT_TRUE (bar.getBar().isVisible());
    EXPECT_EQ (bar.getDisplayedText(), "Downloading cabinets... 0%");
    loader.finished();
    EXPECT_EQ (bar.getDisplayedText(), "Downloading cabinets... 33%");
    // The progress value keeps the exact third, while the text shows the percentage cut to 33.
    EXPECT_FLOAT_EQ ((float) bar.getProgress(), 1.0f / 3.0f);

    // A download queued during a run starts it again with the new count.
    loader.queued (4);
    EXPECT_EQ (bar.getDisplayedText(), "Downloading cabinets... 0%");
    for (int i = 0; i < 3; ++i)
        loader.finished();
    // Three of four. The finish from the earlier run no longer counts, or the fourth would already
    // be done and the bar hidden.
    EXPECT_EQ (bar.getDisplayedText(), "Downloading cabinets... 75%");
    EXPECT_TRUE (bar.getBar().isVisible());
    loader.finished();
    EXPECT_FALSE (bar.getBar().isVisible());

    // The next run starts from nothing.
    loader.queued (2);
    EXPECT_EQ (bar.getDisplayedText(), "Downloading cabinets... 0%");
    EXPECT_TRUE (bar.getBar().isVisible());
}

// The component may be made while downloads are under way, so it starts from the loader's pending
// count. With two pending, one finish gives 50%.
TEST (AsyncLoaderProgress, StartsFromTheLoadersPendingDownloadsAndFollowsWorkerEventsOnTheMessageThread)
{
    DialogTestEnvironment env;
    FakeLoader loader;
    loader.pending = 2;
    gui::AsyncLoaderProgressComponent bar (loader, "Downloading cabinets...");
    bar.setBounds (0, 0, 300, 20);
    EXPECT_TRUE (bar.getBar().isVisible());
    EXPECT_EQ (bar.getBar().getBounds(), juce::Rectangle<int> (0, 0, 300, 20));

    // The event arrives on the worker's thread, and the wait below lets the message loop carry the
    // change to the text.
    std::thread worker ([&] { loader.finished(); });
    worker.join();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return bar.getDisplayedText() == "Downloading cabinets... 50%"; }));
}
