#pragma once

#include <mixer/windows/GenericDialogueWindow.h>

/** The preset pages' modal messages in the modern style: a warning with OK alone, or a
    question with Cancel too. True when OK was clicked. */
inline bool askInModernDialogue (juce::Component* parent, const juce::String& title, const juce::String& message,
                                 bool withCancel)
{
    GenericDialogueWindow dialogue (title, message, ZoTypes::GUI_STYLE::Modern, 1);
    dialogue.showCancelButton = withCancel;
    return dialogue.showModalDialogue (parent) == 1;
}
