/*
 * Follows the pop-up label that shows a parameter's value over a control, from the attachment
 * through the delay and the fade to the detachment. The tests attach the display to a control in a
 * small window and a parameter, let the message loop run until the label is shown, and compare its
 * text, place and editor. Others destroy the control or the parameter while attached, or keep the
 * pointer on the label to type a value. The environment is declared first in the tests that use
 * it, so it outlives the windows and parameters the display has been attached to.
 */
#include "KnobFixtures.h"

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <cmath>

using guitest::KnobEnvironment;
using guitest::TestInt;
using guitest::TestNumber;
using testsupport::InputInjector;
using testsupport::runMessageLoopUntil;

namespace
{
/** A window with a panel holding a control, away from the window's origin. */
struct Window : juce::Component
{
    juce::Component panel, control, other;

    Window()
    {
        setBounds (0, 0, 400, 300);
        // Offsets add up through the panel: control lies at (30, 70) in the window and other at
        // (170, 70). With a panel at the origin, a mix-up of panel and window coordinates would go
        // unnoticed.
        panel.setBounds (20, 30, 300, 200);
        control.setBounds (10, 40, 64, 48);
        other.setBounds (150, 40, 64, 48);
        addAndMakeVisible (panel);
        panel.addAndMakeVisible (control);
        panel.addAndMakeVisible (other);
    }
};

// A label that is fading in can be visible already, so the tests wait for full opacity too. The
// exact comparison holds because the fade ends at 1.
bool fullyShown (const juce::Label& label) { return label.isVisible() && label.getAlpha() == 1.0f; }
} // namespace

TEST (HeadUpDisplay, ADetachBeforeTheDelayMeansItIsNeverShown)
{
    KnobEnvironment knobs;
    auto& hud = *knobs.hud;
    Window window;
    TestInt gain (0, 100, 50);
    auto& label = hud.getLabelComponent();

    hud.attachTo (&window.control, &gain);
    EXPECT_TRUE (hud.isDisplayPending());
    EXPECT_EQ (label.getParentComponent(), &window); // placed, still hidden
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (hud.getLabel (window.control), &label);
    EXPECT_EQ (hud.getLabel (window.other), nullptr);

    hud.detachFrom (&window.control);
    EXPECT_FALSE (hud.isDisplayPending());
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);
    // Waits past the delay with 200 milliseconds to spare, so that a showing still scheduled would
    // have happened by the check below.
    testsupport::runMessageLoopFor (gui::DefaultHeadUpDisplay::showDelayMilliseconds + 200);
    EXPECT_FALSE (label.isVisible());

    // Its text no longer follows the parameter.
    const auto text = label.getText();
    gain.setValue (10);
    EXPECT_EQ (label.getText(), text);
}

