/*
 * Checks where a SystemWindow is placed and how it hands its position on to the next one. The
 * placement tests call the static functions with made-up displays, so their results don't depend
 * on the real screen. The window tests open real windows, move or close them, and read the
 * position back from the XML element given to the constructor. That element is written when the
 * window is destroyed, so it has to outlive the window.
 */
#include "ModernGuiFixture.h"

#include <mixer/windows/SystemWindow.h>
#include <testsupport/MessageLoop.h>

#include <memory>

using namespace mixertest;
using R = juce::Rectangle<int>;
using P = juce::Point<int>;

namespace
{
std::unique_ptr<juce::XmlElement> stored (int x, int y)
{
    auto element = std::make_unique<juce::XmlElement> ("system");
    element->setAttribute ("window-pos-x", x);
    element->setAttribute ("window-pos-y", y);
    return element;
}

std::unique_ptr<juce::Component> panelOfSize (int w, int h)
{
    auto panel = std::make_unique<juce::Component> ("panel");
    panel->setSize (w, h);
    return panel;
}
} // namespace

TEST (SystemWindowPlacement, DefaultIsTheCentreOfTheMainUserAreaLessTwentyPixelsASide)
{
    // Twenty pixels come off each side and the panel is centred in the rest: x is 20 + (1880 -
    // 740) / 2 = 590, y is 20 + (1040 - 660) / 2 = 210.
    EXPECT_EQ (SystemWindow::defaultPosition ({ 740, 660 }, R (0, 0, 1920, 1080)), P (590, 210));
    EXPECT_EQ (SystemWindow::defaultPosition ({ 740, 660 }, R (100, 30, 1000, 700)), P (100 + 20 + 110, 30 + 20 + 0));
    // The odd pixel leaves 1141 / 2 and 381 / 2, which drop to 570 and 190, so the result equals
    // that of the even area.
    EXPECT_EQ (SystemWindow::defaultPosition ({ 740, 660 }, R (0, 0, 1921, 1081)), P (590, 210)) << "truncated";
    EXPECT_EQ (SystemWindow::defaultPosition ({ 740, 1200 }, R (0, 0, 1920, 1080)), P (590, 20 - 80))
        << "a panel taller than the display is not scaled";
    // A panel without width has nothing to centre, and the answer is the origin, not a point
    // inside the area.
    EXPECT_EQ (SystemWindow::defaultPosition ({ 0, 660 }, R (0, 0, 1920, 1080)), P (0, 0));
}

TEST (SystemWindowPlacement, AStoredPositionIsUsedOnlyWellInsideItsDisplay)
{
    const std::vector<SystemWindow::DisplayArea> displays {
        { R (0, 0, 1920, 1080), R (0, 30, 1920, 1050) },
        { R (1920, 0, 1280, 1024), R (1920, 0, 1280, 1024) },
    };
    // This user area starts 30 pixels down, so the fallback for a refused position is (590, 225):
    // y is 30 + 20 + (1010 - 660) / 2.
    const auto main = displays[0].userArea;
    const auto centred = SystemWindow::defaultPosition ({ 740, 660 }, main);
    const struct
    {
        const char* name;
        std::unique_ptr<juce::XmlElement> settings;
        P expected;
    } cases[] = {
        { "inside the main display", stored (200, 300), P (200, 300) },
        { "inside the second display", stored (2000, 500), P (2000, 500) },
        { "10 pixels from the user area's right edge", stored (1910, 300), centred },
        { "24 pixels from the bottom edge", stored (200, 1080 - 24), centred },
        { "25 pixels from the bottom edge", stored (200, 1080 - 25), P (200, 1080 - 25) },
        { "on the left edge", stored (0, 300), centred },
        { "in the main display's menu bar", stored (200, 10), centred },
        { "on no display", stored (9000, 9000), centred },
        { "nothing stored", std::make_unique<juce::XmlElement> ("system"), centred },
    };
    for (auto& c : cases)
        EXPECT_EQ (SystemWindow::choosePosition (c.settings.get(), { 740, 660 }, displays, main), c.expected) << c.name;
    // A null element counts as nothing stored, just like the element without attributes in the
    // last case.
    EXPECT_EQ (SystemWindow::choosePosition (nullptr, { 740, 660 }, displays, main), centred);
}

TEST (SystemWindow, ShowsThePanelAndWritesItsPositionBackWhenItGoes)
{
    auto settings = std::make_unique<juce::XmlElement> ("system");
    int closes = 0;
    auto window = std::make_unique<SystemWindow> (panelOfSize (300, 200), settings.get(), [&closes] { ++closes; });
    auto* panel = window->getPanel();

    EXPECT_EQ (window->getName(), "SYSTEM PANEL");
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton,
               juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getContentComponent(), panel);
    EXPECT_EQ (panel->getBounds().getWidth(), 300);
    EXPECT_EQ (panel->getBounds().getHeight(), 200);
    // Worked out from the still empty settings, so this is the default place for a 300 by 200
    // panel.
    EXPECT_EQ (window->getPosition(), SystemWindow::choosePosition (settings.get(), { 300, 200 }));

    // The close button just runs the callback. This one counts and deletes nothing, so the window
    // is still there to be moved below.
    window->closeButtonPressed();
    EXPECT_EQ (closes, 1) << "the window manager's callback decides";

    window->setTopLeftPosition (123, 145);
    // Read back instead of assuming (123, 145), so the check compares what was stored with where
    // the window really was.
    const auto where = window->getPosition();
    juce::Component::SafePointer<juce::Component> watchPanel (panel);
    // The destructor writes the position. The -1 defaults below make a missing attribute fail the
    // comparison instead of passing as 0.
    window.reset();
    EXPECT_EQ (settings->getIntAttribute ("window-pos-x", -1), where.x);
    EXPECT_EQ (settings->getIntAttribute ("window-pos-y", -1), where.y);
    EXPECT_EQ (watchPanel.getComponent(), nullptr) << "the window owns the panel";

    auto again = std::make_unique<SystemWindow> (panelOfSize (300, 200), settings.get(), [] {});
    EXPECT_EQ (again->getPosition(), SystemWindow::choosePosition (settings.get(), { 300, 200 }))
        << "the next window starts where the last one was, when still on a display";
}

TEST (SystemWindow, AClosingCallbackMayDeleteTheWindow)
{
    juce::XmlElement settings ("system");
    std::unique_ptr<SystemWindow> window;
    // The variable is declared first so that the callback can capture it and reset it. The window
    // is then destroyed inside its own closeButtonPressed, which must not touch a member once the
    // callback has returned. The position is still written on this path.
    window = std::make_unique<SystemWindow> (panelOfSize (300, 200), &settings, [&window] { window.reset(); });
    window->closeButtonPressed();
    EXPECT_EQ (window, nullptr);
    EXPECT_TRUE (settings.hasAttribute ("window-pos-x"));
    EXPECT_TRUE (settings.hasAttribute ("window-pos-y"));
}
