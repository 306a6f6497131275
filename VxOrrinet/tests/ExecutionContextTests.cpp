/*
 * Exercises how execution contexts of one model queue their commands and show, defer, hide and
 * remove progress windows. Tests start a lambda command that reads a shared flag each time it is
 * run, pump the message loop, then change the flag and wait for the launch callback to set a local
 * bool. What happened is read from the modal progress windows on the desktop, the model's progress
 * bar provider and its list of contexts. Checks that something appears poll with a timeout, while
 * checks that nothing appears first run the loop for a fixed time.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/ExecutionContexts.h>

#include <VxGUI/dialogs/AlertWindow.h>

#include <VxCommon/UserMessages.h>

#include <VxModel/ModelCommandRunner.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace
{
using remote::ModalExecutionContext;

/** A model with a runner, and commands that run until the test lets them end. */
struct ExecutionContextTest : ::testing::Test
{
    ExecutionContextTest()
    {
        environment.getGui().initialiseTheme();
        runner.setEnabled (true);
    }

    /** Launches a command that runs until *release is set, on a new context of the class. */
    template <class Context = ModalExecutionContext>
    Context* launch (std::vector<common::ProgressBarContext> contexts, std::shared_ptr<bool> release, bool& ended,
                     const juce::String& text, bool hideWindow = false)
    {
        // Nothing in the tests deletes this object, so the returned raw pointer is used only while
        // the command is still held running.
        auto* context = new Context (model, std::move (contexts));
        model::ExecutionContext::LaunchOption option;
        option.text = text;
        option.hideProgressWindow = hideWindow ? 1 : 0;
        // The callback keeps a reference to ended, so a test must wait for it to become true
        // before that local goes out of scope. The flag is held by shared_ptr copy and stays valid
        // for as long as the command does.
        context->template launch<model::LambdaCommand> (option, [&ended] (const model::LambdaCommand&) { ended = true; },
                                                        model::LambdaCommand::Function ([release]
                                                        { return *release ? model::Command::statusFinished : model::Command::statusRunning; }));
        return context;
    }

    /** The progress windows on the desktop. */
    static std::vector<gui::ProgressWindow*> progressWindows()
    {
        // Passing false to isCurrentlyModal also counts a modal window that lies beneath another
        // modal one, so two windows open at once would give a size of 2. A progress window that is
        // on the desktop but not modal is left out.
        std::vector<gui::ProgressWindow*> windows;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<gui::ProgressWindow*> (desktop.getComponent (i)))
                if (window->isCurrentlyModal (false))
                    windows.push_back (window);
        return windows;
    }

    // Members are built in this order and destroyed in reverse: the environment has to exist
    // before the constructor body uses its GUI, and the runner is made from the model, so it must
    // follow it.
    orrinettest::SessionTestEnvironment environment;
    model::ParameterSetModel model { std::make_shared<model::ParameterSet>() };
    model::ModelCommandRunner runner { model };
};

TEST_F (ExecutionContextTest, ContextsOfOneModelShowTheirWindowsOneAfterTheOther)
{
    // Each command has its own flag, so the first can end while the second is still held.
    auto releaseFirst = std::make_shared<bool> (false);
    auto releaseSecond = std::make_shared<bool> (false);
    bool firstEnded = false, secondEnded = false;
    auto* first = launch ({ "overall" }, releaseFirst, firstEnded, "First");
    auto* second = launch ({ "overall" }, releaseSecond, secondEnded, "Second");

    testsupport::runMessageLoopUntil ([] { return ! progressWindows().empty(); });
    // The extra 200 ms give a second window time to turn up, which would make the count below 2
    // instead of 1.
    testsupport::runMessageLoopFor (200);
    ASSERT_EQ (progressWindows().size(), 1u);
    EXPECT_EQ (progressWindows()[0]->getMessageLabel().getText(), "First");
    EXPECT_TRUE (first->isStarted());
    EXPECT_FALSE (second->isStarted());
    EXPECT_EQ (model.getProgressBarProvider(), &first->getProgressComponent());

    *releaseFirst = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return firstEnded; }, 5000));
    // Count and text are polled together, because in between the desktop may hold no window or
    // still the first one.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto windows = progressWindows();
        return windows.size() == 1 && windows[0]->getMessageLabel().getText() == "Second";
    }, 5000));
    EXPECT_FALSE (secondEnded);
    EXPECT_EQ (model.getProgressBarProvider(), &second->getProgressComponent());

    *releaseSecond = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return secondEnded; }, 5000));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return progressWindows().empty(); }, 5000));
    // Once the last context has ended, the model must keep neither a provider nor a context
    // behind.
    EXPECT_EQ (model.getProgressBarProvider(), nullptr);
    EXPECT_TRUE (model.getExecutionContexts().empty());
}

