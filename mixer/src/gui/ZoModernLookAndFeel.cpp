/*
 * Draws the mixer's controls with JUCE's vector calls and supplies the colours, fonts and metrics
 * they share. The constructor fills the colour table and creates three typefaces from embedded
 * data; the draw methods then look colours up by id, for the most part through the component, so
 * that a component's own override wins. Rotary sliders pass further settings as component
 * properties. The fader is drawn in two passes, scale and slot first and cap second, which must be
 * given the same height to line up. The level meter paints a mask and a peak line, so its coloured
 * bar has to lie beneath.
 */
#include <mixer/gui/AlertBoxIcon.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

#include <cmath>

// Embedded font data; the constructor passes each array with its byte count to
// createSystemTypefaceFor, so an array and its size must be replaced together.
extern const unsigned char modernBoldFont[];
extern const size_t modernBoldFontSize;
extern const unsigned char modernMediumFont[];
extern const size_t modernMediumFontSize;
extern const unsigned char modernRegularFont[];
extern const size_t modernRegularFontSize;

// Paired by index with markers, which holds the positions on the scale. The constructor copies
// these nine and appends the infinity sign as a tenth, and the scale loop in
// drawLinearSliderBackground counts on ten, so both arrays and that loop change together.
const char* const ZoModernLookAndFeel::markerText[9] = { "+6", "0", "-5", "10", "15", "20", "30", "40", "50" };

namespace
{
using LF = ZoModernLookAndFeel;

constexpr float pi = juce::MathConstants<float>::pi;

// The fader's fixed colours.
const juce::Colour scaleColour (0xff40444a);
const juce::Colour capUpperColour (0xff3d3f46);
const juce::Colour capUpperHoverColour (0xff41434a);
const juce::Colour capLowerColour (0xff1c1d1f);
const juce::Colour capHighlightColour (0xff56585e);
const juce::Colour capGrooveColour (0xff161718);

// Decides which axis the fader runs along. Styles not named here, LinearBarVertical among them,
// count as vertical.
bool isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// A JUCE font's plain height spans ascent and descent, while withPointHeight takes the point size.
// The second call therefore sets the size that counts, and the text comes out taller than a plain
// juce::Font (height).
juce::Font pointFont (float height)
{
    return juce::Font (height).withPointHeight (height);
}

/** A component property read as a number, with the value used when it is absent. */
double numberProperty (const juce::Component& c, const char* name, double fallback)
{
    // getVarPointer gives null for a name that was not set, which tells an absent property from
    // one explicitly set to 0; operator[] would give an empty value that converts to 0.
    const auto* v = c.getProperties().getVarPointer (name);
    return v != nullptr ? (double) *v : fallback;
}

// One row of the colour tables below. The colour is 0xAARRGGBB, so a row starting with 00, like
// the scroll bar's background, stands for full transparency.
struct JuceColour
{
    int id;
    juce::uint32 argb;
};

// Set in this order; ListBox and TextEditor focus outlines are copied in between.
const JuceColour juceColours[] = {
    { juce::ScrollBar::backgroundColourId, 0x00000000 },
    { juce::Slider::thumbColourId, 0xff2e3033 },
    { juce::Slider::trackColourId, 0xff09090c },
    { juce::Slider::textBoxOutlineColourId, 0xff008000 },
    { juce::Slider::rotarySliderFillColourId, 0xffffffff },
    { juce::ProgressBar::foregroundColourId, 0xff797a7c },
    { juce::PopupMenu::backgroundColourId, 0xff1b1c1e },
    { juce::PopupMenu::textColourId, 0xffffffff },
    { juce::PopupMenu::headerTextColourId, 0xffffffff },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xff404040 },
    { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
};

// Holds ComboBox::outlineColourId, which is why this table must be applied after the list box
// outline has copied the base's value for that id.
const JuceColour juceColoursAfterFocus[] = {
    { juce::TextEditor::highlightColourId, 0xff7f7f7f },
    { juce::TextEditor::outlineColourId, 0xffffffff },
    { juce::ScrollBar::thumbColourId, 0xff2f3032 },
    { juce::ScrollBar::trackColourId, 0xff121213 },
    { juce::Label::textColourId, 0xffffffff },
    { juce::Label::textWhenEditingColourId, 0xffffffff },
    { juce::Label::outlineWhenEditingColourId, 0xffffffff },
    { juce::GroupComponent::textColourId, 0xffffffff },
    { juce::GroupComponent::outlineColourId, 0xff2f3032 },
    { juce::ToggleButton::textColourId, 0xffffffff },
    { juce::ComboBox::backgroundColourId, 0xff1b1c1e },
    { juce::ComboBox::textColourId, 0xffffffff },
    { juce::ComboBox::outlineColourId, 0xff2f3032 },
    { juce::ComboBox::arrowColourId, 0xff2f3032 },
};

// Ids of this class's own, found through findColour just as JUCE's are. channelColourId is the
// base of a run: colour n has the id channelColourId + n, so the four ids after it must not be
// given to anything else.
const JuceColour ownColours[] = {
    { LF::rotaryScaleColourId, 0xff2f3032 },
    { LF::backgroundColourId, 0xff151618 },
    { LF::sidebarBackgroundColourId, 0xff1b1c1e },
    { LF::darkBackgroundColourId, 0xff0e0f11 },
    { LF::outlineColourId, 0xff2f3032 },
    { LF::secondaryOutlineColourId, 0xff2f3032 },
    { LF::activeColourId, 0xff44484c },
    { LF::textColourId, 0xff6d6e70 },
    { LF::textOnColourId, 0xffffffff },
    { LF::faderFillColourId, 0xff797a7c },
    { LF::shadowColourId, 0x4f000000 },
    { LF::monitorPanelColourId, 0xffd5d6da },
    { LF::redAccentColourId, 0xffba0035 },
    { LF::yellowAccentColourId, 0xffdfdf30 },
    { LF::meterWellColourId, 0xff09090c },
    { LF::meterBackgroundColourId, 0xff111113 },
    { LF::meterHighColourId, 0xfffa005a },
    { LF::meterMidColourId, 0xffffe500 },
    { LF::meterLowColourId, 0xff1bc388 },
    { LF::channelColourId + 0, 0xffffffff },
    { LF::channelColourId + 1, 0xff1dc288 },
    { LF::channelColourId + 2, 0xff068fd3 },
    { LF::channelColourId + 3, 0xfffa005a },
    { LF::channelColourId + 4, 0xffffe500 },
};
} // namespace

