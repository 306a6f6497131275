#pragma once

#include <JuceHeader.h>

/** A rotary knob in one of four styles; the modern look and feel draws it from the
    properties stored on it ("style", and for style 3 the look of a flat light knob). */
class ModernSlider : public juce::Slider
{
public:
    enum ModernSliderstyle
    {
        panStyle = 0,     ///< 0 to 1, linear: pan
        levelStyle = 1,   ///< -128 to 0 dB, skew 4: DIM and mix master levels
        trimStyle = 2,    ///< -6 to +6 dB, linear: ALT trim
        flatLevelStyle = 3 ///< -128 to 0 dB, skew 2, light flat knob
    };

    ModernSlider (const juce::String& name, ModernSliderstyle style);

    ModernSliderstyle getModernStyle() const noexcept { return (ModernSliderstyle) sliderStyle; }

private:
    juce::int32 sliderStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernSlider)
};
