// Kept apart from every JUCE header but the event loop's: Xlib's macros (None, Bool, Status)
// collide with JUCE's names.
#include <mixer/shell/SystemTrayProbe.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace juce
{
namespace LinuxEventLoop
{
void registerFdCallback (int fd, std::function<void (int)> readCallback, short eventMask);
void unregisterFdCallback (int fd);
} // namespace LinuxEventLoop
} // namespace juce

namespace lyrel
{
namespace
{
std::string traySelectionName (Display* display)
{
    return "_NET_SYSTEM_TRAY_S" + std::to_string (DefaultScreen (display));
}

constexpr long systemTrayRequestDock = 0;
constexpr long xembedVersion = 0;
constexpr long xembedMapped = 1;
/** The smallest icon a tray should make of the window; some trays take the window's own size
    hints, and one pixel wide would be no icon at all. */
constexpr int minimumIconSize = 22;
} // namespace

bool displayHasSystemTray()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const Atom atom = XInternAtom (display, traySelectionName (display).c_str(), False);
    const bool owned = atom != None && XGetSelectionOwner (display, atom) != None;
    XCloseDisplay (display);
    return owned;
}

bool giveInputFocus (unsigned long window)
{
    Display* display = window != 0 ? XOpenDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return false;
    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes (display, (Window) window, &attributes) != 0
                          && attributes.map_state == IsViewable;
    if (viewable)
        XSetInputFocus (display, (Window) window, RevertToParent, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return viewable;
}

struct SystemTrayDock::Connection
{
    Display* display = nullptr;
    Window window = 0;
    Window root = 0;
    Window tray = 0;
    Atom selection = None, opcode = None, manager = None, xembedInfo = None, normalHints = None;
    bool embedded = false;
    EmbeddedChanged onChange;

    ~Connection()
    {
        if (display == nullptr)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
        XCloseDisplay (display);
    }

    void setEmbedded (bool now)
    {
        if (embedded == now)
            return;
        embedded = now;
        if (onChange != nullptr)
            onChange (now);
    }

    /** Follows the tray's window, so that its end is seen. */
    Window currentTray()
    {
        const Window owner = XGetSelectionOwner (display, selection);
        if (owner != tray && owner != None)
            XSelectInput (display, owner, StructureNotifyMask);
        tray = owner;
        return owner;
    }

    /** Trays size an icon by its window's minimum size; JUCE rewrites the window's size hints
        without one whenever it moves the window, which leaves some trays (trayer) giving the
        icon one pixel of width. The minimum goes back in each time. */
    void keepMinimumSize()
    {
        XSizeHints hints {};
        long supplied = 0;
        if (XGetWMNormalHints (display, window, &hints, &supplied) == 0)
            hints.flags = 0;
        if ((hints.flags & PMinSize) != 0 && hints.min_width >= minimumIconSize && hints.min_height >= minimumIconSize)
            return;
        hints.flags |= PMinSize | PBaseSize;
        hints.min_width = hints.min_height = minimumIconSize;
        hints.base_width = hints.base_height = minimumIconSize;
        XSetWMNormalHints (display, window, &hints);
        XFlush (display);
    }

    void handle (const XEvent& event)
    {
        switch (event.type)
        {
            case PropertyNotify:
                if (event.xproperty.window == window && event.xproperty.atom == normalHints
                    && event.xproperty.state == PropertyNewValue)
                    keepMinimumSize();
                break;

            case ClientMessage:
                // A tray has just started: the window is offered to it.
                if (event.xclient.window == root && event.xclient.message_type == manager
                    && (Atom) event.xclient.data.l[1] == selection && ! embedded)
                    requestDock();
                break;

            case ReparentNotify:
                if (event.xreparent.window == window)
                    setEmbedded (event.xreparent.parent != root);
                break;

            case DestroyNotify:
                if (event.xdestroywindow.window == tray && tray != 0)
                {
                    tray = 0;
                    setEmbedded (false);
                }
                break;

            default:
                break;
        }
    }

    bool requestDock()
    {
        const Window owner = currentTray();
        if (owner == None)
            return false;

        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = owner;
        message.xclient.message_type = opcode;
        message.xclient.format = 32;
        message.xclient.data.l[0] = CurrentTime;
        message.xclient.data.l[1] = systemTrayRequestDock;
        message.xclient.data.l[2] = (long) window;
        XSendEvent (display, owner, False, NoEventMask, &message);
        XFlush (display);
        return true;
    }

    void processEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            handle (event);
        }
    }
};

SystemTrayDock::SystemTrayDock (unsigned long window, EmbeddedChanged onChange)
{
    Display* display = window != 0 ? XOpenDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return;

    connection = std::make_unique<Connection>();
    auto& c = *connection;
    c.display = display;
    c.window = (Window) window;
    c.root = DefaultRootWindow (display);
    c.onChange = std::move (onChange);
    c.selection = XInternAtom (display, traySelectionName (display).c_str(), False);
    c.opcode = XInternAtom (display, "_NET_SYSTEM_TRAY_OPCODE", False);
    c.manager = XInternAtom (display, "MANAGER", False);
    c.xembedInfo = XInternAtom (display, "_XEMBED_INFO", False);
    c.normalHints = XInternAtom (display, "WM_NORMAL_HINTS", False);

    // Trays announce themselves to the root window's structure listeners.
    XSelectInput (display, c.root, StructureNotifyMask);
    XSelectInput (display, c.window, StructureNotifyMask | PropertyChangeMask);

    // The tray maps the window once it holds it.
    const long info[2] = { xembedVersion, xembedMapped };
    XChangeProperty (display, c.window, c.xembedInfo, c.xembedInfo, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (info), 2);

    c.keepMinimumSize();
    XFlush (display);

    juce::LinuxEventLoop::registerFdCallback (
        ConnectionNumber (display), [this] (int) { processEvents(); }, 1 /* POLLIN */);
}

SystemTrayDock::~SystemTrayDock() = default;

bool SystemTrayDock::requestDock()
{
    if (connection == nullptr)
        return false;
    const bool sent = connection->requestDock();
    // Replies read while asking may have brought events along; the descriptor will not tell.
    connection->processEvents();
    return sent;
}

bool SystemTrayDock::isEmbedded() const noexcept
{
    return connection != nullptr && connection->embedded;
}

void SystemTrayDock::processEvents()
{
    if (connection != nullptr)
        connection->processEvents();
}

void SystemTrayDock::catchUp()
{
    if (connection == nullptr)
        return;
    XSync (connection->display, False);
    connection->processEvents();
}
} // namespace lyrel
