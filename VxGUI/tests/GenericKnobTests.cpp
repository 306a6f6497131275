/*
 * Drives a film strip knob with injected mouse, wheel and touch input, then checks the parameter's
 * value, the painted pixels, the cursor and the component the head-up display is attached to.
 * Every test creates its KnobEnvironment before the first knob, so the environment outlives the
 * knobs. A strip is written under ui/default before the knob that names it is built, an order
 * KnobWindow keeps. By default its parameter and the knob's travel both end at 167, so a value
 * equals its screen offset and one pixel of drag changes it by one.
 */
#include "KnobFixtures.h"

#include <VxGUI/GenericKnob.h>
#include <VxGUI/UITheme.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using guitest::frameColour;
using guitest::KnobEnvironment;
using guitest::makeFilmStrip;
using guitest::TestInt;
using testsupport::InputInjector;
using testsupport::Snapshot;

namespace
{
/** A window holding one knob at (50, 40), over a parameter whose value is its offset
    (0..167 on the default travel of 167). */
struct KnobWindow : juce::Component
{
    // Writes the strip before the knob that names it is made. The frames are 64 x 48 whatever size
    // the name states, so a strip name with another size would not match its picture.
    KnobWindow (KnobEnvironment& knobs, const juce::String& strip = "knob_64x48.png", int frames = 101,
                const juce::String& disabled = {}, int range = 167)
    {
        knobs.env.writeImage ("ui/default/" + strip, makeFilmStrip (64, 48, frames));
        setBounds (0, 0, 300, 200);
        knob = std::make_unique<gui::GenericKnob> (parameter, strip, disabled, range);
        knob->setTopLeftPosition (50, 40);
        addAndMakeVisible (*knob);
    }

    // Destroys the knob while the window and the parameter it refers to still exist. A test may
    // already have reset the pointer; a second reset does nothing.
    ~KnobWindow() override { knob.reset(); }

    // Lowest value, highest value, starting value, and the value a double click restores. Declared
    // before the knob, which holds on to it, and so destroyed after it.
    TestInt parameter { 0, 167, 0, 20 };
    std::unique_ptr<gui::GenericKnob> knob;
};

// Gives the cursor type registered for the component. An empty result equals no cursor type, so a
// comparison with an expected cursor then fails.
std::optional<juce::MouseCursor::StandardCursorType> cursorOf (const juce::Component& c)
{
    return gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (c);
}
} // namespace

TEST (GenericKnob, TakesItsFrameSizeFromTheFilmStripName)
{
    struct Case { const char* path; int width, height; };
    const Case cases[] = {
        { "knob_64x48.png", 64, 48 },
        { "panels/amp/knob_64x48.png", 64, 48 },
        { "knob.png", 100, 100 },
        { "knob_big.png", 100, 100 },
        { "a_1x2/knob_12x34.y_5x6.png", 5, 6 }, // the last such part counts
        { "knob_x.png", 0, 0 },                 // empty groups read 0
        { "knob_7x9abc.png", 100, 100 },        // the dot must follow the digits
    };
    // The function is static and works on the text alone, so none of these pictures has to exist.
    for (const auto& c : cases)
        EXPECT_EQ (gui::GenericKnob::frameSizeFromPath (c.path), juce::Point<int> (c.width, c.height)) << c.path;

    KnobEnvironment knobs;
    knobs.env.writeImage ("ui/default/strip_64x48.png", makeFilmStrip (64, 48, 100));
    TestInt gain (0, 100, 0);
    gui::GenericKnob knob (gain, "strip_64x48.png", {}, 167);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 64, 48));
    // 100 frames of 48 pixels stacked in one picture; the frame count below is this height divided
    // by the frame height, 4800 / 48.
    EXPECT_EQ (knob.getFilmStrip().getHeight(), 4800);
    EXPECT_EQ (knob.getFrameCount(), 100);
    EXPECT_EQ (knob.getFlexGrowValue(), 3.0f);
    EXPECT_EQ (cursorOf (knob), juce::MouseCursor::DraggingHandCursor);

    knobs.env.writeImage ("ui/default/knob.png", makeFilmStrip (100, 100, 5));
    // The name states no size, so frames count as 100 x 100 and the strip of 500 pixels holds 5.
    gui::GenericKnob square (gain, "knob.png", {}, 167);
    EXPECT_EQ (square.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (square.getFrameCount(), 5);
}

