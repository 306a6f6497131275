#pragma once

#include <VxModel/Parameter.h>

#include <JuceHeader.h>

namespace guitest
{
/** A real number parameter set up in one line: bounds, value, default, step and skew. */
template <typename T = int>
class TestNumber : public model::NumericalParameterImpl<T>
{
public:
    TestNumber (T minimum, T maximum, T value, T defaultValue = T (0), T step = T (1), T skew = T (1),
                juce::StringRef type = "int", juce::StringRef name = "gain", juce::StringRef unit = "")
        : model::NumericalParameterImpl<T> (name, type, unit)
    {
        auto& v = this->getValueObject();
        v.setMin (minimum);
        v.setMax (maximum);
        v.setDefault (defaultValue);
        v.setStep (step);
        v.setSkewFactor (skew);
        v.set (value);
    }

    /** Names a display converter (its type and its element's XML). */
    TestNumber& withConverter (const juce::String& type, const juce::String& element = {})
    {
        this->setConverterInfo ({ type, element.isNotEmpty() ? element : "<converter type=\"" + type + "\"/>" });
        return *this;
    }
};

using TestInt = TestNumber<int>;
} // namespace guitest
