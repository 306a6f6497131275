#pragma once

#include <VxOrrinet/PresetHandler.h>

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/desktop/FileBrowsing.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/lists/TableListBoxBase.h>

#include <VxDravonHardware/PresetManager.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
/** The unit page of the save dialog: the name to save under, and the table of the unit's
    slots with the slot to save into. */
class DravonSavePresetComponent : public juce::Component
{
public:
    /** Pre-selects the row of the slot (none when out of range) and proposes its preset's name. */
    DravonSavePresetComponent (dravon::PresetManager& presetManager, int slot);
    ~DravonSavePresetComponent() override;

    void resized() override;

    juce::Label& getNameLabel() noexcept { return nameLabel_; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor_; }
    gui::TableListBoxBase& getSlotTable() noexcept { return slotTable_; }

private:
    dravon::PresetManager& presetManager_;
    juce::Label nameLabel_;
    juce::TextEditor nameEditor_;
    PresetListModel presetListModel_;
    gui::TableListBoxBase slotTable_;
};

/** The save dialog's content: a tab for the unit and one for the computer, the page of the
    chosen tab, and Save and Close. Save records where to save and ends the dialog; it stays
    open on the unit page while the name or the slot is missing. Close ends it with nothing
    recorded. The dialog itself never writes. */
class SavePresetComponent : public gui::CompositeComponent
{
public:
    static constexpr const char* messageGroup = "Dialogs/PresetManager/SavePresetWindow";
    static constexpr int tabRadioGroup = 1001;

    enum ResultKind
    {
        nothing = 0,
        toComputer = 1,
        toDravon = 2
    };

    SavePresetComponent (dravon::PresetManager& presetManager, int slot, const juce::String& name, bool computerTabEnabled);
    ~SavePresetComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getResultKind() const noexcept { return resultKind_; }
    const juce::File& getFile() const noexcept { return file_; }
    int getSlot() const noexcept { return slot_; }
    const juce::String& getName() const noexcept { return name_; }

    DravonSavePresetComponent& getDravonPage() noexcept { return dravonPage_; }
    gui::FileSelectorComponent& getFileSelector() const noexcept { return *fileSelector_; }
    gui::DialogButton& getDravonTab() const noexcept { return *dravonTab_; }
    gui::DialogButton& getComputerTab() const noexcept { return *computerTab_; }
    gui::DialogButton& getSaveButton() const noexcept { return *saveButton_; }
    gui::DialogButton& getCloseButton() const noexcept { return *closeButton_; }

    /** What the Save button does. */
    void save();

private:
    void endDialog();
    void showInformation (const juce::String& messageId);

    DravonSavePresetComponent dravonPage_;
    std::unique_ptr<gui::FileSelectorComponent> fileSelector_;
    int resultKind_ = nothing;
    juce::File file_;
    int slot_ = -1;
    juce::String name_;
    gui::DialogButton* dravonTab_ = nullptr;
    gui::DialogButton* computerTab_ = nullptr;
    gui::DialogButton* saveButton_ = nullptr;
    gui::DialogButton* closeButton_ = nullptr;
};
} // namespace remote
