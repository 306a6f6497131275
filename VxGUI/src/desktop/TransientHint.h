#pragma once

// No JUCE here: the writing side includes Xlib, whose macros collide with JUCE's names.
namespace juce
{
class Component;
}

namespace gui
{
/** Tells the window manager that the X window `window` is a modal dialog of the X window
    `owner` (ICCCM's WM_TRANSIENT_FOR and EWMH's _NET_WM_STATE_MODAL): the manager keeps it
    above its owner, and brings the owner up with it whenever it raises it. False when there is
    no X display or either window is 0. */
bool setModalFor (unsigned long window, unsigned long owner);

/** Names the desktop window of `box` to the window manager as a modal dialog of the window of
    `associated`'s top-level component, when both are on the desktop (setModalFor). For the
    program's boxes and dialog windows, each time they get a desktop window. */
void keepAboveOwner (juce::Component& box, juce::Component* associated);

/** For a box or dialog window brought to the front: once the framework's restacking of the
    modal windows is over, puts the modal windows beneath it again, each beneath the one above
    it, and brings it to the front. */
void keepModalWindowsBeneath (juce::Component& window);
} // namespace gui
