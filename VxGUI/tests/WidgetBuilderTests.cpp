/*
 * Builds small XML mockups through the registered widget builders and checks the widgets that come
 * out: which picture they load, which parameter they bind to, and how they follow or edit it. A
 * test writes pictures into the default skin, writes a mockup file, builds it into a
 * ParameterSetComponent and looks the widget up by name. Two parameter sets are in play, the
 * unit's and the session's, and a mockup's source attribute chooses between them. Input a builder
 * cannot use gives no widget and one logged error that names the mockup and the element.
 */
#include <VxGUI/GenericKnob.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/layout/WidgetBuilders.h>

#include "MockupFixture.h"

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

using gui::layout::XmlComponentBuilder;
using gui::layout::XmlComponentBuilderBase;
using gui::layout::XmlParameterSetComponentHelper;

namespace
{
/** Mockups of one widget each, built with the registered widget builders over the unit set
    and a session set. Pictures of the default skin differ in size, so the one loaded shows. */
struct WidgetBuilders : MockupFixture
{
    // The unit set has a parameter called "level" as well. The shared name is what lets a test see
    // which of the two sets a builder really looked in.
    static constexpr const char* sessionSet = R"(
        <parameter-set name="session">
          <parameter name="level" type="int" min="0" max="10" value="4"/>
        </parameter-set>)";

    // The path is relative to the default skin, so it has to begin with the folder the panel is
    // built with, such as "panel/back.png" for a panel in "panel".
    void writePicture (const juce::String& path, int width, int height, juce::Colour colour = juce::Colours::red)
    {
        environment.writeImage ("ui/default/" + path, testsupport::makeImage (width, height, colour));
    }

    /** One "component" element, named "w", built into a new panel with the folder. */
    std::unique_ptr<gui::ParameterSetComponent> buildWidget (const juce::String& type, const juce::String& componentData,
                                                            const juce::String& folder = "panel", bool withSession = true)
    {
        const auto path = writeMockup ("<mockup><component type=\"" + type + "\" name=\"w\">" + componentData
                                       + "</component></mockup>");
        // The panel is bound to the unit set, while the session set is passed only to the build
        // call. Leaving it out uses the overload without a session, the case in which a source of
        // "session" cannot be resolved.
        auto panel = std::make_unique<gui::ParameterSetComponent> (folder, unit.get());
        if (withSession)
            XmlParameterSetComponentHelper::updateComponentWithXmlFile (*panel, panel->getParameterSet(), session.get(), folder, path);
        else
            XmlParameterSetComponentHelper::updateComponentWithXmlFile (*panel, panel->getParameterSet(), folder, path);
        return panel;
    }

    // buildWidget() names its one element "w", so this finds the widget under test, or gives null
    // when the builder left it out.
    template <class T = juce::Component>
    static T* widget (const gui::CompositeComponent& panel)
    {
        return panel.findChildByName<T> ("w");
    }

    // Gives a null image when there is no drawable or it is not a picture. The width of a null
    // JUCE image is 0, so a missing picture fails the width comparison rather than crashing the
    // test.
    static juce::Image drawableImage (const juce::Drawable* drawable)
    {
        auto* image = dynamic_cast<const juce::DrawableImage*> (drawable);
        return image == nullptr ? juce::Image() : image->getImage();
    }

    // A member of the fixture, so each test starts with "level" at 4 again. Panels are locals of
    // the test bodies and are destroyed before the sets they refer to.
    guitest::ParameterSetFixture session { sessionSet };
};

// Gives the tests an object on which to call the helpers of the builder base class. Its build() is
// there because the base requires one.
struct Probe : XmlComponentBuilderBase
{
    std::unique_ptr<juce::Component> build (Context&) override { return nullptr; }
};
} // namespace

