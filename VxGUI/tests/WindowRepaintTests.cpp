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

// A window's frame tick rests once the window has nothing left to paint and has let go of its
// back buffer (3 s after its last paint), so an idle program does not wake a hundred times a
// second; what it is asked to paint after that must still reach the screen.
TEST (WindowRepaint, ARepaintAfterTheWindowHasRestedIsPainted)
{
    CountingWindow window;
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.paints > 0; }, 20000));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // Long enough for the tick to rest; on a slower machine it may not have, and the
        // repaint below is then painted all the same.
        testsupport::runMessageLoopFor (4000);
        const auto before = window.paints;
        window.repaint();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.paints > before; }, 20000));
    }
}
