#include "../PipeWatch.h"

#include <gtest/gtest.h>
#include <mixer/app/SingleInstance.h>
#include <testsupport/ChildPrograms.h>
#include <testsupport/DesktopSession.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TestDisplay.h>

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using testsupport::findWindow;
using testsupport::DesktopSession;
namespace xw = testsupport::xwindows;

/** Runs xdotool with the arguments and waits for it. */
void xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess run;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    if (run.start (command))
        run.waitForProcessToFinish (10000);
}

void clickAt (unsigned long window, int x, int y)
{
    xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window), juce::String (x), juce::String (y), "click", "1" });
}

/** Clicks the left button once, or twice in a row as a user's double click, where the pointer is. */
void clickHere (int clicks)
{
    xdotool ({ "click", "--repeat", juce::String (clicks), "--delay", "40", "1" });
}

/** The viewable windows of the process now. */
std::set<unsigned long> viewableWindows (pid_t pid)
{
    std::set<unsigned long> shown;
    for (auto w : xw::windowsOfProcess (pid))
        if (xw::isViewable (w))
            shown.insert (w);
    return shown;
}

/** The built program, started as a user would, with folders of its own. */
class LyrelProcessTest : public ::testing::Test
{
protected:
    /** Starts Lyrel with the arguments on the simulated interface (or with none, bare); its
        id. Its output goes to lyrel.log in the home folder. */
    pid_t start (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
                 bool simulated = true, const std::string& program = LYREL_BINARY)
    {
        auto environment = testsupport::ChildPrograms::userEnvironment (home, [] (const std::string& name) { return name.rfind ("LYREL_", 0) == 0; });
        // The test's programs meet each other, never a Lyrel the user runs meanwhile nor those
        // of another test: under stand-ins of their own for "/run/user" and "/tmp".
        environment.push_back (std::string (marquen::SingleInstance::rootVariable) + "=" + systemRoot().getFullPathName().toStdString());
        if (simulated)
            environment.push_back ("LYREL_SIMULATED_INTERFACE=lyrel");
        // Nothing answers here, so no update notice comes up and nothing leaves the machine.
        environment.push_back ("LYREL_SOFTWARE_FEED_URL=http://127.0.0.1:9/lyrel.json");
        environment.push_back ("LYREL_FIRMWARE_FEED_URL=http://127.0.0.1:9/products.json");
        // A variable given again replaces the one above: a program reads the first of a name.
        for (const auto& extra : extraEnvironment)
        {
            const auto name = extra.substr (0, extra.find ('=') + 1);
            environment.erase (std::remove_if (environment.begin(), environment.end(),
                                               [&name] (const std::string& e) { return e.rfind (name, 0) == 0; }),
                               environment.end());
            environment.push_back (extra);
        }
        return programs.start (program, arguments, environment, logFile().getFullPathName().toStdString());
    }

    juce::File logFile() const { return home.getChildFile ("lyrel.log"); }

    /** The folder standing for "/" in the programs' meeting folders. */
    juce::File systemRoot() const { return home.getChildFile ("system"); }

    /** The tray icon of the process: its window that the tray holds; 0 when none within the bound. */
    static unsigned long waitForTrayIcon (pid_t pid, const DesktopSession& desktop, int maxSeconds)
    {
        unsigned long icon = 0;
        testsupport::waitUntil ([&] {
            for (auto w : xw::windowsOfProcess (pid))
                if (desktop.trayHolds (w))
                    icon = w;
            return icon != 0;
        }, maxSeconds);
        return icon;
    }

    /** Clicks (`clicks` times in a row) in the middle of the process's tray icon once the
        pointer is over it. A tray takes the icon's window in, maps it and then sizes and places
        it and itself, each in a step of its own that a busy machine may keep waiting: the icon
        is looked for afresh, its place read until two reads agree, the pointer moved there, and
        the click made only while the icon is the window under the pointer (within the bound,
        else no click). Each look goes into `seen`, to tell where a click that did not count went. */
    bool clickTrayIcon (pid_t pid, const DesktopSession& desktop, int clicks, juce::String& seen, int maxSeconds = 30) const
    {
        xw::Geometry last { -1, -1, -1, -1 };
        juce::String look;
        const bool over = testsupport::waitUntil ([&] {
            const auto icon = waitForTrayIcon (pid, desktop, 0);
            if (icon == 0)
            {
                look = "no icon in the tray; " + juce::String (xw::describePointer());
                return false;
            }
            const auto g = xw::geometryOf (icon);
            const bool settled = g.x == last.x && g.y == last.y && g.width == last.width && g.height == last.height && g.width > 0
                                 && g.height > 0;
            last = g;
            look = "icon " + juce::String (xw::describe (icon));
            if (! settled)
                return false;
            xdotool ({ "mousemove", juce::String (g.x + g.width / 2), juce::String (g.y + g.height / 2) });
            look += "; " + juce::String (xw::describePointer());
            if (xw::windowUnderPointer() != icon)
                return false;
            clickHere (clicks);
            return true;
        }, maxSeconds, 100);
        seen << (over ? "clicked: " : "no click: ") << look << "\n";
        return over;
    }

