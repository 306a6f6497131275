/*
 * Lets the user pick a folder in a modal dialog, hands the path to a setter and saves the
 * configuration. The preset and impulse response managers share this one path and differ only in
 * message group, starting folder and setter.
 */
#include <OrrinetShell/FolderChoosers.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/UserIRManager.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace vx
{
bool chooseUserFolder (const juce::String& messageGroup, const juce::File& currentFolder,
                       const std::function<void (const juce::String&)>& setFolder)
{
    const common::UserMessageAccessor messages (messageGroup);
    // No file pattern: only folders are listed.
    juce::WildcardFileFilter filter ({}, "*.*", messages ("FilterName"));
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                        currentFolder, &filter, nullptr);
    juce::FileChooserDialogBox dialog (messages ("Title"), messages ("Description"), browser, false,
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    // The call blocks until the dialog closes, so the setter runs before chooseUserFolder returns.
    const bool accepted = dialog.show (600, 500);
    dialog.setVisible (false);
    // Cancelling leaves before the setter and the save, so nothing changes.
    if (! accepted)
        return false;

    setFolder (browser.getSelectedFile (0).getFullPathName());
    // Saving comes after the setter, so that a change it makes to the configuration is written
    // too. Without a registered configuration the new folder is still set and true is returned.
    if (auto* configuration = common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration"))
        configuration->save();
    return true;
}

void PresetManager::changePresetDirectory()
{
    auto& environment = common::RuntimeEnvironment::instance();
    chooseUserFolder (folderMessageGroup, environment.getPresetsDirectory(),
                      [&environment] (const juce::String& path) { environment.setPresetsDirectoryPath (path); });
}

void UserIRManager::changeIRDirectory()
{
    // Capturing the environment by reference is enough, because the setter is not kept beyond the
    // call.
    auto& environment = common::RuntimeEnvironment::instance();
    chooseUserFolder (folderMessageGroup, environment.getImpulsesDirectory(),
                      [&environment] (const juce::String& path) { environment.setImpulsesDirectoryPath (path); });
}
} // namespace vx