TEST (GenericKnob, ShowsTheFrameOfTheEditorsOffset)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    auto& knob = *window.knob;
    EXPECT_EQ (knob.getFrameCount(), 101);

    // Offset o shows frame round (o x 100 / 167).
    for (const auto& [value, frame] : { std::pair { 0, 0 }, { 83, 50 }, { 84, 50 }, { 167, 100 }, { 1, 1 } })
    {
        // 83 gives 49.7 and 84 gives 50.3, so both round to frame 50, while 1 gives 0.6 and
        // already shows frame 1. The full travel reaches frame 100, the last of the 101.
        window.parameter.setValue (value);
        EXPECT_EQ (knob.getScreenOffset(), value);
        const Snapshot shot (knob);
        EXPECT_TRUE (shot.regionIs ({ 2, 2, 60, 44 }, frameColour (frame))) << "value " << value << " shows "
                                                                             << Snapshot::describe (shot.pixelAt (32, 24));
    }
}

TEST (GenericKnob, FitsTheFrameIntoItsBoundsCentred)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    auto& knob = *window.knob;

    // The smaller of the two scales wins, so the frame keeps its proportions: 100 / 64 is 1.56 and
    // 50 / 48 is 1.04, hence the height decides. The left edge is 50 - 33.33, rounded to 17.
    knob.setSize (100, 50); // 64 x 48 frames: drawn 66.67 x 50, rounded 67 x 50 around (50, 25)
    EXPECT_EQ (Snapshot (knob).boundsOfPixelsOtherThan (juce::Colours::transparentBlack), juce::Rectangle<int> (17, 0, 67, 50));

    knob.setSize (32, 100); // narrower than high: 32 x 24 around (16, 50)
    EXPECT_EQ (Snapshot (knob).boundsOfPixelsOtherThan (juce::Colours::transparentBlack), juce::Rectangle<int> (0, 38, 32, 24));
}

TEST (GenericKnob, DragsFromWhereTheDragBegan)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    InputInjector input (window);
    auto& knob = *window.knob;
    int hooks = 0;
    // The hook receives the knob itself, so one handler could serve several knobs.
    knob.onValueChange = [&] (const gui::GenericKnob& k) { EXPECT_EQ (&k, &knob); ++hooks; };

    window.parameter.setValue (150);
    input.drag (knob, { 32, 40 }, { 32, 10 }); // 30 up: 180, clamped to 167
    EXPECT_EQ (window.parameter.getValue(), 167);
    EXPECT_FALSE (knob.isDragging());
    EXPECT_EQ (knob.getScreenOffset(), 167);

    window.parameter.setValue (10);
    input.drag (knob, { 32, 5 }, { 32, 45 }, 8); // 40 down: clamped at 0
    EXPECT_EQ (window.parameter.getValue(), 0);

    // The steps are measured from the press, not added up; a change from elsewhere during the
    // drag does not move its origin.
    window.parameter.setValue (100);
    // The press at y = 40 fixes the origin at offset 100. Moving to y = 30 gives 100 + 10, and y =
    // 25 gives 100 + 15, not 110 + 15.
    input.mouseDown (knob, { 32, 40 });
    input.mouseDrag (knob, { 32, 30 });
    EXPECT_EQ (window.parameter.getValue(), 110);
    input.mouseDrag (knob, { 32, 25 });
    EXPECT_EQ (window.parameter.getValue(), 115);
    window.parameter.setValue (20);
    // During a drag the knob reports the offset it had at the press, so this is neither the 115
    // last dragged to nor the 20 just set.
    EXPECT_EQ (knob.getScreenOffset(), 100);
    input.mouseDrag (knob, { 32, 20 });
    EXPECT_EQ (window.parameter.getValue(), 120);
    input.mouseUp (knob, { 32, 20 });
    // With the drag over, the offset is read from the parameter again.
    EXPECT_EQ (knob.getScreenOffset(), 120);
    // Only a lower bound, so the test does not depend on the exact number of notifications.
    EXPECT_GT (hooks, 5);

    // A press without a drag leaves no drag origin behind.
    InputInjector::advanceClock (1000); // a click, not a double click
    input.click (knob, { 32, 24 });
    EXPECT_FALSE (knob.isDragging());
    window.parameter.setValue (60);
    // A leftover origin would keep reporting the offset held at the press instead of 60.
    EXPECT_EQ (knob.getScreenOffset(), 60);
}

