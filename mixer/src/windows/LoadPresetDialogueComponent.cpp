/*
 * Lists the product's presets and lets the user load, rename or delete them, or browse for a
 * settings file. The list model holds the names as last read from the folder, and rows are labels
 * whose mouse clicks reach componentClicked through the relay. Clicks there select, rename or
 * load; the dialogue's buttons act on the selection. Results go out through tellListeners, and a
 * listener may destroy the dialogue during such a call, so code that goes on afterwards checks a
 * SafePointer first.
 */
#include <mixer/SaveRestore.h>
#include <mixer/gui/Artwork.h>
#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/ClassicDialogueStyle.h>
#include <mixer/windows/LoadPresetDialogueComponent.h>
#include <mixer/windows/WriteFailures.h>

PresetListModel::PresetListModel (juce::ListBox& list, LoadPresetDialogueComponent& ownerToTell,
                                  const ProductDefinition& definition)
    : listBox (list), owner (ownerToTell), product (definition)
{
    relay.addListener (this);
}

PresetListModel::~PresetListModel() = default;

juce::StringArray PresetListModel::getPresetNames() const
{
    juce::Array<juce::String> names;
    SaveRestore::listPresets (product, names);
    return juce::StringArray (names);
}

// The label's text comes first, as that is what the user sees. A row scrolled out of view has no
// component and falls back to the last reading; an index out of range gives an empty string.
juce::String PresetListModel::getShownName (int row) const
{
    if (auto* label = dynamic_cast<juce::Label*> (listBox.getComponentForRowNumber (row)))
        return label->getText();
    return shownNames[row];
}

int PresetListModel::getNumRows()
{
    // Asked as the list updates its content: the rows show this reading of the folder until
    // the next update (a click refreshes them all), so a file that comes or goes meanwhile
    // changes no row under the user's eyes.
    shownNames = getPresetNames();
    return shownNames.size();
}

void PresetListModel::paintListBoxItem (int, juce::Graphics& g, int, int, bool isRowSelected)
{
    if (isRowSelected)
        g.fillAll (juce::Colour (0xff808080));
}

// The list box hands over the existing component: it must be returned for reuse or deleted here,
// or it would leak.
juce::Component* PresetListModel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    const auto& names = shownNames;
    // The list also asks for rows past the end, which get no component.
    if (row < 0 || row >= names.size())
    {
        delete existing;
        return nullptr;
    }

    auto* label = dynamic_cast<juce::Label*> (existing);
    if (label == nullptr)
    {
        delete existing;
        label = new juce::Label ({}, names[row]);
        label->setFont (ClassicDialogueStyle::font (14.0f, false));
        // The relay also hears the name editor a rename opens inside the label.
        label->addMouseListener (&relay, true);
    }
    else if (! label->isBeingEdited())
    {
        // A label being edited is skipped, so a refresh doesn't overwrite what the user is typing.
        label->setText (names[row], juce::dontSendNotification);
    }

    label->setColour (juce::Label::backgroundColourId, isRowSelected ? juce::Colour (0xff808080)
                                                                     : juce::Colours::transparentBlack);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    if (! isRowSelected)
        label->setEditable (false, false, false);
    return label;
}

// Takes a row's label or something inside it, such as the open name editor, and gives the row
// number, or -1 if it belongs to no row. The list box knows its own row component, which is the
// label's parent, and not the label itself.
int PresetListModel::rowOf (juce::Component* component) const
{
    auto* label = dynamic_cast<juce::Label*> (component);
    if (label == nullptr && component != nullptr)
        label = component->findParentComponentOfClass<juce::Label>();
    if (label == nullptr || label->getParentComponent() == nullptr)
        return -1;
    return listBox.getRowNumberOfComponent (label->getParentComponent());
}

