/*
 * Gives JUCE's V4 look-and-feel a dark colour scheme with one accent colour, and its own tick
 * boxes, tooltips, scroll bar width and fonts. The constructor installs the scheme and then single
 * colours on top of it, and drawTooltip reads its colours back through findColour. The alert
 * window fonts are not chosen here: UITheme::initialize sets them after construction, and the
 * getters only hand them out. Measuring and drawing a tooltip go through the same text layout
 * helper, so the box fits the text that is drawn in it.
 */
#include <VxGUI/VelaruneLookAndFeel.h>
#include <VxGUI/ImageLoader.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace gui
{
juce::LookAndFeel_V4::ColourScheme VelaruneLookAndFeel::getVelaruneColourScheme()
{
    // The values are told apart by position alone, in the order of JUCE's UIColour enum: swapping
    // two of them still compiles and recolours the interface.
    return { 0xff272727,   // window background
             0xff2a2a2c,   // widget background
             0xff272727,   // menu background
             0xff8e989b,   // outline
             0xffffffff,   // default text
             0xff272727,   // default fill
             0xffffffff,   // highlighted text
             0xff424242,   // highlighted fill
             0xffffffff }; // menu text
}

VelaruneLookAndFeel::VelaruneLookAndFeel()
{
    const auto scheme = getVelaruneColourScheme();
    // This has to come before the setColour calls: setting a scheme makes JUCE assign its widget
    // colours afresh, which would overwrite them.
    setColourScheme (scheme);

    const juce::Colour accent (accentColour);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::outlineColourId, accent);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa0a0a0));
    setColour (juce::HyperlinkButton::textColourId, accent);
    setColour (juce::TreeView::backgroundColourId, scheme.getUIColour (ColourScheme::widgetBackground));
    // Alpha 0xe6 is 230 of 255, about 90% opaque. The cast picks the overload that takes a byte
    // and not the one that takes a fraction.
    setColour (juce::TooltipWindow::backgroundColourId, scheme.getUIColour (ColourScheme::highlightedFill).withAlpha ((juce::uint8) 0xe6));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xffffffff));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::Slider::thumbColourId, accent);
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::ComboBox::focusedOutlineColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
}

int VelaruneLookAndFeel::getDefaultScrollbarWidth()
{
    return 16;
}

void VelaruneLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                       bool ticked, bool, bool, bool)
{
    // Only the ticked state chooses the picture; the other three flags are ignored, so a disabled
    // or highlighted box is drawn like a plain one.
    const auto image = ImageLoader::loadFromResource (juce::String (tickBoxImage) + (ticked ? "_on.png" : "_off.png"));
    if (! image.isValid())
        return;
    // The picture keeps its own size, centred: one of 20 pixels in a box of 24 leaves 2 pixels on
    // each side.
    g.drawImageWithin (image, juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h),
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
}

juce::Font VelaruneLookAndFeel::getAlertWindowTitleFont()
{
    return alertWindowTitleFont_;
}

juce::Font VelaruneLookAndFeel::getAlertWindowMessageFont()
{
    return alertWindowMessageFont_;
}

juce::Font VelaruneLookAndFeel::getPopupMenuFont()
{
    const bool desktop = common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost;
    return juce::Font (desktop ? 17.0f : 24.0f);
}

juce::Rectangle<int> VelaruneLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    // The colour has no influence on the size, so black does for measuring.
    const auto layout = LookAndFeelHelpers::layoutTooltipText (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The box goes to the side of the pointer that has more room. In an area from 0 to 800, a box
    // 114 wide starts at 324 for a pointer at 300, and at 500 - 126 = 374 for one at 500, ending
    // 12 pixels short of it.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VelaruneLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Moved in by half a pixel so that the one-pixel line falls on whole pixels inside the edge.
    // The jmax keeps an empty tooltip from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 5.0f, 1.0f);

    LookAndFeelHelpers::layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

juce::TextLayout LookAndFeelHelpers::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (16.0f), colour);

    juce::TextLayout layout;
    // 400 is the widest a line may get. Balancing can make the lines narrower, which is why
    // getTooltipBounds asks the layout for its width.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}
} // namespace gui
