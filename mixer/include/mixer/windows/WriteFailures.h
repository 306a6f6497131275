#pragma once

#include <mixer/ZoTypes.h>

#include <JuceHeader.h>

/** How the windows tell that a file was not written: a box with the warning sign and OK alone,
    whose title and message say what was not saved, followed by the failure's "<path>: <reason>"
    as it stands (capitals would name another file). */
class WriteFailures
{
public:
    /** Blocks in a modal box centred on `centreAround` (the screen when null) until OK. */
    static void tell (const juce::String& title, const juce::String& message, const juce::Result& failure,
                      ZoTypes::GUI_STYLE style, juce::Component* centreAround);

    /** A stored preset whose file went while a list showed it, told in the same box with the
        preset's name as it stands; blocks until OK. */
    static void tellPresetGone (const juce::String& name, ZoTypes::GUI_STYLE style, juce::Component* centreAround);

    /** What follows the message: the failure's text on a paragraph of its own. */
    static juce::String detailOf (const juce::Result& failure);

private:
    WriteFailures() = delete;
};
