#pragma once

#include <VxGUI/FlexConstraintProvider.h>
#include <VxGUI/ListedValues.h>

#include <VxModel/Parameter.h>

#include <VxCommon/SafeASyncCaller.h>

#include <JuceHeader.h>

#include <map>

namespace gui
{
/** The small editors of generated parameter panels. Each binds to one parameter (which must
    outlive it), shows its value, follows every change and writes the user's input back with
    the parameter's setValue. Texts (label, tooltip, unit, converter) are read on the source
    parameter, the real one at the end of a view chain; changes are observed on the parameter
    given. The editable editors update their widget on a later turn of the message loop, so a
    burst of changes is shown once and nothing runs after the editor is gone; the read-only
    ones update at once. Message thread only. */

/** An on/off toggle over a boolean parameter, or an integer one read as "equals 1". Updating
    the toggle from the parameter clicks it, so the value is written back once. */
class BooleanGenericParameterEditor : public juce::Component, public FlexConstraintProvider
{
public:
    explicit BooleanGenericParameterEditor (model::Parameter& parameter);
    ~BooleanGenericParameterEditor() override;

    /** Posts the toggle update. */
    void parameterChanged();

    juce::ToggleButton& getToggle() noexcept { return toggle_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 2.0f; }

private:
    void clicked();
    bool parameterState() const;

    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::ToggleButton toggle_;
    model::Parameter& parameter_;
    common::SafeASyncCaller asyncCaller_;
};

/** A drop-down list of an integer parameter's values as its display converter names them
    (values the converter gives no text are left out). */
class IntChoiceGenericParameterEditor : public juce::Component, public FlexConstraintProvider
{
public:
    /** Values examined at most: a range wider than this lists its first values only. */
    static constexpr int maximumValueCount = maximumListedValues;

    explicit IntChoiceGenericParameterEditor (model::Parameter& parameter);
    ~IntChoiceGenericParameterEditor() override;

    void parameterChanged();

    juce::ComboBox& getComboBox() noexcept { return comboBox_; }
    const std::map<int, int>& getValueToItem() const noexcept { return valueToItem_; }
    const std::map<int, int>& getItemToValue() const noexcept { return itemToValue_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 1.0f; }

private:
    void select();
    void comboBoxChanged();

    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::ComboBox comboBox_;
    model::NumericalParameter<int>* parameter_;
    common::SafeASyncCaller asyncCaller_;
    std::map<int, int> valueToItem_;
    std::map<int, int> itemToValue_;
};

/** A drop-down list of a string parameter's choices, read from its converter element:
    <converter type="string-choice"><item><label>A</label><value>a</value></item>...</converter>.
    Items without a label or a value are left out. */
class StringChoiceGenericParameterEditor : public juce::Component, public FlexConstraintProvider
{
public:
    explicit StringChoiceGenericParameterEditor (model::Parameter& parameter);
    ~StringChoiceGenericParameterEditor() override;

    void parameterChanged();

    juce::ComboBox& getComboBox() noexcept { return comboBox_; }
    const std::map<int, juce::String>& getItemToValue() const noexcept { return itemToValue_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 1.0f; }

private:
    void select();
    void comboBoxChanged();

    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::ComboBox comboBox_;
    model::StringParameter* parameter_;
    common::SafeASyncCaller asyncCaller_;
    std::map<int, juce::String> itemToValue_;
};

/** A text field over a string parameter; the text is written when the field loses the
    keyboard focus (the return key alone writes nothing). */
class StringGenericParameterEditor : public juce::Component, public FlexConstraintProvider
{
public:
    explicit StringGenericParameterEditor (model::Parameter& parameter);
    ~StringGenericParameterEditor() override;

    void parameterChanged();

    juce::TextEditor& getTextEditor() noexcept { return textEditor_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 1.0f; }

private:
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::TextEditor textEditor_;
    model::StringParameter* parameter_;
    common::SafeASyncCaller asyncCaller_;
};

/** A string parameter's value, with a space and the unit when there is one. */
class ReadOnlyStringComponent : public juce::Component, public FlexConstraintProvider
{
public:
    explicit ReadOnlyStringComponent (model::Parameter& parameter);
    ~ReadOnlyStringComponent() override;

    juce::Label& getLabel() noexcept { return label_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 2.0f; }

private:
    void update();

    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::Label label_;
    model::StringParameter* parameter_;
};

/** A number parameter's value in fixed notation with its precision (an integer plainly), a
    space and the unit (the space also without a unit). */
template <typename T>
class ReadOnlyNumericalParameterEditor : public juce::Component, public FlexConstraintProvider
{
public:
    explicit ReadOnlyNumericalParameterEditor (model::Parameter& parameter);
    ~ReadOnlyNumericalParameterEditor() override;

    /** Rewrites the label at once. */
    void parameterChanged();

    juce::Label& getLabel() noexcept { return label_; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    float getFlexGrowValue() const override { return 2.0f; }

    /** The text shown for a value. */
    static juce::String format (T value, int precision, const juce::String& unit);

private:
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    juce::Label label_;
    model::NumericalParameter<T>* parameter_;
};

extern template class ReadOnlyNumericalParameterEditor<int>;
extern template class ReadOnlyNumericalParameterEditor<float>;
extern template class ReadOnlyNumericalParameterEditor<double>;
} // namespace gui
