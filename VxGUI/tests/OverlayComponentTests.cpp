/*
 * Checks three helpers that sit on or around other components: a label that appears over a
 * picture, a wrapper that scales its content and a holder that makes its content draggable. Mouse
 * and touch input is injected at the parent, so these tests also cover which component receives
 * it. The label fades and hides over time, so its tests run the message loop until the expected
 * condition holds. Scaling and dragging take effect at once and are checked directly by bounds,
 * transforms and recorded callbacks.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/UITheme.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using guitest::GuiTestEnvironment;
using testsupport::InputInjector;
using testsupport::runMessageLoopUntil;

namespace
{
/** A picture with a hover label over it, as the catalogue views place one. */
struct Picture : juce::Component
{
    std::unique_ptr<gui::MouseOverLabel> label;

    Picture()
    {
        setBounds (0, 0, 300, 200);
        // The picture is passed in as the component to watch, and below it also becomes the
        // label's parent.
        label = std::make_unique<gui::MouseOverLabel> ("Cabinet", this);
        // The strip covers the bottom 40 of 200 pixels, so y = 50 is beside the label and y = 180
        // is on it.
        label->setBounds (0, 160, 300, 40);
        addAndMakeVisible (*label);
    }
    // The label was handed this picture, so it is destroyed first, while the picture is still a
    // complete object.
    ~Picture() override { label.reset(); }
};

// Visibility alone is not enough, as the label is already visible while it fades in; alpha 1 marks
// the end of the fade.
bool labelFullyShown (gui::MouseOverLabel& l) { return l.getLabel().isVisible() && l.getLabel().getAlpha() == 1.0f; }

/** Whether the component takes clicks itself, and whether its children may. */
std::pair<bool, bool> clicksTaken (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return { self, children };
}
} // namespace

TEST (MouseOverLabel, FadesInOnEnterAndGoesASecondAfterTheMouseLeft)
{
    GuiTestEnvironment env;
    Picture picture;
    InputInjector input (picture);
    auto& label = *picture.label;
    EXPECT_FALSE (label.getLabel().isVisible());
    EXPECT_EQ (label.getLabel().getAlpha(), 0.0f);
    EXPECT_EQ (clicksTaken (label), std::make_pair (false, false));

    input.mouseMove (picture, { 100, 50 });
    EXPECT_TRUE (label.getLabel().isVisible());
    EXPECT_FALSE (label.isFadeOutPending()); // stays while the mouse is over
    // The fade needs a running message loop. A timeout stops the test here, since the later steps
    // assume a fully shown label.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return labelFullyShown (label); }));

    // Over the label itself, clicks and hover still belong to the picture.
    input.mouseMove (picture, { 100, 180 });
    // y = 180 lies inside the label's strip, yet the picture is found, because the label lets
    // clicks through for itself and its children.
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &picture);

    input.moveMouseAway();
    // Leaving only schedules the fade-out; the label remains visible until the wait below sees it
    // go.
    EXPECT_TRUE (label.isFadeOutPending());
    EXPECT_TRUE (label.getLabel().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! label.getLabel().isVisible(); }));
    EXPECT_FALSE (label.isFadeOutPending());
}

TEST (MouseOverLabel, ANewTextShowsAndThenHidesEvenWithTheMouseOver)
{
    GuiTestEnvironment env;
    Picture picture;
    InputInjector input (picture);
    auto& label = *picture.label;

    label.setText ("Cabinet"); // the same text: nothing
    EXPECT_FALSE (label.getLabel().isVisible());
    EXPECT_FALSE (label.isFadeOutPending());

    input.mouseMove (picture, { 10, 10 });
    label.setText ("Another cabinet");
    EXPECT_EQ (label.getLabel().getText(), "Another cabinet");
    // With the mouse over the picture no fade-out would be pending; the new text starts one all
    // the same.
    EXPECT_TRUE (label.isFadeOutPending());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! label.getLabel().isVisible(); }));
}

