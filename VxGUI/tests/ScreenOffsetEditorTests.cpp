/*
 * Pins down how the screen offset editors translate between a position on screen and a parameter's
 * value. The usual test builds a parameter, has an editor created by name from a shared factory
 * and initialised with a screen range, then moves one side and reads the other: setToValue and the
 * step methods write the parameter, getScreenOffset reads it. Two kinds of mapping are covered, a
 * piecewise curve for the fader and output editors and a line bent by a skew for the default ones.
 * Expected results are mostly whole numbers, so a change in rounding or clamping shows at once.
 */
#include "GuiTestEnvironment.h"
#include "ParameterFixtures.h"

#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <gtest/gtest.h>

using guitest::TestInt;
using guitest::TestNumber;

namespace
{
// The editor keeps working with the parameter it is given, as later setValue calls show in
// getScreenOffset. Callers therefore declare the parameter first, so that the editor is destroyed
// before it.
std::unique_ptr<gui::ScreenOffsetParameterEditor> makeEditor (const juce::String& name, model::Parameter& parameter, int range)
{
    // Registering on every call lets a test run alone or in any order; repeats add nothing.
    gui::editors::registerScreenOffsetEditors();
    auto editor = gui::ScreenOffsetParameterEditorFactory::instance().create (name);
    // A null from the factory is handed on uninitialised, so that a caller can assert on it.
    if (editor != nullptr)
        editor->initialize (parameter, range);
    return editor;
}

} // namespace

TEST (ScreenOffsetEditors, TheRegistryHoldsTheSevenNames)
{
    gui::editors::registerScreenOffsetEditors();
    gui::editors::registerScreenOffsetEditors(); // the first registration stays
    auto& factory = gui::ScreenOffsetParameterEditorFactory::instance();
    // The count holds whichever tests ran earlier in the process, because repeated registration
    // does not add entries. A new editor means changing this number as well as the list of names.
    EXPECT_EQ (factory.size(), 7u);
    for (const char* name : { "DEFAULT_SCREEN_OFFSET_EDITOR_INT", "DEFAULT_SCREEN_OFFSET_EDITOR_FLOAT",
                              "DEFAULT_SCREEN_OFFSET_EDITOR_DOUBLE", "FADER_SCREEN_OFFSET_EDITOR_INT",
                              "FADER_SCREEN_OFFSET_EDITOR_FLOAT", "FADER_SCREEN_OFFSET_EDITOR_DOUBLE",
                              "OUTPUT_SCREEN_OFFSET_EDITOR" })
    {
        // Created straight from the factory and not through makeEditor, to see the state before
        // initialize: a range of 1 and no parameter.
        auto editor = factory.create (name);
        ASSERT_NE (editor, nullptr) << name;
        EXPECT_EQ (editor->getScreenRange(), 1) << name;
        EXPECT_EQ (editor->getParameter(), nullptr) << name;
    }
}

