/*
 * Builds the off symbol of a polarity button, a circle crossed by a slash, as one path in a unit
 * square with its centre at (0.5, 0.5).
 */
#include <mixer/gui/ModernPolarityButton.h>

ModernPolarityButton::ModernPolarityButton (const juce::String& name)
    : IlluminatedButton (name, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom)
{
    setButtonText ({});

    // A circle of radius 0.2 as a polygon of 0.05-radian steps, clockwise from 12 o'clock.
    const juce::Point<float> centre (0.5f, 0.5f);
    const auto twoPi = juce::MathConstants<float>::twoPi;
    offSymbol.startNewSubPath (centre.getPointOnCircumference (0.2f, 0.0f));
    for (float angle = 0.05f; angle < twoPi; angle += 0.05f)
        offSymbol.lineTo (centre.getPointOnCircumference (0.2f, angle));
    // The steps end near 6.25, short of 6.283, so this point completes the turn exactly.
    offSymbol.lineTo (centre.getPointOnCircumference (0.2f, twoPi));
    offSymbol.closeSubPath();

    // Runs from lower left to upper right, reaching about 0.28 from the centre and so past the
    // circle's 0.2.
    offSymbol.startNewSubPath (0.3f, 0.7f);
    offSymbol.lineTo (0.7f, 0.3f);
}
