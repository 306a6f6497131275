/*
 * Checks the tap, swipe and drag recognizers by sending made-up mouse and touch events to two
 * neighbouring pads and reading back the calls, the state and the cursor that result. A test
 * attaches a recognizer to a pad with callbacks that count or record, then plays presses, drags
 * and releases through the fixture's injector. The gesture that holds the press is read through
 * one static getter, common to the recognizers, so several tests check that it is null again once
 * the press ends. The recognizers are locals of the test body and are gone before the fixture
 * drops its injector and pads.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/UITheme.h>

#include <testsupport/InputInjector.h>
#include <gtest/gtest.h>

#include <memory>

using guitest::GuiTestEnvironment;
using testsupport::InputInjector;

namespace
{
/** A window with two pads side by side, each with a child. */
struct Pads : juce::Component
{
    juce::Component left, right, leftChild;

    Pads()
    {
        setBounds (0, 0, 400, 200);
        // The pads meet at x = 200 of the window, so a point just past the right edge of left lies
        // over right, not over empty space.
        left.setBounds (0, 0, 200, 200);
        right.setBounds (200, 0, 200, 200);
        leftChild.setBounds (50, 50, 50, 50);
        left.addAndMakeVisible (leftChild);
        addAndMakeVisible (left);
        addAndMakeVisible (right);
    }
};

struct Fixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the environment outlives the pads and the
    // injector made for them.
    GuiTestEnvironment env;
    Pads pads;
    std::unique_ptr<InputInjector> input;

    void SetUp() override { input = std::make_unique<InputInjector> (pads); }
    void TearDown() override { input.reset(); }

    /** A press at `from`, one drag to `from + move`, and the release there. */
    void pressDragRelease (juce::Component& target, juce::Point<float> from, juce::Point<float> move)
    {
        // The move is relative to the press and the drag and the release share one point, so a
        // recognizer sees the full distance before the button goes up.
        input->mouseDown (target, from);
        input->mouseDrag (target, from + move);
        input->mouseUp (target, from + move);
        // Moves the clock on, so that the next press stands apart in time from this one.
        InputInjector::advanceClock (1000);
    }
};

using TapGesture = Fixture;
using SwipeGesture = Fixture;
using DragGesture = Fixture;
} // namespace

TEST_F (TapGesture, FiresWithinTenPixelsOfThePressAndInsideTheComponent)
{
    int taps = 0;
    gui::TapAndClickGestureRecognizer tap (&pads.left, [&] (const juce::MouseEvent&) { ++taps; });

    struct Case { juce::Point<float> move; int taps; };
    // The limit is inclusive and holds in either direction: 10 pixels still tap, 11 do not. The
    // move (6, 8) is exactly 10 pixels long, since 36 + 64 = 100, though its two parts add up to
    // 14; a limit on their sum would refuse it.
    const Case cases[] = { { { 0, 0 }, 1 }, { { 10, 0 }, 1 }, { { 6, 8 }, 1 }, { { 11, 0 }, 0 }, { { 0, -11 }, 0 } };
    for (const auto& c : cases)
    {
        taps = 0;
        pressDragRelease (pads.left, { 100, 100 }, c.move);
        EXPECT_EQ (taps, c.taps) << c.move.toString();
    }

    // A release outside the component; a tap on its child counts for it.
    taps = 0;
    // The press at x = 195 ends at 203 on a pad 200 wide. The 8 pixels are within the tap's limit,
    // so only the check that the release is inside can refuse it.
    pressDragRelease (pads.left, { 195, 100 }, { 8, 0 });
    EXPECT_EQ (taps, 0);
    input->click (pads.leftChild, { 5, 5 });
    EXPECT_EQ (taps, 1); // a child's press is the pad's
    // Attaching also registers a cursor for the component, which is read back here by component
    // and not by the pointer's place.
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (pads.left),
               juce::MouseCursor::PointingHandCursor);
}

TEST_F (TapGesture, IsRecognisedButDoesNothingOnADisabledParent)
{
    int taps = 0;
    gui::TapAndClickGestureRecognizer tap (&pads.leftChild, [&] (const juce::MouseEvent&) { ++taps; });
    // The recognizer sits on the child while its parent is disabled; in JUCE a component counts as
    // enabled only if its parents are too.
    pads.left.setEnabled (false);

    input->mouseDown (pads.leftChild, { 5, 5 });
    input->mouseUp (pads.leftChild, { 5, 5 });
    EXPECT_EQ (taps, 0);
    EXPECT_EQ (gui::GestureRecognizer::getRecognizedGesture(), nullptr); // released with the press

    pads.left.setEnabled (true);
    InputInjector::advanceClock (1000);
    input->click (pads.leftChild, { 5, 5 });
    EXPECT_EQ (taps, 1);
}

