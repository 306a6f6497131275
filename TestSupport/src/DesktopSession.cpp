#include <testsupport/DesktopSession.h>

#include <chrono>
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

/** What a program wrote to its output file, for a failure message. */
std::string outputIn (const juce::File& file, const std::string& whose)
{
    const auto text = file.loadFileAsString().trimEnd();
    return "\n" + whose + " output (" + file.getFullPathName().toStdString() + "):\n"
           + (text.isEmpty() ? std::string ("(nothing)") : text.toStdString());
}

/** How often openbox is started when it ends before it takes the display. */
constexpr int windowManagerStarts = 3;
} // namespace

DesktopSession::DesktopSession (const juce::File& homeFolder, Tray tray, bool windowManager) : home (homeFolder)
{
    ready = true;
    if (windowManager)
    {
        const auto environment = ChildPrograms::userEnvironment (home, [] (const std::string&) { return false; });
        const auto log = home.getChildFile ("openbox.log");
        // The X server lets go of a killed manager's selection (and of the window events it
        // redirected) only when it notices the connection closed: until then the earlier
        // manager would pass for this one, and a window mapped meanwhile would never show.
        const auto selectionFree = [] { return ! xwindows::isSelectionOwned (windowManagerSelection); };
        waitUntil (selectionFree, startSeconds, 20);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (startSeconds);
        const auto secondsLeft = [&deadline] {
            return (int) std::chrono::duration_cast<std::chrono::seconds> (deadline - std::chrono::steady_clock::now()).count() + 1;
        };
        // An openbox that ends before it has taken the display (its connection dropped while
        // the server was still setting it up, a manager from before not gone yet) is started
        // again, a few times within the one bound; each start says why in the same file.
        std::string endings;
        bool taken = false;
        for (int starts = 0; ! taken && starts < windowManagerStarts && std::chrono::steady_clock::now() < deadline; ++starts)
        {
            // An openbox that ended may have held the selection for a moment.
            if (starts > 0)
                waitUntil (selectionFree, secondsLeft(), 20);
            windowManagerPid = programs.start ("/usr/bin/openbox", { "--sm-disable" }, environment, log.getFullPathName().toStdString());
            if (windowManagerPid == 0)
                break;
            int status = 0;
            bool ended = false;
            taken = waitUntil ([&] {
                if (xwindows::isSelectionOwned (windowManagerSelection) && xwindows::isWindowManagerAnnounced())
                    return true;
                ended = programs.hasEnded (windowManagerPid, status);
                return ended;
            }, secondsLeft()) && ! ended;
            if (ended)
            {
                endings += (endings.empty() ? "" : ", ") + std::to_string (status);
                windowManagerPid = 0;
            }
        }
        if (windowManagerPid == 0 && endings.empty())
            failure = "openbox did not start";
        else if (! taken)
            failure = "openbox took no window manager selection"
                      + (endings.empty() ? std::string() : " (it ended before taking it, with status " + endings + ")");
        else if (! xwindows::managesNewWindows (startSeconds))
            failure = "openbox framed no new window";
        if (! failure.empty() && log.existsAsFile())
            failure += outputIn (log, "openbox's");
        ready = failure.empty();
    }
    if (ready && tray != Tray::none)
    {
        ready = startTray (tray);
        if (! ready)
            failure = "the tray took no tray selection" + outputIn (home.getChildFile ("tray.log"), "the tray's");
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
