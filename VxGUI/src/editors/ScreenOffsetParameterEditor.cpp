/*
 * Translates between parameter values and positions along an on-screen control, and steps values
 * up and down. One kind of editor computes the position with a power curve; the other looks it up
 * in two tables built from straight segments by initialize(), which therefore has to come before
 * any conversion. Stepping works on the parameter's value, not on pixels. The functions at the end
 * pick an editor by parameter type from a factory that must have been filled beforehand, and fall
 * back to the power-curve editor for the value type.
 */
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/Logger.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <type_traits>

namespace gui
{
namespace
{
using model::editing::clampMinimumFirst;
using model::editing::roundHalfEven;

/** A value computed in double precision, made a T within the bounds: integers are truncated
    toward zero, a value that is not a number becomes the minimum. */
template <typename T>
T toBoundedValue (double value, T minimum, T maximum)
{
    // Comparisons with NaN are false, so without this test it would pass both bounds and reach the
    // cast, which is undefined for an integer T.
    if (std::isnan (value))
        return minimum;
    if (value < (double) minimum)
        return minimum;
    if (value > (double) maximum)
        return clampMinimumFirst (maximum, minimum, maximum);
    return (T) value; // within the bounds, so the conversion is defined
}

/** A step of 0 would divide by zero: it moves by one unit. */
template <typename T>
T usableStep (T step)
{
    return step == T (0) ? T (1) : step;
}

/** An integer quotient made a 32-bit integer without overflow. */
std::int64_t toInt32Range (double quotient)
{
    if (std::isnan (quotient))
        return 0;
    // Limited while still a double, because converting a double beyond the integer's range is
    // undefined. The type is 64 bits wide so that the callers can go on calculating with it.
    return (std::int64_t) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), quotient);
}

/** The next and previous grid points of a value for a step, as the default and fader editors
    step: integers on the exact grid, real numbers with a tolerance of a hundredth of a step
    so that a value just below a grid point counts as on it. */
template <typename T>
T nextOnGrid (T value, T step, T maximum)
{
    step = usableStep (step);
    if constexpr (std::is_same_v<T, int>)
    {
        // The grid starts at 0, not at the parameter's minimum. With step 5, both 5 and 7 have the
        // quotient 1 and move to 10. The 64-bit product cannot overflow near the end of int, so
        // the maximum is compared with the true next point.
        const auto q = (std::int64_t) std::floor ((double) value / (double) step);
        const auto next = q * step + step;
        return next > (std::int64_t) maximum ? maximum : (int) next;
    }
    else
    {
        // With step 0.5 and value 0.499, (0.499 + 0.005) / 0.5 is 1.008, so the value counts as
        // 0.5 and moves to 1.0. Without the tolerance the quotient 0.998 would round down to 0 and
        // the value would only creep to 0.5.
        const auto q = toInt32Range (std::floor ((value + T (0.01) * step) / step));
        const T next = (T) q * step + step;
        return next > maximum ? maximum : next;
    }
}

template <typename T>
T previousOnGrid (T value, T step, T minimum)
{
    step = usableStep (step);
    if constexpr (std::is_same_v<T, int>)
    {
        // Rounding up first mirrors nextOnGrid(): 7 with step 5 has the quotient 2, which stands
        // for 10, and goes to 5. The value 10 goes to 5 as well.
        const auto q = (std::int64_t) std::ceil ((double) value / (double) step);
        const auto previous = q * step - step;
        return previous < (std::int64_t) minimum ? minimum : (int) previous;
    }
    else
    {
        // Here the tolerance is subtracted: 0.501 with step 0.5 gives 0.992, rounded up to 1, and
        // goes to 0 instead of stopping at 0.5.
        const auto q = toInt32Range (std::ceil ((value - T (0.01) * step) / step));
        const T previous = (T) q * step - step;
        return previous < minimum ? minimum : previous;
    }
}

