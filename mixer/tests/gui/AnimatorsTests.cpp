/*
 * Steps the two animators by hand, so that no test waits for real time. Column gives
 * FlexItemAnimator a clock that is a plain counter, and stepAfter moves it before calling
 * timerCallback, so each size follows from the milliseconds passed. Staggered calls the player's
 * timerCallback in the same way and looks at which parts have begun to move. Change messages
 * arrive through the message queue, which has to be drained before they are counted.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/utility/ComponentAnimatorExtended.h>
#include <mixer/gui/utility/FlexItemAnimator.h>
#include <testsupport/MessageLoop.h>

#include <memory>

using namespace mixertest;
using utility::ComponentAnimatorExtended;
using utility::FlexBoxAnimated;
using utility::FlexItemAnimator;

namespace
{
/** Two rows in a column, 100 wide, laid out at (0, 0, 100, 300), and an animator on a clock
    the test moves. */
struct Column
{
    juce::Component rows[2];
    // Held by pointer so that a test can delete the box while the animator still has a task for
    // it.
    std::unique_ptr<FlexBoxAnimated> box = std::make_unique<FlexBoxAnimated>();
    FlexItemAnimator animator;
    juce::uint32 now = 1000;

    Column()
    {
        box->flexBox.flexDirection = juce::FlexBox::Direction::column;
        box->flexBox.alignItems = juce::FlexBox::AlignItems::flexStart;
        box->layoutRectangle = { 0, 0, 100, 300 };
        // With a minimum height of 0 and no growth, a row is as high as its minHeight, the value
        // that the animator changes.
        for (auto& row : rows)
            box->items.add (juce::FlexItem (row).withMinWidth (100.0f).withMinHeight (0.0f));
        box->layOut();
        animator.setClock ([this] { return now; });
    }

    float minHeight (int item) const { return box->items.getReference (item).minHeight; }

    // The clock moves first, since the callback works out its progress from it.
    void stepAfter (juce::uint32 milliseconds)
    {
        now += milliseconds;
        animator.timerCallback();
    }
};

struct ChangeCounter : juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};
} // namespace

TEST (FlexItemAnimator, EasesInAndOutTowardsTheTarget)
{
    Column column;
    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 100.0f, 200, 1.0, 1.0);
    EXPECT_TRUE (column.animator.isAnimating());

    // 2p² up to half-way, 1 - 2(1 - p)² after.
    for (auto expected : { 12.5f, 50.0f, 87.5f })
    {
        // Steps of 50 in 200 ms give p = 0.25, 0.5 and 0.75: 2 x 0.0625 = 0.125, then 0.5, then 1
        // - 2 x 0.0625 = 0.875, each times the target of 100.
        column.stepAfter (50);
        EXPECT_NEAR (column.minHeight (0), expected, 1e-4f);
        // Bounds are whole pixels, so a minHeight of 12.5 gives a row of 12.
        EXPECT_EQ (column.rows[0].getHeight(), (int) column.minHeight (0));
        EXPECT_EQ (column.rows[1].getY(), (int) column.minHeight (0)); // its neighbour moves with it
    }
    column.stepAfter (50);
    // Compared exactly: the last step has to land on the target without a rounding error.
    EXPECT_EQ (column.minHeight (0), 100.0f);
    EXPECT_FALSE (column.animator.isAnimating());
}

TEST (FlexItemAnimator, ShortAndStillAnimationsEndAtTheFirstStep)
{
    Column column;
    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 40.0f, 0, 0.0, 0.0);
    column.animator.animateFlexItem (column.box.get(), 1, 100.0f, 0.0f, 500, 0.0, 0.0); // its present size
    // Both count as tasks until a step finds them finished.
    EXPECT_EQ (column.animator.getNumTasks(), 2);

    // The second task ends after 20 of its 500 ms because it has no distance to cover.
    column.stepAfter (20);
    EXPECT_EQ (column.minHeight (0), 40.0f);
    EXPECT_EQ (column.rows[0].getHeight(), 40);
    EXPECT_FALSE (column.animator.isAnimating());

    // An index past the items is no task at all.
    column.animator.animateFlexItem (column.box.get(), 2, 100.0f, 40.0f, 100, 0.0, 0.0);
    EXPECT_FALSE (column.animator.isAnimating());
}

TEST (FlexItemAnimator, RetargetingStartsFromThePresentSize)
{
    Column column;
    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 100.0f, 200, 0.0, 0.0);
    column.stepAfter (100);
    EXPECT_NEAR (column.minHeight (0), 50.0f, 1e-4f);

    // A new target for the same item replaces its task, and the 200 ms start again from the
    // present 50.
    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 0.0f, 200, 0.0, 0.0);
    EXPECT_EQ (column.animator.getNumTasks(), 1);
    column.stepAfter (50);
    // A quarter of the way in time is 2 x 0.25² = 0.125 of the distance, so 50 falls to 43.75.
    EXPECT_NEAR (column.minHeight (0), 50.0f - 50.0f * 0.125f, 1e-4f);
    column.stepAfter (150);
    EXPECT_EQ (column.minHeight (0), 0.0f);
}

