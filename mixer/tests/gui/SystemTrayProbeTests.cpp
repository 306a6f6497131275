// No JUCE header here: Xlib's names (Font, Time, Drawable, None) collide with JUCE's.
#include <mixer/shell/SystemTrayProbe.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

TEST (SystemTrayProbe, SeesWhetherAClientOwnsTheTraySelection)
{
    EXPECT_FALSE (lyrel::displayHasSystemTray()) << "a bare X server has no tray manager";

    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto screen = DefaultScreen (display);
    const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 1, 1, 0, 0, 0);
    // The selection is named per screen, so screen 0 gives _NET_SYSTEM_TRAY_S0; XSync then waits
    // until the server has handled the claim before the probe asks.
    const auto name = "_NET_SYSTEM_TRAY_S" + std::to_string (screen);
    XSetSelectionOwner (display, XInternAtom (display, name.c_str(), False), window, CurrentTime);
    XSync (display, False);

    EXPECT_TRUE (lyrel::displayHasSystemTray());

    // Destroying a selection's owner window leaves the selection without an owner, so nothing is
    // released by hand before the probe asks again.
    XDestroyWindow (display, window);
    XSync (display, False);
    EXPECT_FALSE (lyrel::displayHasSystemTray());
    XCloseDisplay (display);
}