template <typename T>
void writeDefault (model::NumericalParameter<T>* parameter)
{
    // Null is accepted so that callers can hand over the result of numerical() directly. The
    // default passes through the clamp too, so one declared outside the bounds is not written
    // unchanged.
    if (parameter != nullptr)
        parameter->setValue (clampMinimumFirst (parameter->getDefault(), parameter->getMin(), parameter->getMax()));
}
} // namespace

void ScreenOffsetParameterEditor::initialize (model::Parameter& parameter, int screenRange)
{
    // Holds the parameter's address, so the parameter has to outlive the use of this editor. A
    // further call binds the editor to another parameter.
    parameter_ = &parameter;
    screenRange_ = screenRange;
}

template <typename T>
void ScreenOffsetParameterEditor::moveOnGrid (bool forwards)
{
    // A null from numerical() means nothing is written. Only the limit in the direction of travel
    // is applied: the maximum forwards, the minimum backwards.
    if (auto* parameter = numerical<T>())
        parameter->setValue (forwards ? nextOnGrid (parameter->getValue(), parameter->getStep(), parameter->getMax())
                                      : previousOnGrid (parameter->getValue(), parameter->getStep(), parameter->getMin()));
}

// The template's body is in this source file, so these instantiations are what other files link
// against; a further value type needs its own line.
template void ScreenOffsetParameterEditor::moveOnGrid<int> (bool);
template void ScreenOffsetParameterEditor::moveOnGrid<float> (bool);
template void ScreenOffsetParameterEditor::moveOnGrid<double> (bool);

//==============================================================================
template <typename T>
int DefaultScreenOffsetParameterEditor<T>::getScreenOffset() const
{
    const auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return 0;
    const auto minimum = (double) parameter->getMin();
    const auto range = (double) parameter->getMax() - minimum;
    const auto skew = (double) parameter->getSkewFactor();
    // A range of 0 would be a divisor below, and a skew of 0 could not be inverted by
    // setToValue(). Both cases report offset 0, in step with the minimum that setToValue() writes
    // for them.
    if (range == 0.0 || skew == 0.0)
        return 0;

    // The normalised position is raised to the skew. For bounds 0 to 10, value 2.5, skew 0.5 and a
    // screen range of 100, 0.25 to the power 0.5 is 0.5, which gives offset 50.
    const auto p = std::pow (((double) parameter->getValue() - minimum) / range, skew);
    return roundHalfEven (p * range * ((double) this->screenRange_ / range));
}

template <typename T>
void DefaultScreenOffsetParameterEditor<T>::setToValue (int screenOffset)
{
    auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return;
    const auto minimum = parameter->getMin();
    const auto maximum = parameter->getMax();
    const auto range = (double) maximum - (double) minimum;
    const auto skew = (double) parameter->getSkewFactor();
    // Equals screenRange_ up to rounding. With a range of 0 it becomes NaN, which the test of
    // range below discards; a screen range of 0 makes it 0, and the same test keeps it from being
    // a divisor.
    const auto travel = ((double) this->screenRange_ / range) * range;
    if (range == 0.0 || skew == 0.0 || travel == 0.0)
    {
        parameter->setValue (minimum);
        return;
    }

    // The inverse of getScreenOffset(): offset 50 of 100 with skew 0.5 gives 0.5 squared, 0.25,
    // and for bounds 0 to 10 the value 2.5. With a positive skew, offsets past the end come out
    // above the maximum and are brought back by toBoundedValue(). A negative offset under a
    // fractional exponent such as 2.5 gives NaN, which becomes the minimum.
    const auto t = (double) screenOffset / travel;
    const auto value = std::pow (t, 1.0 / skew) * range + (double) minimum;
    // Rounded to float first, so the bounds are compared with the very number that will be stored.
    if constexpr (std::is_same_v<T, float>)
        parameter->setValue (toBoundedValue<T> ((double) (float) value, minimum, maximum));
    else
        parameter->setValue (toBoundedValue<T> (value, minimum, maximum));
}

