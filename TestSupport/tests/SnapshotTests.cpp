/*
 * Paints components with known colours at known places into a Snapshot and checks what it reads
 * back by pixel, region, count and bounds. Positions are the component's own, even when only a
 * part of it is covered. A pixel outside the covered area reads as a default colour. The last test
 * needs no component and checks the static colour comparison.
 */
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
const juce::Colour red (0xffff0000), blue (0xff0000ff), green (0xff00ff00);

/** Red left half, blue right half, and a child that paints a green square. */
struct Halves : juce::Component
{
    struct Square : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (green); }
    } square;

    Halves()
    {
        setBounds (0, 0, 100, 40);
        // Covers x and y from 10 to 14, wholly in the red half: 5 x 5 = 25 green pixels.
        square.setBounds (10, 10, 5, 5);
        addAndMakeVisible (square);
    }

    // A component paints before its children, so the green square ends up on top of the red.
    void paint (juce::Graphics& g) override
    {
        g.setColour (red);
        g.fillRect (0, 0, 50, 40);
        g.setColour (blue);
        g.fillRect (50, 0, 50, 40);
    }
};
} // namespace

TEST (Snapshot, ReadsPixelsAndRegionsOfWhatAComponentPaints)
{
    Halves halves;
    Snapshot shot (halves);

    EXPECT_EQ (shot.getArea(), juce::Rectangle<int> (0, 0, 100, 40));
    // 49 is the last red column and 50 the first blue one, so an offset of one pixel would show.
    EXPECT_EQ (shot.pixelAt (49, 0), red);
    EXPECT_EQ (shot.pixelAt (50, 0), blue);
    EXPECT_EQ (shot.pixelAt (12, 12), green);
    EXPECT_EQ (shot.pixelAt (100, 0), juce::Colour()); // outside

    EXPECT_TRUE (shot.regionIs ({ 50, 0, 50, 40 }, blue));
    EXPECT_FALSE (shot.regionIs ({ 0, 0, 50, 40 }, red)); // the green square is in it
    EXPECT_FALSE (shot.regionIs ({ 90, 0, 20, 10 }, blue)); // partly outside
    EXPECT_TRUE (shot.regionContains ({ 0, 0, 50, 40 }, green));
    EXPECT_EQ (shot.countPixels (green), 25);
    // The edges lie on whole pixels, so no blended colour adds to the three.
    EXPECT_EQ (shot.countDistinctColours(), 3);
    EXPECT_EQ (shot.countDistinctColours ({ 60, 5, 10, 10 }), 1);

    // A 2 x 1 region across the border averages the two colours.
    EXPECT_EQ (shot.averageColour ({ 49, 0, 2, 1 }), juce::Colour (0x80, 0x00, 0x80));
}

TEST (Snapshot, CanCoverPartOfAComponent)
{
    Halves halves;

    // Covers x 40 to 59 and y 10 to 19, with the colour border at x = 50 in its middle; the green
    // square ends at x = 14 and is left out.
    Snapshot part (halves, juce::Rectangle<int> (40, 10, 20, 10));
    EXPECT_EQ (part.getArea(), juce::Rectangle<int> (40, 10, 20, 10));
    EXPECT_EQ (part.pixelAt (45, 12), red);   // component coordinates, not image ones
    EXPECT_EQ (part.pixelAt (55, 12), blue);
    EXPECT_EQ (part.pixelAt (12, 12), juce::Colour()); // outside the part
}

TEST (Snapshot, FindsTheBoundsOfWhatWasDrawnOnATransparentBackground)
{
    struct Dot : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            // The rest stays transparent black, so the bounds must be tight: x 7 to 10, y 3 to 4.
            g.fillRect (7, 3, 4, 2);
        }
    } dot;
    dot.setBounds (0, 0, 30, 20);

    Snapshot shot (dot);
    EXPECT_EQ (shot.boundsOfPixelsOtherThan (juce::Colours::transparentBlack), juce::Rectangle<int> (7, 3, 4, 2));

    // A plain component paints nothing, which must give an empty rectangle and not the whole area.
    juce::Component empty;
    empty.setBounds (0, 0, 10, 10);
    EXPECT_TRUE (Snapshot (empty).boundsOfPixelsOtherThan (juce::Colours::transparentBlack).isEmpty());
}

TEST (Snapshot, ComparesColoursPerChannelWithinATolerance)
{
    const juce::Colour a (0xff746192);
    struct Case { juce::Colour other; int tolerance; bool match; };
    // The tolerance is inclusive and one channel is enough to fail: 74 against 75 fails at 0 and
    // passes at 1, while 92 against 95 differs by 3 and fails at 2.
    const Case cases[] = {
        { juce::Colour (0xff746192), 0, true },
        { juce::Colour (0xff756192), 0, false },
        { juce::Colour (0xff756192), 1, true },
        { juce::Colour (0xfe746192), 0, false },   // alpha counts
        { juce::Colour (0xff746195), 2, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Snapshot::coloursMatch (a, c.other, c.tolerance), c.match) << Snapshot::describe (c.other);
    EXPECT_EQ (Snapshot::describe (a), "ff746192");
}