TEST (ScreenOffsetEditors, CurvesMapOffsetsAndValuesBothWays)
{
    // The two directions have separate lists because each drops fractions, so they are not exact
    // inverses. On the fader at 167, offset 81 writes 76, but 76 reads back as 79 and it is 77
    // that reads as 81.
    struct Case
    {
        const char* editor;
        int range;
        std::vector<std::pair<int, int>> offsetToValue; // setToValue (offset) writes value
        std::vector<std::pair<int, int>> valueToOffset; // value gives getScreenOffset()
    };
    // Between two breakpoints the curve is linear and the fraction is cut off. On the fader at
    // 167, offset 81 is 11 of the 23 pixels from 70 to 93, so 71 + 11 / 23 x 12 = 76.7 is written
    // as 76. Breakpoints move with the range: 59 sits at 46 of 167 and at 28 of 100.
    const Case cases[] = {
        { "FADER_SCREEN_OFFSET_EDITOR_INT", 167,
          { { 0, 0 }, { 23, 29 }, { 46, 59 }, { 58, 65 }, { 70, 71 }, { 81, 76 }, { 93, 83 }, { 130, 95 }, { 167, 107 } },
          { { 0, 0 }, { 30, 23 }, { 59, 46 }, { 65, 58 }, { 71, 70 }, { 77, 81 }, { 83, 93 }, { 95, 130 }, { 107, 167 } } },
        { "FADER_SCREEN_OFFSET_EDITOR_INT", 100, { { 28, 59 }, { 42, 71 }, { 56, 83 }, { 100, 107 } }, {} },
        { "OUTPUT_SCREEN_OFFSET_EDITOR", 167,
          { { 0, 0 }, { 6, 32 }, { 13, 71 }, { 48, 77 }, { 83, 83 }, { 125, 95 }, { 167, 107 }, { 86, 83 }, { 90, 85 } },
          { { 0, 0 }, { 35, 6 }, { 71, 13 }, { 77, 48 }, { 83, 83 }, { 95, 125 }, { 107, 167 }, { 84, 86 }, { 85, 90 } } },
        // Offsets beyond the travel write the value of its nearer end.
        { "OUTPUT_SCREEN_OFFSET_EDITOR", 167, { { -5, 0 }, { 500, 107 } }, {} },
        { "FADER_SCREEN_OFFSET_EDITOR_INT", 167, { { -1, 0 }, { 168, 107 } }, {} },
    };

    for (const auto& c : cases)
    {
        // Starts at 50, which no first pair expects, so a write that does nothing is noticed.
        TestInt parameter (0, 107, 50);
        auto editor = makeEditor (c.editor, parameter, c.range);
        ASSERT_NE (editor, nullptr);
        for (const auto& [offset, value] : c.offsetToValue)
        {
            editor->setToValue (offset);
            EXPECT_EQ (parameter.getValue(), value) << c.editor << " N " << c.range << " offset " << offset;
        }
        for (const auto& [value, offset] : c.valueToOffset)
        {
            // Set without going through the editor, so getScreenOffset must read the current value
            // and not a remembered offset.
            parameter.setValue (value);
            EXPECT_EQ (editor->getScreenOffset(), offset) << c.editor << " N " << c.range << " value " << value;
        }
    }
}

TEST (ScreenOffsetEditors, RealNumberFadersFollowTheIntegerCurve)
{
    // The arguments run minimum, maximum, value, default, step, skew and type name.
    TestNumber<double> level (0.0, 107.0, 0.0, 0.0, 1.0, 1.0, "double");
    auto editor = makeEditor ("FADER_SCREEN_OFFSET_EDITOR_DOUBLE", level, 167);
    // The curve gives whole numbers for a double too: 76.0, not 76.7.
    editor->setToValue (81);
    EXPECT_EQ (level.getValue(), 76.0);
    level.setValue (76.5); // rounds to the even 76
    // 76 lies 5 of 12 above the breakpoint 71, and 5 / 12 x 23 = 9.58 is cut to 9, giving 70 + 9.
    // Below, 77.4 rounds to 77, and 70 + 11.5 is cut to 81.
    EXPECT_EQ (editor->getScreenOffset(), 79);
    level.setValue (77.4);
    EXPECT_EQ (editor->getScreenOffset(), 81);
}

