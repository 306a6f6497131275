#pragma once

#include <JuceHeader.h>

/** The state pictures of an image button, from the embedded artwork: each is drawn at full
    opacity, stretched over the button's drawn size; a picture that failed to load draws
    nothing. */
class ButtonPictures
{
public:
    enum State
    {
        normal,
        over,
        normalOn,
        overOn
    };

    /** How a kind of button picks its picture; pressing wins over hovering. */
    enum Rule
    {
        hoverLights,  ///< over while hovered or pressed; on: normalOn, overOn
        pressLights,  ///< as hoverLights, but a press while off already shows overOn
        pressOnly,    ///< toggle state ignored: over while hovered, overOn while pressed
        hoverOnly     ///< toggle state ignored: over while hovered or pressed
    };

    static State choose (Rule, bool on, bool highlighted, bool down) noexcept;

    /** Loads "resource_<stem>_<state>_<size>_png" for each of the given states. */
    ButtonPictures (const juce::String& stem, const juce::String& size, std::initializer_list<State> states);

    const juce::Image& get (State state) const noexcept { return images[state]; }

    void draw (juce::Graphics&, State, int drawnWidth, int drawnHeight) const;

    static juce::String nameOf (State);

private:
    juce::Image images[4];
};
