/*
 * Checks how a parameter whose value is split into, or composed from, other parameters keeps both
 * sides in step. The tests build a small model from XML, set one parameter through its text and
 * compare the values of the others afterwards. Forward rules carry the split value to the
 * components, and reverse rules turn a changed component back into a split value, which then
 * reaches the remaining components. The same value entries are tested for a linker that ties a
 * parameter to a source elsewhere in the tree. The remaining tests count change events and pin
 * down how mask text becomes a 32-bit number.
 */
#include "ModelBuildFixture.h"

#include <VxModel/SplitParameterDecorator.h>

using namespace model;

using Splitter = ModelBuildFixture;

namespace
{
// One change and the values it must lead to. Only the paths listed in expected are compared, so a
// parameter left out of the list is not checked at that step.
struct Step
{
    const char* path;  // parameter to set (through its value, as an editor would)
    const char* value; // its new value text
    std::vector<std::pair<const char*, const char*>> expected; // path → value text afterwards
};

// One rule set with its checks. The steps run in order on the same model, so each starts from the
// values the previous one left behind.
struct RuleCase
{
    const char* name;
    const char* content; // inside the root set
    std::vector<std::pair<const char*, const char*>> initial;
    std::vector<Step> steps;
};

// Builds the XML of a parameter "split" that carries the splitter decorator. The components text
// is inserted as it stands, so it must be well-formed XML. The split value defaults to 0, which is
// why the initial values in the table are those the rules give for 0.
juce::String splitter (const char* components, const char* splitType = "int", const char* splitValue = "0")
{
    return juce::String ("<parameter name=\"split\" type=\"") + splitType + "\" value=\"" + splitValue + "\">"
           + "<decorator name=\"parameter-splitter\">" + components + "</decorator></parameter>";
}
} // namespace

