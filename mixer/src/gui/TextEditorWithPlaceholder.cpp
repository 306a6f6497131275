/*
 * Keeps a grey prompt as the editor's real text: it goes in at construction and when focus leaves
 * an empty field, and comes out on focus. Until then getText() returns the prompt itself.
 */
#include <mixer/gui/TextEditorWithPlaceholder.h>

TextEditorWithPlaceholder::TextEditorWithPlaceholder (const juce::String& name, const juce::String& placeholderText)
    : juce::TextEditor (name, 0), placeholder (placeholderText)
{
    setColour (juce::TextEditor::textColourId, juce::Colours::grey);
    setText (placeholder, true);
}

void TextEditorWithPlaceholder::focusGained (juce::Component::FocusChangeType cause)
{
    if (getText() == placeholder)
        setText ({}, true);
    juce::TextEditor::focusGained (cause);
}

void TextEditorWithPlaceholder::focusLost (juce::Component::FocusChangeType cause)
{
    if (getText().isEmpty())
        setText (placeholder, true);
    juce::TextEditor::focusLost (cause);
}