TEST_F (ExecutionContextTest, EachProgressContextGetsABarStackedInOneWindow)
{
    auto release = std::make_shared<bool> (false);
    bool ended = false;
    auto* context = launch ({ "overall", "detail" }, release, ended, "Two");
    testsupport::runMessageLoopUntil ([] { return ! progressWindows().empty(); });
    testsupport::runMessageLoopFor (100);

    auto* overall = context->getBar ("overall");
    auto* detail = context->getBar ("detail");
    ASSERT_NE (overall, nullptr);
    ASSERT_NE (detail, nullptr);
    EXPECT_EQ (context->getProgressComponent().getBarComponents().size(), 2u);
    // Y grows downwards, so the smaller bottom edge belongs to the upper bar.
    EXPECT_LT (overall->getBottom(), detail->getBottom()) << "the bars are stacked in list order";
    EXPECT_EQ (context->getBar ("other"), nullptr);
    // A context the list does not name gets a silent bar.
    model.getProgressBarProvider()->getProgressBar ("other").putMessage ("nowhere");
    ASSERT_EQ (progressWindows().size(), 1u);

    // A full bar shows the context's colour.
    overall->reset (0, 0);
    // With a range of 0 to 0, a single tick already brings the bar to 100 percent.
    overall->tick();
    ASSERT_EQ (overall->getPercentage(), 100);
    // The bar takes its new value at its own timer's next step, whenever a busy machine runs it.
    auto& bar = overall->getBar();
    // Two pixels are trimmed from each side, so a 100 by 20 bar would be sampled over 96 by 16 and
    // its edge does not count.
    const auto inner = bar.getLocalBounds().reduced (2);
    // A new snapshot is taken on every poll, since an earlier one would never show a later
    // repaint.
    const auto showsColour = [&] { return testsupport::Snapshot (bar).regionContains (inner, juce::Colour (ModalExecutionContext::barColour), 8); };
    EXPECT_TRUE (testsupport::runMessageLoopUntil (showsColour, 10000))
        << testsupport::Snapshot::describe (testsupport::Snapshot (bar).averageColour (inner));

    *release = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 5000));
}

TEST_F (ExecutionContextTest, OneContextOneBar)
{
    // This context is never launched, so the bar has to exist from construction on.
    ModalExecutionContext context (model, { "overall" });
    EXPECT_EQ (context.getProgressComponent().getBarComponents().size(), 1u);
    // The colour is written out here, whereas the stacked bars test compares with barColour;
    // changing only that constant cannot satisfy both tests.
    EXPECT_EQ (context.getBar ("overall")->getBar().findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xff746192));
}

TEST_F (ExecutionContextTest, ASuppressedWindowNeverShowsAndNothingBlocks)
{
    auto release = std::make_shared<bool> (false);
    bool ended = false;
    launch<remote::ExecutionContext> ({}, release, ended, "Hidden", true);
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (progressWindows().empty());
    // This is wider than the check above: no modal component of any kind may be up.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    *release = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 5000));
}

/** A context told to wait shows its window only once its command asks for it, and only one
    however often it asks; a command that ends without asking leaves no window behind. */
