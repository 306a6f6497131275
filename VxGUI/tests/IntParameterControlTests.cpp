/*
 * Checks controls bound to parameters in both directions: a gesture injected through a window must
 * reach the parameter, and a value set on the parameter must reach the control without a different
 * value coming back. Each test creates its environment first, then the parameter, then the
 * control, so that the control is destroyed before the parameter it refers to. The combo box and
 * the text label pass a user's change on only after the input event, so their tests run the
 * message queue before reading the parameter. A value log attached partway through a test shows
 * which changes were announced from then on.
 */
#include "KnobFixtures.h"

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/UITheme.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

#include <cmath>

using guitest::GuiTestEnvironment;
using guitest::KnobEnvironment;
using guitest::TestInt;
using testsupport::InputInjector;
using testsupport::makeImage;
using testsupport::runMessageLoopUntil;
using testsupport::Snapshot;

namespace
{
/** A top-level component holding one control at its bounds. */
struct Window : juce::Component
{
    // The control still belongs to the test, because addAndMakeVisible does not take ownership.
    // Its bounds are relative to this window, whose own corner is at 0, 0.
    Window (juce::Component& control, juce::Rectangle<int> bounds, int width = 400, int height = 200)
    {
        setBounds (0, 0, width, height);
        control.setBounds (bounds);
        addAndMakeVisible (control);
    }
};

/** Every value a parameter is told about. */
struct ValueLog
{
    // A template, so that integer and string parameters can both be logged as text. The callback
    // keeps this and a reference to the parameter, so a log must stay where it was built and must
    // not be used beyond the parameter's life. The value is read inside the callback, so each
    // entry is the value at that moment.
    template <typename P>
    explicit ValueLog (P& parameter)
        : observer (parameter, [this, &parameter] (const model::ParameterValueChangedEvent&) { values.add (juce::String (parameter.getValue())); })
    {
    }

    common::ObserverFunction<model::ParameterValueChangedEvent> observer;
    juce::StringArray values;
};
} // namespace

TEST (IntParameterComboBox, SelectsTheItemOfTheValueAndWritesTheUsersChoice)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    TestInt mode (0, 9, 3);
    gui::IntParameterComboBox combo (mode);
    // Items exist for 0 to 4 only, although the parameter goes up to 9; the last part needs such a
    // value without an item.
    for (int value = 0; value < 5; ++value)
        combo.addItemForValue ("Mode " + juce::String (value), value);
    // JUCE reserves id 0 for no selection, so an item's id is its value plus 1: value 3 has id 4.
    EXPECT_EQ (combo.getSelectedId(), 4);
    EXPECT_EQ (combo.getText(), "Mode 3");

    Window window (combo, { 10, 10, 150, 30 });
    InputInjector input (window);
    ASSERT_TRUE (input.focus (combo));
    for (int i = 0; i < 3; ++i)
        input.keyPress (combo, juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (combo.getSelectedId(), 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return mode.getValue() == 0; })); // passed on after the event

    mode.setValue (2); // from elsewhere
    EXPECT_EQ (combo.getSelectedId(), 3);
    // Attached after the change to 2, so that it records only what the queued messages cause.
    ValueLog log (mode);
    testsupport::drainMessageQueue();
    EXPECT_TRUE (log.values.isEmpty()); // the echo writes the same value: nobody is told

    // A value without an item selects nothing and is left alone.
    mode.setValue (9);
    // Id 0 means nothing is selected. Draining the queue afterwards gives a write-back its chance
    // to happen, and the 9 must survive it.
    EXPECT_EQ (combo.getSelectedId(), 0);
    testsupport::drainMessageQueue();
    EXPECT_EQ (mode.getValue(), 9);
}

TEST (IntParameterSlider, MovesInWholeStepsAndShowsTheConvertedValue)
{
    KnobEnvironment knobs;
    TestInt send (0, 100, 40, 0, 1, 1, "int", "send", "%");
    // The converter puts 100 percent at 200, so a value of 40 reads as 20%.
    send.withConverter ("percent", "<converter type=\"percent\" value0=\"0\" value100=\"200\"/>");
    gui::IntParameterSlider slider (send);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (slider.getTextBoxWidth(), 48);
    EXPECT_EQ (slider.getTextBoxHeight(), 32);
    EXPECT_FALSE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 40.0);
    EXPECT_EQ (slider.getTextFromValue (40.0), "20%");
    EXPECT_EQ (slider.getTextFromValue (41.7), "20%"); // 41 truncated: 20.5 goes to 20

    Window window (slider, { 10, 10, 300, 40 });
    InputInjector input (window);
    // How far 60 pixels move the value depends on the slider's track, so the checks below ask only
    // for a rise within the range and for both sides to agree.
    input.drag (slider, { 100, 20 }, { 160, 20 });
    const auto written = send.getValue();
    EXPECT_GT (written, 40);
    EXPECT_LE (written, 100);
    EXPECT_EQ (slider.getValue(), (double) written);

    ValueLog log (send);
    send.setValue (70); // from elsewhere: the slider follows and writes nothing back
    EXPECT_EQ (slider.getValue(), 70.0);
    // A single entry shows that the slider, while following, put no other value into the
    // parameter.
    EXPECT_EQ (log.values, juce::StringArray ("70"));

    // Without a converter: the plain integer and the unit.
    TestInt plain (-10, 10, -3, 0, 1, 1, "int", "trim", " dB");
    gui::IntParameterSlider trim (plain);
    EXPECT_EQ (trim.getTextFromValue (-3.0), "-3 dB");

    // A parameter of one value still gives a usable slider.
    TestInt fixed (5, 5, 5);
    // Limits of 5 and 5 would leave the slider a range without length, so its maximum has to lie
    // above its minimum even though the parameter's does not.
    gui::IntParameterSlider single (fixed);
    EXPECT_LT (single.getMinimum(), single.getMaximum());
}