// Decides by modifiers, click count and selection, in that order. A modified click changes the
// selection, a double click loads, a single click on a selected row opens the rename editor, and
// on any other row it selects.
void PresetListModel::componentClicked (const juce::MouseEvent& e)
{
    const auto row = rowOf (e.eventComponent);
    if (row < 0)
        return;
    auto* label = dynamic_cast<juce::Label*> (listBox.getComponentForRowNumber (row));
    if (label == nullptr)
        return;

    const auto& mods = e.mods;
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
    {
        listBox.selectRowsBasedOnModifierKeys (row, mods, true);
        return;
    }

    if (e.getNumberOfClicks() >= 2)
    {
        // If the row was already selected, the first click of the pair opened the rename editor.
        // It is closed with its text discarded, so the label gives the preset's name again and no
        // rename takes place.
        label->hideEditor (true);
        label->setEditable (false, false, false);
        // Loading closes the dialogue, and a preset that went reads the list again: nothing of
        // this model is touched afterwards.
        owner.requestPreset (label->getText());
        return;
    }

    if (listBox.isRowSelected (row))
    {
        if (! label->isBeingEdited())
        {
            // Listens for the length of a rename; labelTextChanged takes the listener off again.
            label->addListener (this);
            label->showEditor();
        }
        return;
    }
    listBox.selectRow (row);
}

// Runs when a rename is accepted. The file is renamed first, then the list is read again, and the
// listeners or the user are told last.
void PresetListModel::labelTextChanged (juce::Label* label)
{
    const auto row = rowOf (label);
    const auto names = shownNames;
    auto problem = juce::Result::ok();
    juce::String renamedFrom, renamedTo;
    if (row >= 0 && row < names.size())
    {
        // The label already holds the new text, so the old name can just come from the last
        // reading.
        const auto oldName = names[row];
        const auto newName = label->getText();
        if (SaveRestore::renamePreset (oldName, newName, product, &problem))
        {
            renamedFrom = oldName;
            // The listeners get the name cut to the maximum length, not all that was typed.
            renamedTo = newName.substring (0, SaveRestore::maximumFileNameLength);
        }
        else
        {
            // Refused: the old name returns, without a notification that would start another
            // rename.
            label->setText (oldName, juce::dontSendNotification);
        }
        // Otherwise the next click on the row would open the editor again instead of selecting it.
        listBox.deselectRow (row);
    }
    label->removeListener (this);
    listBox.updateContent();
    listBox.repaint();

    // Last, with local copies of the names, since a listener may close the dialogue and this model
    // with it. A refusal that gives no problem is not reported; the old name is simply back.
    if (renamedFrom.isNotEmpty())
        owner.tellListeners ([&] (LoadPresetDialogueComponent::Listener& l) { l.presetRenamed (renamedFrom, renamedTo); });
    else if (problem.failed())
        WriteFailures::tell ("Preset not renamed", "Lyrel could not rename the preset's file:", problem,
                             ZoTypes::GUI_STYLE::Classic, &owner);
}

//==============================================================================
LoadPresetDialogueComponent::LoadPresetDialogueComponent (const ProductDefinition& definition)
    : juce::Component ("Load Preset Dialogue Component"),
      product (definition),
      browseButton ("Browse Button"),
      cancelButton ("Cancel Button"),
      okButton ("Ok Button"),
      deleteButton ("Delete Button")
{
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);
    okButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    addAndMakeVisible (okButton);

    // For deleting several presets at once; loading takes exactly one.
    presetList.setMultipleSelectionEnabled (true);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::textColourId, juce::Colours::white);
    addAndMakeVisible (presetList);

    deleteButton.addListener (this);
    addAndMakeVisible (deleteButton);

    background = artwork::get ("resource_LoadPresetDialogueComponent_loadPresetv2_800x1200_png");

    listModel = std::make_unique<PresetListModel> (presetList, *this, product);
    presetList.setModel (listModel.get());
    setSize (400, 600);
}

LoadPresetDialogueComponent::~LoadPresetDialogueComponent()
{
    // The list must let go of the model before the model is destroyed.
    presetList.setModel (nullptr);
    browseButton.removeListener (this);
    cancelButton.removeListener (this);
    deleteButton.removeListener (this);
}

void LoadPresetDialogueComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void LoadPresetDialogueComponent::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

