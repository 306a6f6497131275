/*
 * Tests how mockup XML becomes a tree of components. A typical test registers the templates it
 * needs, writes a mockup, has it built into a panel, and compares bounds, names, message paths and
 * logged errors with fixed expectations. The cases range from nested containers, decorators and
 * template expansion with its cycle and depth limits to malformed elements, unreadable files and
 * the parameter sets handed to builders. Logged errors collect in the fixture's environment, so
 * tests that build several times clear them before a build whose lines they count or read.
 */
#include "MockupFixture.h"

using gui::CompositeComponent;
using gui::layout::XmlParameterSetComponentHelper;
using Rect = juce::Rectangle<int>;

using Mockup = MockupFixture;

namespace
{
// An instance's attributes replace the ${...} references: name="second" with w="40" yields a
// TestBox 40 wide and 20 high, labelled "second". The template's own name, "Box", is the key an
// instance refers to.
const char* const boxTemplate = R"(<box name="Box" template-type="component" type="TestBox">
  <component-data w="${w}" h="20" label="${name}"/>
</box>)";

// Component-List and Instance are written in a different case from the other lists and instances,
// yet their content is expected in the tree, so these tags are matched without regard to case. The
// element with the tag "other" is no instance and is expected to yield nothing.
const char* const panelMockup = R"(<?xml version="1.0" encoding="UTF-8"?>
<mockup>
  <component type="TestBox" name="top"><component-data x="5" y="5" w="10" h="10"/></component>
  <panel type="Group" name="outer" message-paths="P">
    <layout-data><x-origin value="40"/><y-origin value="25"/></layout-data>
    <component-list>
      <row type="Stack" name="inner" message-paths="Q">
        <layout-data><type value="horizontal"/><space value="10"/></layout-data>
        <Component-List>
          <component type="TestBox" name="knob"><component-data w="30" h="20"/></component>
          <item template="Box" name="second" w="40"/>
          <component type="TestBox" name="third"><component-data w="50" h="20"/></component>
        </Component-List>
      </row>
      <component type="TestBox" name="after"><component-data y="30" w="20" h="10"/></component>
      <grid type="RegularSpacing" name="grid">
        <layout-data><y-origin value="50"/><x-delta value="100"/><y-delta value="50"/><type value="by-row" wrap="2"/></layout-data>
        <template><component type="TestBox" name="${id}"><component-data w="${w}" h="10" label="${label}"/></component></template>
        <instance-list>
          <instance id="g1" w="10" label="a&quot;b"/>
          <other id="skipped" w="99"/>
          <Instance id="g2" w="20" label="&lt;x&gt; &amp; y"/>
          <instance id="g3" w="30"/>
        </instance-list>
      </grid>
    </component-list>
  </panel>
  <component type="TestBox" name="last"><component-data x="1" y="200" w="10" h="10"/></component>
  <decorator-list><decorator type="Position"><origin x="7" y="8"/></decorator></decorator-list>
</mockup>)";
} // namespace