TEST_F (TapGesture, AttachingAnotherComponentMovesTheActionAndTheHitTest)
{
    std::vector<juce::String> taps;
    gui::TapAndClickGestureRecognizer tap (&pads.left, [&] (const juce::MouseEvent&) { taps.push_back ("old"); });
    tap.attach (&pads.right, [&] (const juce::MouseEvent&) { taps.push_back ("new"); });

    input->click (pads.right, { 10, 10 });
    InputInjector::advanceClock (1000);
    input->click (pads.left, { 10, 10 });
    InputInjector::advanceClock (1000);
    // Both clicks run the second action, the one on left as well: attaching replaces the action,
    // and a press on the first component still reaches the recognizer.
    EXPECT_EQ (taps, (std::vector<juce::String> { "new", "new" }));
    EXPECT_EQ (tap.getComponent(), &pads.right);
}

TEST_F (SwipeGesture, RecognisesMostlyHorizontalDragsAndFiresAtTheRelease)
{
    std::vector<int> swipes;
    gui::HorizontalSwipeGestureRecognizer swipe (&pads.left, [&] (const juce::MouseEvent& e) { swipes.push_back (e.getDistanceFromDragStartX()); });

    input->mouseDown (pads.left, { 50, 50 });
    // The drag is (30, 5) from the press: long enough to be judged and much wider than high.
    input->mouseDrag (pads.left, { 80, 55 });
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::recognized);
    EXPECT_TRUE (swipes.empty()); // only at the release
    input->mouseUp (pads.left, { 80, 55 });
    // The distance is taken from the press, 80 - 50, and not from the last drag.
    EXPECT_EQ (swipes, (std::vector<int> { 30 }));
    EXPECT_EQ (gui::GestureRecognizer::getRecognizedGesture(), nullptr);
    InputInjector::advanceClock (1000);

    // (30, 15): undecided at 30 pixels, failed once the drag passes 50.
    input->mouseDown (pads.left, { 50, 50 });
    input->mouseDrag (pads.left, { 80, 65 });
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::possible);
    // The slope is the same as in the drag before, with dy half of dx, so only the greater length
    // turns undecided into failed.
    input->mouseDrag (pads.left, { 100, 75 }); // (50, 25): 56 pixels
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::failed);
    // Measured from the press this is (100, 5), flat enough for a new swipe, which shows that the
    // verdict is not taken again within one press.
    input->mouseDrag (pads.left, { 150, 55 }); // a failed swipe stays failed
    input->mouseUp (pads.left, { 150, 55 });
    EXPECT_EQ (swipes.size(), 1u);
    InputInjector::advanceClock (1000);

    // (10, 40): mostly vertical, fails.
    input->mouseDown (pads.left, { 50, 50 });
    // Only 41 pixels long: a steep drag fails without waiting for the 50 that the undecided one
    // needed.
    input->mouseDrag (pads.left, { 60, 90 });
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::failed);
    input->mouseUp (pads.left, { 60, 90 });
    EXPECT_EQ (swipes.size(), 1u);
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (pads.left),
               juce::MouseCursor::UpDownResizeCursor);
}

TEST_F (SwipeGesture, TwentyPixelsAreNotExaminedTwentyOneAre)
{
    // The action is empty, yet the swipe is recognised and released below, so the recognizer has
    // to cope with having nothing to call.
    gui::HorizontalSwipeGestureRecognizer swipe (&pads.left, {});
    input->mouseDown (pads.left, { 50, 50 });
    input->mouseDrag (pads.left, { 70, 50 });
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::possible);
    // One pixel further than the last drag but 21 from the press, and it is the press that counts.
    input->mouseDrag (pads.left, { 71, 50 });
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::recognized);
    input->mouseUp (pads.left, { 71, 50 });
}

TEST_F (SwipeGesture, VerticalSwipesRecogniseFromTheFirstPixelAndFailWhenLongAndFlat)
{
    std::vector<juce::String> calls;
    // Makes a callback that notes its name and the signed vertical distance from the press. The
    // name is captured by value because it is a parameter of record, which has returned by the
    // time the callback runs.
    auto record = [&] (const char* what) { return [&calls, what] (const juce::MouseEvent& e) {
        calls.push_back (juce::String (what) + " " + juce::String (e.getDistanceFromDragStartY())); }; };
    gui::VerticalSwipeGestureRecognizer swipe (&pads.left, record ("start"), record ("drag"), record ("end"));

    input->mouseDown (pads.left, { 50, 50 });
    input->mouseDrag (pads.left, { 50, 51 });
    // Moves (10, -5) from the press, wider than high, which no longer matters once the gesture is
    // recognised.
    input->mouseDrag (pads.left, { 60, 45 }); // recognised: every drag now counts
    input->mouseUp (pads.left, { 60, 45 });
    EXPECT_EQ (calls, (std::vector<juce::String> { "start 0", "drag 1", "drag -5", "end -5" }));
    InputInjector::advanceClock (1000);

    calls.clear();
    input->mouseDown (pads.left, { 50, 50 });
    input->mouseDrag (pads.left, { 105, 70 }); // dx 55, dy 20: 58 pixels
    EXPECT_EQ (swipe.getState(), gui::GestureRecognizer::failed);
    input->mouseUp (pads.left, { 105, 70 });
    // The start is called at the press, before anything is decided, so a swipe that fails later
    // has had a start but gets neither a drag nor an end.
    EXPECT_EQ (calls, (std::vector<juce::String> { "start 0" }));
}