TEST_F (WidgetBuilders, ResourcePathsAndParametersAreFoundAsTheMockupSays)
{
    const Probe probe;
    EXPECT_EQ (probe.getResourceFullPath ("panels", "knob.png"), "panels/knob.png");
    // An empty folder must not leave a leading slash in front of the file name.
    EXPECT_EQ (probe.getResourceFullPath ("", "knob.png"), "knob.png");

    const juce::String folder ("panel");
    const auto element = juce::parseXML ("<component/>");
    XmlComponentBuilder::Context withSession { *element, unit.get(), &session.get(), folder, {}, {} };
    // The null pointer in place of the session set describes a mockup that is built without one.
    XmlComponentBuilder::Context withoutSession { *element, unit.get(), nullptr, folder, {}, {} };

    struct Case
    {
        const char* parameter;
        bool hasSession;
        model::Parameter* expected;
    };
    // The lookup goes to the session set only for the exact word "session"; another spelling falls
    // back to the unit set. When "session" is asked for and there is none, the answer is null and
    // not the unit's parameter of the same name, which would bind the widget to the wrong value. A
    // leading slash, as in "/level", finds the same parameter as the plain name.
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
    // A mockup without a parameter element hands the helper a null element, which has to give null
    // as well.
    EXPECT_EQ (probe.getParameter (nullptr, withSession), nullptr);
}

TEST_F (WidgetBuilders, ABackgroundImageLoadsItsPictureFromTheResourceFolder)
{
    // The same file name exists in the folder and at the root of the skin with widths 30 and 11,
    // so the width tells which one was loaded.
    writePicture ("panel/back.png", 30, 20);
    writePicture ("back.png", 11, 7);

    struct Case
    {
        const char* folder;
        int width;
    };
    for (const auto& c : { Case { "panel", 30 }, Case { "", 11 } })
    {
        // The tag is written "Image" here and "image" elsewhere in these tests, and both are
        // accepted. Attribute values such as "session" or "true" are compared exactly.
        auto panel = buildWidget ("BackgroundImage", R"(<component-data><Image path="back.png"/></component-data>)", c.folder);
        auto* image = widget<gui::BackgroundImage> (*panel);
        ASSERT_NE (image, nullptr) << c.folder;
        EXPECT_EQ (image->getImage().getWidth(), c.width) << c.folder;
        EXPECT_EQ (image->getWidth(), c.width) << "sized to its picture";
    }
}