TEST_F (Mockup, NestedContainersTemplatesAndInstancesBuildWithExactBounds)
{
    // The template has to be registered before the build, which looks up "Box" when it reaches the
    // row's item.
    addTemplate (boxTemplate);
    auto panel = build (panelMockup);
    // The streamed [0] is evaluated only if the expectation fails, thus only when there is a line
    // to read.
    EXPECT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];

    struct Case
    {
        const char* path;
        Rect bounds;
        // The path the builder was given. The innermost container's value stands alone, so below
        // the row it is "Q" and not "P" joined with "Q"; outside the outer panel it is empty.
        const char* messagePath;
    };
    // Bounds are relative to the direct parent. In the row a child starts after the previous one's
    // end plus the space of 10: 0 + 30 + 10 = 40, then 40 + 40 + 10 = 90. The grid steps 100
    // across and 50 down and wraps after two, so g3 is laid out at (0, 100), which is (0, 50)
    // inside the grid.
    const Case cases[] = {
        { "top", { 5, 5, 10, 10 }, "" },
        // The stack: x at 0, 40 and 90 (the second one is the unnamed template instance).
        { "outer/inner/knob", { 0, 0, 30, 20 }, "Q" },
        { "outer/inner/third", { 90, 0, 50, 20 }, "Q" },
        // After the inner container the outer one's path is back.
        { "outer/after", { 0, 30, 20, 10 }, "P" },
        // The grid fills by row from (0, 50), fitted to its union, which starts at (0, 50).
        { "outer/grid/g1", { 0, 0, 10, 10 }, "P" },
        { "outer/grid/g2", { 100, 0, 20, 10 }, "P" },
        { "outer/grid/g3", { 0, 50, 30, 10 }, "P" },
        { "last", { 1, 200, 10, 10 }, "" },
    };
    for (const auto& c : cases)
    {
        auto* found = box (*panel, c.path);
        ASSERT_NE (found, nullptr) << c.path;
        EXPECT_EQ (found->getBounds(), c.bounds) << c.path;
        EXPECT_EQ (found->messagePath, c.messagePath) << c.path;
        EXPECT_TRUE (found->isVisible()) << c.path;
    }

    // Containers: the group moved its children by (40, 25), so the outer one sits at (40, 25)
    // and its children by (-40, -25) back where they were laid out.
    auto* outer = panel->findChildByName<CompositeComponent> ("outer");
    ASSERT_NE (outer, nullptr);
    // The children's union reaches x 140, the row's 90 + 50, and y 110, the grid's 50 + 60.
    EXPECT_EQ (outer->getBounds(), Rect (40, 25, 140, 110));
    EXPECT_EQ (panel->findChildByName ("outer/inner")->getBounds(), Rect (0, 0, 140, 20));
    // The width comes from g2, 100 + 20 = 120, and the height from g3, 50 + 10 = 60.
    EXPECT_EQ (panel->findChildByName ("outer/grid")->getBounds(), Rect (0, 50, 120, 60));
    // Both flags start as the opposite of what is expected, so the checks fail if the call leaves
    // them unwritten.
    bool self = true, children = false;
    outer->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    // The instance of a typed template is unnamed: its name only fed the label.
    auto* inner = panel->findChildByName<CompositeComponent> ("outer/inner");
    EXPECT_EQ (inner->findChildByName ("second"), nullptr);
    // An unnamed box can be reached just by its index, so the number of children is asserted
    // before the cast below. The item is the second element of the row and has index 1.
    ASSERT_EQ (inner->getNumChildComponents(), 3);
    auto* second = dynamic_cast<TestBox*> (inner->getChildComponent (1));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getBounds(), Rect (40, 0, 40, 20));
    EXPECT_EQ (second->label, "second");
    EXPECT_EQ (second->messagePath, "Q");

    // Instance values arrive as their text; a reference without a value stays.
    EXPECT_EQ (box (*panel, "outer/grid/g1")->label, "a\"b");
    EXPECT_EQ (box (*panel, "outer/grid/g2")->label, "<x> & y");
    EXPECT_EQ (box (*panel, "outer/grid/g3")->label, "${label}");
    EXPECT_EQ (box (*panel, "outer/grid/skipped"), nullptr);

    // The root's decorators act on the panel, after its content.
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (7, 8));
    // The three are top, outer and last: nested widgets are owned further down, and the decorator
    // adds no child.
    EXPECT_EQ (panel->getOwnedChildren().size(), 3u);
}

// A root without component elements still has its decorators applied, and to the panel itself. The
// list's tag may be in upper case, and a Position whose origin has w and h sets the size too.
TEST_F (Mockup, ARootWithOnlyDecoratorsDecoratesTheTarget)
{
    auto panel = build (R"(<m><DECORATOR-LIST><d type="Position"><origin x="3" y="4" w="50" h="60"/></d>
                                              <d type="Clickable"><state self="false"/></d></DECORATOR-LIST></m>)");
    EXPECT_EQ (panel->getNumChildComponents(), 0);
    EXPECT_EQ (panel->getBounds(), Rect (3, 4, 50, 60));
    bool self = true, children = false;
    panel->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_TRUE (environment.getLoggedErrors().empty());
}

