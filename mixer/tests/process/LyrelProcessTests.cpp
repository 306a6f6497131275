#include <gtest/gtest.h>
#include <testsupport/ChildPrograms.h>
#include <testsupport/TempFolder.h>

#include <JuceHeader.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testsupport::findWindow;

/** The built program, started as a user would, with folders of its own. */
class LyrelProcessTest : public ::testing::Test
{
protected:
    /** Starts Lyrel with the arguments on the simulated interface; its id. */
    pid_t start (const std::vector<std::string>& arguments)
    {
        auto environment = testsupport::ChildPrograms::userEnvironment (home, [] (const std::string& name) { return name.rfind ("LYREL_", 0) == 0; });
        environment.push_back ("LYREL_SIMULATED_INTERFACE=lyrel");
        // Nothing answers here, so no update notice comes up and nothing leaves the machine.
        environment.push_back ("LYREL_SOFTWARE_FEED_URL=http://127.0.0.1:9/lyrel.json");
        environment.push_back ("LYREL_FIRMWARE_FEED_URL=http://127.0.0.1:9/products.json");
        return programs.start (LYREL_BINARY, arguments, environment);
    }

    int waitForExit (pid_t pid, int maxSeconds) { return programs.waitForExit (pid, maxSeconds); }

    /** Whether a window named exactly "Lyrel" of the process shows within the bound. A first
        connection asks, in a "WARNING" box, before the software mixer takes over from the
        interface's own monitor mix: that box is answered with OK, as a user would. */
    static bool waitForMixerWindow (pid_t pid, int maxSeconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (maxSeconds);
        long answered = 0;
        auto answeredAt = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (findWindow (pid, "^Lyrel$") != 0)
                return true;
            // Not again at once: a box on its way out may still be listed, and a second click
            // would land on whatever is beneath it. A busy machine may show the box before it
            // takes clicks, so one still there after a few seconds is clicked again.
            const auto warning = findWindow (pid, "^WARNING$");
            if (warning != 0 && (warning != answered || std::chrono::steady_clock::now() - answeredAt > std::chrono::seconds (5)))
            {
                clickOk (warning);
                answered = warning;
                answeredAt = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
        }
        return false;
    }

    /** Clicks where the generic dialogue has its OK button (bottom right). */
    static void clickOk (long window)
    {
        juce::ChildProcess geometry;
        if (! geometry.start (juce::StringArray { "xdotool", "getwindowgeometry", "--shell", juce::String (window) }))
            return;
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (geometry.readAllProcessOutput()))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        const auto width = values["WIDTH"].getIntValue(), height = values["HEIGHT"].getIntValue();
        juce::ChildProcess click;
        if (click.start (juce::StringArray { "xdotool", "mousemove", "--window", juce::String (window), juce::String (width * 80 / 100),
                                             juce::String (height * 86 / 100), "click", "1" }))
            click.waitForProcessToFinish (5000);
    }

    /** What a command prints; empty when it cannot run. */
    static juce::String outputOf (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command) ? process.readAllProcessOutput() : juce::String();
    }

    /** The window's size and its window manager hints, as xdotool and xprop tell them. */
    struct Geometry
    {
        int height = 0, hintedMinimumHeight = -1;
        bool frameKnown = false;
    };

    static Geometry geometryOf (long window)
    {
        Geometry g;
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (outputOf ({ "xdotool", "getwindowgeometry", "--shell", juce::String (window) })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        g.height = values["HEIGHT"].getIntValue();
        const auto hints = outputOf ({ "xprop", "-id", juce::String (window), "WM_NORMAL_HINTS", "_NET_FRAME_EXTENTS" });
        const auto minimum = hints.fromFirstOccurrenceOf ("minimum size:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        if (minimum.contains (" by "))
            g.hintedMinimumHeight = minimum.fromFirstOccurrenceOf (" by ", false, false).trim().getIntValue();
        g.frameKnown = hints.contains ("_NET_FRAME_EXTENTS(CARDINAL) =");
        return g;
    }

    /** A picture of the window, or an invalid image. */
    juce::Image pictureOf (long window) const
    {
        const auto file = temp.getFolder().getChildFile ("window.png");
        file.deleteFile();
        juce::ChildProcess import;
        if (! import.start (juce::StringArray { "import", "-window", juce::String (window), file.getFullPathName() })
            || ! import.waitForProcessToFinish (10000))
            return {};
        return juce::ImageFileFormat::loadFrom (file);
    }

    /** The average brightness of an area of the window's picture; -1 without a picture. */
    float brightnessOf (long window, juce::Rectangle<int> area) const
    {
        const auto image = pictureOf (window);
        if (! image.isValid() || ! image.getBounds().contains (area))
            return -1.0f;
        float sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) area.getWidth() / (float) area.getHeight();
    }

    /** The state file the program wrote, or an empty text. */
    juce::String stateFileText() const
    {
        const auto files = home.getChildFile (".local/share/Marquen").findChildFiles (juce::File::findFiles, true, "state.xml");
        return files.isEmpty() ? juce::String() : files.getFirst().loadFileAsString();
    }

    testsupport::TempFolder temp;
    juce::File home = temp.getFolder();
    testsupport::ChildPrograms programs;
};
} // namespace

