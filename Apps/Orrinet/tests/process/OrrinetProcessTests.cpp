#include <VxEcosystem/Preferences.h>

#include <FakeWebService.h>

#include <testsupport/ChildPrograms.h>
#include <testsupport/DesktopSession.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TestDisplay.h>
#include <testsupport/XWindows.h>

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using testsupport::findWindow;
using testsupport::waitForWindow;

/** The built program, started as a user would, with folders of its own, on the simulated
    unit, pointed at a web service of the test's choosing. */
class OrrinetProcessTest : public ::testing::Test
{
protected:
    OrrinetProcessTest()
    {
        juce::StringPairArray services;
        services.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", services, testsupport::WebReply::text ("<services><servers/><uris/></services>"));
        // Any login is accepted, anything else answered "OK".
        server.setDefaultReply (testsupport::WebReply::text ("OK"));
    }

    juce::File path (const char* relative) const { return home.getChildFile (relative); }

    /** What the login finds remembered: this account, in the file store (no session bus).
        The file is enciphered with a key of the home folder, so it is written as the program
        will see it: with the program's home. */
    void rememberLogin()
    {
        const juce::String previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto restoreHome = [&previousHome] { ::setenv ("HOME", previousHome.toRawUTF8(), 1); };
        const auto data = path (".local/share/Velarune");
        data.getChildFile ("Licenses").createDirectory();
        data.getChildFile ("Orrinet").createDirectory();
        ecosystem::Preferences preferences ({ data.getChildFile ("Licenses"), data.getChildFile ("Orrinet") }, nullptr);
        preferences.rememberedLogin.set ("ada@example.com");
        preferences.rememberedPassword.set (ecosystem::Password ("secret"));
        preferences.rememberMe.set (true);
        restoreHome();
        ASSERT_TRUE (preferences.getFile().existsAsFile());
    }

    /** Starts Orrinet with the web service at that address on the simulated units; with a
        control file, the simulated bus follows it. Each "NAME=value" of `changes` replaces
        that variable of the user's environment. */
    pid_t start (const juce::String& webServiceUrl, const juce::File& busControl = {}, const std::string& units = "tessel",
                 const std::vector<std::string>& changes = {})
    {
        auto environment = testsupport::ChildPrograms::userEnvironment (home, [] (const std::string& name)
        {
            // Nothing preloaded: the unit window's GL driver stays loaded for the leak check
            // at exit only as the program itself keeps it, as for a user.
            return name.rfind ("VX_", 0) == 0 || name == "DBUS_SESSION_BUS_ADDRESS" || name == "LD_PRELOAD";
        });
        environment.push_back ("VX_SIMULATED_UNITS=" + units);
        if (busControl != juce::File())
            environment.push_back ("VX_SIMULATED_UNITS_CONTROL=" + busControl.getFullPathName().toStdString());
        environment.push_back ("VX_WEB_SERVICE_URL=" + webServiceUrl.toStdString());
        // The starts of one test meet under its home, not where this user's others would.
        environment.push_back ("VX_INSTANCE_ROOT=" + path ("system").getFullPathName().toStdString());
        for (const auto& change : changes)
        {
            const auto name = change.substr (0, change.find ('=') + 1);
            environment.erase (std::remove_if (environment.begin(), environment.end(),
                                               [&name] (const std::string& entry) { return entry.rfind (name, 0) == 0; }),
                               environment.end());
            environment.push_back (change);
        }
        return programs.start (ORRINET_BINARY, {}, environment);
    }

    int waitForExit (pid_t pid, int maxSeconds) { return programs.waitForExit (pid, maxSeconds); }

    /** Waits (bounded) for a line the program logs through its message loop. */
    bool waitForLogLine (const juce::String& line, int maxSeconds) const
    {
        return testsupport::waitUntil ([&] { return logText().contains (line); }, maxSeconds, 100);
    }

    juce::String logText() const { return path (".local/share/Velarune/Orrinet/LogFile.txt").loadFileAsString(); }

