#pragma once

// No JUCE here: the reading side includes Xlib, whose macros collide with JUCE's names.
namespace gui
{
/** The room the window manager leaves to windows on the current desktop (_NET_WORKAREA: the
    screen less the panels' struts), in X pixels. False, the values untouched, when there is no
    X display or no window manager announces one. */
bool readAnnouncedWorkArea (int& x, int& y, int& width, int& height);
} // namespace gui
