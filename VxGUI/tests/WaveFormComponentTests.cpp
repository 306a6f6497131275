/*
 * Checks how the waveform component turns integer samples into a path and what it paints with and
 * without them. A test sets the public fields samples, maximumSamples, startOffset or status,
 * calls updatePath(), and then reads the points of getPath() or paints the component into an
 * image. Changing a field needs that updatePath() call, while a change of size rebuilds the path
 * without it. The zero line is at half the height, and the largest magnitude among the samples
 * reaches an edge.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/WaveFormComponent.h>

#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::Snapshot;

namespace
{
// Supplies the strings the status text is looked up from. Each test declares it before the
// component, so it is there when the component is made and still there when it is destroyed.
struct Environment : guitest::GuiTestEnvironment
{
    Environment()
    {
        setUserMessages (R"(<strings><group id="AudioComponents"><group id="IRLoader">
            <string id="noIR">No IR</string>
            <string id="IROnMemoryCard">On card</string>
            <string id="IROnNoDataDravon">No data</string>
        </group></group></strings>)");
    }
};

// Collects the end point of each move and line in drawing order, which for these elements is (x1,
// y1). Curves and closing elements are skipped, so the result has one entry per vertex.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

// An empty list counts as finite, so callers check the number of points first.
bool isFinite (const std::vector<juce::Point<float>>& points)
{
    for (auto p : points)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;
    return true;
}

/** The component on a black backdrop, so that its white shows. */
Snapshot snapshotOnBlack (gui::WaveFormComponent& waveForm)
{
    juce::Image image (juce::Image::ARGB, waveForm.getWidth(), waveForm.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    waveForm.paintEntireComponent (g, true);
    return Snapshot (image);
}

// Counts a pixel as white when its brightness is above one half, which lets anti-aliased strokes
// and text pass without matching pure white.
bool hasWhite (const Snapshot& snapshot) { return snapshot.countPixelsWhere (snapshot.getArea(), [] (juce::Colour c) { return c.getBrightness() > 0.5f; }) > 0; }
} // namespace

TEST (WaveFormComponent, StartsEmptyWithItsDefaultsAndTheNoIRText)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    EXPECT_EQ (waveForm.getNumChildComponents(), 0);
    EXPECT_TRUE (waveForm.getBounds().isEmpty());
    EXPECT_TRUE (waveForm.samples.empty());
    EXPECT_TRUE (waveForm.getPath().isEmpty());
    EXPECT_TRUE (waveForm.getPath().isUsingNonZeroWinding());
    EXPECT_EQ (waveForm.maximumSamples, 4096);
    EXPECT_EQ (waveForm.startOffset, 0);
    EXPECT_EQ (waveForm.status, 0);
    EXPECT_EQ (waveForm.getStatusText(), "No IR");
}

TEST (WaveFormComponent, ScalesByThePeakWithPositiveValuesUp)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (300, 200);
    // The peak is 100 and half the height is 100, so y = 100 - sample * 100 / 100, and -50 lands
    // at 150. Four samples make three steps across 300 pixels, 100 each.
    waveForm.samples = { 0, 100, -50, 0 };
    waveForm.updatePath();

    const auto points = pointsOf (waveForm.getPath());
    ASSERT_EQ (points.size(), 4u);
    EXPECT_FLOAT_EQ (points[0].x, 0.0f);
    EXPECT_FLOAT_EQ (points[0].y, 100.0f); // zero in the middle
    EXPECT_FLOAT_EQ (points[1].x, 100.0f);
    EXPECT_FLOAT_EQ (points[1].y, 0.0f); // the peak on the upper edge
    EXPECT_FLOAT_EQ (points[2].x, 200.0f);
    EXPECT_FLOAT_EQ (points[2].y, 150.0f); // a quarter of the height below the middle
    EXPECT_FLOAT_EQ (points[3].x, 300.0f);
    EXPECT_FLOAT_EQ (points[3].y, 100.0f);

    // A negative peak reaches the lower edge.
    waveForm.samples = { 0, 40, -80 };
    waveForm.updatePath();
    const auto negative = pointsOf (waveForm.getPath());
    ASSERT_EQ (negative.size(), 3u);
    // The peak is now the magnitude of -80, so 40 gives 100 - 40 * 100 / 80 = 50.
    EXPECT_FLOAT_EQ (negative[1].y, 50.0f);
    EXPECT_FLOAT_EQ (negative[2].y, 200.0f);
}

