// No JUCE here: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <X11/Xlib.h>

namespace
{
Display* pointerDisplay = nullptr;
bool pointerGrabbed = false;

Display* getPointerDisplay()
{
    if (pointerDisplay == nullptr)
        pointerDisplay = XOpenDisplay (nullptr);
    return pointerDisplay;
}
} // namespace

namespace testsupport::xpointer
{
/** Holds the pointer with a grab of this helper's own connection, so the X server reports no
    pointer motion, crossing or button events to JUCE's windows: the injected events are the
    only mouse input they see, while JUCE's pointer queries still read the warped position. */
bool grab()
{
    auto* display = getPointerDisplay();
    if (display == nullptr)
        return false;
    if (! pointerGrabbed)
    {
        const auto root = XDefaultRootWindow (display);
        pointerGrabbed = XGrabPointer (display, root, False, 0, GrabModeAsync, GrabModeAsync,
                                       0, 0, CurrentTime) == GrabSuccess;
        XSync (display, False);
    }
    return pointerGrabbed;
}

/** Moves the X pointer and waits until the server has done so. */
bool warp (int x, int y)
{
    auto* display = getPointerDisplay();
    if (display == nullptr)
        return false;
    XWarpPointer (display, 0, XDefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XSync (display, False);
    return true;
}
} // namespace testsupport::xpointer