    /** How often the program's debug output says the text so far. */
    int timesLogged (const juce::String& text) const
    {
        const auto log = logFile().loadFileAsString();
        int count = 0;
        for (int at = log.indexOf (text); at >= 0; at = log.indexOf (at + text.length(), text))
            ++count;
        return count;
    }

    /** Opens the tray icon's menu with a click and chooses its first item (the program runs with
        LYREL_DEBUG=1, whose output says when the icon takes a press, when it drops it and when
        the menu opens). The icon drops clicks while a step of its own is pending (at start-up, for
        instance), and a click may not reach it at all while the program starts: such a click is
        made again, as a user would; any other click is on its way to open the menu, however long
        a busy machine takes, and no click is made until the menu shows, since a click beside an
        open menu dismisses it. The menu is the program's new
        window that is more than the speck of a window that holds the focus for it (which comes
        up first, under the pointer). */
    bool chooseFirstTrayMenuItem (pid_t pid, const DesktopSession& desktop, juce::String& failure) const
    {
        juce::String seen;
        const auto before = viewableWindows (pid);
        const auto opened = timesLogged ("Tray icon: menu opens");
        const auto closed = timesLogged ("Tray icon: menu closed with");
        const auto dismissed = timesLogged ("Tray icon: menu closed with 0");
        unsigned long menu = 0;
        const auto newWindow = [&] {
            for (auto w : viewableWindows (pid))
                if (const auto g = xw::geometryOf (w); before.count (w) == 0 && g.width > 1 && g.height > 1)
                    menu = w;
            return menu != 0;
        };
        for (int attempt = 0; attempt < 10 && menu == 0; ++attempt)
        {
            const auto pressed = timesLogged ("Tray icon: press");
            const auto dropped = timesLogged ("Tray icon: click dropped");
            if (! clickTrayIcon (pid, desktop, 1, seen))
                break;
            if (! testsupport::waitUntil ([&] { return newWindow() || timesLogged ("Tray icon: press") > pressed; }, 5))
            {
                seen << "  the icon heard no press; then " << xw::describePointer() << "\n";
                continue;
            }
            if (testsupport::waitUntil ([&] { return newWindow() || timesLogged ("Tray icon: click dropped") > dropped; }, 60)
                && menu == 0)
            {
                // Past the double-click time: the next click is one of its own.
                std::this_thread::sleep_for (std::chrono::milliseconds (1000));
                continue;
            }
            break;
        }
        if (menu == 0 || timesLogged ("Tray icon: menu opens") <= opened)
        {
            failure = "the menu did not show; the clicks:\n" + seen;
            return false;
        }
        const auto shown = xw::geometryOf (menu);
        failure = "the menu " + juce::String (shown.width) + "x" + juce::String (shown.height) + " at " + juce::String (shown.x) + ","
                  + juce::String (shown.y) + " ";
        // JUCE ignores a release that comes within 250 ms of the menu's opening, and a busy
        // machine may draw the menu later still: a click the menu did not take leaves it open,
        // and is made again.
        std::this_thread::sleep_for (std::chrono::milliseconds (600));
        if (timesLogged ("Tray icon: menu closed with") > closed)
        {
            failure += "closed before it was clicked";
            return false;
        }
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const auto g = xw::geometryOf (menu);
            clickAt (menu, g.width / 2, 14);
            if (testsupport::waitUntil ([&] { return timesLogged ("Tray icon: menu closed with") > closed
                                                     || viewableWindows (pid).count (menu) == 0; }, 3))
            {
                testsupport::waitUntil ([&] { return timesLogged ("Tray icon: menu closed with") > closed; }, 30);
                failure += "closed without its first item being chosen";
                return timesLogged ("Tray icon: menu closed with") > closed && timesLogged ("Tray icon: menu closed with 0") == dismissed;
            }
        }
        failure += "took no click";
        return false;
    }

    /** What a failure on a desktop shows: the program's debug output and the tray's. */
    juce::String whatHappened (const testsupport::TempFolder& desktopHome) const
    {
        return "\nThe program's output:\n" + logFile().loadFileAsString() + "\nThe tray's output:\n"
               + desktopHome.getFolder().getChildFile ("tray.log").loadFileAsString();
    }

    /** Whether the icon gave up waiting for the tray before the tray took it in (the program's
        debug output says which came first). A tray that has just started on a busy machine may
        take longer than the icon waits; the program then shows itself as it does without a
        tray, which is right, so the test answers that box instead of expecting none. The tray
        may show the icon before the program has heard that it did, and the program's own wait
        may end just then: the answer waits (bounded) until the program has said either. */
    bool iconGaveUpOnTheTray() const
    {
        const juce::String gaveUpLine ("Tray icon: no place in a status area"), placedLine ("Tray icon: in the status area");
        juce::String log;
        testsupport::waitUntil ([&] {
            log = logFile().loadFileAsString();
            return log.contains (gaveUpLine) || log.contains (placedLine);
        }, 60);
        const auto gaveUp = log.indexOf (gaveUpLine);
        const auto placed = log.indexOf (placedLine);
        return gaveUp >= 0 && (placed < 0 || gaveUp < placed);
    }

    /** Once the tray holds the icon: the first start has opened nothing by itself, unless the
        icon gave up on a slow tray first, whose question is then declined. */
    void expectTheStartOpenedNothing (pid_t pid, const testsupport::TempFolder& desktopHome)
    {
        if (iconGaveUpOnTheTray())
        {
            EXPECT_TRUE (testsupport::waitForWindow (pid, "^WARNING$", 30))
                << "the icon gave up on the tray, so the question shows by itself" << whatHappened (desktopHome);
            EXPECT_TRUE (answerBox (pid, "WARNING", false, 30)) << "Cancel declines" << whatHappened (desktopHome);
            return;
        }
        EXPECT_EQ (findWindow (pid, "^WARNING$"), 0) << "with a tray icon, the first start opens nothing by itself"
                                                      << whatHappened (desktopHome);
    }

    /** Waits (bounded) for the program to end; its exit status, or -1. A start that cannot use
        the folders where the starts meet says so and runs alone, beside the copy it was meant
        to reach, which then waits for nothing: the wait ends at once, failing with what the
        programs wrote. */
    int waitForExit (pid_t pid, int maxSeconds)
    {
        int status = -1;
        juce::String alone;
        if (pid <= 0)
            return status;
        testsupport::waitUntil ([&] {
            if (programs.hasEnded (pid, status))
                return true;
            alone = startsThatDidNotMeet();
            return alone.isNotEmpty();
        }, maxSeconds);
        if (alone.isNotEmpty() && ! toldWhyStartsDidNotMeet)
        {
            toldWhyStartsDidNotMeet = true;
            ADD_FAILURE() << "a start did not meet the others (" << alone << "):\n" << logFile().loadFileAsString();
        }
        return alone.isNotEmpty() ? -1 : status;
    }

    /** The first line of the programs' output saying that a start could not use its meeting
        folders, or an empty text. */
    juce::String startsThatDidNotMeet() const
    {
        const auto log = logFile().loadFileAsString();
        if (! log.contains ("Lyrel: cannot ") && ! log.contains ("; running alone"))
            return {};
        for (const auto& line : juce::StringArray::fromLines (log))
            if ((line.startsWith ("Lyrel: cannot use ") && line.endsWith (" to find a running Lyrel"))
                || line.startsWith ("Lyrel: cannot listen on ") || line.endsWith ("; running alone"))
                return line;
        return {};
    }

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

    /** The client height the mixer window last said its content and menu bar need (in its
        debug output); 0 when it said none. */
    int neededClientHeight() const
    {
        const juce::String marker ("need a client area ");
        const auto log = logFile().loadFileAsString();
        const auto at = log.lastIndexOf (marker);
        return at < 0 ? 0 : log.substring (at + marker.length()).getIntValue();
    }

    /** Clicks where the generic dialogue has its OK button (bottom right). */
    static void clickOk (long window) { clickButton (window, 80); }

    /** Clicks a generic dialogue's button: OK (bottom right) or Cancel (bottom left) until the
        box named `title` has gone; whether it went within the bound. */
    static bool answerBox (pid_t pid, const juce::String& title, bool ok, int maxSeconds)
    {
        return testsupport::waitUntil ([&] {
            const auto box = findWindow (pid, "^" + title + "$");
            if (box == 0)
                return true;
            clickButton (box, ok ? 80 : 20);
            std::this_thread::sleep_for (std::chrono::milliseconds (1500));
            return findWindow (pid, "^" + title + "$") == 0;
        }, maxSeconds);
    }

    /** Clicks the generic dialogue at this share of its width, on its row of buttons. */
    static void clickButton (long window, int percentOfWidth)
    {
        const auto g = xw::geometryOf ((unsigned long) window);
        clickAt ((unsigned long) window, g.width * percentOfWidth / 100, g.height * 86 / 100);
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
    bool toldWhyStartsDidNotMeet = false;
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

TEST_F (LyrelProcessTest, StartsWithAUsableAndAnUnusableRuntimeFolderMeet)
{
    // A desktop session's runtime folder for the first; for the second (as from su or a cron
    // job) one that is not there, and other cache and temporary folders.
    const auto first = start ({});
    ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";
    const auto second = start ({ "-exitall" }, { "XDG_RUNTIME_DIR=" + home.getChildFile ("gone").getFullPathName().toStdString(),
                                                 "XDG_CACHE_HOME=" + home.getChildFile ("other").getFullPathName().toStdString(),
                                                 "TMPDIR=" + home.getFullPathName().toStdString() });
    EXPECT_EQ (waitForExit (second, 30), 0) << "the second start hands over and ends at once";
    EXPECT_EQ (waitForExit (first, 60), 0) << "the first heard it and quit:\n" << logFile().loadFileAsString();
}

/** The login manager makes the user's runtime folder at the first login and removes it, with
    everything in it, at the last logout, while a Lyrel started before keeps running: "-exitall"
    from a start made after the change still reaches it. */
TEST_F (LyrelProcessTest, ExitallReachesTheRunningLyrelAfterTheRuntimeFolderCameOrWent)
{
    const auto runtime = systemRoot().getChildFile ("run/user/" + juce::String ((juce::int64) ::geteuid()));
    struct Case
    {
        const char* what;
        bool before;   // whether the runtime folder is there at the first start; the reverse at the second
    };
    for (const auto& c : { Case { "made after the first start", false }, Case { "removed after the first start", true } })
    {
        SCOPED_TRACE (c.what);
        std::error_code left;
        std::filesystem::remove_all (systemRoot().getFullPathName().toStdString(), left);
        ASSERT_TRUE (runtime.getParentDirectory().createDirectory());
        const auto setRuntimeFolder = [&runtime] (bool present)
        {
            if (! present)
            {
                std::error_code error; // the socket too, which juce::File's own removal passes by
                std::filesystem::remove_all (runtime.getFullPathName().toStdString(), error);
                return ! error && ! runtime.exists();
            }
            return runtime.createDirectory().wasOk() && ::chmod (runtime.getFullPathName().toRawUTF8(), 0700) == 0;
        };

        ASSERT_TRUE (setRuntimeFolder (c.before));
        const auto first = start ({});
        ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";
        ASSERT_TRUE (setRuntimeFolder (! c.before));
        const auto second = start ({ "-exitall" });
        EXPECT_EQ (waitForExit (second, 30), 0) << "the second start hands over and ends at once";
        EXPECT_EQ (waitForExit (first, 60), 0) << "the first heard it and quit:\n" << logFile().loadFileAsString();
        // A copy that did not hear it would be found by the next case's starts.
        programs.stop (second);
        programs.stop (first);
    }
}

TEST_F (LyrelProcessTest, PipesAtThePlacesOfTheStateAndTheSettingsNeitherHoldTheStartNorAreReplaced)
{
    // Whoever opens a pipe to read waits for a writer: the watch ends such a wait, so that a
    // start that would hang for good fails instead.
    mixertest::PipeWatch pipes;
    const auto state = home.getChildFile (".local/share/Marquen/Lyrel/state.xml");
    const auto settings = home.getChildFile (".config/Marquen/Lyrel/settings.xml");
    ASSERT_TRUE (pipes.make (state));
    ASSERT_TRUE (pipes.make (settings));

    const auto first = start ({});
    EXPECT_TRUE (testsupport::waitForWindow (first, "^STATE NOT READ$", 60)) << logFile().loadFileAsString();
    EXPECT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel:\n" << logFile().loadFileAsString();
    EXPECT_TRUE (answerBox (first, "STATE NOT READ", true, 30));
    EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0) << "the second start hands over and ends at once";
    EXPECT_EQ (waitForExit (first, 60), 0);

    EXPECT_FALSE (pipes.someoneWaited()) << "Lyrel opened a pipe and waited on it";
    const auto log = logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("the mixer's saved state cannot be read: " + state.getFullPathName() + ": a named pipe, not a file")) << log;
    EXPECT_TRUE (log.contains ("the settings were not read: " + settings.getFullPathName() + ": a named pipe, not a file")) << log;
    for (const auto& pipe : { state, settings })
    {
        struct stat st {};
        EXPECT_TRUE (::lstat (pipe.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode)) << pipe.getFullPathName() << " stays";
    }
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
    DesktopSession desktop (home.getChildFile ("wm"), DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady()) << "the window manager runs: " << desktop.getFailure();

    const auto first = start ({}, { "LYREL_DEBUG=1" });
    ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";
    auto window = findWindow (first, "^Lyrel$");

    // Once the window manager has told the frame and keeps the window to the hints, the
    // window holds the whole content (653 pixels) and the menu bar above it: the height the
    // program says they need.
    Geometry settled;
    EXPECT_TRUE (testsupport::waitUntil ([&] {
        settled = geometryOf (window);
        return settled.frameKnown && settled.height == settled.hintedMinimumHeight;
    }, 30));
    const auto needed = neededClientHeight();
    EXPECT_GT (needed, 653) << "the content and a menu bar";
    EXPECT_GE (settled.height, needed) << "the bottom of the mixer is cut";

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