// The children are first shifted by the origin. The container then starts at their union, with its
// left and top edges kept from going below 0, and the children are moved back by the container's
// position. In the parent's coordinates they therefore stay where they were laid out.
TEST_F (Mockup, ContainersStartAtTheirChildrensUnionButNeverLeftOrAboveTheirOrigin)
{
    struct Case
    {
        const char* layoutData;
        const char* children;
        Rect container;
        std::vector<Rect> childBounds;
    };
    // In the first case the origin (-10, 5) puts the boxes at (-10, 5) and (10, 15), a union from
    // (-10, 5) to (40, 35). The left edge is raised to 0, which leaves a width of 40 and a height
    // of 30. The first box keeps x = -10 and sticks out to the left of its container.
    const Case cases[] = {
        { R"(<x-origin value="-10"/><y-origin value="5"/>)",
          R"(<component type="TestBox"><component-data w="30" h="20"/></component>
             <component type="TestBox"><component-data x="20" y="10" w="30" h="20"/></component>)",
          { 0, 5, 40, 30 }, { { -10, 0, 30, 20 }, { 10, 10, 30, 20 } } },
        // Zero-size children are moved but do not count.
        { R"(<x-origin value="40"/><y-origin value="25"/>)",
          R"(<component type="TestBox"><component-data w="30" h="20"/></component>
             <component type="TestBox"><component-data x="100" y="100" w="0" h="5"/></component>)",
          { 40, 25, 30, 20 }, { { 0, 0, 30, 20 }, { 100, 100, 0, 5 } } },
        // Only zero-size children, or none: an empty container at the origin, nothing moved.
        { R"(<x-origin value="40"/><y-origin value="25"/>)",
          R"(<component type="TestBox"><component-data w="10" h="0"/></component>)",
          { 0, 0, 0, 0 }, { { 40, 25, 10, 0 } } },
        { "", "", { 0, 0, 0, 0 }, {} },
    };

    for (const auto& c : cases)
    {
        auto panel = build (juce::String ("<m><group type=\"Group\" name=\"g\"><layout-data>") + c.layoutData
                            + "</layout-data><component-list>" + c.children + "</component-list></group></m>");
        auto* group = panel->findChildByName<CompositeComponent> ("g");
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getBounds(), c.container) << c.children;
        // The children in these mockups have no names and are compared by index, so the count has
        // to agree before the loop runs.
        ASSERT_EQ (group->getNumChildComponents(), (int) c.childBounds.size());
        for (size_t i = 0; i < c.childBounds.size(); ++i)
            EXPECT_EQ (group->getChildComponent ((int) i)->getBounds(), c.childBounds[i]) << c.children << " child " << i;
    }
}

// A component made from the file is sized from its own (0, 0) to the far edges of the children
// that have an area: 60 + 50 = 110 wide and 40 + 20 = 60 high. The first box's offset of 10 stays
// as a margin, unlike in a group, which starts at the union. With no such child the size is 1 by
// 1, not empty.
TEST_F (Mockup, ACreatedComponentIsSizedToItsChildren)
{
    struct Case
    {
        const char* children;
        Rect bounds;
    };
    const Case cases[] = {
        { R"(<component type="TestBox"><component-data x="10" y="10" w="50" h="20"/></component>
             <component type="TestBox"><component-data x="60" y="40" w="50" h="20"/></component>)",
          { 0, 0, 110, 60 } },
        { R"(<component type="TestBox"><component-data x="10" y="10" w="0" h="20"/></component>
             <component type="TestBox"><component-data x="60" y="40" w="50" h="0"/></component>)",
          { 0, 0, 1, 1 } },
        { "", { 0, 0, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto path = writeMockup (juce::String ("<m>") + c.children + "</m>", "mockups/created.vxcd");
        const auto created = XmlParameterSetComponentHelper::createComponentFromXmlFile (unit.get(), "panel", path);
        ASSERT_NE (created, nullptr);
        EXPECT_EQ (created->getBounds(), c.bounds) << c.children;
        // The folder "panel" passed to the call does not become the created component's own
        // resource folder.
        EXPECT_EQ (created->getResourceFolder(), "");
    }
}

