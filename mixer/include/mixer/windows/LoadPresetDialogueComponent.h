#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/gui/BrowseButton.h>
#include <mixer/gui/CancelButton.h>
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/DeleteButton.h>
#include <mixer/gui/OkButton.h>

#include <memory>

class LoadPresetDialogueComponent;

/** The rows of the classic load dialogue: one per stored preset, read afresh from the preset
    folder each time the list updates its content, each a label with the preset's name. A
    click selects a row (with shift, ctrl or alt as the list's own multiple selection does),
    a click on the selected row renames it in place, a double click loads it. A rename or a
    delete that could not be done in the folder is told in a box. */
class PresetListModel : public juce::ListBoxModel,
                        public juce::Label::Listener,
                        public ComponentMouseEvent::Listener,
                        public juce::TextEditor::Listener
{
public:
    PresetListModel (juce::ListBox& listBox, LoadPresetDialogueComponent& owner, const ProductDefinition&);
    ~PresetListModel() override;

    /** The stored presets' names, sorted as the preset store sorts them. */
    juce::StringArray getPresetNames() const;
    /** The name a row shows (empty for none): its label's; for a row out of view, which has
        no label, the one it shows when it comes into view. */
    juce::String getShownName (int row) const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isRowSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void labelTextChanged (juce::Label*) override;
    void componentClicked (const juce::MouseEvent&) override;

private:
    /** The row whose label is the component or holds it (its name editor); -1 when none. */
    int rowOf (juce::Component*) const;

    juce::ListBox& listBox;
    LoadPresetDialogueComponent& owner;
    const ProductDefinition& product;
    ComponentMouseEvent relay;
    /** The names the rows show: the folder as the list's last update read it. */
    juce::StringArray shownNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListModel)
};

/** The content of the classic load-preset dialogue (400 x 600): Browse to load any preset
    file, the list of stored presets with a Delete button under it, and Cancel and OK. It
    changes nothing itself: its listeners load, and the dialogue closes on done(). */
class LoadPresetDialogueComponent : public juce::Component,
                                    public juce::Button::Listener,
                                    public ModifierKeyButton::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void done() = 0;
        virtual void loadFile (juce::File) = 0;
        virtual void loadPreset (const juce::String&) = 0;
        /** A stored preset took another name in the list. */
        virtual void presetRenamed (const juce::String& /*oldName*/, const juce::String& /*newName*/) {}
        /** A stored preset was deleted from the list. */
        virtual void presetDeleted (const juce::String& /*name*/) {}
    };

    explicit LoadPresetDialogueComponent (const ProductDefinition&);
    ~LoadPresetDialogueComponent() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    BrowseButton& getBrowseButton() noexcept { return browseButton; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    OkButton& getOkButton() noexcept { return okButton; }
    juce::ListBox& getPresetList() noexcept { return presetList; }
    PresetListModel& getListModel() noexcept { return *listModel; }
    DeleteButton& getDeleteButton() noexcept { return deleteButton; }

    /** Every listener, last added first, until one of them deletes this content. */
    void tellListeners (const std::function<void (Listener&)>&);
    /** Tells the listeners to load the stored preset of this name (a row's, as it shows it).
        One whose file went while the list showed it loads nothing: the list is read again
        and a box says so; false then. This content may be gone when it returns. */
    bool requestPreset (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;

private:
    void deleteSelectedPresets();

    juce::Array<Listener*> listeners;
    const ProductDefinition& product;
    BrowseButton browseButton;
    CancelButton cancelButton;
    OkButton okButton;
    juce::ListBox presetList { "Preset List Component" };
    std::unique_ptr<PresetListModel> listModel;
    DeleteButton deleteButton;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadPresetDialogueComponent)
};