TEST (GenericKnob, TheWheelStepsAndADoubleClickResets)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    InputInjector input (window);
    auto& knob = *window.knob;
    window.parameter.setValue (50);

    // Only the direction counts, not the amount: 0.5 moves the value by one step.
    input.wheel (knob, { 32, 24 }, 0.0f, 0.5f);
    EXPECT_EQ (window.parameter.getValue(), 51);
    input.wheel (knob, { 32, 24 }, 0.0f, -0.5f);
    input.wheel (knob, { 32, 24 }, 0.7f, 0.0f); // no vertical movement: down
    EXPECT_EQ (window.parameter.getValue(), 49);

    input.doubleClick (knob, { 32, 24 });
    EXPECT_EQ (window.parameter.getValue(), 20);
    EXPECT_EQ (knob.getScreenOffset(), 20);
}

TEST (GenericKnob, AttachesTheHeadUpDisplayWhilePointedAtOrDragged)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    InputInjector input (window);
    auto& knob = *window.knob;
    // The display belongs to the environment, so it can still be asked after the knob is gone.
    auto& hud = *knobs.hud;

    input.mouseMove (knob, { 10, 10 });
    EXPECT_EQ (hud.getAttachedComponent(), &knob);
    EXPECT_EQ (hud.getAttachedParameter(), &window.parameter);
    input.moveMouseAway();
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);

    // Leaving during a drag keeps it; releasing outside the knob detaches it.
    input.mouseMove (knob, { 32, 24 });
    input.mouseDown (knob, { 32, 24 });
    input.mouseDrag (knob, { 32, 10 });
    // In the window this is (250, 20): well off the 64 x 48 knob, yet inside the 300 x 200 window.
    input.mouseDrag (knob, { 200, -20 });
    EXPECT_EQ (hud.getAttachedComponent(), &knob);
    input.mouseUp (knob, { 200, -20 });
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);

    // A finger shows nothing on entering, and its lift detaches.
    input.touchDown (knob, { 32, 24 });
    EXPECT_EQ (hud.getAttachedComponent(), &knob); // the drag gesture starts at the press
    input.touchUp (knob, { 32, 24 });
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);

    // A destroyed knob leaves the display.
    input.mouseMove (knob, { 10, 10 });
    EXPECT_EQ (hud.getAttachedComponent(), &knob);
    // The display must let go of the knob here, or it would keep a pointer to a destroyed
    // component.
    window.knob.reset();
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);
}

