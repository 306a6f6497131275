/*
 * Shared look and layout for the dialogue boxes: fonts, label and button colours, a read-only text
 * field for copying, and the placing of the button row. Layout works by cutting pieces off one
 * rectangle, so a dialogue takes innerArea first and passes it on.
 */
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

juce::Font ModernDialogueStyle::font (float pointHeight)
{
    return juce::Font().withPointHeight (pointHeight).withExtraKerningFactor (0.1f);
}

void ModernDialogueStyle::setUpLabel (juce::Label& label, const juce::Font& labelFont, juce::Justification justification)
{
    label.setFont (labelFont);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
}

void ModernDialogueStyle::setUpCopyField (juce::TextEditor& field, const juce::Font& fieldFont, juce::Colour text,
                                          juce::Colour background)
{
    field.setMultiLine (true, true);
    // Read-only text can still be selected, and the popup menu stays on for copying it.
    field.setReadOnly (true);
    field.setCaretVisible (false);
    field.setPopupMenuEnabled (true);
    field.setScrollbarsShown (true);
    // The box's own keys: Return and Escape still answer it while the field has the focus.
    field.setEscapeAndReturnKeysConsumed (false);
    // Font and text colour apply to text added afterwards, so a caller must set up the field
    // before filling it.
    field.setFont (fieldFont);
    field.setColour (juce::TextEditor::textColourId, text);
    field.setColour (juce::TextEditor::backgroundColourId, background);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3d6fb4));
    field.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::grey);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::lightgrey);
    field.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
}

void ModernDialogueStyle::setUpButton (juce::Button& button)
{
    // Set on the button itself, so it overrides the look and feel for this button only.
    button.setColour (ZoModernLookAndFeel::textColourId, juce::Colours::white);
}

juce::Rectangle<int> ModernDialogueStyle::innerArea (const juce::Component& component)
{
    // A component smaller than its margins gives an empty area rather than a negative size.
    return { sideMargin, edgeMargin, juce::jmax (0, component.getWidth() - 2 * sideMargin),
             juce::jmax (0, component.getHeight() - 2 * edgeMargin) };
}

// Cuts the button row off the bottom of the caller's area, so what remains is free for the
// content. Either button may be null.
void ModernDialogueStyle::placeButtons (juce::Rectangle<int>& area, juce::Component* left, juce::Component* right)
{
    const auto row = area.removeFromBottom (buttonRowHeight);
    const auto leftWidth = juce::jmin (buttonWidth, row.getWidth());
    // The left button is served first. In a row too narrow for both, the right one shrinks to what
    // is left, down to nothing.
    const auto rightWidth = juce::jmin (buttonWidth, row.getWidth() - (left != nullptr ? leftWidth : 0));

    if (left != nullptr)
        left->setBounds (row.withWidth (leftWidth));
    // Trimming from the left keeps the button against the right edge.
    if (right != nullptr)
        right->setBounds (row.withTrimmedLeft (row.getWidth() - rightWidth));
}