TEST_F (WidgetBuilders, AButtonTakesThreeImagesInOrderOrDerivesItsVariants)
{
    // The widths identify the pictures: 10, 20 and 30 for the three listed ones, and 40, 41 and 42
    // for "b" and the variants derived from its name.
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
    // Exactly three entries are taken as normal, over and down. With one, two or four entries the
    // first alone counts, and the others are derived from it: "b.png" leads to "b_over.png" and
    // "b_down.png". A use-single-image value of exactly "true" puts the first picture in all three
    // places; "True" or no value does not.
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
    // A missing x or y is 0. Numbers are read up to the first character that does not belong to
    // them, so "7px" gives 7 and "x" gives 0.
    for (const auto& c : { Case { R"(<bounds w="300" h="200"/>)", { 0, 0, 300, 200 } },
                           Case { R"(<Bounds x="20" y="40" w="300" h="200"/>)", { 20, 40, 300, 200 } },
                           Case { R"(<bounds x="7px" y="-3" w="x" h="5"/>)", { 7, -3, 0, 5 } } })
    {
        auto panel = buildWidget ("Placeholder", "<component-data>" + juce::String (c.bounds) + "</component-data>");
        auto* placeholder = widget (*panel);
        ASSERT_NE (placeholder, nullptr) << c.bounds;
        EXPECT_EQ (placeholder->getBounds(), c.expected) << c.bounds;
        EXPECT_FALSE (placeholder->isVisible()) << "stays hidden although its parent shows what it adopts";
        // The placeholder has to refuse the call itself. A hidden component that merely started
        // out invisible would show up here.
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
    // Each entry pairs a type and its data with a fragment of the expected message. This test
    // writes no pictures and yet expects a single error per case, so the builder has to stop at
    // the reason given here without adding a second message about a picture it could not load. The
    // "FADER" entry shows that an editor name must match a registered one in full.
    const Case cases[] = {
        { "BackgroundImage", "", "no \"component-data\"" },
        { "BackgroundImage", "<component-data/>", "no \"image\"" },
        { "Button", "<component-data><image-list/></component-data>", "names no image" },
        { "Button", "<component-data/>", "no \"image-list\"" },
        { "Placeholder", "<component-data><bound w=\"1\"/></component-data>", "no \"bounds\"" },
        { "GenericKnob", R"(<component-data><parameter name="missing"/><image path="k.png"/></component-data>)", "\"missing\" does not exist" },
        { "GenericKnob", R"(<component-data><parameter name="title"/><image path="k.png"/></component-data>)", "\"title\" is not an integer" },
        { "GenericKnob", R"(<component-data><image path="k.png"/></component-data>)", "no \"parameter\"" },
        { "GenericKnob", R"(<component-data><parameter name="level"/></component-data>)", "no \"image\"" },
        { "GenericKnob", R"(<component-data><parameter name="level"/><image path="k.png"/><offset-converter type="FADER"/></component-data>)",
          "no screen-offset editor \"FADER\"" },
        { "IntParameterImage", R"(<component-data><parameter name="level"/></component-data>)", "no \"image-list\"" },
        { "IntParameterThresholdedImage", R"(<component-data><parameter name="level"/><image path="t.png"/></component-data>)",
          "no \"threshold\"" },
        { "IntParameterMultiStateKnob", R"(<component-data><parameter name="nope"/><image-list/></component-data>)", "\"nope\" does not exist" },
        { "MultiStateKnob", "<component-data/>", "no \"image-list\"" },
        { "SoftenIntParameterGauge", R"(<component-data><image path="g.png"/></component-data>)", "no \"parameter\"" },
        { "SoftenIntParameterGauge", R"(<component-data><parameter name="level" source="session"/><image path="g.png"/></component-data>)",
          "built without a session set" },
        { "ToggleButton", R"(<component-data><parameter name="level"/></component-data>)", "no \"label\"" },
        { "ToggleButton", R"(<component-data><label text="x"/><parameter name="title"/></component-data>)", "is not an integer" },
    };
    for (const auto& c : cases)
    {
        environment.clearLoggedErrors();
        // Built without a session set, which the gauge entry with source="session" needs in order
        // to fail. The other entries do not refer to the session.
        auto panel = buildWidget (c.type, c.componentData, "panel", false);
        EXPECT_EQ (widget (*panel), nullptr) << c.type << c.componentData;
        EXPECT_TRUE (panel->getOwnedChildren().empty());
        const auto errors = environment.getLoggedErrors();
        // Ends the test on a wrong count, because the checks that follow read errors[0].
        ASSERT_EQ (errors.size(), 1u) << c.type << c.componentData;
        EXPECT_TRUE (errors[0].contains ("mockups/test.vxcd")) << errors[0];
        EXPECT_TRUE (errors[0].contains ("the element \"w\"")) << errors[0];
        EXPECT_TRUE (errors[0].contains (c.reason)) << errors[0];
    }
}

TEST_F (WidgetBuilders, AGenericKnobLoadsItsFilmStripFromTheFolderAndTakesItsRangeAndEditor)
{
    // The strips have one name and width but heights of 30 and 50, so the height shows which
    // folder was used.
    writePicture ("panels/knob_10x10.png", 10, 30);
    writePicture ("knob_10x10.png", 10, 50);
    writePicture ("panels/off.png", 7, 7);

    struct Case
    {
        const char* folder;
        const char* data;
        int stripHeight, range;
        const std::type_info& editor;
    };
    // Without a screen-range element the range is 167, but an element that has no value gives 0,
    // so leaving the element out and leaving its value out are different cases. Without an
    // offset-converter the knob gets the default editor for integers.
    const Case cases[] = {
        { "panels", R"(<image path="knob_10x10.png"/>)", 30, 167, typeid (gui::DefaultScreenOffsetParameterEditor<int>) },
        { "", R"(<image path="knob_10x10.png"/>)", 50, 167, typeid (gui::DefaultScreenOffsetParameterEditor<int>) },
        { "panels", R"(<image path="knob_10x10.png"/><screen-range/>)", 30, 0, typeid (gui::DefaultScreenOffsetParameterEditor<int>) },
        { "panels", R"(<image path="knob_10x10.png"/><Screen-Range value="50"/>)", 30, 50, typeid (gui::DefaultScreenOffsetParameterEditor<int>) },
        { "panels", R"(<image path="knob_10x10.png"/><image-disabled path="off.png"/><offset-converter type="FADER_SCREEN_OFFSET_EDITOR_INT"/>)",
          30, 167, typeid (gui::FaderScreenOffsetParameterEditor<int>) },
    };
    for (const auto& c : cases)
    {
        auto panel = buildWidget ("GenericKnob", R"(<component-data><parameter name="level"/>)" + juce::String (c.data) + "</component-data>",
                                  c.folder);
        auto* knob = widget<gui::GenericKnob> (*panel);
        ASSERT_NE (knob, nullptr) << c.data;
        EXPECT_EQ (&knob->getParameter(), &unit.intParameter ("level"));
        EXPECT_EQ (knob->getFilmStrip().getHeight(), c.stripHeight) << c.folder << c.data;
        EXPECT_EQ (knob->getScreenRange(), c.range) << c.data;
        // The editor's dynamic type is compared, so this sees which class the registered name
        // produced.
        EXPECT_EQ (typeid (knob->getEditor()), c.editor) << c.data;
    }
}

TEST_F (WidgetBuilders, AnIntegerMultiStateKnobHasOneStatePicturePerValue)
{
    // Picture s0 is 10 wide, s1 is 11 and so on, so the width minus 10 is the index of the
    // picture.
    for (int i = 0; i < 5; ++i)
        writePicture ("panel/s" + juce::String (i) + ".png", 10 + i, 10);
    writePicture ("panel/over.png", 30, 10);
    writePicture ("panel/off1.png", 31, 10);
    writePicture ("panel/off2.png", 32, 10);

    auto& mode = unit.intParameter ("mode"); // 0 to 3
    struct Case
    {
        const char* list;
        int widths[4]; // of the picture shown for values 0 to 3; 0 for none
    };
    // States are counted by the parameter's values, four here, and not by the pictures. A fifth
    // picture is ignored, and values beyond the list show none. A picture with the status "over"
    // takes no place among the states, so in the last list s1 still belongs to value 1; an empty
    // status counts as an ordinary state picture.
    const Case cases[] = {
        { R"(<i path="s0.png"/><i path="s1.png"/><i path="s2.png"/><i path="s3.png"/><i path="s4.png"/>)", { 10, 11, 12, 13 } },
        { R"(<i path="s0.png"/><i path="s1.png"/>)", { 10, 11, 0, 0 } },
        { R"(<i path="s0.png"/><i path="over.png" status="over"/><i path="s1.png" status=""/>)", { 10, 11, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // The previous case left the parameter at 3, so it is set back before the next knob is
        // built on it.
        mode.setValue (0);
        auto panel = buildWidget ("IntParameterMultiStateKnob",
                                  R"(<component-data><parameter name="mode"/><image-list>)" + juce::String (c.list) + "</image-list></component-data>");
        auto* knob = widget<gui::IntParameterMultiStateKnob> (*panel);
        ASSERT_NE (knob, nullptr) << c.list;
        EXPECT_EQ (knob->getNumStates(), 4) << c.list;
        for (int value = 0; value < 4; ++value)
        {
            // Nothing is called on the knob between the new value and the check, so it has to
            // follow the parameter by itself.
            mode.setValue (value);
            EXPECT_EQ (knob->getImage().isValid() ? knob->getImage().getWidth() : 0, c.widths[value]) << c.list << " at " << value;
        }
    }

    // The second "disabled" picture wins.
    auto panel = buildWidget ("MultiStateKnob", R"(<component-data><image-list><i path="s0.png"/><i path="s1.png"/>
        <i path="off1.png" status="disabled"/><i path="off2.png" status="disabled"/></image-list></component-data>)");
    auto* knob = widget<gui::MultiStateKnob> (*panel);
    ASSERT_NE (knob, nullptr);
    // The plain knob has no parameter to take its count from and uses its state pictures, of which
    // the two marked "disabled" are not part.
    EXPECT_EQ (knob->getNumStates(), 2);
    knob->setEnabled (false);
    EXPECT_EQ (knob->getImage().getWidth(), 32);
}

TEST_F (WidgetBuilders, AnIntegerMultiStateKnobOverTheWidestRangeKeepsACappedListOfStates)
{
    writePicture ("panel/s0.png", 10, 10);
    // From 0 to 2147483647 there are 2147483648 values, one more than an int can count, and far
    // too many to keep a state for each. The number of states has to stop at maximumListedValues.
    guitest::ParameterSetFixture wide (R"(<parameter-set name="unit">
        <parameter name="count" type="int" min="0" max="2147483647" value="1"/>
      </parameter-set>)");
    const auto path = writeMockup (R"(<mockup><component type="IntParameterMultiStateKnob" name="w"><component-data>
        <parameter name="count"/><image-list><i path="s0.png"/></image-list></component-data></component></mockup>)");
    // Declared after the set it shows, so the panel is destroyed first.
    gui::ParameterSetComponent panel ("panel", wide.get());
    XmlParameterSetComponentHelper::updateComponentWithXmlFile (panel, panel.getParameterSet(), "panel", path);

    auto* knob = widget<gui::IntParameterMultiStateKnob> (panel);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getNumStates(), gui::maximumListedValues);
    // The cap must not cost the values at the low end their pictures: value 0 still shows s0.
    wide.intParameter ("count").setValue (0);
    EXPECT_EQ (knob->getImage().getWidth(), 10);
}

TEST_F (WidgetBuilders, AnIntegerMultiStateKnobFollowsTheSessionsParameterWhenItsSourceSaysSo)
{
    writePicture ("panel/s0.png", 10, 10);
    writePicture ("panel/s1.png", 11, 10);
    auto& unitLevel = unit.intParameter ("level");
    auto& sessionLevel = session.intParameter ("level");
    // The two parameters start at different values, so state 1 can only have come from the
    // session's.
    unitLevel.setValue (0);
    sessionLevel.setValue (1);

    const juce::String data = R"(<component-data><parameter name="level" source="session"/>
        <image-list><i path="s0.png"/><i path="s1.png"/></image-list></component-data>)";
    auto panel = buildWidget ("IntParameterMultiStateKnob", data);
    auto* knob = widget<gui::IntParameterMultiStateKnob> (*panel);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getState(), 1) << "the session's value";
    sessionLevel.setValue (0);
    EXPECT_EQ (knob->getState(), 0);
    // The state is 0 at this point, so this is a real change, and the notification is what carries
    // it on to the parameter.
    knob->setState (1, juce::sendNotification);
    EXPECT_EQ (sessionLevel.getValue(), 1) << "a click writes the session's parameter";
    EXPECT_EQ (unitLevel.getValue(), 0);

    // Built without a session set, the knob is left out with a reason.
    environment.clearLoggedErrors();
    // The same data is built again without a session. The unit's "level" would be there to bind
    // to, but the knob must be refused and not tied to it.
    auto withoutSession = buildWidget ("IntParameterMultiStateKnob", data, "panel", false);
    EXPECT_EQ (widget (*withoutSession), nullptr);
    ASSERT_EQ (environment.getLoggedErrors().size(), 1u);
    EXPECT_TRUE (environment.getLoggedErrors()[0].contains ("built without a session set"));
}

