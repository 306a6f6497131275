/*
 * Checks the progress bar's counting and the way its notifications travel between threads. A
 * recording subclass turns each hook into a line of text, so a test can compare the whole sequence
 * at once. State changes immediately on the calling thread, whereas the hooks run on the message
 * thread: at once when called there, otherwise when the message loop next runs. A deferred hook
 * therefore sees the state at delivery and not at the call. The last tests cover the provider,
 * which maps a context to its bar.
 */
#include <VxCommon/ProgressBar.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** Records every notification with the bar's state at that moment. */
class RecordingBar : public common::ProgressBar
{
public:
    std::vector<juce::String> events;
    bool allOnMessageThread = true;

protected:
    void record (const juce::String& what)
    {
        // Once false it stays false, so one check at the end covers every notification.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        events.push_back (what);
    }
    // Reads the step when the hook runs, so several delayed ticks can all report the same final
    // number.
    void stepChanged() override { record ("step " + juce::String (getCurrentStep())); }
    void minMaxChanged() override { record ("range " + juce::String (getNumberOfSteps())); }
    void enableChanged() override { record (isEnabled() ? "enabled" : "disabled"); }
    void modeChanged() override { record ("mode " + juce::String ((int) getMode())); }
    void setMessage (MessageType type, const juce::String& text, MessageFormat format) override
    {
        // Records type and format as numbers: "message 1/0 ''" is type 1, format 0 and an empty
        // text.
        record ("message " + juce::String ((int) type) + "/" + juce::String ((int) format) + " '" + text + "'");
    }
};

class ProviderWithBar : public common::DefaultProgressBarProvider
{
public:
    explicit ProviderWithBar (const common::ProgressBarContext& context)
    {
        auto bar = std::make_unique<RecordingBar>();
        // The address is taken before the bar is moved into the provider, which owns it from then
        // on; registered is only for comparing.
        registered = bar.get();
        registerProgressBar (context, std::move (bar));
    }
    RecordingBar* registered = nullptr;
};
} // namespace

TEST (ProgressBar, SteppedBarStopsCountingAtOneHundredPercent)
{
    RecordingBar bar;
    // Both ends of the range count: 0 to 9 gives 9 - 0 + 1 = 10 steps.
    bar.reset (0, 9);
    EXPECT_EQ (bar.getNumberOfSteps(), 10);

    for (int i = 0; i < 11; ++i)
        bar.tick();

    EXPECT_EQ (bar.getCurrentStep(), 10);
    // Eleven ticks give 10 of 10 steps, so the percentage cannot pass 100, and the ignored tick
    // sends no notification either.
    EXPECT_EQ (bar.getPercentage(), 100);
    // reset announces the range and clears the message; ten ticks, the eleventh is ignored.
    ASSERT_EQ (bar.events.size(), 12u);
    EXPECT_EQ (bar.events[0], "range 10");
    EXPECT_EQ (bar.events[1], "message 1/0 ''");
    EXPECT_EQ (bar.events[2], "step 1");
    EXPECT_EQ (bar.events[11], "step 10");
}

TEST (ProgressBar, BarWithoutStepsCountsWithoutLimitAndShowsZero)
{
    RecordingBar bar;
    // An upper end one below the lower gives 4 - 5 + 1 = 0 steps. Such a bar has no limit to stop
    // at and no total to divide by, hence 150 steps and 0 percent.
    bar.reset (5, 4);
    EXPECT_EQ (bar.getNumberOfSteps(), 0);

    for (int i = 0; i < 150; ++i)
        bar.tick();

    EXPECT_EQ (bar.getCurrentStep(), 150);
    EXPECT_EQ (bar.getPercentage(), 0);
}

TEST (ProgressBar, IndeterminateModeIgnoresTicksAndResetReturnsToSteppedBeforeTheRange)
{
    RecordingBar bar;
    bar.reset (0, 3);
    bar.tick();
    bar.setMode (common::ProgressBar::indeterminate);
    bar.setMode (common::ProgressBar::indeterminate); // no change, no notification
    bar.tick();
    // One tick came before the change of mode and counted; the one after it did not.
    EXPECT_EQ (bar.getCurrentStep(), 1);

    // Drops the notifications so far, so that the comparison below holds only those of the second
    // reset.
    bar.events.clear();
    bar.reset (0, 3);

    EXPECT_EQ (bar.getMode(), common::ProgressBar::stepped);
    EXPECT_EQ (bar.getCurrentStep(), 0);
    // The mode is announced before the range, so a listener is already in stepped mode when it
    // learns of the 4 steps (0 to 3).
    const std::vector<juce::String> expected { "mode 0", "range 4", "message 1/0 ''" };
    EXPECT_EQ (bar.events, expected);
}

