/*
 * Builds small panels from XML and checks what each kind of decorator does to the component that
 * lists it. Click and position decorators are tested as settings applied once, whereas those for
 * bounds, opacity, visibility and enabling follow parameters of the fixture's unit. Tests of the
 * second kind set a parameter and read the component straight afterwards, without running a
 * message loop. The fixture's environment collects logged errors, which tell a decorator that was
 * accepted from one that was refused. The lifetime test covers how controllers stop observing once
 * their component is gone.
 */
#include <VxGUI/decorator/Decorators.h>

#include "MockupFixture.h"

#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

using gui::CompositeComponent;
using Rect = juce::Rectangle<int>;

using Decorators = MockupFixture;

namespace
{
/** A box of the given bounds and colour named name, with the decorators listed. */
juce::String decoratedBox (const juce::String& name, const juce::String& bounds, const juce::String& decorators,
                           const juce::String& colour = "ffff0000")
{
    // Expects four numbers parted by single spaces, in the order x, y, width, height. StringArray
    // gives an empty string beyond its end, so a missing number becomes an empty attribute instead
    // of a failure here.
    const auto values = juce::StringArray::fromTokens (bounds, " ", "");
    return "<component type=\"TestBox\" name=\"" + name + "\"><component-data x=\"" + values[0] + "\" y=\"" + values[1]
         + "\" w=\"" + values[2] + "\" h=\"" + values[3] + "\" colour=\"" + colour + "\"/><decorator-list>" + decorators
         + "</decorator-list></component>";
}

juce::String opacity (const juce::String& parameter)
{
    // Returns one complete decorator element, so calls can be joined to put several on the same
    // box.
    return "<d type=\"ParameterOpacity\"><parameter name=\"" + parameter + "\"/></d>";
}
} // namespace

TEST_F (Decorators, ClickableDecidesWhoTakesTheUsersClicks)
{
    // Boxes a, b and c are clicked directly. Groups g and h each wrap a box and differ only in
    // children="false", which is what takes the clicks from d while e keeps them.
    auto panel = build ("<m>" + decoratedBox ("a", "0 0 50 50", R"(<d type="Clickable"><state self="False"/></d>)")
                        + decoratedBox ("b", "60 0 50 50", R"(<d type="Clickable"><state self="false"/></d>)")
                        + decoratedBox ("c", "120 0 50 50", R"(<d type="Clickable"><STATE/></d>)")
                        + R"(<g type="Group" name="g"><layout-data><x-origin value="180"/></layout-data>
                               <component-list><component type="TestBox" name="d"><component-data w="50" h="50"/></component></component-list>
                               <decorator-list><d type="Clickable"><state self="false" children="false"/></d></decorator-list></g>
                             <g type="Group" name="h"><layout-data><x-origin value="240"/></layout-data>
                               <component-list><component type="TestBox" name="e"><component-data w="50" h="50"/></component></component-list>
                               <decorator-list><d type="Clickable"><state self="false"/></d></decorator-list></g></m>)");
    juce::Component window;
    window.setBounds (0, 0, 300, 60);
    window.addAndMakeVisible (*panel);
    // The width must cover the last box, which ends at 240 + 50 = 290, because a component outside
    // its parent's area cannot be hit.
    panel->setBounds (0, 0, 300, 60);
    testsupport::InputInjector input (window);

    struct Case
    {
        const char* path;
        int clicks;
    };
    // Only the exact text "false" switches clicks off; children lose their clicks only with
    // their container's.
    for (const auto& c : { Case { "a", 1 }, Case { "b", 0 }, Case { "c", 1 }, Case { "g/d", 0 }, Case { "h/e", 1 } })
    {
        auto* target = box (*panel, c.path);
        ASSERT_NE (target, nullptr) << c.path;
        testsupport::InputInjector::advanceClock (1000);
        input.click (*target);
        EXPECT_EQ (target->clicks, c.clicks) << c.path;
    }
}