TEST_F (WidgetBuilders, AToggleButtonEditsItsParameterFromTheSetItsSourceNames)
{
    auto& unitLevel = unit.intParameter ("level");
    auto& sessionLevel = session.intParameter ("level");
    struct Case
    {
        const char* parameter;
        model::NumericalParameter<int>* edited;
    };
    // The last entry names no parameter. It gives an ordinary toggle button that can still be
    // clicked, and neither set may change.
    const Case cases[] = {
        { R"(<parameter name="level"/>)", &unitLevel },
        { R"(<parameter name="level" source="session"/>)", &sessionLevel },
        { R"(<parameter name="level" source="Session"/>)", &unitLevel },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        // Both parameters go back to 0 for each case, since the click in an earlier one left a 1
        // behind.
        unitLevel.setValue (0);
        sessionLevel.setValue (0);
        auto panel = buildWidget ("ToggleButton", R"(<component-data><label text="Boost"/><radio-group value="2"/>)" + juce::String (c.parameter)
                                                      + "</component-data>");
        auto* button = widget<juce::ToggleButton> (*panel);
        ASSERT_NE (button, nullptr) << c.parameter;
        EXPECT_EQ (button->getRadioGroupId(), 2);
        // The class differs between the cases: a button with a parameter is an
        // IntParameterToggleButton, and one without is a plain juce::ToggleButton.
        EXPECT_EQ (dynamic_cast<gui::IntParameterToggleButton*> (button) != nullptr, c.edited != nullptr) << c.parameter;

        // The mockup gives the button no bounds, so it gets a size here for the click to land on.
        button->setSize (80, 20);
        testsupport::InputInjector input (*button);
        input.click (*button);
        EXPECT_TRUE (button->getToggleState()) << c.parameter;
        // Checks both sets each time: the edited parameter becomes 1 and the one of the same name
        // in the other set stays 0.
        EXPECT_EQ (unitLevel.getValue(), c.edited == &unitLevel ? 1 : 0) << c.parameter;
        EXPECT_EQ (sessionLevel.getValue(), c.edited == &sessionLevel ? 1 : 0) << c.parameter;
    }
}

