#pragma once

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
        shared    keep DISPLAY as it is (to watch a test on one's own screen);
        unset     as "shared".

    The private server ends with the process, also when the process dies. */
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
} // namespace testsupport
