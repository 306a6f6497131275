/*
 * Checks how editors are built from a parameter set: one panel holds the editors of a set's own
 * parameters, and a sets editor stacks such panels with an editor for each child set. Each
 * parameter's type, range, read-only flag and converter decide the class of its editor. Weights
 * travel upwards, from editor to panel to sets editor, and there they share out the height. A
 * context with a model and an XML description can add visibility constraints, which tie an editor
 * to another parameter's value. The sets are mostly written as XML, in which the order of the
 * parameters is the order of the editors.
 */
#include <VxGUI/GenericKnob.h>
#include <VxGUI/VelaruneLookAndFeel.h>
#include <VxGUI/VxGUILibrary.h>
#include <VxGUI/editors/GenericParameterEditors.h>
#include <VxGUI/editors/ParameterEditorBuilders.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <VxModel/Command.h>

#include "DeclarativeTestSupport.h"
#include "GuiTestEnvironment.h"
#include "ParameterFixtures.h"

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace gui;
using guitest::ParameterSetFixture;

namespace
{
using Rect = juce::Rectangle<int>;

// Shared ground for the tests. The environment is a member, so it exists before the constructor
// body uses it and outlives the panels, which are local to each test.
struct EditorBuilders : ::testing::Test
{
    EditorBuilders()
    {
        environment.initialiseTheme();
        VxGUILibrary::use();
    }

    /** A number made in code (the set builder knows ints and strings only). */
    template <typename T>
    static std::shared_ptr<guitest::TestNumber<T>> number (const char* name, const char* type, bool readOnly)
    {
        auto parameter = std::make_shared<guitest::TestNumber<T>> (T (0), T (10), T (2), T (0), T (1), T (1), type, name);
        // Read-only is a property of the value object and no constructor argument, so it is set
        // afterwards.
        parameter->getValueObject().setReadOnly (readOnly);
        return parameter;
    }

    guitest::GuiTestEnvironment environment;
    // A context without model or description: panels built with it have no constraints.
    GUIContext noContext;
};

// The captions in editor order, with "-" for an editor that has no label, to match the rows of the
// table of expected editors.
std::vector<juce::String> captions (const ParametersEditorBuilder& panel)
{
    std::vector<juce::String> texts;
    for (const auto& pair : panel.getEditors())
        texts.push_back (pair.label == nullptr ? "-" : pair.label->getText());
    return texts;
}
} // namespace