    /** Whether the log has these lines in this order. */
    ::testing::AssertionResult loggedInOrder (const juce::StringArray& lines) const
    {
        const auto text = logText();
        int from = 0;
        for (const auto& line : lines)
        {
            const auto at = text.indexOf (from, line);
            if (at < 0)
                return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << text;
            from = at + line.length();
        }
        return ::testing::AssertionSuccess();
    }

    /** Starts the program, waits for its main window and the unit's, quits it with SIGINT and
        checks it ended cleanly. */
    void runOnce (const juce::String& webServiceUrl)
    {
        const auto pid = start (webServiceUrl);
        ASSERT_TRUE (waitForWindow (pid, "^Orrinet 5.1.2$", 90)) << "no main window\n" << logText();
        // The simulated unit is racked and its window opens once its session is initialized,
        // with every picture it shows found.
        EXPECT_TRUE (waitForWindow (pid, "Tessel", 120)) << "no unit window\n" << logText();
        EXPECT_TRUE (waitForLogLine ("Leaving: Dravon window creation", 60));
        EXPECT_TRUE (loggedInOrder ({ "Entering: Dravon window creation", "Leaving: Dravon window creation" }));
        EXPECT_FALSE (logText().contains ("Fail to find resource")) << logText();

        ::kill (pid, SIGINT);
        EXPECT_EQ (waitForExit (pid, 60), 0);
        EXPECT_TRUE (loggedInOrder ({ "Entering: Application shutdown", "Saving configuration", "Cleaning UI", "Stopping services",
                                      "Leaving: Application shutdown" }));
        EXPECT_TRUE (path (".local/share/Velarune/Orrinet/app.config").existsAsFile());
    }

    /** What a command prints; empty when it cannot run. */
    static juce::String outputOf (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command) ? process.readAllProcessOutput() : juce::String();
    }

    testsupport::TempFolder temp;
    juce::File home = temp.getFolder();
    testsupport::FakeWebServer server;
    testsupport::ChildPrograms programs;
};
} // namespace

TEST_F (OrrinetProcessTest, WithTheWebServiceAndARememberedLoginItStartsOnTheUnitAndQuitsCleanlyOnSigint)
{
    rememberLogin();
    runOnce (server.urlFor ("/ws/"));
    EXPECT_TRUE (loggedInOrder ({ "Starting post-installer from ", "Post-installer done" }));
    EXPECT_GT (server.getRequestCount(), 0) << "the program used the web service";
}

TEST_F (OrrinetProcessTest, OfflineTheRememberedLoginGoesOnOfflineAndTheProgramQuitsCleanlyOnSigint)
{
    rememberLogin();
    runOnce ("http://127.0.0.1:9/ws/");
}

/** The second start comes from another environment than the first, as a terminal that kept
    another user's runtime folder (here "/", root's) beside a desktop start: a cache folder it
    may not write in, as one left to root by a start through sudo. It still finds the first. */
TEST_F (OrrinetProcessTest, ASecondStartHandsOverAndEndsWithoutTouchingTheConfiguration)
{
    rememberLogin();
    const auto first = start (server.urlFor ("/ws/"));
    ASSERT_TRUE (waitForWindow (first, "^Orrinet 5.1.2$", 90)) << logText();
    const auto configuration = path (".local/share/Velarune/Orrinet/app.config");
    const auto before = configuration.existsAsFile() ? configuration.loadFileAsString() : juce::String ("<none>");

    const auto closedCache = temp.getChildFile ("closed-cache");
    ASSERT_TRUE (closedCache.createDirectory().wasOk());
    ASSERT_EQ (::chmod (closedCache.getFullPathName().toRawUTF8(), 0500), 0);
    EXPECT_EQ (waitForExit (start (server.urlFor ("/ws/"), {}, "tessel",
                                   { "XDG_RUNTIME_DIR=/", "XDG_CACHE_HOME=" + closedCache.getFullPathName().toStdString() }),
                            30),
               0);
    ::chmod (closedCache.getFullPathName().toRawUTF8(), 0700);
    const auto after = configuration.existsAsFile() ? configuration.loadFileAsString() : juce::String ("<none>");
    EXPECT_EQ (after, before);
    // The line comes through the message loop of the first, a moment after the hand-over.
    EXPECT_TRUE (waitForLogLine ("Another instance tried to startup. Going to front...", 20));
    // The second start's part of the running program's log is one line: nothing in it reads as
    // if the running program had quit.
    const auto log = logText();
    EXPECT_EQ (log.indexOf ("Orrinet is already running: this start handed over to it and ends"),
               log.lastIndexOf ("Orrinet is already running: this start handed over to it and ends"));
    EXPECT_TRUE (log.contains ("Orrinet is already running: this start handed over to it and ends")) << log;
    for (const auto* line : { "Entering: Application shutdown", "Saving configuration", "Cleaning UI", "Stopping services",
                              "Leaving: Application shutdown" })
        EXPECT_FALSE (log.contains (line)) << line << " in:\n" << log;

    ::kill (first, SIGINT);
    EXPECT_EQ (waitForExit (first, 60), 0);
}

