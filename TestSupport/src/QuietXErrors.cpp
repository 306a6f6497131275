// No JUCE here: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

// A bare X server without a window manager lacks atoms such as WM_STATE; JUCE installs its
// own forgiving handler only inside a real application, so test binaries install this one.
void installQuietXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}
