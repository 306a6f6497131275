#include <testsupport/DesktopSession.h>

#include <csignal>
#include <sys/wait.h>

namespace testsupport
{
namespace
{
const char* const windowManagerSelection = "WM_S0";
const char* const traySelection = "_NET_SYSTEM_TRAY_S0";

std::vector<std::string> commandOf (DesktopSession::Tray tray)
{
    switch (tray)
    {
        case DesktopSession::Tray::tint2: return { "/usr/bin/tint2" };
        case DesktopSession::Tray::trayer:
            return { "/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24" };
        case DesktopSession::Tray::none: break;
    }
    return {};
}
} // namespace

DesktopSession::DesktopSession (const juce::File& homeFolder, Tray tray, bool windowManager) : home (homeFolder)
{
    ready = true;
    if (windowManager)
    {
        // The X server lets go of a killed manager's selection (and of the window events it
        // redirected) only when it notices the connection closed: until then the earlier
        // manager would pass for this one, and a window mapped meanwhile would never show.
        waitUntil ([] { return ! xwindows::isSelectionOwned (windowManagerSelection); }, startSeconds, 20);
        const auto environment = ChildPrograms::userEnvironment (home, [] (const std::string&) { return false; });
        windowManagerPid = programs.start ("/usr/bin/openbox", { "--sm-disable" }, environment, "/dev/null");
        if (windowManagerPid == 0)
            failure = "openbox did not start";
        else if (! waitUntil ([] { return xwindows::isSelectionOwned (windowManagerSelection) && xwindows::isWindowManagerAnnounced(); },
                              startSeconds))
            failure = "openbox took no window manager selection";
        else if (! xwindows::managesNewWindows (startSeconds))
            failure = "openbox framed no new window";
        ready = failure.empty();
    }
    if (ready && tray != Tray::none)
    {
        ready = startTray (tray);
        if (! ready)
            failure = "the tray took no tray selection";
    }
}

DesktopSession::~DesktopSession()
{
    stopTray();
    if (windowManagerPid == 0)
        return;
    programs.stop (windowManagerPid);
    waitUntil ([] { return ! xwindows::isSelectionOwned (windowManagerSelection); }, startSeconds, 20);
}

bool DesktopSession::startTray (Tray tray)
{
    const auto command = commandOf (tray);
    if (command.empty())
        return false;
    waitUntil ([] { return ! xwindows::isSelectionOwned (traySelection); }, startSeconds, 20);
    const auto environment = ChildPrograms::userEnvironment (home, [] (const std::string&) { return false; });
    trayPid = programs.start (command.front(), std::vector<std::string> (command.begin() + 1, command.end()), environment,
                              home.getChildFile ("tray.log").getFullPathName().toStdString());
    return trayPid != 0 && waitUntil ([] { return xwindows::isSelectionOwned (traySelection); }, startSeconds);
}

void DesktopSession::stopTray()
{
    if (trayPid == 0)
        return;
    programs.stop (trayPid);
    trayPid = 0;
    waitUntil ([] { return ! xwindows::isSelectionOwned (traySelection); }, startSeconds);
}

std::vector<unsigned long> DesktopSession::trayWindows() const
{
    return trayPid != 0 ? xwindows::windowsOfProcess (trayPid) : std::vector<unsigned long>();
}

bool DesktopSession::trayHolds (unsigned long window) const
{
    if (! xwindows::isViewable (window))
        return false;
    for (auto tray : trayWindows())
        if (xwindows::isInside (window, tray))
            return true;
    return false;
}
} // namespace testsupport
