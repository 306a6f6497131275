/*
 * Opens the application's resource pack and, if that fails, shows a warning while returning false
 * at once. Work that should wait for the user's answer is queued in a state shared by the whole
 * process, and is released when the box is closed.
 */
#include <VxGUI/ResourceManagerInitializer.h>

#include <VxCommon/ResourceManager.h>

#include <vector>

namespace gui
{
namespace
{
struct Warning
{
    bool showing = false;
    std::vector<std::function<void()>> waiting;
};

Warning& warning()
{
    static Warning instance;
    return instance;
}

void warningAnswered()
{
    auto& state = warning();
    // Cleared before the queued calls go out, so one that asks again finds no warning showing and
    // runs its follow-up directly.
    state.showing = false;
    // The queue is emptied before posting; the explicit clear is needed because a moved-from
    // vector has no guaranteed content.
    auto waiting = std::move (state.waiting);
    state.waiting.clear();
    // Each from a message of its own, never from inside the modal manager's own callback.
    for (auto& call : waiting)
        juce::MessageManager::callAsync (std::move (call));
}
} // namespace

bool ResourceManagerInitializer::initialize (juce::StringRef applicationName, const juce::File& executable)
{
    const auto pack = common::ResourceManager::locatePackFile (juce::String (applicationName), executable);
    if (pack != juce::File() && common::ResourceManager::instance().initialize (pack.getFullPathName()))
        return true;

    // Set before the box is opened, so that calls made from now on are queued.
    warning().showing = true;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Configuration Error", "Cannot find resources", {},
                                            nullptr, juce::ModalCallbackFunction::create ([] (int) { warningAnswered(); }));
    return false;
}

bool ResourceManagerInitializer::isWarningShowing()
{
    return warning().showing;
}

void ResourceManagerInitializer::callWhenWarningAnswered (std::function<void()> call)
{
    // An empty function would throw when called.
    if (call == nullptr)
        return;
    if (warning().showing)
        warning().waiting.push_back (std::move (call));
    else
        call();
}
} // namespace gui
