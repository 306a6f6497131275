/*
 * Renders controls through the look and feel into small offscreen images and compares pixels,
 * regions and ink counts with expected values; colours, fonts and metrics are asked for directly.
 * Painting takes two routes: a Snapshot of a live component, which goes through its paint code, or
 * paintedImage with a direct call to one draw method, which allows arguments a component would not
 * pass by itself. Colours set on a component beforehand make its parts tell apart in the picture.
 * The meter background and the progress fill are expected to stay fixed for the whole process, so
 * those tests first draw with the scheme's own colours.
 */
#include "ModernGuiFixture.h"

using namespace mixertest;
using testsupport::Snapshot;
using LF = ZoModernLookAndFeel;

namespace
{
// Pairs a colour ID with the value the scheme must give it. IDs are plain ints because the table
// mixes the look and feel's own IDs, bare numbers and IDs from JUCE's component classes.
struct ColourCase
{
    int id;
    // Alpha is in the top byte: 0x4f000000 is black at alpha 79 of 255, and 0x00000000 is fully
    // transparent.
    juce::uint32 argb;
};

const ColourCase colourTable[] = {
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
    { 0x2000101, 0xff09090c },
    { 0x2000102, 0xff111113 },
    { 0x2000103, 0xfffa005a },
    { 0x2000104, 0xffffe500 },
    { 0x2000105, 0xff1bc388 },
    { 0x2000201, 0xffffffff },
    { 0x2000202, 0xff1dc288 },
    { 0x2000203, 0xff068fd3 },
    { 0x2000204, 0xfffa005a },
    { 0x2000205, 0xffffe500 },
    { 0x4000001, 0xff2f3032 },
    { juce::TextButton::buttonColourId, 0xffbbbbff },
    { juce::ListBox::outlineColourId, 0xb2808080 },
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
    { juce::TextEditor::focusedOutlineColourId, 0xffbbbbff },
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

// A missing typeface becomes the text "(none)", so a failed lookup shows up as a readable mismatch
// instead of a null dereference.
juce::String styleOf (juce::Typeface::Ptr face)
{
    return face != nullptr ? face->getStyle() : "(none)";
}

/** A text button drawn by the look and feel alone, at its own size. */
Snapshot drawnButton (LF& lf, juce::TextButton& button, bool highlighted = false)
{
    // The image takes its size from the button, so the caller has to set bounds first.
    return paintedImage (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
        // The background goes down before the text, which would otherwise be painted over. Looking
        // the colour up on the button lets a colour set on that button take effect; the last
        // argument is the pressed state, which these pictures leave off.
        lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), highlighted, false);
        lf.drawButtonText (g, button, highlighted, false);
    });
}
} // namespace

TEST_F (ModernLookAndFeelTest, DefinesEveryColourOfTheScheme)
{
    for (auto& c : colourTable)
    {
        // Names the failing entry in hex, the form in which the table writes its bare IDs.
        SCOPED_TRACE (juce::String::toHexString (c.id).toStdString());
        // Checked before the value because findColour also returns a colour for an ID nobody set.
        // A transparent entry such as the scroll bar background still counts as specified.
        ASSERT_TRUE (lookAndFeel.isColourSpecified (c.id));
        EXPECT_EQ (describe (lookAndFeel.findColour (c.id)), describe (juce::Colour (c.argb)));
    }

    // The own IDs reach components through the default look and feel, and a component's own
    // colour wins.
    juce::Label label;
    // LF::textColourId is a different ID from juce::Label::textColourId, which the table expects
    // to be white. The label has no entry for it, so the lookup falls through to the look and
    // feel.
    EXPECT_EQ (label.findColour (LF::textColourId), juce::Colour (0xff6d6e70));
    label.setColour (LF::textColourId, juce::Colours::red);
    EXPECT_EQ (label.findColour (LF::textColourId), juce::Colours::red);
}