// A name is looked up within the container that holds the element. A second element of the same
// name is still built, owned and shown, but the lookup keeps returning the first. An empty
// template attribute starts no template lookup: the element is built from its type.
TEST_F (Mockup, NamesAreRecordedPerContainerAndTheFirstKeepsIt)
{
    auto panel = build (R"(<m>
        <component type="TestBox" name="twin"><component-data w="1" h="1" label="first"/></component>
        <component type="TestBox" name="twin"><component-data w="1" h="1" label="second"/></component>
        <component type="TestBox" name=""><component-data w="1" h="1"/></component>
        <component type="TestBox" template=""><component-data w="1" h="1" label="empty template"/></component>
        <hidden type="Stack"><layout-data/><component-list>
          <component type="TestBox" name="deep"><component-data w="1" h="1"/></component>
        </component-list></hidden>
      </m>)");
    EXPECT_EQ (panel->getNumChildComponents(), 5);
    EXPECT_EQ (panel->getOwnedChildren().size(), 5u);
    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->isVisible());
    EXPECT_EQ (box (*panel, "twin")->label, "first");
    // The box has no name; index 3 is the fourth element of the mockup.
    EXPECT_EQ (dynamic_cast<TestBox*> (panel->getChildComponent (3))->label, "empty template");
    EXPECT_EQ (panel->findChildByName ("deep"), nullptr); // inside an unnamed container
}

// Checks two ways of merging. A template without "template-type" completes the instance, whose own
// values stand. Box, which has a "template-type", supplies the element itself, and the instance's
// attributes serve as values for its references.
TEST_F (Mockup, TemplateInstancesMergeWithTheirTemplates)
{
    addTemplate (boxTemplate);
    // Without a type: the instance keeps its tag, name and attributes, the template fills in.
    addTemplate (R"(<panel name="Column" type="Stack" message-paths="T" extra="${missing}">
                      <layout-data><space value="5"/></layout-data>
                      <component-list><component type="TestBox" name="head"><component-data w="10" h="10" label="${title}"/></component></component-list>
                    </panel>)");
    // A template that is an instance of another one.
    addTemplate (R"(<alias name="Alias" template="Box" w="77"/>)");

    auto panel = build (R"(<m>
        <c template="Column" name="column" type="Group" title="Main &quot;one&quot;">
          <layout-data><x-origin value="3"/></layout-data>
        </c>
        <c template="Column" name="merged" title="t">
          <component-list><component type="TestBox" name="tail"><component-data w="20"/></component></component-list>
        </c>
        <i template="Box" type="Nothing" w="25" name="typed"/>
        <i template="Alias" name="aliased"/>
      </m>)");
    // Column's ${missing} gets no value from either instance; that is expected to log nothing.
    EXPECT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];

    // The instance's "type" (Group) wins over the template's (Stack): the group's offset moved
    // the container. Its own layout data stands; the template gave the rest.
    ASSERT_NE (box (*panel, "column/head"), nullptr);
    // The instance's x-origin shifts head to x = 3, where the container starts, and the size is
    // head's 10 by 10.
    EXPECT_EQ (panel->findChildByName ("column")->getBounds(), Rect (3, 0, 10, 10));
    EXPECT_EQ (box (*panel, "column/head")->label, "Main \"one\"");
    EXPECT_EQ (box (*panel, "column/head")->messagePath, "T");

    // The template's component merges into the instance's component of the same tag: one
    // widget, named by the instance, completed by the template.
    ASSERT_NE (box (*panel, "merged/tail"), nullptr);
    EXPECT_EQ (box (*panel, "merged/head"), nullptr);
    // The width of 20 is the instance's and the height of 10 the template's; the label's ${title}
    // takes "t" from the title attribute of the instance.
    EXPECT_EQ (box (*panel, "merged/tail")->getBounds(), Rect (0, 0, 20, 10));
    EXPECT_EQ (box (*panel, "merged/tail")->label, "t");

    // With "template-type" the template's attributes win: a TestBox, not "Nothing".
    ASSERT_EQ (panel->getNumChildComponents(), 4);
    // Index 2 follows the order in the mockup: column, merged, typed, aliased.
    auto* typed = dynamic_cast<TestBox*> (panel->getChildComponent (2));
    ASSERT_NE (typed, nullptr);
    EXPECT_EQ (typed->getWidth(), 25);
    EXPECT_EQ (typed->label, "typed");
    EXPECT_EQ (panel->findChildByName ("typed"), nullptr);

    auto* aliased = dynamic_cast<TestBox*> (panel->getChildComponent (3));
    ASSERT_NE (aliased, nullptr);
    // The instance gives no width. The 77 comes from Alias, which passes its own w on to ${w} in
    // Box.
    EXPECT_EQ (aliased->getWidth(), 77);
}