TEST (ScreenOffsetEditors, TheDefaultMappingIsLinearOverTheBoundsBentByTheSkew)
{
    // Both tables use this struct with the roles swapped: reads set the value and expect the
    // offset, writes pass the offset and expect the value.
    struct Case { int minimum, maximum, skew, value, offset; };
    // Reading takes the value's share of the bounds, raises it to the skew, multiplies by the
    // range and rounds to the nearest integer, with halves going to the even one.
    const Case reads[] = {
        { 0, 10, 1, 5, 84 },     // 83.5 goes to the even 84
        { 0, 10, 1, 0, 0 },
        { 0, 10, 1, 10, 167 },
        { -50, 50, 1, 0, 84 },
        { 0, 100, 2, 50, 42 },   // (0.5 ^ 2) x 167 = 41.75
    };
    for (const auto& c : reads)
    {
        TestInt parameter (c.minimum, c.maximum, c.value, 0, 1, c.skew);
        auto editor = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_INT", parameter, 167);
        EXPECT_EQ (editor->getScreenOffset(), c.offset) << c.minimum << ".." << c.maximum << " skew " << c.skew << " value " << c.value;
    }

    // Writing is the inverse, with 1 / skew as the exponent, but it truncates. Offset 84 gives 84
    // / 167 x 10 = 5.03 and so 5, while 83 falls to 4. Offset 400 gives 23.95, which the maximum
    // cuts to 10.
    const Case writes[] = {
        { 0, 10, 1, 4, 83 },     // 4.97 truncated
        { 0, 10, 1, 5, 84 },
        { 0, 100, 2, 50, 42 },   // sqrt (42 / 167) x 100 = 50.15
        { 0, 10, 1, 10, 400 },   // beyond the travel: the value is clamped, not the offset
        { 0, 10, 1, 0, -3 },
    };
    for (const auto& c : writes)
    {
        // The start value 7 is not expected by any row, so each row proves that a write took
        // place.
        TestInt parameter (c.minimum, c.maximum, 7, 0, 1, c.skew);
        auto editor = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_INT", parameter, 167);
        editor->setToValue (c.offset);
        EXPECT_EQ (parameter.getValue(), c.value) << "offset " << c.offset;
    }
}

TEST (ScreenOffsetEditors, GridStepsStopAtTheBounds)
{
    struct Case { int minimum, maximum, step, from, next, previous; };
    // Steps land on multiples of the step counted from 0, not from the minimum: with a minimum of
    // 1 and a step of 5, 3 goes to 5 and not to 6. Negative values follow the direction of the
    // step, so -7 goes up to -5 and down to -10.
    const Case cases[] = {
        { 0, 100, 5, 7, 10, 5 },
        { 0, 100, 5, 10, 15, 5 },
        { 0, 12, 5, 10, 12, 5 },    // 15 would pass the maximum
        { 1, 100, 5, 3, 5, 1 },     // 0 would pass the minimum
        { -20, 20, 5, -7, -5, -10 },
        { 0, 100, 1, 41, 42, 40 },
        { 0, 100, 0, 41, 42, 40 },  // a step of 0 moves by one
    };
    for (const auto& c : cases)
    {
        for (const char* name : { "DEFAULT_SCREEN_OFFSET_EDITOR_INT", "FADER_SCREEN_OFFSET_EDITOR_INT" })
        {
            TestInt parameter (c.minimum, c.maximum, c.from, 0, c.step);
            auto editor = makeEditor (name, parameter, 167);
            editor->setToNext();
            EXPECT_EQ (parameter.getValue(), c.next) << name << " step " << c.step << " from " << c.from;
            // setToNext has moved the value, so it is put back before the other direction is
            // tried.
            parameter.setValue (c.from);
            editor->setToPrevious();
            EXPECT_EQ (parameter.getValue(), c.previous) << name << " step " << c.step << " from " << c.from;
        }
    }

    // Real numbers: a value within a hundredth of a step below a grid point counts as on it.
    TestNumber<double> d (0.0, 10.0, 0.996, 0.0, 0.5, 1.0, "double");
    // A hundredth of the step is 0.005 and 0.996 is 0.004 below 1.0, so it counts as 1.0 and moves
    // on to 1.5. Without that allowance the step would end at 1.0, a barely visible move.
    auto doubleEditor = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_DOUBLE", d, 167);
    doubleEditor->setToNext();
    EXPECT_DOUBLE_EQ (d.getValue(), 1.5);
    d.setValue (1.0);
    doubleEditor->setToPrevious();
    EXPECT_DOUBLE_EQ (d.getValue(), 0.5);

    TestNumber<float> f (0.0f, 1.0f, 0.996f, 0.0f, 0.5f, 1.0f, "float");
    auto floatEditor = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_FLOAT", f, 167);
    floatEditor->setToNext();
    EXPECT_FLOAT_EQ (f.getValue(), 1.0f); // 1.5 passes the maximum

    // The output level steps by the step from wherever the value is.
    TestInt level (0, 107, 7, 0, 5);
    // There is no grid here: 7 goes to 12, not to 10. The three steps back give 7, 2 and then 0,
    // since -3 would pass the minimum.
    auto output = makeEditor ("OUTPUT_SCREEN_OFFSET_EDITOR", level, 167);
    output->setToNext();
    EXPECT_EQ (level.getValue(), 12);
    output->setToPrevious();
    output->setToPrevious();
    output->setToPrevious();
    EXPECT_EQ (level.getValue(), 0);
    level.setValue (105);
    output->setToNext();
    EXPECT_EQ (level.getValue(), 107);
}

