/*
 * Builds yes-or-no conditions on integer parameters from XML elements and signals when a parameter
 * they depend on changes. The type attribute selects a builder: leaf builders pair a parameter
 * with a test, and list builders call buildPredicate again for their nested elements. Leaves
 * observe their parameter and lists pass on the signals of their children, so a change climbs to
 * the callback set on the outermost predicate. The callback carries no value, and its receiver
 * evaluates the predicate again. Malformed elements give null, while a parameter that cannot be
 * found gives a condition that stays false.
 */
#include <VxGUI/predicate/Predicate.h>

#include <VxGUI/layout/MockupXml.h>

#include <VxCommon/Logger.h>

namespace gui::predicate
{
namespace xml = gui::layout::xml;

namespace
{
/** What a leaf whose parameter cannot be found stands for: never true, never changing. */
class ConstantPredicate : public Predicate
{
public:
    explicit ConstantPredicate (bool value) : value_ (value) {}
    bool operator()() const override { return value_; }
    void setCallback (std::function<void()>) override {}

private:
    bool value_;
};

void logPredicateError (const juce::XmlElement& element, const juce::String& problem)
{
    common::Logger::instance().log (common::Logger::Error,
                                    "Predicate " + xml::quoted (element.getStringAttribute ("type")) + ": " + problem);
}
} // namespace

// The builders compare the type attribute with these names exactly, upper and lower case included,
// so changing one breaks the mockups that use it.
const juce::String XmlParameterRangePredicateBuilder::PredicateNames::ParameterInRange ("ParameterInRange");
const juce::String XmlParameterRangePredicateBuilder::PredicateNames::ParameterOutOfRange ("ParameterOutOfRange");
const juce::String XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueEqual ("ParameterValueEqual");
const juce::String XmlParameterValuePredicateBuilder::PredicateNames::ParameterValueNotEqual ("ParameterValueNotEqual");
const juce::String XmlPredicateListBuilder::PredicateNames::AllOf ("AllOf");
const juce::String XmlPredicateListBuilder::PredicateNames::AnyOf ("AnyOf");

//==============================================================================
ReducePredicateBase::ReducePredicateBase (std::vector<std::unique_ptr<Predicate>> predicates)
    : predicates_ (std::move (predicates))
{
    // The lambda reads callback_ when it runs, so the list's own callback may be set or replaced
    // later. It captures this, so the list must stay at its address, and it takes the place of any
    // callback a child had.
    for (auto& predicate : predicates_)
        predicate->setCallback ([this]
                                {
                                    if (callback_)
                                        callback_();
                                });
}

void ReducePredicateBase::setCallback (std::function<void()> callback)
{
    callback_ = std::move (callback);
}

bool AllOfPredicate::operator()() const
{
    // Stops at the first false child. An empty list is true.
    for (const auto& predicate : predicates_)
        if (! (*predicate)())
            return false;
    return true;
}

bool AnyOfPredicate::operator()() const
{
    // Stops at the first true child. An empty list is false.
    for (const auto& predicate : predicates_)
        if ((*predicate)())
            return true;
    return false;
}

// Observation starts with construction, though nothing is forwarded until a callback is set. The
// parameter has to outlive the predicate, which reads its value at each evaluation.
ParameterPredicateBase::ParameterPredicateBase (model::NumericalParameter<int>& parameter)
    : parameter_ (parameter),
      observer_ (parameter, [this] (const model::ParameterValueChangedEvent&) { parameterChanged(); })
{
}

void ParameterPredicateBase::setCallback (std::function<void()> callback)
{
    callback_ = std::move (callback);
}

void ParameterPredicateBase::parameterChanged()
{
    // Fires on each value change, even if the outcome stays the same: with a range of 1 to 5,
    // going from 2 to 3 still calls it.
    if (callback_)
        callback_();
}

ParameterFunctionPredicate::ParameterFunctionPredicate (model::NumericalParameter<int>& parameter,
                                                        std::function<bool (int)> test)
    : ParameterPredicateBase (parameter), test_ (std::move (test))
{
}

bool ParameterFunctionPredicate::operator()() const
{
    // The value is read afresh at each call, so the result cannot lag behind the parameter.
    return test_ (parameter_.getValue());
}

//==============================================================================
std::unique_ptr<XmlPredicateBuilder> XmlPredicateBuilder::createBuilder (const juce::XmlElement& element)
{
    return XmlPredicateBuilderFactory::instance().create (element.getStringAttribute ("type"));
}

std::unique_ptr<Predicate> XmlPredicateBuilder::buildPredicate (const Context& context)
{
    auto builder = createBuilder (context.element);
    // Covers a missing type attribute as well, which reads as an empty string.
    if (builder == nullptr)
    {
        logPredicateError (context.element, "unknown predicate type");
        return nullptr;
    }
    return builder->build (context);
}

// Looks up the parameter named by the element. Only a source of exactly "session" selects the
// session set; any other value, or none, selects the ordinary one. Each failure is logged and
// gives null.
model::NumericalParameter<int>* XmlParameterPredicateBuilderBase::getParameter (const Context& context)
{
    const auto name = context.element.getStringAttribute ("name");
    const bool fromSession = context.element.getStringAttribute ("source") == "session";
    const auto* set = fromSession ? context.sessionParameterSet : context.parameterSet;
    // Returns a null pointer, so that each check below can log and leave in one statement.
    const auto fail = [&] (const juce::String& problem)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "Parameter " + xml::quoted (name) + " of a mockup: " + problem);
        return nullptr;
    };

    if (set == nullptr)
        return fail (fromSession ? "there is no session parameter set" : "there is no parameter set");

    // Only a raw pointer leaves this method, so the set has to keep the parameter alive.
    const auto parameter = set->getParameter (name);
    if (parameter == nullptr)
        return fail ("there is no such parameter");
    auto* integer = dynamic_cast<model::NumericalParameter<int>*> (parameter.get());
    if (integer == nullptr)
        return fail ("it is not an integer parameter");
    return integer;
}

