/*
 * Draws a thin horizontal line with a button centred on it, to show a link between what lies at
 * either side.
 */
#include <mixer/gui/ModernLinkButton.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

using LF = ZoModernLookAndFeel;

ModernLinkButton::ModernLinkButton()
{
    setName ("Modern Link Button");
    button = std::make_unique<IlluminatedButton> ("Link Button", findColour (LF::backgroundColourId),
                                                  findColour (LF::backgroundColourId),
                                                  findColour (LF::textColourId), 0);
    // A click leaves the lit state as it is, so only code can change it.
    button->setClickingTogglesState (false);
    addAndMakeVisible (*button);
}

void ModernLinkButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    g.setColour (findColour (LF::outlineColourId));
    // At a width of 84 the line runs from 7 to 77, and the button, 24 wide, sits at 30 and paints
    // over its middle.
    g.drawLine (w / 12.0f, (float) getHeight() * 0.5f, w - w / 12.0f, (float) getHeight() * 0.5f, 1.0f);
}

void ModernLinkButton::resized()
{
    const auto b = juce::roundToInt ((float) getWidth() / 3.5f);
    button->setBounds ((getWidth() - b) / 2, 0, b, getHeight());
}