TEST_F (Splitter, RuleTables)
{
    // A mask matches only when all its bits are set: 49 (0x31) contains 0x30 and gives 2, while 16
    // (0x10) has only one of the two bits and falls to the default 9. Mask 0 matches the value 0
    // alone, or 16 would give 0. With bit values the first entry decides: 5 has bit 0x4 set, so c
    // is "on" and the "x" entry is not used. Going back, "off" clears that bit (5 becomes 1) and
    // "on" sets it again. In the trigger case "custom" does not use its own entry 1; amount is 2,
    // so the split value becomes 0 | 0x20 = 32.
    const std::vector<RuleCase> cases = {
        { "values with default, string component",
          R"(<parameter name="c" type="string"><value source="0" destination="a"/><value source="1" destination="b"/>
             <default-value destination="c"/></parameter>)",
          { { "c", "a" } },
          { { "split", "2", { { "c", "c" } } },
            { "c", "b", { { "split", "1" } } },
            { "c", "c", { { "split", "1" } } } } }, // no reverse entry: the split value stays
        { "masks in document order, then the default",
          R"(<parameter name="c" type="int"><mask-value source="0x30" destination="2"/><mask-value source="0" destination="0"/>
             <default-value destination="9"/></parameter>)",
          { { "c", "0" } },
          { { "split", "49", { { "c", "2" } } },
            { "split", "0", { { "c", "0" } } },
            { "split", "16", { { "c", "9" } } },
            { "c", "2", { { "split", "48" } } }, // S | 0x30
            { "c", "0", { { "split", "48" } } } } }, // mask 0 sets no bit
        { "bit value",
          R"(<parameter name="c" type="string"><bit-value source="0x4" on-destination="on" off-destination="off"/>
             <bit-value source="0x1" on-destination="x" off-destination="y"/></parameter>)",
          { { "c", "off" } },
          { { "split", "5", { { "c", "on" } } },
            { "c", "off", { { "split", "1" } } },
            { "c", "on", { { "split", "5" } } } } },
        { "ignore-other-values before default-value",
          R"(<parameter name="c" type="int"><value source="0" destination="10"/><ignore-other-values/>
             <default-value destination="99"/></parameter>)",
          { { "c", "10" } },
          { { "split", "7", { { "c", "10" } } },
            { "split", "0", { { "c", "10" } } } } },
        { "no-trigger component follows but never writes back",
          R"(<parameter name="c" type="int"><no-trigger/><value source="0" destination="5"/><value source="1" destination="6"/></parameter>)",
          { { "c", "5" } },
          { { "split", "1", { { "c", "6" } } },
            { "c", "5", { { "split", "1" } } } } },
        { "two components: the changed one is never re-applied",
          R"(<parameter name="a" type="string"><value source="5" destination="w"/><value source="5" destination="v"/>
             <value source="0" destination="z"/></parameter>
             <parameter name="b" type="int"><value source="0" destination="100"/><value source="5" destination="105"/></parameter>)",
          { { "a", "z" }, { "b", "100" } },
          { { "a", "v", { { "split", "5" }, { "a", "v" }, { "b", "105" } } },
            { "split", "0", { { "a", "z" }, { "b", "100" } } },
            { "split", "5", { { "a", "w" }, { "b", "105" } } } } },
        { "trigger: another component's rules decide the split value",
          R"(<parameter name="mode" type="string"><trigger destination="custom" parameter="amount"/>
               <value source="0" destination="off"/><value source="1" destination="custom"/></parameter>
             <parameter name="amount" type="int"><mask-value source="0x10" destination="1"/><mask-value source="0x20" destination="2"/></parameter>)",
          { { "mode", "off" } },
          { { "amount", "2", { { "split", "32" }, { "mode", "off" } } }, // no forward entry for 32 and no default
            { "split", "1", { { "mode", "custom" } } },
            { "mode", "off", { { "split", "0" } } },
            { "mode", "custom", { { "split", "32" }, { "amount", "2" } } } } }, // amount's rules: S | 0x20
    };

    // Each case gets a model of its own, so no value carries over from one rule set to the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto root = build ("<parameter-set name=\"root\">" + splitter (c.content) + "</parameter-set>");
        // The root is dereferenced below, so a failed build has to end the test here. This also
        // skips the cases that follow.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // The decorator is written inside the "split" parameter, yet it is the enclosing set that
        // holds it.
        ASSERT_EQ (root->getDecorators().size(), 1u);

        // Checked before any step: building the model already applies the forward rules to the
        // initial split value.
        for (const auto& [path, expected] : c.initial)
            EXPECT_EQ (valueOf (*root, path), expected) << "initially " << path;

        for (const auto& step : c.steps)
        {
            // Names the step in failure output, because the same path may be set several times
            // within one case.
            SCOPED_TRACE (juce::String ("set ") + step.path + " to " + step.value);
            // The components are declared inside the decorator but are found by plain name from
            // the root, as they become parameters of the enclosing set.
            ASSERT_TRUE (root->getParameter (step.path)->fromString (step.value).wasOk());
            for (const auto& [path, expected] : step.expected)
                EXPECT_EQ (valueOf (*root, path), expected) << path;
        }
    }
}

TEST_F (Splitter, LinkerRuleTable)
{
    // The first linker finds its source through the attribute "src" of the enclosing set, so
    // "/${src}" becomes "/source"; the second names the path directly. Both therefore follow the
    // same parameter, the second without ever writing back.
    auto root = build (R"(
      <parameter-set name="root">
        <parameter name="source" type="int" value="1"/>
        <parameter-set name="ui">
          <attributes><attribute name="src" value="source"/></attributes>
          <parameter name="linked" type="int">
            <decorator name="value-linker" source-path="/${src}">
              <value source="1" destination="10"/><value source="2" destination="20"/>
            </decorator>
          </parameter>
          <parameter name="follower" type="int">
            <decorator name="value-linker" source-path="/source">
              <no-trigger/><value source="1" destination="-1"/><value source="2" destination="-2"/>
            </decorator>
          </parameter>
        </parameter-set>
      </parameter-set>)");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Setting "ui/linked" to 20 finds the reverse entry 2, and the new source value then moves the
    // follower to -2. Setting the follower to -1 would mean source 1, but no-trigger keeps the
    // source at 2; "ui/linked" also keeps its unmatched 15, as nothing re-applies the rules.
    const std::vector<Step> steps = {
        { "source", "2", { { "ui/linked", "20" }, { "ui/follower", "-2" } } },
        { "source", "1", { { "ui/linked", "10" }, { "ui/follower", "-1" } } },
        { "ui/linked", "20", { { "source", "2" }, { "ui/follower", "-2" } } },
        { "ui/linked", "15", { { "source", "2" } } }, // no reverse entry: the source stays
        { "ui/follower", "-1", { { "source", "2" }, { "ui/linked", "15" } } },
    };
    // The source starts at 1, so the link is applied during the build, before any change is made.
    EXPECT_EQ (valueOf (*root, "ui/linked"), "10");
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String ("set ") + step.path + " to " + step.value);
        ASSERT_TRUE (root->getParameter (step.path)->fromString (step.value).wasOk());
        for (const auto& [path, expected] : step.expected)
            EXPECT_EQ (valueOf (*root, path), expected) << path;
    }
}

