#pragma once

#include <JuceHeader.h>

/** What the classic dialogue contents share: labels in the classic main face, and a
    background picture drawn over white into the 400 x 300 panel whatever the content's
    size. */
class ClassicDialogueStyle
{
public:
    static constexpr const char* typefaceName = "Zurich BdEx BT";

    static juce::Font font (float height, bool bold);

    /** Not editable; white text; black on transparent while being edited. */
    static void setUpLabel (juce::Label&, const juce::Font&, juce::Justification);

    static void paintBackground (juce::Graphics&, const juce::Image& background);
    /** The picture drawn over white into `area` in place of the 400 x 300 panel. */
    static void paintBackground (juce::Graphics&, const juce::Image& background, juce::Rectangle<int> area);

private:
    ClassicDialogueStyle() = delete;
};