TEST (FlexItemAnimator, TellsItsListenersOfNewAndFinishedTasks)
{
    Column column;
    ChangeCounter counter;
    column.animator.addChangeListener (&counter);

    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 30.0f, 100, 0.0, 0.0);
    testsupport::drainMessageQueue();
    EXPECT_EQ (counter.changes, 1);

    column.stepAfter (50);
    testsupport::drainMessageQueue();
    // A step on the way sends nothing; only the start and the end of a task do.
    EXPECT_EQ (counter.changes, 1);

    column.stepAfter (50);
    testsupport::drainMessageQueue();
    EXPECT_EQ (counter.changes, 2);
    // The counter is destroyed before the column, so it must not stay registered.
    column.animator.removeChangeListener (&counter);
}

TEST (FlexItemAnimator, ADeletedBoxEndsItsTaskWithoutBeingTouched)
{
    Column column;
    column.animator.animateFlexItem (column.box.get(), 0, 100.0f, 100.0f, 200, 0.0, 0.0);
    column.stepAfter (50);
    column.box.reset();

    // Only 70 of the 200 ms have passed, so it is the missing box that ends the task, not the
    // time.
    column.stepAfter (20);
    EXPECT_FALSE (column.animator.isAnimating());
}

namespace
{
struct Staggered
{
    juce::Component parts[3];
    // The durations below are 10000, so an entry that has started is still moving when a test
    // looks at it.
    juce::Rectangle<int> places[3] = { { 0, 0, 10, 10 }, { 20, 0, 10, 10 }, { 40, 0, 10, 10 } };
    ComponentAnimatorExtended player;
    int completions = 0;

    Staggered() { player.completionFunction = [this] { ++completions; }; }

    // The arguments are the entries' start delays. The final alphas differ, 1, 0.5 and 0, so that
    // each part's end state can be told apart.
    ComponentAnimatorExtended::Schedule schedule (int first, int second, int third)
    {
        return { { &parts[0], false, places[0], 1.0f, first, 10000, 0.0, 0.0 },
                 { &parts[1], false, places[1], 0.5f, second, 10000, 0.0, 0.0 },
                 { &parts[2], false, places[2], 0.0f, third, 10000, 0.0, 0.0 } };
    }

    std::vector<bool> animating()
    {
        std::vector<bool> a;
        for (auto& part : parts)
            a.push_back (player.getAnimator().isAnimating (&part));
        return a;
    }
};
} // namespace

TEST (ComponentAnimatorExtended, StartsOneStaggeredEntryPerStepAndCompletesOnce)
{
    Staggered s;
    const auto schedule = s.schedule (0, 40, 80);
    // The entry with delay 0 starts inside this call, before any timer callback.
    s.player.startSchedule (schedule);
    EXPECT_EQ (s.animating(), (std::vector<bool> { true, false, false }));
    EXPECT_TRUE (s.player.isPlaying());
    EXPECT_EQ (s.completions, 0);

    s.player.timerCallback();
    EXPECT_EQ (s.animating(), (std::vector<bool> { true, true, false }));
    EXPECT_EQ (s.completions, 0);

    s.player.timerCallback();
    EXPECT_EQ (s.animating(), (std::vector<bool> { true, true, true }));
    // Completion means that the last entry has started, not that it has arrived: all three are
    // still moving here.
    EXPECT_EQ (s.completions, 1);
    EXPECT_FALSE (s.player.isPlaying());

    s.player.timerCallback();
    EXPECT_EQ (s.completions, 1);
}

TEST (ComponentAnimatorExtended, AScheduleStartedAllAtOnceCompletesOnce)
{
    Staggered s;
    // A delay of 39 still starts at once, where 40 waited for a step in the test above. The
    // completion function therefore runs before startSchedule returns.
    const auto schedule = s.schedule (0, 10, 39);
    s.player.startSchedule (schedule);
    EXPECT_EQ (s.animating(), (std::vector<bool> { true, true, true }));
    EXPECT_EQ (s.completions, 1);
    EXPECT_FALSE (s.player.isPlaying());

    // The same schedule played again completes again.
    s.player.startSchedule (schedule);
    EXPECT_EQ (s.completions, 2);
}

TEST (ComponentAnimatorExtended, ANewScheduleEndsTheOneBefore)
{
    Staggered s;
    // One step starts the second entry and leaves the third, at 400, waiting, so the new schedule
    // meets both kinds.
    const auto first = s.schedule (0, 40, 400);
    s.player.startSchedule (first);
    s.player.timerCallback();

    const ComponentAnimatorExtended::Schedule second;
    s.player.startSchedule (second);
    // The earlier entries stand at their final places and alphas at once.
    EXPECT_EQ (s.parts[1].getBounds(), s.places[1]);
    // A component keeps its alpha in 8 bits, so 0.5 comes back only to within 1/255.
    EXPECT_NEAR (s.parts[1].getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_EQ (s.parts[2].getAlpha(), 0.0f);
    EXPECT_EQ (s.animating(), (std::vector<bool> { false, false, false }));
    // The schedule that was cut off does not complete.
    EXPECT_EQ (s.completions, 1); // the empty schedule
}