TEST_F (Splitter, ChangesReachEachParameterOnceAndTriggersWithoutRulesOnlyNotify)
{
    auto root = build ("<parameter-set name=\"root\"><parameter name=\"other\" type=\"int\" value=\"3\"/>"
                       + splitter (R"(<parameter name="a" type="int"><bit-value source="0x1" on-destination="1" off-destination="0"/></parameter>
                                      <parameter name="b" type="int"><bit-value source="0x2" on-destination="1" off-destination="0"/></parameter>
                                      <parameter name="m" type="string"><trigger destination="poke" parameter="other"/>
                                        <value source="0" destination="idle"/></parameter>)")
                       + "</parameter-set>");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // A parameter that raises no event gets no entry, so comparing whole maps also proves that the
    // parameters not listed stayed silent.
    std::map<juce::String, int> events;
    // Declared after the root and the map, so the observers are destroyed first and do not outlive
    // what they watch or write to.
    std::vector<std::unique_ptr<common::ObserverFunction<ParameterValueChangedEvent>>> observers;
    for (const char* name : { "split", "a", "b", "m", "other" })
        observers.push_back (std::make_unique<common::ObserverFunction<ParameterValueChangedEvent>> (
            *root->getParameter (name), [&events, name] (const ParameterValueChangedEvent&) { ++events[name]; }));

    as (root->getParameter ("a")).setValue (1);
    // Setting a to 1 sets bit 0x1 of the split value. Bit 0x2 stays clear and "m" has no entry for
    // 1, so neither b nor m changes or raises an event.
    EXPECT_EQ (valueOf (*root, "split"), "1");
    EXPECT_EQ (events, (std::map<juce::String, int> { { "a", 1 }, { "split", 1 } }));

    as (root->getParameter ("split")).setValue (2);
    // The value 2 has bit 0x1 clear and bit 0x2 set, so both components flip, each with one event.
    // The counts below add up over both changes.
    EXPECT_EQ (valueOf (*root, "a"), "0");
    EXPECT_EQ (valueOf (*root, "b"), "1");
    EXPECT_EQ (events, (std::map<juce::String, int> { { "a", 2 }, { "b", 1 }, { "split", 2 } }));

    // A trigger parameter without rules in this splitter is told, unchanged.
    as<StringParameter> (root->getParameter ("m")).setValue ("poke");
    // The event arrives although the value stays 3, so observers must not take a change event as
    // proof of a new value.
    EXPECT_EQ (events["other"], 1);
    EXPECT_EQ (valueOf (*root, "other"), "3");
    EXPECT_EQ (valueOf (*root, "split"), "2");
}

// Surrounding spaces are ignored, and both hexadecimal and decimal text are accepted. Numbers too
// large for 32 bits keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while -1 wraps to
// all bits set.
TEST (SplitterMask, ParseMask)
{
    using Rules = decorator::SplitParameterDecorator::ParameterRules;
    EXPECT_EQ (Rules::parseMask ("0x30"), 0x30u);
    EXPECT_EQ (Rules::parseMask ("  0xFFFFFFFF12 "), 0xFFFFFF12u);
    EXPECT_EQ (Rules::parseMask ("48"), 48u);
    EXPECT_EQ (Rules::parseMask ("-1"), 0xFFFFFFFFu);
    EXPECT_EQ (Rules::parseMask ("4294967297"), 1u);
}