TEST_F (LyrelProcessTest, ShowsTheMixerWindowAndALaterExitallEndsItCleanly)
{
    const auto first = start ({});
    ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";

    const auto second = start ({ "-exitall" });
    EXPECT_EQ (waitForExit (second, 30), 0) << "the second start hands over and ends at once";
    EXPECT_EQ (waitForExit (first, 60), 0) << "the first quits through its normal shut-down";
    EXPECT_TRUE (stateFileText().contains ("window-open=\"1\"")) << stateFileText();
}

TEST_F (LyrelProcessTest, ExitallAtTheFirstStartStillConnectsAndSavesTheState)
{
    const auto only = start ({ "-exitall" });
    EXPECT_EQ (waitForExit (only, 90), 0);
    EXPECT_TRUE (stateFileText().contains ("<device")) << "the device check ran and the state was saved: " << stateFileText();
}

TEST_F (LyrelProcessTest, ALaterHideClosesTheMixerWindowAndALaterPlainStartReopensIt)
{
    const auto first = start ({});
    ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";

    EXPECT_EQ (waitForExit (start ({ "-hide" }), 30), 0);
    EXPECT_TRUE (testsupport::waitUntil ([&] { return findWindow (first, "^Lyrel$") == 0; }, 30)) << "the window is closed";

    EXPECT_EQ (waitForExit (start ({ "--preset", "ignored.xml" }), 30), 0);
    EXPECT_TRUE (waitForMixerWindow (first, 30)) << "any other later start opens the window again";

    EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0);
    EXPECT_EQ (waitForExit (first, 60), 0);
}

TEST_F (LyrelProcessTest, UnderAWindowManagerTheMixerShowsWholeAndAWindowHiddenOverItsLoadPageComesBackWithMovingMeters)
{
    const juce::File windowManager ("/usr/bin/openbox");
    if (! windowManager.existsAsFile())
        GTEST_SKIP() << "openbox (package openbox) is not installed";
    programs.start (windowManager.getFullPathName().toStdString(), {},
                    testsupport::ChildPrograms::userEnvironment (home.getChildFile ("wm"), [] (const std::string&) { return false; }));
    ASSERT_TRUE (testsupport::waitUntil ([] { return outputOf ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }, 30))
        << "the window manager runs";

    const auto first = start ({});
    ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";
    auto window = findWindow (first, "^Lyrel$");

    // Once the window manager has told the frame and keeps the window to the hints, the
    // window holds the content's whole 653 pixels and the menu bar above them.
    Geometry settled;
    EXPECT_TRUE (testsupport::waitUntil ([&] {
        settled = geometryOf (window);
        return settled.frameKnown && settled.height == settled.hintedMinimumHeight;
    }, 30));
    EXPECT_GT (settled.height, 653) << "the bottom of the mixer is cut";

    // The load page covers the mixer with its dark overlay, the bright monitor panel included.
    const juce::Rectangle<int> monitorPanel (1000, 100, 80, 200);
    ASSERT_GT (brightnessOf (window, monitorPanel), 0.5f);
    outputOf ({ "xdotool", "windowactivate", "--sync", juce::String (window) });
    outputOf ({ "xdotool", "key", "--window", juce::String (window), "ctrl+o" });
    ASSERT_TRUE (testsupport::waitUntil ([&] { const auto b = brightnessOf (window, monitorPanel); return b >= 0.0f && b < 0.2f; }, 30))
        << "the load page opened";

    // A later start with "-hide" closes the window under the page; a plain one reopens it.
    EXPECT_EQ (waitForExit (start ({ "-hide" }), 30), 0);
    EXPECT_TRUE (testsupport::waitUntil ([&] { return findWindow (first, "^Lyrel$") == 0; }, 30)) << "the window is closed";
    EXPECT_EQ (waitForExit (start ({}), 30), 0);
    ASSERT_TRUE (waitForMixerWindow (first, 30)) << "a later start opens the window again";
    window = findWindow (first, "^Lyrel$");

    // The first strip's level bar (its numbers below it run on a timer of their own) moves.
    const juce::Rectangle<int> firstMeter (14, 360, 18, 240);
    juce::Image before;
    ASSERT_TRUE (testsupport::waitUntil ([&] { before = pictureOf (window); return before.getBounds().contains (firstMeter); }, 30));
    EXPECT_TRUE (testsupport::waitUntil ([&] {
        const auto now = pictureOf (window);
        if (! now.getBounds().contains (firstMeter))
            return false;
        for (int y = firstMeter.getY(); y < firstMeter.getBottom(); ++y)
            for (int x = firstMeter.getX(); x < firstMeter.getRight(); ++x)
                if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return true;
        return false;
    }, 30)) << "the meters stand still";

    EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0);
    EXPECT_EQ (waitForExit (first, 60), 0);
}