TEST_F (WidgetBuilders, ImagesAndGaugeFollowTheirParameter)
{
    writePicture ("panel/first.png", 10, 10);
    writePicture ("panel/second.png", 11, 10);
    writePicture ("panel/lamp.png", 12, 10);
    writePicture ("panel/gauge_20x20.png", 20, 60);
    auto& level = unit.intParameter ("level");

    auto images = buildWidget ("IntParameterImage", R"(<component-data><parameter name="level"/>
        <image-list><i path="first.png"/><i path="second.png"/></image-list></component-data>)");
    auto* image = widget<gui::IntParameterImage> (*images);
    ASSERT_NE (image, nullptr);
    // Set after the widget was built, so the image has to react to the change and not merely read
    // the value once.
    level.setValue (1);
    EXPECT_EQ (image->getImage().getWidth(), 11) << "the pictures in document order, value 1 the second";

    auto lamps = buildWidget ("IntParameterThresholdedImage", R"(<component-data><parameter name="level"/>
        <threshold value="5"/><image path="lamp.png"/></component-data>)");
    auto* lamp = widget<gui::IntParameterThresholdedImage> (*lamps);
    ASSERT_NE (lamp, nullptr);
    // The picture is loaded although the lamp is hidden, so becoming visible needs no further
    // loading.
    EXPECT_EQ (lamp->getImage().getWidth(), 12);
    // The level is still 1 from the image above, below the threshold of 5. At exactly 5 the lamp
    // shows, so the threshold itself belongs to the lit side.
    EXPECT_FALSE (lamp->isVisible());
    level.setValue (5);
    EXPECT_TRUE (lamp->isVisible());

    auto gauges = buildWidget ("SoftenIntParameterGauge", R"(<component-data><parameter name="level" source="session"/>
        <image path="gauge_20x20.png"/></component-data>)");
    auto* gauge = widget<gui::SoftenedIntParameterGauge> (*gauges);
    ASSERT_NE (gauge, nullptr);
    EXPECT_EQ (gauge->getKnob().getFilmStrip().getHeight(), 60);
    session.intParameter ("level").setValue (8);
    // Called directly, so the check does not need a running message loop. The session's level
    // rises here from 4 to 8.
    gauge->tick();
    EXPECT_EQ (gauge->getSoftenedParameter().getValue(), 8) << "follows the session's parameter at once when it rises";
}

