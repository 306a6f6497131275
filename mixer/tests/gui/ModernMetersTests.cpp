/*
 * Checks how the mixer's meters, read-out and indicator lamp behave when time is stepped by hand.
 * A test pushes levels, calls the timer callback itself to turn what was gathered into a new
 * displayed state, then reads getters, a repaint count or the pixels of a snapshot. The order
 * matters: a pushed level changes the meter's input at once, but the displayed level waits for the
 * next tick. The scale tests call static functions and need no component, and the last test draws
 * one meter in two ways and compares the pixels.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/HistoryMeter.h>
#include <mixer/gui/IndicatorLED.h>
#include <mixer/gui/MeterGroupComponent.h>
#include <mixer/gui/ModernCombinedMeterComponent.h>
#include <mixer/gui/ModernMeterComponent.h>
#include <testsupport/InputInjector.h>

#include <limits>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using LF = ZoModernLookAndFeel;

namespace
{
// Steps the meter directly instead of through the shared timer, so a test knows exactly how many
// ticks have passed. The input is kept between ticks, so a meter that is to fall must be given a
// lower level first.
void tick (ModernMeterComponent& meter, int times = 1)
{
    for (int i = 0; i < times; ++i)
        meter.timerCallback();
}
} // namespace

TEST_F (ModernLookAndFeelTest, MeterRegistersWithTheSharedTimerWhileItExists)
{
    auto& timer = *MeterTimer::getInstance();
    // The timer is a shared singleton that may have listeners already, so the checks are relative
    // to this count, not to zero.
    const auto before = timer.getNumListeners();
    {
        ModernMeterComponent meter (0);
        EXPECT_EQ (meter.getName(), "Modern Meter Component");
        EXPECT_TRUE (meter.isOpaque());
        EXPECT_EQ (timer.getNumListeners(), before + 1);

        // The shared tick reaches the meter.
        meter.pushLevel (-6.0f);
        // Ticks the shared timer and not the meter, so the level can arrive only through the
        // registration made in the constructor.
        timer.timerCallback();
        EXPECT_FLOAT_EQ (meter.getDisplayedLevel(), -6.0f);
    }
    // The inner scope has destroyed the meter. Had it stayed registered, the timer's next tick
    // would call a deleted object.
    EXPECT_EQ (timer.getNumListeners(), before);
}

// The position is (dB + 66) / 66, held at 0 from below but not limited above: -33 gives 33 / 66 =
// 0.5, and +3 gives 69 / 66, about 1.045. Code that draws from a position must therefore cope with
// values over 1.
TEST_F (ModernLookAndFeelTest, MeterScaleIsLinearInDecibelsAndNotClipped)
{
    EXPECT_FLOAT_EQ (ModernMeterComponent::positionOf (-66.0f), 0.0f);
    EXPECT_FLOAT_EQ (ModernMeterComponent::positionOf (-70.0f), 0.0f);
    EXPECT_FLOAT_EQ (ModernMeterComponent::positionOf (-33.0f), 0.5f);
    EXPECT_FLOAT_EQ (ModernMeterComponent::positionOf (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (ModernMeterComponent::positionOf (3.0f), 69.0f / 66.0f);
}

TEST_F (ModernLookAndFeelTest, MeterFallsTwoDecibelsATickAndRestsAtTheFloor)
{
    ModernMeterComponent meter (1); // no peak hold
    meter.setBounds (0, 0, 100, 10);
    auto& repaints = RepaintCounter::attachTo (meter);

    // Between ticks the highest value fed counts.
    meter.pushLevel (-70.0f);
    // The highest value comes second, so neither the first nor the last value pushed would pass
    // for the maximum.
    meter.pushLevel (-60.0f);
    meter.pushLevel (-65.0f);
    EXPECT_FLOAT_EQ (meter.getInputLevel(), -60.0f);
    tick (meter);
    EXPECT_FLOAT_EQ (meter.getDisplayedLevel(), -60.0f);
    // The tick marks the gathered maximum as used up. The next push then replaces -60 instead of
    // being compared with it; otherwise the meter could never fall.
    EXPECT_TRUE (meter.isResetPending());

    for (auto expected : { -62.0f, -64.0f, -66.0f })
    {
        // A low level has to be fed before each tick, because an input left at -60 would hold the
        // bar there. The fall is limited to 2 dB a tick, so -100 is approached as -62, -64, -66.
        meter.pushLevel (-100.0f);
        const auto before = repaints.count;
        tick (meter);
        EXPECT_FLOAT_EQ (meter.getDisplayedLevel(), expected);
        // One step of 2 dB moves the bar by 2 / 66, about 0.03 of the scale, which is more than
        // the hundredth needed for a repaint.
        EXPECT_GT (repaints.count, before);
    }
    EXPECT_FLOAT_EQ (meter.getLevelPosition(), 0.0f);

    // At the floor with no peak to show it stops repainting, and the next value fed still
    // replaces the input.
    const auto resting = repaints.count;
    for (int i = 0; i < 3; ++i)
    {
        meter.pushLevel (-100.0f);
        tick (meter);
        // Another step would lead to -68, but the displayed level stops at -66, the bottom of the
        // scale.
        EXPECT_FLOAT_EQ (meter.getDisplayedLevel(), -66.0f);
        EXPECT_TRUE (meter.isResetPending());
    }
    EXPECT_EQ (repaints.count, resting);

    // Nothing fed: the last input stays what the meter shows.
    meter.pushLevel (-20.0f);
    // A rise takes a single tick, without smoothing. The second and third tick find no new value
    // and leave -20 standing, where a fall would have reached -24.
    tick (meter, 3);
    EXPECT_FLOAT_EQ (meter.getDisplayedLevel(), -20.0f);
}

TEST_F (ModernLookAndFeelTest, MeterRepaintsOnlyForMovesBeyondOneHundredthOfTheScale)
{
    ModernMeterComponent meter (1);
    meter.setBounds (0, 0, 100, 10);
    auto& repaints = RepaintCounter::attachTo (meter);

    meter.pushLevel (-33.0f);
    tick (meter);
    // The first tick takes the bar from the floor to 0.5, so it is drawn once and 0.5 becomes the
    // position later moves are measured from.
    EXPECT_EQ (repaints.count, 1);

    meter.pushLevel (-32.5f); // 0.0076 of the scale
    tick (meter);
    EXPECT_EQ (repaints.count, 1);

    meter.pushLevel (-32.0f); // 0.015 from what was drawn
    tick (meter);
    // The distance counts from the last drawn position, not from the last tick. From -32.5 to -32
    // is again just 0.0076, so a comparison between ticks would let a slow drift go undrawn;
    // measured from -33 it is 34 / 66 - 0.5 = 0.015.
    EXPECT_EQ (repaints.count, 2);
}

// The mark jumps to a level at or above it, stays for 50 ticks and then falls by 0.02 of the scale
// each tick. Style 0 is the vertical meter, which keeps such a mark; style 1 is the horizontal
// one.
TEST_F (ModernLookAndFeelTest, PeakHoldsFiftyTicksThenFalls)
{
    ModernMeterComponent meter (0);

    meter.pushLevel (0.0f);
    tick (meter); // tick n
    EXPECT_FLOAT_EQ (meter.getPeakPosition(), 1.0f);

    for (int t = 1; t <= 50; ++t)
    {
        meter.pushLevel (-100.0f);
        tick (meter);
        // An assertion rather than an expectation, so a hold that ends early is reported once,
        // with its tick, and not for each tick after it.
        ASSERT_FLOAT_EQ (meter.getPeakPosition(), 1.0f) << "tick n + " << t;
    }
    meter.pushLevel (-100.0f);
    tick (meter); // n + 51
    EXPECT_NEAR (meter.getPeakPosition(), 0.98f, 1e-6f);
    // Nothing is pushed here; the input is still -100, so the mark goes on falling.
    tick (meter);
    EXPECT_NEAR (meter.getPeakPosition(), 0.96f, 1e-6f);

    // A level at or above the mark sets it there and holds again.
    meter.pushLevel (-1.32f);
    // -1.32 dB is 64.68 / 66 = 0.98 of the scale, above the mark at 0.96, so the mark moves up to
    // it and its 50 ticks start anew.
    tick (meter);
    EXPECT_NEAR (meter.getPeakPosition(), 0.98f, 1e-5f);
    meter.pushLevel (-100.0f);
    tick (meter, 50);
    EXPECT_NEAR (meter.getPeakPosition(), 0.98f, 1e-5f);

    // A horizontal meter tracks no peak.
    ModernMeterComponent across (1);
    across.pushLevel (0.0f);
    tick (across);
    // The level is at full scale, so a position of 0 can come only from the missing peak tracking,
    // not from silence.
    EXPECT_FLOAT_EQ (across.getPeakPosition(), 0.0f);
}

TEST_F (ModernLookAndFeelTest, RenderedMeterShowsItsSegmentsUnderTheMask)
{
    ModernMeterComponent meter (0);
    meter.setBounds (0, 0, 12, 100);

    Snapshot silent (meter);
    // With no level fed yet the mask covers the picture completely, so the whole area has the
    // background colour.
    EXPECT_TRUE (silent.regionIs ({ 0, 0, 12, 100 }, juce::Colour (0xff111113)));

    meter.pushLevel (0.0f);
    tick (meter);
    Snapshot full (meter);
    const auto low = juce::Colour (0xff1bc388);
    // Row 99 is the lowest one and odd, so it lies between the segment lines and shows the low end
    // of the colour scale. The tolerance allows for the gradient's blending.
    EXPECT_TRUE (Snapshot::coloursMatch (full.pixelAt (6, 99), low, 4)) << describe (full.pixelAt (6, 99));
    // The even rows are the segment lines.
    EXPECT_EQ (describe (full.pixelAt (6, 98)), describe (juce::Colour (0xff111113)));
    // The peak mark sits in the two upper rows.
    EXPECT_TRUE (Snapshot::coloursMatch (full.pixelAt (6, 1), juce::Colour (0xfffa005a), 8)) << describe (full.pixelAt (6, 1));
}

// The read-out drops the fraction towards zero: -3.7 shows "-3", where rounding would give "-4",
// and -0.4 shows "0" without a minus sign. Each timer callback closes one window and shows the
// highest peak pushed in it.
TEST_F (ModernLookAndFeelTest, CombinedMeterReadOutShowsWholeDecibelsOfTheLastWindow)
{
    ModernCombinedMeterComponent combined ({}, true);
    EXPECT_EQ (combined.getName(), "Modern Combined Meter Component");
    EXPECT_EQ (combined.getPeakLabel().getName(), "Level Label");
    EXPECT_EQ (combined.getPeakLabel().getText(), "-128");
    EXPECT_TRUE (combined.getPeakLabel().isVisible());

    struct Case
    {
        double fed;
        const char* shown;
    };
    for (auto c : { Case { -3.7, "-3" }, Case { -0.4, "0" }, Case { 0.99, "0" }, Case { 2.5, "2" },
                    Case { -60.2, "-60" } })
    {
        // A value 10 dB lower goes first. A read-out that kept the first value of the window would
        // show "-13" instead of "-3" in the first case.
        combined.pushPeak (c.fed - 10.0);
        combined.pushPeak (c.fed);
        combined.timerCallback();
        EXPECT_EQ (combined.getPeakLabel().getText(), c.shown) << c.fed;
    }

    // A window without anything fed shows silence.
    combined.timerCallback();
    EXPECT_EQ (combined.getPeakLabel().getText(), "-128");

    // A peak that is no finite number is no crash either.
    combined.pushPeak (std::numeric_limits<double>::infinity());
    combined.timerCallback();
    EXPECT_EQ (combined.getPeakLabel().getText(), "-128");

    ModernCombinedMeterComponent quiet ({}, false);
    EXPECT_FALSE (quiet.getPeakLabel().isVisible());
}

TEST_F (ModernLookAndFeelTest, CombinedMeterLayout)
{
    // From top to bottom for a height of 163: the lamp fills rows 3 to 6, the bar starts at 11 and
    // ends at 11 + 136 = 147, and after a gap of 2 the read-out takes the last 14 rows. Lamp and
    // bar leave 4 pixels on each side, 18 - 8 = 10.
    ModernCombinedMeterComponent combined ({}, true);
    combined.setBounds (0, 0, 18, 163);
    EXPECT_EQ (combined.getClipLampArea(), juce::Rectangle<int> (4, 3, 10, 4));
    EXPECT_EQ (combined.getMeter().getBounds(), juce::Rectangle<int> (4, 11, 10, 136));
    EXPECT_EQ (combined.getPeakLabel().getBounds(), juce::Rectangle<int> (0, 149, 18, 14));

    combined.setClipped (true);
    // The snapshot stops at row 11, where the bar begins, so it holds nothing but the lamp and the
    // background around it.
    Snapshot shot (combined, { 0, 0, 18, 11 });
    EXPECT_TRUE (shot.regionIs ({ 4, 3, 10, 4 }, juce::Colour (0xfffa005a)));
    EXPECT_TRUE (shot.regionIs ({ 0, 0, 18, 3 }, juce::Colour (0xff09090c)));

    // The side margins alone need 8 pixels, more than the 4 given, so the bar's width has to come
    // out as 0 and not as a negative number.
    combined.setBounds (0, 0, 4, 0); // nothing fails
    EXPECT_EQ (combined.getMeter().getWidth(), 0);
}

// The two clicks are separate actions: with Alt the owner's callback runs and the lamp stays lit,
// without Alt the lamp is cleared and the callback is left alone.
TEST_F (ModernLookAndFeelTest, ClickClearsTheClipLampAndAltClickCallsTheOwner)
{
    int altClicks = 0;
    juce::Component window;
    window.setBounds (100, 100, 60, 200);
    ModernCombinedMeterComponent combined ([&] { ++altClicks; }, true);
    combined.setBounds (10, 10, 18, 163);
    window.addAndMakeVisible (combined);
    InputInjector input (window);

    combined.setClipped (true);
    // The point lies inside the bar, which is a child component, so the click also has to get past
    // that child to the combined meter.
    input.click (combined, { 9.0f, 80.0f }, juce::ModifierKeys::altModifier); // on the bar
    EXPECT_EQ (altClicks, 1);
    EXPECT_TRUE (combined.isClipped());

    // Time passes between the clicks so that the second one is not taken for the second half of a
    // double click.
    input.advanceClock (1000);
    input.click (combined, { 9.0f, 80.0f });
    EXPECT_EQ (altClicks, 1);
    EXPECT_FALSE (combined.isClipped());

    // Without a callback an Alt-click does nothing.
    ModernCombinedMeterComponent bare ({}, true);
    bare.setBounds (30, 10, 18, 163);
    window.addAndMakeVisible (bare);
    bare.setClipped (true);
    input.advanceClock (1000);
    input.click (bare, { 9.0f, 5.0f }, juce::ModifierKeys::altModifier);
    EXPECT_TRUE (bare.isClipped());
}

// The meters share what the 3 pixel margins leave, divided as integers. They start at 3, 17 and
// 31, and the last one ends at 45, which leaves columns 45 and 46 empty before the right margin.
TEST_F (ModernLookAndFeelTest, MeterGroupSharesItsWidthOutInWholePixels)
{
    int altClicks = 0;
    MeterGroupComponent group (3, [&] { ++altClicks; });
    EXPECT_EQ (group.getName(), "Multi Channel Meters Component");
    group.setBounds (0, 0, 50, 200);

    EXPECT_EQ (group.getFrameArea(), juce::Rectangle<int> (0, 11, 50, 178));
    // 50 - 3 - 3 = 44 pixels for three: 14 each, the last two stay empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (group.getMeter (i)->getBounds(), juce::Rectangle<int> (3 + 14 * i, 11, 14, 178)) << i;

    // Each meter got its copy of the callback.
    group.getMeter (2)->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                                     juce::ModifierKeys::altModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                     group.getMeter (2), group.getMeter (2), juce::Time(), {},
                                                     juce::Time(), 1, false));
    EXPECT_EQ (altClicks, 1);

    // With no meters there is nothing to divide the width by, and 2 pixels are less than the
    // margins, so the layout has to survive both.
    MeterGroupComponent empty (0, {});
    empty.setBounds (0, 0, 2, 10);
    EXPECT_EQ (empty.getNumMeters(), 0);
}

// A sample takes two pixels, so a width of 60 holds 30. The same 30 applies before the component
// has any size.
TEST_F (ModernLookAndFeelTest, HistoryMeterKeepsHalfItsWidthInSamples)
{
    HistoryMeter history;
    EXPECT_EQ (history.getName(), "History Meter");
    EXPECT_EQ (history.getCapacity(), 30);
    history.setBounds (0, 0, 60, 40);
    EXPECT_EQ (history.getCapacity(), 30);

    for (int i = 0; i < 35; ++i)
        history.timerCallback();
    // Each tick adds a sample even when nothing was fed. After 35 ticks the five oldest have been
    // dropped.
    EXPECT_EQ (history.getNumSamples(), 30);

    // Newest at x = width (just outside), the one before at width - 2.
    history.pushLevel (-30.0f);
    history.pushLevel (0.0f);
    history.timerCallback();
    // The silent sample pushes the loud one from x = 60, outside the picture, to x = 58, where it
    // can be seen.
    history.timerCallback(); // nothing fed: a silent sample
    Snapshot shot (history);
    const juce::Colour background (0xff0e0f11);
    EXPECT_TRUE (shot.regionIs ({ 59, 0, 1, 40 }, background));
    EXPECT_FALSE (shot.regionContains ({ 58, 0, 1, 40 }, background));
    EXPECT_TRUE (shot.regionIs ({ 0, 0, 58, 40 }, background));

    // Shrinking drops the oldest at the next sample.
    history.setBounds (0, 0, 20, 40);
    history.timerCallback();
    // A width of 20 holds 10 samples. The resize itself removes none; the surplus goes when the
    // next one is added.
    EXPECT_EQ (history.getNumSamples(), 10);
}

// Below -10 the position is (dB + 66) / 66 * 0.5, from -10 upwards it is 0.5 + (dB + 10) / 20. So
// -38 gives 0.212 and -5 gives 0.75, and at -10 the value steps from 0.424 to 0.5.
TEST_F (ModernLookAndFeelTest, HistoryScaleGivesTheUpperHalfToTheLastTenDecibels)
{
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (-70.0f), 0.0f);
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (-66.0f), 0.0f);
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (-38.0f), 28.0f / 66.0f * 0.5f);
    EXPECT_NEAR (HistoryMeter::positionOf (-10.001f), 0.4242f, 1e-4f);
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (-10.0f), 0.5f);
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (-5.0f), 0.75f);
    EXPECT_FLOAT_EQ (HistoryMeter::positionOf (0.0f), 1.0f);
}

TEST_F (ModernLookAndFeelTest, IndicatorLedShowsTheColourOfItsState)
{
    const std::map<int, juce::Colour> clockStatus { { 0, juce::Colour (0xfffa005a) },
                                                    { 1, juce::Colours::orange },
                                                    { 2, juce::Colour (0xff1bc388) } };
    IndicatorLED led (clockStatus);
    EXPECT_EQ (led.getName(), "Indicator LED Compoent");
    led.setBounds (0, 0, 30, 30);
    auto& repaints = RepaintCounter::attachTo (led);

    led.setState (2);
    EXPECT_EQ (repaints.count, 1);
    led.setState (2);
    // Setting the state it already has must not repaint, so the count stays at 1.
    EXPECT_EQ (repaints.count, 1);
    // Takes the counter off the component again, so that the snapshot paints the lamp itself. The
    // reference to the counter is not used after this.
    led.setCachedComponentImage (nullptr);

    EXPECT_TRUE (Snapshot::coloursMatch (Snapshot (led).pixelAt (15, 15), juce::Colour (0xff1bc388), 2));

    // Unknown state: no dot, only the glow's dark shadow.
    led.setState (7);
    const auto centre = Snapshot (led).pixelAt (15, 15);
    EXPECT_LT (centre.getAlpha(), 160);
    EXPECT_LT (centre.getBrightness(), 0.1f);
}

TEST_F (ModernLookAndFeelTest, ThePeakReadOutStaysOnOneLineOnATallMeter)
{
    // A mono strip's meter: narrow and tall, so the read-out's area has room for two lines.
    ModernCombinedMeterComponent combined ({}, true);
    combined.setBounds (0, 0, 18, 300);
    combined.timerCallback(); // "-128" with no level
    ASSERT_EQ (combined.getPeakLabel().getText(), "-128");
    const auto area = combined.getPeakLabel().getBounds();
    // Makes sure that the area really could hold two lines; otherwise the check below would pass
    // without proving anything.
    ASSERT_GT (area.getHeight(), 2 * (int) combined.getPeakLabel().getFont().getHeight());

    Snapshot shot (combined, area);
    // -1 means that no bright row was found. The first row is set once and the last one follows
    // each bright row, so text in rows 280 to 289 gives a distance of 9; a second line would push
    // it past the font height.
    int firstRow = -1, lastRow = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (shot.countPixelsWhere ({ area.getX(), y, area.getWidth(), 1 },
                                   [] (juce::Colour p) { return p.getBrightness() > 0.3f; }) > 0)
        {
            firstRow = firstRow < 0 ? y : firstRow;
            lastRow = y;
        }
    ASSERT_GE (firstRow, 0) << "the read-out shows";
    EXPECT_LE (lastRow - firstRow, (int) combined.getPeakLabel().getFont().getHeight() + 1) << "one line";
}

// Two images are drawn for each of 80 combinations of size, level and peak: the expected one by
// covering a full picture with the mask, the actual one through litMeterArea and drawLevelMeter.
// They must agree exactly, without a tolerance.
TEST_F (ModernLookAndFeelTest, TheMaskCutToWhatShowsGivesThePixelsOfOneFillOverTheWholeMeter)
{
    // Any lit picture will do: noise shows a pixel that comes out differently.
    const auto litPicture = [] (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        // The seed comes from the size, so each run gets the same noise and a failure can be
        // repeated.
        juce::Random random (width * 1000 + height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000u | (juce::uint32) random.nextInt (0x1000000)));
        return image;
    };
    const auto background = lookAndFeel.findColour (LF::meterBackgroundColourId);
    juce::ColourGradient peakGradient (juce::Colours::green, 0.0f, 0.0f, juce::Colours::red, 100.0f, 100.0f, false);

    struct Size
    {
        ModernMeterstyle style;
        int width, height;
    };
    // The levels include the awkward ones: on 200 rows 0.001 rounds to no lit row and 0.004 to
    // one, and 69 / 66 lies beyond the end of the scale.
    for (const auto size : { Size { 0, 12, 200 }, Size { 0, 5, 37 }, Size { 1, 200, 10 }, Size { 1, 61, 4 } })
        for (const float level : { 0.0f, 0.001f, 0.004f, 0.1f, 0.37f, 0.5f, 0.83f, 0.999f, 1.0f, 69.0f / 66.0f })
            for (const float peak : { 0.0f, 0.8f })
            {
                SCOPED_TRACE (juce::String (size.style) + " " + juce::String (size.width) + "x" + juce::String (size.height)
                              + " level " + juce::String (level) + " peak " + juce::String (peak));
                const auto picture = litPicture (size.width, size.height);
                const juce::Rectangle<float> all (0.0f, 0.0f, (float) size.width, (float) size.height);

                // As the meter was drawn: the whole picture, then the mask over all of it.
                auto expected = picture.createCopy();
                {
                    juce::Graphics g (expected);
                    if (size.style == 0)
                    {
                        // The vertical bar is rounded to whole rows. With 200 rows and level 0.5,
                        // n is 100: the mask is clear from row 180 down and thickens to full
                        // background at row 100. At n = 0 both gradient points would coincide, so
                        // a plain fill is used.
                        const auto n = juce::roundToInt (level * (float) size.height);
                        if (n == 0)
                            g.setColour (background);
                        else
                            g.setGradientFill (juce::ColourGradient ({}, 0.0f, (float) size.height - 0.2f * (float) n, background, 0.0f,
                                                                     (float) (size.height - n), false));
                    }
                    else
                    {
                        // The horizontal bar is not rounded. At level 0.5 of 200 pixels the mask
                        // is clear up to x = 20 and complete from x = 100.
                        const auto x = level * (float) size.width;
                        if (x == 0.0f)
                            g.setColour (background);
                        else
                            g.setGradientFill (juce::ColourGradient ({}, 0.2f * x, 0.0f, background, x, 0.0f, false));
                    }
                    g.fillRect (all);
                    // The mark is two pixels thick and its position is cut to an integer: a peak
                    // of 0.8 covers rows 7 and 8 of 37, or columns 160 and 161 of 200.
                    if (peak != 0.0f)
                    {
                        g.setGradientFill (peakGradient);
                        if (size.style == 0)
                            g.fillRect (0, (int) ((1.0f - peak) * (float) size.height), size.width, 2);
                        else
                            g.fillRect ((int) (peak * (float) size.width), 0, 2, size.height);
                    }
                }

                // As it is drawn now: the picture only where it shows, over anything.
                juce::Image actual (juce::Image::ARGB, size.width, size.height, false);
                // Magenta stands for whatever was there before. It shows through wherever the
                // picture is cut off too early and the mask is not yet opaque.
                actual.clear (actual.getBounds(), juce::Colours::magenta);
                {
                    juce::Graphics g (actual);
                    {
                        // Restores the clip afterwards, since the mask and the peak mark have to
                        // reach the whole meter and not just its lit part.
                        juce::Graphics::ScopedSaveState state (g);
                        if (g.reduceClipRegion (LF::litMeterArea (size.width, size.height, level, size.style)))
                            g.drawImageAt (picture, 0, 0);
                    }
                    lookAndFeel.drawLevelMeter (g, size.width, size.height, level, peak, peakGradient, size.style);
                }

                int differing = 0;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x)
                        if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y) && differing++ == 0)
                            ADD_FAILURE() << "first different pixel at " << x << "," << y << ": "
                                          << actual.getPixelAt (x, y).toDisplayString (true) << " for "
                                          << expected.getPixelAt (x, y).toDisplayString (true);
                EXPECT_EQ (differing, 0);
            }
}