//==============================================================================
// On a desktop with a window manager and a status area.

TEST_F (LyrelProcessTest, TheTrayIconEmbedsInRealTraysAndShowMixerAsksTheQuestionAsALaterStartDoes)
{
    for (auto tray : { DesktopSession::Tray::tint2, DesktopSession::Tray::trayer })
    {
        SCOPED_TRACE (tray == DesktopSession::Tray::tint2 ? "tint2" : "trayer");
        testsupport::TempFolder desktopHome;
        DesktopSession desktop (desktopHome.getFolder(), tray);
        ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

        const auto first = start ({}, { "LYREL_DEBUG=1" });
        const auto icon = waitForTrayIcon (first, desktop, 60);
        ASSERT_NE (icon, 0u) << "the icon's window sits in the tray's window" << whatHappened (desktopHome);
        expectTheStartOpenedNothing (first, desktopHome);

        juce::String failure;
        ASSERT_TRUE (chooseFirstTrayMenuItem (first, desktop, failure)) << failure << whatHappened (desktopHome);
        EXPECT_TRUE (testsupport::waitForWindow (first, "^WARNING$", 30)) << "Show Mixer asks before the software mixer takes over"
                                                                          << whatHappened (desktopHome);

        EXPECT_TRUE (answerBox (first, "WARNING", false, 30)) << "Cancel declines" << whatHappened (desktopHome);

        EXPECT_EQ (waitForExit (start ({}), 30), 0) << whatHappened (desktopHome);
        EXPECT_TRUE (testsupport::waitForWindow (first, "^WARNING$", 30)) << "a later start brings the question too"
                                                                          << whatHappened (desktopHome);

        EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0) << whatHappened (desktopHome);
        EXPECT_EQ (waitForExit (first, 60), 0) << whatHappened (desktopHome);
        logFile().deleteFile();
        home.getChildFile (".local").deleteRecursively();
    }
}

