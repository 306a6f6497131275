/*
 * Tests how a mockup component places its generated parameter editor. The fixture writes a mockup
 * into the default skin, builds the component from it over the small unit set, and the tests then
 * look at the children it owns. One mockup has a top-level placeholder named "mockup" and gets an
 * editor there; the other has that name inside a container and gets an error line instead.
 */
#include <VxGUI/MockupComponent.h>
#include <VxGUI/editors/ParameterEditorBuilders.h>

#include <VxModel/Command.h>

#include "MockupFixture.h"

#include <testsupport/ImageFixtures.h>

namespace
{
struct MockupComponents : MockupFixture
{
    MockupComponents()
    {
        // The theme and the image files are set up in the constructor, so they are in place before
        // a test builds an editor.
        environment.initialiseTheme();
        // The generated editor's knobs and their cursor.
        environment.writeImage ("ui/default/common/images/large_knob_105x105.png", testsupport::makeImage (105, 210, juce::Colours::grey));
        environment.writeImage ("ui/default/mouse/mouse_wheel_cursor.png", testsupport::makeImage (32, 32, juce::Colours::white));
    }

    // The file has to be written before the component is constructed, because the component is
    // given just a folder and a file name to find it by.
    std::unique_ptr<gui::MockupComponent> make (const juce::String& mockup)
    {
        writeMockup (mockup, "panel/view.vxcd");
        return std::make_unique<gui::MockupComponent> (unit.get(), "panel", "view.vxcd", model, *description);
    }

    // Searches the directly owned children by dynamic type; an editor nested deeper would not be
    // found. Null means there is none among them.
    static gui::ParameterSetsEditorBuilder* editorOf (const gui::MockupComponent& component)
    {
        for (const auto& child : component.getOwnedChildren())
            if (auto* editor = dynamic_cast<gui::ParameterSetsEditorBuilder*> (child.get()))
                return editor;
        return nullptr;
    }

    // The component is built with this model and with the description below; both belong to the
    // fixture and so outlive a component held as a local of the test.
    model::ParameterSetModel model { unit.getShared() };
    std::unique_ptr<juce::XmlElement> description = juce::parseXML ("<editors/>");
};
} // namespace

TEST_F (MockupComponents, TheGeneratedEditorTakesThePlaceholdersPlaceAboveIt)
{
    auto component = make (R"(<mockup>
        <component type="TestBox" name="logo"><component-data x="0" y="0" w="50" h="20"/></component>
        <component type="Placeholder" name="mockup"><component-data><bounds x="20" y="40" w="300" h="200"/></component-data></component>
      </mockup>)");
    ASSERT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];

    auto* editor = editorOf (*component);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), component.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (20, 40, 300, 200));
    EXPECT_TRUE (editor->isVisible());
    EXPECT_FALSE (editor->getParts().empty()) << "it lists the unit's parameters";

    auto* placeholder = component->findChildByName<juce::Component> ("mockup");
    ASSERT_NE (placeholder, nullptr);
    EXPECT_FALSE (placeholder->isVisible());
    // A higher child index is drawn later, so the editor lies in front of the placeholder.
    EXPECT_GT (component->getIndexOfChildComponent (editor), component->getIndexOfChildComponent (placeholder));
    // The right edge is 20 + 300 = 320 and the bottom edge 40 + 200 = 240; the logo, 50 by 20,
    // lies inside that.
    EXPECT_EQ (component->getLocalBounds(), juce::Rectangle<int> (0, 0, 320, 240)) << "grown to cover the editor";
    EXPECT_EQ (&component->getModel(), &model);
}

TEST_F (MockupComponents, AMockupWithoutAPlaceIsLoggedAndShowsItsOwnChildrenOnly)
{
    auto component = make (R"(<mockup>
        <frame type="Group" name="frame"><layout-data/><component-list>
          <component type="Placeholder" name="mockup"><component-data><bounds w="300" h="200"/></component-data></component>
        </component-list></frame>
        <component type="TestBox" name="logo"><component-data x="5" y="5" w="50" h="20"/></component>
      </mockup>)");
    EXPECT_EQ (editorOf (*component), nullptr) << "a nested \"mockup\" is not the place";
    EXPECT_NE (box (*component, "logo"), nullptr);
    const auto errors = environment.getLoggedErrors();
    // The count is asserted first because the next checks read errors[0].
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("panel/view.vxcd")) << errors[0];
    EXPECT_TRUE (errors[0].contains ("\"mockup\"")) << errors[0];
}