TEST_F (DragGesture, AnyPixelOfMovementRecognisesADrag)
{
    std::vector<juce::String> calls;
    gui::DragGestureRecognizer drag (&pads.left,
                                     [&] (const juce::MouseEvent&) { calls.push_back ("start"); },
                                     [&] (const juce::MouseEvent& e) { calls.push_back ("drag " + e.getPosition().toString()); },
                                     [&] (const juce::MouseEvent&) { calls.push_back ("end"); });

    input->click (pads.left, { 10, 10 }); // no movement: no drag, no end
    InputInjector::advanceClock (1000);
    // Two steps over two pixels give drags at x = 11 and x = 12, and the first single pixel is
    // already reported.
    input->drag (pads.left, { 10, 10 }, { 12, 10 }, 2);

    EXPECT_EQ (calls, (std::vector<juce::String> { "start", "start", "drag 11, 10", "drag 12, 10", "end" }));
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (pads.left),
               juce::MouseCursor::DraggingHandCursor);
}

TEST_F (SwipeGesture, WhileASwipeHoldsThePressOtherRecognizersStandAside)
{
    int swipes = 0, taps = 0;
    gui::HorizontalSwipeGestureRecognizer swipe (&pads.left, [&] (const juce::MouseEvent&) { ++swipes; });
    gui::TapAndClickGestureRecognizer tap (&pads.right, [&] (const juce::MouseEvent&) { ++taps; });

    // One finger swipes on the left pad; another taps the right pad meanwhile.
    input->touchDown (pads.left, { 50, 50 }, 0);
    input->touchMove (pads.left, { 90, 52 }, 0);
    // The rest of the test means nothing unless the swipe holds the press, hence an assertion that
    // stops here.
    ASSERT_EQ (gui::GestureRecognizer::getRecognizedGesture(), &swipe);
    // The second finger makes a complete tap on another component, which would count if the swipe
    // did not hold the press.
    input->tap (pads.right, { 50, 50 }, 1);
    EXPECT_EQ (tap.getState(), gui::GestureRecognizer::possible); // reset at its release
    EXPECT_EQ (taps, 0);
    input->touchUp (pads.left, { 90, 52 }, 0);
    EXPECT_EQ (swipes, 1);

    // Released: both are ready again.
    InputInjector::advanceClock (1000);
    input->tap (pads.right, { 50, 50 }, 1);
    EXPECT_EQ (taps, 1);
}

TEST_F (TapGesture, ADisabledRecognizerIgnoresThePressAndDisablingReleasesIt)
{
    int swipes = 0, taps = 0;
    gui::HorizontalSwipeGestureRecognizer swipe (&pads.left, [&] (const juce::MouseEvent&) { ++swipes; });
    gui::TapAndClickGestureRecognizer tap (&pads.right, [&] (const juce::MouseEvent&) { ++taps; });
    EXPECT_TRUE (tap.isEnabled());

    tap.setEnabled (false);
    input->click (pads.right, { 50, 50 });
    EXPECT_EQ (taps, 0);
    tap.setEnabled (true);
    InputInjector::advanceClock (1000);

    input->touchDown (pads.left, { 50, 50 }, 0);
    input->touchMove (pads.left, { 90, 52 }, 0);
    // The swipe is already recognised, with its finger still down. Disabling it frees the press at
    // once, so the other finger's tap counts, and the later release of the first finger calls no
    // swipe action.
    swipe.setEnabled (false); // lets go of the press
    EXPECT_EQ (gui::GestureRecognizer::getRecognizedGesture(), nullptr);
    input->tap (pads.right, { 50, 50 }, 1);
    input->touchUp (pads.left, { 90, 52 }, 0);
    EXPECT_EQ (taps, 1);
    EXPECT_EQ (swipes, 0);
}

TEST_F (TapGesture, AnActionMayDeleteItsRecognizer)
{
    int taps = 0;
    std::unique_ptr<gui::TapAndClickGestureRecognizer> tap;
    // The pointer is declared before it is filled, so that the action can capture it by reference
    // and destroy the very recognizer that is calling it. After such a call the recognizer must
    // not touch its own members.
    tap = std::make_unique<gui::TapAndClickGestureRecognizer> (&pads.left, [&] (const juce::MouseEvent&)
    {
        // Counted before the reset, because the reset may destroy this closure along with its
        // captures.
        ++taps;
        tap.reset();
    });
    input->click (pads.left, { 10, 10 });
    EXPECT_EQ (taps, 1);
    EXPECT_EQ (tap, nullptr);
    EXPECT_EQ (gui::GestureRecognizer::getRecognizedGesture(), nullptr);

    // Gone from the component's listeners.
    InputInjector::advanceClock (1000);
    input->click (pads.left, { 10, 10 });
    EXPECT_EQ (taps, 1);
}
