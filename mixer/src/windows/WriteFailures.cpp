/*
 * Reports a failure in a modal box: title and message are translated, while the error text goes
 * below them as it is.
 */
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/WriteFailures.h>

void WriteFailures::tell (const juce::String& title, const juce::String& message, const juce::Result& failure,
                          ZoTypes::GUI_STYLE style, juce::Component* centreAround)
{
    GenericDialogueWindow box (juce::translate (title), juce::translate (message), style, 1, detailOf (failure));
    box.showModalDialogue (centreAround);
}

// The preset's name travels as the error text of a failed Result, so detailOf sets it on its own
// line.
void WriteFailures::tellPresetGone (const juce::String& name, ZoTypes::GUI_STYLE style, juce::Component* centreAround)
{
    tell ("Preset not loaded", "The file of this preset is no longer in the preset folder:", juce::Result::fail (name), style,
          centreAround);
}

juce::String WriteFailures::detailOf (const juce::Result& failure)
{
    return "\n\n" + failure.getErrorMessage();
}