TEST_F (EditorBuilders, EachParameterGetsTheEditorOfItsKindFlagAndConverter)
{
    // The parameters differ in one deciding property at a time. "toggle" has a minimum of -3,
    // which shows that the maximum of 1 makes the toggle and not a range of 0 to 1.
    ParameterSetFixture set { R"(
        <parameter-set name="choices">
          <parameter name="toggle" type="int" min="-3" max="1" value="1" read-only="1"/>
          <parameter name="count" type="int" min="0" max="9" value="1" read-only="1"/>
          <parameter name="shown" type="int" min="0" max="3" value="1" read-only="1"><converter type="user_message"/></parameter>
          <parameter name="choice" type="int" min="0" max="3" value="1"><converter type="user_message"/></parameter>
          <parameter name="onoff" type="int" min="0" max="1" value="0"><converter type="user_message"/></parameter>
          <parameter name="level" type="int" min="0" max="9" value="1"><label>Level</label></parameter>
          <parameter name="hidden" type="int" min="0" max="9" value="1" access="private"/>
          <parameter name="fixed" type="string" value="x" read-only="1"><converter type="string-choice"/></parameter>
          <parameter name="voicing" type="string" value="a">
            <converter type="string-choice"><item><label>A</label><value>a</value></item></converter>
          </parameter>
          <parameter name="title" type="string" value="x"/>
        </parameter-set>)" };
    auto& s = set.get();
    // Added after the parsed ones, so their editors come last and in this order.
    s.addParameter (number<float> ("gainf", "float", false));
    s.addParameter (number<float> ("meterf", "float", true));
    s.addParameter (number<double> ("gaind", "double", false));
    s.addParameter (number<double> ("meterd", "double", true));
    s.addParameter (std::make_shared<model::BooleanParameter> ("bypass", "bool", ""));
    // The C++ type is int but the type name is "pod_int", so the choice of editor has to cope with
    // a name other than "int".
    s.addParameter (number<int> ("podgain", "pod_int", false));

    struct Row
    {
        const char* caption; // "-" for none
        // A reference is enough, as type_info objects live until the program ends.
        const std::type_info& editor;
    };
    // In parameter order without "hidden": nine rows from the XML and six from the numbers and the
    // boolean added in code.
    const Row expected[] = {
        { "-", typeid (BooleanGenericParameterEditor) },           // maximum 1, no converter: a toggle, read-only or not
        { "count", typeid (ReadOnlyNumericalParameterEditor<int>) },
        { "shown", typeid (ReadOnlyNumericalParameterEditor<int>) }, // read-only before the converter
        { "choice", typeid (IntChoiceGenericParameterEditor) },
        { "onoff", typeid (IntChoiceGenericParameterEditor) },     // maximum 1 with a converter
        { "Level", typeid (GenericKnob) },                         // the label, not the name
        { "fixed", typeid (ReadOnlyStringComponent) },
        { "voicing", typeid (StringChoiceGenericParameterEditor) },
        { "title", typeid (StringGenericParameterEditor) },
        { "gainf", typeid (GenericKnob) },
        { "meterf", typeid (ReadOnlyNumericalParameterEditor<float>) },
        { "gaind", typeid (GenericKnob) },
        { "meterd", typeid (ReadOnlyNumericalParameterEditor<double>) },
        { "-", typeid (BooleanGenericParameterEditor) },
        { "podgain", typeid (GenericKnob) },
    };

    ParametersEditorBuilder panel (s, noContext);
    const auto& editors = panel.getEditors();
    // Fatal on purpose, since the loop uses one index for both lists.
    ASSERT_EQ (editors.size(), std::size (expected)) << "the private parameter gets no column";
    for (size_t i = 0; i < editors.size(); ++i)
    {
        // typeid on the dereferenced component gives its dynamic type, so the class must match
        // exactly; a derived editor would not pass.
        EXPECT_EQ (typeid (*editors[i].component), expected[i].editor) << i << " " << expected[i].caption;
        EXPECT_EQ (captions (panel)[i], expected[i].caption) << i;
        EXPECT_EQ (editors[i].component->getParentComponent(), &panel);
    }
    EXPECT_EQ (panel.getTitle().getText(), "choices");
    EXPECT_EQ (panel.getFlexGrowValue(), 3.0f) << "a panel with a knob weighs what the knob does";

    // Index 5 is "level". If the cast fails, the block is skipped, but the loop above has then
    // already reported the wrong class.
    if (auto* knob = dynamic_cast<GenericKnob*> (editors[5].component.get()))
    {
        EXPECT_EQ (knob->getScreenRange(), 167);
        EXPECT_EQ (knob->getFrameSize(), juce::Point<int> (105, 105)) << "the large knob's film strip";
    }
    // The units' "pod_int" numbers have no editor of their own: the knob edits them as ints.
    if (auto* knob = dynamic_cast<GenericKnob*> (editors.back().component.get()))
    {
        EXPECT_EQ (typeid (knob->getEditor()), typeid (DefaultScreenOffsetParameterEditor<int>));
    }
}

TEST_F (EditorBuilders, APanelLaysOutItsTitleAndOneColumnPerEditor)
{
    ParameterSetFixture set { R"(
        <parameter-set name="amp"><label>Amplifier</label>
          <parameter name="a" type="string" value="1"/>
          <parameter name="b" type="string" value="2"/>
          <parameter name="c" type="int" min="0" max="1" value="0"/>
        </parameter-set>)" };
    ParametersEditorBuilder panel (set.get(), noContext);
    // Three columns share a width of 300, so each is 100 wide.
    panel.setBounds (0, 0, 300, 200);

    EXPECT_EQ (panel.getTitle().getText(), "Amplifier");
    EXPECT_EQ (panel.getTitle().getBounds(), Rect (0, 0, 300, 39));
    EXPECT_EQ (panel.getTitle().findColour (juce::Label::textColourId), juce::Colour (0xff746192));
    // A panel weighs as much as its heaviest editor, not the sum: 1, 1 and 2 give 2.
    EXPECT_EQ (panel.getFlexGrowValue(), 2.0f) << "text fields 1, a toggle 2";

    const auto& editors = panel.getEditors();
    ASSERT_EQ (editors.size(), 3u);
    // A margin of 5 on both sides leaves 90 of the column's 100. The caption starts right under
    // the title, at y = 39.
    EXPECT_EQ (editors[0].label->getBounds(), Rect (5, 39, 90, 22));
    EXPECT_EQ (editors[1].label->getBounds(), Rect (105, 39, 90, 22));
    // Below the caption: 39 + 22 = 61.
    EXPECT_EQ (editors[0].component->getBounds(), Rect (5, 61, 90, 131));
    EXPECT_EQ (editors[1].component->getBounds(), Rect (105, 61, 90, 131));
    EXPECT_EQ (editors[2].label, nullptr);
    // The height is the same 131 as for the captioned editors, so this one ends 22 higher, at 170
    // instead of 192.
    EXPECT_EQ (editors[2].component->getBounds(), Rect (205, 39, 90, 131)) << "a toggle without caption starts at the column's top";

    // The remainder of a width the columns do not divide stays empty at the right.
    panel.setBounds (0, 0, 302, 200);
    // 302 / 3 is rounded down to 100, so the third column still spans 200 to 300 and its editor
    // ends 5 before that.
    EXPECT_EQ (editors[2].component->getRight(), 295);
}

