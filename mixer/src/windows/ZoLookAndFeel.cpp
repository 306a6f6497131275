/*
 * Draws JUCE's controls in a flat, picture-based style, with sliders and combo boxes made from
 * bitmaps fetched once in the constructor. JUCE calls the draw methods with the component, and
 * these choose a picture by the component's size, colours and mouse state. For rotary knobs the
 * value becomes a proportion, then a frame number through spriteFrame, then a cut-out of the
 * sprite. Sizes and colours therefore work as tags here: changing them on a slider can change its
 * picture or leave it undrawn.
 */
#include <mixer/gui/AlertBoxIcon.h>
#include <mixer/gui/Artwork.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/ZoLookAndFeel.h>

#include <cmath>

// The arrays are declared without a bound, so sizeof cannot be used on them here and their lengths
// must come as separate values.
extern const unsigned char classicMainFont[];
extern const size_t classicMainFontSize;
extern const unsigned char classicMarkerFont[];
extern const size_t classicMarkerFontSize;

namespace
{
// Wraps the name into the artwork's key: "comboBoxExtended_over" is looked up as
// "resource_comboBoxExtended_over_png".
juce::Image picture (const char* name)
{
    return artwork::get (juce::String ("resource_") + name + "_png");
}

/** Pictures are stored at twice their drawn size. */
void drawHalfSize (juce::Graphics& g, const juce::Image& image, int x, int y)
{
    if (image.isValid())
        g.drawImage (image, x, y, image.getWidth() / 2, image.getHeight() / 2, 0, 0, image.getWidth(), image.getHeight());
}

/** One square frame of a sprite whose frames are stacked downwards. */
void drawFrame (juce::Graphics& g, const juce::Image& sprite, int frame, int x, int y, int side)
{
    if (! sprite.isValid())
        return;
    // The sprite is exactly one frame wide, so its width is also the frame's height: with frames
    // of 170 pixels, frame 3 starts at row 510.
    const auto frameSide = sprite.getWidth();
    g.drawImage (sprite, x, y, side, side, 0, frame * frameSide, frameSide, frameSide);
}

// Goes through the slider's own range and skew, so the result follows the knob's travel and not
// the bare value.
double proportionOf (juce::Slider& slider)
{
    return slider.valueToProportionOfLength (slider.getValue());
}
} // namespace

ZoLookAndFeel::ZoLookAndFeel()
    : volumeKnobSprite (picture ("NewJucerComponent_volumeKnobSprite_170x170")),
      volumeKnobShadow (picture ("NewJucerComponent_volumeKnob_shadowLayer_240x240_200x970y")),
      volumeKnobScale (picture ("NewJucerComponent_volumeKnobScale_210x210_200x970y")),
      volumeKnobOver (picture ("NewJucerComponent_volumeKnobOver_210x210_200x970y")),
      cueAFaderNormal (picture ("NewJucerComponent_cueAfader_normal_50x60")),
      cueAFaderOver (picture ("NewJucerComponent_cueAfader_over_50x60")),
      cueBFaderNormal (picture ("NewJucerComponent_cueBfader_normal_50x60")),
      cueBFaderOver (picture ("NewJucerComponent_cueBfader_over_50x60")),
      panShadow (picture ("PanKnobResources_cuePan_dropShadow_120x120")),
      panKnobSprite (picture ("PanKnobResources_panKnob_sprite_90x90")),
      panScale (picture ("PanKnobResources_panScale_120x120")),
      cueAPanOver (picture ("PanKnobResources_cueApanOver_100x100")),
      cueBPanOver (picture ("PanKnobResources_cueBpanOver_100x100")),
      mainPanOver (picture ("PanKnobResources_mainPanOver_100x100")),
      mainFaderNormal (picture ("ChannelFaderResources_mainFader_normal_80x120")),
      mainFaderOver (picture ("ChannelFaderResources_mainFader_over_80x120")),
      comboNormal (picture ("comboBoxExtended_normal")),
      comboOver (picture ("comboBoxExtended_over")),
      comboPressed (picture ("comboBoxExtended_overOn")),
      markerTypeface (juce::Typeface::createSystemTypefaceFor (classicMarkerFont, classicMarkerFontSize)),
      mainTypeface (juce::Typeface::createSystemTypefaceFor (classicMainFont, classicMainFontSize))
{
    const juce::Colour buttonColour (0xffbbbbff);
    setColour (juce::TextButton::buttonColourId, buttonColour);
    // Copies the outline colour as it stands at this moment; a later change to the combo box
    // colour is not followed.
    setColour (juce::ListBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    // The first two hex digits are the opacity: 00 leaves the background unpainted, and 7f further
    // down is about half.
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffffffff));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff393939));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffffff00));
    setColour (juce::Slider::trackColourId, juce::Colour (0x7f000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff008000));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0x99ffffff));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xb3008000));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff404040));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::focusedOutlineColourId, buttonColour);

    setDefaultSansSerifTypefaceName (mainTypefaceName);
}

ZoLookAndFeel::~ZoLookAndFeel()
{
    // Otherwise JUCE's typeface cache goes on handing out our faces after the next look and
    // feel has taken over.
    juce::Typeface::clearTypefaceCache();
}

int ZoLookAndFeel::spriteFrame (double proportion, int frames)
{
    const auto frame = (int) std::ceil (proportion * (double) (frames - 1));
    return juce::jlimit (0, frames - 1, frame);
}

//==============================================================================
void ZoLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                   int height, bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    ZoModernLookAndFeel::drawFlatCornerScrollbar (*this, g, scrollbar, x, y, width, height, vertical, thumbStart,
                                                  thumbSize);
}

int ZoLookAndFeel::getDefaultScrollbarWidth()
{
    return 13;
}