TEST_F (ModernLookAndFeelTest, MapsFontNamesToTheThreeEmbeddedFaces)
{
    struct Case
    {
        const char* typefaceName;
        const char* style;
    };
    // The rows pin the fallback as well as the matches: an empty name and an unrelated family both
    // give Bold, while "Medium" is recognised with other words around it.
    const Case cases[] = {
        { "", "Bold" },
        { "T-Star Pro", "Bold" },
        { "T-Star Pro Bold", "Bold" },
        { "Helvetica Neue", "Bold" },
        { "Condensed T-Star Pro Medium Italic", "Medium" },
        { "T-Star Pro Medium", "Medium" },
        { "T-Star Pro Regular", "Regular" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typefaceName);
        juce::Font font (c.typefaceName, 12.0f, juce::Font::plain);
        EXPECT_EQ (styleOf (lookAndFeel.getTypefaceForFont (font)), c.style);
    }

    // A default-constructed font carries JUCE's placeholder name for the sans serif face, not a
    // real family. That name has to reach the mapping and end in the Bold fallback too.
    EXPECT_EQ (juce::Font::getDefaultSansSerifFontName(), juce::Font().getTypefaceName());
    EXPECT_EQ (styleOf (lookAndFeel.getTypefaceForFont (juce::Font())), "Bold");

    // Fonts drawn anywhere in the program go through the mapping.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), lookAndFeel.getTypefaceForFont (juce::Font()));
    // The temporary combo box lives until the end of the full expression, so the reference passed
    // to getComboBoxFont stays valid throughout the call.
    EXPECT_EQ (styleOf (lookAndFeel.getTypefaceForFont (lookAndFeel.getComboBoxFont (*std::make_unique<juce::ComboBox>()))),
               "Medium");
}

TEST_F (ModernLookAndFeelTest, EmbeddedFacesDrawText)
{
    for (auto* name : { LF::boldName, LF::mediumName, LF::regularName })
    {
        SCOPED_TRACE (name);
        juce::Label label ({}, "MIX 1");
        label.setFont (juce::Font (name, 20.0f, juce::Font::plain));
        label.setBounds (0, 0, 120, 30);
        Snapshot shot (label);
        // The label fills no background, so pixels above half alpha are glyph ink. A floor of 30
        // tells drawn text from a blank image without tying the test to exact glyph shapes.
        EXPECT_GT (shot.countPixelsWhere (shot.getArea(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 30);
    }
    // The fader's last mark is a glyph of its own.
    EXPECT_EQ (lookAndFeel.getMarkerTexts().size(), 10);
    // The bytes are the UTF-8 form of the infinity sign. They need the explicit CharPointer_UTF8,
    // since a juce::String built from a plain char pointer expects ASCII.
    EXPECT_EQ (lookAndFeel.getMarkerTexts()[9], juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    EXPECT_EQ (lookAndFeel.getMarkerTexts()[3], "10");
    // A non-zero width shows that the default font has an advance for this character.
    EXPECT_GT (juce::Font (12.0f).getStringWidthFloat (lookAndFeel.getMarkerTexts()[9]), 0.0f);
}

TEST_F (ModernLookAndFeelTest, SizesTextButtonFontsByHeightAndLines)
{
    struct Case
    {
        int height;
        const char* text;
        float fontHeight;
    };
    // The line count matters at height 50, where one line gets 20 and two lines get 15, but not at
    // height 20, where both get 10.
    for (auto c : { Case { 20, "MUTE", 10.0f }, Case { 50, "MUTE", 20.0f }, Case { 50, "10\ndB", 15.0f },
                    Case { 20, "10\ndB", 10.0f } })
    {
        SCOPED_TRACE (juce::String (c.height) + " " + c.text);
        juce::TextButton button (c.text);
        // The button has no bounds here; its height reaches the method through the second
        // argument, and the button supplies the text whose lines are counted.
        const auto font = lookAndFeel.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    }

    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getExtraKerningFactor(), 0.1f);
    // Compared with a tolerance because points are converted from the font's pixel height, which
    // brings in rounding.
    EXPECT_NEAR (lookAndFeel.getPopupMenuFont().getHeightInPoints(), 12.0f, 0.01f);
}

TEST_F (ModernLookAndFeelTest, MetricsOfSlidersBoxesScrollBarsAndTabs)
{
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 13);
    EXPECT_EQ (lookAndFeel.getTabButtonSpaceAroundImage(), 0);
    // A negative overlap pushes neighbouring tabs apart, here by one pixel.
    EXPECT_EQ (lookAndFeel.getTabButtonOverlap (30), -1);

    juce::Slider slider;
    slider.setBounds (0, 0, 60, 300);
    // Both rectangles cover the whole slider, so a text box would lie over the track and take no
    // space away from it.
    const auto layout = lookAndFeel.getSliderLayout (slider);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 60, 300));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 60, 300));

    juce::ComboBox box;
    box.setBounds (0, 0, 150, 30);
    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The text starts 17 pixels in and runs to the right edge (17 + 133 = 150), with one pixel
    // kept free above and below (1 + 28 + 1 = 30).
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (17, 1, 133, 28));
    // Both flags start as true so that a false can come only from the label. The label must let
    // clicks through, or it would swallow those meant for the combo box beneath it.
    bool self = true, children = true;
    label.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_EQ (label.getFont().getTypefaceName(), LF::mediumName);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);

    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("A TAB WHOSE TEXT IS FAR LONGER THAN THREE TAB DEPTHS", juce::Colours::black, -1);
    bar.addTab ("EMPTY", juce::Colours::black, -1);
    bar.addTab ("AB", juce::Colours::black, -1);
    // The text is emptied afterwards because addTab does not accept a tab without a name.
    bar.getTabButton (1)->setButtonText ({});
    // At depth 30 the width stays between two and three depths: the long title is held at 3 * 30 =
    // 90, while the empty and the two-letter tabs are raised to 2 * 30 = 60.
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*bar.getTabButton (0), 30), 90);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*bar.getTabButton (1), 30), 60);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*bar.getTabButton (2), 30), 60);
}

