#include "PresetDialogues.h"

#include <utility>

#include <mixer/SaveRestore.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/gui/utility/FlexRowComponent.h>
#include <mixer/windows/WriteFailures.h>

PresetModel::PresetModel (presetUiInterface& ownerToUse, const juce::String& name)
    : juce::Component ("PresetModel"),
      nameLabel ("PresetLabel", name),
      deleteButton ("X", juce::Colours::transparentBlack, juce::Colours::transparentBlack, juce::Colours::red, 0),
      storedName (name),
      owner (&ownerToUse)
{
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x7f202020));
    nameLabel.setJustificationType (juce::Justification::centred);
    // The row opens the editor itself, after its rename delay.
    nameLabel.setEditable (false, false, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::grey);
    nameLabel.addListener (this);
    // Presses on the name are the row's; its editor, once open, takes its own.
    nameLabel.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (nameLabel);

    deleteButton.textOffColour = juce::Colours::darkred;
    deleteButton.symbolOnly = true;
    // Deleting asks nothing, so only a click on the button itself may do it: the button never
    // takes the keyboard focus, neither from its own click, nor from a click elsewhere in the
    // list, nor from Tab, where Return or space would then delete a preset the user only picked.
    deleteButton.setWantsKeyboardFocus (false);
    deleteButton.setMouseClickGrabsKeyboardFocus (false);
    deleteButton.addListener (this);
    deleteButton.addMouseListener (this, false);
    addChildComponent (deleteButton);
}

PresetModel::~PresetModel()
{
    deleteButton.removeMouseListener (this);
}

void PresetModel::setStoredName (const juce::String& name)
{
    storedName = name;
    // An edit in progress keeps its text and place until it ends.
    if (nameLabel.isBeingEdited())
        return;
    nameLabel.setText (name, juce::dontSendNotification);
    resized();
}

void PresetModel::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    updateTextColour();
}

void PresetModel::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        deleteButton.setVisible (selected && ! nameLabel.isBeingEdited());
    }
    updateTextColour();
}

void PresetModel::updateTextColour()
{
    const auto colour = highlighted ? juce::Colours::lightgrey : (selected ? juce::Colours::white : juce::Colours::grey);
    nameLabel.setColour (juce::Label::textColourId, colour);
}

void PresetModel::mouseEnter (const juce::MouseEvent&)
{
    owner->highlightPreset (this, true);
}

void PresetModel::mouseExit (const juce::MouseEvent&)
{
    if (! nameLabel.isBeingEdited())
        owner->highlightPreset (this, false);
}

void PresetModel::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();

    const auto shown = nameLabel.getText();
    const auto onX = e.eventComponent == &deleteButton || deleteButton.isParentOf (e.eventComponent);
    const auto first = owner->rowPressed ({ shown, deleteButton.isVisible(), onX }, e);
    const auto clicks = e.getNumberOfClicks();

    if (onX)
    {
        // Deleting asks nothing, so the X deletes only on a press aimed at it: one that begins
        // a run of clicks, or one whose run began with this X in sight. The first press of a
        // double click on an unselected row shows the X under the pointer; the second press is
        // still the row's.
        deleteArmed = clicks == 1 || (first.name == shown && first.deleteButtonShown);
        if (deleteArmed)
            return;
    }

    // A double click loads only a row both of its presses were on, showing the same preset:
    // the first press of one on the X deletes, and a press that selects a row may move
    // another under the pointer. Loading may close the page, and this row with it: nothing is
    // touched afterwards.
    if (clicks == 2)
    {
        if (first.name.isNotEmpty() && first.name == shown && ! first.onDeleteButton)
            owner->loadPreset (shown);
    }
    else if (clicks == 1)
    {
        if (! selected)
            owner->selectPreset (this);
        else
            startTimer (renameDelayMilliseconds);
    }
}

void PresetModel::timerCallback()
{
    stopTimer();
    nameLabel.setBounds (0, nameLabel.getY(), getWidth(), nameLabel.getHeight());
    nameLabel.showEditor();
    deleteButton.setVisible (false);
}

