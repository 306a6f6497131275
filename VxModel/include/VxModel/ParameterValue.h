#pragma once

#include <JuceHeader.h>
#include <VxCommon/Interface.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace model
{
class Parameter;
class InitializationContext;

/** Outcome of parsing a text into a value: whether it parsed, and whether the value changed. */
using FromStringResult = std::pair<juce::Result, bool>;

/** The value object a parameter owns. It holds the value itself plus what editors need to
    know about it; it never clamps or rounds: limits, step and precision are information. */
class ParameterValue : public common::Interface
{
public:
    ParameterValue() = default;
    ~ParameterValue() override = default;
    ParameterValue& operator= (const ParameterValue&) = delete;

    /** A writable copy of the value fields that belongs to no parameter. */
    virtual std::unique_ptr<ParameterValue> clone() const = 0;
    virtual juce::String toString() const = 0;
    virtual FromStringResult fromString (const juce::String& text) = 0;
    /** Takes the other value's value; values of another class are ignored. */
    virtual void set (const ParameterValue& other) = 0;
    virtual bool equalsTo (const ParameterValue& other) const = 0;
    virtual bool lowerThan (const ParameterValue& other) const = 0;
    virtual void initialize (const juce::XmlElement& element, InitializationContext& context) = 0;

    /** A detached copy of this value parsed from the text: how rule texts of templates become
        values of the parameter's own kind. The pointer is empty when the text does not parse. */
    std::pair<juce::Result, std::unique_ptr<ParameterValue>> createFromString (const juce::String& text) const;

    Parameter* getOwner() const noexcept { return owner_; }
    void setOwner (Parameter* owner) noexcept { owner_ = owner; }
    bool isReadOnly() const noexcept { return readOnly_; }
    void setReadOnly (bool readOnly) noexcept { readOnly_ = readOnly; }

    /** The reading of a template flag such as "read-only": true when it begins with 1, t or y. */
    static bool parseFlag (const juce::String& text);

protected:
    /** Copies drop owner and read-only flag: a clone is a free, writable value. */
    ParameterValue (const ParameterValue&) noexcept {}

    /** Tells the owning parameter's observers that the value changed. */
    void notifyOwner();

private:
    Parameter* owner_ = nullptr;
    bool readOnly_ = false;
};

namespace detail
{
bool parseNumber (const juce::String& text, int& result);
// Real numbers: the parameters that editors of float and double values work on.
bool parseNumber (const juce::String& text, float& result);
bool parseNumber (const juce::String& text, double& result);
}

/** A number with its editing information. Only the int kind is used by the models. */
template <typename T>
class NumericalParameterValue : public ParameterValue
{
public:
    NumericalParameterValue() = default;
    NumericalParameterValue (const NumericalParameterValue&) = default;

    std::unique_ptr<ParameterValue> clone() const override
    {
        return std::unique_ptr<ParameterValue> (new NumericalParameterValue (*this));
    }

    juce::String toString() const override { return juce::String (value_); }

    FromStringResult fromString (const juce::String& text) override
    {
        T parsed {};
        if (! detail::parseNumber (text, parsed))
            return { juce::Result::fail ("Cannot convert " + text + " to numerical value"), false };

        const T old = value_;
        set (parsed);
        return { juce::Result::ok(), parsed != old };
    }

    void set (const ParameterValue& other) override
    {
        if (auto* number = dynamic_cast<const NumericalParameterValue*> (&other))
            set (number->getValue());
    }

    /** Stores the value and, when it differs and the value has an owner, notifies it. */
    virtual void set (T newValue)
    {
        if (newValue == value_)
            return;
        value_ = newValue;
        notifyOwner();
    }

    bool equalsTo (const ParameterValue& other) const override
    {
        auto* number = dynamic_cast<const NumericalParameterValue*> (&other);
        return number != nullptr && number->value_ == value_;
    }

    bool lowerThan (const ParameterValue& other) const override
    {
        auto* number = dynamic_cast<const NumericalParameterValue*> (&other);
        return number != nullptr && value_ < number->value_;
    }

    void initialize (const juce::XmlElement& element, InitializationContext&) override
    {
        // A missing limit reads as the empty text, whose failed conversion gives the largest int.
        minimum_ = parse (element.getStringAttribute ("min"));
        maximum_ = parse (element.getStringAttribute ("max"));

        if (element.hasAttribute ("default"))
            default_ = parse (element.getStringAttribute ("default"));
        else
            default_ = halfRange (minimum_, maximum_);

        set (element.hasAttribute ("value") ? parse (element.getStringAttribute ("value")) : default_);

        if (element.hasAttribute ("step"))
            step_ = parse (element.getStringAttribute ("step"));
        if (element.hasAttribute ("precision"))
            precision_ = (int) parse (element.getStringAttribute ("precision"));
        if (element.hasAttribute ("skewFactor"))
            skewFactor_ = parse (element.getStringAttribute ("skewFactor"));
        if (element.hasAttribute ("read-only"))
            setReadOnly (parseFlag (element.getStringAttribute ("read-only")));
    }

    T getValue() const noexcept { return value_; }
    T getStep() const noexcept { return step_; }
    T getSkewFactor() const noexcept { return skewFactor_; }
    int getPrecision() const noexcept { return precision_; }
    T getMin() const noexcept { return minimum_; }
    T getMax() const noexcept { return maximum_; }
    T getDefault() const noexcept { return default_; }

    // Editing information, filled by templates or by widgets that make their own parameters.
    void setStep (T step) noexcept { step_ = step; }
    void setSkewFactor (T skewFactor) noexcept { skewFactor_ = skewFactor; }
    void setPrecision (int precision) noexcept { precision_ = precision; }
    void setMin (T minimum) noexcept { minimum_ = minimum; }
    void setMax (T maximum) noexcept { maximum_ = maximum; }
    void setDefault (T defaultValue) noexcept { default_ = defaultValue; }

private:
    static T parse (const juce::String& text)
    {
        T result {};
        detail::parseNumber (text, result); // failures leave the converter's failure value
        return result;
    }

    /** Half the range in wrapping 32-bit arithmetic, not the midpoint: templates rely on it. */
    static T halfRange (T minimum, T maximum)
    {
        const auto difference = (std::int32_t) ((std::uint32_t) maximum - (std::uint32_t) minimum);
        return (T) (difference / 2);
    }

    // The smallest value, so that the first assignment always counts as a change.
    T value_ = std::numeric_limits<T>::lowest();
    T step_ = 1;
    T skewFactor_ = 1;
    int precision_ = 0;
    T minimum_ = 0;
    T maximum_ = 0;
    T default_ = 0;
};

/** A text value. */
class StringParameterValue : public ParameterValue
{
public:
    StringParameterValue() = default;
    StringParameterValue (const StringParameterValue&) = default;

    std::unique_ptr<ParameterValue> clone() const override;
    juce::String toString() const override { return value_; }
    FromStringResult fromString (const juce::String& text) override;
    void set (const ParameterValue& other) override;
    /** Stores the text and, when it differs and the value has an owner, notifies it. */
    virtual void set (const juce::String& newValue);
    bool equalsTo (const ParameterValue& other) const override;
    bool lowerThan (const ParameterValue& other) const override;
    void initialize (const juce::XmlElement& element, InitializationContext& context) override;

    const juce::String& getValue() const noexcept { return value_; }

private:
    juce::String value_;
};

/** Orders values of one kind for maps keyed by value (rule tables, view selectors). */
struct ParameterValueLess
{
    using is_transparent = void;

    bool operator() (const ParameterValue& a, const ParameterValue& b) const { return a.lowerThan (b); }
    bool operator() (const std::unique_ptr<ParameterValue>& a, const std::unique_ptr<ParameterValue>& b) const { return a->lowerThan (*b); }
    bool operator() (const std::unique_ptr<ParameterValue>& a, const ParameterValue& b) const { return a->lowerThan (b); }
    bool operator() (const ParameterValue& a, const std::unique_ptr<ParameterValue>& b) const { return a.lowerThan (*b); }
};
} // namespace model