juce::Typeface::Ptr ZoLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The match is case-sensitive and looks at the name alone. Any other font, whatever its name
    // or style, gets the main face, so text drawn through this look does not fall back to a system
    // font.
    return font.getTypefaceName().contains ("delarge") ? markerTypeface : mainTypeface;
}

void ZoLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    alertbox::drawFlatBox (g, alert, textArea, textLayout);
}

void ZoLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                     const juce::String& text)
{
    // A negative progress is JUCE's sign for an unknown amount; no bar is drawn then, only the
    // text.
    if (progress >= 0.0)
    {
        // Two units stay free at either end: at a width of 104, a progress of 0.5 fills 50, and
        // 1.2 is held at 100.
        const auto filled = juce::jlimit (0.0, (double) (width - 4), progress * (double) (width - 4));
        g.setColour (juce::Colour (0xffa468c5));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) filled, (float) (height - 4), 5.0f);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.4f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

juce::Font ZoLookAndFeel::getPopupMenuFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}

juce::Font ZoLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return getPopupMenuFont();
}

void ZoLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int, int, int, int, juce::ComboBox& box)
{
    // Pressed goes before hovered. Passing true counts the children too, so the pointer resting on
    // the label still counts as over the box.
    const auto& image = isButtonDown ? comboPressed : box.isMouseOver (true) ? comboOver : comboNormal;
    drawHalfSize (g, image, 0, 0);
}

juce::Font ZoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (9.0f, juce::Font::plain);
}

void ZoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (17, 1, box.getWidth() - 17, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    // Lets clicks on the text through to the box below; otherwise the label would take them and
    // the menu would not open there.
    label.setInterceptsMouseClicks (false, false);
}

// Paints the knob alone, with no track, and leaves every style but the vertical one blank.
void ZoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int, int, float, float, float,
                                      const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
        return;

    const auto p = proportionOf (slider);
    const auto over = slider.isMouseOver (true);
    const juce::Image* knob = nullptr;
    int travel = 0;

    // The height alone marks a cue fader; its thumb colour then picks the knob. Full red is tested
    // first, so the yellow default set in the constructor gives the A pictures. A colour with
    // neither full red nor full blue leaves the knob null, and nothing is drawn.
    if (slider.getHeight() == cueFaderHeight)
    {
        travel = cueFaderHeight - cueAFaderOver.getHeight() / 2;
        const auto thumb = slider.findColour (juce::Slider::thumbColourId);
        if (thumb.getRed() == 255)
            knob = over ? &cueAFaderOver : &cueAFaderNormal;
        else if (thumb.getBlue() == 255)
            knob = over ? &cueBFaderOver : &cueBFaderNormal;
    }
    else
    {
        // The travel is what remains after the knob's drawn height, half its picture's: a slider
        // 200 high with a picture of 120 pixels leaves 140.
        travel = slider.getHeight() - mainFaderNormal.getHeight() / 2;
        knob = over ? &mainFaderOver : &mainFaderNormal;
    }

    if (knob == nullptr)
        return;

    // Screen coordinates grow downwards, so the lowest value sits at the full travel and the
    // highest at 0. With a travel of 140, a proportion of 0.25 gives 140 - 35 = 105.
    const auto knobY = travel - (int) (p * (double) travel);
    // Graphics draws images with the opacity of the current colour, so an opaque one has to be set
    // first; the black itself is not seen.
    g.setColour (juce::Colours::black);
    drawHalfSize (g, *knob, x, knobY);
}

void ZoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                      juce::Slider& slider)
{
    const auto p = proportionOf (slider);
    const auto over = slider.isMouseOver (true);

    if (width == volumeKnobSize && height == volumeKnobSize)
    {
        // The layers go from back to front: glow, scale, knob, shadow. The shadow must come last,
        // as it lies over the knob.
        if (over)
            drawHalfSize (g, volumeKnobOver, x + 7, y + 7);
        drawHalfSize (g, volumeKnobScale, x + 7, y + 7);
        drawFrame (g, volumeKnobSprite, spriteFrame (p, volumeKnobFrames), x + 17, y + 17, 85);
        drawHalfSize (g, volumeKnobShadow, x, y);
        return;
    }

    if (width == panKnobSize && height == panKnobSize)
    {
        const auto cx = (float) x + 30.0f;
        const auto cy = (float) y + 30.0f;

        if (over)
        {
            // The fill colour tells which glow belongs to the knob: full red first, then full
            // blue, then one exact mix. With any other colour the knob is drawn without a glow.
            const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
            const juce::Image* glow = nullptr;
            if (fill.getRed() == 255)
                glow = &cueAPanOver;
            else if (fill.getBlue() == 255)
                glow = &cueBPanOver;
            else if (fill.getRed() == 180 && fill.getGreen() == 129 && fill.getBlue() == 208)
                glow = &mainPanOver;
            if (glow != nullptr)
                drawHalfSize (g, *glow, (int) (cx - 25.0f), (int) (cy - 25.0f));
        }

        g.setColour (juce::Colours::black);
        drawHalfSize (g, panScale, x, y);
        // Quartering before doubling gives an even side: frames of 90 pixels are drawn at 2 * 22 =
        // 44, not 45. At x = 0 the left edge is 30 - 21.5, cut to 8, so the knob spans 8 to 52 and
        // is centred on 30.
        const auto side = 2 * (int) (panKnobSprite.getWidth() / 4);
        drawFrame (g, panKnobSprite, spriteFrame (p, panKnobFrames), (int) (cx - 22.5f + 1.0f), (int) (cy - 22.5f + 1.0f),
                   side);
        drawHalfSize (g, panShadow, x, y);
    }
}
