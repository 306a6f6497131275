#pragma once

#include <memory>

namespace lyrel
{
/** What the tray icon asks of the process as a whole: whether it shows up among the desktop's
    running applications, and bringing it to the front. Message thread only. */
class ProcessController
{
public:
    virtual ~ProcessController() = default;

    /** Makes the program a regular application with its own icon among the running ones. */
    virtual void showDockIcon() = 0;
    /** Makes the program a background element that lives in the status area only. */
    virtual void hideDockIcon() = 0;
    /** Brings the program's window to the front. False when there is nothing that could
        take the focus, so waiting for the program to become active would be in vain. */
    virtual bool activate() = 0;
    /** Whether one of the program's windows has the keyboard focus. */
    virtual bool isActive() = 0;
    /** The focus that activate() took is no longer needed (the tray menu has closed). */
    virtual void release() {}
};

/** The desktop's controller. An X11 desktop has no per-application dock entry to add or
    remove, so showing and hiding it do nothing; the program is active while one of its windows
    has the keyboard focus. Activating brings the mixer window to the front, or, while there is
    none, gives the focus to a speck of a window of the program's own under the mouse until
    release(): JUCE closes the menus of a program that has no focused window at once, and a tray
    does not let an icon inside it keep the focus. */
std::unique_ptr<ProcessController> makeDesktopProcessController();
} // namespace lyrel
