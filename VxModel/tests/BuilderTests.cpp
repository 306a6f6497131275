/*
 * Builds parameter trees from XML and checks the outcome by looking parameters up by path. The
 * fixture supplies build, result, log, the template store and the context; templates, named sets
 * and trigger functions must be put in before build, since the XML refers to them by name. The
 * tests cover templates, references, attribute substitution, view selectors, triggers and the
 * messages of failed builds. Several compare pointers rather than values, to prove that a
 * reference shares the parameter instead of copying it.
 */
#include "ModelBuildFixture.h"

#include <VxModel/ViewSelectorAndTrigger.h>
#include <testsupport/TempFolder.h>

using namespace model;

using Builder = ModelBuildFixture;

namespace
{
// Holds four parameters once built: level, mute, eq/low and the referenced distance. The reference
// depends on the attribute n, which the template itself leaves to the set that uses it.
const char* const channelTemplate = R"(<?xml version="1.0"?>
<parameter-set type="channel">
  <label resource-id="ch">Channel</label>
  <parameter name="level" type="int" min="0" max="100"/>
  <parameter name="mute" type="int" min="0" max="1"/>
  <parameter-set name="eq">
    <parameter name="low" type="int"/>
  </parameter-set>
  <parameter-reference path="mic${n}/distance"/>
</parameter-set>
)";

// A and B use the same template with different attributes, so they have the same shape and the
// views can switch between them. The odd spellings such as ATTRIBUTE, TARGET and Value check that
// these tags are matched without regard to case.
const char* const unitModel = R"(
<parameter-set name="unit" type="dravon">
  <parameter-set name="mic1"><parameter name="distance" type="int" value="11"/></parameter-set>
  <parameter-set name="mic2"><parameter name="distance" type="int" value="22"/></parameter-set>
  <parameter-set name="A" template="channel">
    <attributes><attribute name="n" value="1"/><attribute name="value" value="10"/></attributes>
    <parameter name="ignored" type="int"/>
  </parameter-set>
  <parameter-set name="B" template="channel">
    <Attributes><ATTRIBUTE name="n" value="2"/><attribute name="value" value="20"/></Attributes>
  </parameter-set>
  <parameter-set-reference name="shared" referenceName="globals"/>
  <parameter-set-view name="current" path="A"/>
  <parameter-set-view name="second" path="A"/>
  <parameter name="selected" type="int" min="0" max="1" value="0">
    <Decorator name="parameter-set-view-selector">
      <target path="current"><value source="0" path="A"/><value source="1" path="B"/></target>
      <TARGET path="second"><value source="0" path="A"/><Value source="1" path="B"/></TARGET>
    </Decorator>
  </parameter>
</parameter-set>
)";
} // namespace