TEST_F (ModernLookAndFeelTest, FaderCapFollowsTheValueOnAVerticalSlider)
{
    // The colour of the line across the middle of the cap, used to find the cap in the picture.
    const juce::Colour groove (0xff161718);
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    // Set before the values below, since setValue clamps to the current range.
    fader.setRange (0.0, 1.0);
    fader.setBounds (0, 0, 60, 300);

    fader.setValue (1.0);
    {
        Snapshot shot (fader);
        // With the formula (1 - value) * (295 - 66) + 34 the cap's centre is at 34 for value 1,
        // and the groove fills the row just above it, 33.
        EXPECT_EQ (describe (shot.pixelAt (30, 33)), describe (groove));
        EXPECT_FALSE (shot.regionContains ({ 0, 200, 60, 100 }, groove));
    }

    fader.setValue (0.0);
    {
        Snapshot shot (fader);
        // Gives 262, again the row just above the cap's centre: (1 - 0) * 229 + 34 = 263.
        const int row = (300 - 5) - 32 - 1;
        EXPECT_EQ (describe (shot.pixelAt (30, row)), describe (groove));
        EXPECT_FALSE (shot.regionContains ({ 0, 0, 60, 200 }, groove));
    }

    // A horizontal slider has the scale and the slot but no cap.
    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setBounds (0, 0, 300, 60);
    Snapshot flat (fader);
    EXPECT_EQ (flat.countPixels (groove), 0);
    EXPECT_GT (flat.countPixels (juce::Colour (0xff40444a), 8), 0);
}

TEST_F (ModernLookAndFeelTest, FaderValueBarRunsFromTheCapToTheSlotEnd)
{
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    fader.setBounds (0, 0, 60, 300);
    // Red appears nowhere else on the fader, so a red pixel must belong to the value bar.
    fader.setColour (LF::faderFillColourId, juce::Colours::red);
    fader.setValue (0.5);
    Snapshot shot (fader);

    // Cap centre at (1 - 0.5) * (295 - 66) + 34 = 148.5; its lower edge at 181.5.
    EXPECT_EQ (describe (shot.pixelAt (30, 200)), describe (juce::Colours::red));
    EXPECT_EQ (describe (shot.pixelAt (30, 282)), describe (juce::Colours::red));
    // Together with the check at row 282 this places the bar's lower end between rows 282 and 286,
    // short of the component's bottom. Row 100 below lies above the cap, whose upper edge is at
    // 148.5 - 33 = 115.5, and must stay unfilled.
    EXPECT_NE (describe (shot.pixelAt (30, 286)), describe (juce::Colours::red));
    EXPECT_NE (describe (shot.pixelAt (30, 100)), describe (juce::Colours::red));
}

