/*
 * Draws alert boxes with a flat background and the icon inside, left of the text.
 * IconInsideLookAndFeel puts itself on the boxes it creates, so their painting reaches
 * drawFlatBox(), which reserves the icon column, draws the sign and then the text. InformationSign
 * uses the same drawIcon() to show the information sign as a component of its own.
 */
#include <mixer/gui/AlertBoxIcon.h>

namespace alertbox
{
// Expects the left edge of the text after it has been moved right past the icon column, and
// centres the icon in that column. If the column were 60 wide and the icon 40, text at x 80 would
// put the column at 20 and the icon at 30.
juce::Rectangle<float> iconArea (int textLeft, int textTop)
{
    const auto column = textLeft - iconColumnWidth;
    return { (float) (column + (iconColumnWidth - iconSize) / 2), (float) textTop, (float) iconSize, (float) iconSize };
}

void drawIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area, juce::Colour infoColour,
               juce::Colour questionColour, juce::Colour warningColour)
{
    if (type == juce::MessageBoxIconType::NoIcon)
        return;

    juce::Path icon;
    // Colour and character start with the warning's values; the other branch replaces both. A type
    // that is neither WarningIcon nor InfoIcon gets the question sign.
    auto colour = warningColour;
    auto character = '!';
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        colour = type == juce::MessageBoxIconType::InfoIcon ? infoColour : questionColour;
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
    }

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (area.getHeight() * 0.9f, juce::Font::bold), juce::String::charToString (character),
                          area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath (icon);
    // The character's outline cuts it out of the sign.
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);
}

void drawFlatBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                  juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    const auto hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    // iconArea() steps back from this trimmed edge, so the icon lands at the left of the original
    // text area. Without an icon the text keeps the full width.
    const auto text = textArea.withTrimmedLeft (hasIcon ? iconColumnWidth : 0);
    drawIcon (g, alert.getAlertType(), iconArea (text.getX(), text.getY()), juce::Colour (0x605555ff),
              juce::Colour (0x40b69900), juce::Colour (0x55ff5555));

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, text.toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds());
}

InformationSign::InformationSign (juce::Colour colourToUse) : juce::Component ("Information Sign"), colour (colourToUse)
{
    setInterceptsMouseClicks (false, false);
}

void InformationSign::paint (juce::Graphics& g)
{
    const auto side = (float) juce::jmin (getWidth(), getHeight());
    // The centred square keeps the sign round: in 30 by 20 the side is 20, with 5 left free at the
    // left and right.
    drawIcon (g, juce::MessageBoxIconType::InfoIcon, getLocalBounds().toFloat().withSizeKeepingCentre (side, side), colour,
              colour, colour);
}

juce::AlertWindow* IconInsideLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                             const juce::String& button1, const juce::String& button2,
                                                             const juce::String& button3, juce::MessageBoxIconType iconType,
                                                             int numButtons, juce::Component* associatedComponent)
{
    auto* box = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                         associatedComponent);
    // Set on the box itself so that its painting comes to drawAlertBox() below; this object must
    // outlive the box.
    box->setLookAndFeel (this);
    return box;
}

void IconInsideLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                          juce::TextLayout& textLayout)
{
    drawFlatBox (g, alert, textArea, textLayout);
}
} // namespace alertbox
