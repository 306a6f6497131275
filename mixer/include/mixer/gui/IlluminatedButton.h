#pragma once

#include <mixer/gui/ModifierKeyButton.h>

/** A lit key: clicking toggles it, and its body glows up (or fades) over four 33 ms steps
    whenever its toggle state changes, also when the change comes from code. It may carry a
    symbol (a path in unit coordinates) beside or in place of its text.

    Owners set the public fields after construction and repaint. */
class IlluminatedButton : public ModifierKeyButton, private juce::Timer
{
public:
    /** `edges` are juce::Button::ConnectedEdgeFlags, or-ed.
        Glows from the background to the active colour, with the usual text colours. */
    IlluminatedButton (const juce::String& name, int edges);
    /** Glows from `colour` to the active colour; the text is in the active colour while off. */
    IlluminatedButton (const juce::String& name, juce::Colour colour, int edges);
    /** Glows from `off` to `on`; `text` is the symbol's colour while on. */
    IlluminatedButton (const juce::String& name, juce::Colour off, juce::Colour on, juce::Colour text,
                       int edges);
    ~IlluminatedButton() override;

    juce::Colour glowOffColour;
    juce::Colour glowOnColour;
    juce::Colour textOffColour;
    juce::Colour textOnColour;
    juce::Colour outlineColour;
    /** Above 0 the symbol is stroked this thick, else filled. */
    float symbolStrokeThickness = 1.0f;
    /** No body: the symbol, or the text when there is no symbol. */
    bool symbolOnly = false;
    juce::Path offSymbol;
    /** Drawn while on, when not empty. */
    juce::Path onSymbol;

    /** The colour the body glows from (the unlit body), also as the first colour of the glow. */
    void setGlowOffColour (juce::Colour);

    /** 0-3 while the glow runs, 4 at rest. */
    int getGlowStep() const noexcept { return glowStep; }
    bool isGlowRunning() const noexcept { return isTimerRunning(); }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void buttonStateChanged() override;

    /** One glow step (the timer's tick). */
    void timerCallback() override;

private:
    void setUp (int edges);

    juce::int32 glowStep = 4;
    bool lastLitState = false;
    juce::ColourGradient glowGradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IlluminatedButton)
};
