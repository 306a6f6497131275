/*
 * Drives a picture-based knob, its subclass bound to an integer parameter and a toggle button
 * bound to one, through injected clicks and wheel steps. The knob's pictures are plain colours, so
 * a single pixel tells which of them is on screen. A test sets up the environment and its picture
 * files first, then the control, then a window and an injector on that window. Results are checked
 * from three sides: the state the control holds, the calls its callback received and the colour it
 * paints. For the bound controls the parameter's value is checked as well, in both directions.
 */
#include "GuiTestEnvironment.h"
#include "ParameterFixtures.h"

#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/UITheme.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using guitest::GuiTestEnvironment;
using guitest::TestInt;
using testsupport::InputInjector;
using testsupport::makeImage;
using testsupport::Snapshot;

namespace
{
// The index is the state number, so comparing a pixel with stateColours[n] checks that state n is
// shown.
const juce::Colour stateColours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
const juce::Colour pressedColour = juce::Colours::yellow;
const juce::Colour disabledColour = juce::Colours::grey;

/** "s0.png".."s2.png", their pressed "p0.png".."p2.png" and "off.png" in the folder "modes". */
void writeStatePictures (GuiTestEnvironment& env)
{
    for (int i = 0; i < 3; ++i)
    {
        env.writeImage ("ui/default/modes/s" + juce::String (i) + ".png", makeImage (20, 10, stateColours[i]));
        // The three pressed pictures share one colour: a pixel tells pressed from released, but
        // not which state's pressed picture it is.
        env.writeImage ("ui/default/modes/p" + juce::String (i) + ".png", makeImage (20, 10, pressedColour));
    }
    env.writeImage ("ui/default/modes/off.png", makeImage (20, 10, disabledColour));
}

/** A window with the knob at (10, 10), clicks and wheel steps going through the window. */
struct KnobWindow : juce::Component
{
    // The knob is added as a child and not owned. The tests declare it before the window, so it
    // outlives the window.
    explicit KnobWindow (juce::Component& knob)
    {
        setBounds (0, 0, 100, 60);
        knob.setTopLeftPosition (10, 10);
        addAndMakeVisible (knob);
    }
};

// (10, 5) is the middle of a 20 by 10 picture.
juce::Colour shown (juce::Component& knob) { return Snapshot (knob).pixelAt (10, 5); }

// An empty optional compares unequal to any cursor type, so a component without a registered
// cursor fails the check instead of crashing it.
std::optional<juce::MouseCursor::StandardCursorType> cursorOf (const juce::Component& c)
{
    return gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (c);
}
} // namespace