TEST_F (EditorBuilders, SetsStackTheirPanelsAndChildSetsByWeight)
{
    ParameterSetFixture set { R"(
        <parameter-set name="unit">
          <parameter name="name" type="string" value="x"/>
          <parameter-set name="amp"><parameter name="gain" type="int" min="0" max="9" value="1"/></parameter-set>
          <parameter-set name="private"><parameter name="p" type="int" min="0" max="9" value="1" access="private"/></parameter-set>
          <parameter-set name="empty"/>
        </parameter-set>)" };
    ParameterSetsEditorBuilder editor (set.get(), noContext);
    const auto& parts = editor.getParts();
    // The panel for the set's own parameter comes first, then one part for each child set in the
    // order of the XML.
    ASSERT_EQ (parts.size(), 4u);

    std::vector<float> weights;
    // The cast to a reference throws if a part provides no weight, which fails the test rather
    // than skipping the part.
    for (const auto& part : parts)
        weights.push_back (dynamic_cast<FlexConstraintProvider&> (*part).getFlexGrowValue());
    // The set's own panel (a text field), the knob's panel, a panel of private parameters
    // (only its title), and an empty sets editor.
    EXPECT_EQ (weights, (std::vector<float> { 1.0f, 3.0f, 1.0f, 0.0f }));
    // Here the weights add up, 1 + 3 + 1 + 0, unlike in a panel, where the largest counts.
    EXPECT_EQ (editor.getFlexGrowValue(), 5.0f);

    // Part 2 belongs to the set "private". A child set becomes a sets editor of its own, with its
    // panel as the only part.
    auto* privatePanel = dynamic_cast<ParameterSetsEditorBuilder*> (std::next (parts.begin(), 2)->get());
    ASSERT_NE (privatePanel, nullptr);
    ASSERT_EQ (privatePanel->getParts().size(), 1u);
    auto* titleOnly = dynamic_cast<ParametersEditorBuilder*> (privatePanel->getParts().front().get());
    ASSERT_NE (titleOnly, nullptr);
    EXPECT_TRUE (titleOnly->getEditors().empty());
    EXPECT_EQ (titleOnly->getNumChildComponents(), 1) << "only its title";

    editor.setBounds (0, 0, 400, 500);
    std::vector<Rect> bounds;
    for (const auto& part : parts)
        bounds.push_back (part->getBounds());
    // A height of 500 over a total weight of 5 gives 100 for each unit of weight. The empty set
    // has weight 0 and ends up with no height at y = 500.
    EXPECT_EQ (bounds, (std::vector<Rect> { { 0, 0, 400, 100 }, { 0, 100, 400, 300 }, { 0, 400, 400, 100 }, { 0, 500, 400, 0 } }));

    ParameterSetFixture nothing { R"(<parameter-set name="nothing"/>)" };
    ParameterSetsEditorBuilder empty (nothing.get(), noContext);
    // A set without parameters gets no panel at all, while one with only private parameters still
    // gets a panel with its title.
    EXPECT_TRUE (empty.getParts().empty());
    EXPECT_EQ (empty.getFlexGrowValue(), 0.0f);
}

