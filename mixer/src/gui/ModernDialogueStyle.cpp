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

void ModernDialogueStyle::setUpButton (juce::Button& button)
{
    button.setColour (ZoModernLookAndFeel::textColourId, juce::Colours::white);
}

juce::Rectangle<int> ModernDialogueStyle::innerArea (const juce::Component& component)
{
    return { sideMargin, edgeMargin, juce::jmax (0, component.getWidth() - 2 * sideMargin),
             juce::jmax (0, component.getHeight() - 2 * edgeMargin) };
}

void ModernDialogueStyle::placeButtons (juce::Rectangle<int>& area, juce::Component* left, juce::Component* right)
{
    const auto row = area.removeFromBottom (buttonRowHeight);
    const auto leftWidth = juce::jmin (buttonWidth, row.getWidth());
    const auto rightWidth = juce::jmin (buttonWidth, row.getWidth() - (left != nullptr ? leftWidth : 0));

    if (left != nullptr)
        left->setBounds (row.withWidth (leftWidth));
    if (right != nullptr)
        right->setBounds (row.withTrimmedLeft (row.getWidth() - rightWidth));
}