// The order of the calls matters: each findColour copies whatever is set at that moment, so a
// table moved across one of them changes the copied colour. The infinity sign goes through
// CharPointer_UTF8 because String's plain const char* constructor takes ASCII.
ZoModernLookAndFeel::ZoModernLookAndFeel()
    : infinityText (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))
{
    for (auto* text : markerText)
        markerTexts.add (text);

    // Set before the tables because the text editor's focus outline is copied from it further
    // down.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffbbbbff));
    // The list box outline keeps the base's combo box outline from before ours is set.
    setColour (juce::ListBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    for (auto& c : juceColours)
        setColour (c.id, juce::Colour (c.argb));
    // Picks up the 0xffbbbbff set at the top; the table applied in between does not touch that id.
    setColour (juce::TextEditor::focusedOutlineColourId, findColour (juce::TextButton::buttonColourId));
    for (auto& c : juceColoursAfterFocus)
        setColour (c.id, juce::Colour (c.argb));
    for (auto& c : ownColours)
        setColour (c.id, juce::Colour (c.argb));

    setDefaultSansSerifTypefaceName (familyName);

    // The faces are created once and kept as members, so that getTypefaceForFont can hand out the
    // same objects on each call instead of parsing the font data again.
    boldTypeface = juce::Typeface::createSystemTypefaceFor (modernBoldFont, modernBoldFontSize);
    mediumTypeface = juce::Typeface::createSystemTypefaceFor (modernMediumFont, modernMediumFontSize);
    regularTypeface = juce::Typeface::createSystemTypefaceFor (modernRegularFont, modernRegularFontSize);

    // Has to be added last: the fader's scale sets whichever entry ends the list in a larger font.
    markerTexts.add (infinityText);
}

ZoModernLookAndFeel::~ZoModernLookAndFeel()
{
    // Otherwise JUCE's typeface cache goes on handing out our faces after the next look and
    // feel has taken over.
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
juce::Typeface::Ptr ZoModernLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Matches by substring, medium before regular. A name that contains neither, which includes a
    // font that was given no name, gets the bold face, so bold is the default throughout. The
    // font's style flags play no part in the choice.
    const auto name = font.getTypefaceName();
    if (name.contains (mediumName))
        return mediumTypeface;
    if (name.contains (regularName))
        return regularTypeface;
    return boldTypeface;
}

namespace
{
// Limits for drawButtonText. A label is first squeezed to 70 % of its width; where that is not
// enough its font shrinks as well, but not below a height of 8.
constexpr float minimumButtonTextScale = 0.7f;
constexpr float minimumButtonFontHeight = 8.0f;
} // namespace

juce::Font ZoModernLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The size follows the button: 40 % of its height, or 30 % when the text has a line break and
    // two lines must share the room. A 60-pixel button gives 24 or 18; a 20-pixel one would give 8
    // or 6 and is raised to 10 in both cases.
    const auto factor = button.getButtonText().contains ("\n") ? 0.3f : 0.4f;
    return juce::Font (juce::jmax ((float) buttonHeight * factor, 10.0f)).withExtraKerningFactor (0.1f);
}

juce::Font ZoModernLookAndFeel::getPopupMenuFont()
{
    return juce::Font().withPointHeight (12.0f).withExtraKerningFactor (0.1f);
}

juce::Font ZoModernLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return getPopupMenuFont();
}

juce::Font ZoModernLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (mediumName, 14.0f, juce::Font::plain);
}

void ZoModernLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The 17 is both the left offset and what is taken off the width, so the label ends at the
    // box's right edge. The pixel left free above and below keeps the label off the outline that
    // drawComboBox strokes.
    label.setBounds (17, 1, box.getWidth() - 17, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    // Clicks go through the text to the box.
    label.setInterceptsMouseClicks (false, false);
}

// Gives the track and the text box the whole slider each, so a text box lies over the control and
// takes no room from it. The margins for the fader's cap and the rotary's labels are worked out in
// the draw methods instead.
juce::Slider::SliderLayout ZoModernLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    layout.textBoxBounds = slider.getLocalBounds();
    return layout;
}

int ZoModernLookAndFeel::getDefaultScrollbarWidth() { return 13; }
int ZoModernLookAndFeel::getTabButtonSpaceAroundImage() { return 0; }
// A negative overlap sets neighbouring tabs a pixel apart. It also enters getTabButtonBestWidth,
// where it takes 2 pixels off the width.
int ZoModernLookAndFeel::getTabButtonOverlap (int) { return -1; }

int ZoModernLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // The result is held between two and three times the depth. With a depth of 30, a text 50 wide
    // gives 50 - 2 = 48 and is raised to 60, while one 100 wide gives 98 and is cut to 90.
    const juce::Font font ((float) tabDepth * 0.6f);
    auto width = (int) std::ceil (font.getStringWidthFloat (button.getButtonText().trim()))
               + 2 * getTabButtonOverlap (tabDepth);

    // Adds the extra component's size along the bar, which is its height when the tabs are stacked
    // vertically. It counts towards the same upper limit as the text.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    return juce::jlimit (tabDepth * 2, tabDepth * 3, width);
}

