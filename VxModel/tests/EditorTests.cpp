/*
 * Checks how parameter editors and converters turn a number into display text and typed text back
 * into a number. A fake parameter stores whatever it is given, so rounding, clamping and writes
 * after bad input can be put down to the editor under test. Editors must be initialised with a
 * parameter and an option string before use, and those that look up a converter by name also need
 * the standard ones registered first. The result of setFromString() and the stored value are
 * checked separately, since a false result does not always mean that the value was kept.
 */
#include <VxModel/ParameterEditor.h>
#include <VxModel/VxModelLibrary.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxModel/ComponentModelService.h>
#include <VxModel/Decorator.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** A number parameter with settable editing information. */
template <typename T>
class FakeNumber : public model::NumericalParameter<T>
{
public:
    // The defaults give a linear scale and no decimals, so a test names only what it is about.
    FakeNumber (T minimum, T maximum, T value, const juce::String& unit = "dB", T skew = T (1), int precision = 0)
        : model::NumericalParameter<T> ("p", "int", unit), min_ (minimum), max_ (maximum), value_ (value),
          skew_ (skew), precision_ (precision)
    {
    }

    // Both overloads return a dummy that is not linked to value_, so these tests say something
    // only about editors that go through getValue() and setValue().
    const model::ParameterValue& getParameterValueReference() const override { return dummy_; }
    model::ParameterValue& getParameterValueReference() override { return dummy_; }
    std::shared_ptr<model::Parameter> createView() override { return {}; }

    T getValue() const override { return value_; }
    // Stores without clamping, so a value that ends inside the range was limited by the editor.
    void setValue (T value) override { value_ = value; }
    T getMin() const override { return min_; }
    T getMax() const override { return max_; }
    // The default equals the minimum, so the two cannot be told apart in a test.
    T getDefault() const override { return min_; }
    T getStep() const override { return T (1); }
    T getSkewFactor() const override { return skew_; }
    int getPrecision() const override { return precision_; }

    // Public so that tests can change the value or precision under an editor that is already
    // initialised.
    T min_, max_, value_, skew_;
    int precision_;
    model::NumericalParameterValue<int> dummy_;
};

// Uses a new editor for each call, so nothing is carried over from an earlier parameter. The
// options default to an element without attributes.
template <class Editor, typename T>
juce::String display (FakeNumber<T>& parameter, const juce::String& options = "<c/>")
{
    Editor editor;
    editor.initialize (parameter, options);
    return editor.convertForDisplay();
}
} // namespace

// The percentage is taken between value0 and value100 of the options, not over the parameter's own
// range of 0 to 127. Exact halves go to the even neighbour in both directions.
TEST (PercentEditor, DisplaysAndParsesWithHalfEvenRounding)
{
    struct Case { int value0, value100, value; const char* shown; };
    const Case cases[] = {
        { 0, 8, 1, "12 %" },   // 12.5 rounds to even
        { 0, 8, 3, "38 %" },   // 37.5 rounds to even
        { 0, 127, 64, "50 %" },
        { 0, 127, 127, "100 %" },
        { 0, 127, 0, "0 %" },
    };
    for (const auto& c : cases)
    {
        // With value100 at 8, a value of 1 is 12.5 percent and shows as 12, though 127 is the
        // parameter's maximum.
        FakeNumber<int> parameter (0, 127, c.value, "%");
        const auto options = "<c value0=\"" + juce::String (c.value0) + "\" value100=\"" + juce::String (c.value100) + "\"/>";
        EXPECT_EQ (display<model::PercentParameterEditor> (parameter, options), c.shown) << c.value100 << " " << c.value;
    }

    FakeNumber<int> parameter (0, 127, 0, "%");
    model::PercentParameterEditor editor;
    editor.initialize (parameter, "<c value0=\"0\" value100=\"127\"/>");
    EXPECT_TRUE (editor.setFromString ("50"));
    EXPECT_EQ (parameter.value_, 64); // 63.5 rounds to even
    // Text that is not a number returns false but still writes 0 over the 64.
    EXPECT_FALSE (editor.setFromString ("abc"));
    EXPECT_EQ (parameter.value_, 0);
    // Room for "100 %", the longest text with this unit.
    EXPECT_EQ (editor.getMaximumCharCount(), 5);
}

