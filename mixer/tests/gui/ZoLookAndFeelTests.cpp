/*
 * Checks a look and feel by painting juce components with it into snapshots and measuring the
 * pixels, next to a few direct queries for colours, fonts and frame numbers. Sliders go through a
 * small wrapper that is set to a proportion and returns a picture. Helpers then compare two
 * pictures, find the painted rectangle or count pixels by colour. The look and feel is created
 * first in each test, because the components and typeface lookups refer to it. Slider size, style
 * and thumb colour select what is painted, and some combinations must leave the picture empty.
 */
#include "ModernGuiFixture.h"

#include <mixer/windows/ZoLookAndFeel.h>

using namespace mixertest;
using testsupport::Snapshot;

namespace
{
const juce::Colour transparent (0x00000000);

/** A slider drawn by the classic look and feel, without a text box, at value `proportion`
    of its 0 to 1 range. */
struct ClassicSlider
{
    // Held by reference, so the look and feel has to outlive this object.
    ZoLookAndFeel& lookAndFeel;
    juce::Slider slider;

    ClassicSlider (ZoLookAndFeel& lf, juce::Slider::SliderStyle style, int width, int height) : lookAndFeel (lf)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // No interval is given, so the range is continuous and values such as 0.005 or 0.985 reach
        // the drawing code without being snapped to a step.
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, width, height);
    }

    // The destructor body runs before the slider member is destroyed, so the slider lets go of the
    // look and feel while both still exist.
    ~ClassicSlider() { slider.setLookAndFeel (nullptr); }

    Snapshot at (double proportion)
    {
        slider.setValue (proportion, juce::dontSendNotification);
        return Snapshot (slider);
    }
};

bool samePixels (const Snapshot& a, const Snapshot& b)
{
    // Sizes are compared first: the loops take their limits from `a`, and a smaller `b` would be
    // read outside its area.
    if (a.getArea() != b.getArea())
        return false;
    for (int y = 0; y < a.getArea().getHeight(); ++y)
        for (int x = 0; x < a.getArea().getWidth(); ++x)
            if (a.pixelAt (x, y) != b.pixelAt (x, y))
                return false;
    return true;
}

/** Rows where the knob's pixels are, in a fader snapshot. */
juce::Rectangle<int> drawnArea (const Snapshot& s)
{
    // The tolerance of 8 ignores almost invisible pixels. The result is empty when nothing was
    // painted, which the tests for unsupported sizes and colours rely on.
    return s.boundsOfPixelsOtherThan (transparent, 8);
}

// Needs strong red together with weak blue, so white and grey pixels count neither here nor as
// bluish, and no pixel can be both. Green is not looked at.
bool isReddish (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100; }
bool isBluish (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 100; }
} // namespace

TEST (ZoLookAndFeelTest, SetsTheClassicColoursAndMetrics)
{
    ZoLookAndFeel lf;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextButton::buttonColourId, 0xffbbbbff },       { juce::ScrollBar::backgroundColourId, 0x00000000 },
        { juce::ScrollBar::thumbColourId, 0xffffffff },         { juce::ScrollBar::trackColourId, 0xff393939 },
        { juce::Slider::thumbColourId, 0xffffff00 },            { juce::Slider::trackColourId, 0x7f000000 },
        { juce::Slider::textBoxOutlineColourId, 0xff008000 },   { juce::ProgressBar::backgroundColourId, 0x99ffffff },
        { juce::ProgressBar::foregroundColourId, 0xb3008000 },  { juce::PopupMenu::highlightedBackgroundColourId, 0xff404040 },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff }, { juce::TextEditor::focusedOutlineColourId, 0xffbbbbff },
    };
    for (auto& [id, argb] : colours)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;

    // The list box outline is expected to equal the stock combo box outline, a different colour
    // id, so the value is read from the base class instead of being written out.
    juce::LookAndFeel_V3 base;
    EXPECT_EQ (lf.findColour (juce::ListBox::outlineColourId), base.findColour (juce::ComboBox::outlineColourId));
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 13);
    EXPECT_EQ (lf.getPopupMenuFont().getHeight(), 12.0f);
    juce::ComboBox box;
    EXPECT_EQ (lf.getComboBoxFont (box).getHeight(), 9.0f);
}

