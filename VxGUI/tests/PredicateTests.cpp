/*
 * Checks how predicates built from XML read integer parameters, combine in lists, notify their
 * owner and fail. The fixture holds a small parameter set, and its build() parses a string and
 * hands the element to XmlPredicateBuilder. The tests then change parameters in that set and
 * either call the predicate or wait for its callback. An element with a wrong structure gives a
 * null predicate, while a well-formed leaf whose parameter cannot be read gives one that is false.
 * The test of stopping early goes round the XML and feeds counting predicates straight to the
 * lists.
 */
#include <VxGUI/predicate/Predicate.h>

#include "DeclarativeTestSupport.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

using namespace gui::predicate;

namespace
{
// Besides the integers there is a string, a parameter of the wrong type for a leaf, and a nested
// set. The path "amp/gain" reaches a parameter, while "amp" names a set and so cannot be read as
// an integer.
const char* const unitSet = R"(
<parameter-set name="unit">
  <parameter name="level" type="int" min="0" max="10" value="0"/>
  <parameter name="mode" type="int" min="0" max="3" value="0"/>
  <parameter name="title" type="string" value="x"/>
  <parameter-set name="amp"><parameter name="gain" type="int" min="0" max="10" value="4"/></parameter-set>
</parameter-set>)";

// A predicate returned by build() is a local of the test body, so it is destroyed before the
// parameter set it observes, which belongs to the fixture.
struct Predicates : ::testing::Test
{
    // gtest makes a new fixture for each test, so this registration has to bear being repeated
    // when several tests share a process.
    Predicates() { guitest::registerDeclarativeBuilders(); }

    /** The predicate of the XML, over the unit set (and the session set when given). */
    std::unique_ptr<Predicate> build (const juce::String& xml, const model::ParameterSet* session = nullptr)
    {
        // The member keeps the parsed element alive after the call returns, until the next build()
        // replaces it.
        element = juce::parseXML (xml);
        if (element == nullptr)
        {
            // A malformed predicate also gives null, so broken XML is reported as a failure of its
            // own and cannot pass for an expected null.
            ADD_FAILURE() << xml;
            return nullptr;
        }
        // The session set may be null; a leaf with the source "session" then has nothing to read
        // and is false.
        return XmlPredicateBuilder::buildPredicate ({ *element, &unit.get(), session });
    }

    // Declared before the parameter set, so it is built first and destroyed last.
    guitest::GuiTestEnvironment environment;
    guitest::ParameterSetFixture unit { unitSet };
    std::unique_ptr<juce::XmlElement> element;
};
} // namespace

// Both ends belong to the range: with min 2 and max 5, the values 2 and 5 are inside, 1 and 6
// outside. The row with PARAMETER and Target shows that tag names match in either case and that a
// parameter path may start with a slash. "4 apples" reads as 4, since the leading digits count.
TEST_F (Predicates, RangeAndValueLeavesFollowTheParameter)
{
    struct Case
    {
        const char* xml;
        std::vector<std::pair<int, bool>> results; // level -> result
    };
    const Case cases[] = {
        { R"(<predicate type="ParameterInRange"><parameter name="level"/><target min="2" max="5"/></predicate>)",
          { { 1, false }, { 2, true }, { 3, true }, { 5, true }, { 6, false } } },
        { R"(<predicate type="ParameterOutOfRange"><parameter name="level"/><target min="2" max="5"/></predicate>)",
          { { 1, true }, { 2, false }, { 3, false }, { 5, false }, { 6, true } } },
        // Without min and max the range is 0..0.
        { R"(<predicate type="ParameterInRange"><parameter name="level"/><target/></predicate>)",
          { { 0, true }, { 1, false } } },
        // Any type but "ParameterInRange" tests outside.
        { R"(<predicate type="ParameterOutOfRange"><PARAMETER name="/level"/><Target min="3" max="3"/></predicate>)",
          { { 3, false }, { 4, true } } },
        { R"(<predicate type="ParameterValueEqual"><parameter name="level"/><target value="7"/></predicate>)",
          { { 7, true }, { 6, false } } },
        // No value compares with 0; an unreadable one too.
        { R"(<predicate type="ParameterValueEqual"><parameter name="level"/><target/></predicate>)",
          { { 0, true }, { 1, false } } },
        { R"(<predicate type="ParameterValueNotEqual"><parameter name="level"/><target value="x"/></predicate>)",
          { { 0, false }, { 1, true } } },
        { R"(<predicate type="ParameterValueEqual"><parameter name="level"/><target value="4 apples"/></predicate>)",
          { { 4, true } } },
    };

    auto& level = unit.intParameter ("level");
    for (const auto& c : cases)
    {
        const auto predicate = build (c.xml);
        ASSERT_NE (predicate, nullptr) << c.xml;
        for (const auto& [value, expected] : c.results)
        {
            // The value changes after the predicate was built, so a predicate that kept the value
            // from build time would fail here.
            level.setValue (value);
            // Guards the next check: had the parameter refused or clamped the value, the result
            // would speak of another number.
            ASSERT_EQ (level.getValue(), value);
            EXPECT_EQ ((*predicate)(), expected) << c.xml << " at " << value;
        }
    }
}