TEST (MultiStateKnob, ClicksAndTheWheelGoRoundTheStates)
{
    GuiTestEnvironment env;
    writeStatePictures (env);
    gui::MultiStateKnob knob ("modes", { "s0.png", "s1.png", "s2.png" }, {}, {});
    KnobWindow window (knob);
    InputInjector input (window);
    std::vector<int> told;
    // The state is read inside the callback, so the list also proves that the new state is in
    // place before the listener is told.
    knob.onStateChange = [&] (const gui::MultiStateKnob& k) { told.push_back (k.getState()); };
    EXPECT_EQ (knob.getState(), 0);
    // The size comes from the 20 by 10 pictures; nothing here sets it.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 10, 20, 10));
    EXPECT_EQ (cursorOf (knob), juce::MouseCursor::PointingHandCursor);

    for (int i = 0; i < 3; ++i)
    {
        InputInjector::advanceClock (1000); // clicks, not double clicks
        input.click (knob);
    }
    // From 0 the clicks give 1, then 2, then wrap to 0. The initial state is never told.
    EXPECT_EQ (told, (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (shown (knob), stateColours[0]);

    told.clear();
    input.wheel (knob, { 5, 5 }, 0.0f, -1.0f); // down from 0: the last state
    input.wheel (knob, { 5, 5 }, 0.0f, 1.0f);  // up from 2: back to 0
    input.wheel (knob, { 5, 5 }, 1.0f, 0.0f);  // no vertical movement: forwards
    EXPECT_EQ (told, (std::vector<int> { 2, 0, 1 }));
    EXPECT_EQ (shown (knob), stateColours[1]);

    told.clear();
    knob.setState (1, juce::sendNotification); // the current state: nothing at all
    // The silent change still counts: the knob now stands at 2, so the next call is a real change
    // to 0 and is told.
    knob.setState (2, juce::dontSendNotification);
    EXPECT_TRUE (told.empty());
    knob.setState (0, juce::sendNotification);
    EXPECT_EQ (told, (std::vector<int> { 0 }));
}

TEST (MultiStateKnob, ASingleStateNeverChanges)
{
    GuiTestEnvironment env;
    writeStatePictures (env);
    // The only picture is "s1.png", so state 0 shows stateColours[1] here: the state is a position
    // in the list, not the number in the file name.
    gui::MultiStateKnob knob ("modes", { "s1.png" }, { "p1.png" }, {});
    KnobWindow window (knob);
    InputInjector input (window);
    int told = 0;
    knob.onStateChange = [&] (const gui::MultiStateKnob&) { ++told; };

    input.click (knob);
    input.wheel (knob, { 5, 5 }, 0.0f, 1.0f);
    input.wheel (knob, { 5, 5 }, 0.0f, -1.0f);
    EXPECT_EQ (told, 0);
    EXPECT_EQ (knob.getState(), 0);
    EXPECT_EQ (shown (knob), stateColours[1]);
}

TEST (MultiStateKnob, ShowsThePressedPictureWhileHeld)
{
    GuiTestEnvironment env;
    writeStatePictures (env);
    gui::MultiStateKnob knob ("modes", { "s0.png", "s1.png", "s2.png" }, { "p0.png", "p1.png", "p2.png" }, {});
    KnobWindow window (knob);
    InputInjector input (window);

    // Press and release are sent separately so that the picture in between can be looked at. The
    // state moves on with the release, not with the press.
    input.mouseDown (knob, { 5, 5 });
    EXPECT_EQ (shown (knob), pressedColour);
    EXPECT_EQ (knob.getState(), 0);
    input.mouseUp (knob, { 5, 5 });
    EXPECT_EQ (knob.getState(), 1);
    EXPECT_EQ (shown (knob), stateColours[1]);
}

TEST (MultiStateKnob, DisabledItShowsItsDisabledPictureAndTakesNoClicks)
{
    GuiTestEnvironment env;
    writeStatePictures (env);
    gui::MultiStateKnob withPicture ("modes", { "s0.png", "s1.png" }, {}, "off.png");
    gui::MultiStateKnob without ("modes", { "s0.png", "s1.png" }, {}, {});
    juce::Component window;
    window.setBounds (0, 0, 100, 60);
    withPicture.setTopLeftPosition (10, 10);
    without.setTopLeftPosition (40, 10);
    window.addAndMakeVisible (withPicture);
    window.addAndMakeVisible (without);
    InputInjector input (window);

    // Disabling the parent disables both knobs in JUCE, so they must react without their own
    // setEnabled being called.
    window.setEnabled (false);
    EXPECT_EQ (shown (withPicture), disabledColour);
    EXPECT_EQ (shown (without), stateColours[0]); // keeps its picture
    for (auto* knob : { &withPicture, &without })
    {
        EXPECT_EQ (cursorOf (*knob), juce::MouseCursor::NormalCursor);
        // Both flags start as true, so a false can only come from the call.
        bool self = true, children = true;
        knob->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        input.click (*knob);
        EXPECT_EQ (knob->getState(), 0);
    }

    // Enabled again: its picture and the pointing hand come back.
    window.setEnabled (true);
    EXPECT_EQ (shown (withPicture), stateColours[0]);
    EXPECT_EQ (cursorOf (withPicture), juce::MouseCursor::PointingHandCursor);

    // A cursor another part of the program chose stays.
    gui::UITheme::getInstance().getMouseCursorHandler().registerAndSetMouseCursor (without, juce::MouseCursor::CrosshairCursor);
    window.setEnabled (false);
    window.setEnabled (true);
    // A real change to disabled and back registers the cursor anew, so the crosshair gives way to
    // the hand.
    EXPECT_EQ (cursorOf (without), juce::MouseCursor::PointingHandCursor);
    gui::UITheme::getInstance().getMouseCursorHandler().registerAndSetMouseCursor (without, juce::MouseCursor::CrosshairCursor);
    // Called by hand while the knob is enabled and was so before: with no actual change, the
    // crosshair must not be replaced.
    without.enablementChanged();
    EXPECT_EQ (cursorOf (without), juce::MouseCursor::CrosshairCursor);
}

TEST (IntParameterMultiStateKnob, FollowsAndWritesItsParameter)
{
    GuiTestEnvironment env;
    writeStatePictures (env);
    TestInt mode (0, 2, 1);
    // The parameter is declared before the knob that refers to it and so outlives it.
    gui::IntParameterMultiStateKnob knob (mode, "modes", { "s0.png", "s1.png", "s2.png" }, {}, {});
    KnobWindow window (knob);
    InputInjector input (window);
    std::vector<int> told;
    knob.onStateChange = [&] (const gui::MultiStateKnob& k) { told.push_back (k.getState()); };
    EXPECT_EQ (knob.getState(), 1);
    EXPECT_EQ (shown (knob), stateColours[1]);
    // Taking over the start value must not write to the parameter.
    EXPECT_EQ (mode.getValue(), 1);

    mode.setValue (2); // from elsewhere: shown, told once
    EXPECT_EQ (shown (knob), stateColours[2]);
    EXPECT_EQ (told, (std::vector<int> { 2 }));

    input.click (knob); // 2 -> 0, written, told once
    EXPECT_EQ (mode.getValue(), 0);
    EXPECT_EQ (told, (std::vector<int> { 2, 0 }));

    // A value from the unit that has no picture shows none and writes nothing back.
    told.clear();
    mode.setValue (7);
    // 7 is no index into the three pictures, so the state becomes -1, while the parameter keeps
    // its 7.
    EXPECT_EQ (knob.getState(), -1);
    EXPECT_FALSE (knob.getImage().isValid());
    EXPECT_EQ (mode.getValue(), 7);
    EXPECT_TRUE (told.empty());
    mode.setValue (1);
    EXPECT_EQ (shown (knob), stateColours[1]);
    // Going to -1 was silent, but coming back from it to 1 is told like any other change.
    EXPECT_EQ (told, (std::vector<int> { 1 }));

    // Built over such a value, it starts with no picture and writes nothing.
    TestInt outside (0, 2, -4);
    gui::IntParameterMultiStateKnob blank (outside, "modes", { "s0.png", "s1.png", "s2.png" }, {}, {});
    // The state is the fixed mark -1, not the parameter's own -4.
    EXPECT_EQ (blank.getState(), -1);
    EXPECT_EQ (outside.getValue(), -4);
}

TEST (IntParameterToggleButton, IsOnExactlyWhenTheParameterHoldsOne)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    // The start value 2 is neither 0 nor 1, which shows that "on" means exactly 1 and not just any
    // value but 0.
    TestInt bypass (0, 2, 2);
    gui::IntParameterToggleButton button (bypass, "Bypass");
    button.setBounds (10, 10, 120, 30);
    juce::Component window;
    window.setBounds (0, 0, 200, 60);
    window.addAndMakeVisible (button);
    InputInjector input (window);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Bypass");

    input.click (button); // 2 -> 0, and off it stays
    EXPECT_EQ (bypass.getValue(), 0);
    EXPECT_FALSE (button.getToggleState());
    // Moves the clock on so that the second click is not taken as part of a double click.
    InputInjector::advanceClock (1000);
    input.click (button);
    EXPECT_EQ (bypass.getValue(), 1);
    EXPECT_TRUE (button.getToggleState());

    // The other direction: the button follows values set on the parameter without being clicked.
    bypass.setValue (0);
    EXPECT_FALSE (button.getToggleState());
    bypass.setValue (1);
    EXPECT_TRUE (button.getToggleState());
}
