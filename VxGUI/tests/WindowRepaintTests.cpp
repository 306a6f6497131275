#include <testsupport/MessageLoop.h>
#include <testsupport/XWindows.h>

#include <cstdint>

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
struct CountingWindow : juce::Component
{
    CountingWindow() { setSize (120, 80); }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
    int paints = 0;
};
} // namespace

// A window's frame tick slows to one in 3.1 s once its paint has gone out, and stops once that
// slow tick has let go of its back buffer (3 s after the last paint), so an idle program does
// not wake a hundred times a second; what it is asked to paint in either state must still reach
// the screen.
TEST (WindowRepaint, ARepaintAfterTheWindowHasRestedIsPainted)
{
    CountingWindow window;
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.paints > 0; }, 20000));

    // Long enough for the tick to stop; on a slower machine it may not have, and the repaint is
    // then painted all the same. Then soon after a paint, while the slow tick holds the buffer.
    for (const int restMs : { 4000, 4000, 200, 200 })
    {
        SCOPED_TRACE (restMs);
        testsupport::runMessageLoopFor (restMs);
        const auto before = window.paints;
        window.repaint();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.paints > before; }, 20000));
    }
}

// A window that rested a while lets go of its back buffer and makes a new one when it next
// paints. A window manager that lags behind may meanwhile tell the window of the place it still
// stands at, while the program has already asked for another: that place, read back, must not go
// out to the server after the program's own request, or the window goes back there.
TEST (WindowRepaint, AWindowMovedWhileTheManagerLagsGoesWhereTheProgramAsked)
{
    testsupport::xwindows::LaggingWindowManager manager;
    ASSERT_TRUE (manager.owns());

    CountingWindow window;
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

namespace
{
struct ColourWindow : juce::Component
{
    ColourWindow (juce::Colour c, juce::Rectangle<int> area) : colour (c)
    {
        setBounds (area);
        setOpaque (true);
    }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (colour);
    }
    juce::Colour colour;
    int paints = 0;
};
} // namespace

// A window closed from a posted message or a timer (a box that ends an operation, a menu, a
// progress window) waits for the server to take it down, and the server's exposure notices for
// the windows it uncovered arrive during that wait. They must be handled then, not when the
// next input happens to come in: until then the user sees the closed window's picture.
TEST (WindowRepaint, AWindowUncoveredByOneClosedOutsideInputIsPaintedWithoutFurtherInput)
{
    ColourWindow below (juce::Colours::darkgreen, { 40, 40, 300, 200 });
    below.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    below.setVisible (true);
    auto above = std::make_unique<ColourWindow> (juce::Colours::darkred, juce::Rectangle<int> { 80, 80, 120, 80 });
    above->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    above->setVisible (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return below.paints > 0 && above->paints > 0; }, 20000));
    // Both pictures on the screen and every paint acknowledged before the closing.
    testsupport::runMessageLoopFor (300);

    const auto before = below.paints;
    bool closed = false;
    juce::MessageManager::callAsync ([&]
    {
        above.reset();
        closed = true;
    });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return closed; }, 20000));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return below.paints > before; }, 8000))
        << "the uncovered window was not repainted";
}