template <typename T>
void DefaultScreenOffsetParameterEditor<T>::setToNext()
{
    this->template moveOnGrid<T> (true);
}

template <typename T>
void DefaultScreenOffsetParameterEditor<T>::setToPrevious()
{
    this->template moveOnGrid<T> (false);
}

template <typename T>
void DefaultScreenOffsetParameterEditor<T>::setToDefault()
{
    writeDefault (this->template numerical<T>());
}

template class DefaultScreenOffsetParameterEditor<int>;
template class DefaultScreenOffsetParameterEditor<float>;
template class DefaultScreenOffsetParameterEditor<double>;

//==============================================================================
template <typename T>
void DictionaryScreenOffsetParameterEditor<T>::fillDictionaries (int va, int oa, int vb, int ob)
{
    // k is the number of value units per pixel, so ob must lie above oa. Both tables include the
    // ends and truncate. From 71 to 83 over offsets 42 to 56, k is about 0.857: value 72 maps to
    // 43.17 and is stored as 43, while offset 43 maps to 71.86 and is stored as 71. The tables are
    // therefore not exact inverses.
    const auto k = (double) (vb - va) / (double) (ob - oa);
    for (int v = va; v <= vb; ++v)
        valueToOffset_[v] = (int) ((double) (v - va) / k + oa);
    for (int o = oa; o <= ob; ++o)
        offsetToValue_[o] = (int) ((double) (o - oa) * k + va);
}

template <typename T>
int DictionaryScreenOffsetParameterEditor<T>::usableScreenRange (int screenRange, int smallest, const char* editorName)
{
    // In too small a range the truncated breakpoints coincide, and fillDictionaries() divides by
    // their distance: 28 * n / 100 is 0 for n from 0 to 3. Callers must go on with the returned
    // range, not the requested one.
    if (screenRange >= smallest)
        return screenRange;
    common::Logger::instance().log (common::Logger::Warning,
                                    juce::String (editorName) + "::initialize: screen range " + juce::String (screenRange)
                                        + " is below " + juce::String (smallest) + ", "
                                        + juce::String (editors::defaultScreenRange) + " is used");
    return editors::defaultScreenRange;
}

template <typename T>
void DictionaryScreenOffsetParameterEditor<T>::setToValue (int screenOffset)
{
    auto* parameter = this->template numerical<T>();
    if (parameter == nullptr || offsetToValue_.empty())
        return;
    // The filled tables cover every offset from 0 to screenRange_, so a position past either end
    // takes the value of that end.
    const auto offset = juce::jlimit (0, this->screenRange_, screenOffset);
    const auto found = offsetToValue_.find (offset);
    if (found != offsetToValue_.end())
        parameter->setValue ((T) found->second);
}

template <typename T>
void DictionaryScreenOffsetParameterEditor<T>::setToDefault()
{
    writeDefault (this->template numerical<T>());
}

template <typename T>
int DictionaryScreenOffsetParameterEditor<T>::getScreenOffset() const
{
    const auto* parameter = this->template numerical<T>();
    if (parameter == nullptr || valueToOffset_.empty())
        return 0;
    int value = 0;
    // The table's keys are whole numbers, so a real value is rounded to one before the lookup, and
    // the position moves in jumps between them.
    if constexpr (std::is_same_v<T, int>)
        value = parameter->getValue();
    else
        value = roundHalfEven ((double) parameter->getValue());
    const auto found = valueToOffset_.find (juce::jlimit (lowestValue, highestValue, value));
    return found != valueToOffset_.end() ? found->second : 0;
}

template class DictionaryScreenOffsetParameterEditor<int>;
template class DictionaryScreenOffsetParameterEditor<float>;
template class DictionaryScreenOffsetParameterEditor<double>;

