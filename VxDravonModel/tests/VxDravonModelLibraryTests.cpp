/*
 * Checks that starting the library registers its package, converters and editors once, and that
 * text shown and typed passes through the right converter. The factories and the package list are
 * shared by the whole process, so what one test starts stays in place for the next. Tests that
 * depend on a fresh process therefore look at the initializer pointers before calling use(), and
 * relax or skip their checks when the library is already running.
 */
#include <VxDravonModel/DisplayConverters.h>
#include <VxDravonModel/VxDravonModelLibrary.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxModel/InitializationContext.h>
#include <VxModel/Parameter.h>
#include <VxModel/ParameterEditor.h>

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace
{
// The names the library must register; the size check in the converter test keeps its table as
// long as this list.
const char* const converterNames[] { "db_linear", "midi_percent", "eq_frequency", "release_low", "shifted_value",
                                     "attack", "ratio", "orvel_freq", "pan" };

// Keeps the registry's order and any duplicates, since the library test checks both the position
// and the count of each name.
juce::StringArray listedPackages()
{
    juce::StringArray names;
    for (const auto* package : common::RuntimeEnvironment::instance().getPackages())
        names.add (package->getName());
    return names;
}

/** A template parameter from 0 to 127 showing its value through the named converter. */
struct ConvertedParameter
{
    ConvertedParameter (const juce::String& converter, const juce::String& configuration, int value, const juce::String& unit)
        : parameter ("p", "int", unit)
    {
        model::InitializationContext context;
        juce::XmlElement element ("p");
        element.setAttribute ("min", 0);
        element.setAttribute ("max", 127);
        element.setAttribute ("value", value);
        parameter.initialize (element, context);
        parameter.setConverterInfo ({ converter, configuration });
    }

    // Gives null when no editor is registered under the converter's name. The editor works on the
    // parameter held here, so this object must outlive it.
    std::unique_ptr<model::ParameterEditor> makeEditor()
    {
        auto editor = model::ParameterEditorFactory::instance().create (parameter.getConverterInfo().type);
        if (editor != nullptr)
            editor->initialize (parameter, parameter.getConverterInfo().element);
        return editor;
    }

    model::NumericalParameterImpl<int> parameter;
};
} // namespace

TEST (VxDravonModelLibrary, UsedTwiceRegistersOnceAfterItsDependenciesInOrder)
{
    // Has to be read before use(), which starts the common library and would make the answer false
    // every time.
    const bool freshStart = VxCommonInitializer::instance_ == nullptr; // as when ctest runs this case alone

    VxDravonModelLibrary::use();
    auto* const initializer = VxDravonModelInitializer::instance_;
    // Sizes taken after the first call; a second call that registered anything new would make them
    // grow.
    const auto converterCount = model::UIIntConverterFactory::instance().size();
    const auto editorCount = model::ParameterEditorFactory::instance().size();

    VxDravonModelLibrary::use();
    EXPECT_EQ (VxDravonModelInitializer::instance_, initializer);
    EXPECT_EQ (model::UIIntConverterFactory::instance().size(), converterCount);
    EXPECT_EQ (model::ParameterEditorFactory::instance().size(), editorCount);

    const auto packages = listedPackages();
    for (const auto* name : { "VxDravonModel", "VxCommon", "VxModel", "VxDravonHardware" })
        EXPECT_EQ (std::count (packages.begin(), packages.end(), juce::String (name)), 1) << name;
    EXPECT_EQ (initializer->getName(), "VxDravonModel");

    // In a shared process other tests may have started the dependencies earlier and in another
    // order, so positions are compared only on a fresh start. The list then has this library ahead
    // of the ones it depends on. A missing name would have index -1 and could pass as "less than",
    // but the counts above already report it.
    if (freshStart)
    {
        EXPECT_LT (packages.indexOf ("VxDravonModel"), packages.indexOf ("VxCommon"));
        EXPECT_LT (packages.indexOf ("VxCommon"), packages.indexOf ("VxModel"));
        EXPECT_LT (packages.indexOf ("VxModel"), packages.indexOf ("VxDravonHardware"));
    }

    // The parameter model's own converters are there too.
    EXPECT_TRUE (model::UIIntConverterFactory::instance().isRegistered ("percent"));
}

