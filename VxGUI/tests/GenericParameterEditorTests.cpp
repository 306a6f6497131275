/*
 * Checks the parameter editors in both directions: what a widget shows after its parameter
 * changes, and what the parameter holds after the user acts. Read-only labels follow within
 * setValue, while the lists, the text field and the toggle follow on a later turn of the message
 * loop. Tests therefore call settle() between such a change and the check, and some look first to
 * prove that the widget has not moved yet. EditorFixture supplies the parameters from one XML
 * text, and each test builds its editors on top of them.
 */
#include <VxGUI/editors/GenericParameterEditors.h>

#include <VxModel/ParameterEditor.h>

#include "DeclarativeTestSupport.h"
#include "GuiTestEnvironment.h"

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using namespace gui;
using guitest::ParameterSetFixture;
using testsupport::InputInjector;

namespace
{
/** Shows "v<value>" for every value but 2 and 4, which it leaves without text. */
struct SparseConverter : model::UIConverter<int>
{
    void initialize (const juce::String&) override {}
    juce::String convertForDisplay (int value) const override
    {
        return value == 2 || value == 4 ? juce::String() : "v" + juce::String (value);
    }
    // Drops the first character without looking at it and reports true for any text: "v3" gives 3,
    // and a remainder that does not start with a number gives 0.
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override
    {
        return { true, text.substring (1).getIntValue() };
    }
};

/** Counts the clicks of a button, its own or posted ones. */
struct ClickCounter : juce::Button::Listener
{
    int clicks = 0;
    void buttonClicked (juce::Button*) override { ++clicks; }
};

/** Counts the value changes of a parameter. */
struct ChangeCounter
{
    explicit ChangeCounter (model::Parameter& parameter) : observer (parameter, [this] (const auto&) { ++changes; }) {}
    int changes = 0;
    // Declared after the counter, so it starts observing once the counter is 0 and stops before
    // the counter goes. The callback captures this, so the object must stay where it was created.
    common::ObserverFunction<model::ParameterValueChangedEvent> observer;
};

struct EditorFixture : ::testing::Test
{
    // The values are picked for edge cases: flag reaches 3, so it can hold numbers that are
    // neither 0 nor 1; voicing has two items for "b" and one without a label.
    static constexpr const char* setXml = R"(
        <parameter-set name="editors">
          <parameter name="flag" type="int" min="0" max="3" value="2"><label>Bypass</label><tooltip>Skips it</tooltip></parameter>
          <parameter name="mode" type="int" min="0" max="5" value="0"><converter type="sparse"/></parameter>
          <parameter name="count" type="int" min="0" max="100" value="42" read-only="1"/>
          <parameter name="delay" type="int" min="0" max="100" value="7" unit="ms" read-only="1"/>
          <parameter name="title" type="string" value="Lead"/>
          <parameter name="note" type="string" value="abc" unit="dB"/>
          <parameter name="voicing" type="string" value="b">
            <converter type="string-choice">
              <item><label>A</label><value>a</value></item>
              <item><label>B</label><value>b</value></item>
              <item><label>Also B</label><value>b</value></item>
              <item><value>no caption</value></item>
            </converter>
          </parameter>
        </parameter-set>)";

    EditorFixture() { model::UIIntConverterFactory::instance().registerBuilderClass<SparseConverter> ("sparse"); }

    // Runs what the editors have posted. Without it, a check of a list, field or toggle after
    // setValue sees the old state.
    static void settle() { testsupport::drainMessageQueue(); }

    // Declared before the set, so it is up before the parameters are built and is destroyed after
    // them.
    guitest::GuiTestEnvironment environment;
    ParameterSetFixture set { setXml };
};

// A new component has no area, so an injected click needs bounds to land in.
template <class Editor>
Editor& sized (Editor& editor)
{
    editor.setBounds (0, 0, 200, 40);
    return editor;
}
} // namespace