TEST (HeadUpDisplay, IsShownCentredJustAboveTheControlsBottomAndFollowsValueAndControl)
{
    KnobEnvironment knobs;
    auto& hud = *knobs.hud;
    Window window;
    TestInt gain (0, 100, 50, 0, 1, 1, "int", "gain", "dB");
    auto& label = hud.getLabelComponent();

    hud.attachTo (&window.control, &gain);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fullyShown (label); }));
    EXPECT_FALSE (hud.isDisplayPending());
    // The editor is dereferenced below to work out the width, so a null one has to end the test
    // here.
    ASSERT_NE (hud.getEditor(), nullptr);
    EXPECT_EQ (label.getText(), "50 dB");
    // JUCE paints children in order, so the last child is the one in front.
    EXPECT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), &label); // in front

    // As wide as n capital Ws (n the editor's longest text), 15 high, its bottom 5 pixels above
    // the control's bottom, centred over it: the control lies at (30, 70, 64, 48) in the window.
    const auto count = hud.getEditor()->getMaximumCharCount();
    const auto width = (int) std::ceil (label.getFont().getStringWidthFloat (juce::String::repeatedString ("W", count)));
    // The halving is done in floating point and the sum is cut to a whole number afterwards. With
    // a width of 71 the left edge is 30 - 3.5 = 26.5, so 26, whereas whole-number division would
    // give 27. The top is 70 + 48 - 15 - 5 = 98.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> ((int) (30 + (64 - width) / 2.0), 70 + 48 - 15 - 5, width, 15));

    gain.setValue (70); // from anywhere: the unit, an automation
    EXPECT_EQ (label.getText(), "70 dB");

    // The position is relative to the panel, so the control now lies at (120, 90) in the window
    // and the label's top moves to 118. The width is reused, as the editor is the same.
    window.control.setTopLeftPosition (100, 60);
    EXPECT_EQ (label.getPosition(), juce::Point<int> ((int) (120 + (64 - width) / 2.0), 90 + 48 - 20));

    // Moving on to another control retargets it without fading again.
    TestInt pan (-50, 50, -10, 0, 1, 1, "int", "pan");
    hud.attachTo (&window.other, &pan);
    EXPECT_TRUE (label.isVisible());
    // The text is the value, a space and the unit; with no unit the space remains.
    EXPECT_EQ (label.getText(), "-10 ");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! hud.isDisplayPending(); }));
    EXPECT_EQ (label.getY(), 70 + 48 - 20);
    // Asks the label for its width instead of reusing the earlier one, because another parameter's
    // longest text may differ. The 170 is the panel's 20 plus the control's 150.
    EXPECT_EQ (label.getX(), (int) (170 + (64 - label.getWidth()) / 2.0));

    hud.detachFrom (&window.other);
    EXPECT_FALSE (label.isVisible());
    // Neither parameter may change the text now: gain was let go when the display moved on to pan,
    // and pan at the detachment.
    gain.setValue (20);
    pan.setValue (20);
    EXPECT_EQ (label.getText(), "-10 ");
}

TEST (HeadUpDisplay, ShowsThroughTheEditorOfTheConverterOrOfTheType)
{
    KnobEnvironment knobs;
    auto& hud = *knobs.hud;
    Window window;

    TestInt percent (0, 200, 50);
    // A value of 50 in the range 0 to 200 is a quarter of the way, hence the 25 expected below.
    percent.withConverter ("percent");
    TestInt plain (0, 10, 3);
    TestInt podInt (0, 10, 3, 0, 1, 1, "pod_int");
    TestNumber<double> level (0.0, 10.0, 2.5, 0.0, 0.5, 1.0, "double", "level", "dB");
    auto view = percent.createView(); // descriptions are the source's

    struct Case { model::Parameter* parameter; std::function<bool (const model::ParameterEditor*)> isExpected; const char* text; };
    const Case cases[] = {
        { &percent, [] (auto* e) { return dynamic_cast<const model::PercentParameterEditor*> (e) != nullptr; }, "25 " },
        { &plain, [] (auto* e) { return dynamic_cast<const model::DefaultParameterEditor<int>*> (e) != nullptr; }, "3 " },
        { &podInt, [] (auto* e) { return dynamic_cast<const model::DefaultParameterEditor<int>*> (e) != nullptr; }, "3 " },
        { &level, [] (auto* e) { return dynamic_cast<const model::DefaultParameterEditor<double>*> (e) != nullptr; }, "2.50 dB" },
        { view.get(), [] (auto* e) { return dynamic_cast<const model::PercentParameterEditor*> (e) != nullptr; }, "25 " },
    };
    for (const auto& c : cases)
    {
        // Attaches anew without a detachment in between. Editor and text are compared without
        // running the message loop, so they have to be in place as soon as the call returns.
        hud.attachTo (&window.control, c.parameter);
        EXPECT_TRUE (c.isExpected (hud.getEditor())) << c.text;
        EXPECT_EQ (hud.getLabelComponent().getText(), c.text);
        EXPECT_EQ (hud.getAttachedParameter(), c.parameter);
    }
}