// Without attributes, or with options that are not XML, the parameter's range takes over: -10 is 0
// percent and 30 is 100. The space before the unit stays even when the unit is empty.
TEST (PercentEditor, FallsBackToTheRangeAndSurvivesAnEmptyRange)
{
    FakeNumber<int> parameter (-10, 30, -10, "");
    EXPECT_EQ (display<model::PercentParameterEditor> (parameter, "<c/>"), "0 ");
    parameter.value_ = 30;
    EXPECT_EQ (display<model::PercentParameterEditor> (parameter, "not xml"), "100 ");

    model::PercentParameterEditor editor;
    // Equal end points leave nothing to divide by. The editor shows 0 and, unlike after unreadable
    // text, leaves the value alone.
    editor.initialize (parameter, "<c value0=\"5\" value100=\"5\"/>");
    EXPECT_EQ (editor.convertForDisplay(), "0 ");
    EXPECT_FALSE (editor.setFromString ("50"));
    EXPECT_EQ (parameter.value_, 30);
}

// A converter gets only the options and no parameter, so it has no range to fall back to and adds
// no unit.
TEST (PercentConverter, KeepsMissingAttributesAtTheirMarker)
{
    model::PercentConverter converter;
    converter.initialize ("<c value0=\"0\" value100=\"127\"/>");
    EXPECT_EQ (converter.convertForDisplay (64), "50");
    EXPECT_EQ (converter.convertFromDisplay ("50"), std::make_pair (true, 64));
    // The second member is 0 on failure, so a caller has to look at the first one before using it.
    EXPECT_EQ (converter.convertFromDisplay ("x"), std::make_pair (false, 0));

    converter.initialize ("<c value100=\"1\"/>"); // value0 stays -999
    // With value0 at -999 and value100 at 1, the input -999 is the lower end and so gives 0
    // percent.
    EXPECT_EQ (converter.convertForDisplay (-999), "0");
}

// Floating-point values show two decimals although the parameter's precision is 0, and integers
// show none.
TEST (DefaultEditor, ShowsTwoDecimalsAndTheUnit)
{
    FakeNumber<double> number (-100.0, 100.0, 3.14159, "dB");
    EXPECT_EQ (display<model::DefaultParameterEditor<double>> (number), "3.14 dB");
    FakeNumber<float> single (-100.0f, 100.0f, 2.5f, "Hz");
    EXPECT_EQ (display<model::DefaultParameterEditor<float>> (single), "2.50 Hz");
    FakeNumber<int> integer (-12, 12, 3, "dB");
    EXPECT_EQ (display<model::DefaultParameterEditor<int>> (integer), "3 dB");
    integer.setUnit ("");
    EXPECT_EQ (display<model::DefaultParameterEditor<int>> (integer), "3 ");
}

// The return value says nothing about success here: even "35", which is stored as typed, returns
// false.
TEST (DefaultEditor, ClampsParsedTextAndAlwaysReturnsFalse)
{
    FakeNumber<int> parameter (20, 40, 30, "dB");
    model::DefaultParameterEditor<int> editor;
    editor.initialize (parameter, {});
    EXPECT_FALSE (editor.setFromString ("oops"));
    // Unreadable text does not keep the 30; the value ends at the lower limit of 20.
    EXPECT_EQ (parameter.value_, 20);
    EXPECT_FALSE (editor.setFromString ("35"));
    EXPECT_EQ (parameter.value_, 35);
    EXPECT_FALSE (editor.setFromString ("99"));
    EXPECT_EQ (parameter.value_, 40);

    FakeNumber<int> signedRange (-12, 12, 0, "dB");
    model::DefaultParameterEditor<int> signedEditor;
    signedEditor.initialize (signedRange, {});
    // The longest number "-12" has three characters and "dB" two, and there is one to spare.
    EXPECT_EQ (signedEditor.getMaximumCharCount(), 6);
}

