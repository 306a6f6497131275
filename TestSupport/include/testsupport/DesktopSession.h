#pragma once

#include <testsupport/ChildPrograms.h>
#include <testsupport/XWindows.h>

#include <JuceHeader.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport
{

/** A real desktop on the test's X display, as users have one: a window manager (openbox) and,
    when asked for, a panel with an XEmbed system tray (tint2, or the simpler trayer). Each runs
    as a child program with its configuration below `home`, is waited for (bounded) until it
    owns its selection, and ends with the object. What each prints goes to a file in `home`
    ("openbox.log", "tray.log"). */
class DesktopSession
{
public:
    enum class Tray
    {
        none,
        tint2,
        trayer
    };

    DesktopSession (const juce::File& home, Tray tray, bool windowManager = true);
    ~DesktopSession();

    DesktopSession (const DesktopSession&) = delete;
    DesktopSession& operator= (const DesktopSession&) = delete;

    /** Whether everything asked for runs and owns its selection. */
    bool isReady() const noexcept { return ready; }
    /** What was not ready, with what the program that failed printed, for a test's failure
        message (empty when all is). */
    const std::string& getFailure() const noexcept { return failure; }

    /** Starts the tray (when the object was made without one, or after stopTray). */
    bool startTray (Tray tray);
    /** Ends the tray; its icons lose their place. */
    void stopTray();

    /** Whether the window sits, viewable, inside one of the running tray's windows. */
    bool trayHolds (unsigned long window) const;
    /** The tray's windows (of its process). */
    std::vector<unsigned long> trayWindows() const;

    /** The bound on each wait for the window manager or the tray: only a failure waits so long,
        and a fresh X server, openbox and tint2 on a busy two-core machine may need many seconds. */
    static constexpr int startSeconds = 60;

private:
    juce::File home;
    ChildPrograms programs;
    pid_t trayPid = 0;
    pid_t windowManagerPid = 0;
    bool ready = false;
    std::string failure;
};
} // namespace testsupport
