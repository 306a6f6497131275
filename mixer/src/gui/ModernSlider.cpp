/*
 * Sets up a rotary slider without a text box, with range, skew and colours chosen by its style.
 * The style is also stored as a property, where drawing code that holds a plain juce::Slider can
 * find it.
 */
#include <mixer/gui/ModernSlider.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

using LF = ZoModernLookAndFeel;

ModernSlider::ModernSlider (const juce::String& name, ModernSliderstyle style)
    : juce::Slider (name), sliderStyle ((juce::int32) style)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);

    switch (style)
    {
        case panStyle:
            setRange (0.0, 1.0, 0.0);
            break;

        case levelStyle:
            setRange (-128.0, 0.0, 0.0);
            // A skew above 1 gives the upper values more of the travel: halfway round is about
            // -20.4, not -64.
            setSkewFactor (4.0, false);
            setSliderSnapsToMousePosition (false);
            break;

        case trimStyle:
            setRange (-6.0, 6.0, 0.0);
            setSliderSnapsToMousePosition (false);
            break;

        case flatLevelStyle:
            setRange (-128.0, 0.0, 0.0);
            // A milder skew than levelStyle has: halfway round is about -37.5.
            setSkewFactor (2.0, false);
            setSliderSnapsToMousePosition (false);
            // Set on this slider itself, so these colours override the look and feel for this knob
            // alone.
            setColour (LF::rotaryScaleColourId, juce::Colour (0xffbfc0c2));
            setColour (juce::Slider::thumbColourId, juce::Colour (0xffe5e6ea));
            setColour (juce::Slider::trackColourId, juce::Colour (0xffc5c6ca));
            setColour (LF::shadowColourId, juce::Colour (0x2f000000));
            // Single-precision values as stored by the knob's designer.
            getProperties().set ("scaleFromEdge", (double) 0.02f);
            getProperties().set ("halfSeg", 1);
            getProperties().set ("chamfer", 8.0);
            getProperties().set ("shadow", 0.0);
            getProperties().set ("ptr", (double) 0.6f);
            break;
    }

    getProperties().set ("style", (int) style);
}
