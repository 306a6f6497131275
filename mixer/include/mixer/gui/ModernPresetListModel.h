#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/utility/FlexListBox.h>

class LoadPresetComponent;
class PresetModel;

/** What a preset row asks of the list it sits in. */
class presetUiInterface
{
public:
    virtual ~presetUiInterface() = default;
    virtual void highlightPreset (PresetModel* row, bool highlighted) = 0;
    virtual void selectPreset (PresetModel* row) = 0;
    virtual void loadPreset (const juce::String& name) = 0;
    virtual void deletePreset (const juce::String& name) = 0;
    /** False when the preset could not take the name (it is taken); a rename whose files could
        not be written has been told already, and gives true: there is nothing more to say. */
    virtual bool renamePreset (PresetModel* row, const juce::String& newName) = 0;

    /** A press on a row: the preset the row showed, whether its X showed, and whether the
        press was on the X. */
    struct Press
    {
        juce::String name;
        bool deleteButtonShown = false;
        bool onDeleteButton = false;
    };
    /** Told of every press on a row; gives the press that began the run of clicks this one
        belongs to, on whichever row that was (this one when it begins a run; one naming no
        preset when the run began off the rows). */
    virtual Press rowPressed (const Press& press, const juce::MouseEvent& event) = 0;
};

/** One row of the preset list: the preset's name centred, with a dark red "X" after it on the
    selected row. A double click loads the preset, a click selects the row, and a second click
    on the selected row opens the name for editing after 300 ms (unless a double click
    follows). Made only by the list model. */
class PresetModel : public juce::Component,
                    public ModifierKeyButton::Listener,
                    public juce::Label::Listener,
                    private juce::Timer
{
public:
    static constexpr int renameDelayMilliseconds = 300;

    PresetModel (presetUiInterface& owner, const juce::String& name);
    ~PresetModel() override;

    /** Shows a new stored name (without telling anyone) and lays the row out again. */
    void setStoredName (const juce::String& name);
    const juce::String& getStoredName() const noexcept { return storedName; }

    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    /** The selected row shows its delete button. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    IlluminatedButton& getDeleteButton() noexcept { return deleteButton; }
    bool isRenamePending() const noexcept { return isTimerRunning(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void labelTextChanged (juce::Label*) override;

    /** The rename delay has passed: opens the name editor. */
    void timerCallback() override;

private:
    /** Light grey under the pointer, else white when selected and grey when not. */
    void updateTextColour();

    juce::Label nameLabel;
    IlluminatedButton deleteButton;
    bool selected = false;
    bool highlighted = false;
    juce::String storedName;
    presetUiInterface* owner = nullptr;
    /** The latest press on the X may delete: its release clicks the X. */
    bool deleteArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetModel)
};

/** The model of the load page's preset list: one row per stored preset, the names read
    afresh from the preset folder each time the list updates its content, and the rows'
    requests carried out on the presets the rows show. */
class ModernPresetListModel : public utility::FlexListBoxModel,
                              public juce::TextEditor::Listener,
                              public presetUiInterface
{
public:
    ModernPresetListModel (utility::FlexListBox* list, LoadPresetComponent* page, const ProductDefinition& definition);
    ~ModernPresetListModel() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsHighlighted,
                           bool rowIsExpanded) override;
    juce::Component* refreshComponentForRow (int rowNumber, bool rowIsHighlighted,
                                             juce::Component* existingComponentToUpdate) override;
    /** Return on the list loads the preset the selected row shows, as LOAD does. */
    void returnKeyPressed (int lastRowSelected) override;

    void highlightPreset (PresetModel* row, bool highlighted) override;
    void selectPreset (PresetModel* row) override;
    /** Has the page load the stored preset of this name (a row's, as it shows it); one whose
        file went while the page showed it loads nothing: the list is read again and a box
        says so, the page staying open. */
    void loadPreset (const juce::String& name) override;
    void deletePreset (const juce::String& name) override;
    bool renamePreset (PresetModel* row, const juce::String& newName) override;
    Press rowPressed (const Press& press, const juce::MouseEvent& event) override;

    /** The row component of a row of the list, when there is one. */
    PresetModel* getRowComponent (int row) const;

private:
    juce::StringArray listNames() const;
    /** The list's row number of a row component; -1 when it is not in a row. */
    int rowNumberOf (PresetModel* row) const;

    utility::FlexListBox* list = nullptr;
    LoadPresetComponent* page = nullptr;
    const ProductDefinition& definition;
    /** The names the rows show: the folder as the list's last update read it. */
    juce::StringArray shownNames;
    /** The press on a row that began the latest run of clicks on the rows, and the number
        and time of the latest press in it: the rows move under the pointer as one grows, and
        the presses of one double click may fall on two rows. */
    Press firstPress;
    int latestClicks = 0;
    juce::Time latestPressTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernPresetListModel)
};
