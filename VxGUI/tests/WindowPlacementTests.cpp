/*
 * Checks how a window frame is fitted into the work areas of the displays, first as plain
 * arithmetic and then on real components. The first test passes frames, areas and size rules
 * straight to `fit` and compares the returned rectangle, so no window is needed. The second calls
 * `keepInsideWorkArea` on a window and reads its bounds back, which also covers how the area and
 * the window's resizability are found.
 */
#include "DialogTestSupport.h"

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/dialogs/DialogFrames.h>

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (WindowPlacement, AFrameIsMovedNoFurtherThanNeededAndMadeSmallerOnlyWhereItMayBe)
{
    // A 1024 x 768 screen with a 30-pixel panel along its top; a larger one to its right.
    const R underPanel (0, 30, 1024, 738);
    // Starts where the first area ends, at x 1024, so a frame can straddle both. The display with
    // the larger share wins: at x 900 a 600-wide frame has 124 pixels on the first and 476 here,
    // so it moves to 1024.
    const R rightScreen (1024, 0, 1280, 1024);
    const juce::Array<R> one { underPanel };
    const juce::Array<R> two { underPanel, rightScreen };

    // Default rules forbid resizing: the cases using them expect the width and height they started
    // with, even when the frame overhangs the area.
    gui::WindowSizeRules fixed;
    gui::WindowSizeRules free;
    free.resizable = true;
    // Content twice as wide as high below a 44-pixel title and menu bar, 1 pixel of frame aside.
    gui::WindowSizeRules wide = free;
    wide.aspectRatio = 2.0;
    // The ratio applies to what is left inside this border. A frame cut to 1024 wide leaves 1022
    // of content, half of that is 511, and 44 + 1 added back gives the expected height of 556.
    wide.ratioBorder = { 44, 1, 1, 1 };
    gui::WindowSizeRules square = wide;
    square.aspectRatio = 1.0;
    gui::WindowSizeRules atLeast1100 = free;
    // Wider than the 1024-pixel area on purpose: the frame shrinks from 1202 to 1100 and no
    // further, and still overhangs on the right.
    atLeast1100.minimumSize = { 1100, 100 };

    const struct
    {
        const char* what;
        R frame;
        juce::Array<R> areas;
        gui::WindowSizeRules rules;
        R expected;
    } cases[] = {
        { "inside: stays", { 100, 100, 500, 400 }, one, fixed, { 100, 100, 500, 400 } },
        { "exactly the area: stays", underPanel, one, free, underPanel },
        { "under the panel: moved down", { 100, 10, 500, 400 }, one, fixed, { 100, 30, 500, 400 } },
        { "past the right edge: moved left", { 700, 100, 500, 400 }, one, fixed, { 524, 100, 500, 400 } },
        { "past the lower edge: moved up", { 100, 500, 500, 400 }, one, fixed, { 100, 368, 500, 400 } },
        { "wider, fixed: its left edge on the area", { -87, 64, 1202, 724 }, one, fixed, { 0, 44, 1202, 724 } },
        { "wider, resizable: as wide as the area", { -87, 64, 1202, 724 }, one, free, { 0, 44, 1024, 724 } },
        { "taller, fixed: its title bar on the area", { 100, 100, 500, 900 }, one, fixed, { 100, 30, 500, 900 } },
        { "taller, resizable: as high as the area", { 100, 100, 500, 900 }, one, free, { 100, 30, 500, 738 } },
        { "larger both ways, fixed: top and left on the area", { -50, -50, 1300, 900 }, one, fixed, { 0, 30, 1300, 900 } },
        { "larger both ways, resizable: the area", { -50, -50, 1300, 900 }, one, free, underPanel },
        { "wider, its content's proportions kept: lower too", { -89, 44, 1202, 645 }, one, wide, { 0, 44, 1024, 556 } },
        { "taller, its content's proportions kept: narrower too", { 10, 10, 802, 845 }, one, square, { 10, 30, 695, 738 } },
        { "never below its minimum: its left edge on the area", { -87, 64, 1202, 724 }, one, atLeast1100, { 0, 44, 1100, 724 } },
        { "on the second display: stays there", { 1500, 100, 600, 400 }, two, fixed, { 1500, 100, 600, 400 } },
        { "past the second display's lower edge: moved up on it", { 1500, 800, 600, 400 }, two, fixed, { 1500, 624, 600, 400 } },
        { "mostly on the second display: onto it", { 900, 100, 600, 400 }, two, fixed, { 1024, 100, 600, 400 } },
        { "mostly on the first display: onto it", { 700, 100, 600, 400 }, two, fixed, { 424, 100, 600, 400 } },
        { "off every display: onto the nearest", { 3000, 100, 600, 400 }, two, fixed, { 1704, 100, 600, 400 } },
        { "no work area known: unchanged", { -500, -500, 100, 100 }, {}, free, { -500, -500, 100, 100 } },
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ (gui::WindowPlacement::fit (c.frame, c.areas, c.rules), c.expected) << c.what;
}

TEST (WindowPlacement, AWindowLargerThanTheAreaIsFittedByItsOwnRules)
{
    guitest::DialogTestEnvironment env ({ 0, 30, 1024, 738 });
    struct Case
    {
        const char* what;
        bool resizable;
        R expected;
    };
    for (const auto& c : { Case { "resizable: made as large as the area", true, { 0, 30, 1024, 738 } },
                           Case { "not resizable: only moved, its top and left on the area", false, { 0, 30, 1200, 800 } } })
    {
        SCOPED_TRACE (c.what);
        juce::DocumentWindow window ("Window", juce::Colours::black, juce::DocumentWindow::closeButton, true);
        window.setResizable (c.resizable, false);
        // Overhangs the area on all four sides, so both position and size are put to the test.
        window.setBounds (-100, -20, 1200, 800);
        gui::WindowPlacement::keepInsideWorkArea (window);
        EXPECT_EQ (window.getBounds(), c.expected);
    }

    // A child component is no window: it stays where its parent put it.
    juce::Component parent, child;
    // Never put on the desktop, so its bounds are relative to the parent and a screen area means
    // nothing for them.
    parent.addAndMakeVisible (child);
    child.setBounds (-100, -20, 1200, 800);
    gui::WindowPlacement::keepInsideWorkArea (child);
    EXPECT_EQ (child.getBounds(), R (-100, -20, 1200, 800));
}
