#pragma once

#include <VxModel/Decorator.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace model
{
namespace builder
{
class SplitParameterParser;
}

namespace decorator
{
/** "parameter-splitter": component parameters declared next to a packed "split" parameter
    (the decorated one), kept in step with it through value rules: value tables, masks and bit
    values. A change on either side is brought to the other within the same notification, and
    never loops back into the parameter that started it. */
class SplitParameterDecorator : public Decorator
{
public:
    /** How one component maps to and from the split value. */
    class ParameterRules
    {
    public:
        using ValueMap = std::map<std::unique_ptr<ParameterValue>, std::unique_ptr<ParameterValue>, ParameterValueLess>;

        struct BitValue
        {
            juce::uint32 mask = 0;
            std::unique_ptr<ParameterValue> on, off;
        };

        ParameterRules (SplitParameterDecorator& splitter, std::shared_ptr<Parameter> component);
        ~ParameterRules();

        ParameterRules (const ParameterRules&) = delete;
        ParameterRules& operator= (const ParameterRules&) = delete;

        /** The split value that this component's current value stands for, starting from the
            current split value; empty when the rules have none for it. */
        std::unique_ptr<ParameterValue> getSplitParameterValue() const;

        /** The component value that the split value stands for, or null (leave it as it is). */
        const ParameterValue* getComponentValueFor (const ParameterValue& splitValue) const;

        /** A mask text: hexadecimal after "0x", else decimal; the low 32 bits. */
        static juce::uint32 parseMask (const juce::String& text);

        Parameter& getComponent() const noexcept { return *component_; }
        bool usesMasks() const noexcept { return ! maskValues_.empty() || bitValue_.has_value(); }

    private:
        friend class SplitParameterDecorator;
        friend class model::builder::SplitParameterParser;

        void componentChanged();

        ParameterValueLess valueComparator_;
        SplitParameterDecorator& splitter_;
        ValueMap forwardValues_;
        ValueMap reverseValues_;
        std::map<std::unique_ptr<ParameterValue>, std::shared_ptr<Parameter>, ParameterValueLess> triggers_;
        std::shared_ptr<Parameter> component_;
        std::vector<std::pair<juce::uint32, std::unique_ptr<ParameterValue>>> maskValues_;
        std::map<std::unique_ptr<ParameterValue>, juce::uint32, ParameterValueLess> maskLookup_;
        std::optional<BitValue> bitValue_;
        common::DelayedCallObserverFunction<ParameterValueChangedEvent> parameterObserver_;
        bool busy_ = false;
        std::unique_ptr<ParameterValue> defaultValue_;
        bool noTrigger_ = false;
        std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
    };

    explicit SplitParameterDecorator (std::weak_ptr<Parameter> splitParameter);
    ~SplitParameterDecorator() override;

    void initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory) override;

    /** Brings every component that is not busy in line with the split value. */
    void applyRules();
    /** Writes the split parameter, unless rules are being applied. */
    void setSplitParameterValue (const ParameterValue& value);

    /** Adds a component's rules; a component that already has rules keeps the first. */
    bool addRules (std::unique_ptr<ParameterRules> rules);
    ParameterRules* findRules (const Parameter* component) const;
    const std::vector<std::unique_ptr<ParameterRules>>& getRules() const noexcept { return rules_; }

private:
    std::vector<std::unique_ptr<ParameterRules>> rules_; // in the order the components were declared
    common::DelayedCallObserverFunction<ParameterValueChangedEvent> splitParameterObserver_;
    bool updating_ = false;
};

/** "value-linker": binds the decorated parameter to a source parameter through the splitter's
    rules; the source plays the split parameter and the decorated one the only component. */
class ValueLinker : public Decorator
{
public:
    explicit ValueLinker (std::weak_ptr<Parameter> parameter);
    ~ValueLinker() override;

    void initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory) override;

private:
    std::unique_ptr<SplitParameterDecorator> splitter_;
};
} // namespace decorator

namespace builder
{
/** Reads one component's rule elements for one splitter. */
class SplitParameterParser
{
public:
    SplitParameterParser (decorator::SplitParameterDecorator& splitter, ParameterSet::Builder& builder, ParameterFactory& factory);

    std::unique_ptr<decorator::SplitParameterDecorator::ParameterRules> parseParameter (std::shared_ptr<Parameter> component,
                                                                                         const juce::XmlElement& element);

private:
    std::unique_ptr<ParameterValue> componentValue (const Parameter& component, const juce::String& text) const;
    std::unique_ptr<ParameterValue> splitValue (const juce::String& text) const;

    decorator::SplitParameterDecorator& splitter_;
    ParameterSet::Builder& builder_;
    ParameterFactory& factory_;
};
} // namespace builder
} // namespace model