// What matters is where the inner instance is written. Content that the mockup puts into a
// PanelGroup may hold another PanelGroup, since the nesting ends with the mockup's text. A Doll
// brings the next Doll along from its own template.
TEST_F (Mockup, AnInstanceInsideAnInstanceOfTheSameTemplateIsNoCycle)
{
    addTemplate (R"(<panel name="PanelGroup" type="Stack"><layout-data><space value="5"/></layout-data><component-list/></panel>)");
    // A template whose own content holds an instance of itself would never end.
    addTemplate (R"(<panel name="Doll" type="Stack"><layout-data/><component-list><i template="Doll" name="inner"/></component-list></panel>)");

    auto panel = build (R"(<m>
        <g template="PanelGroup" name="outer">
          <component-list>
            <g template="PanelGroup" name="inner">
              <component-list><component type="TestBox" name="leaf"><component-data w="10" h="10"/></component></component-list>
            </g>
          </component-list>
        </g>
      </m>)");
    EXPECT_TRUE (environment.getLoggedErrors().empty()) << environment.getLoggedErrors()[0];
    ASSERT_NE (box (*panel, "outer/inner/leaf"), nullptr);
    EXPECT_EQ (box (*panel, "outer/inner/leaf")->getBounds(), Rect (0, 0, 10, 10));

    // Clearing here limits the count below to lines from the second build.
    environment.clearLoggedErrors();
    auto dolls = build (R"(<m><d template="Doll" name="outer"/></m>)");
    const auto errors = environment.getLoggedErrors();
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("Doll -> Doll") && errors[0].contains ("lead back")) << errors[0];
    EXPECT_NE (dolls->findChildByName ("outer"), nullptr) << "the outer doll is built";
    EXPECT_EQ (dolls->findChildByName ("outer/inner"), nullptr) << "the doll inside itself is not";
}

namespace
{
// Walks the component tree and not the recorded names, so unnamed boxes and boxes hidden behind a
// duplicate name count too. The component passed in is counted as well.
int countBoxes (juce::Component& component)
{
    int boxes = dynamic_cast<TestBox*> (&component) != nullptr ? 1 : 0;
    for (auto* child : component.getChildren())
        boxes += countBoxes (*child);
    return boxes;
}
} // namespace