// The check handed over turns true once a listener has destroyed this dialogue, so that the walk
// doesn't go on through its list.
void LoadPresetDialogueComponent::tellListeners (const std::function<void (Listener&)>& call)
{
    juce::Component::SafePointer<LoadPresetDialogueComponent> self (this);
    utility::callLastAddedFirst (listeners, call, [&self] { return self == nullptr; });
}

// True means the listeners were asked to load, and the dialogue may be gone by then; false means
// the file was missing and the user has been told.
bool LoadPresetDialogueComponent::requestPreset (const juce::String& name)
{
    if (SaveRestore::presetExists (name, product))
    {
        tellListeners ([&name] (Listener& l) { l.loadPreset (name); });
        return true;
    }
    // Its file went while the list showed it: nothing else is loaded in its place.
    presetList.updateContent();
    WriteFailures::tellPresetGone (name, ZoTypes::GUI_STYLE::Classic, this);
    return false;
}

void LoadPresetDialogueComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    if (background.isValid())
        g.drawImage (background, 0, 0, 400, 600, 0, 0, background.getWidth(), background.getHeight());
}

void LoadPresetDialogueComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    browseButton.setBounds (180, 62, 40, 45);
    cancelButton.setBounds (43, h - 84, 120, 60);
    okButton.setBounds (237, h - 84, 120, 60);
    presetList.setBounds (50, 152, 300, 328);
    // At a width of 400 it spans 180 to 220, between Cancel, which ends at 163, and OK, which
    // starts at 237.
    deleteButton.setBounds (juce::roundToInt (w / 2.0) - 20, h - 72, 40, 40);
}

void LoadPresetDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
    {
        // The dialogue may be destroyed while the file chooser is open.
        juce::Component::SafePointer<LoadPresetDialogueComponent> self (this);
        const auto file = FileChooserHelper::choose ("Load Settings", {}, {}, FileChooserHelper::Mode::openFile, this);
        if (file && self != nullptr)
            tellListeners ([&file] (Listener& l) { l.loadFile (*file); });
    }
    else if (button == &cancelButton)
    {
        tellListeners ([] (Listener& l) { l.done(); });
    }
    else if (button == &deleteButton)
    {
        deleteSelectedPresets();
    }
}

void LoadPresetDialogueComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button != &okButton)
        return;

    juce::Component::SafePointer<LoadPresetDialogueComponent> self (this);
    // With no row or several rows selected nothing is loaded, and OK just reports done.
    if (presetList.getNumSelectedRows() == 1)
    {
        // The dialogue stays open when the row's preset went, for the user to pick another.
        const auto loaded = requestPreset (listModel->getShownName (presetList.getSelectedRow()));
        // The null check comes first: after a load this object may no longer exist.
        if (self == nullptr || ! loaded)
            return;
        presetList.updateContent();
    }
    tellListeners ([] (Listener& l) { l.done(); });
}

// Deletes each selected preset in turn and carries on past a failure.
void LoadPresetDialogueComponent::deleteSelectedPresets()
{
    // The names first, as the rows show them (deleting reads the list again).
    juce::StringArray selected;
    const auto rows = presetList.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (const auto name = listModel->getShownName (rows[i]); name.isNotEmpty())
            selected.add (name);

    auto problem = juce::Result::ok();
    juce::Component::SafePointer<LoadPresetDialogueComponent> self (this);
    for (const auto& name : selected)
    {
        const auto deleted = SaveRestore::deletePreset (name, product);
        // The first failure is kept, for a single message after the loop.
        if (deleted.failed() && problem.wasOk())
            problem = deleted;
        // Row numbers shift with each deletion: without A, the list A, B, C has B in row 0. A
        // selection left standing would then mark another preset, so it is cleared; the loop
        // itself goes by name.
        presetList.updateContent();
        presetList.deselectAllRows();
        if (deleted.wasOk())
        {
            tellListeners ([&name] (Listener& l) { l.presetDeleted (name); });
            if (self == nullptr)
                return;
        }
    }
    if (problem.failed())
        WriteFailures::tell ("Preset not deleted", "Lyrel could not delete the preset's file:", problem,
                             ZoTypes::GUI_STYLE::Classic, this);
}