// Shared by the range and value builders, which differ only in the test they make from the target
// element. A missing child element gives null and so also fails an enclosing list, while an
// unknown parameter gives constant false and leaves the rest of the list working.
std::unique_ptr<Predicate> XmlParameterPredicateBuilderBase::buildLeaf (
    const Context& context, const std::function<std::function<bool (int)> (const juce::XmlElement&)>& makeTest)
{
    const auto* parameterElement = xml::findChild (context.element, "parameter");
    const auto* target = xml::findChild (context.element, "target");
    if (parameterElement == nullptr || target == nullptr)
    {
        logPredicateError (context.element, "a \"parameter\" and a \"target\" are needed");
        return nullptr;
    }

    // The context is rebuilt around the "parameter" child, as getParameter reads name and source
    // from the element it is given.
    auto* parameter = getParameter ({ *parameterElement, context.parameterSet, context.sessionParameterSet });
    // The negated types also get false here: "not equal" to a parameter that cannot be found is
    // not true.
    if (parameter == nullptr)
        return std::make_unique<ConstantPredicate> (false);
    // The target is read once, now. The test keeps plain numbers and does not refer to the XML
    // afterwards.
    return std::make_unique<ParameterFunctionPredicate> (*parameter, makeTest (*target));
}

std::unique_ptr<Predicate> XmlParameterRangePredicateBuilder::build (const Context& context)
{
    // One builder serves both types, so the type is read again to tell them apart.
    const bool inRange = context.element.getStringAttribute ("type") == PredicateNames::ParameterInRange;
    return buildLeaf (context,
                      [inRange] (const juce::XmlElement& target) -> std::function<bool (int)>
                      {
                          const auto min = xml::getInt (target, "min");
                          const auto max = xml::getInt (target, "max");
                          // Both limits belong to the range: with 2 and 5, the values 2 to 5 are
                          // inside, and 1 and 6 are outside. If min exceeds max, no value is
                          // inside and every value is outside.
                          if (inRange)
                              return [min, max] (int value) { return min <= value && value <= max; };
                          return [min, max] (int value) { return value < min || value > max; };
                      });
}

std::unique_ptr<Predicate> XmlParameterValuePredicateBuilder::build (const Context& context)
{
    const bool equal = context.element.getStringAttribute ("type") == PredicateNames::ParameterValueEqual;
    return buildLeaf (context,
                      [equal] (const juce::XmlElement& target) -> std::function<bool (int)>
                      {
                          const auto expected = xml::getInt (target, "value");
                          // Comparing with the flag flips the result for "not equal": with 3
                          // expected, the value 4 gives false == false, which is true, and the
                          // value 3 gives false.
                          return [equal, expected] (int value) { return (value == expected) == equal; };
                      });
}

std::unique_ptr<Predicate> XmlPredicateListBuilder::build (const Context& context)
{
    std::vector<std::unique_ptr<Predicate>> predicates;
    for (auto* child : context.element.getChildIterator())
    {
        // Text and other tags are skipped without a message. A nested predicate may itself be a
        // list, so conditions can be combined to any depth.
        if (child->isTextElement() || ! xml::hasTagIgnoringCase (*child, "predicate"))
            continue;
        auto predicate = buildPredicate ({ *child, context.parameterSet, context.sessionParameterSet });
        // One unusable child discards the whole list, because leaving it out would change what the
        // condition means.
        if (predicate == nullptr)
            return nullptr;
        predicates.push_back (std::move (predicate));
    }

    // Any type other than AllOf ends as AnyOf.
    if (context.element.getStringAttribute ("type") == PredicateNames::AllOf)
        return std::make_unique<AllOfPredicate> (std::move (predicates));
    return std::make_unique<AnyOfPredicate> (std::move (predicates));
}
} // namespace gui::predicate
