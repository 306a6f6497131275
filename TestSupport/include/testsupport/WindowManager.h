#pragma once

#include <testsupport/DesktopSession.h>
#include <testsupport/TempFolder.h>

#include <memory>

namespace testsupport
{
/** A window manager (openbox) on the test process's own display, for what only a managed
    desktop shows: window frames, where a frame lands for a requested position, raising and
    focus. It starts only on a private test display (never on a display a developer watches)
    and when openbox is installed; the constructor returns once the manager has taken the
    display, or gave up within its bound (a DesktopSession without a tray). The manager is
    killed when the object goes. */
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();

    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

    /** Whether a window manager manages the display now. */
    bool isRunning() const noexcept { return session_ != nullptr && session_->isReady(); }

private:
    TempFolder home_;
    std::unique_ptr<DesktopSession> session_;
};

/** Whether the window's native window is mapped and viewable on the X display: what a user
    sees, which can differ from the component's own visibility flag. False for a component
    that is not on the desktop. */
bool isMappedOnScreen (const juce::Component& window);
} // namespace testsupport
