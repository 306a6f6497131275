#pragma once

#include <JuceHeader.h>

#include <map>

/** A round status lamp: a dot in the colour its state maps to, with a soft glow. A state
    without a colour shows no dot, only a dark shadow. */
class IndicatorLED : public juce::Component
{
public:
    explicit IndicatorLED (const std::map<int, juce::Colour>& stateColours);

    void setState (int newState);
    int getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;

private:
    std::map<int, juce::Colour> stateColours;
    juce::int32 state = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndicatorLED)
};