TEST_F (Builder, TemplateTreeWithReferencesViewsAndSelector)
{
    testsupport::TempFolder folder;
    // The store learns the template from a file; the model then asks for it as "channel", which is
    // the type in the XML as well as the file's base name.
    ASSERT_TRUE (templates.addTemplateFile (folder.writeFile ("models/channel.vxmt", channelTemplate)).wasOk());
    auto globals = std::make_shared<ParameterSet> ("globals", "");
    globals->addParameter (std::make_shared<IntParameter> ("brightness", "int", ""));
    // The model's referenceName "globals" is looked up among these named sets, so the set must be
    // there before build runs.
    context.addNamedSet ("globals", globals);

    auto root = build (unitModel);
    // Stops the test here on failure, because the lines below follow pointers into the tree.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // The template gives the type; the element gives the name; attributes reach every parameter.
    auto a = root->getParameterSetReference (juce::String ("A"));
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getName(), "A");
    EXPECT_EQ (a->getType(), "channel");
    EXPECT_EQ (a->getUserInfo().label, "Channel");
    EXPECT_EQ (a->getParent(), root.get());
    EXPECT_EQ (valueOf (*root, "A/level"), "10");
    // The value attribute reaches into the nested set eq as well.
    EXPECT_EQ (valueOf (*root, "A/eq/low"), "10");
    // The 20 lies above mute's max of 1 and is still expected unchanged.
    EXPECT_EQ (valueOf (*root, "B/mute"), "20");
    EXPECT_EQ (root->getParameter ("A/ignored"), nullptr); // content beside a template is not read

    // "${n}" in the reference picks each channel's microphone, shared with its home set.
    EXPECT_EQ (root->getParameter ("A/distance"), root->getParameter ("mic1/distance"));
    // Attribute n is 1 in A and 2 in B, so "mic${n}/distance" becomes mic1/distance and
    // mic2/distance. Equal pointers show that the parameter is shared.
    EXPECT_EQ (root->getParameter ("B/distance"), root->getParameter ("mic2/distance"));

    // The referenced set is shared and keeps the first parent that adopted it.
    EXPECT_EQ (root->getParameterSetReference (juce::String ("shared")), globals);
    EXPECT_EQ (globals->getParent(), root.get());

    // The selector shows A at first.
    auto current = root->getParameterSetReference (juce::String ("current"));
    auto second = root->getParameterSetReference (juce::String ("second"));
    ASSERT_TRUE (current->isView());
    // The initial value 0 maps to A, whose distance is the one from mic1, hence 11.
    EXPECT_EQ (current->getSource(), a.get());
    EXPECT_EQ (valueOf (*root, "current/distance"), "11");

    // Every view parameter's observer sees both targets already switched.
    std::vector<juce::String> events;
    // Declared after root and events, so the observers are destroyed before the parameters they
    // watch and the list they write to.
    std::vector<std::unique_ptr<common::ObserverFunction<ParameterValueChangedEvent>>> observers;
    for (auto* view : { current.get(), second.get() })
        for (auto* parameter : view->getAllParameters())
            observers.push_back (std::make_unique<common::ObserverFunction<ParameterValueChangedEvent>> (
                *parameter, [&] (const ParameterValueChangedEvent& e)
                {
                    // Records the parameter's own value followed by the level seen through each
                    // view, so one string shows the state of both views at the moment of the call.
                    events.push_back (e.parameter.getParameterValueReference().toString() + "/"
                                + valueOf (*root, "current/level") + "/" + valueOf (*root, "second/level"));
                }));
    // Two views with four parameters each, the one in eq and the referenced distance included.
    ASSERT_EQ (observers.size(), 8u);

    as (root->getParameter ("selected")).setValue (1);
    EXPECT_EQ (current->getSource(), root->getParameterSetReference (juce::String ("B")).get());
    // Both targets map value 1 to B, so one change moves both views.
    EXPECT_EQ (second->getSource(), current->getSource());
    // One event for each observed parameter, although only the selector was written.
    ASSERT_EQ (events.size(), 8u);
    // B's level is 20. If observers were called between the two switches, some entries would end
    // in "/20/10".
    for (const auto& e : events)
        EXPECT_TRUE (e.endsWith ("/20/20")) << e;
    // The reference inside the view follows too: B's distance is that of mic2.
    EXPECT_EQ (valueOf (*root, "current/distance"), "22");

    // A write through the view reaches B.
    as<NumericalParameter<int>> (root->getParameter ("current/level")).setValue (33);
    // The view has no values of its own: 33 lands in B, while A keeps its 10.
    EXPECT_EQ (valueOf (*root, "B/level"), "33");
    EXPECT_EQ (valueOf (*root, "A/level"), "10");
}

