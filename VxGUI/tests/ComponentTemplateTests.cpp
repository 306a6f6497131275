#include <VxGUI/layout/ComponentTemplate.h>

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

using gui::layout::DefaultComponentTemplateDictionary;
using gui::layout::XmlComponentTemplate;

namespace
{
juce::String oneLine (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** The target after the source is merged into it, as one line. */
juce::String merged (const juce::String& source, const juce::String& target)
{
    const auto sourceElement = juce::parseXML (source);
    auto targetElement = juce::parseXML (target);
    XmlComponentTemplate::mergeElements (*sourceElement, *targetElement);
    return oneLine (*targetElement);
}
} // namespace

TEST (ComponentTemplates, MergingCompletesTheTargetAndKeepsItsOwnValues)
{
    struct Case
    {
        const char* source;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        // Missing attributes are appended; the target's own win.
        { R"(<t type="Knob" size="10" name="x"/>)", R"(<i size="20"/>)", R"(<i size="20" type="Knob" name="x"/>)" },
        // Children without a counterpart come first, in the template's order, then the
        // target's own, each completed by the template's child of its tag (any case).
        { R"(<t><component-data image="a.png"/><decorator-list><d type="Clickable"/></decorator-list></t>)",
          R"(<i><Decorator-List extra="1"/></i>)",
          R"(<i><component-data image="a.png"/><Decorator-List extra="1"><d type="Clickable"/></Decorator-List></i>)" },
        { R"(<t><a n="1"/><b n="2"/></t>)", R"(<i><c/></i>)", R"(<i><a n="1"/><b n="2"/><c/></i>)" },
        // Two template children of one tag: the last is copied first and the earlier one merged
        // into that copy: one child, the last one's attributes completed by the earlier one's.
        { R"(<t><data x="1" y="1"/><data x="2" z="2"/></t>)", R"(<i/>)", R"(<i><data x="2" z="2" y="1"/></i>)" },
        // Merging goes all the way down; the first target child of a tag takes it.
        { R"(<t><data><origin x="5" y="6"/></data></t>)", R"(<i><data><origin x="1"/></data><data/></i>)",
          R"(<i><data><origin x="1" y="6"/></data><data/></i>)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (merged (c.source, c.target), c.expected) << c.source << " into " << c.target;
}

TEST (ComponentTemplates, SubstitutionReplacesReferencesInAttributeValuesOnly)
{
    auto element = juce::parseXML (R"(<w label="${a}:${a}" other="${b}" case="${A}" empty="${}">${a}<child v="x${a}y" w="${c}"/></w>)");
    ASSERT_NE (element, nullptr);
    XmlComponentTemplate::substituteAttributes (*element, { { "a", "1" }, { "c", "<\"&>" } });
    EXPECT_EQ (element->getStringAttribute ("label"), "1:1");
    EXPECT_EQ (element->getStringAttribute ("other"), "${b}"); // no such value: stays
    EXPECT_EQ (element->getStringAttribute ("case"), "${A}");  // names match exactly
    EXPECT_EQ (element->getStringAttribute ("empty"), "${}");
    EXPECT_EQ (element->getAllSubText(), "${a}");
    EXPECT_EQ (element->getChildByName ("child")->getStringAttribute ("v"), "x1y");
    EXPECT_EQ (element->getChildByName ("child")->getStringAttribute ("w"), "<\"&>");
}

TEST (ComponentTemplates, TheDictionaryLoadsEveryReadableFileAndKeepsTheFirstOfAName)
{
    guitest::GuiTestEnvironment environment;
    // Listed in name order.
    environment.writeResource ("ui/component_templates/a.vxct", R"(<knob name="Knob" template-type="component" type="GenericKnob"/>)");
    environment.writeResource ("ui/component_templates/b.vxct", R"(<broken name="Broken"><open></broken>)");
    environment.writeResource ("ui/component_templates/c.vxct", R"(<other name="Knob" type="Other"/>)");
    environment.writeResource ("ui/component_templates/d.vxct", R"(<?xml version="1.0"?><row name="Row" type="Stack"><layout-data/></row>)");
    environment.writeResource ("ui/component_templates/e.vxct", R"(<nameless type="X"/>)");
    environment.writeResource ("ui/component_templates/notes.txt", R"(<text name="Text"/>)");
    environment.writeResource ("ui/other/f.vxct", R"(<elsewhere name="Elsewhere"/>)");

    DefaultComponentTemplateDictionary dictionary;
    EXPECT_EQ (dictionary.loadFromResources(), 3);

    // The first file of a name keeps it; the name is not part of the element.
    const auto& knob = dictionary.getTemplate ("Knob");
    EXPECT_EQ (knob.getName(), "Knob");
    EXPECT_EQ (oneLine (knob.getElement()), R"(<knob template-type="component" type="GenericKnob"/>)");
    EXPECT_EQ (dictionary.getTemplate ("Row").getElement().getStringAttribute ("type"), "Stack");
    EXPECT_EQ (dictionary.getTemplate ("").getElement().getTagName(), "nameless");

    // The broken file is logged by name; the files after it still load.
    const auto errors = environment.getLoggedErrors();
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("ui/component_templates/b.vxct")) << errors[0];

    for (const char* missing : { "Broken", "knob", "Text", "Elsewhere" })
        EXPECT_THROW (dictionary.getTemplate (missing), std::out_of_range) << missing;
    try
    {
        dictionary.getTemplate ("Missing");
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "unordered_map::at: key not found");
    }
}
