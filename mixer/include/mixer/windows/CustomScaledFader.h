#pragma once

#include <JuceHeader.h>

#include <vector>

/** A slider whose travel is divided into the entries of an ascending dB table instead of a
    linear range: dragging moves the value from entry to entry, and a value is drawn at the
    place of its nearest entry. The owner sets range, style and scale. */
class CustomScaledFader : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** Strictly ascending, at least two entries. */
    std::vector<double> scale;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomScaledFader)
};

/** The channel faders' scale, 179 entries from -128 to +6 dB: steps of 6 dB down to -50,
    1 dB to -40, 0.5 dB to -20, 0.25 dB to -5 and 0.2 dB to +6 (0 dB at entry 148). */
extern const std::vector<double> longFaderScale;
