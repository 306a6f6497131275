#include <testsupport/TestDisplay.h>
#include <testsupport/WindowManager.h>
#include <testsupport/XWindows.h>

#include <cstdint>
#include <unistd.h>

namespace testsupport
{
WindowManager::WindowManager()
{
    if (! TestDisplay::isPrivate() || ::access ("/usr/bin/openbox", X_OK) != 0)
        return;
    // Its own home: openbox reads and writes its settings and cache there, never the user's.
    session_ = std::make_unique<DesktopSession> (home_.getFolder(), DesktopSession::Tray::none);
}

WindowManager::~WindowManager() = default;

bool isMappedOnScreen (const juce::Component& window)
{
    auto* handle = window.isOnDesktop() ? window.getWindowHandle() : nullptr;
    return handle != nullptr && xwindows::isViewable ((unsigned long) reinterpret_cast<std::uintptr_t> (handle));
}
} // namespace testsupport
