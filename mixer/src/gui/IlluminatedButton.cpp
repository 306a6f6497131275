/*
 * A toggle button whose body fades between an off and an on colour, with an optional vector symbol
 * drawn on top. The constructors differ only in where the colours come from, and all end in setUp.
 * A toggle change starts a short timer that advances glowStep, and paintButton turns that step
 * into a position on the colour gradient.
 */
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

using LF = ZoModernLookAndFeel;

IlluminatedButton::IlluminatedButton (const juce::String& name, int edges)
    : ModifierKeyButton (name)
{
    glowOffColour = findColour (LF::backgroundColourId);
    glowOnColour = findColour (LF::activeColourId);
    textOffColour = findColour (LF::textColourId);
    textOnColour = findColour (LF::textOnColourId);
    setUp (edges);
}

IlluminatedButton::IlluminatedButton (const juce::String& name, juce::Colour colour,
                                      int edges)
    : ModifierKeyButton (name)
{
    glowOffColour = colour;
    glowOnColour = findColour (LF::activeColourId);
    textOffColour = findColour (LF::activeColourId);
    textOnColour = findColour (LF::textOnColourId);
    setUp (edges);
}

IlluminatedButton::IlluminatedButton (const juce::String& name, juce::Colour off, juce::Colour on, juce::Colour text,
                                      int edges)
    : ModifierKeyButton (name)
{
    glowOffColour = off;
    glowOnColour = on;
    textOffColour = findColour (LF::textColourId);
    textOnColour = text;
    setUp (edges);
}

IlluminatedButton::~IlluminatedButton() = default;

// Reads the glow and text colours, so each constructor must set them before calling it.
void IlluminatedButton::setUp (int edges)
{
    outlineColour = findColour (LF::outlineColourId);
    glowGradient = juce::ColourGradient (glowOffColour, 0.0f, 0.0f, glowOnColour, 1.0f, 0.0f, false);
    setClickingTogglesState (true);
    setColour (juce::TextButton::buttonColourId, textOffColour);
    setConnectedEdges (edges);
}

void IlluminatedButton::setGlowOffColour (juce::Colour colour)
{
    glowOffColour = colour;
    // The gradient holds its own copies of the colours, so it has to be rebuilt.
    glowGradient = juce::ColourGradient (glowOffColour, 0.0f, 0.0f, glowOnColour, 1.0f, 0.0f, false);
    repaint();
}

void IlluminatedButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = getToggleState();

    if (symbolOnly)
    {
        // Without a body, the text stands in only when there is no off symbol.
        if (offSymbol.isEmpty())
        {
            g.setColour (highlighted ? textOffColour.brighter (0.3f) : textOffColour);
            g.setFont (juce::Font ((float) getHeight() * (highlighted ? 0.8f : 0.6f)));
            g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
        }
    }
    else
    {
        // Four steps make a full fade. At step 1 the position is 0.25 when turning on and 0.75
        // when turning off.
        const auto step = (double) glowStep * 0.25;
        const auto position = on ? step : 1.0 - step;
        const auto body = glowGradient.getColourAtPosition (position);
        getLookAndFeel().drawButtonBackground (g, *this, body, highlighted, down);
        getLookAndFeel().drawButtonText (g, *this, highlighted, down);
    }

    // A lit button with no on symbol falls back to the off symbol.
    const auto& symbol = on && ! onSymbol.isEmpty() ? onSymbol : offSymbol;
    if (symbol.isEmpty())
        return;

    g.setColour (highlighted ? juce::Colours::white : (on ? textOnColour : textOffColour));
    const auto m = (float) juce::jmin (getWidth(), getHeight());
    auto path = symbol;
    // Symbols are scaled by the shorter side, so they are expected in a unit square. A 60 by 40
    // button scales by 40 and shifts by 10 across to centre it. The stroke is applied after
    // scaling, so its thickness is in pixels.
    path.applyTransform (juce::AffineTransform::scale (m).translated (((float) getWidth() - m) / 2.0f,
                                                                      ((float) getHeight() - m) / 2.0f));
    if (symbolStrokeThickness > 0.0f)
        g.strokePath (path, juce::PathStrokeType (symbolStrokeThickness, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    else
        g.fillPath (path);
}

void IlluminatedButton::buttonStateChanged()
{
    // Hovering and pressing arrive here too; only a real toggle change may restart the fade.
    if (getToggleState() != lastLitState)
    {
        lastLitState = getToggleState();
        glowStep = 0;
        startTimer (33);
    }
    ModifierKeyButton::buttonStateChanged();
}

void IlluminatedButton::timerCallback()
{
    // The tick that finds step 3 raises it to 4, the end of the fade, and stops the timer; the
    // repaint below still draws that last step.
    if (glowStep++ >= 3)
        stopTimer();
    repaint();
}
