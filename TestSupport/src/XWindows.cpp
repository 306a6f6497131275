// No JUCE here: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <testsupport/XWindows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport::xwindows
{
namespace
{
/** A connection for one question. */
class Connection
{
public:
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* const display;
};

/** The window's parent; 0 when the window is gone or is the root. */
Window parentOf (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return parent == root ? 0 : parent;
}

void walk (Display* display, Window window, const std::function<void (Window)>& visit)
{
    visit (window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    std::vector<Window> list (children, children + count);
    if (children != nullptr)
        XFree (children);
    for (auto child : list)
        walk (display, child, visit);
}
} // namespace

bool isSelectionOwned (const std::string& selection)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    return XGetSelectionOwner (c.display, XInternAtom (c.display, selection.c_str(), False)) != 0;
}

bool isWindowManagerAnnounced()
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto check = XInternAtom (c.display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (c.display, XDefaultRootWindow (c.display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                           &count, &after, &data)
                           == Success
                       && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

std::vector<unsigned long> windowsOfProcess (pid_t pid)
{
    std::vector<unsigned long> found;
    Connection c;
    if (c.display == nullptr)
        return found;
    const Atom pidAtom = XInternAtom (c.display, "_NET_WM_PID", False);
    walk (c.display, DefaultRootWindow (c.display), [&] (Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (c.display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            if (format == 32 && items == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid)
                found.push_back (w);
            XFree (data);
        }
    });
    return found;
}

bool isViewable (unsigned long window)
{
    Connection c;
    XWindowAttributes attributes;
    return c.display != nullptr && XGetWindowAttributes (c.display, (Window) window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

bool isInside (unsigned long window, unsigned long ancestor)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    for (Window w = parentOf (c.display, (Window) window); w != 0; w = parentOf (c.display, w))
        if (w == (Window) ancestor)
            return true;
    return false;
}

std::string nameOf (unsigned long window)
{
    Connection c;
    char* name = nullptr;
    if (c.display == nullptr || XFetchName (c.display, (Window) window, &name) == 0 || name == nullptr)
        return {};
    std::string text (name);
    XFree (name);
    return text;
}

bool hasClass (unsigned long window, const std::string& text)
{
    Connection c;
    XClassHint hint {};
    if (c.display == nullptr || XGetClassHint (c.display, (Window) window, &hint) == 0)
        return false;
    const bool matches = (hint.res_name != nullptr && text == hint.res_name) || (hint.res_class != nullptr && text == hint.res_class);
    if (hint.res_name != nullptr)
        XFree (hint.res_name);
    if (hint.res_class != nullptr)
        XFree (hint.res_class);
    return matches;
}

Geometry geometryOf (unsigned long window)
{
    Connection c;
    Geometry g;
    XWindowAttributes attributes;
    if (c.display == nullptr || XGetWindowAttributes (c.display, (Window) window, &attributes) == 0)
        return g;
    Window child = 0;
    XTranslateCoordinates (c.display, (Window) window, DefaultRootWindow (c.display), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

SelectionOwner::SelectionOwner (const std::string& selection) : name (selection)
{
    auto* d = XOpenDisplay (nullptr);
    display = d;
    if (d == nullptr)
        return;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (d, XInternAtom (d, selection.c_str(), False), (Window) window, CurrentTime);
    XSync (d, False);
}

SelectionOwner::~SelectionOwner()
{
    if (auto* d = static_cast<Display*> (display))
    {
        XDestroyWindow (d, (Window) window);
        XCloseDisplay (d);
    }
}

bool SelectionOwner::owns() const
{
    auto* d = static_cast<Display*> (display);
    return d != nullptr && XGetSelectionOwner (d, XInternAtom (d, name.c_str(), False)) == (Window) window;
}
} // namespace testsupport::xwindows
