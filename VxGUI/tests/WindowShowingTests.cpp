#include <testsupport/MessageLoop.h>
#include <testsupport/WindowManager.h>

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