TEST_F (Builder, ParameterElementFields)
{
    // The set mixes spellings on purpose: Converter and LABEL are accepted in any case, but
    // Parameter with a capital is passed over, as is the unknown tag.
    auto root = build (R"(
      <parameter-set name="s">
        <parameter name="k" type="knob" storage-type="int" unit="ms" access="Private">
          <Converter type="percent" scale="2"><step at="1"/></Converter>
          <LABEL resource-id="r">Knob</LABEL><help>Turn it</help>
        </parameter>
        <parameter name="hidden" type="string" access="private" value="v"/>
        <Parameter name="ignored" type="int"/>
        <something name="else"/>
      </parameter-set>)");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto k = root->getParameter ("k");
    // The storage-type selects the class, while type stays as the free name "knob".
    ASSERT_NE (dynamic_cast<IntParameter*> (k.get()), nullptr);
    EXPECT_EQ (k->getType(), "knob");
    EXPECT_EQ (k->getUnit(), "ms");
    // The access word is compared exactly: "Private" does not make k private, "private" below does
    // for hidden.
    EXPECT_FALSE (k->isPrivate());
    EXPECT_EQ (k->getConverterInfo().type, "percent");
    // The whole converter element is kept as text, with its extra attributes and children.
    EXPECT_EQ (k->getConverterInfo().element, R"(<Converter type="percent" scale="2"><step at="1"/></Converter>)");
    EXPECT_EQ (k->getUserInfo().label, "Knob");
    EXPECT_EQ (k->getUserInfo().labelResourceId, "r");
    EXPECT_EQ (k->getUserInfo().help, "Turn it");

    auto hidden = root->getParameter ("hidden");
    EXPECT_TRUE (hidden->isPrivate());
    EXPECT_EQ (as<StringParameter> (hidden).getValue(), "v");
    EXPECT_EQ (root->getParameter ("ignored"), nullptr);
    // Only k and hidden are left, which confirms that the other two elements added nothing.
    EXPECT_EQ (root->getParameters().size(), 2u);
}

TEST_F (Builder, ReferenceResolutionAndSubstitution)
{
    // The name outer exists twice, with 1 at the root and 2 in mid, so that relative and absolute
    // lookups lead to different parameters. The sets m1 and m2 do the same for the two values of
    // n.
    auto root = build (R"(
      <parameter-set name="root">
        <parameter name="outer" type="int" value="1"/>
        <parameter name="p${a}" type="int" value="5"/>
        <parameter-set name="mid">
          <parameter name="outer" type="int" value="2"/>
          <parameter-set name="in">
            <attributes><attribute name="n" value="2"/></attributes>
            <parameter name="v" type="int"/>
            <parameter-reference path="outer"/>
            <parameter-set name="abs"><parameter-reference path="/outer"/></parameter-set>
            <parameter-set name="lit"><parameter-reference path="/p${a}"/></parameter-set>
          </parameter-set>
        </parameter-set>
        <parameter-set name="m1"><parameter name="x" type="int"/></parameter-set>
        <parameter-set name="m2"><parameter name="x" type="int"/></parameter-set>
        <parameter-set name="pick">
          <attributes><attribute name="n" value="1"/><attribute name="value" value="7"/></attributes>
          <parameter-set name="inner">
            <attributes><attribute name="n" value="2"/><attribute name="value" value="8"/></attributes>
            <parameter-reference path="/m${n}/x"/>
            <parameter name="w" type="int"/>
          </parameter-set>
        </parameter-set>
      </parameter-set>)");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Relative: the innermost enclosing set that has it; absolute: from the root being built.
    EXPECT_EQ (root->getParameter ("mid/in/outer"), root->getParameter ("mid/outer"));
    // The leading slash skips mid/outer and goes straight to the root's parameter.
    EXPECT_EQ (root->getParameter ("mid/in/abs/outer"), root->getParameter ("outer"));
    // "${a}" without an attribute named a stays as written.
    EXPECT_EQ (root->getParameter ("mid/in/lit/p${a}"), root->getParameter ("p${a}"));
    // In paths the inherited attribute comes first and wins; on parameter elements the later one.
    EXPECT_EQ (root->getParameter ("pick/inner/x"), root->getParameter ("m1/x"));
    // Here inner's own value 8 replaces the inherited 7.
    EXPECT_EQ (valueOf (*root, "pick/inner/w"), "8");
}

