#include <testsupport/MessageLoop.h>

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