TEST_F (WidgetBuilders, ADraggedKnobChangesItsParameterAndAnImageOfTheSameParameterFollows)
{
    writePicture ("rack/knob_20x20.png", 20, 60, juce::Colours::grey);
    // The check below wants an empty error log, so the cursor's picture has to be in the skin too.
    writePicture ("mouse/mouse_wheel_cursor.png", 32, 32, juce::Colours::white); // the knob's cursor
    writePicture ("rack/red.png", 10, 10, juce::Colours::red);
    writePicture ("rack/green.png", 10, 10, juce::Colours::green);
    writePicture ("rack/blue.png", 10, 10, juce::Colours::blue);
    // The range from 0 to 2 matches the three pictures, so each value has a colour of its own.
    guitest::ParameterSetFixture amp { R"(<parameter-set name="amp"><parameter name="gain" type="int" min="0" max="2" value="0"/></parameter-set>)" };

    // The two widgets know nothing of each other; both name the parameter "gain", and that is
    // their one connection. The Position decorator puts the 10 by 10 image at (30, 5), clear of
    // the 20-pixel-wide knob at the origin.
    const auto path = writeMockup (R"(<mockup>
        <component type="GenericKnob" name="knob">
          <component-data><parameter name="gain"/><image path="knob_20x20.png"/></component-data>
        </component>
        <component type="IntParameterImage" name="image">
          <component-data><parameter name="gain"/>
            <image-list><i path="red.png"/><i path="green.png"/><i path="blue.png"/></image-list></component-data>
          <decorator-list><decorator type="Position"><origin x="30" y="5"/></decorator></decorator-list>
        </component>
      </mockup>)");
    gui::ParameterSetComponent panel ("rack", amp.get());
    XmlParameterSetComponentHelper::updateComponentWithXmlFile (panel, amp.get(), "rack", path);
    // The message reads the first error, which exists only when the check fails. GoogleTest
    // evaluates what is streamed in that case alone, so an empty log is not indexed.
    ASSERT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];
    auto* knob = panel.findChildByName<gui::GenericKnob> ("knob");
    ASSERT_NE (knob, nullptr);
    // The panel needs its own size before it can be painted and take mouse input; 60 by 30 holds
    // both widgets.
    panel.setSize (60, 30);
    // The point (35, 10) is the middle of the image, which covers 30 to 40 across and 5 to 15
    // down. Value 0 shows red.
    EXPECT_EQ (testsupport::Snapshot (panel).pixelAt (35, 10), juce::Colours::red);

    testsupport::InputInjector input (panel);
    // From y = 15 to y = -200 the pointer travels 215 pixels upwards, more than the range of 167 a
    // knob has when its mockup gives no screen-range, so the value ends at 2 and does not run past
    // it.
    input.drag (*knob, { 10, 15 }, { 10, -200 }, 8); // beyond the whole travel: the maximum
    EXPECT_EQ (amp.intParameter ("gain").getValue(), 2);
    // Value 2 selects the third picture. The image was given no call of its own, so the change has
    // reached it through the parameter.
    EXPECT_EQ (testsupport::Snapshot (panel).pixelAt (35, 10), juce::Colours::blue);
}