// Centring uses the size the component has before any resize. With 20 by 10 centred on (30, 40),
// the corner is (30 - 10, 40 - 5) = (20, 35); growing to 100 by 60 afterwards leaves that corner
// in place, so the final centre is no longer (30, 40).
TEST_F (Decorators, PositionMovesByCornerOrCentreThenSizes)
{
    struct Case
    {
        const char* origin;
        Rect expected; // from (1, 2, 20, 10)
    };
    // A missing x or y counts as 0, and w and h work only as a pair: with one of them absent the
    // size stays 20 by 10. The tag matches in any case, but the type must be exactly "center";
    // "Center" places the corner.
    const Case cases[] = {
        { R"(<origin x="30" y="40"/>)", { 30, 40, 20, 10 } },
        { R"(<origin x="30" y="40" type="center"/>)", { 20, 35, 20, 10 } },
        // A centred, resized component keeps the corner the centring gave it.
        { R"(<origin x="30" y="40" w="100" h="60" type="center"/>)", { 20, 35, 100, 60 } },
        { R"(<origin x="30" y="40" w="100" type="Center"/>)", { 30, 40, 20, 10 } },
        { R"(<origin x="-5" h="60"/>)", { -5, 0, 20, 10 } },
        { R"(<Origin w="7" h="8"/>)", { 0, 0, 7, 8 } },
    };
    for (const auto& c : cases)
    {
        const auto element = juce::parseXML (juce::String (R"(<d type="Position">)") + c.origin + "</d>");
        // The builder is called directly rather than through a panel, so the decorator meets a
        // component whose starting bounds are known.
        auto decorator = gui::decorator::XmlPositionDecoratorBuilder().build (unit.get(), *element);
        ASSERT_NE (decorator, nullptr);
        juce::Component component;
        component.setBounds (1, 2, 20, 10);
        decorator->applyTo (component);
        EXPECT_EQ (component.getBounds(), c.expected) << c.origin;
    }
}

TEST_F (Decorators, ParameterBoundsGiveTheContainerTheAreaOfTheChosenChild)
{
    // The group first fits itself around both boxes: from (10, 20) to the right edge 50 + 100 =
    // 150 and the bottom edge 60 + 10 = 70, which is 140 by 50. The boxes keep their place on the
    // panel, so inside the frame "small" sits at (0, 0) and "wide" at (40, 40).
    auto panel = build (R"(<m><frame type="Group" name="frame"><layout-data/>
        <component-list>
          <component type="TestBox" name="small"><component-data x="10" y="20" w="30" h="40"/></component>
          <component type="TestBox" name="wide"><component-data x="50" y="60" w="100" h="10"/></component>
        </component-list>
        <decorator-list><d type="ParameterBounds"><Parameter name="mode"/>
          <parameter-bound parameter-value="0" component="small"/>
          <parameter-bound parameter-value="1" component="wide"/>
          <parameter-bound parameter-value="1" component="small"/>
          <parameter-bound parameter-value="3" component="missing"/>
        </d></decorator-list></frame></m>)");
    auto* frame = panel->findChildByName<CompositeComponent> ("frame");
    ASSERT_NE (frame, nullptr);
    auto& mode = unit.intParameter ("mode");

    // Fitted to (10, 20, 140, 50), then given the area of "small" at once.
    EXPECT_EQ (frame->getBounds(), Rect (10, 20, 30, 40));

    struct Step
    {
        int value;
        Rect frame;
    };
    // The order matters, as each step starts from where the last one left the frame. The child's
    // position inside the frame is added to the frame's corner: (10, 20) + (40, 40) gives (50, 60)
    // for value 1. Returning to 0 adds (0, 0), so the frame takes the size of "small" but does not
    // go back to (10, 20).
    const Step steps[] = {
        { 1, { 50, 60, 100, 10 } }, // "wide" was at (40, 40) in the frame: the first entry of 1 counts
        { 2, { 50, 60, 100, 10 } }, // no entry: kept
        { 3, { 50, 60, 100, 10 } }, // no such child: kept
        { 0, { 50, 60, 30, 40 } },  // "small" stays at the frame's corner, so the frame keeps its place
    };
    for (const auto& step : steps)
    {
        mode.setValue (step.value);
        EXPECT_EQ (frame->getBounds(), step.frame) << step.value;
    }
    EXPECT_EQ (box (*panel, "frame/small")->getPosition(), juce::Point<int> (0, 0));
    // An entry that names an absent child is passed over silently, unlike the decorator on a plain
    // box below.
    EXPECT_TRUE (environment.getLoggedErrors().empty());

    // Only composites have named children to follow.
    auto plain = build ("<m>" + decoratedBox ("plain", "1 2 3 4", R"(<d type="ParameterBounds"><parameter name="mode"/>
        <parameter-bound component="x"/></d>)") + "</m>");
    EXPECT_EQ (box (*plain, "plain")->getBounds(), Rect (1, 2, 3, 4));
    // The log was empty just before this panel was built, so the one error comes from the plain
    // box.
    EXPECT_EQ (environment.getLoggedErrors().size(), 1u);
}

TEST_F (Decorators, OpacityFollowsTheValueOverTheMaximum)
{
    auto panel = build ("<m>" + decoratedBox ("level", "0 0 10 10", opacity ("level"))
                        + decoratedBox ("signed", "0 0 10 10", opacity ("signed"))
                        + decoratedBox ("flat", "0 0 10 10", opacity ("/flat"))
                        + decoratedBox ("twice", "0 0 10 10", opacity ("level") + opacity ("signed")) + "</m>");
    // The message is evaluated only when the assertion fails, so element 0 is read only if there
    // is an error to show.
    ASSERT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];
    // JUCE keeps a component's alpha as a single byte, so comparing bytes avoids inexact
    // floating-point comparisons.
    const auto alphaByte = [&] (const char* name) { return juce::roundToInt (box (*panel, name)->getAlpha() * 255.0f); };

    struct Step
    {
        const char* parameter;
        int value;
        const char* box;
        int alpha;
    };
    // Opacity is value / maximum, held to at least 0 and scaled to 255. With a maximum of 10, a
    // value of 1 gives 25.5, stored as 26, and 2 gives 51. On the box "twice" the parameter
    // changed last decides: level 5 sets 128 although signed still stands at 10, then signed 2
    // sets 51.
    const Step steps[] = {
        { "level", 0, "level", 0 },
        { "level", 5, "level", 128 }, // 127.5 rounds to the even neighbour
        { "level", 10, "level", 255 },
        { "level", 1, "level", 26 },
        { "signed", -5, "signed", 0 }, // below 0 clamps
        { "signed", 10, "signed", 255 },
        { "flat", 0, "flat", 255 },    // a maximum of 0 is fully opaque
        // Two decorators of one kind: each controller follows its own parameter.
        { "level", 5, "twice", 128 },
        { "signed", 2, "twice", 51 },
    };
    for (const auto& step : steps)
    {
        unit.intParameter (step.parameter).setValue (step.value);
        EXPECT_EQ (alphaByte (step.box), step.alpha) << step.parameter << " " << step.value;
    }
}

