/*
 * Paints a round lamp with a soft halo, coloured by looking up an integer state in a map. A
 * repaint is asked for only when the state changes.
 */
#include <mixer/gui/IndicatorLED.h>

IndicatorLED::IndicatorLED (const std::map<int, juce::Colour>& colours)
    : stateColours (colours)
{
    setName ("Indicator LED Compoent");
}

void IndicatorLED::setState (int newState)
{
    if (state != newState)
    {
        state = newState;
        repaint();
    }
}

void IndicatorLED::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto m = juce::jmin (W, H);
    const auto colour = stateColours[state]; // an unknown state gets transparent black

    // The dot is a third of the shorter side: a 30 by 30 lamp has a 10 pixel dot at (10, 10).
    const auto dot = m / 3;
    g.setColour (colour);
    g.fillEllipse ((float) ((W - dot) / 2), (float) ((H - dot) / 2), (float) dot, (float) dot);

    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x7f), (float) W / 2.0f, (float) H / 2.0f,
                                             juce::Colours::transparentBlack, 0.0f, (float) H / 2.0f, true));
    g.fillRect ((W - m) / 2, (H - m) / 2, m, m);
}