TEST (ScreenOffsetEditors, TheDefaultIsWrittenWithinTheBounds)
{
    struct Case { int minimum, maximum, defaultValue, written; };
    const Case cases[] = {
        { 0, 100, 40, 40 },
        { 0, 100, 140, 100 },
        { 10, 100, 4, 10 },
        { 50, 10, 30, 50 }, // crossed bounds: the minimum wins
    };
    for (const char* name : { "DEFAULT_SCREEN_OFFSET_EDITOR_INT", "FADER_SCREEN_OFFSET_EDITOR_INT", "OUTPUT_SCREEN_OFFSET_EDITOR" })
    {
        for (const auto& c : cases)
        {
            // 77 is not a written value in any row. For the crossed bounds, 30 is above the
            // maximum 10 and below the minimum 50, and the result must be 50.
            TestInt parameter (c.minimum, c.maximum, 77, c.defaultValue);
            auto editor = makeEditor (name, parameter, 167);
            editor->setToDefault();
            EXPECT_EQ (parameter.getValue(), c.written) << name << " default " << c.defaultValue;
        }
    }
}

TEST (ScreenOffsetEditors, DegenerateInputNeverDividesByZero)
{
    // An empty range or a skew of 0: offset 0, and every offset writes the minimum.
    for (const auto& [minimum, maximum, skew] : { std::tuple { 5, 5, 1 }, std::tuple { 0, 10, 0 } })
    {
        // Computed plainly, both rows would divide by zero: 5..5 has a width of 0, and a skew of 0
        // has no inverse exponent.
        TestInt parameter (minimum, maximum, 7, 0, 1, skew);
        auto editor = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_INT", parameter, 167);
        EXPECT_EQ (editor->getScreenOffset(), 0);
        editor->setToValue (100);
        EXPECT_EQ (parameter.getValue(), minimum);
    }

    // A screen range of 0 on the default mapping.
    TestInt flat (0, 10, 6);
    auto zeroRange = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_INT", flat, 0);
    EXPECT_EQ (zeroRange->getScreenOffset(), 0);
    // 0 / 0 has no share to compute, so the minimum is written and the value goes from 6 to 0.
    zeroRange->setToValue (0);
    EXPECT_EQ (flat.getValue(), 0);

    // Values outside 0..107 are looked up at the nearer end of the curve.
    TestInt wide (-50, 300, 200);
    auto fader = makeEditor ("FADER_SCREEN_OFFSET_EDITOR_INT", wide, 167);
    EXPECT_EQ (fader->getScreenOffset(), 167);
    wide.setValue (-5);
    EXPECT_EQ (fader->getScreenOffset(), 0);

    // A screen range too small for a segment of the curve is refused, with a log line.
    guitest::GuiTestEnvironment env;
    struct Small { const char* editor; int range; int usedRange; };
    // The rows sit on both sides of each limit: 12 is refused and 13 taken for the output editor,
    // 5 and 6 for the fader. A refused range leaves the editor at 167, not at the 1 it has when
    // created.
    const Small small[] = {
        { "OUTPUT_SCREEN_OFFSET_EDITOR", 12, 167 },
        { "OUTPUT_SCREEN_OFFSET_EDITOR", 13, 13 },
        { "FADER_SCREEN_OFFSET_EDITOR_INT", 5, 167 },
        { "FADER_SCREEN_OFFSET_EDITOR_INT", 6, 6 },
        { "FADER_SCREEN_OFFSET_EDITOR_INT", -4, 167 },
    };
    for (const auto& c : small)
    {
        // 107 is the top of the curve, so the offset read back equals the range really in use.
        TestInt parameter (0, 107, 107);
        auto editor = makeEditor (c.editor, parameter, c.range);
        EXPECT_EQ (editor->getScreenRange(), c.usedRange) << c.editor << " " << c.range;
        EXPECT_EQ (editor->getScreenOffset(), c.usedRange) << c.editor << " " << c.range;
    }
    // One warning for each refused range: 12, 5 and -4.
    EXPECT_EQ (env.getLoggedWarnings().size(), 3u);

    // An editor over a parameter of another kind reads 0 and writes nothing.
    model::PlainStringParameter text ("name", "string", "");
    auto onText = makeEditor ("DEFAULT_SCREEN_OFFSET_EDITOR_INT", text, 167);
    EXPECT_EQ (onText->getScreenOffset(), 0);
    onText->setToNext();
    onText->setToValue (50);
    onText->setToDefault();
    EXPECT_EQ (text.getValue(), juce::String());
}

