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