TEST_F (Decorators, VisibilityAndEnablingFollowTheirPredicates)
{
    // Both boxes share this condition, so visibility and enabling can be checked against the same
    // steps.
    const auto condition = juce::String (R"(
        <predicate type="AllOf">
          <predicate type="ParameterInRange"><parameter name="level"/><target min="2" max="5"/></predicate>
          <predicate type="ParameterValueNotEqual"><parameter name="mode"/><target value="1"/></predicate>
        </predicate>)");
    auto panel = build ("<m>" + decoratedBox ("shown", "0 0 40 40", "<d type=\"Visibility\">" + condition + "</d>")
                        + decoratedBox ("enabled", "50 0 40 40", "<d type=\"Enabling\">" + condition + "</d>", "ff0000ff")
                        + decoratedBox ("all", "0 50 10 10", R"(<d type="Enabling"><predicate type="AllOf"/></d>)")
                        + decoratedBox ("any", "0 50 10 10", R"(<d type="Enabling"><predicate type="AnyOf"/></d>)")
                        + "</m>");
    // The snapshot below reads the area from (5, 5) to (35, 35), so the panel needs a size that
    // contains it.
    panel->setSize (100, 100);
    ASSERT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];

    // An AllOf without members holds, as nothing contradicts it; an AnyOf without members fails,
    // as nothing fulfils it.
    EXPECT_TRUE (box (*panel, "all")->isEnabled());
    EXPECT_FALSE (box (*panel, "any")->isEnabled());

    // The same opaque red as decoratedBox's default ffff0000. The "enabled" box is blue and stands
    // apart, so it cannot be mistaken for the shown one.
    const auto red = juce::Colours::red;
    struct Step
    {
        int level, mode;
        bool on;
    };
    // Both ends of the range 2 to 5 belong to it: levels 2 and 5 switch on, 0 and 6 do not. Level
    // 3 with mode 1 fails on the second predicate alone.
    const Step steps[] = {
        { 0, 0, false }, { 3, 0, true }, { 3, 1, false }, { 5, 2, true }, { 6, 2, false }, { 2, 0, true },
    };
    for (const auto& step : steps)
    {
        unit.intParameter ("level").setValue (step.level);
        unit.intParameter ("mode").setValue (step.mode);
        EXPECT_EQ (box (*panel, "shown")->isVisible(), step.on) << step.level << " " << step.mode;
        EXPECT_EQ (box (*panel, "enabled")->isEnabled(), step.on) << step.level << " " << step.mode;
        // What the user sees: the red box is drawn only while shown.
        EXPECT_EQ (testsupport::Snapshot (*panel).regionIs ({ 5, 5, 30, 30 }, red), step.on) << step.level << " " << step.mode;
    }
}