TEST_F (EditorFixture, ReadOnlyEditorsShowTheValueWithItsUnitAndFollowAtOnce)
{
    auto& count = set.intParameter ("count");
    ReadOnlyNumericalParameterEditor<int> number (count);
    EXPECT_EQ (number.getLabel().getText(), "42 ") << "an integer plainly, then always a space";
    // The read-only attribute does not stop code from setting the value; the editor merely offers
    // no way to do so.
    count.setValue (43);
    EXPECT_EQ (number.getLabel().getText(), "43 ") << "rewritten within the notification";

    ReadOnlyNumericalParameterEditor<int> delay (set.intParameter ("delay"));
    EXPECT_EQ (delay.getLabel().getText(), "7 ms");

    // The precision is the number of decimals, and -1 gives none, just as 0 does: 3.25 becomes "3
    // ". The space before the unit stays even if the unit is empty.
    struct Case { double value; int precision; const char* unit; const char* shown; };
    for (const auto& c : { Case { 1.5, 2, "dB", "1.50 dB" }, Case { -0.125, 1, "", "-0.1 " }, Case { 2.0, 0, "%", "2 %" },
                           Case { 3.25, -1, "", "3 " } })
        EXPECT_EQ (ReadOnlyNumericalParameterEditor<double>::format (c.value, c.precision, c.unit), c.shown) << c.value;
    EXPECT_EQ (ReadOnlyNumericalParameterEditor<float>::format (0.5f, 3, "s"), "0.500 s");

    auto& title = *dynamic_cast<model::StringParameter*> (set.get().getParameter ("title").get());
    // Unlike the numbers, a string without a unit gets no trailing space.
    ReadOnlyStringComponent bare (title);
    EXPECT_EQ (bare.getLabel().getText(), "Lead") << "no unit, no space";
    title.setValue ("Rhythm");
    EXPECT_EQ (bare.getLabel().getText(), "Rhythm");
    ReadOnlyStringComponent withUnit (*set.get().getParameter ("note"));
    EXPECT_EQ (withUnit.getLabel().getText(), "abc dB");

    EXPECT_EQ (number.getLabel().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (number.getFlexGrowValue(), 2.0f);
    EXPECT_EQ (bare.getFlexGrowValue(), 2.0f);
}

TEST_F (EditorFixture, AnIntegerChoiceListsTheValuesItsConverterNames)
{
    auto& mode = set.intParameter ("mode");
    IntChoiceGenericParameterEditor editor (mode);
    auto& box = editor.getComboBox();

    // The range 0 to 5 has six values; 2 and 4 have no text and so no item.
    ASSERT_EQ (box.getNumItems(), 4);
    const int values[] = { 0, 1, 3, 5 };
    for (int i = 0; i < 4; ++i)
    {
        // Ids count the items from 1, since a combo box uses 0 for no selection. They are not the
        // values: the value 5 has id 4.
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), "v" + juce::String (values[i]));
        EXPECT_EQ (editor.getItemToValue().at (i + 1), values[i]);
    }
    EXPECT_EQ (box.getName(), "");
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff3682ff));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (editor.getFlexGrowValue(), 1.0f);

    // The synchronous notification runs the listeners before it returns, so the parameter can be
    // checked without settle().
    box.setSelectedId (3, juce::sendNotificationSync); // the user picks "v3"
    EXPECT_EQ (mode.getValue(), 3);

    mode.setValue (5);
    EXPECT_EQ (box.getSelectedId(), 3) << "the list follows on a later turn of the message loop";
    settle();
    EXPECT_EQ (box.getSelectedId(), 4);

    mode.setValue (2); // a value without an item selects nothing and writes nothing
    settle();
    // 0 is the id for no selection. The parameter must keep its 2, as clearing the list is not a
    // choice by the user.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (mode.getValue(), 2);
}

TEST_F (EditorFixture, AnIntegerChoiceOverTheWholeIntRangeEnds)
{
    // A missing maximum reads as the largest int; counting must not wrap around.
    ParameterSetFixture wide (R"(<parameter-set name="s">
        <parameter name="x" type="int" min="2147483600" value="2147483600"><converter type="sparse"/></parameter>
        </parameter-set>)");
    IntChoiceGenericParameterEditor editor (wide.intParameter ("x"));
    // 2147483647 - 2147483600 + 1 = 48 values, and the converter has text for all of them.
    EXPECT_EQ (editor.getComboBox().getNumItems(), 48);
    EXPECT_EQ (editor.getItemToValue().rbegin()->second, std::numeric_limits<int>::max());
}

TEST_F (EditorFixture, AStringChoiceSelectsTheFirstItemOfTheValueAndFallsBackToItemOne)
{
    auto& voicing = *dynamic_cast<model::StringParameter*> (set.get().getParameter ("voicing").get());
    StringChoiceGenericParameterEditor editor (voicing);
    auto& box = editor.getComboBox();

    // The string list carries the parameter's name, whereas the integer list has an empty one.
    EXPECT_EQ (box.getName(), "voicing");
    ASSERT_EQ (box.getNumItems(), 3) << "an item without a caption is left out";
    EXPECT_EQ (box.getSelectedId(), 2) << "of two items of one value, the one added first";

    settle(); // the initial selection writes its value back once

    voicing.setValue ("a");
    settle();
    EXPECT_EQ (box.getSelectedId(), 1);

    // A value the list does not hold clears the selection; the change notification then
    // writes the value of item 1.
    voicing.setValue ("z");
    // Created after "z" is set, so that change is not counted. The single change expected below is
    // the fallback from "z" to "a".
    ChangeCounter changes (voicing);
    testsupport::runMessageLoopUntil ([&] { return voicing.getValue() == "a"; }, 10000);
    EXPECT_EQ (voicing.getValue(), "a");
    EXPECT_EQ (changes.changes, 1);

    // Item 3 is the second one for "b"; picking it writes the same value as item 2.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (voicing.getValue(), "b");
}

