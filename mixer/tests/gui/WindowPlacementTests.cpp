#include "ClassicFixture.h"

#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/WindowPlacement.h>
#include <testsupport/DesktopSession.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

using namespace mixertest;
using R = juce::Rectangle<int>;

namespace
{
/** The whole frame of a window on the desktop: its bounds and the frame the window manager
    put around them (none when it told none). */
R frameBounds (const juce::Component& window)
{
    auto* peer = window.getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    return frame ? frame->addedTo (window.getScreenBounds()) : window.getScreenBounds();
}

R primaryUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

/** A classic mixer window (573 pixels high) on the test's display. */
class WindowPlacementTest : public ClassicSimTest
{
protected:
    void TearDown() override
    {
        window.reset();
        ClassicSimTest::TearDown();
    }

    ConsoleWindow& showWindow()
    {
        window = std::make_unique<ConsoleWindow> (interface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
        window->makeVisible();
        return *window;
    }

    /** Restores a state saved with the window's frame at `position`. */
    void restoreAt (juce::Point<int> position, int width = 0)
    {
        juce::XmlElement gui ("gui");
        gui.setAttribute ("window-pos-x", position.x);
        gui.setAttribute ("window-pos-y", position.y);
        if (width > 0)
            gui.setAttribute ("window-width", width);
        window->getContent()->restoreSerialisedSettings (gui);
    }

    std::unique_ptr<ConsoleWindow> window;
};
} // namespace

TEST (WindowPlacement, AWindowIsMovedNoFurtherThanNeededForItsFrameToLieInsideTheArea)
{
    const R screen720 (0, 0, 1280, 720);
    const R belowPanel (0, 0, 1280, 690);     // a panel along the lower edge
    const R underPanel (0, 30, 1280, 690);    // a panel along the upper edge
    const R rightScreen (1920, 0, 1280, 720); // a second display right of a larger one
    const juce::BorderSize<int> unknown;
    const juce::BorderSize<int> titled (20, 1, 5, 1); // top, left, bottom, right
    using P = juce::Point<int>;
    const struct
    {
        const char* what;
        R client;
        juce::BorderSize<int> frame;
        R area;
        P expected;
    } cases[] = {
        // The frame not known yet: the manager will put it where the client is asked to go.
        { "saved at y 294 on 1920 x 1200, back on 1280 x 720", { 300, 294, 1100, 702 }, unknown, screen720, { 180, 18 } },
        { "already inside stays", { 40, 10, 1100, 702 }, unknown, screen720, { 40, 10 } },
        { "exactly filling the area stays", { 0, 0, 1280, 720 }, unknown, screen720, { 0, 0 } },
        { "lower edge past a lower panel", { 100, 40, 1100, 677 }, unknown, belowPanel, { 100, 13 } },
        { "upper edge under an upper panel", { 100, 0, 1100, 600 }, unknown, underPanel, { 100, 30 } },
        { "left of and above the area", { -80, -20, 900, 500 }, unknown, screen720, { 0, 0 } },
        { "taller than the area: its top on the area", { 100, 200, 1100, 702 }, unknown, belowPanel, { 100, 0 } },
        { "wider than the area: its left on the area", { 300, 10, 1400, 500 }, unknown, screen720, { 0, 10 } },
        { "larger both ways: top and left on the area", { -50, -50, 1400, 800 }, unknown, underPanel, { 0, 30 } },
        { "on a second display", { 3000, 500, 1000, 677 }, unknown, rightScreen, { 2200, 43 } },
        { "left of a second display", { 1800, 10, 1000, 677 }, unknown, rightScreen, { 1920, 10 } },
        // Framed: room for the borders above and left, and for the whole frame below and right.
        { "framed and inside stays", { 100, 100, 1000, 500 }, titled, screen720, { 100, 100 } },
        { "framed, low above a lower panel", { 100, 300, 1000, 500 }, titled, belowPanel, { 100, 165 } },
        { "framed, right edge past the area", { 400, 100, 1000, 500 }, titled, screen720, { 278, 100 } },
        { "framed, title bar above the area", { -50, 5, 900, 500 }, titled, underPanel, { 1, 50 } },
        { "framed and too tall: the title bar stays on the area", { 300, 294, 1100, 677 }, titled, belowPanel, { 178, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (windowplacement::positionInside (c.client, c.frame, c.area), c.expected) << c.what;
}

TEST_F (WindowPlacementTest, ARestoredWindowLiesWhollyOnItsDisplay)
{
    auto& w = showWindow();
    const auto ua = primaryUserArea();
    constexpr int width = 700;
    restoreAt (ua.getPosition() + juce::Point<int> (30, 40), width);
    ASSERT_EQ (w.getHeight(), 573);
    ASSERT_EQ (w.getWidth(), width);

    const struct
    {
        const char* what;
        juce::Point<int> saved;
        juce::Point<int> expected;
    } cases[] = {
        { "inside: where it was", { ua.getX() + 30, ua.getY() + 40 }, { ua.getX() + 30, ua.getY() + 40 } },
        { "saved low on a taller screen: moved up", { ua.getX() + 30, ua.getBottom() - 300 },
          { ua.getX() + 30, ua.getBottom() - 573 } },
        { "saved far right on a wider screen: moved left", { ua.getRight() - 100, ua.getY() + 40 },
          { ua.getRight() - width, ua.getY() + 40 } },
        { "both", { ua.getRight() - 60, ua.getBottom() - 60 }, { ua.getRight() - width, ua.getBottom() - 573 } },
    };
    for (const auto& c : cases)
    {
        restoreAt (c.saved, width);
        EXPECT_EQ (w.getPosition(), c.expected) << c.what;
        EXPECT_TRUE (ua.contains (w.getBounds())) << c.what << ": " << w.getBounds().toString();
    }

    // A place the saved-position rule refuses is centred, inside too.
    restoreAt ({ ua.getX() + 30, ua.getBottom() - 10 }, width);
    EXPECT_NEAR (w.getBounds().getCentre().y, ua.getCentreY(), 1);
    EXPECT_TRUE (ua.contains (w.getBounds()));
}

TEST_F (WindowPlacementTest, UnderAWindowManagerTheTitleBarCountsToo)
{
    testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), testsupport::DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady());
    const auto ua = primaryUserArea();

    // A window placed before its frame is known reaches below the display by its title bar
    // until the window manager tells the frame; then it moves up.
    window = std::make_unique<ConsoleWindow> (interface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
    window->setTopLeftPosition (ua.getX() + 50, ua.getBottom() - 573 - 2);
    window->makeVisible();
    auto& w = *window;
    const auto framed = [&w] {
        auto* peer = w.getPeer();
        const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
        return frame && frame->getTop() > 0;
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil (framed)) << "the window manager frames the window";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ua.contains (frameBounds (w)); }))
        << frameBounds (w).toString() << " in " << ua.toString();

    // Restored near the lower edge with the frame known: the frame is kept inside at once.
    const auto saved = juce::Point<int> (ua.getX() + 60, ua.getBottom() - 573 - 5);
    restoreAt (saved, 700);
    EXPECT_TRUE (ua.contains (frameBounds (w))) << frameBounds (w).toString() << " in " << ua.toString();
    EXPECT_EQ (w.getY(), ua.getBottom() - frameBounds (w).getHeight()) << "moved no further than needed";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ua.contains (frameBounds (w)); }));
}