/** The simulated unit starts with no cabinet: on its first connection the program offers to
    restore the factory cabinets, which the fake web service sells the account. The unit is
    pulled out while that question waits; the answer
    given afterwards ends the restore on the unit that is gone, the unit leaves the rack and its
    window, and the program goes on and quits cleanly (the sanitiser watches the whole run). */
TEST_F (OrrinetProcessTest, AUnitPulledOutWhileItsRestoreQuestionWaitsLeavesOnceItIsAnsweredAndTheProgramGoesOn)
{
    rememberLogin();
    const auto control = temp.getChildFile ("bus-control");
    ASSERT_TRUE (control.replaceWithText ("unplug\n"));
    fakewebservice::FakeWebService service ((juce::File (VX_FAKE_SERVICE_RESOURCES)));
    const auto pid = start (service.getServiceAddress(), control);
    ASSERT_TRUE (waitForWindow (pid, "^Orrinet 5.1.2$", 90)) << "no main window\n" << logText();
    // The question offers only cabinets the library knows of, and the library learns of the
    // account's from the store's list when the unit's session starts. The store is asked at the
    // sign-in and read at once, on the message thread the unit's session needs too: the unit
    // comes once the store has been asked. Connected earlier, on a slow machine, it would meet a
    // store that has not answered yet, and rightly be asked nothing.
    const auto storeAsked = [&]
    {
        for (const auto& request : service.getServer().getRequests())
            if (request.params["opt"] == "glcb")
                return true;
        return false;
    };
    ASSERT_TRUE (testsupport::waitUntil (storeAsked, 90)) << "the store was never asked\n" << logText();
    ASSERT_TRUE (control.appendText ("plug\n"));
    ASSERT_TRUE (waitForWindow (pid, "^Restoring cabinets$", 120)) << "no restore question\n" << logText();
    ASSERT_TRUE (waitForWindow (pid, "Tessel", 120)) << "no unit window\n" << logText();

    ASSERT_TRUE (control.appendText ("unplug\n"));
    ASSERT_TRUE (waitForLogLine (" disconnected", 60)) << logText();
    // The rack looks at the units that left every few hundred milliseconds: many looks pass
    // while the question waits, and the unit stays for it.
    EXPECT_FALSE (waitForLogLine (" left the rack", 3)) << "the unit left while its question waited";
    // Looked for over a bound: a busy desktop may take a moment to show it again after the
    // unit's window was restacked.
    EXPECT_TRUE (waitForWindow (pid, "^Restoring cabinets$", 20)) << "the question went with the unit";

    // No: the restore ends without touching the unit. The key goes where the keyboard is, and a
    // busy desktop may still hand the keyboard to the unit's window after the question showed:
    // as a user would, the question is given the keyboard first, and the key made again while
    // the question stays.
    const auto question = juce::String (findWindow (pid, "^Restoring cabinets$"));
    bool left = false;
    for (int attempt = 0; attempt < 5 && ! left; ++attempt)
    {
        outputOf ({ "xdotool", "windowfocus", question });
        outputOf ({ "xdotool", "key", "--window", question, "Escape" });
        left = waitForLogLine (" left the rack", 20);
    }
    EXPECT_TRUE (left) << logText();
    EXPECT_TRUE (testsupport::waitUntil ([&] { return findWindow (pid, "Tessel") == 0; }, 30)) << "the unit's window stayed";
    EXPECT_EQ (findWindow (pid, "^Restoring cabinets$"), 0);
    EXPECT_NE (findWindow (pid, "^Orrinet 5.1.2$"), 0) << "the program went on";

    ::kill (pid, SIGINT);
    EXPECT_EQ (waitForExit (pid, 60), 0);
    EXPECT_TRUE (loggedInOrder ({ " disconnected", " left the rack", "Entering: Application shutdown", "Leaving: Application shutdown" }));
}