TEST (MouseOverLabel, OnATabletAFingerShowsItAtOnceAndItGoesAfterTheLift)
{
    GuiTestEnvironment env;
    // Set before the picture is built, so the label meets the tablet setting from its construction
    // on.
    env.getFeatureFlags().set ("FakeHostType", "tablet");
    Picture picture;
    InputInjector input (picture);
    auto& label = *picture.label;
    EXPECT_FALSE (label.getLabel().isVisible());

    // A mouse entering does nothing on a touch host's touch path; a finger does.
    input.touchDown (picture, { 100, 50 });
    // No message loop has run since the touch, so the label must have been shown within the press
    // itself.
    EXPECT_TRUE (label.getLabel().isVisible());
    EXPECT_EQ (label.getLabel().getAlpha(), 1.0f); // no fading in
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&label.getLabel()));
    EXPECT_FALSE (label.isFadeOutPending());

    input.touchUp (picture, { 100, 50 });
    EXPECT_TRUE (label.isFadeOutPending());
    EXPECT_TRUE (label.getLabel().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! label.getLabel().isVisible(); }));
    // Hiding must not leave an animation running on the hidden label.
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&label.getLabel()));
}

TEST (MouseOverLabel, TouchesEnteringAreNotHovering)
{
    GuiTestEnvironment env;
    Picture picture;
    InputInjector input (picture);
    auto& label = *picture.label;

    // On the desktop a touch press shows the label (the finger's enter does not).
    input.touchDown (picture, { 100, 50 });
    EXPECT_TRUE (label.getLabel().isVisible());
    input.touchUp (picture, { 100, 50 }); // the finger's exit starts nothing more than its release did
    // The host type is not changed in this test, so this is the desktop's behaviour: the lift
    // schedules the fade-out here too.
    EXPECT_TRUE (label.isFadeOutPending());
}

TEST (ResizableComponent, ScalesItsContentToItsOwnSize)
{
    auto* content = new juce::Component();
    content->setBounds (0, 0, 1000, 800);
    // With true the wrapper takes ownership of the content, which is why nothing here deletes it.
    gui::ResizableComponent wrapper (content, true);
    EXPECT_EQ (wrapper.getBounds(), juce::Rectangle<int> (0, 0, 1000, 800));
    EXPECT_TRUE (content->getTransform().isIdentity());

    wrapper.setSize (700, 560);
    // 700 / 1000 and 560 / 800 both give 0.7.
    EXPECT_EQ (content->getTransform(), juce::AffineTransform::scale (0.7f, 0.7f));
    // The content keeps its own 1000 by 800 coordinates; only the transform changes, so its layout
    // is not redone for each size.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1000, 800));
    EXPECT_EQ (wrapper.getLocalArea (content, content->getLocalBounds()), juce::Rectangle<int> (0, 0, 700, 560));

    wrapper.setSize (700, 800);
    // Each axis has its own factor, 700 / 1000 and 800 / 800, so the proportions of the content
    // are not preserved.
    EXPECT_EQ (content->getTransform(), juce::AffineTransform::scale (0.7f, 1.0f));
    EXPECT_EQ (clicksTaken (wrapper), std::make_pair (false, true));
}

TEST (ResizableComponent, AnEmptyContentIsShownUnscaledAndAContentOwnedElsewhereSurvives)
{
    juce::Component content;
    // With width 0 there is no usable factor (100 / 0), so the content stays unscaled in both
    // directions, although its height of 30 would allow one.
    content.setBounds (5, 5, 0, 30);
    {
        gui::ResizableComponent wrapper (&content, false);
        wrapper.setSize (100, 100);
        EXPECT_TRUE (content.getTransform().isIdentity());
        EXPECT_TRUE (content.isVisible());
    }
    // The wrapper has gone and must have detached the content without deleting it, as it lives on
    // the stack.
    EXPECT_EQ (content.getParentComponent(), nullptr);
}

namespace
{
// A parent with a draggable 300 by 100 microphone that records each reported position and counts
// the ends of drags.
struct Room : juce::Component
{
    // Declared before the draggable, which refers to it, and therefore destroyed after it.
    juce::Component microphone;
    std::unique_ptr<gui::DraggableComponent> draggable;
    std::vector<juce::Point<int>> moves;
    int ends = 0;

