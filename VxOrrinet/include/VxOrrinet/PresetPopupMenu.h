#pragma once

#include <VxOrrinet/PresetHandler.h>

#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <functional>
#include <map>

namespace common
{
class RuntimeEnvironmentEditor;
}

namespace remote
{
/** The preset menu of desktop hosts: a "Dravon" sub-menu with the unit's presets and a
    "Computer" sub-menu with an item to choose another preset folder and the preset files of
    the user's preset folder as a tree. One integer names the chosen entry: 1 to k the unit's
    items, k + 1 the folder choice (reserved even when it is not offered), then the files,
    depth first. Every showing rebuilds the menus and renumbers the items. Message thread only. */
class PresetPopupMenu
{
public:
    /** Folders nested deeper than this under the preset folder are not listed, so that a huge
        tree cannot hold the message thread. */
    static constexpr int maxFolderDepth = 8;

    /** presetSet: the unit model's "preset" set; starSlotIndex: the unit's star slot index. */
    PresetPopupMenu (const model::ParameterSet& presetSet, const dravon::PresetManager& presetManager, int starSlotIndex);
    virtual ~PresetPopupMenu();

    PresetPopupMenu (const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator= (const PresetPopupMenu&) = delete;

    /** Rebuilds the menus and shows them against the anchor (the main display without one).
        The menu goes with the anchor's window; an answer coming after the anchor or this
        menu went is dropped. */
    void show (juce::Component* anchor);

    /** Adds the preset tree of the folder: its sub-folders first as sub-menus (each walked the
        same way), then its ".kop" files as items numbered from nextId on, both in the order of
        their full paths ignoring case. Symbolic links to folders are never walked. */
    void addFilesToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextId);

    /** Called with the chosen id, except for the folder choice; does nothing until set. */
    std::function<void (int)> dravonPresetCallback_ = [] (int) {};

    const DravonPresetMenuHelper& getHelper() const noexcept { return helper_; }
    const juce::PopupMenu& getRootMenu() const noexcept { return rootMenu_; }
    const juce::PopupMenu& getDravonMenu() const noexcept { return dravonMenu_; }
    const juce::PopupMenu& getComputerMenu() const noexcept { return computerMenu_; }

    /** Item ids of the file entries of the last menu shown, to the files' full paths. */
    const std::map<int, juce::String>& getPresetFiles() const noexcept { return presetFiles_; }

    /** -1 until the menu was shown. */
    int getSelectDirectoryId() const noexcept { return selectDirectoryId_; }

    /** The number of entries of the unit's menu that are not separators (k). */
    int getDravonItemCount() const;

    /** What a chosen id does: the folder choice asks the editor for a new folder, anything
        else goes to dravonPresetCallback_. */
    void handleResult (int itemId);

private:
    void addFilesToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextId, int depth);

    DravonPresetMenuHelper helper_;
    juce::PopupMenu rootMenu_;
    juce::PopupMenu dravonMenu_;
    juce::PopupMenu computerMenu_;
    std::map<int, juce::String> presetFiles_;
    common::RuntimeEnvironmentEditor* directoryEditor_ = nullptr;
    int selectDirectoryId_ = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetPopupMenu)
};
} // namespace remote