/** A small screen with the panel along its top: the rack and the windows of a Tessel and a
    Vostrel (each wider than the screen as first opened) lie, frame and all, on the work area
    the window manager announces, so that every title bar, menu and edge can be reached. */
TEST_F (OrrinetProcessTest, OnA1024x768DesktopWithThePanelAtTheTopEveryWindowLiesOnTheWorkArea)
{
    const juce::File panelSettings ("/etc/xdg/tint2/tint2rc");
    if (! panelSettings.existsAsFile() || ! juce::File ("/usr/bin/Xvfb").existsAsFile())
        GTEST_SKIP() << "tint2 and Xvfb are needed";
    // Everything the test starts, and its own questions to X, go to this display.
    testsupport::ExtraDisplay screen (1024, 768);
    ASSERT_TRUE (screen.isReady()) << "a 1024 x 768 X server: " << screen.getFailure();
    const auto desktopHome = temp.getChildFile ("desktop");
    const auto topPanel = desktopHome.getChildFile (".config/tint2/tint2rc");
    ASSERT_TRUE (topPanel.getParentDirectory().createDirectory());
    juce::StringArray settings;
    for (const auto& line : juce::StringArray::fromLines (panelSettings.loadFileAsString()))
        settings.add (line.trim().startsWith ("panel_position") ? juce::String ("panel_position = top center horizontal") : line);
    ASSERT_TRUE (topPanel.replaceWithText (settings.joinIntoString ("\n")));
    testsupport::DesktopSession desktop (desktopHome, testsupport::DesktopSession::Tray::tint2);
    ASSERT_TRUE (desktop.isReady()) << desktop.getFailure();

    juce::Rectangle<int> area;
    ASSERT_TRUE (testsupport::waitUntil ([&]
    {
        const auto values = testsupport::xwindows::cardinalsOf (0, "_NET_WORKAREA");
        if (values.size() >= 4)
            area = { values[0], values[1], values[2], values[3] };
        return area.getY() > 0;
    }, 30)) << "the panel takes its room at the top: " << area.toString();

    rememberLogin();
    const auto pid = start (server.urlFor ("/ws/"), {}, "tessel,vostrel");
    for (const auto* name : { "^Orrinet 5.1.2$", "Tessel", "Vostrel" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (waitForWindow (pid, name, 120)) << logText();

        // Where it stands once the window manager has framed it and it no longer moves.
        testsupport::xwindows::Geometry placed { -1, -1, 0, 0 };
        std::vector<int> frame;
        unsigned long window = 0;
        EXPECT_TRUE (testsupport::waitUntil ([&]
        {
            window = (unsigned long) findWindow (pid, name);
            const auto now = testsupport::xwindows::geometryOf (window);
            const bool still = now.x == placed.x && now.y == placed.y && now.width == placed.width && now.height == placed.height;
            placed = now;
            frame = testsupport::xwindows::cardinalsOf (window, "_NET_FRAME_EXTENTS");
            return still && frame.size() == 4;
        }, 30, 500)) << testsupport::xwindows::nameOf (window);
        ASSERT_EQ (frame.size(), 4u) << testsupport::xwindows::nameOf (window);
        const juce::Rectangle<int> framed (placed.x - frame[0], placed.y - frame[2], placed.width + frame[0] + frame[1],
                                           placed.height + frame[2] + frame[3]);
        EXPECT_TRUE (area.contains (framed)) << framed.toString() << " on " << area.toString();
    }

    ::kill (pid, SIGINT);
    EXPECT_EQ (waitForExit (pid, 60), 0);
}
