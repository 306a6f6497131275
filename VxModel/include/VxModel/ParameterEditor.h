#pragma once

#include <VxCommon/Factory.h>
#include <VxCommon/UserMessages.h>
#include <VxModel/Parameter.h>

#include <memory>
#include <utility>

namespace model
{
/** Turns one numeric parameter's value into display text and typed text back into a value.
    Initialize once with the parameter and the converter element's XML text. */
class ParameterEditor
{
public:
    virtual ~ParameterEditor() = default;

    virtual void initialize (Parameter& parameter, const juce::String& options);
    virtual juce::String convertForDisplay() const = 0;
    /** Sets the value from the text; the returned flag tells whether the text was read. */
    virtual bool setFromString (const juce::String& text) = 0;
    /** The widest text the editor can produce, in code points. */
    virtual int getMaximumCharCount() const = 0;

protected:
    /** The parameter as a number of kind T, or null when it is of another kind. */
    template <typename T>
    NumericalParameter<T>* numerical() const { return dynamic_cast<NumericalParameter<T>*> (parameter_); }

    /** The unit of the parameter's real (root) source. */
    juce::String getUnit() const;

    Parameter* parameter_ = nullptr;
};

/** Converts a bare value to display text and back. */
template <typename T>
class UIConverter
{
public:
    virtual ~UIConverter() = default;

    virtual void initialize (const juce::String& options) = 0;
    virtual juce::String convertForDisplay (T value) const = 0;
    /** (read, value) */
    virtual std::pair<bool, T> convertFromDisplay (const juce::String& text) const = 0;
};

class ParameterEditorFactory : public common::FactoryOfUnique<juce::String, ParameterEditor, ParameterEditorFactory>
{
};

class UIIntConverterFactory : public common::FactoryOfUnique<juce::String, UIConverter<int>, UIIntConverterFactory>
{
};

/** Displays an int parameter through the converter its root source names. */
class DefaultIntParameterEditor : public ParameterEditor
{
public:
    void initialize (Parameter& parameter, const juce::String& options) override;
    juce::String convertForDisplay() const override;
    bool setFromString (const juce::String& text) override;
    int getMaximumCharCount() const override;

private:
    std::unique_ptr<UIConverter<int>> converter_;
};

/** The value with two decimals (an int as a plain integer) and the unit. */
template <typename T>
class DefaultParameterEditor : public ParameterEditor
{
public:
    juce::String convertForDisplay() const override;
    /** Clamped into the range; unreadable text gives 0 before clamping. Always false. */
    bool setFromString (const juce::String& text) override;
    int getMaximumCharCount() const override;
};

/** Maps "value0".."value100" (the parameter's range by default) onto 0..100 %. */
class PercentParameterEditor : public ParameterEditor
{
public:
    void initialize (Parameter& parameter, const juce::String& options) override;
    juce::String convertForDisplay() const override;
    bool setFromString (const juce::String& text) override;
    int getMaximumCharCount() const override { return 5; }

private:
    int value0_ = 0;
    int value100_ = 100;
};

/** Maps the parameter's range, through its skew, onto 0..10 with its precision. */
template <typename T>
class ZeroToTenParameterEditor : public ParameterEditor
{
public:
    void initialize (Parameter& parameter, const juce::String& options) override;
    juce::String convertForDisplay() const override;
    bool setFromString (const juce::String& text) override;
    int getMaximumCharCount() const override;

private:
    T min_ = T (0);
    T max_ = T (10);
};

class PercentConverter : public UIConverter<int>
{
public:
    void initialize (const juce::String& options) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

private:
    int value0_ = 0;
    int value100_ = 100;
};

/** Shows an int value as the user message "<context>/Item<value>", where context is the
    "context" attribute of the options' root element. Typed text changes nothing. */
class UserMessageParameterEditor : public ParameterEditor
{
public:
    void initialize (Parameter& parameter, const juce::String& options) override;
    juce::String convertForDisplay() const override;
    /** Always false; the value is left alone. */
    bool setFromString (const juce::String& text) override;
    /** As DefaultParameterEditor<int>. */
    int getMaximumCharCount() const override;

private:
    common::UserMessageAccessor accessor_;
};

/** Shows a value as the user message "<context>/Item<value>"; reads nothing back. */
class UserMessageConverter : public UIConverter<int>
{
public:
    void initialize (const juce::String& options) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

private:
    common::UserMessageAccessor accessor_;
};

namespace editing
{
/** The nearest integer, ties to the even neighbour; kept within int, 0 for what is not a
    number. */
int roundHalfEven (double value);

/** Below the minimum gives the minimum, else above the maximum gives the maximum (so the
    minimum wins when the bounds are crossed). */
template <typename T>
T clampMinimumFirst (T value, T minimum, T maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

/** The root element's integer attribute read as atoi does; missingValue when there is no
    root element or no such attribute. */
int readIntAttribute (const juce::String& options, const juce::String& name, int missingValue);

/** The root element's text attribute; empty when there is no root element or no such
    attribute. */
juce::String readStringAttribute (const juce::String& options, const juce::String& name);

/** Registers the generic converters and editors under their names; first registration wins. */
void registerStandardEditors();
} // namespace editing
} // namespace model