// An empty AllOf is true and an empty AnyOf false. In the last row the first AllOf holds an empty
// AnyOf and is false, but the second AllOf is empty and true, so the outer union is true.
TEST_F (Predicates, ListsCombineTheirPredicateChildrenOnly)
{
    struct Case
    {
        const char* xml;
        bool expected; // level 3, mode 1
    };
    const Case cases[] = {
        { R"(<predicate type="AllOf"/>)", true },
        { R"(<predicate type="AnyOf"/>)", false },
        { R"(<predicate type="AllOf">
               <predicate type="ParameterInRange"><parameter name="level"/><target min="2" max="5"/></predicate>
               <predicate type="ParameterValueEqual"><parameter name="mode"/><target value="1"/></predicate>
             </predicate>)", true },
        { R"(<predicate type="AllOf">
               <predicate type="ParameterInRange"><parameter name="level"/><target min="2" max="5"/></predicate>
               <predicate type="ParameterValueEqual"><parameter name="mode"/><target value="2"/></predicate>
             </predicate>)", false },
        { R"(<predicate type="AnyOf">
               <predicate type="ParameterValueEqual"><parameter name="mode"/><target value="2"/></predicate>
               <PREDICATE type="ParameterValueEqual"><parameter name="amp/gain"/><target value="4"/></PREDICATE>
             </predicate>)", true },
        // Children of other tags are not predicates.
        { R"(<predicate type="AnyOf"><condition type="ParameterValueEqual"><parameter name="mode"/><target value="1"/></condition></predicate>)",
          false },
        { R"(<predicate type="AnyOf"><predicate type="AllOf"><predicate type="AnyOf"/></predicate>
               <predicate type="AllOf"/></predicate>)", true },
    };

    // Setting these once is enough, as the predicates read them when called: 3 lies in 2..5, and
    // mode 1 equals 1 but not 2.
    unit.intParameter ("level").setValue (3);
    unit.intParameter ("mode").setValue (1);
    for (const auto& c : cases)
    {
        const auto predicate = build (c.xml);
        ASSERT_NE (predicate, nullptr) << c.xml;
        EXPECT_EQ ((*predicate)(), c.expected) << c.xml;
    }

    // The list builder decides by the element's own type: anything but "AllOf" is a union.
    const auto either = juce::parseXML (R"(<predicate type="Either"><predicate type="AllOf"/><predicate type="AnyOf"/></predicate>)");
    // The children are an empty AllOf, true, and an empty AnyOf, false. A union of the two is true
    // where an intersection would be false, so the result tells which one was built.
    const auto predicate = XmlPredicateListBuilder().build ({ *either, &unit.get(), nullptr });
    ASSERT_NE (predicate, nullptr);
    EXPECT_TRUE ((*predicate)());
}

// The callback carries no value, so the owner has to call the predicate again. Leaves notify
// independently: a parameter read by two leaves causes two calls with the same result, and an
// owner must bear the repetition.
TEST_F (Predicates, EveryLeafReadingAChangedParameterCallsTheOwnerWhoEvaluatesAfresh)
{
    // "level" is read by two leaves, "mode" by one.
    const auto predicate = build (R"(
        <predicate type="AllOf">
          <predicate type="ParameterInRange"><parameter name="level"/><target min="2" max="5"/></predicate>
          <predicate type="AnyOf">
            <predicate type="ParameterValueNotEqual"><parameter name="level"/><target value="4"/></predicate>
            <predicate type="ParameterValueEqual"><parameter name="mode"/><target value="3"/></predicate>
          </predicate>
        </predicate>)");
    ASSERT_NE (predicate, nullptr);

    std::vector<bool> results;
    // Evaluates during the notification itself, so the parameter must already hold its new value
    // when the leaves hear of the change.
    predicate->setCallback ([&] { results.push_back ((*predicate)()); });
    EXPECT_TRUE (results.empty()); // nothing is called while building or setting up

    unit.intParameter ("level").setValue (3);
    EXPECT_EQ (results, (std::vector<bool> { true, true }));

    results.clear();
    unit.intParameter ("level").setValue (4);
    // 4 is still in 2..5, but "not equal to 4" fails and mode is 0, not 3. The inner union is
    // false, and so is the whole.
    EXPECT_EQ (results, (std::vector<bool> { false, false }));

    results.clear();
    unit.intParameter ("mode").setValue (3);
    // Mode 3 makes the union true again while level stays at 4.
    EXPECT_EQ (results, (std::vector<bool> { true }));

    results.clear();
    unit.intParameter ("amp/gain").setValue (9); // read by no leaf
    EXPECT_TRUE (results.empty());

    // A replaced callback is the only one called.
    int replaced = 0;
    predicate->setCallback ([&] { ++replaced; });
    unit.intParameter ("mode").setValue (0);
    EXPECT_EQ (replaced, 1);
    EXPECT_TRUE (results.empty());
}

