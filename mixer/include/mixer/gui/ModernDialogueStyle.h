#pragma once

#include <JuceHeader.h>

/** What the modern dialogue contents share: 30-pixel side margins and 20-pixel margins above
    and below, labels in the default face with a little extra kerning, and a row of two
    120-pixel buttons at the bottom corners. */
class ModernDialogueStyle
{
public:
    static constexpr int sideMargin = 30;
    static constexpr int edgeMargin = 20;
    static constexpr int buttonWidth = 120;
    static constexpr int buttonRowHeight = 50;

    /** The default face at a point height, with the extra kerning factor 0.1. */
    static juce::Font font (float pointHeight);

    /** Not editable; white text; black on transparent while being edited. */
    static void setUpLabel (juce::Label&, const juce::Font&, juce::Justification);

    /** A field that shows a text to be copied as it stands (a command to run): several lines
        with word wrap, read only, selectable and with its Copy menu, its text on `background`
        in `text`, outlined in grey. Return and Escape go on to the box. */
    static void setUpCopyField (juce::TextEditor&, const juce::Font&, juce::Colour text, juce::Colour background);

    /** A button of the bottom row: its off-state text in white, so that an enabled button
        does not read as a disabled one on the dark background. */
    static void setUpButton (juce::Button&);

    /** The area inside the margins, never negative. */
    static juce::Rectangle<int> innerArea (const juce::Component&);

    /** Takes the button row from the bottom of `area` and puts `left` at its left end and
        `right` at its right end, each up to 120 pixels wide (the left one first, when the row
        is narrower than both); either may be null. */
    static void placeButtons (juce::Rectangle<int>& area, juce::Component* left, juce::Component* right);

private:
    ModernDialogueStyle() = delete;
};