//==============================================================================
template <typename T>
void FaderScreenOffsetParameterEditor<T>::initialize (model::Parameter& parameter, int screenRange)
{
    const auto n = this->usableScreenRange (screenRange, smallestScreenRange, "FaderScreenOffsetParameterEditor");
    // Passes n, not screenRange: setToValue() clamps to the stored range, which has to be the one
    // the tables are filled for.
    ScreenOffsetParameterEditor::initialize (parameter, n);
    // Without clearing, a second call with a smaller range would leave entries beyond the new end.
    this->offsetToValue_.clear();
    this->valueToOffset_.clear();
    // Later segments overwrite the entries they share with earlier ones at the breakpoints.
    this->fillDictionaries (83, 56 * n / 100, 107, n);
    // With n = 200 the breakpoints are 59 at offset 56, 71 at 84, 83 at 112 and 107 at 200, so the
    // top 24 units get 88 pixels and the bottom 59 units only 56. Since the entries are truncated,
    // reordering the calls could shift a breakpoint by one.
    this->fillDictionaries (71, 42 * n / 100, 83, 56 * n / 100);
    this->fillDictionaries (59, 28 * n / 100, 71, 42 * n / 100);
    this->fillDictionaries (0, 0, 59, 28 * n / 100);
}

template <typename T>
void FaderScreenOffsetParameterEditor<T>::setToNext()
{
    // Goes by the parameter's own step and bypasses the tables, so one step may cover several
    // pixels or none.
    this->template moveOnGrid<T> (true);
}

template <typename T>
void FaderScreenOffsetParameterEditor<T>::setToPrevious()
{
    this->template moveOnGrid<T> (false);
}

template class FaderScreenOffsetParameterEditor<int>;
template class FaderScreenOffsetParameterEditor<float>;
template class FaderScreenOffsetParameterEditor<double>;

//==============================================================================
void OutputLevelScreenOffsetParameterEditor::initialize (model::Parameter& parameter, int screenRange)
{
    const auto n = usableScreenRange (screenRange, smallestScreenRange, "OutputLevelScreenOffsetParameterEditor");
    ScreenOffsetParameterEditor::initialize (parameter, n);
    offsetToValue_.clear();
    valueToOffset_.clear();
    // With n = 200, value 71 sits at offset 16, 83 at 100 and 107 at 200: the top 24 units take
    // half of the travel. The lowest segment needs n to be at least 13, since 8 * 12 / 100 is 0.
    fillDictionaries (83, n / 2, 107, n);
    fillDictionaries (71, 8 * n / 100, 83, n / 2);
    fillDictionaries (0, 0, 71, 8 * n / 100);
}

void OutputLevelScreenOffsetParameterEditor::setToNext()
{
    if (auto* parameter = numerical<int>())
    {
        // Adds the step to the value itself instead of going to a grid point: 7 with step 5
        // becomes 12, where nextOnGrid() gives 10. The 64-bit sum cannot overflow before it is
        // compared with the maximum. A step of 0 leaves the value where it is.
        const auto next = (std::int64_t) parameter->getValue() + parameter->getStep();
        parameter->setValue (next > parameter->getMax() ? parameter->getMax() : (int) next);
    }
}

void OutputLevelScreenOffsetParameterEditor::setToPrevious()
{
    if (auto* parameter = numerical<int>())
    {
        // Off the grid as well: 7 with step 5 becomes 2, or the minimum if that is higher.
        const auto previous = (std::int64_t) parameter->getValue() - parameter->getStep();
        parameter->setValue (previous < parameter->getMin() ? parameter->getMin() : (int) previous);
    }
}

