/*
 * Shows a channel's colour as a bar along the top with a glow that fades out downwards.
 * fadeToColourIndex() sets both ends of transitionGradient and starts the timer. Each
 * timerCallback() then reads the next colour from that gradient, updates the glow and repaints,
 * until the fade is complete.
 */
#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

ChannelIndicatorColour::ChannelIndicatorColour (const juce::String& name, int colourIndex)
    : glowGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 80.0f, false)
{
    setName (name);
    setInterceptsMouseClicks (false, false);

    const auto colour = findColour (ZoModernLookAndFeel::channelColourId + colourIndex);
    currentColour = targetColour = colour;
    transitionGradient = juce::ColourGradient (colour, 0.0f, 0.0f, colour, 1.0f, 0.0f, false);
    setGlowFrom (colour);
    repaint();
}

ChannelIndicatorColour::~ChannelIndicatorColour() = default;

void ChannelIndicatorColour::setGlowFrom (juce::Colour colour)
{
    glowGradient.setColour (0, colour.withAlpha ((juce::uint8) 0x3f));
}

void ChannelIndicatorColour::fadeToColourIndex (int index)
{
    // Starts from the colour now shown, so a fade begun during another one does not jump.
    transitionGradient.setColour (0, currentColour);
    targetColour = findColour (ZoModernLookAndFeel::channelColourId + index);
    transitionGradient.setColour (1, targetColour);
    fadePosition = 0.0;
    startTimer (50);
}

void ChannelIndicatorColour::timerCallback()
{
    // Five steps of 0.2, one every 50 ms, make a fade of about 250 ms.
    fadePosition += 0.2;
    currentColour = transitionGradient.getColourAtPosition (fadePosition);
    setGlowFrom (currentColour);
    if (fadePosition >= 1.0)
        stopTimer();
    repaint();
}

void ChannelIndicatorColour::paint (juce::Graphics& g)
{
    g.setColour (currentColour);
    g.fillRect (1, 1, getWidth(), 4);
    g.setGradientFill (glowGradient);
    g.fillAll();
}