TEST_F (LyrelProcessTest, ADoubleClickOnTheTrayIconAsksTheQuestionAsShowMixerDoes)
{
    for (auto tray : { DesktopSession::Tray::tint2, DesktopSession::Tray::trayer })
    {
        SCOPED_TRACE (tray == DesktopSession::Tray::tint2 ? "tint2" : "trayer");
        testsupport::TempFolder desktopHome;
        DesktopSession desktop (desktopHome.getFolder(), tray);
        ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

        // A fresh home: the interface mixes by itself.
        const auto first = start ({}, { "LYREL_DEBUG=1" });
        const auto icon = waitForTrayIcon (first, desktop, 60);
        ASSERT_NE (icon, 0u) << whatHappened (desktopHome);
        expectTheStartOpenedNothing (first, desktopHome);

        // While the program starts a click may not reach the icon, or may come while a step of
        // the start is pending and be dropped: made again, as a user would.
        juce::String seen;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto pressed = timesLogged ("Tray icon: press");
            const auto dropped = timesLogged ("Tray icon: click dropped");
            if (! clickTrayIcon (first, desktop, 2, seen))
                break;
            if (! testsupport::waitUntil ([&] { return timesLogged ("Tray icon: press") > pressed; }, 5))
            {
                seen << "  the icon heard no press; then " << xw::describePointer() << "\n";
                continue;
            }
            if (timesLogged ("Tray icon: click dropped") > dropped && ! testsupport::waitForWindow (first, "^WARNING$", 3))
            {
                // Past the double-click time: the next double click is one of its own.
                std::this_thread::sleep_for (std::chrono::milliseconds (1000));
                continue;
            }
            break;
        }
        EXPECT_TRUE (testsupport::waitForWindow (first, "^WARNING$", 30))
            << "the double click asks as Show Mixer does\nThe clicks:\n" << seen << logFile().loadFileAsString() << "\nThe tray's output:\n"
            << desktopHome.getFolder().getChildFile ("tray.log").loadFileAsString();
        EXPECT_TRUE (answerBox (first, "WARNING", false, 30)) << "Cancel declines" << whatHappened (desktopHome);
        EXPECT_EQ (timesLogged ("Tray icon: menu opens"), timesLogged ("Tray icon: menu closed with")) << "no menu stays open";

        EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0) << whatHappened (desktopHome);
        EXPECT_EQ (waitForExit (first, 60), 0) << whatHappened (desktopHome);
        logFile().deleteFile();
        home.getChildFile (".local").deleteRecursively();
    }
}

