// Kept apart from the JUCE headers: Xlib's macros (None, Bool, Status) collide with JUCE's names.
#include "AnnouncedWorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace gui
{
namespace
{
/** The CARDINAL values of a root window property; null when it is absent. The caller frees them. */
unsigned char* readCardinals (Display* display, const char* name, long count, unsigned long& itemsRead)
{
    itemsRead = 0;
    const Atom property = XInternAtom (display, name, True);
    if (property == None)
        return nullptr;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, DefaultRootWindow (display), property, 0, count, False, XA_CARDINAL, &actualType,
                            &actualFormat, &itemsRead, &bytesAfter, &data)
            != Success
        || actualType != XA_CARDINAL || actualFormat != 32 || data == nullptr)
    {
        if (data != nullptr)
            XFree (data);
        itemsRead = 0;
        return nullptr;
    }
    return data;
}
} // namespace

bool readAnnouncedWorkArea (int& x, int& y, int& width, int& height)
{
    // Without a display XOpenDisplay would still try its default one.
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return false;
    Display* display = XOpenDisplay (name);
    if (display == nullptr)
        return false;

    unsigned long desktop = 0;
    unsigned long items = 0;
    if (auto* current = readCardinals (display, "_NET_CURRENT_DESKTOP", 1, items))
    {
        if (items == 1)
            desktop = (unsigned long) reinterpret_cast<long*> (current)[0];
        XFree (current);
    }

    bool found = false;
    // Four values a desktop; a desktop past the list (a bad index) takes the first one's.
    if (auto* areas = readCardinals (display, "_NET_WORKAREA", 4 * 64, items))
    {
        const auto* values = reinterpret_cast<long*> (areas);
        if (items >= 4)
        {
            const auto first = (desktop + 1) * 4 <= items ? desktop * 4 : 0;
            if (values[first + 2] > 0 && values[first + 3] > 0)
            {
                x = (int) values[first];
                y = (int) values[first + 1];
                width = (int) values[first + 2];
                height = (int) values[first + 3];
                found = true;
            }
        }
        XFree (areas);
    }
    XCloseDisplay (display);
    return found;
}
} // namespace gui
