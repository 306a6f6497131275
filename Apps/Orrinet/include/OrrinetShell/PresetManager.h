#pragma once

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/TabAlerts.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/PresetHandler.h>
#include <VxOrrinet/SetupComponents.h>

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/desktop/FileBrowsing.h>
#include <VxGUI/lists/TableListBoxBase.h>

#include <VxDravonHardware/PresetDescription.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxModel/Command.h>

#include <VxCommon/Observer.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <JuceHeader.h>

#include <list>
#include <memory>
#include <vector>

namespace vx
{
/** The unit window's preset tab: moves presets between the unit's memory and the preset files
    (".kop") of the user's preset folder, all by drag and drop. On the left a browser of the
    folder, in the middle a trash, on the right the unit's presets (slot, name, play mode):
    - files dropped onto a row of the unit's list are written into the unit from that slot on;
    - unit presets dropped between two rows are moved there;
    - unit presets released over the browser are read and saved as files in the folder under
      the pointer ("Name.kop", else "Name(2).kop" up to "Name(99).kop");
    - unit presets dropped on the trash are reset.
    Each is a command of the unit model; sending and moving show a progress window.

    The browser follows the user preset folder when it changes, unless the user took it
    elsewhere. Message thread only. */
class PresetManager : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr const char* folderMessageGroup = "Dialogs/PresetDirectory";
    static constexpr const char* messageGroup = "Dialogs/PresetManager";
    static constexpr const char* savedMessageGroup = "Dialogs/PresetManager/SavedWindow";
    static constexpr const char* movingMessageGroup = "Dialogs/PresetManager/Progress/MovingPresets";
    static constexpr const char* unitListName = "Presets";
    static constexpr const char* unitModelName = "DravonPreset";
    static constexpr const char* fileDragDescription = "PresetFile";
    /** Candidates after the plain name run "(2)" to "(99)". */
    static constexpr int maxNameNumber = 99;
    /** The file-browser flags: open mode, files selectable, several at once, tree view,
        read-only file-name box. */
    static constexpr int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectMultipleItems | juce::FileBrowserComponent::useTreeView
                                      | juce::FileBrowserComponent::filenameBoxIsReadOnly;

    PresetManager (remote::DravonSession& session, const MenuFactory& menuFactory);
    ~PresetManager() override;

    /** Lets the user choose the user preset folder. */
    static void changePresetDirectory();

    /** Starts a read when a drag of unit presets begun on this tab is released over the
        browser. */
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Coming into view reads the preset folder again: presets saved from the play-mode
        views while the tab was hidden are listed. */
    void visibilityChanged() override;

    /** Sends the files chosen in the browser into the unit from that slot on; nothing when no
        file is chosen. */
    void updateDravonPresets (int row);
    /** Moves the presets of those rows in front of the row. */
    void onDragOnDravon (int row, const juce::String& prefix, const std::list<juce::String>& tokens);
    /** Reads the unit list's selected presets and saves them as files in the folder. */
    void readPresetsInto (const juce::File& folder);
    /** Resets the presets a dropped description names. */
    void trash_ (const juce::DragAndDropTarget::SourceDetails& details);

    /** Writes the presets as files into the folder under their trimmed names made safe,
        numbering a name taken from "(2)" to "(99)" and skipping a preset whose candidates are
        all taken; answers the files written. */
    static juce::Array<juce::File> savePresets (const std::vector<dravon::FullPresetDescription>& presets, const juce::File& folder,
                                               const dravon::Dravon::HardwareDescription& description);
    /** The file a preset of that name is saved in: none when every candidate exists. */
    static juce::File fileNameFor (const juce::String& presetName, const juce::File& folder);
    /** A drag token as a decimal number: leading blanks skipped, an optional sign and the
        digits up to the first other character; 0 without digits. */
    static int parseToken (const juce::String& token);

    gui::TableListBoxBase& getUnitList() noexcept { return unitList_; }
    gui::DragAndDropTargetFileBrowser& getBrowser() const noexcept { return *localBrowser_; }
    remote::TrashComponent& getTrash() noexcept { return trashCan_; }
    gui::ResizableComponent& getMenuBar() const noexcept { return *menuBar_; }
    juce::Label& getLocalHeading() noexcept { return localHeading_; }
    juce::Label& getUnitHeading() noexcept { return unitHeading_; }
    const juce::File& getPresetFolder() const noexcept { return presetFolder_; }
    const juce::String& getTargetPath() const noexcept { return retriever_.targetPath; }

private:
    /** Saves what the read command brought, or tells that it failed. */
    struct PresetRetrieverObserver : common::Observer<model::CommandExecutionEvent>
    {
        explicit PresetRetrieverObserver (PresetManager& tab) : owner (tab) {}
        common::observer::ObserveResult observe (const model::CommandExecutionEvent& event) override;

        juce::String targetPath;
        PresetManager& owner;
    };

    /** Clears the selection once the reset command has ended. */
    struct PresetResetObserver : common::Observer<model::CommandExecutionEvent>
    {
        explicit PresetResetObserver (PresetManager& tab) : owner (tab) {}
        common::observer::ObserveResult observe (const model::CommandExecutionEvent& event) override;

        PresetManager& owner;
    };

    void unitListDrop (int row, bool betweenRows, const juce::String& prefix, std::list<juce::String>& tokens);
    void presetsRetrieved (const model::Command& command);
    void presetFolderChanged (const common::RuntimeEnvironment& environment);
    void setBrowserRootEntry();
    void clearUnitSelection();
    void showSavedBox (juce::MessageBoxIconType icon, const juce::String& textId);

    juce::String dragPrefix_;
    juce::WildcardFileFilter fileFilter_;
    remote::DravonSession& session_;
    remote::PresetListModel unitPresetModel_;
    remote::TrashComponent trashCan_;
    gui::TableListBoxBase unitList_;
    std::unique_ptr<gui::DragAndDropTargetFileBrowser> localBrowser_;
    std::unique_ptr<gui::ResizableComponent> menuBar_;
    juce::Label localHeading_;
    juce::Label unitHeading_;
    PresetRetrieverObserver retriever_ { *this };
    PresetResetObserver resetter_ { *this };
    juce::File presetFolder_;
    std::unique_ptr<gui::FileBrowserRefresher> refresher_;
    common::ObserverFunction<common::RuntimeEnvironment::ChangedEvent> environmentChanged_;
    common::ObserverFunction<dravon::PresetsChangedEvent> presetsChanged_;
    std::unique_ptr<TabAlerts> alerts_;
    juce::WeakReference<PresetManager>::Master masterReference;
    friend class juce::WeakReference<PresetManager>;
};
} // namespace vx