    explicit Room (std::function<void (juce::Point<int>&)> constrain = {})
    {
        setBounds (0, 0, 800, 600);
        microphone.setBounds (0, 0, 300, 100);
        draggable = std::make_unique<gui::DraggableComponent> (
            microphone, juce::Point<int> (244, 49), std::move (constrain),
            [this] (juce::Point<int> p) { moves.push_back (p); }, [this] { ++ends; });
        draggable->setTopLeftPosition (10, 20);
        addAndMakeVisible (*draggable);
    }
};
} // namespace

TEST (DraggableComponent, ReportsItsHotPointFromTheContentsBottomLeft)
{
    GuiTestEnvironment env;
    Room room;
    EXPECT_EQ (room.draggable->getBounds(), juce::Rectangle<int> (10, 20, 300, 100));
    // The hot point (244, 49) counts upwards from the bottom left: x = 10 + 244 = 254, y = 20 +
    // 100 - 49 = 71.
    EXPECT_EQ (room.draggable->getHotPointPosition(), juce::Point<int> (254, 71));

    room.draggable->setTopLeftPosition (100, 200);
    // The inverse sum: 254 - 244 = 10 and 71 + 49 - 100 = 20. A move made by code is not reported.
    room.draggable->moveHotPointTo ({ 254, 71 });
    EXPECT_EQ (room.draggable->getPosition(), juce::Point<int> (10, 20));
    EXPECT_TRUE (room.moves.empty());
    // The microphone takes no clicks, so a press on it reaches the draggable around it.
    EXPECT_EQ (clicksTaken (room.microphone), std::make_pair (false, false));
}

TEST (DraggableComponent, FollowsTheMouseAndReportsEachStep)
{
    GuiTestEnvironment env;
    Room room;
    InputInjector input (room);

    input.drag (*room.draggable, { 50, 50 }, { 90, 80 }, 2);

    EXPECT_EQ (room.draggable->getPosition(), juce::Point<int> (50, 50));
    // The way (40, 30) in two steps is (20, 15) each, starting from the hot point (254, 71). What
    // is reported is the hot point, not the top left corner.
    EXPECT_EQ (room.moves, (std::vector<juce::Point<int>> { { 274, 86 }, { 294, 101 } }));
    EXPECT_EQ (room.ends, 1);
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (*room.draggable),
               juce::MouseCursor::DraggingHandCursor);
}

TEST (DraggableComponent, AConstraintHoldsDuringTheDrag)
{
    GuiTestEnvironment env;
    // The constraint changes the point in place. The hot point starts at x = 254, already beyond
    // the limit, so even the first step pulls it back to 200.
    Room room ([] (juce::Point<int>& p) { p.x = juce::jmin (p.x, 200); });
    InputInjector input (room);

    input.drag (*room.draggable, { 50, 50 }, { 150, 50 }, 4);

    EXPECT_LE (room.draggable->getX(), 200 - 244);
    EXPECT_EQ (room.draggable->getHotPointPosition().x, 200);
    // Without a recorded move the loop below would pass with nothing checked.
    ASSERT_FALSE (room.moves.empty());
    for (const auto& p : room.moves)
        EXPECT_LE (p.x, 200);
}

TEST (DraggableComponent, FrozenItStaysButStillTellsTheEnd)
{
    GuiTestEnvironment env;
    Room room;
    InputInjector input (room);
    // This stops the movement only: the gesture is still recognised, so its end is reported.
    room.draggable->setDraggingEnabled (false);

    input.drag (*room.draggable, { 50, 50 }, { 150, 90 }, 3);
    EXPECT_EQ (room.draggable->getPosition(), juce::Point<int> (10, 20));
    EXPECT_TRUE (room.moves.empty());
    EXPECT_EQ (room.ends, 1);

    // With its gesture blocked, nothing at all.
    room.draggable->setDraggingEnabled (true);
    room.draggable->getDragRecognizer().setEnabled (false);
    // Separates this press in time from the one before. The count of 1 below is still that of the
    // first drag.
    InputInjector::advanceClock (1000);
    input.drag (*room.draggable, { 50, 50 }, { 150, 90 }, 3);
    EXPECT_EQ (room.draggable->getPosition(), juce::Point<int> (10, 20));
    EXPECT_EQ (room.ends, 1);
}
