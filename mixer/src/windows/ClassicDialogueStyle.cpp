/*
 * Gives the classic dialogues their font and background picture, and hands label set-up on to the
 * modern style so both treat labels alike.
 */
#include <mixer/gui/ModernDialogueStyle.h>
#include <mixer/windows/ClassicDialogueStyle.h>

juce::Font ClassicDialogueStyle::font (float height, bool bold)
{
    return juce::Font (typefaceName, height, bold ? juce::Font::bold : juce::Font::plain);
}

void ClassicDialogueStyle::setUpLabel (juce::Label& label, const juce::Font& labelFont, juce::Justification justification)
{
    ModernDialogueStyle::setUpLabel (label, labelFont, justification);
}

void ClassicDialogueStyle::paintBackground (juce::Graphics& g, const juce::Image& background)
{
    // Without an area the picture fills 400 by 300 from the top left corner.
    paintBackground (g, background, { 0, 0, 400, 300 });
}

void ClassicDialogueStyle::paintBackground (juce::Graphics& g, const juce::Image& background, juce::Rectangle<int> area)
{
    g.fillAll (juce::Colours::white);
    // The whole picture is stretched to the area whatever its proportions; an invalid image leaves
    // plain white.
    if (background.isValid())
        g.drawImage (background, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, background.getWidth(),
                     background.getHeight());
}