TEST_F (ModernLookAndFeelTest, LevelMeterMaskCoversTheUnlitPartAndDrawsThePeak)
{
    const juce::Colour background (0xff111113);
    // Both ends have the same red, so the peak mark's colour does not depend on where along the
    // gradient it is taken.
    const juce::ColourGradient red (juce::Colours::red, 0.0f, 0.0f, juce::Colours::red, 0.0f, 100.0f, false);

    // At level zero the mask hides the whole meter, so each pixel has the background colour.
    auto level0 = paintedImage (20, 100, [&] (juce::Graphics& g) { lookAndFeel.drawLevelMeter (g, 20, 100, 0.0f); });
    EXPECT_TRUE (level0.regionIs ({ 0, 0, 20, 100 }, background));

    // Fully lit: clear over the lowest 80 %, the full background at the upper edge.
    auto full = paintedImage (20, 100, [&] (juce::Graphics& g) { lookAndFeel.drawLevelMeter (g, 20, 100, 1.0f); });
    EXPECT_TRUE (full.regionIs ({ 0, 81, 20, 19 }, juce::Colour (0x00000000)));
    EXPECT_TRUE (Snapshot::coloursMatch (full.pixelAt (10, 0), background, 4));
    // Row 40 is in the fade: part of the mask is still there, yet what lies behind it shows
    // through.
    EXPECT_GT (full.pixelAt (10, 40).getAlpha(), 0);
    EXPECT_LT (full.pixelAt (10, 40).getAlpha(), 255);

    auto peak1 = paintedImage (20, 100, [&] (juce::Graphics& g) {
        lookAndFeel.drawLevelMeter (g, 20, 100, 0.5f, 1.0f, red, 0);
    });
    // A peak of 1 puts the two-row mark against the top edge, fully inside the image.
    EXPECT_TRUE (peak1.regionIs ({ 0, 0, 20, 2 }, juce::Colours::red));
    EXPECT_FALSE (peak1.regionContains ({ 0, 2, 20, 98 }, juce::Colours::red));

    auto peak0 = paintedImage (20, 100, [&] (juce::Graphics& g) {
        lookAndFeel.drawLevelMeter (g, 20, 100, 0.5f, 0.0f, red, 0);
    });
    // A peak of zero draws no mark at all, not one lying on the bottom edge.
    EXPECT_EQ (peak0.countPixels (juce::Colours::red), 0);

    // Horizontal: grows from the left, the peak mark is two columns wide.
    auto across = paintedImage (100, 10, [&] (juce::Graphics& g) {
        lookAndFeel.drawLevelMeter (g, 100, 10, 0.5f, 0.7f, red, 1);
    });
    EXPECT_TRUE (across.regionIs ({ 0, 0, 10, 10 }, juce::Colour (0x00000000)));
    // Level 0.5 of 100 columns puts the unlit part from column 50 on, and peak 0.7 puts the mark
    // at columns 70 and 71. Columns 10 to 49 are left unchecked because the fade may reach into
    // them.
    EXPECT_TRUE (across.regionIs ({ 50, 0, 20, 10 }, background));
    EXPECT_TRUE (across.regionIs ({ 70, 0, 2, 10 }, juce::Colours::red));
    EXPECT_TRUE (across.regionIs ({ 72, 0, 28, 10 }, background));
}

TEST_F (ModernLookAndFeelTest, MeterBackgroundIsTakenOnceForTheProcess)
{
    // This first drawing makes sure the colour has been taken from the unchanged scheme even when
    // the test runs alone. Without it the change to red below could be what gets taken.
    auto first = paintedImage (10, 10, [&] (juce::Graphics& g) { lookAndFeel.drawLevelMeter (g, 10, 10, 0.0f); });
    EXPECT_TRUE (first.regionIs ({ 0, 0, 10, 10 }, juce::Colour (0xff111113)));

    lookAndFeel.setColour (LF::meterBackgroundColourId, juce::Colours::red);
    auto later = paintedImage (10, 10, [&] (juce::Graphics& g) { lookAndFeel.drawLevelMeter (g, 10, 10, 0.0f); });
    EXPECT_TRUE (later.regionIs ({ 0, 0, 10, 10 }, juce::Colour (0xff111113)));
}

