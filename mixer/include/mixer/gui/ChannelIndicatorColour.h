#pragma once

#include <JuceHeader.h>

/** The coloured band at the head of a strip, in the colour of the mix the strip shows, with
    a tint of that colour fading out over 80 pixels below it. A new mix fades it to the new
    colour over five 50 ms steps. Clicks pass through it. */
class ChannelIndicatorColour : public juce::Component, private juce::Timer
{
public:
    /** `colourIndex` picks one of the five strip colours (channelColourId + index). */
    ChannelIndicatorColour (const juce::String& name, int colourIndex);
    ~ChannelIndicatorColour() override;

    /** Fades from the colour shown now to that strip colour. */
    void fadeToColourIndex (int index);

    juce::Colour getCurrentColour() const noexcept { return currentColour; }
    bool isFading() const noexcept { return isTimerRunning(); }

    /** One fade step (50 ms). */
    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    void setGlowFrom (juce::Colour);

    double fadePosition = 1.0;
    juce::Colour currentColour;
    juce::Colour targetColour;
    juce::ColourGradient glowGradient;
    juce::ColourGradient transitionGradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelIndicatorColour)
};