// The minimum shows as 0 and the maximum as 10, with as many decimals as the parameter's
// precision. Typed numbers are mapped back the same way.
TEST (ZeroToTenEditor, MapsTheRangeOntoZeroToTen)
{
    FakeNumber<int> parameter (0, 127, 127, "", 1, 1);
    model::ZeroToTenParameterEditor<int> editor;
    editor.initialize (parameter, {});
    EXPECT_EQ (editor.convertForDisplay(), "10.0");
    parameter.value_ = 64;
    EXPECT_EQ (editor.convertForDisplay(), "5.0");
    EXPECT_TRUE (editor.setFromString ("5"));
    // Half of 127 is 63.5, which is cut to 63 here, whereas the percent editor rounds it to 64.
    EXPECT_EQ (parameter.value_, 63);
    EXPECT_TRUE (editor.setFromString ("letters"));
    // Text without digits is accepted and changes the value: 12 is what one tenth of the range,
    // 12.7, gives when cut.
    EXPECT_EQ (parameter.value_, 12);
    // The width follows "10" at the current precision: "10.0" takes four, "10" two and "10.00"
    // five. The precision is read at each call, so changing it needs no new initialize().
    EXPECT_EQ (editor.getMaximumCharCount(), 4);

    parameter.precision_ = 0;
    EXPECT_EQ (editor.getMaximumCharCount(), 2);
    parameter.precision_ = 2;
    EXPECT_EQ (editor.getMaximumCharCount(), 5);

    FakeNumber<double> number (0.0, 2.0, 1.0, "", 1.0, 2);
    model::ZeroToTenParameterEditor<double> doubleEditor;
    doubleEditor.initialize (number, {});
    EXPECT_EQ (doubleEditor.convertForDisplay(), "5.00");
    EXPECT_TRUE (doubleEditor.setFromString ("2.5"));
    // A quarter of the range 0 to 2, stored without cutting because the parameter is not an
    // integer.
    EXPECT_DOUBLE_EQ (number.value_, 0.5);
}

// With minimum and maximum equal there is no scale to map onto, so typed text is refused and the
// value stays.
TEST (ZeroToTenEditor, EmptyRangeShowsZeroAndKeepsTheValue)
{
    FakeNumber<int> parameter (5, 5, 5, "", 1, 1);
    model::ZeroToTenParameterEditor<int> editor;
    editor.initialize (parameter, {});
    EXPECT_EQ (editor.convertForDisplay(), "0.0");
    EXPECT_FALSE (editor.setFromString ("7"));
    EXPECT_EQ (parameter.value_, 5);
}

TEST (DefaultIntEditor, UsesTheConverterOfTheRootSourceAndClamps)
{
    // Converters are looked up by name in a factory, so "percent" must be registered before the
    // editor is initialised.
    model::editing::registerStandardEditors();
    FakeNumber<int> parameter (0, 100, 50, "%");
    parameter.setConverterInfo ({ "percent", "<c value0=\"0\" value100=\"100\"/>" });

    model::DefaultIntParameterEditor editor;
    editor.initialize (parameter, parameter.getConverterInfo().element);
    EXPECT_EQ (editor.convertForDisplay(), "50 %");
    EXPECT_TRUE (editor.setFromString ("250"));
    // The converter turns "250" into 250, and the editor then limits it to the maximum. It still
    // counts as success.
    EXPECT_EQ (parameter.value_, 100);
    EXPECT_FALSE (editor.setFromString ("x"));
    // The converter's failure result of 0 is stored even though the call returns false.
    EXPECT_EQ (parameter.value_, 0);
    EXPECT_EQ (editor.getMaximumCharCount(), 5); // "100", "%", one more

    FakeNumber<int> unknown (0, 10, 4, "dB");
    // An unknown converter name is not an error: the number is shown plainly with its unit, but
    // typed text is refused and, unlike above, the value is kept.
    unknown.setConverterInfo ({ "no_such_converter", "<c/>" });
    model::DefaultIntParameterEditor plain;
    plain.initialize (unknown, "<c/>");
    EXPECT_EQ (plain.convertForDisplay(), "4 dB");
    EXPECT_FALSE (plain.setFromString ("7"));
    EXPECT_EQ (unknown.value_, 4);
}