TEST (ProgressBar, EnableChangesAreAnnouncedOnlyWhenTheyChangeSomething)
{
    RecordingBar bar;
    EXPECT_TRUE (bar.isEnabled());
    bar.setEnabled (true);
    bar.setEnabled (false);
    bar.setEnabled (false);
    bar.setEnabled (true);
    // Four calls, two events: the first repeats the initial state and the third repeats the
    // second.
    const std::vector<juce::String> expected { "disabled", "enabled" };
    EXPECT_EQ (bar.events, expected);
}

TEST (ProgressBar, NotificationsFromAWorkerArriveOnTheMessageThreadInOrder)
{
    RecordingBar bar;
    bar.reset (0, 99); // on the owner thread: at once

    std::thread worker ([&bar]
    {
        bar.putMessage ("first");
        for (int i = 0; i < 3; ++i)
            bar.tick();
        bar.putMessage (common::ProgressBar::textMessage, "last", common::ProgressBar::plainFormat);
    });
    worker.join();

    // Fields change at once on the calling thread; notifications wait for the message loop.
    EXPECT_EQ (bar.getCurrentStep(), 3);
    // Still only the two events of the reset. The worker's five are queued, because this thread
    // has not run its message loop yet.
    EXPECT_EQ (bar.events.size(), 2u);

    // Two events from the reset, two messages and three ticks make 7.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&bar] { return bar.events.size() == 7u; }));
    // Messages carry their own text and arrive as sent, but each step hook reads the counter,
    // which is already 3 when the first one is delivered.
    const std::vector<juce::String> expected { "range 100", "message 1/0 ''", "message 1/0 'first'",
                                               "step 3",    "step 3",          "step 3",
                                               "message 1/0 'last'" };
    EXPECT_EQ (bar.events, expected);
    EXPECT_TRUE (bar.allOnMessageThread);
}

TEST (ProgressBar, AWorkerThatResetsAnIndeterminateBarCountsItsNextTicks)
{
    RecordingBar bar;
    bar.setMode (common::ProgressBar::indeterminate);
    bar.events.clear();

    std::thread worker ([&bar]
    {
        // The mode must change on the worker's thread at once. If it waited for the message loop,
        // the bar would still be indeterminate and both ticks would be lost.
        bar.reset (1, 4);
        bar.tick();
        bar.tick();
    });
    worker.join();

    EXPECT_EQ (bar.getMode(), common::ProgressBar::stepped);
    EXPECT_EQ (bar.getCurrentStep(), 2) << "ticks right after the reset count";

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&bar] { return bar.events.size() == 5u; }));
    // The range 1 to 4 has 4 steps. Both delayed ticks report 2, the count reached before
    // delivery.
    const std::vector<juce::String> expected { "mode 0", "range 4", "message 1/0 ''", "step 2", "step 2" };
    EXPECT_EQ (bar.events, expected);
    EXPECT_TRUE (bar.allOnMessageThread);
}

TEST (ProgressBar, NotificationsPostedForADestroyedBarAreDropped)
{
    auto bar = std::make_unique<RecordingBar>();
    // The worker gets a plain pointer and is joined before the bar is destroyed, so only the
    // queued notifications outlive it.
    std::thread worker ([b = bar.get()] { b->putMessage ("late"); b->tick(); });
    worker.join();
    // This is the smart pointer's reset, which destroys the bar, not the bar's own reset.
    bar.reset();

    // The posted calls arrive after the bar is gone; running them would touch freed memory.
    testsupport::drainMessageQueue();
    // There is no state left to compare; reaching this line without a crash is the result.
    SUCCEED();
}

TEST (ProgressBar, ProviderGivesRegisteredBarsAndOneSilentBarPerOtherContext)
{
    ProviderWithBar provider ("overall");

    EXPECT_EQ (&provider.getProgressBar ("overall"), provider.registered);

    auto& detail = provider.getProgressBar ("detail");
    EXPECT_NE (&detail, provider.registered);
    // A separately built context with the same text finds the same bar, so bars are looked up by
    // text and not by object.
    EXPECT_EQ (&provider.getProgressBar (common::ProgressBarContext (juce::String ("detail"))), &detail);
    EXPECT_NE (&provider.getProgressBar ("other"), &detail);

    // The silent bar keeps its state, so operations may read it back.
    detail.reset (0, 1);
    detail.tick();
    EXPECT_EQ (detail.getCurrentStep(), 1);
}

TEST (ProgressBar, ContextsAreOrderedByTheirText)
{
    EXPECT_TRUE (common::ProgressBarContext ("a") < common::ProgressBarContext ("b"));
    // The order is that of the character codes, so capitals come before small letters: B is 66, a
    // is 97.
    EXPECT_TRUE (common::ProgressBarContext ("B") < common::ProgressBarContext ("a"));
    // A context is not less than itself, as ordered containers require of their keys.
    EXPECT_FALSE (common::ProgressBarContext ("a") < common::ProgressBarContext ("a"));
}
