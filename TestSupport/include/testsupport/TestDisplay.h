#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport
{
/** The X display of a GUI test process.

    ctest runs test processes side by side, and injected mouse input moves the X pointer and
    takes the keyboard focus: on a display shared by several processes one test would move
    another's pointer. A test binary registered with NEEDS_DISPLAY therefore gets an X server
    of its own (Xvfb, 1280 x 1024 x 24) before JUCE opens its connection, chosen through the
    environment variable VX_TEST_DISPLAY:

        private   start an own Xvfb for this process (what ctest sets for NEEDS_DISPLAY tests);
        none      no display at all, DISPLAY names none (what ctest sets for the other tests);
        shared    keep DISPLAY as it is (to watch a test on one's own screen);
        unset     as "shared".

    The private server ends with the process, also when the process dies. A test process
    without one never speaks to the display ctest runs under (a user's desktop, the run's
    Xvfb): other processes and runs share it and it may go at any moment, and a process that
    held a connection to it would end with it (Xlib's exit status 1), in whichever test it was,
    the code under test having asked for the desktop in passing. */
class TestDisplay
{
public:
    /** Called by the test main before JUCE starts: sets the display up as the environment
        asks. Throws std::runtime_error when a private display was asked for and cannot be
        started. */
    static void prepareFromEnvironment();

    /** Starts the private display now. JUCE must not have opened its connection yet. */
    static void startPrivate();

    /** True once this process runs on an X server of its own. */
    static bool isPrivate() noexcept;

    /** The DISPLAY text in use (empty when there is none). */
    static std::string getName();

    /** The screen size of the private display. */
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 1024;
};

/** A further X server (Xvfb) of the test's own with a screen of the size asked (a small
    desktop, for instance): while the object lives, DISPLAY names it, so this process's own X
    questions and the programs the test starts go there; JUCE keeps the connection it has.

    The server chooses a display number that no other server holds at that moment, so a
    server of another process never passes for this one. It does not reset when its last
    client leaves: a reset drops every client still connecting at that moment, such as a
    window manager started just after a look at the display. The server ends with the object
    (its lock and socket go with it), and with the process however that ends. */
class ExtraDisplay
{
public:
    ExtraDisplay (int width, int height);
    ~ExtraDisplay();

    ExtraDisplay (const ExtraDisplay&) = delete;
    ExtraDisplay& operator= (const ExtraDisplay&) = delete;

    /** Whether the server runs and DISPLAY names it. */
    bool isReady() const noexcept { return serverPid > 0; }
    /** Its DISPLAY text (":<number>"), empty when it did not start. */
    const std::string& getName() const noexcept { return name; }
    /** Why it did not start, for a test's failure message (empty when it did). */
    const std::string& getFailure() const noexcept { return failure; }

private:
    pid_t serverPid = -1;
    std::string name, failure, previous;
    bool hadDisplay = false;
};
} // namespace testsupport