TEST (HeadUpDisplay, ADestroyedControlOrParameterLeavesNothingPointingAtIt)
{
    KnobEnvironment knobs;
    auto& hud = *knobs.hud;
    Window window;
    auto& label = hud.getLabelComponent();
    TestInt gain (0, 100, 50);

    // Switching away from a control without detaching, then deleting it.
    auto first = std::make_unique<juce::Component>();
    first->setBounds (0, 0, 20, 20);
    window.addAndMakeVisible (*first);
    hud.attachTo (first.get(), &gain);
    hud.attachTo (&window.control, &gain);
    // The display has moved on to another control, so the end of the first must not clear the
    // present attachment.
    first.reset();
    EXPECT_EQ (hud.getAttachedComponent(), &window.control);

    // The attached control goes while shown.
    auto second = std::make_unique<juce::Component>();
    second->setBounds (40, 40, 20, 20);
    window.addAndMakeVisible (*second);
    hud.attachTo (second.get(), &gain);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fullyShown (label); }));
    // No detachment comes first: the display has to notice the deletion by itself, and hide the
    // label in the same call.
    second.reset();
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);
    EXPECT_FALSE (label.isVisible());
    EXPECT_FALSE (hud.isDisplayPending());

    // The attached parameter goes while shown: the pop-up hides and keeps no editor on it.
    auto volume = std::make_unique<TestInt> (0, 10, 4);
    hud.attachTo (&window.control, volume.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fullyShown (label); }));
    volume.reset();
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (hud.getAttachedParameter(), nullptr);
    EXPECT_EQ (hud.getEditor(), nullptr);
    window.control.setBounds (5, 5, 30, 30); // nothing to measure with, nothing touched
    // Synchronous, so whoever listens to the label runs within this line, when there is neither a
    // parameter nor an editor left to pass the 7 to.
    label.setText ("7", juce::sendNotificationSync);
    hud.detachFrom (&window.control);
}

TEST (HeadUpDisplay, WithThePointerOnItTheLabelStaysForTypingAValue)
{
    KnobEnvironment knobs;
    auto& hud = *knobs.hud;
    Window window;
    InputInjector input (window);
    auto& label = hud.getLabelComponent();
    TestInt gain (0, 100, 50);

    hud.attachTo (&window.control, &gain);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fullyShown (label); }));
    input.mouseMove (label, label.getLocalBounds().getCentre().toFloat());
    // The behaviour under test depends on JUCE itself taking the label for the component under the
    // pointer, so this is made sure of first.
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &label);

    // Ends the attachment to the control at once but not the showing, and typing below still
    // reaches the parameter.
    hud.detachFrom (&window.control);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (hud.getAttachedComponent(), nullptr);

    input.click (label);
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    auto& editor = *label.getCurrentTextEditor();
    // Selects the old text so that the typed digits replace it instead of being added to it.
    editor.selectAll();
    input.typeText (editor, "150");
    input.keyPress (editor, juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::drainMessageQueue(); // the editor tells of the key after the event
    EXPECT_EQ (gain.getValue(), 100); // the editor keeps the value within bounds
    EXPECT_EQ (label.getText(), "100 ");
    EXPECT_TRUE (label.isVisible());

    // Leaving the label completes the detachment that the pointer had held up: the label hides and
    // no longer follows the parameter.
    input.moveMouseAway();
    EXPECT_FALSE (label.isVisible());
    gain.setValue (3);
    EXPECT_EQ (label.getText(), "100 ");
}

TEST (HeadUpDisplay, ItsContainerIsTheWindowContent)
{
    KnobEnvironment knobs;
    juce::ResizableWindow window ("w", false);
    auto* content = new juce::Component();
    content->setSize (200, 100);
    // The window takes ownership of the content, so the test does not delete it. The control is
    // declared after the window and is destroyed first, leaving its parent before that is deleted.
    window.setContentOwned (content, true);
    juce::Component control;
    content->addAndMakeVisible (control);
    // The search stops below the window and yields its content; without a window, as below, it
    // goes up to the topmost parent, which may be the component itself.
    EXPECT_EQ (gui::DefaultHeadUpDisplay::getOutermostContainer (control), content);

    juce::Component root, child;
    root.addAndMakeVisible (child);
    EXPECT_EQ (gui::DefaultHeadUpDisplay::getOutermostContainer (child), &root);
    EXPECT_EQ (gui::DefaultHeadUpDisplay::getOutermostContainer (root), &root);
}
