/*
 * Translates parameter values to the text a user sees and back. An editor is tied to a parameter
 * by initialize, which also reads its XML options, and the other methods cope with a parameter
 * that is absent or of another numeric type. DefaultIntParameterEditor leaves the text itself to a
 * converter chosen by the root parameter's converter type, while the other editors do their own
 * arithmetic. Editors and converters are created by name from two factories, which
 * registerStandardEditors must have filled first.
 */
#include <VxModel/ParameterEditor.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace model
{
namespace editing
{
// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
// gives 0, and larger magnitudes are held at 2147483647 or its negative, since converting an
// out-of-range double to int is undefined.
int roundHalfEven (double value)
{
    if (std::isnan (value))
        return 0;
    const auto limit = static_cast<double> (std::numeric_limits<int>::max());
    return static_cast<int> (std::nearbyint (juce::jlimit (-limit, limit, value)));
}

std::unique_ptr<juce::XmlElement> parseOptions (const juce::String& options)
{
    // Options are often empty or absent: not worth a log line.
    return common::GuardedXml::parse (options, common::GuardedXml::Options ("editor options").withoutLog());
}

// missingValue covers only options that do not parse or lack the attribute. An attribute that is
// present but not numeric reads as 0, and "12px" reads as 12, as atoi stops at the first unfit
// character.
int readIntAttribute (const juce::String& options, const juce::String& name, int missingValue)
{
    const auto element = parseOptions (options);
    if (element == nullptr || ! element->hasAttribute (name))
        return missingValue;
    return std::atoi (element->getStringAttribute (name).toRawUTF8());
}

juce::String readStringAttribute (const juce::String& options, const juce::String& name)
{
    const auto element = parseOptions (options);
    return element != nullptr ? element->getStringAttribute (name) : juce::String();
}

namespace
{
// Marks an absent option, so an option that spells out this very number is taken as absent too.
constexpr int missingAttribute = -999;

template <typename T>
juce::String fixed (T value, int decimals)
{
    std::ostringstream stream;
    // Keeps the decimal point a point whatever the global locale is. With 2 decimals 3.14159
    // becomes "3.14"; an int is printed without decimals, as std::fixed does not affect it.
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (juce::jmax (0, decimals)) << value;
    return juce::String (stream.str());
}

// Gives the three converter functions one name, so that template code can choose by type.
template <typename T>
T parse (const juce::String& text, bool& ok);

template <>
int parse<int> (const juce::String& text, bool& ok) { return vx::Converter::stringToInt (text, ok); }
template <>
float parse<float> (const juce::String& text, bool& ok) { return vx::Converter::stringToFloat (text, ok); }
template <>
double parse<double> (const juce::String& text, bool& ok) { return vx::Converter::stringToDouble (text, ok); }

// Counts characters, not UTF-8 bytes, so a unit such as "°" counts as one.
int codePoints (const juce::String& text) { return text.length(); }

/** Percent of v between value0 and value100, as the display shows it; 0 for an empty range. */
int percentOf (int value, int value0, int value100)
{
    if (value100 == value0)
        return 0;
    // For 5 in 0 to 20 this is 500 / 20 = 25. A reversed range works too: with value0 20 and
    // value100 0, the same 5 gives -1500 / -20 = 75.
    const auto q = static_cast<float> ((value - value0) * 100) / static_cast<float> (value100 - value0);
    return roundHalfEven (q);
}

// Inverse of percentOf, up to rounding: 50 percent of 10 to 15 is 2.5, rounded to 2, so 12, which
// then displays as 40. The percentage is not limited, so 150 percent of 10 to 20 gives 25.
int valueOfPercent (int percent, int value0, int value100)
{
    return roundHalfEven (static_cast<float> ((value100 - value0) * percent) / 100.0) + value0;
}
} // namespace
} // namespace editing

using namespace editing;

void ParameterEditor::initialize (Parameter& parameter, const juce::String&)
{
    parameter_ = &parameter;
}

juce::String ParameterEditor::getUnit() const
{
    // Taken from the root, because a view is built without a unit of its own.
    return parameter_ != nullptr ? parameter_->getRootParameter().getUnit() : juce::String();
}

//==============================================================================
void DefaultIntParameterEditor::initialize (Parameter& parameter, const juce::String& options)
{
    ParameterEditor::initialize (parameter, options);
    // An unknown converter type leaves no converter: the plain number is then shown, but
    // setFromString refuses all text.
    converter_ = UIIntConverterFactory::instance().create (parameter.getRootParameter().getConverterInfo().type);
    if (converter_ != nullptr)
        converter_->initialize (options);
}

juce::String DefaultIntParameterEditor::convertForDisplay() const
{
    const auto* parameter = numerical<int>();
    if (parameter == nullptr)
        return {};
    const auto value = parameter->getValue();
    const auto text = converter_ != nullptr ? converter_->convertForDisplay (value) : juce::String (value);
    // The space is added even for an empty unit; getMaximumCharCount allows for it.
    return text + " " + getUnit();
}

bool DefaultIntParameterEditor::setFromString (const juce::String& text)
{
    auto* parameter = numerical<int>();
    if (parameter == nullptr || converter_ == nullptr)
        return false;
    const auto [ok, value] = converter_->convertFromDisplay (text);
    // Writes even if the conversion failed: the converters here then deliver 0, which is clamped
    // and set, and only the returned flag tells the caller.
    parameter->setValue (clampMinimumFirst (value, parameter->getMin(), parameter->getMax()));
    return ok;
}

int DefaultIntParameterEditor::getMaximumCharCount() const
{
    const auto* parameter = numerical<int>();
    if (parameter == nullptr)
        return 0;
    auto textOf = [this] (int value) { return converter_ != nullptr ? converter_->convertForDisplay (value) : juce::String (value); };
    const auto minimum = parameter->getMin();
    // An upper bound: the longer text of the two limits, the unit, one for a sign and one for the
    // space. For -100 to 50 in "dB" without a converter that is 4 + 2 + 1 + 1 = 8, while "-100 dB"
    // takes 7.
    return juce::jmax (codePoints (textOf (minimum)), codePoints (textOf (parameter->getMax())))
           + codePoints (getUnit()) + (minimum < 0 ? 1 : 0) + 1;
}

//==============================================================================
template <typename T>
juce::String DefaultParameterEditor<T>::convertForDisplay() const
{
    const auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return {};
    // Two decimals for floating-point types, whatever the parameter's precision; an int shows
    // none.
    return fixed (parameter->getValue(), 2) + " " + this->getUnit();
}

template <typename T>
bool DefaultParameterEditor<T>::setFromString (const juce::String& text)
{
    auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return false;
    bool ok = false;
    auto value = parse<T> (text, ok);
    // Unreadable text counts as 0 and is still clamped and written.
    if (! ok)
        value = T (0);
    parameter->setValue (clampMinimumFirst (value, parameter->getMin(), parameter->getMax()));
    return false;
}

template <typename T>
int DefaultParameterEditor<T>::getMaximumCharCount() const
{
    const auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return 0;
    const auto minimum = parameter->getMin();
    // The limit with the larger magnitude sets the digit count, its fraction cut off. For -12.5 to
    // 100 in "ms" with precision 2 the sum is 6 for "100 ms", plus 2, plus 1 for the sign, so 9.
    const auto widest = static_cast<int> (juce::jmax (std::abs (minimum), std::abs (parameter->getMax())));
    return codePoints (juce::String (widest) + " " + this->getUnit()) + parameter->getPrecision()
           + (minimum < T (0) ? 1 : 0);
}

// The template's members are defined in this source file, so other files can link only against the
// types instantiated here.
template class DefaultParameterEditor<int>;
template class DefaultParameterEditor<float>;
template class DefaultParameterEditor<double>;

//==============================================================================
void PercentParameterEditor::initialize (Parameter& parameter, const juce::String& options)
{
    ParameterEditor::initialize (parameter, options);
    value0_ = readIntAttribute (options, "value0", missingAttribute);
    value100_ = readIntAttribute (options, "value100", missingAttribute);

    // The parameter's own range steps in only when both options are absent, so options must give
    // both ends or neither.
    if (value0_ == missingAttribute && value100_ == missingAttribute)
    {
        if (const auto* number = numerical<int>())
        {
            value0_ = number->getMin();
            value100_ = number->getMax();
        }
    }
}

juce::String PercentParameterEditor::convertForDisplay() const
{
    const auto* parameter = numerical<int>();
    if (parameter == nullptr)
        return {};
    return juce::String (percentOf (parameter->getValue(), value0_, value100_)) + " " + getUnit();
}

bool PercentParameterEditor::setFromString (const juce::String& text)
{
    auto* parameter = numerical<int>();
    // An empty range maps all percentages to one value, so there is nothing to convert back.
    if (parameter == nullptr || value100_ == value0_)
        return false;

    bool ok = false;
    const auto percent = vx::Converter::stringToInt (text, ok);
    // Unreadable text passes a plain 0 to setValue, not the value at 0 percent.
    parameter->setValue (ok ? valueOfPercent (percent, value0_, value100_) : 0);
    return ok;
}

//==============================================================================
void PercentConverter::initialize (const juce::String& options)
{
    // A converter is not given the parameter, so unlike the editor it has no range to fall back
    // on. With both options absent the two ends are equal and every value shows as 0.
    value0_ = readIntAttribute (options, "value0", missingAttribute);
    value100_ = readIntAttribute (options, "value100", missingAttribute);
}

juce::String PercentConverter::convertForDisplay (int value) const
{
    return juce::String (percentOf (value, value0_, value100_));
}

std::pair<bool, int> PercentConverter::convertFromDisplay (const juce::String& text) const
{
    bool ok = false;
    const auto percent = vx::Converter::stringToInt (text, ok);
    if (! ok)
        return { false, 0 };
    // The result is not limited to the two ends; DefaultIntParameterEditor clamps it to the
    // parameter's range.
    return { true, valueOfPercent (percent, value0_, value100_) };
}

//==============================================================================
template <typename T>
void ZeroToTenParameterEditor<T>::initialize (Parameter& parameter, const juce::String& options)
{
    ParameterEditor::initialize (parameter, options);
    if (const auto* number = this->template numerical<T>())
    {
        // Read once: if the parameter's limits change later, the scale follows only after another
        // initialize.
        min_ = number->getMin();
        max_ = number->getMax();
    }
}

template <typename T>
juce::String ZeroToTenParameterEditor<T>::convertForDisplay() const
{
    const auto* parameter = this->template numerical<T>();
    if (parameter == nullptr)
        return {};
    const auto precision = parameter->getPrecision();
    // An empty range would divide by zero below.
    if (max_ == min_)
        return fixed (0.0, precision);

    if constexpr (std::is_same_v<T, int>)
    {
        // The skew is applied first and the result then scaled, in double so that an int keeps its
        // fraction: 5 in 0 to 20 with skew 1 gives 2.5 at precision 1.
        const auto raised = std::pow (static_cast<double> (parameter->getValue()), static_cast<double> (parameter->getSkewFactor()));
        return fixed ((raised - min_) * 10.0 / static_cast<double> (max_ - min_), precision);
    }
    else
    {
        // With 0.5 in 0 to 1 and skew 2, the power is 0.25 and the display 2.5.
        const T raised = std::pow (parameter->getValue(), parameter->getSkewFactor());
        return fixed (static_cast<T> ((raised - min_) * T (10) / (max_ - min_)), precision);
    }
}

template <typename T>
bool ZeroToTenParameterEditor<T>::setFromString (const juce::String& text)
{
    auto* parameter = this->template numerical<T>();
    if (parameter == nullptr || max_ == min_)
        return false;

    bool ok = false;
    auto x = parse<T> (text, ok);
    // Unreadable text counts as 1, a tenth of the way up the range: 2 for 0 to 20.
    if (! ok)
        x = T (1);

    if constexpr (std::is_same_v<T, int>)
    {
        // Integer division drops the fraction: an entry of 5 in 0 to 15 gives 75 / 10 = 7.
        const int linear = min_ + ((max_ - min_) * x) / 10;
        const int skew = parameter->getSkewFactor();
        // The reciprocal in whole numbers is 1 or -1 for those two skews and 0 for larger ones. A
        // skew of 0 is kept away from the division and also gets exponent 0, which makes the power
        // 1.
        const int exponent = (skew == 1 || skew == -1) ? 1 / skew : 0;
        parameter->setValue (static_cast<int> (std::pow (static_cast<double> (linear), static_cast<double> (exponent))));
    }
    else
    {
        // Undoes the display steps in reverse: an entry of 2.5 in 0 to 1 with skew 2 gives 0.25,
        // and the power 1/2 brings back 0.5.
        const T linear = (max_ - min_) * x / T (10) + min_;
        parameter->setValue (static_cast<T> (std::pow (linear, T (1) / parameter->getSkewFactor())));
    }
    return true;
}

template <typename T>
int ZeroToTenParameterEditor<T>::getMaximumCharCount() const
{
    const auto* parameter = this->template numerical<T>();
    const auto precision = parameter != nullptr ? parameter->getPrecision() : 0;
    // The widest text is the top of the scale: "10" takes 2 characters, and "10.0" at precision 1
    // takes 1 + 3 = 4.
    return precision >= 1 ? precision + 3 : 2;
}

template class ZeroToTenParameterEditor<int>;
template class ZeroToTenParameterEditor<float>;
template class ZeroToTenParameterEditor<double>;

//==============================================================================
namespace
{
/** The accessor adds the separating slash to a context that lacks one. */
common::UserMessageAccessor messagesOfContext (const juce::String& options)
{
    return common::UserMessageAccessor (readStringAttribute (options, "context"));
}

juce::String itemMessage (const common::UserMessageAccessor& accessor, int value)
{
    // The value is part of the message key, so 3 asks for "Item3" in the context; each value to be
    // shown needs a message of that name.
    return accessor ("Item" + juce::String (value));
}
} // namespace

void UserMessageParameterEditor::initialize (Parameter& parameter, const juce::String& options)
{
    ParameterEditor::initialize (parameter, options);
    accessor_ = messagesOfContext (options);
}

juce::String UserMessageParameterEditor::convertForDisplay() const
{
    const auto* parameter = numerical<int>();
    return parameter != nullptr ? itemMessage (accessor_, parameter->getValue()) : juce::String();
}

bool UserMessageParameterEditor::setFromString (const juce::String&)
{
    // A message text cannot be traced back to its number, so this editor only displays and the
    // parameter stays untouched.
    return false;
}

int UserMessageParameterEditor::getMaximumCharCount() const
{
    // Borrows the width of the plain number with its unit, not that of the messages; without a
    // parameter the helper stays unattached and returns 0.
    DefaultParameterEditor<int> sameWidth;
    if (parameter_ != nullptr)
        sameWidth.initialize (*parameter_, {});
    return sameWidth.getMaximumCharCount();
}

void UserMessageConverter::initialize (const juce::String& options)
{
    accessor_ = messagesOfContext (options);
}

juce::String UserMessageConverter::convertForDisplay (int value) const
{
    return itemMessage (accessor_, value);
}

std::pair<bool, int> UserMessageConverter::convertFromDisplay (const juce::String&) const
{
    // Not convertible either, but DefaultIntParameterEditor still writes the 0, clamped, before it
    // returns false.
    return { false, 0 };
}

//==============================================================================
void editing::registerStandardEditors()
{
    // The factories are separate, so "percent" and "user_message" can stand for a converter in one
    // and an editor in the other. The converters serve DefaultIntParameterEditor, which looks them
    // up by type name.
    auto& converters = UIIntConverterFactory::instance();
    converters.registerBuilderClass<PercentConverter> ("percent");
    converters.registerBuilderClass<UserMessageConverter> ("user_message");

    auto& editors = ParameterEditorFactory::instance();
    // These names are the lookup keys, one for each numeric type, so a key must be chosen to match
    // the parameter: an editor of another type finds no number and displays an empty text.
    editors.registerBuilderClass<DefaultParameterEditor<int>> ("DEFAULT_PARAMETER_EDITOR_INT");
    editors.registerBuilderClass<DefaultParameterEditor<float>> ("DEFAULT_PARAMETER_EDITOR_FLOAT");
    editors.registerBuilderClass<DefaultParameterEditor<double>> ("DEFAULT_PARAMETER_EDITOR_DOUBLE");
    editors.registerBuilderClass<PercentParameterEditor> ("percent");
    editors.registerBuilderClass<UserMessageParameterEditor> ("user_message");
    editors.registerBuilderClass<ZeroToTenParameterEditor<int>> ("zero_to_ten_int");
    editors.registerBuilderClass<ZeroToTenParameterEditor<float>> ("zero_to_ten_float");
    editors.registerBuilderClass<ZeroToTenParameterEditor<double>> ("zero_to_ten_double");
}
} // namespace model
