/*
 * Keeps one split parameter and its component parameters in step through rules read from XML. A
 * change of the split value runs applyRules, which asks each ParameterRules for the matching
 * component value and writes it. A change of a component runs componentChanged, which works back
 * to a split value and hands it to setSplitParameterValue. The flags updating_ and busy_ stop the
 * two directions from feeding each other. SplitParameterParser fills the rules, and ValueLinker
 * reuses the same machinery with its source as the split parameter and the decorated parameter as
 * the one component.
 */
#include <VxModel/SplitParameterDecorator.h>
#include <VxModel/XmlTags.h>

#include <VxCommon/Converter.h>

#include <cstdlib>

namespace model
{
namespace
{
using xml::quoted;

// Null for a value that does not hold an int, which callers use as the test for whether masks can
// be applied.
const NumericalParameterValue<int>* asInt (const ParameterValue& value)
{
    return dynamic_cast<const NumericalParameterValue<int>*> (&value);
}

/** A copy of the split value with the new bits (the split value is an int whenever masks are used). */
std::unique_ptr<ParameterValue> withBits (const ParameterValue& current, juce::uint32 bits)
{
    // Working on a clone leaves the live value alone until setSplitParameterValue writes the
    // result.
    auto result = current.clone();
    if (auto* number = dynamic_cast<NumericalParameterValue<int>*> (result.get()))
    {
        // The cast keeps the bit pattern: 0x80000000 becomes a negative int, and casting that back
        // to juce::uint32 gives 0x80000000 again.
        number->set ((int) bits);
        return result;
    }
    return {};
}

} // namespace

namespace decorator
{
//==============================================================================
SplitParameterDecorator::ParameterRules::ParameterRules (SplitParameterDecorator& splitter, std::shared_ptr<Parameter> component)
    : splitter_ (splitter), component_ (std::move (component))
{
    parameterObserver_.setFunction ([this] (const ParameterValueChangedEvent&)
                                    { return guardedCall (alive_, [this] { componentChanged(); }); });
    // Changes are reported from here on, before the parser has filled the tables; with empty
    // tables componentChanged finds nothing to write.
    component_->registerObserver (&parameterObserver_);
}

SplitParameterDecorator::ParameterRules::~ParameterRules() = default;

// Keeps the low 32 bits of the number: "0x10" gives 16 and "0x100000001" gives 1.
juce::uint32 SplitParameterDecorator::ParameterRules::parseMask (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.startsWith ("0x"))
        return (juce::uint32) std::strtoull (trimmed.toRawUTF8(), nullptr, 16);
    return (juce::uint32) vx::Converter::stringToUInt64 (trimmed);
}

// The kinds of rule are tried in a fixed order, bit-value, value, mask-value, and the first kind
// present decides alone. The result points into these rules and stays owned by them; null tells
// the caller to leave the component as it is.
const ParameterValue* SplitParameterDecorator::ParameterRules::getComponentValueFor (const ParameterValue& splitValue) const
{
    if (bitValue_.has_value())
    {
        auto* number = asInt (splitValue);
        if (number == nullptr)
            return nullptr;
        const auto bits = (juce::uint32) number->getValue();
        // Every bit of the mask must be set for the on value: with mask 0x6, split value 7 gives
        // on and split value 2 gives off.
        return (bits & bitValue_->mask) == bitValue_->mask ? bitValue_->on.get() : bitValue_->off.get();
    }

    if (! forwardValues_.empty())
    {
        const auto found = forwardValues_.find (splitValue);
        return found != forwardValues_.end() ? found->second.get() : defaultValue_.get();
    }

    if (! maskValues_.empty())
    {
        auto* number = asInt (splitValue);
        if (number == nullptr)
            return defaultValue_.get();
        const auto bits = (juce::uint32) number->getValue();
        // Entries are tried in document order, so a wide mask must stand before a narrower one it
        // contains: with 0x3 and then 0x1, split value 3 takes the first and 5 takes the second. A
        // zero mask would pass the plain bit test for every value, so it matches split value 0
        // alone.
        for (const auto& [mask, value] : maskValues_)
            if ((mask != 0 && (bits & mask) == mask) || (mask == 0 && bits == 0))
                return value.get();
        return defaultValue_.get();
    }

    return defaultValue_.get();
}

// Starts from the current split value, so that bits outside a mask rule survive. Null means that
// nothing is to be written: the split parameter is gone, no entry fits, or a mask rule meets a
// split value that is no int.
std::unique_ptr<ParameterValue> SplitParameterDecorator::ParameterRules::getSplitParameterValue() const
{
    auto split = splitter_.getParameter();
    if (split == nullptr)
        return {};

    const auto& current = split->getParameterValueReference();
    const auto& componentValue = component_->getParameterValueReference();

    if (bitValue_.has_value())
    {
        auto* number = asInt (current);
        if (number == nullptr)
            return {};
        auto bits = (juce::uint32) number->getValue();
        // With mask 0x2, split value 5 becomes 7 for the on value, and 7 becomes 5 for any other
        // component value.
        if (componentValue.equalsTo (*bitValue_->on))
            bits |= bitValue_->mask;
        else
            bits &= ~bitValue_->mask;
        return withBits (current, bits);
    }

    if (! reverseValues_.empty())
    {
        // A component value with no entry leaves the split value alone.
        const auto found = reverseValues_.find (componentValue);
        return found != reverseValues_.end() ? found->second->clone() : nullptr;
    }

    const auto found = maskLookup_.find (componentValue);
    auto* number = asInt (current);
    if (found == maskLookup_.end() || number == nullptr)
        return {};
    // The mask's bits join those already set: split value 1 with mask 0x4 gives 5.
    return withBits (current, (juce::uint32) number->getValue() | found->second);
}

void SplitParameterDecorator::ParameterRules::componentChanged()
{
    // busy_ is set while applyRules writes this component, so that write is not sent back as a new
    // change.
    if (busy_ || noTrigger_)
        return;

    // If the write below brings applyRules into action, it skips this component, which keeps the
    // value that started the change.
    const juce::ScopedValueSetter<bool> busy (busy_, true);
    const auto& value = component_->getParameterValueReference();

    // A trigger for the new value replaces the component's own reverse rules; the two are never
    // both applied.
    const auto trigger = triggers_.find (value);
    if (trigger != triggers_.end())
    {
        auto& triggered = *trigger->second;
        // A triggered parameter of the same splitter supplies the split value from its own present
        // value and its own rules.
        if (auto* rules = splitter_.findRules (&triggered))
        {
            if (auto splitValue = rules->getSplitParameterValue())
                splitter_.setSplitParameterValue (*splitValue);
        }
        else
        {
            // Outside this splitter there is no split value to work out, so the parameter's
            // observers are notified although its value was not written here.
            triggered.notifyObservers (ParameterValueChangedEvent { triggered });
        }
        return;
    }

    if (auto splitValue = getSplitParameterValue())
        splitter_.setSplitParameterValue (*splitValue);
}

//==============================================================================
SplitParameterDecorator::SplitParameterDecorator (std::weak_ptr<Parameter> splitParameter)
    : Decorator (std::move (splitParameter))
{
    splitParameterObserver_.setFunction ([this] (const ParameterValueChangedEvent&)
                                         { return guardedCall (alive_, [this] { applyRules(); }); });
    if (auto split = getParameter())
        split->registerObserver (&splitParameterObserver_);
}

SplitParameterDecorator::~SplitParameterDecorator() = default;

void SplitParameterDecorator::initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory)
{
    if (getParameter() == nullptr)
        return;

    // All components are built before any rules are parsed, so a trigger can name a component that
    // stands later in the element.
    for (auto* child : element.getChildIterator())
        if (xml::hasTagIgnoringCase (*child, "parameter"))
            builder.parseParameter (*child, factory);

    builder::SplitParameterParser parser (*this, builder, factory);
    for (auto* child : element.getChildIterator())
    {
        if (! xml::hasTagIgnoringCase (*child, "parameter"))
            continue;

        const auto name = child->getStringAttribute ("name");
        auto component = builder.getInitializationContext().getParameterReference (name);
        if (component == nullptr)
            ParameterSet::Builder::fail ("Parameter splitter component " + quoted (name) + " was not built");
        if (findRules (component.get()) == nullptr)
            addRules (parser.parseParameter (component, *child));
    }

    // Where a rule matches, the split parameter's value replaces the initial value of the
    // component.
    applyRules();
}

