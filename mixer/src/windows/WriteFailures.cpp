#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/WriteFailures.h>

void WriteFailures::tell (const juce::String& title, const juce::String& message, const juce::Result& failure,
                          ZoTypes::GUI_STYLE style, juce::Component* centreAround)
{
    GenericDialogueWindow box (juce::translate (title), juce::translate (message), style, 1, detailOf (failure));
    box.showModalDialogue (centreAround);
}

juce::String WriteFailures::detailOf (const juce::Result& failure)
{
    return "\n\n" + failure.getErrorMessage();
}
