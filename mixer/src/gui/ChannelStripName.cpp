/*
 * Shows a channel strip's name, which the user can edit, and can slide in a line with the
 * channel's kind. resized() works out the areas that showChannelInfo() animates between, so the
 * component needs its size first. Both go by infoShown, so a resize places the name to match what
 * is shown.
 */
#include <mixer/gui/ChannelStripName.h>

namespace
{
juce::String kindText (ZoTypes::ChannelType type)
{
    switch (type)
    {
        case ZoTypes::ChannelType::Analogue: return "ANALOGUE";
        case ZoTypes::ChannelType::Digital: return "DIGITAL";
        case ZoTypes::ChannelType::Daw: return "DAW";
        case ZoTypes::ChannelType::Talkback: return "TALKBACK";
        // Other types get an empty kind line.
        default: return {};
    }
}
} // namespace

ChannelStripName::ChannelStripName (const juce::String& name, ZoTypes::ChannelType type)
{
    setName (name);

    nameLabel.setFont (juce::Font ("T-Star Pro Bold", 20.0f, juce::Font::plain).withPointHeight (20.0f)
                           .withExtraKerningFactor (0.1f));
    nameLabel.setJustificationType (juce::Justification::centred);
    // Names of up to sixteen characters in a strip of a hundred pixels: squeezed, not cut,
    // and kept clear of the strip's edges.
    nameLabel.setMinimumHorizontalScale (0.5f);
    nameLabel.setBorderSize ({ 1, 5, 1, 5 });
    // Editing starts on a double click, not a single one, and losing the focus keeps what was
    // typed.
    nameLabel.setEditable (false, true, false);
    // These colours are for the text editor the label opens during editing.
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.allowedCharacters = allowedNameCharacters;
    nameLabel.maxLength = maxNameLength;

    infoLabel.setFont (juce::Font ("T-Star Pro Bold", 12.0f, juce::Font::bold).withPointHeight (12.0f));
    infoLabel.setJustificationType (juce::Justification::centred);
    infoLabel.setEditable (false, false, false);
    infoLabel.setColour (juce::Label::textColourId, juce::Colours::darkgrey);
    infoLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    infoLabel.setText (kindText (type), juce::dontSendNotification);

    // The kind line lies under the name, hidden until shown.
    infoLabel.setAlpha (0.0f);
    addAndMakeVisible (infoLabel);
    addAndMakeVisible (nameLabel);
}

ChannelStripName::~ChannelStripName()
{
    // Stops the animations where they are, without moving the labels to their final places.
    animator.cancelAllAnimations (false);
}

void ChannelStripName::showChannelInfo (bool show)
{
    // Without this, a repeated call with the same value would start the animations again.
    if (show == infoShown)
        return;

    infoShown = show;
    if (show)
    {
        animator.animateComponent (&nameLabel, nameAreaWithInfo, 1.0f, 250, false, 0.0, 0.0);
        animator.animateComponent (&infoLabel, infoArea, 1.0f, 500, false, 0.0, 0.0);
    }
    else
    {
        animator.animateComponent (&nameLabel, fullArea, 1.0f, 250, false, 0.0, 0.0);
        animator.animateComponent (&infoLabel, infoArea, 0.0f, 250, false, 0.0, 0.0);
    }
}

void ChannelStripName::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    fullArea = { 0, 0, width, height };
    nameAreaWithInfo = { 0, 0, width, juce::jmin (height, 36) };
    infoArea = { 0, height - juce::jmin (height, 24), width, juce::jmin (height, 24) };

    nameLabel.setBounds (infoShown ? nameAreaWithInfo : fullArea);
    infoLabel.setBounds (infoArea);
}