// Takes ownership. Null rules, or rules for a component that already has some, are dropped with
// false, which keeps one entry per component.
bool SplitParameterDecorator::addRules (std::unique_ptr<ParameterRules> rules)
{
    if (rules == nullptr || findRules (&rules->getComponent()) != nullptr)
        return false;
    rules_.push_back (std::move (rules));
    return true;
}

SplitParameterDecorator::ParameterRules* SplitParameterDecorator::findRules (const Parameter* component) const
{
    // Components are matched by address, not by name.
    for (auto& rules : rules_)
        if (rules->component_.get() == component)
            return rules.get();
    return nullptr;
}

void SplitParameterDecorator::applyRules()
{
    // A component write may lead back here; the run already under way then finishes the loop by
    // itself.
    if (updating_)
        return;
    const juce::ScopedValueSetter<bool> updating (updating_, true);

    auto split = getParameter();
    if (split == nullptr)
        return;

    for (auto& rules : rules_)
    {
        if (rules->busy_)
            continue;
        const juce::ScopedValueSetter<bool> busy (rules->busy_, true);
        // Null leaves this component untouched while the others still follow.
        if (auto* value = rules->getComponentValueFor (split->getParameterValueReference()))
            rules->component_->getParameterValueReference().set (*value);
    }
}