TEST_F (ModernLookAndFeelTest, ButtonConnectedOnTheRightReachesItsLastColumn)
{
    struct Case
    {
        int edges;
        bool lastColumnFull;
    };
    const int all = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop
                  | juce::Button::ConnectedOnBottom;
    // The last case matters: with all four edges connected the last column is not expected to be
    // full, although the right edge is among them. A change that tests for the right flag alone
    // would break it.
    for (auto c : { Case { 0, false }, Case { juce::Button::ConnectedOnRight, true },
                    Case { juce::Button::ConnectedOnLeft, false }, Case { all, false } })
    {
        SCOPED_TRACE (c.edges);
        // Has no text, so the alpha values read below come from the background alone.
        juce::TextButton button;
        button.setConnectedEdges (c.edges);
        button.setBounds (0, 0, 40, 20);
        auto shot = drawnButton (lookAndFeel, button);
        // Covered up to the edge (the rasteriser leaves a trace of coverage unused), against
        // the partial coverage of a column that holds the outline's middle.
        const auto opaqueInLastColumn = shot.countPixelsWhere ({ 39, 1, 1, 18 }, [] (juce::Colour p) {
            return p.getAlpha() >= 250;
        });
        EXPECT_EQ (opaqueInLastColumn == 18, c.lastColumnFull);
        // Square corners towards the neighbours, rounded elsewhere.
        EXPECT_EQ (shot.pixelAt (1, 1).getAlpha() >= 250, (c.edges & juce::Button::ConnectedOnLeft) != 0);
    }
}

TEST_F (ModernLookAndFeelTest, ButtonTextTakesTheButtonsOwnOnAndOffColours)
{
    // Four wide letters give enough fully covered pixels to find the pure text colour among the
    // antialiased edges.
    juce::TextButton button ("MMMM");
    button.setBounds (0, 0, 80, 30);
    // Black keeps the background clear of the red, green and white looked for in the text.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setColour (LF::textColourId, juce::Colours::red);
    button.setColour (LF::textOnColourId, juce::Colour (0xff00ff00));

    const auto has = [] (const Snapshot& s, juce::Colour c) { return s.countPixels (c, 2) > 5; };

    auto off = drawnButton (lookAndFeel, button);
    EXPECT_TRUE (has (off, juce::Colours::red));
    EXPECT_FALSE (has (off, juce::Colour (0xff00ff00)));

    // The toggle state selects between the two text colours; no listeners need to hear of it.
    button.setToggleState (true, juce::dontSendNotification);
    auto on = drawnButton (lookAndFeel, button);
    EXPECT_TRUE (has (on, juce::Colour (0xff00ff00)));
    EXPECT_FALSE (has (on, juce::Colours::red));

    auto onHighlighted = drawnButton (lookAndFeel, button, true);
    // Highlighting a button that is on replaces even its own on colour with white.
    EXPECT_TRUE (has (onHighlighted, juce::Colours::white));
    EXPECT_FALSE (has (onHighlighted, juce::Colour (0xff00ff00)));

    // Without colours of its own a button's text is grey.
    juce::TextButton plain ("MMMM");
    plain.setBounds (0, 0, 80, 30);
    plain.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    EXPECT_TRUE (has (drawnButton (lookAndFeel, plain), juce::Colour (0xff6d6e70)));
}

TEST_F (ModernLookAndFeelTest, ProgressBarFillStopsInsideTheFrame)
{
    // The progress bar keeps a reference to this variable, so it is declared first and outlives
    // the bar. The drawn progress comes from the argument to drawProgressBar instead.
    double shown = 0.0;
    juce::ProgressBar bar (shown);
    const juce::Colour foreground (0xff797a7c);
    // Draws the bar at a given progress, including values outside 0 to 1 that test the limits.
    const auto fill = [&] (double progress) {
        return paintedImage (100, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 100, 20, progress, {}); });
    };

    const auto complete = fill (1.0).countPixels (foreground);
    auto over = fill (1.5);
    EXPECT_GT (complete, 500);
    // Progress 1.5 must fill exactly as many pixels as 1.0, which shows that the fill is clamped
    // before it is drawn.
    EXPECT_EQ (over.countPixels (foreground), complete);
    EXPECT_EQ (over.countPixels ({ 98, 0, 2, 20 }, foreground), 0);

    // An indeterminate bar shows only its frame.
    EXPECT_EQ (fill (-1.0).countPixels (foreground), 0);
    // Half progress is checked between a third and two thirds of the full count, which leaves room
    // for the frame's inset and for rounding.
    EXPECT_GT (fill (0.5).countPixels (foreground), complete / 3);
    EXPECT_LT (fill (0.5).countPixels (foreground), complete * 2 / 3);
}

