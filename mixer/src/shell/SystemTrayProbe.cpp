// Kept apart from every JUCE header: Xlib's macros (None, Bool, Status) collide with JUCE's names.
#include <mixer/shell/SystemTrayProbe.h>

#include <X11/Xlib.h>

#include <string>

namespace lyrel
{
bool displayHasSystemTray()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto selection = "_NET_SYSTEM_TRAY_S" + std::to_string (DefaultScreen (display));
    const Atom atom = XInternAtom (display, selection.c_str(), False);
    const bool owned = atom != None && XGetSelectionOwner (display, atom) != None;
    XCloseDisplay (display);
    return owned;
}
} // namespace lyrel
