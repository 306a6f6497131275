/*
 * Checks how a tabbed window chooses, sizes and announces its pages, and how its bounds
 * constrainer keeps a ratio. Pages are made inside addTab under an integer id, and a page flagged
 * as fixed-ratio takes its ratio from the size it has after construction. Switching tabs shows one
 * page, may adjust the content height to that ratio and notifies the window's observers. The last
 * test uses the constrainer alone, without a window.
 */
#include <VxGUI/windows/TabbedDocumentWindow.h>

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct Page : juce::Component
{
    // The size has to be set during construction: it is where a ratio comes from, so 200 x 100
    // gives 2.0.
    Page (int w, int h) { setSize (w, h); }
};

// Keeps the window of each event in order, so the length of the list is the number of changes
// published.
struct TabRecorder : common::Observer<gui::TabChangedEvent>
{
    common::observer::ObserveResult observe (const gui::TabChangedEvent& event) override
    {
        windows.push_back (event.window);
        return {};
    }
    std::vector<gui::TabbedDocumentWindow*> windows;
};
} // namespace

TEST (TabbedDocumentWindow, AFixedRatioPageIsFittedAndCentredInTheContent)
{
    guitest::GuiTestEnvironment env;
    env.initialiseTheme();
    gui::TabbedDocumentWindow window ("Unit");
    auto& content = window.getTabbedContent();
    EXPECT_EQ (content.getBounds().getWidth(), 800);
    EXPECT_EQ (content.getHeight(), 600);

    // The first page added becomes the current one, and without a fixed ratio it fills the
    // content. The second stays hidden until it is chosen.
    auto* filling = content.addTab<Page> (1, false, 10, 10);
    auto* wide = content.addTab<Page> (2, true, 200, 100);
    EXPECT_EQ (content.getCurrentTab(), 1);
    EXPECT_EQ (filling->getBounds(), content.getLocalBounds());
    EXPECT_TRUE (filling->isVisible());
    EXPECT_FALSE (wide->isVisible());
    EXPECT_DOUBLE_EQ (content.getAspectRatio (2), 2.0);

    // Ratio 2 in 800 x 300: first 800 x 400, then scaled by 0.75 and centred.
    content.setCurrentTab (2);
    // Resizing fits the page into the content and leaves the height at 300. The 600 pixels of page
    // width leave 200 over, 100 on each side.
    content.setSize (800, 300);
    EXPECT_TRUE (wide->isVisible());
    EXPECT_FALSE (filling->isVisible());
    EXPECT_EQ (content.getHeight(), 300);
    EXPECT_EQ (wide->getBounds(), juce::Rectangle<int> (100, 0, 600, 300));
}