TEST_F (ModernLookAndFeelTest, FirstProgressBarFixesTheFillColourForTheProcess)
{
    double progress = 1.0;
    juce::ProgressBar first (progress), second (progress);
    second.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::red);

    // Has to come before the second bar: if nothing in the process has drawn a progress bar yet,
    // this one fixes the fill as the scheme's grey, and red must then have no effect.
    auto a = paintedImage (100, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, first, 100, 20, 1.0, {}); });
    auto b = paintedImage (100, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, second, 100, 20, 1.0, {}); });
    EXPECT_EQ (describe (b.pixelAt (50, 10)), describe (juce::Colour (0xff797a7c)));
    EXPECT_EQ (b.countPixels (juce::Colours::red), 0);
}

TEST_F (ModernLookAndFeelTest, ToggleCircleIsCentredWithoutTextAndShowsItsDot)
{
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 41, 40);
    // d = 30, so the circle spans (41 - 1 - 30) / 2 = 5 to 35, from y 5.
    auto off = paintedImage (41, 40, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    // x 20 is the middle of the circle, while 2 and 38 lie outside its span of 5 to 35 and must
    // remain untouched.
    EXPECT_GT (off.pixelAt (20, 20).getAlpha(), 200);
    EXPECT_EQ (off.pixelAt (2, 20).getAlpha(), 0);
    EXPECT_EQ (off.pixelAt (38, 20).getAlpha(), 0);
    EXPECT_FALSE (off.regionContains ({ 17, 17, 6, 6 }, juce::Colours::white));

    toggle.setToggleState (true, juce::dontSendNotification);
    auto on = paintedImage (41, 40, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    EXPECT_TRUE (on.regionIs ({ 18, 18, 4, 4 }, juce::Colours::white));

    // With text the circle sits at the right.
    toggle.setButtonText ("ON");
    toggle.setBounds (0, 0, 100, 40);
    auto withText = paintedImage (100, 40, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    // The block is centred on x 84, against 20 without text, and keeps the same height.
    EXPECT_TRUE (withText.regionIs ({ 82, 18, 4, 4 }, juce::Colours::white));
}

TEST_F (ModernLookAndFeelTest, DisabledComboBoxDimsOnlyItsChevron)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 30);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    // Draws the box in its current state and returns two samples: one on the chevron at (100, 17)
    // and one on the plain body at (60, 15). The box is captured by reference, so a second call
    // sees the changed enabled state.
    const auto chevron = [&] {
        auto shot = paintedImage (120, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, box);
        });
        return std::make_pair (shot.pixelAt (100, 17), shot.pixelAt (60, 15));
    };

    const auto [enabledChevron, enabledBody] = chevron();
    box.setEnabled (false);
    const auto [disabledChevron, disabledBody] = chevron();

    EXPECT_GT (enabledChevron.getRed(), 180);
    // The body's own red is 0x1b, or 27, so a limit of 80 still allows a faint chevron while
    // ruling out the bright one.
    EXPECT_LT (disabledChevron.getRed(), 80);
    EXPECT_EQ (describe (enabledBody), describe (disabledBody));
    EXPECT_EQ (describe (enabledBody), describe (juce::Colour (0xff1b1c1e)));
}

