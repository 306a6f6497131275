#pragma once

// No JUCE here: the reading side includes Xlib, whose macros collide with JUCE's names.
namespace lyrel
{
/** The room the window manager leaves to windows on the current desktop (_NET_WORKAREA: the
    screen less the panels' struts), in X pixels. False, the values untouched, when no window
    manager announces one. */
bool readDesktopWorkArea (int& x, int& y, int& width, int& height);
} // namespace lyrel