TEST (IntParameterFader, TravelsAlongTheFaderCurve)
{
    KnobEnvironment knobs;
    knobs.env.writeImage ("ui/default/fader_30x60.png", guitest::makeFilmStrip (30, 60, 11));
    TestInt level (0, 107, 59);
    gui::IntParameterFader fader (level, "fader_30x60.png");
    // The environment registers the editors, and this cast shows that the fader got the one with
    // the fader curve for integers; the offsets below depend on it.
    EXPECT_NE (dynamic_cast<gui::FaderScreenOffsetParameterEditor<int>*> (&fader.getEditor()), nullptr);
    // Value and offset differ: 59 sits at offset 46 of 167. The drag of 24 pixels leads to 46 + 24
    // = 70, which the curve turns into 71, a rise of 12 rather than 24.
    EXPECT_EQ (fader.getScreenOffset(), 46);
    EXPECT_EQ (fader.getScreenRange(), 167);

    Window window (fader, { 20, 20, 30, 60 });
    InputInjector input (window);
    input.drag (fader, { 15, 50 }, { 15, 26 }); // 24 up: offset 70
    EXPECT_EQ (level.getValue(), 71);
    // The wheel steps the value itself, here by one from 71 to 72.
    input.wheel (fader, { 15, 30 }, 0.0f, 1.0f);
    EXPECT_EQ (level.getValue(), 72);
}

TEST (IntParameterMenubar, LaysItsLabelsOutInValueOrderAndLightsTheCurrentOne)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    TestInt page (0, 5, 1);
    gui::IntParameterMenubar bar (page);
    Window window (bar, { 0, 0, 500, 40 }, 500, 100);
    bar.setFirstLabelX (20);
    // Added in the order 2, 0, 1, so that a bar that laid its labels out in order of insertion
    // would fail the check of positions below.
    bar.addMenu ("Setup", "the unit's settings", 2);
    bar.addMenu ("Rig", "the rig", 0);
    bar.addMenu ("Presets", "", 1);
    // Lights the label of the given value. Later changes of the parameter, by click or from
    // elsewhere, do so without this call.
    bar.switchTo (page.getValue());
    EXPECT_EQ (bar.getLabelFont().getHeight(), 30.0f);

    // Each label is as wide as its text plus 50, as high as the bar, side by side from x 20.
    auto x = 20;
    for (int value = 0; value < 3; ++value)
    {
        auto* label = bar.getLabel (value);
        ASSERT_NE (label, nullptr);
        // Measured with the bar's own font instead of fixed numbers, and rounded up so that part
        // of a pixel still counts as a whole one.
        const auto textWidth = (int) std::ceil (bar.getLabelFont().getStringWidthFloat (label->getText()));
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (x, 0, textWidth + 50, 40)) << label->getText();
        x += textWidth + 50;
    }
    EXPECT_EQ (bar.getLabel (2)->getTooltip(), "the unit's settings");

    // Reads the labels' current colours in value order, so it can be called again after each
    // change.
    auto colours = [&bar] {
        juce::StringArray result;
        for (int value = 0; value < 3; ++value)
            result.add (Snapshot::describe (bar.getLabel (value)->findColour (juce::Label::textColourId)));
        return result;
    };
    EXPECT_EQ (colours(), juce::StringArray ("ff746192", "ffffffff", "ff746192"));

    InputInjector input (window);
    input.click (*bar.getLabel (2));
    EXPECT_EQ (page.getValue(), 2);
    EXPECT_EQ (colours(), juce::StringArray ("ff746192", "ff746192", "ffffffff"));
    page.setValue (4); // no label: every one grey-violet
    EXPECT_EQ (colours(), juce::StringArray ("ff746192", "ff746192", "ff746192"));

    // A second label for a value is a child, but the value keeps its first one.
    bar.addMenu ("Rig again", "", 0);
    // The lookup by value still answers with the first label, while the number of children has
    // gone from 3 to 4.
    EXPECT_EQ (bar.getLabel (0)->getText(), "Rig");
    EXPECT_EQ (bar.getNumChildComponents(), 4);

    // A new height reaches the labels; the bar is filled with the tab background, mostly opaque.
    bar.setSize (500, 50);
    EXPECT_EQ (bar.getLabel (1)->getHeight(), 50);
    const auto fill = bar.getLookAndFeel().findColour (juce::TabbedComponent::backgroundColourId).withAlpha ((juce::uint8) 0xe6);
    // Only x 0 to 9 is drawn, because the first label starts at x 20 and the strip in front of it
    // shows nothing but the fill.
    EXPECT_TRUE (Snapshot (bar, { 0, 0, 10, 50 }).regionIs ({ 0, 0, 10, 50 }, fill, 1)) << Snapshot::describe (fill);
}

