// Kept apart from the JUCE headers: Xlib's macros (None, Bool, Status) collide with JUCE's names.
#include "TransientHint.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace gui
{
namespace
{
/** Whether the window's _NET_WM_STATE holds the state already. */
bool hasState (Display* display, Window window, Atom property, Atom state)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty (display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
        && type == XA_ATOM && format == 32 && data != nullptr)
    {
        const auto* states = reinterpret_cast<const Atom*> (data);
        for (unsigned long i = 0; i < count && ! found; ++i)
            found = states[i] == state;
    }
    if (data != nullptr)
        XFree (data);
    return found;
}
} // namespace

bool setModalFor (unsigned long window, unsigned long owner)
{
    // Without a display XOpenDisplay would still try its default one.
    const char* name = std::getenv ("DISPLAY");
    if (window == 0 || owner == 0 || name == nullptr || *name == 0)
        return false;
    Display* display = XOpenDisplay (name);
    if (display == nullptr)
        return false;

    XSetTransientForHint (display, (Window) window, (Window) owner);

    const Atom property = XInternAtom (display, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom (display, "_NET_WM_STATE_MODAL", False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, (Window) window, &attributes) != 0 && attributes.map_state == IsUnmapped)
    {
        // Not mapped yet: the manager reads the state as it takes the window in.
        if (! hasState (display, (Window) window, property, modal))
            XChangeProperty (display, (Window) window, property, XA_ATOM, 32, PropModeAppend,
                             reinterpret_cast<const unsigned char*> (&modal), 1);
    }
    else
    {
        // Mapped: the manager owns the state and is asked for it.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) window;
        event.xclient.message_type = property;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = (long) modal;
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // Closing waits until the server has it all, so what the program's own connection does to
    // the window next (map it) comes after.
    XCloseDisplay (display);
    return true;
}
} // namespace gui
