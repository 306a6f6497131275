/*
 * Applies the label's length and character limits to each editor it opens; the editor owns the
 * filter.
 */
#include <mixer/gui/RestrictableLabel.h>

juce::TextEditor* RestrictableLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxLength, allowedCharacters), true);
    return editor;
}