TEST_F (ExecutionContextTest, ADeferredWindowComesOnlyWhenItsCommandAsksForIt)
{
    // The test moves the command from running to ask, the command itself goes back to running, and
    // the test finally sets finish. In the pass that never asks, the step goes straight from
    // running to finish.
    enum Step { running, ask, finish };
    for (const bool asks : { true, false })
    {
        SCOPED_TRACE (asks ? "asks" : "ends without asking");
        auto step = std::make_shared<Step> (running);
        bool ended = false;
        auto* context = new ModalExecutionContext (model, { "overall" });
        // Deferral is set before launch, as the context starts during that call.
        context->deferWindow();
        model::ExecutionContext::LaunchOption option;
        option.text = "Later";
        context->launch<model::LambdaCommand> (option, [&ended] (const model::LambdaCommand&) { ended = true; },
                                               model::LambdaCommand::Function ([this, step]
                                               {
                                                   if (*step == ask)
                                                   {
                                                       // Two requests in the same run check that the second
                                                       // adds no window. Going back to running afterwards
                                                       // stops further requests and tells the waiting test
                                                       // that the request was handled.
                                                       ModalExecutionContext::showDeferredWindow (model);
                                                       ModalExecutionContext::showDeferredWindow (model);
                                                       *step = running;
                                                   }
                                                   return *step == finish ? model::Command::statusFinished : model::Command::statusRunning;
                                               }));
        ASSERT_TRUE (context->isStarted());
        testsupport::runMessageLoopFor (200);
        EXPECT_TRUE (progressWindows().empty()) << "shown before its command asked";
        EXPECT_EQ (model.getProgressBarProvider(), &context->getProgressComponent()) << "its bars serve all the same";

        if (asks)
        {
            *step = ask;
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return *step == running && ! progressWindows().empty(); }, 5000));
            ASSERT_EQ (progressWindows().size(), 1u);
            EXPECT_EQ (progressWindows()[0]->getMessageLabel().getText(), "Later");
        }
        *step = finish;
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 5000));
        // The list of contexts must be empty as well, so that the next pass starts its own context
        // at once on the same model.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return progressWindows().empty() && model.getExecutionContexts().empty(); }, 5000));
    }
}

/** The progress window is gone when the launcher's callback runs, so that a box it shows never
    comes up behind a window that looks frozen; a failure nobody told the user of is told in
    a box of the operation's title once the callback ran, background operations aside. */
TEST_F (ExecutionContextTest, TheWindowGoesBeforeTheCallbackAndAFailureNobodyToldIsTold)
{
    struct Case
    {
        // The last field is the expected result: a box appears only if the callback did not report
        // the failure and the window was not hidden. The three rows thus expect a box, none and
        // none.
        const char* what;
        bool toldByTheCallback;
        bool hidden;
        bool told;
    };
    const Case cases[] = {
        { "failure nobody told", false, false, true },
        { "failure the callback told", true, false, false },
        { "background operation", false, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool ended = false, windowGoneAtCallback = false;
        auto* context = new ModalExecutionContext (model, { "overall" });
        model::ExecutionContext::LaunchOption option;
        option.text = "Sending";
        option.hideProgressWindow = c.hidden ? 1 : 0;
        context->launch<model::LambdaCommand> (option, [&] (const model::LambdaCommand& command)
        {
            ended = true;
            // The state is recorded inside the callback, because a check made after the wait could
            // not tell whether the window went before or after it.
            windowGoneAtCallback = progressWindows().empty();
            if (c.toldByTheCallback)
                command.setFailureReported();
        }, model::LambdaCommand::Function ([] { return model::Command::statusFailed; }));

        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 5000));
        EXPECT_TRUE (windowGoneAtCallback);
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        // The comparison works both ways: a missing box fails the first case, and an unexpected
        // one fails the other two.
        ASSERT_EQ (box != nullptr, c.told);
        if (box == nullptr)
            continue;
        EXPECT_EQ (box->getName(), "Sending");
        const auto* alert = dynamic_cast<gui::AlertWindow*> (box);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getOptions().message,
                   common::UserMessageAccessor (ModalExecutionContext::failureGroup) ("Message", "No information about the error"));
        // The SafePointer turns null when the box is deleted. Waiting for that keeps this box from
        // still being the modal component when the next case looks for one.
        juce::Component::SafePointer<juce::Component> gone (box);
        box->exitModalState (0);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return gone == nullptr; }, 5000));
    }
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return progressWindows().empty(); }, 5000));
}
} // namespace