// An instance that leads back to its own template has to be cut at the first repeat, not at the
// depth limit. With k = 4 the limit alone would allow about 4^16 expansions, more than four
// billion, so a regression may show as a test that does not finish.
TEST_F (Mockup, ATemplateHoldingInstancesOfItselfIsExpandedOnceAlongAChain)
{
    // Each expansion builds one box; k instances of itself nested to the depth limit would
    // be about k^16 expansions.
    for (const int k : { 2, 4 })
    {
        SCOPED_TRACE (k);
        // The name contains k because both rounds add their template to the same dictionary. For k
        // = 2, Self2 holds one leaf box and the instances s0 and s1 of Self2.
        const auto name = "Self" + juce::String (k);
        juce::String selves;
        for (int i = 0; i < k; ++i)
            selves << "<i template=\"" << name << "\" name=\"s" << i << "\"/>";
        addTemplate ("<panel name=\"" + name + "\" type=\"Stack\"><layout-data/><component-list>"
                     "<component type=\"TestBox\" name=\"leaf\"><component-data w=\"10\" h=\"10\"/></component>" + selves
                     + "</component-list></panel>");

        environment.clearLoggedErrors();
        auto panel = build ("<m><d template=\"" + name + "\" name=\"outer\"/>"
                            "<component type=\"TestBox\" name=\"sibling\"><component-data w=\"5\" h=\"5\"/></component></m>");
        ASSERT_EQ (countBoxes (*panel), 2) << "one expansion of the template, and the sibling";
        EXPECT_NE (box (*panel, "outer/leaf"), nullptr);
        EXPECT_NE (box (*panel, "sibling"), nullptr);
        for (int i = 0; i < k; ++i)
            EXPECT_EQ (panel->findChildByName ("outer/s" + juce::String (i)), nullptr) << "an instance inside its own template builds nothing";

        // Each instance that leads back is logged once, with its chain.
        const auto errors = environment.getLoggedErrors();
        // The inner instances stand side by side, and each is refused on its own: two lines for k
        // = 2, four for k = 4.
        ASSERT_EQ (errors.size(), (size_t) k);
        for (const auto& error : errors)
            EXPECT_TRUE (error.contains (name + " -> " + name) && error.contains ("lead back")) << error;
    }
}

// The two unknown elements stand between two known ones, so finding "after" shows that the build
// goes on past both errors.
TEST_F (Mockup, UnknownNamesAreLoggedAndOnlyTheirElementIsLeftOut)
{
    auto panel = build (R"(<m>
        <component type="TestBox" name="before"><component-data w="5" h="5"/></component>
        <component type="Dial" name="unknownWidget"><component-data w="5" h="5"/></component>
        <item template="NoSuchTemplate" name="unknownTemplate"/>
        <component type="TestBox" name="after"><component-data w="5" h="5"/></component>
      </m>)");

    const auto errors = environment.getLoggedErrors();
    // The lines are expected in document order, the widget before the template. Both are read by
    // index, so the count is asserted first.
    ASSERT_EQ (errors.size(), 2u);
    EXPECT_TRUE (errors[0].contains ("mockups/test.vxcd") && errors[0].contains ("unknownWidget") && errors[0].contains ("Dial"))
        << errors[0];
    EXPECT_TRUE (errors[1].contains ("mockups/test.vxcd") && errors[1].contains ("NoSuchTemplate")) << errors[1];
    EXPECT_NE (box (*panel, "before"), nullptr);
    EXPECT_NE (box (*panel, "after"), nullptr);
    EXPECT_EQ (panel->getNumChildComponents(), 2);
}