TEST_F (Builder, MalformedTemplatesFailWithClearErrors)
{
    // Has a single parameter where the set a in the view case below has two, so switching a view
    // from one to the other must be refused.
    templates.addTemplate ("bad-shape", *juce::parseXML (R"(<parameter-set type="bad-shape"><parameter name="only" type="int"/></parameter-set>)"));
    context.addNamedSet ("known", std::make_shared<ParameterSet> ("known", ""));

    // Pairs the content of a root set with a part of the expected message.
    struct Case
    {
        const char* content;
        const char* message;
    };
    // One entry for each kind of mistake. Some expect only the quoted path, which leaves the rest
    // of the wording free. In the "differ in shape" case the initial value 0 selects the fitting
    // set a, so the failure proves that sources not yet selected are checked as well.
    const Case cases[] = {
        { R"(<parameter name="p" type="int"/><parameter name="p" type="string"/>)", "Duplicate parameter name \"p\"" },
        { R"(<parameter-set name="s"/><parameter-set name="s"/>)", "Duplicate parameter set name \"s\"" },
        { R"(<parameter name="p" type="float"/>)", "Unknown parameter type \"float\"" },
        { R"(<parameter-set name="s" template="nope"/>)", "Unknown parameter set template \"nope\"" },
        { R"(<parameter-set-reference name="r" referenceName="unknown"/>)", "Unknown parameter set reference \"unknown\"" },
        { R"(<parameter-set-reference name="r" referenceName="known"/><parameter-set name="r"/>)", "Duplicate parameter set name \"r\"" },
        { R"(<parameter name="p" type="int"><decorator name="sparkle"/></parameter>)", "Unknown decorator \"sparkle\"" },
        { R"(<parameter-reference path="nowhere/p"/>)", "\"nowhere/p\"" },
        { R"(<parameter-set-view name="v" path="nowhere"/>)", "\"nowhere\"" },
        { R"(<parameter-set name="a"><parameter name="x" type="int"/><parameter name="y" type="int"/></parameter-set>
             <parameter-set name="b" template="bad-shape"/>
             <parameter-set-view name="v" path="a"/>
             <parameter name="sel" type="int" value="0"><decorator name="parameter-set-view-selector">
               <target path="v"><value source="0" path="a"/><value source="1" path="b"/></target></decorator></parameter>)",
          "differ in shape" },
        { R"(<parameter-set name="a"/>
             <parameter name="sel" type="int" value="0"><decorator name="parameter-set-view-selector">
               <target path="a"><value source="0" path="a"/></target></decorator></parameter>)",
          "is not a parameter set view" },
        { R"(<parameter-set name="a"/><parameter-set-view name="v" path="a"/>
             <parameter name="sel" type="int" value="0"><decorator name="parameter-set-view-selector">
               <target path="v"><value source="zero" path="a"/></target></decorator></parameter>)",
          "Cannot convert zero to numerical value" },
        { R"(<parameter name="split" type="int" value="0"><decorator name="parameter-splitter">
               <parameter name="c" type="int"><value source="0" destination="off"/></parameter></decorator></parameter>)",
          "Rule value \"off\"" },
        { R"(<parameter name="split" type="string"><decorator name="parameter-splitter">
               <parameter name="c" type="int"><mask-value source="0x1" destination="1"/></parameter></decorator></parameter>)",
          "need an integer split parameter" },
        { R"(<parameter name="l" type="int"><decorator name="value-linker" source-path="gone"/></parameter>)",
          "Value linker source \"gone\"" },
    };

    for (const auto& c : cases)
    {
        // Names the failing entry in the output, since all of them share the assertions below.
        SCOPED_TRACE (c.content);
        auto root = build (juce::String ("<parameter-set name=\"root\">") + c.content + "</parameter-set>");
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << result.getErrorMessage();
        // Even a failed build hands back a set, so callers have to look at the result and not at
        // the pointer.
        EXPECT_NE (root, nullptr);
        // Must stop the test when the list is empty, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE (log.messages.empty());
        // The error is not only returned but also logged, as the latest message.
        EXPECT_TRUE (log.messages.back().contains (result.getErrorMessage()));
    }
}