//==============================================================================
void ZoModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& slider)
{
    // An unknown style is drawn as 1. The check also protects the lookup in labels below, which
    // has rows for 0 to 2; style 3 has none and skips that block.
    auto style = (int) numberProperty (slider, "style", 1.0);
    if (style < 0 || style > 3)
        style = 1;
    // scaleFromEdge is the fraction of the diameter by which the scale ring is drawn in on each
    // side, halfSeg switches on ticks between the segments, shadow is an offset in pixels, chamfer
    // the stroke width of the cap's rim, and ptr the pointer's length as a fraction of its reach.
    const auto scaleFromEdge = (float) numberProperty (slider, "scaleFromEdge", 0.0);
    const auto halfSeg = (int) numberProperty (slider, "halfSeg", 0.0);
    const auto shadow = (float) numberProperty (slider, "shadow", 5.0);
    const auto chamfer = (float) numberProperty (slider, "chamfer", 2.0);
    const auto ptr = (float) numberProperty (slider, "ptr", 0.75);

    // A 10-pixel margin on every side.
    const auto w = juce::jmax (0.0f, (float) width - 20.0f);
    const auto h = juce::jmax (0.0f, (float) height - 20.0f);
    // The knob is the largest circle that fits, centred in the longer direction. A slider of 80 by
    // 100 leaves w = 60 and h = 80, so r = 30, x0 = x + 10 and y0 = y + 10 + 10. A slider smaller
    // than the margins ends up with r = 0 rather than a negative radius.
    const auto r = juce::jmin (w, h) / 2.0f;
    const auto d = 2.0f * r;
    const auto x0 = (float) x + 10.0f + (w - d) / 2.0f;
    const auto y0 = (float) y + 10.0f + (h - d) / 2.0f;
    const auto cx = x0 + r;
    const auto cy = y0 + r;

    const auto inset = scaleFromEdge * d;
    const auto ds = juce::jmax (0.0f, d - 2.0f * inset);
    // Body and cap are nested circles, each three quarters of the one around it: d = 80 gives a
    // body of 60 and a cap of 45. The arc's radius further down is derived from the same factors
    // and must follow a change here.
    const auto db = 0.75f * d;
    const auto dc = 0.75f * db;

    // sliderPos is a proportion from 0 to 1, and JUCE measures these angles clockwise from 12
    // o'clock, so the pointer's rotation and the ends of the arc can use the result as it is.
    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Scale: ten segments from about 7 to about 5 o'clock; the body hides their radial edges.
    {
        juce::Path scale;
        for (int k = 0; k < 10; ++k)
        {
            // 7 pi / 6 is 210 degrees and each step adds 30. The last segment, k = 9, starts at
            // 480, which is 120 after a full turn, and ends at 150.
            const auto from = 7.0f * pi / 6.0f + (float) k * pi / 6.0f;
            scale.addPieSegment (cx - ds / 2.0f, cy - ds / 2.0f, ds, ds, from, from + pi / 6.0f, 0.0f);

            if (halfSeg != 0)
            {
                // The tick starts at the centre, but the body, drawn later with a radius of 0.75
                // r, covers it up to there. What stays visible is the stretch from 0.75 r to 0.85
                // r.
                const auto middle = from + pi / 12.0f;
                const auto tip = juce::Point<float> (cx, cy).getPointOnCircumference (0.85f * r, middle);
                scale.addLineSegment ({ { cx, cy }, tip }, 1.0f);
            }
        }
        g.setColour (slider.findColour (rotaryScaleColourId));
        g.strokePath (scale, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered));
    }

    if (style != 3)
    {
        // The null entry is not read: style 1 takes infinityText for its left label.
        static const char* const labels[3][2] = { { "L", "R" }, { nullptr, "0" }, { "-6", "+6" } };
        const auto left = style == 1 ? infinityText : juce::String (labels[style][0]);
        const auto right = juce::String (labels[style][1]);
        g.setColour (slider.findColour (textColourId));
        g.setFont (pointFont (10.0f));
        // The label boxes hang below the circle and use up the 10-pixel margin: where the height
        // limits the knob, y0 + d + 10 is exactly the slider's lower edge. A smaller margin would
        // let the labels be clipped.
        g.drawText (left, juce::Rectangle<float> (x0, y0 + d, 10.0f, 10.0f), juce::Justification::right, true);
        g.drawText (right, juce::Rectangle<float> (x0 + d - 10.0f, y0 + d, 10.0f, 10.0f),
                    juce::Justification::left, true);
    }

    // Body.
    {
        const auto track = slider.findColour (juce::Slider::trackColourId);
        const juce::Rectangle<float> body (cx - db / 2.0f, cy - db / 2.0f, db, db);
        g.setGradientFill (juce::ColourGradient (track.brighter (0.1f), cx, body.getY(),
                                                 track.darker (0.1f), cx, body.getBottom(), false));
        g.fillEllipse (body);
        // The rim's gradient runs from dark at the upper left to light at the lower right, against
        // the fill's light top and dark bottom, which sets the body off as sunken round the cap.
        g.setGradientFill (juce::ColourGradient (track.darker (0.5f), body.getX(), body.getY(),
                                                 track.brighter (0.2f), body.getRight(), body.getBottom(), false));
        g.drawEllipse (body, 2.0f);
    }

    // One number serves as the offset to the right and downwards. The shadow has the cap's size
    // and must be painted before it, so that just the displaced edge shows; 0 or less leaves it
    // out.
    if (shadow > 0.0f)
    {
        g.setColour (slider.findColour (shadowColourId));
        g.fillEllipse (cx + shadow - dc / 2.0f, cy + shadow - dc / 2.0f, dc, dc);
    }

    // Cap and rim.
    {
        auto c = slider.findColour (juce::Slider::thumbColourId);
        // The argument false leaves child components out, so the cap lights up when the mouse is
        // over the slider itself.
        if (slider.isMouseOverOrDragging (false))
            c = c.brighter (0.025f);

        const juce::Rectangle<float> cap (cx - dc / 2.0f, cy - dc / 2.0f, dc, dc);
        if (style == 3)
            g.setColour (c);
        else
            g.setGradientFill (juce::ColourGradient (c, cx, cap.getY(), c.darker (1.8f), cap.getRight(),
                                                     cap.getBottom(), false));
        g.fillEllipse (cap);

        g.setGradientFill (juce::ColourGradient (c.brighter (style == 3 ? 0.55f : 0.05f), cx, cap.getY(),
                                                 c.darker (2.0f), cap.getRight(), cap.getBottom(), false));
        g.drawEllipse (cap, chamfer);
    }

    // Pointer: a 2-pixel bar whose outer end lies at the reach from the centre.
    {
        // The bar is built pointing straight up from the origin, where y is negative. With r = 40,
        // chamfer = 2 and ptr = 0.75 the reach is 23 and inner is -23 + 17.25 = -5.75, so it spans
        // 5.75 to 23 from the centre. The jmin and jmax keep top above bottom when a property
        // makes either value change sign.
        const auto reach = 0.625f * r - chamfer;
        const auto inner = -reach + ptr * reach;
        juce::Path pointer;
        pointer.addRectangle (juce::Rectangle<float>::leftTopRightBottom (-1.0f, juce::jmin (-reach, inner),
                                                                          1.0f, juce::jmax (-reach, inner)));
        // The rotation has to come first, while the bar is still about the origin; moved to the
        // centre beforehand, it would swing round the component's corner.
        pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
        g.setColour (juce::Colour (0xff000000));
        g.fillPath (pointer);
    }

    if (style != 3)
    {
        // 0.5625 r is the cap's radius, 0.75 of 0.75 r, and 1.25 is half the stroke's width, so
        // the inner edge of the arc lies on the edge of the cap.
        const auto radius = 0.5625f * r + 1.25f;
        juce::Path arc;
        if (style == 0)
            arc.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, valueAngle, true);
        else // from 12 o'clock, either way
            arc.addCentredArc (cx, cy, radius, radius, pi, valueAngle - pi, pi, true);

        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (arc, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

//==============================================================================
void ZoModernLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height,
                                            float, float, float, const juce::Slider::SliderStyle,
                                            juce::Slider& slider)
{
    // The position and slider values JUCE passes are ignored: both passes draw from the
    // component's origin, and the thumb reads the slider's value itself. Both get the height less
    // 5, and it must be the same number, because cap and ticks are each placed from it.
    drawLinearSliderBackground (g, width, height - 5, slider);
    drawLinearSliderThumb (g, width, height - 5, slider);
}

void ZoModernLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int width, int height, juce::Slider& slider)
{
    const auto W = (float) width;
    const auto H = (float) height;
    const auto horizontal = isHorizontal (slider.getSliderStyle());
    const auto L = horizontal ? W : H;
    const auto track = slider.findColour (juce::Slider::trackColourId);

    // The scale is laid out over the height whatever the style: ticks centred, texts left.
    g.setColour (scaleColour);
    auto font = pointFont (10.0f);
    const auto x1 = (W - 27.5f) / 2.0f;
    const auto x2 = W - x1;
    for (int i = 0; i < 10; ++i)
    {
        // A marker of 0 lies 33 pixels above the lower end and one of 1 lies 33 below the upper
        // end, half the cap's height of 66, so the cap stays inside at both extremes. With H = 266
        // the scale is 200 long and a marker of 0.75 falls on 233 - 150 = 83.
        const auto y = (H - 33.0f) - markers[i] * (H - 66.0f);
        if (x2 > x1)
            g.fillRect (juce::Rectangle<float> (x1, (float) (int) y, 27.5f, 1.0f));
        // Reached in the last round, for the infinity sign. The larger font is not set back, so an
        // entry added after it would be drawn in it too.
        if (i == markerTexts.size() - 1)
            font = font.withPointHeight (12.0f);
        g.setFont (font);
        // Up to the ticks, squeezed where a narrow fader leaves too little room, so that no
        // marker is cut to its first character.
        const auto textRight = juce::jmax ((W - 33.0f) / 2.0f - 2.0f, x1 - 2.0f);
        g.drawFittedText (markerTexts[i], juce::Rectangle<float> (0.0f, y - 5.0f, textRight, 10.0f).toNearestInt(),
                          juce::Justification::right, 1, 0.6f);
    }

    // The slot is 7 pixels thick and stops 11 short of each end. The fill that
    // drawLinearSliderThumb draws ends at the same H - 11, so the two must be changed together.
    juce::Path slot;
    if (horizontal)
        slot.addRoundedRectangle (11.0f, H / 2.0f - 3.5f, L - 22.0f, 7.0f, 3.0f);
    else
        slot.addRoundedRectangle (W / 2.0f - 3.5f, 11.0f, 7.0f, L - 22.0f, 3.0f);
    g.setColour (track);
    g.fillPath (slot);

    if (horizontal)
        g.setGradientFill (juce::ColourGradient (track, 33.0f, 0.0f, scaleColour, L - 22.0f, 0.0f, false));
    else
        g.setGradientFill (juce::ColourGradient (track, W / 2.0f - 3.5f, 0.0f, scaleColour, W / 2.0f + 3.5f, 0.0f, false));
    g.strokePath (slot, juce::PathStrokeType (0.5f));
}

void ZoModernLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int width, int height, juce::Slider& slider)
{
    // A horizontal slider gets its slot and scale but no cap, since the geometry below is laid out
    // for vertical travel.
    if (isHorizontal (slider.getSliderStyle()))
        return;

    const auto W = (float) width;
    const auto H = (float) height;
    // Goes through the slider's own mapping, skew included, so the cap stands where a drag would
    // put it and not at a plain linear share of the range.
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    const auto hover = slider.isMouseOverOrDragging (false);

    auto fill = slider.findColour (faderFillColourId);
    if (hover)
    {
        // Moves a channel half of the way to white: 0x79 is 121, which has 134 left to 255, so 67
        // of them remain and the result is 188. The alpha is passed on unchanged.
        const auto halfway = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) * 0.5)); };
        fill = juce::Colour (halfway (fill.getRed()), halfway (fill.getGreen()), halfway (fill.getBlue()),
                             fill.getAlpha());
    }

    const auto cx = W / 2.0f;
    // Matches the scale in drawLinearSliderBackground, one pixel lower because the groove occupies
    // the two pixels above cy. With H = 266 and p = 0.75, cy is 50 + 34 = 84 and the groove covers
    // 82 to 84, round the tick at 83.
    const auto cy = (1.0f - p) * (H - 66.0f) + 34.0f;

    g.setColour (fill);
    // Fills the slot from the cap down to its lower end. It starts at the middle of the cap, which
    // is painted later and hides the upper end.
    g.fillRoundedRectangle (cx - 1.5f, cy, 3.0f, (H - 11.0f) - cy, 3.0f);

    // The look and feel's own shadow colour: the slider's override is not consulted.
    g.setColour (findColour (shadowColourId));
    // The cap's own 33 by 66 shape moved 5 pixels right and down. It comes before the cap so that
    // only the overhang stays visible.
    g.fillRoundedRectangle (cx - 11.5f, cy - 28.0f, 33.0f, 66.0f, 4.0f);

    g.setGradientFill (juce::ColourGradient (hover ? capUpperHoverColour : capUpperColour, cx - 16.5f, cy - 33.0f,
                                             capLowerColour, cx - 16.5f, cy + 33.0f, false));
    g.fillRoundedRectangle (cx - 16.5f, cy - 33.0f, 33.0f, 66.0f, 4.0f);

    // Two separate strokes in one path: the left side with the upper-left corner and the top edge,
    // then a line across the cap just below the groove.
    juce::Path highlight;
    highlight.startNewSubPath (cx - 16.5f, cy + 30.0f);
    highlight.lineTo (cx - 16.5f, cy - 28.0f);
    highlight.cubicTo (cx - 16.5f, cy - 30.2f, cx - 14.7f, cy - 32.0f, cx - 12.5f, cy - 32.0f);
    highlight.lineTo (cx + 12.5f, cy - 32.0f);
    highlight.startNewSubPath (cx - 16.5f, cy + 1.0f);
    highlight.lineTo (cx + 16.5f, cy + 1.0f);
    g.setColour (capHighlightColour);
    g.strokePath (highlight, juce::PathStrokeType (0.5f));

    g.setColour (capGrooveColour);
    g.fillRect (juce::Rectangle<float> (cx - 16.5f, cy - 2.0f, 33.0f, 2.0f));
}

//==============================================================================
void ZoModernLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    juce::ColourGradient gradient (findColour (meterLowColourId), 0.0f, (float) height,
                                   findColour (meterHighColourId), 0.0f, 0.0f, false);
    gradient.addColour (0.4, findColour (meterMidColourId));
    // The short form is a vertical meter, style 0, with a peak of 0, which draws no peak line.
    drawLevelMeter (g, width, height, level, 0.0f, gradient, 0);
}

namespace
{
/** Pixels to spare on each side of the mask's soft edge: the gradient is drawn a little past
    both of its ends, where it is plain background or fully clear, so that the pixels come out
    as one fill of the whole meter would give them. */
constexpr int maskEdgeMargin = 2;
} // namespace

// Gives the part of the meter that is not plain background, widened by the margin and clipped to
// the meter, or an empty rectangle when nothing is lit. drawLevelMeter fills the plain background
// up to its edge, so the two must share the same rounding. Style 0 is vertical and grows from the
// bottom; other values grow from the left.
juce::Rectangle<int> ZoModernLookAndFeel::litMeterArea (int width, int height, float level, ModernMeterstyle style)
{
    const juce::Rectangle<int> all (width, height);
    if (style == 0)
    {
        // With a height of 100 and a level of 0.5, n is 50 and the area starts at 100 - 50 - 2 =
        // 48. At full level the top would be -2, which the intersection brings back to 0.
        const auto n = juce::roundToInt (level * (float) height);
        return n <= 0 ? juce::Rectangle<int>() : all.withTop (height - n - maskEdgeMargin).getIntersection (all);
    }
    // The horizontal meter is not rounded to whole pixels first: a width of 100 and a level of
    // 0.255 give 25.5, so the area ends at 26 + 2 = 28, and a level just above zero already counts
    // as lit.
    const auto x = level * (float) width;
    return x <= 0.0f ? juce::Rectangle<int>() : all.withRight ((int) std::ceil (x) + maskEdgeMargin).getIntersection (all);
}

void ZoModernLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level, float peak,
                                          const juce::ColourGradient& gradient, ModernMeterstyle style)
{
    // Looked up in the first call and kept for the life of the program, which spares the lookup on
    // each repaint; a colour set for this id afterwards does not reach the meters.
    static const juce::Colour meterBackgroundColour = findColour (meterBackgroundColourId);
    const auto edge = juce::Colour (0x00000000);
    const juce::Rectangle<int> all (width, height);

    // The mask is the plain background beyond the level, a soft edge up to it, and clear over
    // the rest. The meters repaint many times a second, so the gradient covers only its edge
    // and the plain part is a plain fill.
    const auto lit = litMeterArea (width, height, level, style);
    if (style == 0)
    {
        // The same expression as in litMeterArea. It has to stay so, since the gradient's end is
        // computed from n here and the area it is painted in from n there.
        const auto n = juce::roundToInt (level * (float) height);
        g.setColour (meterBackgroundColour);
        if (lit.isEmpty())
        {
            g.fillRect (all);
        }
        else
        {
            g.fillRect (all.withBottom (lit.getY()));
            // The gradient is clear a fifth of the lit height above the bottom and full background
            // at the level. With a height of 100 and n = 50 it runs from y = 90 up to y = 50; it
            // is painted from 48, where the plain fill stops, to 92. Below that it would paint
            // nothing visible, so those rows are left alone.
            const auto clearFrom = (int) std::ceil ((float) height - 0.2f * (float) n) + maskEdgeMargin;
            g.setGradientFill (juce::ColourGradient (edge, 0.0f, (float) height - 0.2f * (float) n,
                                                     meterBackgroundColour, 0.0f, (float) (height - n), false));
            g.fillRect (lit.withBottom (clearFrom).getIntersection (all));
        }

        // Drawn after the mask, because a peak above the current level lies in the part the plain
        // fill covers. The line is filled with the meter's gradient, so it takes the colour
        // belonging to its height: a peak of 0.75 in a height of 100 puts it at y = 25.
        if (peak != 0.0f)
        {
            g.setGradientFill (gradient);
            g.fillRect (0, (int) ((1.0f - peak) * (float) height), width, 2);
        }
    }
    else
    {
        const auto x = level * (float) width;
        g.setColour (meterBackgroundColour);
        if (lit.isEmpty())
        {
            g.fillRect (all);
        }
        else
        {
            g.fillRect (all.withLeft (lit.getRight()));
            // The mirror of the vertical case, without the rounding. With a width of 200 and a
            // level of 0.5, x is 100: the gradient is clear up to 20 and is painted from 18 to
            // 102, where the plain fill begins. For a very low level clearTo drops below 0 and the
            // intersection clips it.
            const auto clearTo = (int) std::floor (0.2f * x) - maskEdgeMargin;
            g.setGradientFill (juce::ColourGradient (edge, 0.2f * x, 0.0f, meterBackgroundColour, x, 0.0f, false));
            g.fillRect (lit.withLeft (clearTo).getIntersection (all));
        }

        if (peak != 0.0f)
        {
            g.setGradientFill (gradient);
            g.fillRect ((int) (peak * (float) width), 0, 2, height);
        }
    }
}

//==============================================================================
void ZoModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour,
                                                bool highlighted, bool down)
{
    // The argument true counts focus in a child component as the button's own. Focus raises the
    // saturation to 1.3, while an unfocused button is slightly muted at 0.9.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);
    if (highlighted || down)
        colour = colour.contrasting (0.1f);

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    // Connected on the right, the body reaches the last column so that neighbours touch.
    auto w = (float) button.getWidth() - 1.0f;
    // A button joined on all four sides is the exception and keeps the narrower body.
    if (right && ! (left && top && bottom))
        w = (float) button.getWidth();
    const auto h = (float) button.getHeight() - 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Path outline;
    // The half-pixel offset centres the outline on a row of pixels. A corner is rounded when
    // neither of its two sides is connected, so a button joined on the left keeps its two
    // right-hand corners round.
    outline.addRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 4.0f,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    g.setColour (colour);
    g.fillPath (outline);

    // An illuminated button brings its own outline colour; for the others the colour comes from
    // the look and feel, without asking the button for an override.
    if (auto* illuminated = dynamic_cast<IlluminatedButton*> (&button))
        g.setColour (illuminated->outlineColour);
    else
        g.setColour (findColour (outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (0.5f));
}

void ZoModernLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    // The one number is used in two ways: as the point size for drawing, and as the plain height
    // for the indents and the text's box below.
    g.setFont (font.withPointHeight (font.getHeight()));
    const auto fontHeight = juce::roundToInt (font.getHeight());

    // The indent grows with half the shorter side but stops at the font's height, and a connected
    // side gets less. For a button of 100 by 40 that half is 20, so a free side is indented by 2 +
    // 10 = 12 and a connected one by 2 + 5 = 7.
    const auto corner = juce::jmin (button.getWidth(), button.getHeight()) / 2;
    const auto leftIndent = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));

    auto colour = button.findColour (button.getToggleState() ? textOnColourId : textColourId)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    if (highlighted)
        colour = juce::Colours::white;
    g.setColour (colour);

    const auto textWidth = button.getWidth() - leftIndent - rightIndent;
    if (textWidth > 0 && button.getHeight() > fontHeight)
    {
        // A short word in a narrow button gets a smaller size rather than an ellipsis.
        const auto& text = button.getButtonText();
        if (! text.containsChar ('\n'))
        {
            const auto shown = g.getCurrentFont();
            // needed is the width after the greatest squeeze. A text 100 wide needs 70; if there
            // are 56 the font shrinks to 56 / 70, or 0.8 of its height, and drawFittedText then
            // squeezes the rest. Shrinking for the full 100 would make the label smaller than it
            // has to be.
            const auto needed = shown.getStringWidthFloat (text) * minimumButtonTextScale;
            if (needed > (float) textWidth)
                g.setFont (shown.withHeight (juce::jmax (minimumButtonFontHeight,
                                                         shown.getHeight() * (float) textWidth / needed)));
        }
        g.drawFittedText (text, leftIndent, (button.getHeight() - fontHeight) / 2 + 1, textWidth, fontHeight,
                          juce::Justification::centred, 1, minimumButtonTextScale);
    }
}

void ZoModernLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    static const juce::Colour backgroundColour = button.findColour (backgroundColourId);
    static const juce::Colour outlineColour = findColour (outlineColourId);

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto d = 0.75f * (float) height;
    const auto r = d / 2.0f;
    const auto y = (float) juce::roundToInt ((float) height * 0.125f);
    // The round mark stands at the right-hand edge with a pixel to spare and the text to its left.
    // Without a text the free space is halved to centre it: 100 by 40 gives d = 30 and left = 69,
    // or x = 34 when there is no text.
    const auto left = (int) ((float) width - 1.0f - d);
    const auto x = (float) (button.getButtonText().isNotEmpty() ? left : left / 2);

    g.setGradientFill (juce::ColourGradient (backgroundColour, x + 1.5f * r, y + r,
                                             juce::Colour (0xff000000), x, y, true));
    g.fillEllipse (x, y, d, d);
    g.setColour (outlineColour);
    g.drawEllipse (x - 1.0f, y - 1.0f, d + 1.0f, d + 1.0f, 1.0f);

    // A button that is on shows a white dot half the size of the mark; one that is off shows it at
    // about half strength while the mouse is over it.
    if (button.getToggleState() || highlighted)
    {
        g.setColour (button.getToggleState() ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x7f));
        g.fillEllipse (x + r / 2.0f, y + r / 2.0f, r, r);
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (juce::Font (d).withExtraKerningFactor (0.1f));
    // setOpacity changes the alpha of the current colour, so it has to follow setColour, which
    // would replace it.
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    // Keeps the text clear of the mark: 100 by 40 leaves 100 - 10 - 30 - 2 = 58. A button too
    // small for both gets a width of 0 rather than a negative one.
    const auto textWidth = juce::jmax (0, juce::jmax (0, width - 10 - juce::roundToInt (d)) - 2);
    g.drawFittedText (button.getButtonText(), 2, 0, textWidth, height, juce::Justification::centredLeft, 10);
}

void ZoModernLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                           double progress, const juce::String& textToShow)
{
    static const juce::Colour foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    static const juce::Colour outline = findColour (outlineColourId);

    g.setColour (outline);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f, 2.0f);

    // An indeterminate (negative) progress shows the empty bar.
    if (progress >= 0.0)
    {
        // The bar lies 2 pixels inside the outline on each side, so its full length is the width
        // less 4. Progress beyond 1 is held to that length, and the inner jmax keeps jlimit's
        // bounds in order when the width is under 4.
        const auto inner = (float) (width - 4);
        g.setColour (foreground);
        g.fillRoundedRectangle (2.0f, 2.0f, juce::jlimit (0.0f, juce::jmax (0.0f, inner), (float) progress * inner),
                                (float) height - 4.0f, 5.0f);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.4f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void ZoModernLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                           juce::TextLayout& textLayout)
{
    alertbox::drawFlatBox (g, alert, textArea, textLayout);
}

void ZoModernLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f, 2.0f);
}

void ZoModernLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    // Square corners inside a property panel's choice row, and rounded ones elsewhere.
    const auto corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1),
                            corner, 1.0f);

    const auto cy = (float) (height / 2);
    juce::Path chevron;
    chevron.startNewSubPath ((float) width - 27.0f, cy - 2.0f);
    chevron.lineTo ((float) width - 20.0f, cy + 3.0f);
    chevron.lineTo ((float) width - 13.0f, cy - 2.0f);
    // withAlpha replaces whatever alpha the arrow colour has: 0xe6 is about 90 % for an enabled
    // box and 0x33 is 20 % for a disabled one.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void ZoModernLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is edited its text editor shows the text, so drawing it here as well would
    // put it behind the editor; what remains is the background and the outline.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font.withPointHeight (font.getHeight()));

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Allows as many lines as the plain font height fits into the area, and at least one: 40
        // pixels with a font of 15 give two.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

void ZoModernLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y,
                                         int width, int height, bool vertical, int thumbStart, int thumbSize,
                                         bool, bool)
{
    drawFlatCornerScrollbar (*this, g, scrollbar, x, y, width, height, vertical, thumbStart, thumbSize);
}

// Draws the bar in layers: slot, shade over the slot's far side, thumb, shade over the thumb's far
// half, thumb outline. The look and feel is a parameter because it is asked whether a track colour
// was set.
void ZoModernLookAndFeel::drawFlatCornerScrollbar (juce::LookAndFeel& lookAndFeel, juce::Graphics& g,
                                                   juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                                   bool vertical, int thumbStart, int thumbSize)
{
    g.fillAll (scrollbar.findColour (juce::ScrollBar::backgroundColourId));

    // Bars thicker than 15 pixels get a pixel of margin round the slot, and the thumb sits one
    // further in. At the default width of 13 there is no slot margin, the thumb is 11 across and
    // its corner radius is 2.75.
    const auto slotIndent = juce::jmin (width, height) > 15 ? 1.0f : 0.0f;
    const auto thumbIndent = slotIndent + 1.0f;
    const auto thickness = (float) (vertical ? width : height);
    // Corners of a quarter of the thickness, flatter than the rounded ends of the base.
    const auto slotCorner = (thickness - 2.0f * slotIndent) * 0.25f;
    const auto thumbCorner = (thickness - 2.0f * thumbIndent) * 0.25f;

    juce::Path slotPath, thumbPath;
    slotPath.addRoundedRectangle ((float) x + slotIndent, (float) y + slotIndent, (float) width - 2.0f * slotIndent,
                                  (float) height - 2.0f * slotIndent, slotCorner);

    // The gradients run across the bar's thickness. The pair for the other axis stays at 0 for
    // both points, so the colour does not change along the bar.
    float gx1 = 0.0f, gy1 = 0.0f, gx2 = 0.0f, gy2 = 0.0f;
    if (vertical)
    {
        // A thumb size of 0 leaves the path empty, and the fills and the stroke further down then
        // draw nothing.
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle ((float) x + thumbIndent, (float) thumbStart + thumbIndent,
                                           (float) width - 2.0f * thumbIndent, (float) thumbSize - 2.0f * thumbIndent,
                                           thumbCorner);
        gx1 = (float) x;
        gx2 = (float) x + (float) width * 0.7f;
    }
    else
    {
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle ((float) thumbStart + thumbIndent, (float) y + thumbIndent,
                                           (float) thumbSize - 2.0f * thumbIndent, (float) height - 2.0f * thumbIndent,
                                           thumbCorner);
        gy1 = (float) y;
        gy2 = (float) y + (float) height * 0.7f;
    }

    const auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    juce::Colour track1, track2;
    // A track colour set on the bar or on the look and feel gives an even slot. Otherwise the slot
    // is shaded from the thumb's colour, darker at the near side, by laying black over it at two
    // strengths.
    if (scrollbar.isColourSpecified (juce::ScrollBar::trackColourId)
        || lookAndFeel.isColourSpecified (juce::ScrollBar::trackColourId))
    {
        track1 = track2 = scrollbar.findColour (juce::ScrollBar::trackColourId);
    }
    else
    {
        track1 = thumbColour.overlaidWith (juce::Colour (0x44000000));
        track2 = thumbColour.overlaidWith (juce::Colour (0x19000000));
    }

    g.setGradientFill (juce::ColourGradient (track1, gx1, gy1, track2, gx2, gy2, false));
    g.fillPath (slotPath);

    // The same points are moved to the far 40 % of the thickness and then serve two shades: one
    // that darkens the slot towards its far edge and, with the order reversed, one that fades out
    // across the thumb.
    if (vertical)
    {
        gx1 = (float) x + (float) width * 0.6f;
        gx2 = (float) x + (float) width;
    }
    else
    {
        gy1 = (float) y + (float) height * 0.6f;
        gy2 = (float) y + (float) height;
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, gx1, gy1,
                                             juce::Colour (0x19000000), gx2, gy2, false));
    g.fillPath (slotPath);

    g.setColour (thumbColour);
    g.fillPath (thumbPath);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x10000000), gx1, gy1,
                                             juce::Colours::transparentBlack, gx2, gy2, false));
    {
        // Before its first point a gradient keeps its first colour, so without this clip the shade
        // would cover the near half of the thumb as well. The saved state restores the clip before
        // the outline is stroked round the whole thumb.
        juce::Graphics::ScopedSaveState state (g);
        if (vertical)
            g.reduceClipRegion (x + width / 2, y, width, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height);
        g.fillPath (thumbPath);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumbPath, juce::PathStrokeType (0.4f));
}

void ZoModernLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                     const juce::String& text, const juce::Justification&,
                                                     juce::GroupComponent& group)
{
    const auto font = juce::Font (boldName, 14.0f, juce::Font::plain).withExtraKerningFactor (0.1f);
    // Room for the title: 14 pixels for one line, or 35 shared between two, which the integer
    // division below turns into 17 each.
    const auto titleHeight = text.contains ("\n") ? 35 : 14;

    g.setColour (group.findColour (juce::GroupComponent::outlineColourId));
    if (width - 1 > 0)
    {
        g.fillRect (0, 0, width - 1, 1);
        g.fillRect (0, height - 1, width - 1, 1);
    }
    if (height - 1 > 0)
    {
        g.fillRect (0, 0, 1, height - 1);
        g.fillRect (width - 1, 0, 1, height - 1);
    }

    // The title sits inside the frame, below its upper line.
    g.setColour (group.findColour (juce::GroupComponent::textColourId));
    g.setFont (font.withPointHeight (14.0f));

    // A two-line title keeps its own line break: each line is squeezed into the width rather
    // than wrapped, which would push a third line over the group's first control. A title of
    // more lines is fitted into two, its later lines sharing the second.
    auto lines = juce::StringArray::fromLines (text);
    if (lines.size() > 2)
    {
        // Built before lines is overwritten. A title of the lines A, B and C becomes A and "B C".
        const auto rest = juce::StringArray (lines.begin() + 1, lines.size() - 1).joinIntoString (" ");
        lines = { lines[0], rest };
    }
    // The title keeps the same 15 pixels from the frame on the right as on the left: a line
    // fitted up to the frame would run into its right-hand line.
    const auto lineHeight = titleHeight / juce::jmax (1, lines.size());
    // Two lines start at y = 10 and y = 27. An empty title has no lines and draws nothing; the
    // jmax in the division above covers that case.
    for (int i = 0; i < lines.size(); ++i)
        g.drawFittedText (lines[i], 15, 10 + i * lineHeight, juce::jmax (0, width - 30), lineHeight,
                          juce::Justification::left, 1);
}

void ZoModernLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea();
    g.setColour (button.getTabBackgroundColour());
    g.fillRect (area);

    const auto front = button.getToggleState();
    g.setColour (front ? juce::Colours::white : juce::Colours::darkgrey);
    // The line is 4 pixels thick and centred on the lower edge, so 2 of them fall within the tab.
    // White marks the front tab and dark grey the others.
    g.drawLine (0.0f, (float) area.getBottom(), (float) area.getRight(), (float) area.getBottom(), 4.0f);

    const auto alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    const auto colour = (front ? juce::Colours::white : juce::Colours::grey).withMultipliedAlpha (alpha);

    const auto textArea = button.getTextArea().toFloat();
    auto length = textArea.getWidth();
    auto depth = textArea.getHeight();
    const auto& bar = button.getTabbedButtonBar();
    // The text is laid out as if the tab were horizontal, with length along the text. A tab 30
    // wide and 100 high on a vertical bar thus gets a length of 100 and a depth of 30, hence a
    // font of 9.6, and the transform below turns the result upright.
    if (bar.isVertical())
        std::swap (length, depth);

    auto font = juce::Font (depth * 0.32f).withExtraKerningFactor (0.1f);
    font.setUnderline (button.hasKeyboardFocus (false));
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);
    juce::TextLayout layout;
    layout.createLayout (text, length);

    juce::AffineTransform transform;
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // A quarter turn anticlockwise makes the text run upwards, so the layout's origin goes
            // to the area's lower left corner. Tabs on the right turn the other way, and their
            // text runs down from the upper right corner.
            transform = transform.rotated (pi * -0.5f).translated (textArea.getX(), textArea.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            transform = transform.rotated (pi * 0.5f).translated (textArea.getRight(), textArea.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            transform = transform.translated (textArea.getX(), textArea.getY());
            break;
    }
    // The transform stays on g from here on, so anything in tab coordinates has to be drawn before
    // it.
    g.addTransform (transform);
    layout.draw (g, juce::Rectangle<float> (length, depth));
}

// Paints nothing behind the front tab; the white line from drawTabButton sets it apart instead.
void ZoModernLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}