TEST_F (EditorFixture, ATextFieldWritesWhenItLosesTheFocusNotOnReturn)
{
    struct Window : juce::Component
    {
        Window (model::Parameter& parameter) : editor (parameter)
        {
            setBounds (0, 0, 300, 100);
            editor.setBounds (0, 0, 300, 40);
            other.setBounds (0, 50, 300, 40);
            // A plain component does not accept the keyboard focus by default, and the field can
            // only lose it if another component takes it.
            other.setWantsKeyboardFocus (true);
            addAndMakeVisible (editor);
            addAndMakeVisible (other);
        }
        StringGenericParameterEditor editor;
        juce::Component other;
    };

    auto& title = *dynamic_cast<model::StringParameter*> (set.get().getParameter ("title").get());
    Window window (title);
    InputInjector input (window);
    auto& field = window.editor.getTextEditor();
    EXPECT_EQ (field.getName(), "title");
    EXPECT_EQ (field.getText(), "Lead");

    settle(); // the window is up before the user types
    ASSERT_TRUE (input.focus (field));
    // Selects "Lead" so that the typed text replaces it instead of being added to it.
    field.selectAll();
    input.typeText (field, "Solo");
    input.keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // Gives a write posted by the return key the chance to arrive, so the unchanged value below
    // means there was none.
    settle();
    EXPECT_EQ (title.getValue(), "Lead");

    ASSERT_TRUE (input.focus (window.other));
    // Waits for the value, since the write need not have happened when focus() returns.
    testsupport::runMessageLoopUntil ([&] { return title.getValue() == "Solo"; }, 10000);
    EXPECT_EQ (title.getValue(), "Solo");

    title.setValue ("Clean");
    // The field still shows the typed text, because the update is only posted at this point.
    EXPECT_EQ (field.getText(), "Solo");
    settle();
    EXPECT_EQ (field.getText(), "Clean");
}

TEST_F (EditorFixture, AToggleShowsAnIntegerAsOnOnlyAtOneAndWritesOneOrZero)
{
    auto& flag = set.intParameter ("flag"); // holds 2
    BooleanGenericParameterEditor editor (flag);
    sized (editor);
    ClickCounter counter;
    // Added before the first settle(), so a click caused by the initial update would be counted.
    // None is expected, as 2 leaves the toggle off.
    editor.getToggle().addListener (&counter);
    InputInjector input (editor);
    settle();

    EXPECT_EQ (editor.getToggle().getButtonText(), "Bypass");
    EXPECT_EQ (editor.getToggle().getTooltip(), "Skips it");
    EXPECT_FALSE (editor.getToggle().getToggleState()) << "2 is not on";
    EXPECT_EQ (counter.clicks, 0);

    // First click: the toggle goes from off to on and replaces the 2 with 1.
    input.click (editor.getToggle());
    EXPECT_EQ (flag.getValue(), 1);

    // 3 is not 1, so the toggle turns off. That change counts as the second click and overwrites
    // the 3 with 0.
    flag.setValue (3); // flips the toggle off: it writes 0 back once
    settle();
    EXPECT_EQ (counter.clicks, 2);
    EXPECT_EQ (flag.getValue(), 0);

    // The toggle is already off, so its state does not change, nothing is written back and the 2
    // survives.
    flag.setValue (2); // still off: no click
    settle();
    EXPECT_EQ (counter.clicks, 2);
    EXPECT_EQ (flag.getValue(), 2);
    // The counter was declared after the editor and is destroyed first, so the toggle must not
    // keep a pointer to it.
    editor.getToggle().removeListener (&counter);
}

TEST_F (EditorFixture, AToggleOverABooleanParameterWritesItsState)
{
    model::BooleanParameter bypass ("bypass", "bool", "");
    bypass.setValue (true);
    BooleanGenericParameterEditor editor (bypass);
    settle();
    EXPECT_TRUE (editor.getToggle().getToggleState());
    EXPECT_EQ (editor.getToggle().getButtonText(), "bypass") << "the name without a label";

    // Changes the state from code with a notification, which writes to the parameter before the
    // call returns.
    editor.getToggle().setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (bypass.getValue());
}

TEST_F (EditorFixture, UpdatesPostedByAnEditorThatIsGoneAreDropped)
{
    auto& mode = set.intParameter ("mode");
    auto& flag = set.intParameter ("flag");
    {
        IntChoiceGenericParameterEditor choice (mode);
        BooleanGenericParameterEditor toggle (flag);
        // Both changes post an update, and the block ends before the message loop runs, so the
        // updates outlive their editors.
        mode.setValue (3);
        flag.setValue (1);
    }
    settle(); // nothing may touch the destroyed widgets
    // The values set inside the block remain, so no late update has written anything back.
    EXPECT_EQ (mode.getValue(), 3);
    EXPECT_EQ (flag.getValue(), 1);
}