TEST (ZoLookAndFeelTest, OnlyTheMarkerPenNameGetsTheMarkerTypeface)
{
    ZoLookAndFeel lf;
    // Two null or two identical typefaces would make the comparisons below pass without proving
    // anything, hence the assertions.
    ASSERT_NE (lf.getMainTypeface(), nullptr);
    ASSERT_NE (lf.getMarkerTypeface(), nullptr);
    ASSERT_NE (lf.getMainTypeface(), lf.getMarkerTypeface());

    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("delarge marker pen", 12.0f, 0)), lf.getMarkerTypeface());
    for (auto* name : { "Zurich BdEx BT", "Marker Pen", "Arial", "" })
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font (name, 12.0f, 0)), lf.getMainTypeface()) << name;
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (12.0f)), lf.getMainTypeface());

    // Both embedded faces draw, and differently.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    // A font made from a name alone gets its typeface from the default look and feel, so this
    // draws with the embedded faces just while `lf` is installed as the default.
    auto text = [] (const char* face) {
        return paintedImage (120, 30, [face] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (face, 20.0f, 0));
            g.drawText ("Mix 1", 0, 0, 120, 30, juce::Justification::centredLeft);
        });
    };
    const auto main = text ("Zurich BdEx BT");
    const auto marker = text ("delarge marker pen");
    // Must happen before `lf` goes out of scope, or the default would dangle. The two pictures are
    // already painted and no longer need it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Checked for each face, since a face that drew nothing would still differ from the other one.
    EXPECT_GT (main.countPixelsWhere (main.getArea(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 20);
    EXPECT_GT (marker.countPixelsWhere (marker.getArea(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 20);
    EXPECT_FALSE (samePixels (main, marker));
}

TEST (ZoLookAndFeelTest, SpriteFramesRoundUp)
{
    // The expected frame is the proportion times (frames - 1), rounded up and kept within 0 to
    // frames - 1: 0.011 x 100 = 1.1 gives 2, and 1.5 x 60 = 90 is held at 60.
    const std::tuple<double, int, int> cases[] = {
        { 0.0, 101, 0 },  { 0.005, 101, 1 }, { 0.01, 101, 1 }, { 0.011, 101, 2 }, { 1.0, 101, 100 },
        { 0.0, 61, 0 },   { 0.5, 61, 30 },   { 1.0, 61, 60 },  { 1.5, 61, 60 },   { -0.5, 61, 0 },
    };
    for (auto& [p, frames, frame] : cases)
        EXPECT_EQ (ZoLookAndFeel::spriteFrame (p, frames), frame) << p << " of " << frames;
}

TEST (ZoLookAndFeelTest, TheVolumeKnobShowsTheFrameOfItsValue)
{
    ZoLookAndFeel lf;
    ClassicSlider knob (lf, juce::Slider::RotaryVerticalDrag, 120, 120);

    const auto zero = knob.at (0.0);
    // With 101 frames, 0.005 lands on 0.5 and rounds up to frame 1, the same as 0.01. Likewise
    // 0.995 gives 99.5 and so frame 100, while 0.985 gives 98.5 and so frame 99.
    const auto barelyUp = knob.at (0.005);
    const auto frameOne = knob.at (0.01);
    const auto top = knob.at (1.0);
    const auto frameHundred = knob.at (0.995);
    const auto frameNinetyNine = knob.at (0.985);

    EXPECT_GT (drawnArea (zero).getWidth(), 100); // the shadow spans the knob
    EXPECT_TRUE (samePixels (barelyUp, frameOne));
    EXPECT_FALSE (samePixels (barelyUp, zero));
    EXPECT_TRUE (samePixels (top, frameHundred));
    EXPECT_FALSE (samePixels (top, frameNinetyNine));

    // The marker turns clockwise: bright pixels on the left at the start, on the right at the end.
    auto whiteIn = [] (const Snapshot& s, juce::Rectangle<int> r) {
        return s.countPixelsWhere (r, [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getAlpha() > 200; });
    };
    // The two squares meet at x = 60, the middle of the knob, and cover the same rows just below
    // its centre. Comparing them with each other avoids depending on an exact count.
    EXPECT_GT (whiteIn (zero, { 20, 60, 40, 40 }), whiteIn (zero, { 60, 60, 40, 40 }));
    EXPECT_GT (whiteIn (top, { 60, 60, 40, 40 }), whiteIn (top, { 20, 60, 40, 40 }));
}

TEST (ZoLookAndFeelTest, RotarySlidersOfOtherSizesDrawNothing)
{
    ZoLookAndFeel lf;
    // Each size misses a drawn one: a pixel off 120 x 120, a pixel off 60 x 60, and a square of
    // another size.
    for (auto size : { juce::Point<int> (120, 119), juce::Point<int> (61, 60), juce::Point<int> (80, 80) })
    {
        ClassicSlider knob (lf, juce::Slider::RotaryVerticalDrag, size.x, size.y);
        EXPECT_TRUE (drawnArea (knob.at (0.5)).isEmpty()) << size.toString();
    }

    ClassicSlider pan (lf, juce::Slider::RotaryVerticalDrag, 60, 60);
    const auto left = pan.at (0.0);
    EXPECT_FALSE (drawnArea (left).isEmpty());
    EXPECT_FALSE (samePixels (left, pan.at (1.0)));
}

TEST (ZoLookAndFeelTest, CueFadersTakeTheirPicturesFromTheThumbColour)
{
    ZoLookAndFeel lf;
    ClassicSlider fader (lf, juce::Slider::LinearVertical, 30, 96);
    auto reddish = [] (const Snapshot& s) { return s.countPixelsWhere (s.getArea(), isReddish); };
    auto bluish = [] (const Snapshot& s) { return s.countPixelsWhere (s.getArea(), isBluish); };

    // The knob is 30 pixels high and travels 96 - 30.
    fader.slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000));
    const auto cueAtTop = fader.at (1.0);
    // The knob's centre lies at (1 - value) x 66 + 15: 15 at the top, 81 at the bottom and 48 at
    // one half.
    EXPECT_NEAR (drawnArea (cueAtTop).getCentreY(), 15, 1);
    EXPECT_GT (reddish (cueAtTop), 100);
    EXPECT_EQ (bluish (cueAtTop), 0);

    const auto cueAtBottom = fader.at (0.0);
    EXPECT_NEAR (drawnArea (cueAtBottom).getCentreY(), 66 + 15, 1);
    EXPECT_GT (reddish (cueAtBottom), 100);

    fader.slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff0000ff));
    const auto cueB = fader.at (0.5);
    EXPECT_NEAR (drawnArea (cueB).getCentreY(), 33 + 15, 1);
    EXPECT_GT (bluish (cueB), 100);
    EXPECT_EQ (reddish (cueB), 0);

    // Neither grey nor a colour strong in both red and blue selects a picture, so the fader stays
    // empty.
    for (auto thumb : { 0xff808080u, 0xfffe00feu })
    {
        fader.slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
        EXPECT_TRUE (drawnArea (fader.at (0.5)).isEmpty()) << std::hex << thumb;
    }
}