TEST_F (ModernLookAndFeelTest, TabsAreUnderlinedAlongTheirBottomEdgeInEveryOrientation)
{
    for (auto orientation : { juce::TabbedButtonBar::TabsAtTop, juce::TabbedButtonBar::TabsAtLeft })
    {
        SCOPED_TRACE ((int) orientation);
        juce::TabbedButtonBar bar (orientation);
        bar.addTab ("ONE", juce::Colours::black, -1);
        bar.addTab ("TWO", juce::Colours::black, -1);
        // Makes the first tab the front one, which is to be underlined in white; the other gets
        // dark grey.
        bar.setCurrentTabIndex (0);
        bar.setBounds (0, 0, orientation == juce::TabbedButtonBar::TabsAtTop ? 200 : 30,
                       orientation == juce::TabbedButtonBar::TabsAtTop ? 30 : 200);

        auto* front = bar.getTabButton (0);
        auto* back = bar.getTabButton (1);
        Snapshot frontShot (*front), backShot (*back);
        // The row is measured in the tab's own coordinates, so for tabs at the left it is still
        // the lower edge and not the side facing the content. Two columns at each end are left
        // out.
        const auto bottomRow = [] (juce::Component& c) { return juce::Rectangle<int> (2, c.getHeight() - 1, c.getWidth() - 4, 1); };
        EXPECT_TRUE (frontShot.regionIs (bottomRow (*front), juce::Colours::white));
        EXPECT_TRUE (backShot.regionIs (bottomRow (*back), juce::Colours::darkgrey));
    }
}

TEST_F (ModernLookAndFeelTest, GroupFrameIsOnePixelWithTheTitleInside)
{
    juce::GroupComponent group ({}, "ROUTING");
    group.setBounds (0, 0, 120, 80);
    group.setColour (juce::GroupComponent::outlineColourId, juce::Colours::red);
    Snapshot shot (group);

    // The strips leave out their far ends, so the corner at (119, 79) is the one frame pixel not
    // checked. The interior check below then rules out a second pixel of thickness.
    EXPECT_TRUE (shot.regionIs ({ 0, 0, 119, 1 }, juce::Colours::red));
    EXPECT_TRUE (shot.regionIs ({ 0, 79, 119, 1 }, juce::Colours::red));
    EXPECT_TRUE (shot.regionIs ({ 0, 0, 1, 79 }, juce::Colours::red));
    EXPECT_TRUE (shot.regionIs ({ 119, 0, 1, 79 }, juce::Colours::red));
    EXPECT_FALSE (shot.regionContains ({ 1, 1, 118, 78 }, juce::Colours::red));
    // The title stands inside the frame, below its upper line.
    EXPECT_GE (shot.countPixelsWhere ({ 15, 10, 100, 14 }, [] (juce::Colour c) { return c.getAlpha() > 128; }), 20);
    EXPECT_EQ (shot.countPixelsWhere ({ 1, 1, 118, 8 }, [] (juce::Colour c) { return c.getAlpha() > 128; }), 0);
}

TEST_F (ModernLookAndFeelTest, AGroupTitleStaysInsideItsFrameAndThreeLinesShareItsTwoLines)
{
    // The rows holding title ink, and the whole picture, of a group with this title.
    const auto drawn = [] (const juce::String& title) {
        juce::GroupComponent group ({}, title);
        group.setBounds (0, 0, 200, 90);
        group.setColour (juce::GroupComponent::outlineColourId, juce::Colours::transparentBlack);
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::white);
        const Snapshot shot (group);
        int lowest = -1;
        for (int y = 0; y < 90; ++y)
            if (shot.countPixelsWhere ({ 0, y, 200, 1 }, [] (juce::Colour c) { return c.getAlpha() > 128; }) > 0)
                lowest = y;
        return std::make_pair (lowest, shot.getImage().createCopy());
    };

    // In the system panel's sidebar, 160 pixels wide.
    {
        juce::GroupComponent group ({}, "PREFERRED\nCLOCK SOURCE");
        group.setBounds (0, 0, 160, 90);
        group.setColour (juce::GroupComponent::outlineColourId, juce::Colours::transparentBlack);
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::white);
        const Snapshot shot (group);
        EXPECT_GT (shot.countPixelsWhere ({ 15, 10, 130, 35 }, [] (juce::Colour c) { return c.getAlpha() > 128; }), 100);
        // Uses a lower alpha limit than the ink count above, so that even faint glyph edges in the
        // right margin are noticed.
        EXPECT_EQ (shot.countPixelsWhere ({ 145, 0, 15, 90 }, [] (juce::Colour c) { return c.getAlpha() > 64; }), 0)
            << "the title keeps 15 pixels from the frame on the right, as on the left";
    }

    const auto [twoLinesBottom, twoLines] = drawn ("PREFERRED\nCLOCK SOURCE");
    const auto [threeLinesBottom, threeLines] = drawn ("PREFERRED\nCLOCK\nSOURCE");
    // The title band is 35 pixels high from y 10, and 35 / 2 is 17 in integers, so ink below row
    // 27 must come from the second line. The next check allows two rows past the band's end at 45.
    EXPECT_GT (twoLinesBottom, 10 + 35 / 2) << "the second line is drawn";
    EXPECT_LT (threeLinesBottom, 10 + 35 + 2) << "no third band below the title's two lines";
    int differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 200; ++x)
            differing += twoLines.getPixelAt (x, y) != threeLines.getPixelAt (x, y) ? 1 : 0;
    // Text after the second line break has to look just as if a space stood there: "CLOCK\nSOURCE"
    // matches "CLOCK SOURCE" pixel for pixel.
    EXPECT_EQ (differing, 0) << "the later lines share the second line";
}