void PresetModel::labelTextChanged (juce::Label*)
{
    const auto newName = nameLabel.getText();
    juce::Component::SafePointer<PresetModel> self (this);

    if (newName.isNotEmpty())
    {
        // The rename refreshes the list first, so a refused name is back on screen already.
        if (! owner->renamePreset (this, newName) && self != nullptr)
            askInModernDialogue (this, "Preset already exists", "Please enter a unique preset name.", false);
    }
    else
    {
        askInModernDialogue (this, "Invalid preset name", "Please enter a valid preset name.", false);
        if (self != nullptr)
        {
            nameLabel.setText (storedName, juce::dontSendNotification);
            resized();
        }
    }

    if (self != nullptr && selected)
        deleteButton.setVisible (true);
}

void PresetModel::buttonClicked (juce::Button*, const juce::ModifierKeys&)
{
    if (! std::exchange (deleteArmed, false))
        return;
    // Deleting refreshes the list, which may delete this row.
    owner->deletePreset (nameLabel.getText());
}

void PresetModel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, 0.7f * (float) h));
    nameLabel.setFont (font);

    auto labelWidth = (int) std::ceil (font.getStringWidthFloat (nameLabel.getText())) + 22;
    auto x = (w - labelWidth) / 2;
    if (labelWidth > w - h)
    {
        const auto narrower = w - h - 22;
        x += (labelWidth - narrower) / 2;
        labelWidth = narrower;
    }

    nameLabel.setBounds (x, 0, labelWidth, h);
    deleteButton.setBounds (x + labelWidth, 0, h, h);
}

//==============================================================================
ModernPresetListModel::ModernPresetListModel (utility::FlexListBox* listToServe, LoadPresetComponent* owningPage,
                                              const ProductDefinition& productDefinition)
    : list (listToServe), page (owningPage), definition (productDefinition)
{
}

ModernPresetListModel::~ModernPresetListModel() = default;

juce::StringArray ModernPresetListModel::listNames() const
{
    juce::Array<juce::String> names;
    SaveRestore::listPresets (definition, names);
    return juce::StringArray (names);
}

int ModernPresetListModel::getNumRows()
{
    // Asked as the list updates its content: the rows show this reading of the folder until
    // the next update, so a file that comes or goes meanwhile changes no row under the user's
    // eyes, and the row picked loads (or renames) the preset it showed.
    shownNames = listNames();
    return shownNames.size();
}

PresetModel* ModernPresetListModel::getRowComponent (int row) const
{
    auto& viewport = list->getViewport();
    if (row < 0 || row >= viewport.getNumRowComponents())
        return nullptr;
    return dynamic_cast<PresetModel*> (viewport.getRowComponent (row)->getCustomComponent());
}

int ModernPresetListModel::rowNumberOf (PresetModel* row) const
{
    if (row == nullptr || row->getParentComponent() == nullptr)
        return -1;
    return list->getRowNumberOfComponent (row->getParentComponent());
}

void ModernPresetListModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int, int, bool rowIsHighlighted,
                                              bool rowIsExpanded)
{
    auto* row = getRowComponent (rowNumber);
    if (row == nullptr)
        return;

    row->setHighlighted (rowIsHighlighted);
    row->setSelected (rowIsExpanded);
    row->paint (g);
}

juce::Component* ModernPresetListModel::refreshComponentForRow (int rowNumber, bool rowIsHighlighted,
                                                                juce::Component* existing)
{
    const auto& names = shownNames;
    if (rowNumber < 0 || rowNumber >= names.size())
    {
        delete existing;
        return nullptr;
    }

    auto* row = dynamic_cast<PresetModel*> (existing);
    if (row != nullptr)
    {
        row->setStoredName (names[rowNumber]);
    }
    else
    {
        delete existing;
        row = new PresetModel (*this, names[rowNumber]);
    }

    if (row->isHighlighted() != rowIsHighlighted)
        row->setHighlighted (rowIsHighlighted);
    row->setSelected (list->isRowSelected (rowNumber));
    return row;
}