TEST (IntParameterSwitchableScreen, LightsItsCaptionWhileTheParameterIsOne)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    const juce::Colour backgrounds[] = { juce::Colours::black, juce::Colours::darkgreen, juce::Colours::darkblue };
    for (int i = 0; i < 3; ++i)
        env.writeImage ("ui/default/screens/screen" + juce::String (i) + ".png", makeImage (120, 30, backgrounds[i]));
    // The font lies beside the pictures in the screen's folder and has to be there before the
    // screen is built.
    testsupport::writeFontFixture ("DejaVuSansMono.ttf", env.getResourceFolder().getChildFile ("ui/default/screens/screen_font.ttf"));
    TestInt tuner (0, 2, 0);

    gui::IntParameterSwitchableScreen screen ("screens", tuner, { "screen0.png", "screen1.png", "screen2.png" }, "TUNER");
    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 120, 30));
    auto& caption = screen.getCaption();
    // One pixel is left free on every side: 120 - 2 by 30 - 2.
    EXPECT_EQ (caption.getBounds(), juce::Rectangle<int> (1, 1, 118, 28));
    EXPECT_EQ (caption.getText(), "TUNER");
    EXPECT_EQ (caption.getFont().getTypefaceName(), "DejaVu Sans Mono");
    EXPECT_EQ (caption.getFont().getHeight(), 19.0f);
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), juce::Colours::white);

    // Value 2 dims the caption again, so it is lit for exactly 1 and not for everything above 0.
    for (const auto& [value, alpha, enabled] : { std::tuple { 0, 0.3f, false }, { 1, 1.0f, true }, { 2, 0.3f, false } })
    {
        tuner.setValue (value);
        EXPECT_NEAR (caption.getAlpha(), alpha, 1.0f / 255.0f) << value; // kept as a byte
        EXPECT_EQ (caption.isEnabled(), enabled) << value;
        // Pixel 119, 29 lies in the margin outside the caption, so the text cannot cover the
        // background there.
        EXPECT_EQ (Snapshot (screen).pixelAt (119, 29), backgrounds[value]) << value;
    }

    Window window (screen, { 0, 0, 120, 30 });
    InputInjector input (window);
    int clicks = 0;
    std::vector<float> wheels;
    screen.onClick = [&] { ++clicks; };
    screen.onWheel = [&] (const juce::MouseWheelDetails& wheel) { wheels.push_back (wheel.deltaY); };
    // At 1 the caption is enabled, and a click that lands on it must still count as a click on the
    // screen.
    tuner.setValue (1);
    input.click (caption);
    EXPECT_EQ (clicks, 1);
    input.wheel (screen, { 60, 15 }, 0.0f, -0.5f);
    // Exact comparison works here because -0.5 has an exact float representation.
    EXPECT_EQ (wheels, (std::vector<float> { -0.5f }));
}

TEST (StringParameterLabel, TheParameterFollowsEveryKeystroke)
{
    GuiTestEnvironment env;
    env.initialiseTheme();
    model::PlainStringParameter name ("name", "string", "");
    name.setValue ("Clean");
    gui::StringParameterLabel label (name);
    EXPECT_EQ (label.getText(), "Clean");
    EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (label), juce::MouseCursor::PointingHandCursor);

    name.setValue ("Crunch"); // from elsewhere
    EXPECT_EQ (label.getText(), "Crunch");

    label.setEditable (true);
    Window window (label, { 10, 10, 200, 30 });
    InputInjector input (window);
    input.click (label);
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // With everything selected, the first letter replaces Crunch instead of being added to it.
    editor->selectAll();
    ValueLog log (name);
    const juce::String typed ("Lead");
    // Typed letter by letter with the queue drained in between, so that each prefix reaches the
    // parameter as a change of its own.
    for (int i = 0; i < typed.length(); ++i)
    {
        input.typeText (*editor, typed.substring (i, i + 1));
        testsupport::drainMessageQueue(); // the editor tells of its changes after the event
        EXPECT_EQ (name.getValue(), typed.substring (0, i + 1));
        EXPECT_EQ (editor->getText(), typed.substring (0, i + 1)); // not overwritten while typing
        // A caret behind the last letter also shows that the parameter's change did not set the
        // editor's text anew.
        EXPECT_EQ (editor->getCaretPosition(), i + 1);
    }
    EXPECT_EQ (log.values, juce::StringArray ("L", "Le", "Lea", "Lead"));

    // Return closes the editor, and the label must then show the text that the parameter already
    // holds.
    input.keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::drainMessageQueue();
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getText(), "Lead");
    EXPECT_EQ (name.getValue(), "Lead");
}