TEST (ScreenOffsetEditors, ATypeWithoutItsOwnEditorGetsTheOneOfItsValueType)
{
    gui::editors::registerScreenOffsetEditors();
    guitest::GuiTestEnvironment env;

    // The type name, the last argument, decides which editor is looked for. None is registered for
    // this one, so the value type int picks the editor.
    TestInt podInt (0, 10, 5, 0, 1, 1, "fallback_int");
    auto editor = gui::editors::createDefaultScreenOffsetEditor (podInt);
    EXPECT_NE (dynamic_cast<gui::DefaultScreenOffsetParameterEditor<int>*> (editor.get()), nullptr);

    TestNumber<double> podDouble (0.0, 1.0, 0.5, 0.0, 0.1, 1.0, "fallback_double");
    // The editor is a temporary that lives only until the assertion is done, so the pointer is
    // compared with null and not kept.
    EXPECT_NE (dynamic_cast<gui::DefaultScreenOffsetParameterEditor<double>*> (
                   gui::editors::createDefaultScreenOffsetEditor (podDouble).get()),
               nullptr);

    // One warning per type name, however many parameters have it, and per process: names no
    // other test gives a parameter.
    TestInt another (0, 10, 5, 0, 1, 1, "fallback_int");
    gui::editors::createDefaultScreenOffsetEditor (another);
    TestInt plain (0, 10, 5);
    EXPECT_NE (dynamic_cast<gui::DefaultScreenOffsetParameterEditor<int>*> (
                   gui::editors::createDefaultScreenOffsetEditor (plain).get()),
               nullptr);
    // Four editors were made but two warnings remain: the second "fallback_int" is not reported
    // again, and the plain parameter's type name causes no warning.
    const auto messages = env.getLoggedWarnings();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_TRUE (messages[0].contains ("DEFAULT_SCREEN_OFFSET_EDITOR_FALLBACK_INT"));
    EXPECT_TRUE (messages[1].contains ("DEFAULT_SCREEN_OFFSET_EDITOR_FALLBACK_DOUBLE"));
}