void ModernPresetListModel::returnKeyPressed (int lastRowSelected)
{
    // The name the row shows, as LOAD takes it: the folder may have changed since the rows
    // read it, and a fresh listing may hold another preset at this place. Loading closes the
    // page, and the list with it.
    if (auto* row = getRowComponent (lastRowSelected))
        loadPreset (row->getNameLabel().getText());
}

void ModernPresetListModel::highlightPreset (PresetModel* row, bool highlighted)
{
    if (row == nullptr || row->getParentComponent() == nullptr)
        return;

    const auto rowNumber = rowNumberOf (row);
    auto newHighlight = list->getHighlightedRow();
    if (highlighted)
        newHighlight = rowNumber;
    else if (newHighlight == rowNumber)
        newHighlight = -1;
    // Updates the rows whose highlight changed.
    list->setHighlightedRow (newHighlight);
}

void ModernPresetListModel::selectPreset (PresetModel* row)
{
    list->selectRowInternal (rowNumberOf (row));
    // The rows know their selection at once, not only once they are painted.
    for (int i = 0; i < list->getViewport().getNumRowComponents(); ++i)
        if (auto* other = getRowComponent (i))
            other->setSelected (list->isRowSelected (i));
}

void ModernPresetListModel::loadPreset (const juce::String& name)
{
    if (SaveRestore::presetExists (name, definition))
    {
        page->requestPreset (name);
        return;
    }
    // Its file went while the page showed it: nothing else is loaded in its place.
    list->updateContent();
    WriteFailures::tellPresetGone (name, ZoTypes::GUI_STYLE::Modern, list);
}

void ModernPresetListModel::deletePreset (const juce::String& name)
{
    const auto deleted = SaveRestore::deletePreset (name, definition);
    list->updateContent();
    if (deleted.failed())
    {
        WriteFailures::tell ("Preset not deleted", "Lyrel could not delete the preset's file:", deleted,
                             ZoTypes::GUI_STYLE::Modern, list);
        return;
    }
    // The row at this place now shows the next preset: left selected, its X would be under the
    // pointer, and the second click of a double click would delete that one too.
    selectPreset (nullptr);
    page->tellDeleted (name);
}

presetUiInterface::Press ModernPresetListModel::rowPressed (const Press& press, const juce::MouseEvent& e)
{
    // A press continues the run of the latest press on a row only as its next click: one
    // between them off the rows (the list's edge, an arrow) began a run the rows never saw.
    const auto clicks = e.getNumberOfClicks();
    const auto continues = clicks > 1 && clicks == latestClicks + 1
                        && e.eventTime - latestPressTime
                               < juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout());
    if (! continues)
        firstPress = clicks == 1 ? press : Press();
    latestClicks = clicks;
    latestPressTime = e.eventTime;
    return firstPress;
}

bool ModernPresetListModel::renamePreset (PresetModel* row, const juce::String& newName)
{
    if (row == nullptr || row->getParentComponent() == nullptr)
        return false;

    const auto rowNumber = rowNumberOf (row);
    const auto oldName = row->getStoredName();
    auto problem = juce::Result::ok();
    const auto renamed = SaveRestore::renamePreset (oldName, newName, definition, &problem);
    if (renamed)
        list->deselectRow (rowNumber);

    // Every row reads its name from the folder again, so a refused name reverts on screen.
    list->updateContent();
    if (renamed)
    {
        // The stored name, as the folder now lists it (a long one is cut).
        page->tellRenamed (oldName, newName.substring (0, SaveRestore::maximumFileNameLength));
        return true;
    }
    if (problem.failed())
    {
        WriteFailures::tell ("Preset not renamed", "Lyrel could not rename the preset's file:", problem,
                             ZoTypes::GUI_STYLE::Modern, list);
        return true; // told: the name itself was not refused
    }
    return false;
}