//==============================================================================
namespace editors
{
juce::String getValueTypeName (const model::Parameter& parameter)
{
    // Goes by the C++ class. The names are the suffixes of the keys in
    // registerScreenOffsetEditors(), so both have to change together. Other classes give an empty
    // string.
    if (dynamic_cast<const model::NumericalParameter<int>*> (&parameter) != nullptr)
        return "INT";
    if (dynamic_cast<const model::NumericalParameter<float>*> (&parameter) != nullptr)
        return "FLOAT";
    if (dynamic_cast<const model::NumericalParameter<double>*> (&parameter) != nullptr)
        return "DOUBLE";
    return {};
}

juce::String findDefaultEditorName (const juce::String& prefix, const model::Parameter& parameter,
                                    const std::function<bool (const juce::String&)>& isRegistered)
{
    // The specific editor wins: a root type "gain" is looked up as the prefix followed by GAIN.
    // The fallback uses the value type of the parameter itself and is returned without a check
    // that it is registered, so the caller has to handle a failed creation.
    const auto byType = prefix + parameter.getRootParameter().getType().toUpperCase();
    if (isRegistered (byType))
        return byType;

    const auto byValueType = prefix + getValueTypeName (parameter);
    // Remembers the missing names for the whole run, so each is logged once, however many
    // parameters ask for it.
    static std::set<juce::String> warned; // message thread only
    if (warned.insert (byType).second)
        common::Logger::instance().log (common::Logger::Warning,
                                        "editors::findDefaultEditorName: no editor " + byType + ", " + byValueType + " is used");
    return byValueType;
}

std::unique_ptr<ScreenOffsetParameterEditor> createDefaultScreenOffsetEditor (const model::Parameter& parameter)
{
    const auto& factory = ScreenOffsetParameterEditorFactory::instance();
    const auto name = findDefaultEditorName ("DEFAULT_SCREEN_OFFSET_EDITOR_", parameter,
                                             [&factory] (const juce::String& key) { return factory.isRegistered (key); });
    // The result is never null: if the factory has nothing under the name, an editor is
    // constructed directly below. It is returned uninitialised, so the caller must call
    // initialize() before using it.
    if (auto editor = factory.create (name))
        return editor;

    common::Logger::instance().log (common::Logger::Error,
                                    "editors::createDefaultScreenOffsetEditor: no editor " + name + " is registered");
    const auto valueType = getValueTypeName (parameter);
    if (valueType == "FLOAT")
        return std::make_unique<DefaultScreenOffsetParameterEditor<float>>();
    if (valueType == "DOUBLE")
        return std::make_unique<DefaultScreenOffsetParameterEditor<double>>();
    // Also reached with an empty type name, that is, for a parameter that is not numerical.
    return std::make_unique<DefaultScreenOffsetParameterEditor<int>>();
}

void registerScreenOffsetEditors()
{
    // Has to run before createDefaultScreenOffsetEditor(), which otherwise finds no name and logs
    // an error. The default and fader keys are a prefix plus a suffix from getValueTypeName(); the
    // output key has no such suffix.
    auto& factory = ScreenOffsetParameterEditorFactory::instance();
    factory.registerBuilderClass<DefaultScreenOffsetParameterEditor<int>> ("DEFAULT_SCREEN_OFFSET_EDITOR_INT");
    factory.registerBuilderClass<DefaultScreenOffsetParameterEditor<float>> ("DEFAULT_SCREEN_OFFSET_EDITOR_FLOAT");
    factory.registerBuilderClass<DefaultScreenOffsetParameterEditor<double>> ("DEFAULT_SCREEN_OFFSET_EDITOR_DOUBLE");
    factory.registerBuilderClass<FaderScreenOffsetParameterEditor<int>> ("FADER_SCREEN_OFFSET_EDITOR_INT");
    factory.registerBuilderClass<FaderScreenOffsetParameterEditor<float>> ("FADER_SCREEN_OFFSET_EDITOR_FLOAT");
    factory.registerBuilderClass<FaderScreenOffsetParameterEditor<double>> ("FADER_SCREEN_OFFSET_EDITOR_DOUBLE");
    factory.registerBuilderClass<OutputLevelScreenOffsetParameterEditor> ("OUTPUT_SCREEN_OFFSET_EDITOR");
}
} // namespace editors
} // namespace gui