TEST (GenericKnob, ADisabledParentShowsTheDisabledPicture)
{
    KnobEnvironment knobs;
    // Half the size of a frame, so grey across nearly the whole knob shows that the picture was
    // enlarged.
    knobs.env.writeImage ("ui/default/knob_off.png", testsupport::makeImage (32, 24, juce::Colours::grey));
    KnobWindow window (knobs, "knob_64x48.png", 101, "knob_off.png");
    InputInjector input (window);
    auto& knob = *window.knob;
    auto& hud = *knobs.hud;

    input.mouseMove (knob, { 10, 10 });
    ASSERT_EQ (hud.getAttachedComponent(), &knob);

    // Only the window is disabled; the knob learns of it as its child. The display must detach
    // without any further mouse movement.
    window.setEnabled (false);
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);
    EXPECT_EQ (cursorOf (knob), juce::MouseCursor::NormalCursor);
    // Both start as true, so the false values below can only come from the call.
    bool self = true, children = true;
    knob.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (Snapshot (knob).regionIs ({ 2, 2, 60, 44 }, juce::Colours::grey)); // stretched to fit

    window.setEnabled (true);
    EXPECT_EQ (cursorOf (knob), juce::MouseCursor::DraggingHandCursor);
    EXPECT_TRUE (Snapshot (knob).regionIs ({ 2, 2, 60, 44 }, frameColour (0)));
    knob.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);

    // Without a disabled picture, a disabled knob draws nothing.
    KnobWindow plain (knobs);
    plain.setEnabled (false);
    // Nothing painted leaves the snapshot in a single colour.
    EXPECT_EQ (Snapshot (*plain.knob).countDistinctColours(), 1);
}

TEST (GenericKnob, TakesAnotherEditor)
{
    KnobEnvironment knobs;
    KnobWindow window (knobs);
    auto& knob = *window.knob;
    window.parameter.setValue (59);
    EXPECT_EQ (knob.getScreenOffset(), 59);

    // Only the mapping between value and offset changes; the travel of 167 and the parameter carry
    // over to the new editor.
    EXPECT_TRUE (knob.setEditor ("FADER_SCREEN_OFFSET_EDITOR_INT"));
    EXPECT_EQ (knob.getScreenOffset(), 46); // 59 sits at 28 % of the fader's travel
    EXPECT_EQ (knob.getEditor().getScreenRange(), 167);
    EXPECT_EQ (knob.getEditor().getParameter(), &window.parameter);

    // Empties the log so that the one error counted below belongs to the failed call. An unknown
    // name returns false and leaves the fader editor in place.
    knobs.env.clearLoggedErrors();
    EXPECT_FALSE (knob.setEditor ("NO_SUCH_EDITOR"));
    EXPECT_EQ (knobs.env.getLoggedErrors().size(), 1u);
    EXPECT_NE (dynamic_cast<gui::FaderScreenOffsetParameterEditor<int>*> (&knob.getEditor()), nullptr);
}

TEST (GenericKnob, WithoutFramesOrTravelItDrawsNothingAndStillEdits)
{
    KnobEnvironment knobs;
    struct Case { const char* strip; int range; };
    const Case cases[] = {
        { "knob_64x0.png", 167 },     // a frame height of 0
        { "missing_64x48.png", 167 }, // no film strip
        { "knob_64x48.png", 0 },      // no travel
    };
    // The window's own knob has a valid strip name; the knob under test is a second one at the
    // window's origin. The input at (10, 10) misses the first, which starts at (50, 40).
    for (const auto& c : cases)
    {
        KnobWindow window (knobs, "knob_64x48.png", 101, {}, c.range);
        TestInt gain (0, 100, 50);
        gui::GenericKnob knob (gain, c.strip, {}, c.range);
        // Set by hand because the first name gives a height of 0, which would leave no area to
        // paint or point at.
        knob.setSize (64, 48);
        window.addAndMakeVisible (knob);
        InputInjector input (window);

        EXPECT_EQ (Snapshot (knob).countDistinctColours(), 1) << c.strip;
        input.wheel (knob, { 10, 10 }, 0.0f, 1.0f);
        // The wheel steps the value itself, so it goes from 50 to 51 even where the travel is 0.
        EXPECT_EQ (gain.getValue(), 51) << c.strip;
        input.doubleClick (knob, { 10, 10 });
        EXPECT_EQ (gain.getValue(), 0) << c.strip;
    }
}
