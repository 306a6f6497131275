/*
 * Occupies the window manager's role on the display before a desktop session starts, then reads
 * the failure the session reports and the log it leaves in the home folder. When the block ends
 * the display is free again, and a second session in the same folder must succeed. Without an
 * installed openbox the test is skipped.
 */
#include <testsupport/DesktopSession.h>
#include <testsupport/TempFolder.h>
#include <testsupport/XWindows.h>

#include <gtest/gtest.h>

using testsupport::DesktopSession;
namespace xw = testsupport::xwindows;

TEST (DesktopSession, AnOpenboxThatEndsAtOnceIsStartedAgainAndWhatItSaidComesWithTheFailure)
{
    if (! juce::File ("/usr/bin/openbox").existsAsFile())
        GTEST_SKIP() << "openbox (package openbox) is not installed";
    testsupport::TempFolder home;
    {
        // A client that takes the window manager's events without announcing itself: each
        // openbox started beside it ends at once.
        xw::LaggingWindowManager squatter;
        ASSERT_TRUE (squatter.owns());
        // Declared after the squatter and so destroyed before it: the display stays taken for this
        // session's whole life.
        DesktopSession desktop (home.getFolder(), DesktopSession::Tray::none);
        EXPECT_FALSE (desktop.isReady());
        const juce::String failure (desktop.getFailure());
        EXPECT_TRUE (failure.startsWith ("openbox took no window manager selection")) << failure;
        EXPECT_TRUE (failure.contains ("ended before taking it")) << failure;
        EXPECT_TRUE (failure.contains ("A window manager is already running")) << "openbox's own words: " << failure;
        const auto output = home.getFolder().getChildFile ("openbox.log").loadFileAsString();
        int said = 0;
        // Searching on from one character past the last hit counts each message once.
        for (int at = output.indexOf ("already running"); at >= 0; at = output.indexOf (at + 1, "already running"))
            ++said;
        EXPECT_EQ (said, 3) << "started three times:\n" << output;
    }
    // Once the display is free, the next session takes it.
    DesktopSession desktop (home.getFolder(), DesktopSession::Tray::none);
    EXPECT_TRUE (desktop.isReady()) << desktop.getFailure();
    EXPECT_TRUE (xw::isWindowManagerAnnounced());
}
