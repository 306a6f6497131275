/*
 * Runs the modal dialogue in which presets are loaded, renamed and deleted. The content component
 * reports each choice through listener calls made on this object. Loads go to the SaveRestore
 * object owned here and then end the dialogue, while renames and deletions are only passed on to
 * optional callbacks and leave it open.
 */
#include <mixer/windows/DialogueLaunch.h>
#include <mixer/windows/ManagePresetsDialogueWindow.h>
#include <mixer/windows/WriteFailures.h>

ManagePresetsDialogueWindow::ManagePresetsDialogueWindow (std::unique_ptr<SaveRestore> store,
                                                          const ProductDefinition& definition)
    : saveRestore (std::move (store)), product (definition)
{
}

ManagePresetsDialogueWindow::~ManagePresetsDialogueWindow()
{
    saveRestore.reset();
    content.reset();
}

void ManagePresetsDialogueWindow::showModalDialogue (juce::Component* centreAround)
{
    content = std::make_unique<LoadPresetDialogueComponent> (product);
    content->addListener (this);
    owner = centreAround;
    // A null owner is allowed. The flag records that case apart from the pointer itself.
    hadOwner = centreAround != nullptr;
    dialogue::runModal ({}, *content, centreAround);
}

void ManagePresetsDialogueWindow::endDialogue()
{
    if (content != nullptr)
        dialogue::finish (content->findParentComponentOfClass<juce::DialogWindow>(), 0);
}

void ManagePresetsDialogueWindow::done()
{
    endDialogue();
}

void ManagePresetsDialogueWindow::loadFile (juce::File file)
{
    // Once the owner is gone nothing is restored, and the dialogue is not ended from here.
    if (ownerIsGone())
        return;
    if (saveRestore != nullptr)
        if (const auto loaded = saveRestore->restoreFromFile (file); loaded.failed())
        {
            // The box runs a loop of its own, in which the window below may go.
            WriteFailures::tell ("Preset not loaded", "Lyrel could not read the file:", loaded, ZoTypes::GUI_STYLE::Classic,
                                 content.get());
            if (ownerIsGone())
                return;
        }
    endDialogue();
}

void ManagePresetsDialogueWindow::loadPreset (const juce::String& name)
{
    if (ownerIsGone())
        return;
    // Asked before the restore, so the answer describes the store as it was when the user chose. A
    // name that is not stored still goes to restorePreset, but raises no callback.
    const auto stored = SaveRestore::presetExists (name, product);
    if (saveRestore != nullptr)
        saveRestore->restorePreset (name);
    if (stored && onPresetLoaded)
        onPresetLoaded (name);
    endDialogue();
}

void ManagePresetsDialogueWindow::presetRenamed (const juce::String& oldName, const juce::String& newName)
{
    if (onPresetRenamed)
        onPresetRenamed (oldName, newName);
}

void ManagePresetsDialogueWindow::presetDeleted (const juce::String& name)
{
    if (onPresetDeleted)
        onPresetDeleted (name);
}