TEST (VxDravonModelLibrary, EachConverterNameGivesItsConverterAndTheDefaultIntEditor)
{
    VxDravonModelLibrary::use();

    using namespace dravonmodel;
    // typeid on a reference gives the object's actual class, so a class derived from the expected
    // converter would not pass.
    const std::vector<std::pair<const char*, std::function<bool (const model::UIConverter<int>&)>>> expected {
        { "db_linear", [] (auto& c) { return typeid (c) == typeid (dBConverter); } },
        { "midi_percent", [] (auto& c) { return typeid (c) == typeid (MidiPercentConverter); } },
        { "eq_frequency", [] (auto& c) { return typeid (c) == typeid (EQFrequencyConverter); } },
        { "release_low", [] (auto& c) { return typeid (c) == typeid (ReleaseLowConverter); } },
        { "shifted_value", [] (auto& c) { return typeid (c) == typeid (ShiftedValueConverter); } },
        { "attack", [] (auto& c) { return typeid (c) == typeid (AttackConverter); } },
        { "ratio", [] (auto& c) { return typeid (c) == typeid (RatioConverter); } },
        { "orvel_freq", [] (auto& c) { return typeid (c) == typeid (OrvelFrequencyConverter); } },
        { "pan", [] (auto& c) { return typeid (c) == typeid (PanConverter); } },
    };
    ASSERT_EQ (expected.size(), std::size (converterNames));

    for (const auto& [name, isExpectedKind] : expected)
    {
        const auto converter = model::UIIntConverterFactory::instance().create (name);
        ASSERT_NE (converter, nullptr) << name;
        EXPECT_TRUE (isExpectedKind (*converter)) << name;

        // The same name is looked up in a second factory: the converter decides how a value reads,
        // while the editor class is the same for all nine names.
        const auto editor = model::ParameterEditorFactory::instance().create (name);
        ASSERT_NE (editor, nullptr) << name;
        EXPECT_TRUE (typeid (*editor) == typeid (model::DefaultIntParameterEditor)) << name;
    }
}

TEST (VxDravonModelLibrary, EditorsShowAndReadParametersThroughTheirConverters)
{
    VxDravonModelLibrary::use();

    struct Case
    {
        const char* converter;
        const char* configuration;
        int value;
        const char* unit;
        const char* shown;
        const char* typed;
        int typedValue;
        const char* typedShown;
    };
    // With offset 96, the value 90 shows as 90 - 96 = -6 dB, and typing -10 stores -10 + 96 = 86.
    // For attack, 0 shows 0.1 and 24 shows 2.5, which fits steps of 0.1 starting at 0.1. The pan
    // texts end in a space because the separator stays even when the unit is empty.
    const Case cases[] {
        { "pan", "", 64, "", "0 ", "-100", 0, "-100 " },
        { "db_linear", "<c offset=\"96\"/>", 90, "dB", "-6 dB", "-10", 86, "-10 dB" },
        { "attack", "", 0, "ms", "0.1 ms", "2.5", 24, "2.5 ms" },
        { "eq_frequency", "<c base=\"1000\"/>", 64, "Hz", "1000 Hz", "2000", 127, "2000 Hz" },
    };

    for (const auto& c : cases)
    {
        ConvertedParameter parameter (c.converter, c.configuration, c.value, c.unit);
        const auto editor = parameter.makeEditor();
        ASSERT_NE (editor, nullptr) << c.converter;
        EXPECT_EQ (editor->convertForDisplay(), c.shown) << c.converter;
        // Typed text carries no unit. It is converted back and written straight to the parameter,
        // whose value is then read without going through the editor.
        EXPECT_TRUE (editor->setFromString (c.typed)) << c.converter;
        EXPECT_EQ (parameter.parameter.getValue(), c.typedValue) << c.converter;
        EXPECT_EQ (editor->convertForDisplay(), c.typedShown) << c.converter;
    }
}

TEST (VxDravonModelLibrary, KeepsBuildersRegisteredBeforeIt)
{
    // Once the library has started, "pan" is already taken and registering it here would no longer
    // come first.
    if (VxDravonModelInitializer::instance_ != nullptr)
        GTEST_SKIP() << "needs a process where the library has not started yet";

    auto& converters = model::UIIntConverterFactory::instance();
    // Deliberately the wrong converter for this name, so the check can tell whose builder was
    // kept. It stays in the factory afterwards, so tests expecting PanConverter must run earlier
    // or in another process.
    converters.registerBuilderClass<dravonmodel::MidiPercentConverter> ("pan");

    VxDravonModelLibrary::use();

    EXPECT_TRUE (typeid (*converters.create ("pan")) == typeid (dravonmodel::MidiPercentConverter));
    // One name already taken must not stop the library from registering the others.
    EXPECT_TRUE (typeid (*converters.create ("ratio")) == typeid (dravonmodel::RatioConverter));
}
