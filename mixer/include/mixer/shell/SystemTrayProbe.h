#pragma once

#include <functional>
#include <memory>

namespace lyrel
{
/** Whether the X display the program runs on has a status-area (XEmbed system tray) manager:
    some client owns the "_NET_SYSTEM_TRAY_S<screen>" selection of the default screen. False
    when the display cannot be opened. */
bool displayHasSystemTray();

/** Gives the keyboard focus to a viewable window of the program at once, whatever time stamp
    the window manager's last focus change carries (a window in a tray is not the window
    manager's to focus, and JUCE asks with an older time that the server then ignores). False
    when the window is not viewable or there is no display. */
bool giveInputFocus (unsigned long window);

/** Puts one window of the program into the desktop's status area, as the freedesktop.org
    system-tray protocol over XEmbed asks: the window carries "_XEMBED_INFO" (asking the tray to
    map it), and a SYSTEM_TRAY_REQUEST_DOCK message goes to the owner of the screen's
    "_NET_SYSTEM_TRAY_S<n>" selection. A tray that starts later announces itself with a MANAGER
    message on the root window, and the window is offered to it then; a tray that goes away
    takes the window's place with it.

    The dock speaks to the X server over a connection of its own, whose events the message
    loop hands over as they come (no polling). The window must exist, with a size, and must not
    be mapped by its owner while it waits: the tray maps it once it has taken it in.

    Message thread only. Without a display the dock does nothing and never embeds. */
class SystemTrayDock
{
public:
    /** Told on the message thread whenever the window enters or leaves the status area. */
    using EmbeddedChanged = std::function<void (bool embedded)>;

    SystemTrayDock (unsigned long window, EmbeddedChanged onChange);
    ~SystemTrayDock();

    SystemTrayDock (const SystemTrayDock&) = delete;
    SystemTrayDock& operator= (const SystemTrayDock&) = delete;

    /** Asks the tray that runs now to take the window in; false when no tray runs (the dock
        then waits for one to announce itself). */
    bool requestDock();

    /** Whether the window sits in a tray's window now. */
    bool isEmbedded() const noexcept;

    /** Reads what the display has sent; the message loop calls it, tests may too. */
    void processEvents();
    /** Reads, after a round trip to the display, everything it sent before now: what the tray
        did to the window is known, even when the program's other connection got there first. */
    void catchUp();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace lyrel