namespace
{
/** A message library with the texts of one group, registered for the test only. */
class MessageLibraryScope
{
public:
    // Opens a new service scope and registers the library there, so whatever was registered before
    // is only covered and comes back when the scope is popped.
    MessageLibraryScope()
    {
        // The nested groups form the context path "Modes/Amp", and the number after "Item" is the
        // parameter value. There is no text for 1.
        const juce::String xml = "<strings><group id=\"Modes\"><group id=\"Amp\">"
                                 "<string id=\"Item0\">Clean</string>"
                                 "<string id=\"Item2\">Crunch</string>"
                                 "</group></group></strings>";
        auto library = std::make_unique<common::DefaultUserMessageLibrary>();
        EXPECT_TRUE (library->load ({ juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()) }));
        common::ServiceLocator::instance().pushScope();
        // release() gives up ownership at this point, and this class keeps no pointer to the
        // library.
        common::ServiceLocator::instance().registerServiceInstance<common::UserMessageLibrary> (
            common::UserMessageLibrary::serviceKey, library.release(), true);
    }
    // Pops the top scope, whichever it is, so a scope pushed during this object's life must be
    // popped before it ends.
    ~MessageLibraryScope() { common::ServiceLocator::instance().popScope(); }
};
} // namespace

// The value picks the text: 2 shows the message "Item2". Typing cannot change the parameter,
// whether it is the text of an item or a plain number.
TEST (UserMessageEditor, ShowsTheItemMessageOfTheContextAndIgnoresTypedText)
{
    MessageLibraryScope messages;
    for (const auto* context : { "Modes/Amp", "Modes/Amp/" }) // the missing slash is added
    {
        FakeNumber<int> parameter (-12, 12, 2, "dB");
        model::UserMessageParameterEditor editor;
        editor.initialize (parameter, juce::String ("<c context=\"") + context + "\"/>");
        EXPECT_EQ (editor.convertForDisplay(), "Crunch") << context; // no unit
        parameter.value_ = 0;
        EXPECT_EQ (editor.convertForDisplay(), "Clean") << context;

        EXPECT_FALSE (editor.setFromString ("Crunch"));
        EXPECT_FALSE (editor.setFromString ("2"));
        EXPECT_EQ (parameter.value_, 0);
        // The width comes from the range and unit, as "-12" and "dB" plus one, although only
        // messages are shown.
        EXPECT_EQ (editor.getMaximumCharCount(), 6); // as the default int editor
    }

    FakeNumber<int> parameter (0, 5, 1, "");
    model::UserMessageParameterEditor noContext;
    noContext.initialize (parameter, "not xml");
    // Without a context there is no message to find, so the accessor's placeholder appears and not
    // the number.
    EXPECT_EQ (noContext.convertForDisplay(), common::UserMessageAccessor::missingText);
}

