#pragma once

#include <VxModel/Parameter.h>

#include <VxCommon/Factory.h>

#include <JuceHeader.h>

#include <functional>
#include <map>

namespace gui
{
/** Sits between a knob-like widget and a numerical parameter: turns the parameter's value
    into a screen offset (the widget's position along its travel, 0 to the screen range N) and
    offsets chosen by the user back into values, and makes the widget's step moves.

    Editors never notify anyone: each write goes through the parameter's setValue, whose
    change event tells the widget to redraw. An editor over a parameter that is not a
    numerical parameter of its value type reads offset 0 and writes nothing. */
class ScreenOffsetParameterEditor
{
public:
    virtual ~ScreenOffsetParameterEditor() = default;

    /** Takes the parameter (which must outlive the editor) and the screen range. */
    virtual void initialize (model::Parameter& parameter, int screenRange);

    /** Writes the value that belongs to the offset. */
    virtual void setToValue (int screenOffset) = 0;
    virtual void setToNext() = 0;
    virtual void setToPrevious() = 0;
    /** Writes the default, clamped to the bounds. */
    virtual void setToDefault() = 0;
    /** The offset of the parameter's current value. */
    virtual int getScreenOffset() const = 0;

    int getScreenRange() const noexcept { return screenRange_; }
    model::Parameter* getParameter() const noexcept { return parameter_; }

protected:
    template <typename T>
    model::NumericalParameter<T>* numerical() const { return dynamic_cast<model::NumericalParameter<T>*> (parameter_); }

    /** The grid step moves of the default and fader editors (T: int, float or double):
        integers on the exact grid of the step, real numbers with a tolerance of a hundredth of
        a step, never past the bounds; a step of 0 moves by one. */
    template <typename T>
    void moveOnGrid (bool forwards);

    int screenRange_ = 1;
    model::Parameter* parameter_ = nullptr;
};

/** The registry of screen-offset editors by name. */
class ScreenOffsetParameterEditorFactory
    : public common::FactoryOfUnique<juce::String, ScreenOffsetParameterEditor, ScreenOffsetParameterEditorFactory>
{
};

/** Linear travel over the parameter's own bounds, bent by its skew factor; steps on the grid
    of the parameter's step. An empty range or a skew of 0 reads offset 0 and writes the
    minimum. */
template <typename T>
class DefaultScreenOffsetParameterEditor : public ScreenOffsetParameterEditor
{
public:
    void setToValue (int screenOffset) override;
    void setToNext() override;
    void setToPrevious() override;
    void setToDefault() override;
    int getScreenOffset() const override;
};

/** The base of the editors whose travel is a fixed piecewise-linear curve over the values
    0 to 107, precomputed in both directions when initialised. */
template <typename T>
class DictionaryScreenOffsetParameterEditor : public ScreenOffsetParameterEditor
{
public:
    /** Offsets outside 0..N write the value of the nearer end. */
    void setToValue (int screenOffset) override;
    void setToDefault() override;
    /** The value (rounded, and kept within 0..107) looked up. */
    int getScreenOffset() const override;

    const std::map<int, int>& getOffsetToValue() const noexcept { return offsetToValue_; }
    const std::map<int, int>& getValueToOffset() const noexcept { return valueToOffset_; }

    static constexpr int lowestValue = 0;
    static constexpr int highestValue = 107;

protected:
    /** One segment of the curve: values va..vb spread over offsets oa..ob (ob > oa). */
    void fillDictionaries (int va, int oa, int vb, int ob);

    /** The range to use: N, or 167 (logged) when N leaves some segment without offsets. */
    static int usableScreenRange (int screenRange, int smallest, const char* editorName);

    std::map<int, int> offsetToValue_;
    std::map<int, int> valueToOffset_;
};

/** The fader curve: value 59 at 28 %, 71 at 42 % and 83 at 56 % of the travel; grid steps. */
template <typename T>
class FaderScreenOffsetParameterEditor : public DictionaryScreenOffsetParameterEditor<T>
{
public:
    /** The smallest range whose every segment has offsets. */
    static constexpr int smallestScreenRange = 6;

    void initialize (model::Parameter& parameter, int screenRange) override;
    void setToNext() override;
    void setToPrevious() override;
};

/** The output-level curve: values 0..71 over the first 8 % of the travel, 71..83 up to one
    half, 83..107 over the upper half; steps of plus or minus one step. */
class OutputLevelScreenOffsetParameterEditor : public DictionaryScreenOffsetParameterEditor<int>
{
public:
    static constexpr int smallestScreenRange = 13;

    void initialize (model::Parameter& parameter, int screenRange) override;
    void setToNext() override;
    void setToPrevious() override;
};

namespace editors
{
/** The screen range of knobs and faders unless a mockup sets another. */
constexpr int defaultScreenRange = 167;

/** "INT", "FLOAT" or "DOUBLE": the C++ value type of a numerical parameter; empty for any
    other parameter. */
juce::String getValueTypeName (const model::Parameter& parameter);

/** prefix + the root source's type name in upper case when that name is registered;
    otherwise prefix + the parameter's value type name (the units' "pod_int" parameters are
    ints), with one warning per name. */
juce::String findDefaultEditorName (const juce::String& prefix, const model::Parameter& parameter,
                                    const std::function<bool (const juce::String&)>& isRegistered);

/** The default screen-offset editor of the parameter, from the registry
    ("DEFAULT_SCREEN_OFFSET_EDITOR_<TYPE>"); never null: with nothing registered it is made
    directly for the parameter's value type (an error is logged). Not initialised. */
std::unique_ptr<ScreenOffsetParameterEditor> createDefaultScreenOffsetEditor (const model::Parameter& parameter);

/** Registers the seven editors under their names; the first registration of a name wins. */
void registerScreenOffsetEditors();
} // namespace editors
} // namespace gui
