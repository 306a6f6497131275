#pragma once

// No JUCE here: the writing side includes Xlib, whose macros collide with JUCE's names.
namespace gui
{
/** Tells the window manager that the X window `window` is a modal dialog of the X window
    `owner` (ICCCM's WM_TRANSIENT_FOR and EWMH's _NET_WM_STATE_MODAL): the manager keeps it
    above its owner, and brings the owner up with it whenever it raises it. False when there is
    no X display or either window is 0. */
bool setModalFor (unsigned long window, unsigned long owner);
} // namespace gui