TEST_F (LyrelProcessTest, WithoutATrayOrWhenTheTrayNeverTakesTheIconTheQuestionShowsByItself)
{
    struct Case
    {
        const char* what;
        bool silentTray;
    };
    for (auto c : { Case { "no tray", false }, Case { "a tray that never answers", true } })
    {
        SCOPED_TRACE (c.what);
        testsupport::TempFolder desktopHome;
        DesktopSession desktop (desktopHome.getFolder(), DesktopSession::Tray::none);
        ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();
        std::unique_ptr<xw::SelectionOwner> silent;
        if (c.silentTray)
            silent = std::make_unique<xw::SelectionOwner> ("_NET_SYSTEM_TRAY_S0");

        const auto first = start ({});
        EXPECT_TRUE (testsupport::waitForWindow (first, "^WARNING$", 60));
        EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0);
        EXPECT_EQ (waitForExit (first, 60), 0);
    }
}

TEST_F (LyrelProcessTest, BareWithoutTrayOrInterfaceSaysSoAndALaterStartSaysItAgain)
{
    DesktopSession desktop (home.getChildFile ("desktop"), DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();
    const auto first = start ({}, {}, false);
    ASSERT_TRUE (testsupport::waitForWindow (first, "^NO INTERFACE$", 60)) << logFile().loadFileAsString();

    EXPECT_TRUE (answerBox (first, "NO INTERFACE", true, 30));
    EXPECT_EQ (waitForExit (start ({}, {}, false), 30), 0);
    EXPECT_TRUE (testsupport::waitForWindow (first, "^NO INTERFACE$", 30));

    EXPECT_EQ (waitForExit (start ({ "-exitall" }, {}, false), 30), 0);
    EXPECT_EQ (waitForExit (first, 60), 0);
}

TEST_F (LyrelProcessTest, TheMixerWindowComesBackWhereItWasUnderAWindowManager)
{
    DesktopSession desktop (home.getChildFile ("desktop"), DesktopSession::Tray::none);
    ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

    std::vector<xw::Geometry> seen;
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE (run);
        const auto pid = start ({});
        ASSERT_TRUE (waitForMixerWindow (pid, 60));
        // Placed once the window manager has framed it and it no longer moves.
        const auto window = findWindow (pid, "^Lyrel$");
        xw::Geometry placed { -1, -1, 0, 0 };
        EXPECT_TRUE (testsupport::waitUntil ([&] {
            const auto now = xw::geometryOf ((unsigned long) window);
            const bool still = now.x == placed.x && now.y == placed.y;
            placed = now;
            return still && geometryOf (window).frameKnown;
        }, 30, 500));
        seen.push_back (placed);
        EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0);
        EXPECT_EQ (waitForExit (pid, 60), 0);
    }
    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_EQ (seen[i].x, seen[0].x) << i;
        EXPECT_EQ (seen[i].y, seen[0].y) << i;
    }
}

