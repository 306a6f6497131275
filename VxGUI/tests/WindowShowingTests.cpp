#include <testsupport/MessageLoop.h>
#include <testsupport/WindowManager.h>
#include <testsupport/XWindows.h>

#include <cstdint>

#include <JuceHeader.h>
#include <gtest/gtest.h>

// A window with a native title bar has its desktop window made again for the title bar and is
// brought to the front then, while the program has not shown it yet. Shown there, it flashed up
// blank at the screen's corner, and a window manager framed it at that place and first size
// before the program had set its bounds. A hidden window stays hidden until it is shown, however
// it is brought to the front.
TEST (WindowShowing, AHiddenWindowIsShownOnlyWhenTheProgramShowsIt)
{
    juce::DocumentWindow window ("Hidden", juce::Colours::darkgrey, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (true);
    window.setBounds (80, 90, 300, 200);
    // Bringing a window to the front waits for the server's answer, so a map it asked for has
    // already been made by the time it returns (no window manager on this display).
    window.toFront (true);
    EXPECT_FALSE (testsupport::isMappedOnScreen (window)) << "a hidden window showed";

    window.setVisible (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::isMappedOnScreen (window); }, 20000));

    // Hidden again (a box on its way out, say), it stays hidden when brought to the front.
    window.setVisible (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! testsupport::isMappedOnScreen (window); }, 20000));
    window.toFront (true);
    EXPECT_FALSE (testsupport::isMappedOnScreen (window)) << "a window hidden again showed";
}

namespace
{
struct PaintCountingWindow : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
    int paints = 0;
};
} // namespace

// A window that rested a while lets go of its back buffer and sends its bounds to the server
// again when it next paints. A window manager that lags behind may meanwhile tell the window of
// the place it still stands at, while the program has already asked for another: that place
// read back went out again after the program's own request, and the window went back there.
TEST (WindowShowing, AWindowMovedWhileTheManagerLagsGoesWhereTheProgramAsked)
{
    testsupport::xwindows::LaggingWindowManager manager;
    ASSERT_TRUE (manager.owns());

    PaintCountingWindow window;
    const juce::Rectangle<int> first (100, 100, 200, 150);
    window.setBounds (first);
    window.addToDesktop (0);
    window.setVisible (true);
    const auto handle = (unsigned long) reinterpret_cast<std::uintptr_t> (window.getWindowHandle());
    const auto standsAt = [&] (juce::Point<int> position)
    {
        const auto g = testsupport::xwindows::geometryOf (handle);
        return juce::Point<int> (g.x, g.y) == position && window.getScreenPosition() == position;
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        manager.grantAll();
        return window.paints > 0 && standsAt (first.getPosition());
    }, 20000));

    // Long enough for the back buffer to go (3 s after the last paint); on a slower machine it
    // may still be there, and the window then has nothing to send again.
    testsupport::runMessageLoopFor (4000);
    const juce::Point<int> asked (320, 240);
    window.setTopLeftPosition (asked);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager.heldRequests() > 0; }, 20000));
    // The manager restacks the window and says so before it has moved it.
    ASSERT_TRUE (testsupport::xwindows::sendConfigureNotice (handle));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.getScreenPosition() == first.getPosition(); }, 20000));
    const auto paintsBefore = window.paints;
    window.repaint();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.paints > paintsBefore; }, 20000));
    // A question to the server (where the pointer is) sends out what the program still held back.
    juce::Desktop::getMousePosition();

    manager.grantAll();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return standsAt (asked); }, 20000))
        << "asked for " << asked.toString() << ", stands at " << window.getScreenPosition().toString();
}