TEST (TabbedDocumentWindow, TheContentHeightFollowsTheRatioOutsideFullScreen)
{
    guitest::GuiTestEnvironment env;
    gui::TabbedDocumentWindow window ("Unit");
    auto& content = window.getTabbedContent();
    content.addTab<Page> (1, false, 10, 10);
    content.addTab<Page> (2, true, 150, 100);
    content.addTab<Page> (3, true, 5, 100);

    // 500 is deliberately not the height that fits: tab 2 has a ratio of 1.5, so a width of 600
    // must bring the height to 400.
    content.setSize (600, 500);
    window.setCurrentTab (2);
    EXPECT_EQ (content.getBestHeightForWidth(), 400);
    EXPECT_EQ (content.getHeight(), 400);
    EXPECT_EQ (content.getTab (2)->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    // Ratio 0.05 is below 0.1: no best height, the window's height is left alone.
    window.setCurrentTab (3);
    EXPECT_EQ (content.getBestHeightForWidth(), 0);
    EXPECT_EQ (content.getHeight(), 400);

    // A page without a fixed ratio has no best height either, so 0 stands for both cases.
    window.setCurrentTab (1);
    EXPECT_EQ (content.getBestHeightForWidth(), 0);
}

TEST (TabbedDocumentWindow, PublishesEachChangeButNotASwitchToTheCurrentTab)
{
    guitest::GuiTestEnvironment env;
    gui::TabbedDocumentWindow window ("Unit");
    TabRecorder recorder;
    window.registerObserver (&recorder);
    auto& content = window.getTabbedContent();

    content.setCurrentTab (4); // no tab yet: nothing happens
    EXPECT_EQ (content.getCurrentTab(), -1);
    EXPECT_TRUE (recorder.windows.empty());

    content.addTab<Page> (7, false, 10, 10);
    content.addTab<Page> (3, false, 10, 10);
    // Two pages but one event: the first addTab changes the current tab from -1 to 7, the second
    // changes nothing.
    ASSERT_EQ (recorder.windows.size(), 1u);
    EXPECT_EQ (recorder.windows[0], &window);
    EXPECT_EQ (content.getCurrentTab(), 7);

    window.setCurrentTab (7);
    EXPECT_EQ (recorder.windows.size(), 1u);

    // An unknown id shows the tab with the smallest id.
    window.setCurrentTab (42);
    EXPECT_EQ (content.getCurrentTab(), 3);
    EXPECT_EQ (recorder.windows.size(), 2u);
}

TEST (TabbedDocumentWindow, AnIdInUseKeepsItsPageAndHandsItBackOnlyAsItsOwnType)
{
    guitest::GuiTestEnvironment env;
    gui::TabbedDocumentWindow window ("Unit");
    auto& content = window.getTabbedContent();

    // Takes the flag by reference, so that merely constructing a page leaves a trace in the test.
    struct Other : juce::Component
    {
        explicit Other (bool& made) { made = true; }
    };

    auto* first = content.addTab<Page> (1, false, 10, 10);
    // The new arguments are ignored, including the fixed ratio, which is why the ratio below is
    // still 0.0.
    auto* again = content.addTab<Page> (1, true, 20, 20);
    EXPECT_EQ (again, first) << "the page in place";
    EXPECT_EQ (content.getTab (1), first);
    EXPECT_DOUBLE_EQ (content.getAspectRatio (1), 0.0) << "the first page's settings stay";

    bool made = false;
    // An id held by another type gives null, so callers that may meet a used id must check the
    // result.
    EXPECT_EQ (content.addTab<Other> (1, false, made), nullptr) << "not an Other";
    EXPECT_FALSE (made) << "no page is made for an id in use";
    EXPECT_EQ (content.getTab (1), first);
    EXPECT_EQ (content.getNumChildComponents(), 1);
    const auto warnings = env.getLoggedWarnings();
    // Searches for the exact text among the warnings, so other messages may be logged as well.
    EXPECT_NE (std::find (warnings.begin(), warnings.end(), "addTab: tab 1 exists already"), warnings.end());
}

TEST (WindowContentBoundsConstrainer, KeepsTheRatioForTheAreaBelowTheFrame)
{
    // The border is given as top, left, bottom, right, so only the 22 pixels at the top are left
    // out of the ratio.
    gui::WindowContentBoundsConstrainer constrainer ({ 22, 0, 0, 0 });
    constrainer.setFixedAspectRatio (2.0);
    constrainer.setSizeLimits (100, 50, 2000, 1000);

    // The user drags the right edge out to 400.
    juce::Rectangle<int> bounds (0, 0, 400, 300);
    // The flags are top, left, bottom, right. Only the right edge moves, so the width leads and
    // the proposed height of 300 is replaced. The old bounds already fit the rule: 300 / 2 + 22 =
    // 172.
    constrainer.checkBounds (bounds, { 0, 0, 300, 172 }, {}, false, false, false, true);
    EXPECT_EQ (bounds.getWidth(), 400);
    EXPECT_EQ (bounds.getHeight(), 222); // 400 / 2 below a 22-pixel frame

    // A plain constrainer would keep the ratio for the whole window.
    juce::ComponentBoundsConstrainer plain;
    plain.setFixedAspectRatio (2.0);
    juce::Rectangle<int> whole (0, 0, 400, 300);
    plain.checkBounds (whole, { 0, 0, 300, 150 }, {}, false, false, false, true);
    EXPECT_EQ (whole.getHeight(), 200);
}