TEST_F (LyrelProcessTest, OnASmallScreenTheMixerWindowLiesOnTheWorkAreaWithItsFrame)
{
    const juce::File panel ("/usr/bin/tint2");
    if (! panel.existsAsFile() || ! juce::File ("/usr/bin/Xvfb").existsAsFile())
        GTEST_SKIP() << "tint2 and Xvfb are needed";
    // Everything the test starts, and its own questions to X, go to this display.
    testsupport::ExtraDisplay screen (1280, 720);
    ASSERT_TRUE (screen.isReady()) << "a 1280 x 720 X server: " << screen.getFailure();
    DesktopSession desktop (home.getChildFile ("desktop"), DesktopSession::Tray::tint2);
    ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

    // With a tray the first start keeps the window closed: a later start opens it.
    const auto first = start ({});
    EXPECT_NE (waitForTrayIcon (first, desktop, 60), 0u);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run == 0 ? "placed afresh" : "placed where it was saved");
        EXPECT_EQ (waitForExit (start ({}), 30), 0);
        ASSERT_TRUE (waitForMixerWindow (first, 60)) << "no window named Lyrel";
        const auto window = findWindow (first, "^Lyrel$");

        // Placed once the window manager has framed it and it no longer moves.
        xw::Geometry placed { -1, -1, 0, 0 };
        EXPECT_TRUE (testsupport::waitUntil ([&] {
            const auto now = xw::geometryOf ((unsigned long) window);
            const bool still = now.x == placed.x && now.y == placed.y;
            placed = now;
            return still && geometryOf (window).frameKnown;
        }, 30, 500));
        const auto extents = xw::cardinalsOf ((unsigned long) window, "_NET_FRAME_EXTENTS");
        const auto workArea = xw::cardinalsOf (0, "_NET_WORKAREA");
        ASSERT_EQ (extents.size(), 4u);
        ASSERT_GE (workArea.size(), 4u);
        const juce::Rectangle<int> area (workArea[0], workArea[1], workArea[2], workArea[3]);
        ASSERT_LT (area.getHeight(), 720) << "the panel takes its room";
        const juce::Rectangle<int> frame (placed.x - extents[0], placed.y - extents[2], placed.width + extents[0] + extents[1],
                                          placed.height + extents[2] + extents[3]);

        EXPECT_GE (frame.getX(), area.getX()) << frame.toString() << " on " << area.toString();
        EXPECT_GE (frame.getY(), area.getY()) << frame.toString() << " on " << area.toString();
        EXPECT_LE (frame.getRight(), area.getRight()) << frame.toString() << " on " << area.toString();
        if (frame.getHeight() <= area.getHeight())
            EXPECT_LE (frame.getBottom(), area.getBottom()) << frame.toString() << " on " << area.toString();
        else
            EXPECT_LE (frame.getY(), area.getY() + extents[2]) << "too tall: its top on the work area, high on it";

        EXPECT_EQ (waitForExit (start ({ "-hide" }), 30), 0);
        EXPECT_TRUE (testsupport::waitUntil ([&] { return findWindow (first, "^Lyrel$") == 0; }, 30));
    }
    EXPECT_EQ (waitForExit (start ({ "-exitall" }), 30), 0);
    EXPECT_EQ (waitForExit (first, 60), 0);
}