// Shows the same texts as the editor but works from the value alone, and reading back fails for a
// text it would show itself.
TEST (UserMessageConverter, ShowsItemMessagesAndReadsNothingBack)
{
    MessageLibraryScope messages;
    model::UserMessageConverter converter;
    converter.initialize ("<c context=\"Modes/Amp\"/>");
    EXPECT_EQ (converter.convertForDisplay (2), "Crunch");
    EXPECT_EQ (converter.convertForDisplay (0), "Clean");
    EXPECT_EQ (converter.convertFromDisplay ("Crunch"), std::make_pair (false, 0));

    // Through the int editor, as a parameter whose converter is "user_message" is shown.
    model::editing::registerStandardEditors();
    FakeNumber<int> parameter (0, 2, 2, "");
    parameter.setConverterInfo ({ "user_message", "<c context=\"Modes/Amp\"/>" });
    model::DefaultIntParameterEditor editor;
    editor.initialize (parameter, parameter.getConverterInfo().element);
    // The trailing space is added by the int editor, which puts a space and the unit, here empty,
    // after the converter's text.
    EXPECT_EQ (editor.convertForDisplay(), "Crunch ");
    EXPECT_FALSE (editor.setFromString ("Clean"));
    // The failed conversion gives 0 and the int editor stores it, so the 2 is lost. The dedicated
    // message editor above keeps its value.
    EXPECT_EQ (parameter.value_, 0);
}

namespace
{
// Returns the keys in the order in which the factory visits them, so comparing with a list checks
// the order as well.
template <class Factory>
std::vector<juce::String> keysOf (const Factory& factory)
{
    std::vector<juce::String> keys;
    factory.forEachKey ([&] (const juce::String& key) { keys.push_back (key); });
    return keys;
}
} // namespace

TEST (VxModelLibrary, RegistersOnceAndIsListedBeforeVxCommon)
{
    // Has to be read before the first use(), which may start VxCommon itself. In a run with other
    // tests VxCommon can already be listed, and the order then proves nothing.
    const bool freshStart = VxCommonInitializer::instance_ == nullptr; // as when ctest runs this case alone
    VxModelLibrary::use();
    // The second call must change nothing, which the counts of 1 below confirm.
    VxModelLibrary::use();

    juce::StringArray packages;
    for (const auto* package : common::RuntimeEnvironment::instance().getPackages())
        packages.add (package->getName());
    auto listed = [&] (const char* name) { return std::count (packages.begin(), packages.end(), juce::String (name)); };
    EXPECT_EQ (listed ("VxModel"), 1);
    EXPECT_EQ (listed ("VxCommon"), 1);
    if (freshStart)
    {
        EXPECT_LT (packages.indexOf ("VxModel"), packages.indexOf ("VxCommon"));
    }

    using Keys = std::vector<juce::String>;
    // The lists are exact, so a newly registered editor, converter or decorator has to be added
    // here. They are sorted by character code, which puts capitals before small letters.
    EXPECT_EQ (keysOf (model::ParameterEditorFactory::instance()),
               (Keys { "DEFAULT_PARAMETER_EDITOR_DOUBLE", "DEFAULT_PARAMETER_EDITOR_FLOAT", "DEFAULT_PARAMETER_EDITOR_INT",
                       "percent", "user_message", "zero_to_ten_double", "zero_to_ten_float", "zero_to_ten_int" }));
    EXPECT_EQ (keysOf (model::UIIntConverterFactory::instance()), (Keys { "percent", "user_message" }));
    EXPECT_EQ (keysOf (model::decorator::BuilderFactory::instance()),
               (Keys { "parameter-set-view-selector", "parameter-splitter", "value-changed-trigger", "value-linker" }));

    // A registered key is worth nothing if its creator returns null, so each one is tried.
    // Decorator builders must also build from an empty argument.
    for (const auto& key : keysOf (model::ParameterEditorFactory::instance()))
        EXPECT_NE (model::ParameterEditorFactory::instance().create (key), nullptr) << key;
    for (const auto& key : keysOf (model::decorator::BuilderFactory::instance()))
        EXPECT_NE (model::decorator::BuilderFactory::instance().create (key)->build ({}), nullptr) << key;

    auto* service = common::ServiceLocator::instance().getServiceInstance<model::ComponentModelService> (
        model::ComponentModelService::serviceKey);
    // The cast checks the concrete type, and it gives null for a missing service too, so one test
    // covers both.
    EXPECT_NE (dynamic_cast<model::DefaultComponentModelService*> (service), nullptr);
}
