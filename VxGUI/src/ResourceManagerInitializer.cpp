#include <VxGUI/ResourceManagerInitializer.h>

#include <VxCommon/ResourceManager.h>

namespace gui
{
bool ResourceManagerInitializer::initialize (juce::StringRef applicationName, const juce::File& executable)
{
    const auto pack = common::ResourceManager::locatePackFile (juce::String (applicationName), executable);
    if (pack != juce::File() && common::ResourceManager::instance().initialize (pack.getFullPathName()))
        return true;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Configuration Error",
                                            "Cannot find resources");
    return false;
}
} // namespace gui