void SplitParameterDecorator::setSplitParameterValue (const ParameterValue& value)
{
    // Ignored while applyRules is handing out the split value, so a component being written cannot
    // change it halfway through.
    if (updating_)
        return;
    if (auto split = getParameter())
        split->getParameterValueReference().set (value);
}

//==============================================================================
ValueLinker::ValueLinker (std::weak_ptr<Parameter> parameter)
    : Decorator (std::move (parameter))
{
}

ValueLinker::~ValueLinker() = default;

void ValueLinker::initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory)
{
    auto linked = getParameter();
    if (linked == nullptr)
        return;

    const auto sourcePath = builder.getRealPath (element.getStringAttribute ("source-path"));
    auto source = builder.getInitializationContext().getParameterReference (sourcePath);
    if (source == nullptr)
        ParameterSet::Builder::fail ("Value linker source " + quoted (sourcePath) + " of parameter "
                                     + quoted (linked->getRootParameter().getName()) + " names no parameter");

    // The source takes the split role, so a value entry maps source to linked parameter, and its
    // reverse entry maps a change of the linked parameter back to the source.
    splitter_ = std::make_unique<SplitParameterDecorator> (source);
    builder::SplitParameterParser parser (*splitter_, builder, factory);
    // The rules stand directly in the decorator's own element, which is therefore parsed like a
    // component element.
    splitter_->addRules (parser.parseParameter (linked, element));
    splitter_->applyRules();
}
} // namespace decorator