TEST (WaveFormComponent, DrawsTheFirst4096SamplesAndZerosUpToTheFullLength)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (600, 100);
    // Longer than the default maximumSamples of 4096, which is left as it is here.
    waveForm.samples.resize (6000);
    for (size_t i = 0; i < waveForm.samples.size(); ++i)
        waveForm.samples[i] = (i % 2 == 0) ? 1000 : -1000;
    waveForm.samples[5000] = 4000; // beyond the drawn part, yet it sets the scale
    waveForm.updatePath();

    const auto points = pointsOf (waveForm.getPath());
    ASSERT_EQ (points.size(), 6000u);
    // With the peak of 4000 and a half height of 50, a sample of 1000 moves the line by 12.5: 37.5
    // for the even index 0 and 62.5 for the odd index 4095.
    EXPECT_FLOAT_EQ (points[0].y, 50.0f - 1000.0f * 50.0f / 4000.0f);
    EXPECT_FLOAT_EQ (points[4095].y, 50.0f + 1000.0f * 50.0f / 4000.0f);
    for (size_t k = 4096; k < points.size(); ++k)
        ASSERT_FLOAT_EQ (points[k].y, 50.0f) << "point " << k;
    EXPECT_FLOAT_EQ (points.back().x, 600.0f);
}

TEST (WaveFormComponent, TheOffsetSkipsOrShiftsAndNeverReadsPastTheSamples)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (40, 200);
    waveForm.samples = { 100, 50, -100, 25, 0 };
    // The full length stays five points, of which at most three come from samples. With the peak
    // of 100 and the zero line at 100, the samples 100, 50, -100, 25, 0 map to y = 0, 50, 200, 75,
    // 100.
    waveForm.maximumSamples = 3;

    struct Case
    {
        int offset;
        std::vector<float> ys;
    };
    // A positive offset drops samples from the front, and a negative one puts zeros there which do
    // not use up the three: offset -2 gives two zeros and then 0, 50, 200. Offset 1 takes 50,
    // -100, 25 and fills the rest with zeros. An offset whose magnitude is five or more leaves
    // nothing but the zero line.
    const std::vector<Case> cases {
        { 0, { 0, 50, 200, 100, 100 } },  // three samples, then zeros
        { 1, { 50, 200, 75, 100, 100 } }, // skips one
        { -2, { 100, 100, 0, 50, 200 } }, // shifted right by two zeros
        { 4, { 100, 100, 100, 100, 100 } }, // one sample left: 0
        { 5, { 100, 100, 100, 100, 100 } },  // as long as the samples: the zero line
        { -5, { 100, 100, 100, 100, 100 } },
        { 1000, { 100, 100, 100, 100, 100 } },
        { -1000, { 100, 100, 100, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        waveForm.startOffset = c.offset;
        waveForm.updatePath();
        const auto points = pointsOf (waveForm.getPath());
        ASSERT_EQ (points.size(), c.ys.size()) << "offset " << c.offset;
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_FLOAT_EQ (points[k].y, c.ys[k]) << "offset " << c.offset << ", point " << k;
    }
}

TEST (WaveFormComponent, SilenceAndASingleSampleDrawWithoutNaN)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (100, 60);

    // All zeros give a peak of 0, so scaling by the peak would divide by zero; the line has to
    // stay in the middle instead.
    waveForm.samples.assign (10, 0);
    waveForm.updatePath();
    auto points = pointsOf (waveForm.getPath());
    ASSERT_EQ (points.size(), 10u);
    EXPECT_TRUE (isFinite (points));
    for (auto p : points)
        EXPECT_FLOAT_EQ (p.y, 30.0f);
    EXPECT_FLOAT_EQ (points.back().x, 100.0f);

    // One sample has no width to spread over, since the step would be 100 / (1 - 1). It is
    // expected near the middle of the component, and the loop below accepts more than one point
    // for it, all at the same height.
    for (int value : { 0, 7, -7 })
    {
        waveForm.samples = { value };
        waveForm.updatePath();
        points = pointsOf (waveForm.getPath());
        ASSERT_FALSE (points.empty());
        EXPECT_TRUE (isFinite (points));
        const float expectedY = value > 0 ? 0.0f : value < 0 ? 60.0f : 30.0f;
        for (auto p : points)
        {
            EXPECT_FLOAT_EQ (p.y, expectedY) << value;
            EXPECT_NEAR (p.x, 50.0f, 1.5f);
        }
        EXPECT_TRUE (hasWhite (snapshotOnBlack (waveForm))) << value;
    }

    // The extremes of int do not overflow the peak.
    waveForm.samples = { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    // The magnitude of the smallest int is 2147483648, one more than an int can hold, so the peak
    // needs a wider type. That sample is then the peak and reaches the lower edge at 60.
    waveForm.updatePath();
    points = pointsOf (waveForm.getPath());
    ASSERT_EQ (points.size(), 2u);
    EXPECT_TRUE (isFinite (points));
    EXPECT_FLOAT_EQ (points[0].y, 60.0f);
}

TEST (WaveFormComponent, ShowsTheStatusTextOnlyWhileThereAreNoSamples)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (400, 120);

    struct Case
    {
        int status;
        juce::String text;
    };
    // The statuses 1 and 2 have no text, so for them nothing white may be painted at all.
    for (const auto& c : std::vector<Case> { { 0, "No IR" }, { 1, "" }, { 2, "" }, { 3, "On card" }, { 4, "No data" } })
    {
        waveForm.status = c.status;
        waveForm.updatePath();
        EXPECT_EQ (waveForm.getStatusText(), c.text) << c.status;
        const auto snapshot = snapshotOnBlack (waveForm);
        if (c.text.isEmpty())
        {
            EXPECT_FALSE (hasWhite (snapshot)) << c.status;
            continue;
        }
        // White text, centred, of the 32-point font.
        const auto drawn = snapshot.boundsOfPixelsOtherThan (juce::Colours::black, 60);
        ASSERT_FALSE (drawn.isEmpty()) << c.status;
        EXPECT_TRUE (snapshot.regionContains (drawn, juce::Colours::white, 10)) << c.status;
        EXPECT_NEAR (drawn.getCentreX(), 200, 4) << c.status;
        EXPECT_NEAR (drawn.getCentreY(), 60, 6) << c.status;
        EXPECT_GE (drawn.getHeight(), 18) << c.status;
        EXPECT_LE (drawn.getHeight(), 34) << c.status;
        // Compared with the width JUCE measures for the same text at height 32. The allowance of 6
        // covers the gap between the glyphs' ink and their advance widths.
        EXPECT_NEAR (drawn.getWidth(), juce::Font (32.0f).getStringWidth (c.text), 6) << c.status;
    }

    // With samples the status is ignored; emptying them brings the text back.
    waveForm.status = 3;
    waveForm.samples = { 0, 100, -100, 0 };
    waveForm.updatePath();
    auto snapshot = snapshotOnBlack (waveForm);
    EXPECT_TRUE (snapshot.regionContains ({ 0, 0, 400, 120 }, juce::Colours::white, 10));
    // Four samples over 400 pixels put the peak at x = 133, inside the strip from 120 to 150, and
    // a value equal to the peak touches the top.
    EXPECT_TRUE (snapshot.regionContains ({ 120, 0, 30, 6 }, juce::Colours::white, 10)); // the peak at the top

    waveForm.samples.clear();
    waveForm.updatePath();
    EXPECT_TRUE (waveForm.getPath().isEmpty());
    snapshot = snapshotOnBlack (waveForm);
    const auto drawn = snapshot.boundsOfPixelsOtherThan (juce::Colours::black, 60);
    EXPECT_NEAR (drawn.getWidth(), juce::Font (32.0f).getStringWidth ("On card"), 6);

    // A text too wide for the component is cut with an ellipsis, inside the bounds.
    waveForm.setSize (60, 120);
    // No updatePath() call comes between the resize and this painting; the status is still 3, so
    // the text is "On card".
    snapshot = snapshotOnBlack (waveForm);
    EXPECT_TRUE (hasWhite (snapshot));
}

TEST (WaveFormComponent, ResizingRedrawsTheWaveformToTheNewSize)
{
    Environment env;
    gui::WaveFormComponent waveForm;
    waveForm.setSize (300, 200);
    waveForm.samples = { 0, 100, -50, 0 };
    waveForm.updatePath();

    waveForm.setSize (600, 100);
    const auto points = pointsOf (waveForm.getPath());
    // To look at the drawing while changing it.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_PANEL_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
        snapshotOnBlack (waveForm).saveAsPng (juce::File (folder).getChildFile ("WaveFormComponent.png"));
    // updatePath() is not called after setSize(), so these points show that the resize rebuilt the
    // path. The step becomes 600 / 3 = 200, and -50 of the peak 100 goes to 50 + 25 = 75.
    ASSERT_EQ (points.size(), 4u);
    EXPECT_FLOAT_EQ (points[1].x, 200.0f);
    EXPECT_FLOAT_EQ (points[2].y, 75.0f);
    EXPECT_FLOAT_EQ (points[3].x, 600.0f);
    EXPECT_EQ (waveForm.getPath().getBounds().getRight(), 600.0f);
}