//==============================================================================
TEST_F (LyrelProcessTest, DebugLinesStayOutOfNormalRunsAndComeWithLyrelDebug)
{
    struct Case
    {
        std::vector<std::string> environment;
        bool debugLines;
    };
    for (const auto& c : { Case { {}, false }, Case { { "LYREL_DEBUG=1" }, true } })
    {
        SCOPED_TRACE (c.debugLines ? "LYREL_DEBUG=1" : "normal run");
        logFile().deleteFile();
        home.getChildFile (".local").deleteRecursively();
        const auto first = start ({}, c.environment);
        ASSERT_TRUE (waitForMixerWindow (first, 60));
        EXPECT_EQ (waitForExit (start ({ "-hide" }, c.environment), 30), 0);
        EXPECT_TRUE (testsupport::waitUntil ([&] { return findWindow (first, "^Lyrel$") == 0; }, 30));
        EXPECT_EQ (waitForExit (start ({ "-exitall" }, c.environment), 30), 0);
        EXPECT_EQ (waitForExit (first, 60), 0);

        const auto output = logFile().loadFileAsString();
        for (auto line : { "InputControlModel Ins: ", "EXTERNAL: 48000", "-hide" })
            EXPECT_EQ (output.contains (line), c.debugLines) << line << " in:\n" << output;
    }
}