TEST_F (EditorBuilders, AConstraintHidesAnEditorAndItsCaptionWhileAnotherParameterHoldsTheValue)
{
    ParameterSetFixture set { R"(
        <parameter-set name="unit">
          <parameter name="mode" type="int" min="0" max="3" value="0"/>
          <parameter name="note" type="string" value="x"/>
          <parameter name="flag" type="int" min="0" max="1" value="0"/>
        </parameter-set>)" };
    // The model shares the very set the panel is built from, so a constraint's target and the
    // panel's parameter are the same object.
    model::ParameterSetModel model (set.getShared());
    // The predicate's result is the visibility: the targets show while "mode" is not 1. The blanks
    // around " note " do not keep it from matching, and "missing", which names no parameter, is
    // passed over.
    const auto description = juce::parseXML (R"(<editors><Parameters-Constraints>
        <Visibility>
          <predicate type="ParameterValueNotEqual"><parameter name="mode"/><target value="1"/></predicate>
          <target-parameter name=" note "/><target-parameter name="flag"/><target-parameter name="missing"/>
        </Visibility>
      </Parameters-Constraints></editors>)");
    GUIContext context (model, *description);

    ParametersEditorBuilder panel (set.get(), context);
    const auto& editors = panel.getEditors();
    ASSERT_EQ (editors.size(), 3u);
    const auto shown = [&] (size_t i) { return editors[i].component->isVisible(); };

    // The rule is applied when the panel is built, before any value changes: "mode" is 0, so
    // everything shows.
    EXPECT_TRUE (shown (0) && shown (1) && shown (2));
    set.intParameter ("mode").setValue (1);
    // "mode" itself is not a target and stays visible.
    EXPECT_TRUE (shown (0));
    EXPECT_FALSE (shown (1));
    EXPECT_FALSE (editors[1].label->isVisible());
    EXPECT_FALSE (shown (2)) << "a toggle without caption is hidden too";
    // Moving on to 2 makes the predicate true again, so hiding must be reversible for editor and
    // caption alike.
    set.intParameter ("mode").setValue (2);
    EXPECT_TRUE (shown (1) && editors[1].label->isVisible() && shown (2));

    // Without a model or a description nothing is constrained.
    ParametersEditorBuilder free (set.get(), noContext);
    // The value that hides "note" in the constrained panel, which is still alive beside this one.
    set.intParameter ("mode").setValue (1);
    EXPECT_TRUE (free.getEditors()[1].component->isVisible());
}

TEST_F (EditorBuilders, AConstraintNamingAViewOfTheParameterDoesNotApply)
{
    // "mode" starts at 1, where the predicate is false, so a constraint that applied would hide
    // "note" from the start.
    ParameterSetFixture set { R"(
        <parameter-set name="unit">
          <parameter name="mode" type="int" min="0" max="3" value="1"/>
          <parameter name="note" type="string" value="x"/>
        </parameter-set>)" };
    // The model's set is a view of the panel's: its "note" is another object.
    auto view = std::make_shared<model::ParameterSet> (set.get());
    model::ParameterSetModel model (view);
    const auto description = juce::parseXML (R"(<editors><parameters-constraints><visibility>
          <predicate type="ParameterValueNotEqual"><parameter name="mode"/><target value="1"/></predicate>
          <target-parameter name="note"/>
        </visibility></parameters-constraints></editors>)");
    GUIContext context (model, *description);
    // The premise of this test: both sets know a "note", but as separate objects. If they were
    // shared, the check at the end would mean nothing.
    ASSERT_NE (view->getParameter ("note").get(), set.get().getParameter ("note").get());

    ParametersEditorBuilder panel (set.get(), context);
    ASSERT_EQ (panel.getEditors().size(), 2u);
    // Targets are matched by object and not by name, so the panel's own "note" stays visible.
    EXPECT_TRUE (panel.getEditors()[1].component->isVisible());
}

TEST_F (EditorBuilders, ASetsEditorPaintsTheWindowBackgroundUnderAWhitesmokeEdge)
{
    ParameterSetFixture nothing { R"(<parameter-set name="nothing"/>)" };
    // An empty set has no parts, so nothing covers the background the editor paints itself.
    ParameterSetsEditorBuilder editor (nothing.get(), noContext);
    editor.setBounds (0, 0, 40, 40);
    // At scale 1 the pixels of the image are the coordinates of the component.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto background = VelaruneLookAndFeel::getVelaruneColourScheme().getUIColour (
        juce::LookAndFeel_V4::ColourScheme::windowBackground);
    // Row 1 still belongs to the edge, while the middle of the 40 by 40 area shows the background.
    EXPECT_EQ (image.getPixelAt (20, 1), juce::Colours::whitesmoke);
    EXPECT_EQ (image.getPixelAt (20, 20), background);
}
