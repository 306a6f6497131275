/*
 * Brings up the GUI library with VxGUILibrary::use() and checks what that leaves in process-wide
 * state: the list of packages and the registries of builders and editors. The registered names are
 * the words a mockup's XML uses to choose a builder, so the tests pin them exactly. The last test
 * follows one such name through a mockup build, where an unknown type costs that one widget and a
 * log entry.
 */
#include <VxGUI/VxGUILibrary.h>
#include <VxGUI/decorator/Decorators.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>
#include <VxGUI/layout/Layouts.h>
#include <VxGUI/predicate/Predicate.h>

#include "MockupFixture.h"

#include <set>

namespace
{
// Takes a registry with a forEachKey() and gathers its names in a set, so the comparisons below do
// not depend on the order of registration.
template <class Registry>
std::set<juce::String> namesOf (const Registry& registry)
{
    std::set<juce::String> names;
    registry.forEachKey ([&] (const juce::String& name) { names.insert (name); });
    return names;
}
} // namespace

TEST (VxGUILibrary, UsedTwiceItListsItselfOnceAndFillsTheRegistriesWithTheMockupVocabulary)
{
    // Taken before the first use() here because another test in the same process may already have
    // brought the library up.
    const auto before = guitest::packageNames();
    VxGUILibrary::use();
    const auto packages = guitest::packageNames();
    VxGUILibrary::use();
    EXPECT_EQ (guitest::packageNames(), packages) << "a second use lists nothing again";
    EXPECT_EQ (std::count (packages.begin(), packages.end(), "VxGUI"), 1);
    // Gives a name's position in the list, or packages.size() when it is absent. That is why the
    // next line, a comparison with the size, is a check for presence.
    const auto at = [&] (const char* name) { return std::find (packages.begin(), packages.end(), name) - packages.begin(); };
    EXPECT_LT (at ("VxModel"), (std::ptrdiff_t) packages.size());
    if (before.empty()) // alone in its process: listed before the libraries it brings up
    {
        EXPECT_LT (at ("VxGUI"), at ("VxCommon"));
        EXPECT_LT (at ("VxCommon"), at ("VxModel"));
    }

    struct Case
    {
        const char* registry;
        std::set<juce::String> names, expected;
    };
    // Both sides are whole sets, so an extra name fails as well as a missing one. Adding a builder
    // to the library means adding its name here.
    const Case cases[] = {
        { "screen-offset editors",
          namesOf (gui::ScreenOffsetParameterEditorFactory::instance()),
          { "DEFAULT_SCREEN_OFFSET_EDITOR_INT", "DEFAULT_SCREEN_OFFSET_EDITOR_FLOAT", "DEFAULT_SCREEN_OFFSET_EDITOR_DOUBLE",
            "FADER_SCREEN_OFFSET_EDITOR_INT", "FADER_SCREEN_OFFSET_EDITOR_FLOAT", "FADER_SCREEN_OFFSET_EDITOR_DOUBLE",
            "OUTPUT_SCREEN_OFFSET_EDITOR" } },
        { "widgets",
          namesOf (gui::layout::XmlComponentBuilderFactory::instance()),
          { "GenericKnob", "BackgroundImage", "IntParameterImage", "IntParameterMultiStateKnob", "IntParameterThresholdedImage",
            "Placeholder", "Button", "ToggleButton", "MultiStateKnob", "SoftenIntParameterGauge" } },
        { "layouts",
          namesOf (gui::layout::XmlComponentLayoutBuilderFactory::instance()),
          { "CenterSpace", "RegularSpacing", "Group", "Stack" } },
        { "decorators",
          namesOf (gui::decorator::XmlDecoratorBuilderFactory::instance()),
          { "Visibility", "Enabling", "ParameterOpacity", "ParameterBounds", "Position", "Clickable" } },
        { "predicates",
          namesOf (gui::predicate::XmlPredicateBuilderFactory::instance()),
          { "ParameterValueNotEqual", "ParameterValueEqual", "ParameterInRange", "ParameterOutOfRange", "AllOf", "AnyOf" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.names, c.expected) << c.registry;

    EXPECT_FALSE (gui::layout::XmlComponentBuilderFactory::instance().isRegistered ("SoftenedIntParameterGauge"))
        << "the gauge answers to its registered spelling only";
}

TEST (VxGUILibrary, EachPredicateBuilderAnswersToBothItsNames)
{
    VxGUILibrary::use();
    const auto& predicates = gui::predicate::XmlPredicateBuilderFactory::instance();
    struct Case
    {
        const char* first;
        const char* second;
    };
    for (const auto& c : { Case { "ParameterValueEqual", "ParameterValueNotEqual" }, Case { "ParameterInRange", "ParameterOutOfRange" },
                           Case { "AllOf", "AnyOf" } })
    {
        const auto first = predicates.create (c.first);
        const auto second = predicates.create (c.second);
        ASSERT_TRUE (first != nullptr && second != nullptr) << c.first;
        // Both names lead to one builder class, so the class alone cannot say which predicate is
        // meant. The null check above has to come first, because typeid on a dereferenced null
        // pointer throws.
        EXPECT_EQ (typeid (*first), typeid (*second)) << c.first << " and " << c.second;
    }
}

TEST_F (MockupFixture, AWidgetOfAnUnregisteredTypeIsLoggedAndTheRestOfTheMockupIsBuilt)
{
    // Empties the log so that the single error counted below can only come from this build.
    environment.clearLoggedErrors();
    auto panel = build (R"(<mockup>
        <component type="SoftenedIntParameterGauge" name="gauge">
          <component-data><image path="gauge.png"/></component-data>
        </component>
        <component type="TestBox" name="box"><component-data w="10" h="10"/></component>
      </mockup>)");

    EXPECT_EQ (panel->findChildByName<juce::Component> ("gauge"), nullptr);
    EXPECT_NE (box (*panel, "box"), nullptr);
    const auto errors = environment.getLoggedErrors();
    // Stops the test when the count is wrong, since the lines below index errors[0].
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("mockups/test.vxcd")) << errors[0];
    EXPECT_TRUE (errors[0].contains ("SoftenedIntParameterGauge")) << errors[0];
}