//==============================================================================
namespace
{
/** Installs the program's component under the prefix, as a user's install does. The folder's
    own install script is run, not `cmake --install` on the build: that one also writes its list
    of installed files into the build folder, which the user running the tests may not write. */
void installInto (const juce::File& prefix)
{
    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { CMAKE_PROGRAM, "-DCMAKE_INSTALL_PREFIX=" + prefix.getFullPathName(),
                                                    "-DCMAKE_INSTALL_COMPONENT=lyrel", "-P", LYREL_INSTALL_SCRIPT }));
    const auto installOutput = install.readAllProcessOutput();
    ASSERT_EQ (install.getExitCode(), 0u) << installOutput;
    // An installed program meets where every Lyrel of the user meets, which another test's
    // installed program may be using at the same moment: marked as a build folder, it takes the
    // test's own meeting folders instead. Nothing else of the program looks at the mark.
    const auto marker = prefix.getChildFile (marquen::SingleInstance::buildTreeMarkerName);
    ASSERT_TRUE (marker.replaceWithText (prefix.getFullPathName() + "\n"));
    ASSERT_TRUE (marquen::SingleInstance::isInBuildTree (prefix.getChildFile ("bin/Lyrel")));
}
} // namespace

TEST_F (LyrelProcessTest, TheInstalledDesktopEntryStartsTheInstalledProgram)
{
    const auto prefix = home.getChildFile ("prefix");
    ASSERT_NO_FATAL_FAILURE (installInto (prefix));

    EXPECT_TRUE (prefix.getChildFile ("share/icons/hicolor/512x512/apps/lyrel.png").existsAsFile());
    const auto manual = prefix.getChildFile ("share/doc/lyrel/Lyrel-Manual.pdf");
    EXPECT_TRUE (manual.loadFileAsString().startsWith ("%PDF-")) << "the manual where the Help menu looks for it";

    // The entry's command, found on a PATH that holds the prefix's program folder, as the
    // desktop finds it.
    const auto entry = prefix.getChildFile ("share/applications/lyrel.desktop");
    ASSERT_TRUE (entry.existsAsFile());
    juce::String exec;
    for (const auto& line : juce::StringArray::fromLines (entry.loadFileAsString()))
        if (line.startsWith ("Exec="))
            exec = line.fromFirstOccurrenceOf ("=", false, false).trim();
    juce::StringArray words;
    for (const auto& word : juce::StringArray::fromTokens (exec, " ", "\""))
        if (! word.startsWithChar ('%')) // field codes the desktop fills in
            words.add (word);
    ASSERT_FALSE (words.isEmpty()) << "no command in " << entry.getFullPathName();

    juce::File program;
    const auto path = prefix.getChildFile ("bin").getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {});
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        if (auto candidate = juce::File (folder).getChildFile (words[0]); folder.isNotEmpty() && candidate.existsAsFile())
        {
            program = candidate;
            break;
        }
    ASSERT_EQ (program, prefix.getChildFile ("bin").getChildFile (words[0])) << "the entry starts the installed program";

    std::vector<std::string> arguments;
    for (int i = 1; i < words.size(); ++i)
        arguments.push_back (words[i].toStdString());
    arguments.push_back ("-exitall");
    EXPECT_EQ (waitForExit (start (arguments, {}, true, program.getFullPathName().toStdString()), 90), 0) << logFile().loadFileAsString();
}

TEST_F (LyrelProcessTest, StartedByItsNameThroughPathTheInstalledProgramOffersItsManual)
{
    const auto prefix = home.getChildFile ("prefix");
    ASSERT_NO_FATAL_FAILURE (installInto (prefix));
    const auto manual = prefix.getChildFile ("share/doc/lyrel/Lyrel-Manual.pdf");
    ASSERT_TRUE (manual.existsAsFile());

    // As the desktop entry starts it: by its bare name, found on PATH, from another folder.
    const auto path = "PATH=" + prefix.getChildFile ("bin").getFullPathName() + ":"
                      + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    const auto pid = start ({ path.toStdString(), "Lyrel", "-exitall" }, { "LYREL_DEBUG=1" }, true, "/usr/bin/env");
    EXPECT_EQ (waitForExit (pid, 90), 0) << logFile().loadFileAsString();
    const auto log = logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("Help menu: Open Manual opens " + manual.getFullPathName())) << log;
}
