#include <OrrinetShell/PlayModeBlocks.h>

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
using namespace vx::playmode;

TEST (PlayModeBlocks, TheInformationPanelTakesTheRightmost600PixelsBelowTheMenuBarLess800AtTheBottom)
{
    const struct
    {
        int width, height, menuBottom;
        Rectangle<int> expected;
    } cases[] = {
        { 1641, 1357, 48, { 1051, 58, 580, 489 } }, // the default views: 1357 - 48 - 800 - 20
        { 600, 1357, 48, { 10, 58, 580, 489 } },
        { 429, 1357, 48, { 10, 58, 409, 489 } },    // narrower than 600: the whole width less 20
        { 15, 1357, 48, { 10, 58, 0, 489 } },       // too narrow for the inset: no width
        { 0, 1357, 48, { 10, 58, 0, 489 } },
        { 1641, 868, 48, { 1051, 58, 580, 0 } },    // 20 left below the bar and margin: no height
        { 1641, 40, 48, { 1051, 58, 580, 0 } },     // a container shorter than the bar
        { 1641, 1357, 0, { 1051, 10, 580, 537 } },  // a bar at the top edge with no height
    };
    for (const auto& c : cases)
        EXPECT_EQ (informationPanelBounds (c.width, c.height, c.menuBottom).toString(), c.expected.toString())
            << c.width << " x " << c.height << " under " << c.menuBottom;
}

TEST (PlayModeBlocks, TheContainerFillsWhatTheFlightCaseLeavesAndNeverStartsRightOfTheView)
{
    EXPECT_EQ (containerBounds (2412, 1357, 771), Rectangle<int> (771, 0, 1641, 1357));
    EXPECT_EQ (containerBounds (2412, 1357, 0), Rectangle<int> (0, 0, 2412, 1357));
    EXPECT_EQ (containerBounds (700, 1357, 771), Rectangle<int> (700, 0, 0, 1357));
    EXPECT_EQ (containerBounds (771, 1405, 771), Rectangle<int> (771, 0, 0, 1405));
}

TEST (PlayModeBlocks, ABoxIsCentredByHalfOfOneLessItsWidthTruncatedTowardZero)
{
    const struct
    {
        int centre, width, expected;
    } cases[] = {
        { 820, 600, 520 },  // 820 - 299.5
        { 820, 601, 520 },  // 820 - 300
        { 250, 600, -49 },  // -49.5 truncated toward zero, not down
        { 0, 600, -299 },
        { 100, 1, 100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (centredBoxX (c.centre, c.width), c.expected) << c.centre << ", " << c.width;
}

TEST (PlayModeBlocks, AFlightCaseGoesToTheBottomLeftCornerUnlessItHasNoArea)
{
    juce::Component flightCase;
    flightCase.setBounds (30, 40, 771, 1300);
    placeAtBottomLeft (flightCase, 1357);
    EXPECT_EQ (flightCase.getBounds(), Rectangle<int> (0, 57, 771, 1300));

    placeAtBottomLeft (flightCase, 1000); // taller than the view: it overhangs the top
    EXPECT_EQ (flightCase.getBounds(), Rectangle<int> (0, -300, 771, 1300));

    for (const auto empty : { Rectangle<int> (30, 40, 0, 1300), Rectangle<int> (30, 40, 771, 0) })
    {
        flightCase.setBounds (empty);
        placeAtBottomLeft (flightCase, 1357);
        EXPECT_EQ (flightCase.getBounds(), empty);
    }
}
} // namespace
