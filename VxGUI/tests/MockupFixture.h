#pragma once

#include <VxGUI/ParameterSetComponent.h>
#include <VxGUI/layout/ComponentTemplate.h>
#include <VxGUI/layout/MockupXml.h>
#include <VxGUI/layout/XmlComponentBuilder.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxCommon/ServiceLocator.h>

#include "DeclarativeTestSupport.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

/** A widget that shows what it was built from: its "component-data" gives its bounds ("x",
    "y", "w", "h"), a "label" and a fill "colour"; it remembers the message path it got. */
struct TestBox : juce::Component
{
    juce::String messagePath, label;
    juce::Colour colour;
    int clicks = 0;

    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void mouseUp (const juce::MouseEvent&) override { ++clicks; }
};

struct TestBoxBuilder : gui::layout::XmlComponentBuilder
{
    std::unique_ptr<juce::Component> build (Context& context) override
    {
        auto box = std::make_unique<TestBox>();
        box->messagePath = context.messagePath;
        if (const auto* data = gui::layout::xml::findChild (context.element, "component-data"))
        {
            box->setBounds (data->getIntAttribute ("x"), data->getIntAttribute ("y"), data->getIntAttribute ("w"),
                            data->getIntAttribute ("h"));
            box->label = data->getStringAttribute ("label");
            box->colour = juce::Colour::fromString (data->getStringAttribute ("colour", "ff000000"));
        }
        return box;
    }
};

/** A builder that never builds anything. */
struct NothingBuilder : gui::layout::XmlComponentBuilder
{
    std::unique_ptr<juce::Component> build (Context&) override { return nullptr; }
};

/** Mockups built into a parameter-set component over a small unit set, with the declarative
    builders, the test widgets "TestBox" and "Nothing", and a template dictionary of the test's
    own registered as the service. */
struct MockupFixture : ::testing::Test
{
    static constexpr const char* unitSet = R"(
        <parameter-set name="unit">
          <parameter name="level" type="int" min="0" max="10" value="0"/>
          <parameter name="mode" type="int" min="0" max="3" value="0"/>
          <parameter name="signed" type="int" min="-5" max="10" value="0"/>
          <parameter name="flat" type="int" min="0" max="0" value="0"/>
          <parameter name="title" type="string" value="x"/>
        </parameter-set>)";

    MockupFixture()
    {
        guitest::registerDeclarativeBuilders();
        auto& widgets = gui::layout::XmlComponentBuilderFactory::instance();
        widgets.registerBuilderClass<TestBoxBuilder> ("TestBox");
        widgets.registerBuilderClass<NothingBuilder> ("Nothing");
        common::ServiceLocator::instance().registerServiceInstance<gui::layout::ComponentTemplateDictionary> (
            gui::layout::ComponentTemplateDictionary::serviceKey, &templates, false);
    }

    // The factory is the process's: the tests after this one find it as the library filled it.
    ~MockupFixture() override
    {
        auto& widgets = gui::layout::XmlComponentBuilderFactory::instance();
        widgets.unregisterBuilder ("TestBox");
        widgets.unregisterBuilder ("Nothing");
    }

    void addTemplate (const juce::String& text) { EXPECT_TRUE (templates.addTemplate (text, "test template")) << text; }

    /** Writes the mockup as a resource of the default skin and returns its path. */
    juce::String writeMockup (const juce::String& text, const juce::String& path = "mockups/test.vxcd")
    {
        environment.writeResource ("ui/default/" + path, text);
        return path;
    }

    /** The mockup built into a new panel with the resource folder "panel". */
    std::unique_ptr<gui::ParameterSetComponent> build (const juce::String& text)
    {
        auto panel = std::make_unique<gui::ParameterSetComponent> ("panel", unit.get());
        gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*panel, panel->getParameterSet(), "panel",
                                                                                 writeMockup (text));
        return panel;
    }

    static TestBox* box (const gui::CompositeComponent& root, const juce::String& path)
    {
        return root.findChildByName<TestBox> (path);
    }

    guitest::GuiTestEnvironment environment;
    gui::layout::DefaultComponentTemplateDictionary templates;
    guitest::ParameterSetFixture unit { unitSet };
};
