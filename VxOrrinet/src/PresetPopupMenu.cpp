#include <VxOrrinet/PresetPopupMenu.h>

#include <VxGUI/UITheme.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/RuntimeEnvironmentEditor.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace remote
{
namespace
{
/** The children of the folder of one kind, in the order of their full paths ignoring case:
    the order the user's file browser shows, whatever the file system's own case rules. Hidden
    ones are left out, as that browser leaves them out: among them what a copy ended midway
    left beside its preset. */
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor)
{
    auto children = folder.findChildFiles (whatToLookFor | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no);
    std::stable_sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return children;
}

bool isPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".kop");
}
} // namespace

PresetPopupMenu::PresetPopupMenu (const model::ParameterSet& presetSet, const dravon::PresetManager& presetManager, int starSlotIndex)
    : helper_ (presetManager, presetSet, starSlotIndex),
      directoryEditor_ (common::ServiceLocator::instance().getServiceInstance<common::RuntimeEnvironmentEditor> (
          "common::RuntimeEnvironmentEditor"))
{
}

PresetPopupMenu::~PresetPopupMenu() = default;

int PresetPopupMenu::getDravonItemCount() const
{
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (dravonMenu_); it.next();)
        if (! it.getItem().isSeparator)
            ++count;
    return count;
}

void PresetPopupMenu::show (juce::Component* anchor)
{
    rootMenu_.clear();
    dravonMenu_ = helper_.getDravonMenu();
    computerMenu_.clear();

    const int k = getDravonItemCount();
    selectDirectoryId_ = k + 1;

    if (directoryEditor_ != nullptr)
    {
        computerMenu_.addItem (selectDirectoryId_, common::UserMessageAccessor ("Windows/DravonWindow/PresetManager") ("SelectDirectory"),
                               true, false);
        computerMenu_.addSeparator();
    }

    presetFiles_.clear();
    int nextId = k + 2;
    addFilesToMenu (computerMenu_, common::RuntimeEnvironment::instance().getPresetsDirectory(), nextId);

    const common::UserMessageAccessor messages ("Dialogs/PresetManager");
    rootMenu_.addSubMenu (messages ("Dravon"), dravonMenu_, true);
    rootMenu_.addSubMenu (messages ("Computer"), computerMenu_, true);

    const auto area = anchor != nullptr ? anchor->getScreenBounds()
                                        : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    juce::WeakReference<PresetPopupMenu> self (this);
    gui::UITheme::showPopupMenuAsync (rootMenu_, area, messages ("PresetSelection"), {},
                                      [self] (int id)
                                      {
                                          if (auto* menu = self.get())
                                              menu->handleResult (id);
                                      },
                                      nullptr, anchor);
}

void PresetPopupMenu::handleResult (int itemId)
{
    if (itemId == selectDirectoryId_ && directoryEditor_ != nullptr)
        directoryEditor_->changePresetsDirectory();
    else if (dravonPresetCallback_)
        dravonPresetCallback_ (itemId);
}

void PresetPopupMenu::addFilesToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextId)
{
    addFilesToMenu (menu, folder, nextId, 0);
}

void PresetPopupMenu::addFilesToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextId, int depth)
{
    // A link back up the tree would make the walk endless, so links to folders stay closed;
    // the depth bound keeps a merely huge tree from holding the message thread.
    if (depth < maxFolderDepth)
    {
        for (const auto& subFolder : sortedChildren (folder, juce::File::findDirectories))
        {
            if (subFolder.isSymbolicLink())
                continue;
            juce::PopupMenu subMenu;
            addFilesToMenu (subMenu, subFolder, nextId, depth + 1);
            menu.addSubMenu (subFolder.getFileName(), subMenu, true);
        }
    }

    for (const auto& file : sortedChildren (folder, juce::File::findFiles))
    {
        if (! isPresetFile (file))
            continue;
        const int id = nextId++;
        menu.addItem (id, file.getFileNameWithoutExtension(), true, false);
        presetFiles_[id] = file.getFullPathName();
    }
}
} // namespace remote
