#include <VxGUI/ImageWidgets.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/layout/WidgetBuilders.h>

#include "MockupFixture.h"

#include <testsupport/ImageFixtures.h>

using gui::layout::XmlComponentBuilder;
using gui::layout::XmlComponentBuilderBase;
using gui::layout::XmlParameterSetComponentHelper;

namespace
{
/** Mockups of one widget each, built with the registered widget builders over the unit set
    and a session set. Pictures of the default skin differ in size, so the one loaded shows. */
struct WidgetBuilders : MockupFixture
{
    static constexpr const char* sessionSet = R"(
        <parameter-set name="session">
          <parameter name="level" type="int" min="0" max="10" value="4"/>
        </parameter-set>)";

    void writePicture (const juce::String& path, int width, int height, juce::Colour colour = juce::Colours::red)
    {
        environment.writeImage ("ui/default/" + path, testsupport::makeImage (width, height, colour));
    }

    /** One "component" element, named "w", built into a new panel with the folder. */
    std::unique_ptr<gui::ParameterSetComponent> buildWidget (const juce::String& type, const juce::String& componentData,
                                                            const juce::String& folder = "panel")
    {
        const auto path = writeMockup ("<mockup><component type=\"" + type + "\" name=\"w\">" + componentData
                                       + "</component></mockup>");
        auto panel = std::make_unique<gui::ParameterSetComponent> (folder, unit.get());
        XmlParameterSetComponentHelper::updateComponentWithXmlFile (*panel, panel->getParameterSet(), session.get(), folder, path);
        return panel;
    }

    template <class T = juce::Component>
    static T* widget (const gui::CompositeComponent& panel)
    {
        return panel.findChildByName<T> ("w");
    }

    static juce::Image drawableImage (const juce::Drawable* drawable)
    {
        auto* image = dynamic_cast<const juce::DrawableImage*> (drawable);
        return image == nullptr ? juce::Image() : image->getImage();
    }

    guitest::ParameterSetFixture session { sessionSet };
};

struct Probe : XmlComponentBuilderBase
{
    std::unique_ptr<juce::Component> build (Context&) override { return nullptr; }
};
} // namespace

TEST_F (WidgetBuilders, ResourcePathsAndParametersAreFoundAsTheMockupSays)
{
    const Probe probe;
    EXPECT_EQ (probe.getResourceFullPath ("panels", "knob.png"), "panels/knob.png");
    EXPECT_EQ (probe.getResourceFullPath ("", "knob.png"), "knob.png");

    const juce::String folder ("panel");
    const auto element = juce::parseXML ("<component/>");
    XmlComponentBuilder::Context withSession { *element, unit.get(), &session.get(), folder, {}, {} };
    XmlComponentBuilder::Context withoutSession { *element, unit.get(), nullptr, folder, {}, {} };

    struct Case
    {
        const char* parameter;
        bool hasSession;
        model::Parameter* expected;
    };
    const Case cases[] = {
        { R"(<parameter name="level"/>)", true, &unit.intParameter ("level") },
        { R"(<parameter name="level" source="session"/>)", true, &session.intParameter ("level") },
        { R"(<parameter name="level" source="Session"/>)", true, &unit.intParameter ("level") }, // exactly "session"
        { R"(<parameter name="level" source="session"/>)", false, nullptr },
        { R"(<parameter name="/level"/>)", true, &unit.intParameter ("level") },
        { R"(<parameter name="missing"/>)", true, nullptr },
        { R"(<parameter/>)", true, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto parameter = juce::parseXML (c.parameter);
        EXPECT_EQ (probe.getParameter (parameter.get(), c.hasSession ? withSession : withoutSession), c.expected)
            << c.parameter << " with session " << c.hasSession;
    }
    EXPECT_EQ (probe.getParameter (nullptr, withSession), nullptr);
}

TEST_F (WidgetBuilders, ABackgroundImageLoadsItsPictureFromTheResourceFolder)
{
    writePicture ("panel/back.png", 30, 20);
    writePicture ("back.png", 11, 7);

    struct Case
    {
        const char* folder;
        int width;
    };
    for (const auto& c : { Case { "panel", 30 }, Case { "", 11 } })
    {
        auto panel = buildWidget ("BackgroundImage", R"(<component-data><Image path="back.png"/></component-data>)", c.folder);
        auto* image = widget<gui::BackgroundImage> (*panel);
        ASSERT_NE (image, nullptr) << c.folder;
        EXPECT_EQ (image->getImage().getWidth(), c.width) << c.folder;
        EXPECT_EQ (image->getWidth(), c.width) << "sized to its picture";
    }
}

TEST_F (WidgetBuilders, AButtonTakesThreeImagesInOrderOrDerivesItsVariants)
{
    writePicture ("panel/n.png", 10, 10);
    writePicture ("panel/o.png", 20, 20);
    writePicture ("panel/d.png", 30, 30);
    writePicture ("panel/b.png", 40, 10);
    writePicture ("panel/b_over.png", 41, 10);
    writePicture ("panel/b_down.png", 42, 10);

    struct Case
    {
        const char* data;
        int normal, over, down;
    };
    const Case cases[] = {
        { R"(<image-list><i path="n.png"/><i path="o.png"/><i path="d.png"/></image-list>)", 10, 20, 30 },
        { R"(<image-list><i path="b.png"/></image-list>)", 40, 41, 42 },
        { R"(<image-list><i path="b.png"/><i path="o.png"/></image-list>)", 40, 41, 42 },
        { R"(<image-list><i path="b.png"/><i path="n.png"/><i path="o.png"/><i path="d.png"/></image-list>)", 40, 41, 42 },
        { R"(<image-list><i path="b.png"/></image-list><use-single-image value="true"/>)", 40, 40, 40 },
        { R"(<image-list><i path="b.png"/></image-list><use-single-image value="True"/>)", 40, 41, 42 },
        { R"(<image-list><i path="b.png"/></image-list><use-single-image/>)", 40, 41, 42 },
    };
    for (const auto& c : cases)
    {
        auto panel = buildWidget ("Button", "<component-data>" + juce::String (c.data) + "</component-data>");
        auto* button = widget<gui::Button> (*panel);
        ASSERT_NE (button, nullptr) << c.data;
        EXPECT_EQ (drawableImage (button->getNormalImage()).getWidth(), c.normal) << c.data;
        EXPECT_EQ (drawableImage (button->getOverImage()).getWidth(), c.over) << c.data;
        EXPECT_EQ (drawableImage (button->getDownImage()).getWidth(), c.down) << c.data;
        EXPECT_EQ (button->getWidth(), c.normal) << "the size of the normal picture";
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageRaw);
        EXPECT_EQ (gui::UITheme::getInstance().getMouseCursorHandler().getRegisteredType (*button),
                   juce::MouseCursor::PointingHandCursor);
    }
}