// Lists evaluate in order and stop once the outcome is settled: AllOf at the first false, AnyOf at
// the first true.
TEST_F (Predicates, ListsStopAtTheFirstDecidingPredicate)
{
    struct Counting : Predicate
    {
        // The count lives in the caller's vector, not here, because the list owns these predicates
        // and destroys them before the counts are compared.
        Counting (bool value, int& calls) : value_ (value), calls_ (calls) {}
        bool operator()() const override
        {
            ++calls_;
            return value_;
        }
        void setCallback (std::function<void()>) override {}
        bool value_;
        int& calls_;
    };

    const auto make = [] (std::initializer_list<bool> values, std::vector<int>& calls)
    {
        std::vector<std::unique_ptr<Predicate>> list;
        // Sized before the predicates take references to its elements; growing it afterwards could
        // leave those references dangling.
        calls.assign (values.size(), 0);
        size_t i = 0;
        for (auto value : values)
            list.push_back (std::make_unique<Counting> (value, calls[i++]));
        return list;
    };

    std::vector<int> calls;
    EXPECT_FALSE (AllOfPredicate (make ({ true, false, true }, calls))());
    EXPECT_EQ (calls, (std::vector<int> { 1, 1, 0 }));
    EXPECT_TRUE (AnyOfPredicate (make ({ false, true, false }, calls))());
    EXPECT_EQ (calls, (std::vector<int> { 1, 1, 0 }));
}

// A leaf still builds without its parameter, logs one error and is false whatever it compares. The
// negative types prove this: with a missing value read as 0, "not equal to 5" and "outside 1..2"
// would both be true.
TEST_F (Predicates, LeavesWithoutTheirIntegerParameterAreLoggedAndFalse)
{
    // Level is 5 in this set and 0 in the unit set, so the result shows which of the two was read.
    guitest::ParameterSetFixture session { R"(<parameter-set name="session"><parameter name="level" type="int" value="5"/></parameter-set>)" };
    unit.intParameter ("level").setValue (0);

    struct Case
    {
        const char* xml;
        bool withSession;
        bool expected;
        size_t errors;
    };
    const Case cases[] = {
        // "session" reads the second set when there is one...
        { R"(<predicate type="ParameterValueEqual"><parameter name="level" source="session"/><target value="5"/></predicate>)", true, true, 0 },
        // ...and is false without one (decorators never have one).
        { R"(<predicate type="ParameterValueEqual"><parameter name="level" source="session"/><target value="5"/></predicate>)", false, false, 1 },
        { R"(<predicate type="ParameterValueNotEqual"><parameter name="level" source="session"/><target value="5"/></predicate>)", false, false, 1 },
        // Any other source is the bound set.
        { R"(<predicate type="ParameterValueEqual"><parameter name="level" source="Session"/><target value="0"/></predicate>)", true, true, 0 },
        { R"(<predicate type="ParameterOutOfRange"><parameter name="missing"/><target min="1" max="2"/></predicate>)", false, false, 1 },
        { R"(<predicate type="ParameterOutOfRange"><parameter name="title"/><target min="1" max="2"/></predicate>)", false, false, 1 },
        { R"(<predicate type="ParameterOutOfRange"><parameter name="amp"/><target min="1" max="2"/></predicate>)", false, false, 1 },
    };

    for (const auto& c : cases)
    {
        // Cleared per case, so the count below covers the building and evaluation of this one
        // predicate.
        environment.clearLoggedErrors();
        const auto predicate = build (c.xml, c.withSession ? &session.get() : nullptr);
        ASSERT_NE (predicate, nullptr) << c.xml;
        EXPECT_EQ ((*predicate)(), c.expected) << c.xml;
        EXPECT_EQ (environment.getLoggedErrors().size(), c.errors) << c.xml;
    }
}

// A missing parameter or target child, or a type that is absent or unknown, gives null and a log
// entry. A list with a bad child is refused whole; leaving the child out would turn this AllOf
// into one that is true.
TEST_F (Predicates, MalformedElementsBuildNothingAndSayWhy)
{
    const char* const cases[] = {
        R"(<predicate type="ParameterInRange"><target min="1"/></predicate>)",
        R"(<predicate type="ParameterValueEqual"><parameter name="level"/></predicate>)",
        R"(<predicate type="parameterinrange"><parameter name="level"/><target/></predicate>)", // names match exactly
        R"(<predicate><parameter name="level"/><target/></predicate>)",
        // One bad child spoils its list.
        R"(<predicate type="AllOf"><predicate type="AllOf"/><predicate type="Sometimes"/></predicate>)",
    };
    for (const auto* xml : cases)
    {
        environment.clearLoggedErrors();
        EXPECT_EQ (build (xml), nullptr) << xml;
        EXPECT_FALSE (environment.getLoggedErrors().empty()) << xml;
    }
}

TEST_F (Predicates, DestroyedLeavesStopObserving)
{
    auto predicate = build (R"(<predicate type="ParameterValueEqual"><parameter name="level"/><target value="1"/></predicate>)");
    int calls = 0;
    predicate->setCallback ([&] { ++calls; });
    // The parameter set lives on, so a leaf still registered with it would be called after its
    // destruction by the change below.
    predicate.reset();
    unit.intParameter ("level").setValue (1);
    EXPECT_EQ (calls, 0);
}