//==============================================================================
namespace builder
{
using decorator::SplitParameterDecorator;

SplitParameterParser::SplitParameterParser (SplitParameterDecorator& splitter, ParameterSet::Builder& builder,
                                            ParameterFactory& factory)
    : splitter_ (splitter), builder_ (builder), factory_ (factory)
{
}

std::unique_ptr<ParameterValue> SplitParameterParser::componentValue (const Parameter& component, const juce::String& text) const
{
    // The parameter's present value does the parsing, so the text is read as that parameter's own
    // type: "off" for an int fails the build.
    auto parsed = component.getParameterValueReference().createFromString (text);
    if (parsed.second == nullptr)
        ParameterSet::Builder::fail ("Rule value " + quoted (text) + " for parameter "
                                     + quoted (component.getRootParameter().getName()) + ": "
                                     + parsed.first.getErrorMessage());
    return std::move (parsed.second);
}

std::unique_ptr<ParameterValue> SplitParameterParser::splitValue (const juce::String& text) const
{
    auto split = splitter_.getParameter();
    if (split == nullptr)
        ParameterSet::Builder::fail ("Rule value " + quoted (text) + " has no split parameter");
    return componentValue (*split, text);
}

// Reads no-trigger and the triggers before the value entries, because both decide whether a value
// entry also gets a reverse entry.
std::unique_ptr<SplitParameterDecorator::ParameterRules> SplitParameterParser::parseParameter (std::shared_ptr<Parameter> component,
                                                                                              const juce::XmlElement& element)
{
    auto rules = std::make_unique<SplitParameterDecorator::ParameterRules> (splitter_, component);
    const auto children = [&element] (const char* tag)
    {
        std::vector<const juce::XmlElement*> result;
        for (auto* child : element.getChildIterator())
            if (xml::hasTagIgnoringCase (*child, tag))
                result.push_back (child);
        return result;
    };

    rules->noTrigger_ = ! children ("no-trigger").empty();

    for (auto* trigger : children ("trigger"))
    {
        auto key = componentValue (*component, trigger->getStringAttribute ("destination"));
        const auto path = builder_.getRealPath (trigger->getStringAttribute ("parameter"));
        auto triggered = builder_.getInitializationContext().getParameterReference (path);
        if (triggered == nullptr)
            ParameterSet::Builder::fail ("Trigger parameter " + quoted (path) + " of parameter "
                                         + quoted (component->getRootParameter().getName()) + " names no parameter");
        // The first trigger for a destination value wins; later ones are dropped.
        if (rules->triggers_.find (*key) == rules->triggers_.end())
            rules->triggers_.emplace (std::move (key), std::move (triggered));
    }

    for (auto* value : children ("value"))
    {
        auto source = splitValue (value->getStringAttribute ("source"));
        auto destination = componentValue (*component, value->getStringAttribute ("destination"));

        // The first entry for a source wins here, and below the first source for a destination.
        // Entries 0 to 1, 1 to 2 and 2 to 1 all work forwards, while component value 1 leads back
        // to split value 0.
        if (rules->forwardValues_.find (*source) == rules->forwardValues_.end())
            rules->forwardValues_.emplace (source->clone(), destination->clone());

        // componentChanged takes the trigger branch first, so a destination with a trigger gets no
        // reverse entry.
        if (! rules->noTrigger_ && rules->triggers_.find (*destination) == rules->triggers_.end()
            && rules->reverseValues_.find (*destination) == rules->reverseValues_.end())
            rules->reverseValues_.emplace (std::move (destination), std::move (source));
    }

    for (auto* maskValue : children ("mask-value"))
    {
        const auto mask = SplitParameterDecorator::ParameterRules::parseMask (maskValue->getStringAttribute ("source"));
        auto destination = componentValue (*component, maskValue->getStringAttribute ("destination"));
        // Two masks may share a destination: both stay in maskValues_ for the forward search, but
        // the way back uses the first.
        if (rules->maskLookup_.find (*destination) == rules->maskLookup_.end())
            rules->maskLookup_.emplace (destination->clone(), mask);
        rules->maskValues_.emplace_back (mask, std::move (destination));
    }

    const auto bitValues = children ("bit-value");
    if (! bitValues.empty())
    {
        // Further bit-value elements are ignored.
        auto* bitValue = bitValues.front();
        SplitParameterDecorator::ParameterRules::BitValue bits;
        bits.mask = SplitParameterDecorator::ParameterRules::parseMask (bitValue->getStringAttribute ("source"));
        bits.on = componentValue (*component, bitValue->getStringAttribute ("on-destination"));
        bits.off = componentValue (*component, bitValue->getStringAttribute ("off-destination"));
        rules->bitValue_ = std::move (bits);
    }

    if (rules->usesMasks())
    {
        // Checked while building, so that a mask rule on a string parameter, say, fails with a
        // message instead of silently matching nothing later.
        auto split = splitter_.getParameter();
        if (split == nullptr || asInt (split->getParameterValueReference()) == nullptr)
            ParameterSet::Builder::fail ("Mask rules of parameter " + quoted (component->getRootParameter().getName())
                                         + " need an integer split parameter");
    }

    // With ignore-other-values the default stays null even if one is given, so a split value
    // without a match leaves the component alone.
    if (children ("ignore-other-values").empty())
    {
        const auto defaults = children ("default-value");
        if (! defaults.empty())
            rules->defaultValue_ = componentValue (*component, defaults.front()->getStringAttribute ("destination"));
    }

    juce::ignoreUnused (factory_);
    return rules;
}
} // namespace builder
} // namespace model