// Each case puts one faulty element in front of a good sibling that must still be built. A
// container without its layout data or component list is dropped, while a faulty decorator leaves
// its container standing. A template chain that loops or nests too deep builds nothing.
TEST_F (Mockup, MalformedPartsAreLoggedAndSkipped)
{
    // Templates are added here before the ones they refer to: PingA before PingB, Deep19 before
    // Box. That works because a reference is resolved when an instance is expanded and not when
    // the template is added.
    addTemplate (R"(<loop name="Loop" template="Loop"/>)");
    addTemplate (R"(<a name="PingA" template="PingB"/>)");
    addTemplate (R"(<b name="PingB" template="PingA"/>)");
    for (int i = 0; i < 20; ++i) // Deep0 -> Deep1 -> ... -> Deep19 -> a box
        addTemplate ("<d name=\"Deep" + juce::String (i) + "\" template=\""
                     + (i == 19 ? juce::String ("Box") : "Deep" + juce::String (i + 1)) + "\"/>");
    addTemplate (boxTemplate);
    // The count is Sixteen itself, Deep6 to Deep19, which are 14, and Box: 1 + 14 + 1 = 16,
    // exactly the limit. Entering the chain at Deep5 makes it 17.
    addTemplate (R"(<d name="Sixteen" template="Deep6"/>)");    // 16 nested expansions with the box
    addTemplate (R"(<d name="Seventeen" template="Deep5"/>)"); // one more

    struct Case
    {
        const char* element;
        const char* logged; // a part of the error line
        // Whether the container "x" is in the panel despite the error; true for the two decorator
        // cases.
        bool buildsContainer;
    };
    // The Stack with a template and an instance-list is refused as well: that pair, which the
    // RegularSpacing grid above uses, does not replace a Stack's component-list.
    const Case cases[] = {
        { R"(<group type="Group" name="x"><component-list/></group>)", "layout-data", false },
        { R"(<group type="Grid" name="x"><layout-data/><component-list/></group>)", "Grid", false },
        { R"(<group type="Stack" name="x"><layout-data/></group>)", "component-list", false },
        { R"(<group type="Stack" name="x"><layout-data/><template/><instance-list/></group>)", "component-list", false },
        { R"(<component type="Nothing" name="x"/>)", "built nothing", false },
        { R"(<group type="Stack" name="x"><layout-data/><component-list/><decorator-list><d type="Spin"/></decorator-list></group>)",
          "Spin", true },
        { R"(<group type="Stack" name="x"><layout-data/><component-list/><decorator-list><d type="Position"/></decorator-list></group>)",
          "built nothing", true },
        { R"(<i template="Loop" name="x"/>)", "Loop -> Loop", false },
        { R"(<i template="PingA" name="x"/>)", "PingA -> PingB -> PingA", false },
        { R"(<i template="Deep0" name="x"/>)", "nest deeper than 16", false },
        { R"(<i template="Seventeen" name="x"/>)", "Seventeen -> Deep5 -> Deep6", false },
    };

    for (const auto& c : cases)
    {
        environment.clearLoggedErrors();
        // The sibling has no component-data, so TestBoxBuilder leaves its bounds empty; it is
        // looked up by name.
        auto panel = build (juce::String ("<m>") + c.element + "<component type=\"TestBox\" name=\"sibling\"/></m>");
        const auto errors = environment.getLoggedErrors();
        ASSERT_FALSE (errors.empty()) << c.element;
        // Compares the last line, so an element may log other lines before it. The assertion above
        // keeps back() from being called on an empty list.
        EXPECT_TRUE (errors.back().contains (c.logged)) << c.element << ": " << errors.back();
        EXPECT_EQ (panel->findChildByName ("x") != nullptr, c.buildsContainer) << c.element;
        EXPECT_NE (panel->findChildByName ("sibling"), nullptr) << c.element;
    }

    // Sixteen nested instances are fine.
    environment.clearLoggedErrors();
    auto panel = build (R"(<m><i template="Sixteen"/></m>)");
    EXPECT_TRUE (environment.getLoggedErrors().empty());
    EXPECT_EQ (panel->getNumChildComponents(), 1);

}