TEST_F (WidgetBuilders, APlaceholderIsAnInvisibleReservedPlace)
{
    struct Case
    {
        const char* bounds;
        juce::Rectangle<int> expected;
    };
    for (const auto& c : { Case { R"(<bounds w="300" h="200"/>)", { 0, 0, 300, 200 } },
                           Case { R"(<Bounds x="20" y="40" w="300" h="200"/>)", { 20, 40, 300, 200 } },
                           Case { R"(<bounds x="7px" y="-3" w="x" h="5"/>)", { 7, -3, 0, 5 } } })
    {
        auto panel = buildWidget ("Placeholder", "<component-data>" + juce::String (c.bounds) + "</component-data>");
        auto* placeholder = widget (*panel);
        ASSERT_NE (placeholder, nullptr) << c.bounds;
        EXPECT_EQ (placeholder->getBounds(), c.expected) << c.bounds;
        EXPECT_FALSE (placeholder->isVisible()) << "stays hidden although its parent shows what it adopts";
        placeholder->setVisible (true);
        EXPECT_FALSE (placeholder->isVisible());
    }
}

TEST_F (WidgetBuilders, InputABuilderCannotUseIsLoggedWithTheMockupAndElementAndLeftOut)
{
    struct Case
    {
        const char* type;
        const char* componentData;
        const char* reason;
    };
    const Case cases[] = {
        { "BackgroundImage", "", "no \"component-data\"" },
        { "BackgroundImage", "<component-data/>", "no \"image\"" },
        { "Button", "<component-data><image-list/></component-data>", "names no image" },
        { "Button", "<component-data/>", "no \"image-list\"" },
        { "Placeholder", "<component-data><bound w=\"1\"/></component-data>", "no \"bounds\"" },
    };
    for (const auto& c : cases)
    {
        environment.clearLoggedErrors();
        auto panel = buildWidget (c.type, c.componentData);
        EXPECT_EQ (widget (*panel), nullptr) << c.type << c.componentData;
        EXPECT_TRUE (panel->getOwnedChildren().empty());
        const auto errors = environment.getLoggedErrors();
        ASSERT_EQ (errors.size(), 1u) << c.type << c.componentData;
        EXPECT_TRUE (errors[0].contains ("mockups/test.vxcd")) << errors[0];
        EXPECT_TRUE (errors[0].contains ("the element \"w\"")) << errors[0];
        EXPECT_TRUE (errors[0].contains (c.reason)) << errors[0];
    }
}