TEST_F (Decorators, ControllersGoWithTheirComponent)
{
    auto& level = unit.intParameter ("level");
    // Counting from a baseline keeps the test independent of observers the parameter may already
    // have.
    const auto before = level.getNumObservers();

    auto panel = build ("<m>" + decoratedBox ("a", "0 0 10 10", opacity ("level"))
                        + decoratedBox ("b", "0 0 10 10", R"(<d type="Visibility"><predicate type="ParameterInRange"><parameter name="level"/><target max="3"/></predicate></d>)")
                        + "</m>");
    EXPECT_EQ (level.getNumObservers(), before + 2);

    // The storage is an invisible, click-through last child; taken out, it goes with its controller.
    auto* a = box (*panel, "a");
    ASSERT_EQ (a->getNumChildComponents(), 1);
    auto* storage = a->getChildComponent (0);
    EXPECT_FALSE (storage->isVisible());
    // Both start as true so that finding false proves the call below wrote them.
    bool self = true, children = true;
    storage->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    // The storage is destroyed by this removal, so the pointer must not be used afterwards.
    a->removeChildComponent (storage);
    // The observer that remains belongs to b.
    EXPECT_EQ (level.getNumObservers(), before + 1);

    // Destroyed with the panel: later changes reach no controller.
    panel.reset();
    EXPECT_EQ (level.getNumObservers(), before);
    // Must follow the reset: a controller still registered would be called here for a component
    // that no longer exists.
    level.setValue (7);
}

TEST_F (Decorators, MalformedDecoratorsAreLoggedAndLeaveTheComponentAlone)
{
    // Each entry fails for lack of something: the element holding the settings, a parameter the
    // decorator can use, or a known predicate.
    const char* const cases[] = {
        R"(<d type="Clickable"/>)",
        R"(<d type="Position"><position x="1"/></d>)",
        R"(<d type="ParameterOpacity"/>)",
        R"(<d type="ParameterOpacity"><parameter name="title"/></d>)",
        R"(<d type="ParameterBounds"><parameter name="missing"/></d>)",
        R"(<d type="Visibility"/>)",
        R"(<d type="Enabling"><predicate type="Maybe"/></d>)",
    };
    for (const auto* decorator : cases)
    {
        // Cleared for each case, so the error expected at the end must come from this decorator.
        environment.clearLoggedErrors();
        auto panel = build ("<m>" + decoratedBox ("box", "1 2 3 4", decorator) + "</m>");
        auto* built = box (*panel, "box");
        ASSERT_NE (built, nullptr) << decorator;
        EXPECT_EQ (built->getBounds(), Rect (1, 2, 3, 4)) << decorator;
        // No children means that no controller storage was attached either.
        EXPECT_EQ (built->getNumChildComponents(), 0) << decorator;
        // Both start as the opposite of the expected result, so values left unwritten would fail
        // the check.
        bool self = false, children = true;
        built->getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (built->isVisible() && built->isEnabled() && self && ! children) << decorator; // as JUCE makes it
        EXPECT_FALSE (environment.getLoggedErrors().empty()) << decorator;
    }

    // A session parameter has nothing to come from in a decorator: the condition is false.
    environment.clearLoggedErrors();
    auto panel = build ("<m>" + decoratedBox ("box", "1 2 3 4", R"(<d type="Visibility"><predicate type="ParameterInRange">
        <parameter name="level" source="session"/><target/></predicate></d>)") + "</m>");
    // Unlike the malformed decorators above, this one still takes effect: it hides the box and
    // logs a single error.
    EXPECT_FALSE (box (*panel, "box")->isVisible());
    EXPECT_EQ (environment.getLoggedErrors().size(), 1u);
}