TEST (ZoLookAndFeelTest, ChannelFadersTravelTheirHeightLessTheKnob)
{
    ZoLookAndFeel lf;
    // The thumb colour is left at the look and feel's own yellow, and this size still draws a
    // knob.
    ClassicSlider fader (lf, juce::Slider::LinearVertical, 40, 200);
    // The knob is 60 pixels high and travels 200 - 60.
    EXPECT_NEAR (drawnArea (fader.at (1.0)).getCentreY(), 30, 1);
    EXPECT_NEAR (drawnArea (fader.at (0.0)).getCentreY(), 140 + 30, 1);
    // A quarter of the 140 pixel travel is 35, so the knob's centre is 35 pixels above its lowest
    // place, at 135.
    EXPECT_NEAR (drawnArea (fader.at (0.25)).getCentreY(), 140 - 35 + 30, 1);

    ClassicSlider horizontal (lf, juce::Slider::LinearHorizontal, 200, 96);
    EXPECT_TRUE (drawnArea (horizontal.at (0.5)).isEmpty());
}

TEST (ZoLookAndFeelTest, ProgressBarsFillUpToTheInnerWidthAndAlwaysShowTheirText)
{
    ZoLookAndFeel lf;
    double progress = 0.0;
    // The bar keeps a reference to `progress`, which must therefore be declared before it. The
    // drawing calls below pass their own value instead.
    juce::ProgressBar bar (progress);
    const juce::Colour fill (0xffa468c5);

    auto draw = [&] (double p, const juce::String& text) {
        return paintedImage (200, 30, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 30, p, text); });
    };

    // The text is empty so that letters cannot widen the measured fill. A right edge of 198 is
    // exclusive: columns 198 and 199 stay clear even though 1.5 exceeds the full range.
    const auto full = draw (1.5, {});
    EXPECT_TRUE (Snapshot::coloursMatch (full.pixelAt (194, 15), fill));
    EXPECT_TRUE (Snapshot::coloursMatch (full.pixelAt (100, 15), fill));
    EXPECT_EQ (full.pixelAt (199, 15).getAlpha(), 0);
    EXPECT_EQ (full.boundsOfPixelsOtherThan (transparent, 8).getRight(), 198);

    const auto half = draw (0.5, {});
    EXPECT_EQ (half.boundsOfPixelsOtherThan (transparent, 8).getRight(), 100);

    // Below zero there is no fill at all, so the solid pixels counted here can come from the text
    // alone.
    const auto negative = draw (-1.0, "WAIT");
    EXPECT_EQ (negative.countPixels (fill, 8), 0);
    EXPECT_GT (negative.countPixelsWhere (negative.getArea(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 10);
}

TEST (ZoLookAndFeelTest, ComboBoxesAreDrawnFromTheirPlatesAtHalfSize)
{
    ZoLookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 240, 30);
    box.addItem ("Internal", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    const Snapshot s (box);
    // The picture keeps its own size and is not stretched over the 240 x 30 box. The label is not
    // tied to it: from x = 17 its 223 pixels reach the box's right edge at 240.
    EXPECT_EQ (s.boundsOfPixelsOtherThan (transparent, 8), juce::Rectangle<int> (0, 0, 224, 24));

    juce::Label* label = nullptr;
    // The combo box does not hand out its label, so it is looked up among the children by type.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (17, 1, 223, 28));
    EXPECT_EQ (label->getFont().getHeight(), 9.0f);
    // Both start as true, so a false result can only have been written by the label. With both
    // off, clicks on the text fall through to the box.
    bool self = true, children = true;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    box.setLookAndFeel (nullptr);
}