TEST_F (ModernLookAndFeelTest, AShortWordInANarrowButtonIsShrunkNotCut)
{
    // The columns the word's ink spans: in the monitor panel's 48-pixel button an ellipsis
    // ("M...") spans about half of what the whole word, made smaller, spans.
    const auto inkColumns = [this] (int width) {
        juce::TextButton button ("MONO");
        button.setConnectedEdges (juce::Button::ConnectedOnLeft);
        button.setBounds (0, 0, width, 34);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
        button.setColour (LF::textColourId, juce::Colours::red);
        const auto shot = drawnButton (lookAndFeel, button);
        int columns = 0;
        for (int x = 0; x < width; ++x)
            columns += shot.countPixelsWhere ({ x, 0, 1, 34 }, [] (juce::Colour p) {
                // Counts strongly red pixels, which leaves out the black background and the
                // lighter outline tones. A column adds one however many such pixels it holds.
                return p.getRed() > 128 && p.getGreen() < 64;
            }) > 0 ? 1 : 0;
        return columns;
    };
    EXPECT_GE (inkColumns (48), 22);

    // A word that fits keeps the size its height gives.
    EXPECT_EQ (inkColumns (90), inkColumns (160));
}

TEST_F (ModernLookAndFeelTest, EveryFaderMarkerShowsWhole)
{
    // The ink left of the ticks, marker row by marker row, on a mono strip's narrow fader
    // against a wide one: a marker cut to its first character loses about half of it.
    const auto inkPerMarker = [this] (int width) {
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        fader.setBounds (0, 0, width, 300);
        auto shot = paintedImage (width, 300, [&] (juce::Graphics& g) {
            // An opaque black ground lets the ink be told by brightness, since alpha no longer
            // separates text from background.
            g.fillAll (juce::Colours::black);
            lookAndFeel.drawLinearSliderBackground (g, width, 295, fader);
        });
        // The right limit of the marker text, one pixel short of the ticks: (57 - 27.5) / 2 =
        // 14.75 gives 13 for the narrow fader, and 46.25 gives 45 for the wide one.
        const auto textRight = (int) ((float) (width - 27.5f) / 2.0f) - 1;
        std::vector<int> ink;
        for (int i = 0; i < 9; ++i) // the infinity sign is drawn larger and left out
        {
            // The marker's fraction maps to a row over the same 229-pixel travel as the cap:
            // fraction 0 gives 262 and fraction 1 gives 33. Ten rows around it are searched for
            // ink.
            const auto y = (int) ((295.0f - 33.0f) - ZoModernLookAndFeel::markers[i] * (295.0f - 66.0f));
            ink.push_back (shot.countPixelsWhere ({ 0, y - 5, textRight, 10 },
                                                  [] (juce::Colour p) { return p.getBrightness() > 0.25f; }));
        }
        return ink;
    };
    const auto wide = inkPerMarker (120);
    const auto narrow = inkPerMarker (57);
    for (size_t i = 0; i < wide.size(); ++i)
    {
        SCOPED_TRACE (ZoModernLookAndFeel::markerText[i]);
        // Guards the comparison below: with no ink on the wide fader the ratio would say nothing.
        ASSERT_GT (wide[i], 5);
        // Integer arithmetic: 20 ink pixels on the wide fader require more than 12 on the narrow
        // one. A marker cut to one character would keep about half and fail.
        EXPECT_GT (narrow[i], wide[i] * 6 / 10);
    }
}