// A file that is missing or refused leaves the panel without children and logs its path with a
// reason. Being well-formed XML is not enough: the texts with a processing instruction and with a
// document type declaration are refused for having one.
TEST_F (Mockup, UnreadableFilesBuildNothing)
{
    struct Case
    {
        // Null marks the case in which no file is written.
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        { nullptr, "cannot be read" },
        { "<m><component type=\"TestBox\"></m>", "does not parse" },
        { "just text", "does not parse" },
        { "<m><?x y?>text</m>", "processing instruction" },
        { "<!DOCTYPE m [<!ENTITY a \"x\">]><m>&a;</m>", "document type declaration" },
        { "<m", "ends inside" },
    };
    for (const auto& c : cases)
    {
        environment.clearLoggedErrors();
        // The panel is made here and not with the fixture's build(), which writes its text to a
        // file first and so cannot cover a missing one.
        gui::ParameterSetComponent panel ("panel", unit.get());
        // bad.vxcd is overwritten for each text, so the expected reason appears only if the file's
        // present content is read.
        const juce::String path = c.text == nullptr ? "mockups/missing.vxcd" : writeMockup (c.text, "mockups/bad.vxcd");
        XmlParameterSetComponentHelper::updateComponentWithXmlFile (panel, unit.get(), "panel", path);
        EXPECT_EQ (panel.getNumChildComponents(), 0);
        const auto errors = environment.getLoggedErrors();
        ASSERT_FALSE (errors.empty());
        EXPECT_TRUE (errors.back().contains (path) && errors.back().contains (c.logged)) << errors.back();
    }
}

TEST_F (Mockup, WidgetsGetTheSessionSetOnlyWhenOneIsGiven)
{
    // Makes the build context visible in a plain component. The name becomes the session set's
    // name, or "none" for a null pointer; the title becomes the parameter set's name and the
    // resource folder, such as "unit folder".
    struct SessionRecorder : gui::layout::XmlComponentBuilder
    {
        std::unique_ptr<juce::Component> build (Context& context) override
        {
            auto component = std::make_unique<juce::Component>();
            component->setName (context.sessionParameterSet == nullptr ? "none" : context.sessionParameterSet->getName());
            component->setTitle (context.parameterSet.getName() + " " + context.resourceFolder);
            return component;
        }
    };
    // The factory is the process's: the tests after this one find it without this test's widget.
    struct Registration
    {
        static auto& widgets() { return gui::layout::XmlComponentBuilderFactory::instance(); }
        Registration() { EXPECT_TRUE (widgets().template registerBuilderClass<SessionRecorder> ("SessionRecorder")); }
        // Runs when the local object goes out of scope, so the builder is also removed if the test
        // is left early.
        ~Registration() { widgets().unregisterBuilder ("SessionRecorder"); }
    } registration;
    // Declared before the two components, so the session set is destroyed after them.
    guitest::ParameterSetFixture session { R"(<parameter-set name="session"/>)" };

    const auto path = writeMockup (R"(<m><component type="SessionRecorder" name="w"/></m>)");
    gui::CompositeComponent withSession, without;
    // This overload takes the session set right after the unit's set. The shorter one in the next
    // line has none, and the builder then sees a null session pointer.
    XmlParameterSetComponentHelper::updateComponentWithXmlFile (withSession, unit.get(), session.get(), "folder", path);
    XmlParameterSetComponentHelper::updateComponentWithXmlFile (without, unit.get(), "folder", path);
    // The lookup uses the name "w" recorded from the mockup, although the builder gave the
    // component another name of its own.
    EXPECT_EQ (withSession.findChildByName ("w")->getName(), "session");
    EXPECT_EQ (withSession.findChildByName ("w")->getTitle(), "unit folder");
    EXPECT_EQ (without.findChildByName ("w")->getName(), "none");
}

// Borrows just the unit set's text from the fixture and makes its own set, which is declared
// before the component and so outlives it.
TEST (ParameterSetComponent, KeepsItsSetOrAnEmptyOne)
{
    guitest::ParameterSetFixture unit { MockupFixture::unitSet };
    gui::ParameterSetComponent bound ("folder", unit.get());
    // Comparing addresses shows that the component refers to the very set it was given and not to
    // a copy.
    EXPECT_EQ (&bound.getParameterSet(), &unit.get());
    EXPECT_EQ (bound.getResource ("a.png"), "folder/a.png");

    gui::ParameterSetComponent unbound ("folder");
    // Without a set the getter still returns a reference, to a set with no parameters and no
    // nested sets, so a caller has no null case to handle.
    EXPECT_EQ (unbound.getParameterSet().getNumParameters(), 0);
    EXPECT_TRUE (unbound.getParameterSet().getParameterSets().empty());
}