TEST_F (Builder, ParentGivenToOutermostBuilderAdoptsTheSet)
{
    auto parent = std::make_shared<ParameterSet> ("parent", "");
    auto element = juce::parseXML (R"(<parameter-set name="ignored"><parameter name="p" type="int"/></parameter-set>)");
    // The name and parent passed here stand in place of what the element says: the set is called
    // "given", not "ignored".
    ParameterSet::Builder builder (*element, factory, templates, context, "given", parent.get());
    ASSERT_TRUE (builder.getResult().wasOk());
    EXPECT_EQ (builder.getParameterSet()->getName(), "given");
    // Looked up from the parent, so it succeeds only if the new set was added there.
    EXPECT_NE (parent->getParameter ("given/p"), nullptr);
}

//==============================================================================
TEST_F (Builder, ViewSelectorKeepsPreviousSourceForUnknownValuesAndFirstEntryWins)
{
    // The sets hold 1, 2 and 3, so the value of v/x tells which one the view shows. The key
    // "first" appears twice, for b and then for c.
    auto root = build (R"(
      <parameter-set name="root">
        <parameter-set name="a"><parameter name="x" type="int" value="1"/></parameter-set>
        <parameter-set name="b"><parameter name="x" type="int" value="2"/></parameter-set>
        <parameter-set name="c"><parameter name="x" type="int" value="3"/></parameter-set>
        <parameter-set-view name="v" path="a"/>
        <parameter name="sel" type="string" value="none">
          <decorator name="parameter-set-view-selector">
            <target path="v">
              <value source="first" path="b"/>
              <value source="first" path="c"/>
              <value source="third" path="c"/>
            </target>
          </decorator>
        </parameter>
      </parameter-set>)");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    auto& sel = as<StringParameter> (root->getParameter ("sel"));

    EXPECT_EQ (valueOf (*root, "v/x"), "1"); // "none" has no entry: the view keeps a
    sel.setValue ("first");
    // The first entry, b, is used; the second one would give 3.
    EXPECT_EQ (valueOf (*root, "v/x"), "2");
    sel.setValue ("unknown");
    // No entry for this value, so the view stays on b and does not fall back to a.
    EXPECT_EQ (valueOf (*root, "v/x"), "2");
    sel.setValue ("third");
    // Switching to c works through another key, so the earlier 2 came from the order of the
    // entries.
    EXPECT_EQ (valueOf (*root, "v/x"), "3");
}

TEST_F (Builder, ValueChangedTriggerCallsItsFunctionAfterEachRealChange)
{
    std::vector<juce::String> calls;
    // Records the value the function sees, to show that it runs after the new value is stored.
    context.getTriggerFunctions().registerFunction ("learn", [&calls] (const Parameter& p)
                                                     { calls.push_back ("learn:" + p.getParameterValueReference().toString()); });
    // A second function under the same name must not replace the first: "second" never appears in
    // the expected calls.
    context.getTriggerFunctions().registerFunction ("learn", [&calls] (const Parameter&) { calls.push_back ("second"); });

    // The quiet parameter names a function that nobody registered, and the build must still
    // succeed.
    auto root = build (R"(
      <parameter-set name="root">
        <parameter name="gate" type="int" value="0"><decorator name="value-changed-trigger" trigger="learn"/></parameter>
        <parameter name="quiet" type="int" value="0"><decorator name="value-changed-trigger" trigger="unregistered"/></parameter>
      </parameter-set>)");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto& gate = as (root->getParameter ("gate"));
    // Registered after the decorator, still called before the trigger: the trigger is a delayed call.
    common::ObserverFunction<ParameterValueChangedEvent> later (gate, [&calls] (const ParameterValueChangedEvent&)
                                                                { calls.push_back ("observer"); });
    gate.setValue (4);
    // Writes the value already held, which counts as no change and adds no entry to calls.
    gate.setValue (4);
    gate.setValue (5);
    // Two real changes, 0 to 4 and 4 to 5, give two entries each: first the plain observer, then
    // the trigger function.
    EXPECT_EQ (calls, (std::vector<juce::String> { "observer", "learn:4", "observer", "learn:5" }));

    as (root->getParameter ("quiet")).setValue (1); // no function: nothing called, nothing thrown
    // Still the four entries from gate.
    EXPECT_EQ (calls.size(), 4u);
}
