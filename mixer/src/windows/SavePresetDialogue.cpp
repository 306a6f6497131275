/*
 * Lets the user save the current settings as a named preset or to a file of their choice. The
 * component holds the controls and turns clicks and the Return key into listener calls;
 * SavePresetDialogue is that listener, saves through SaveRestore and closes the dialogue on
 * success. showModalDialogue() builds a new component and records the owner before it starts the
 * dialogue, because the callbacks rely on both. File choosers and questions let other events run,
 * so the code checks that the component or the owner still exists before it goes on.
 */
#include <mixer/SaveRestore.h>
#include <mixer/gui/Artwork.h>
#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/DialogueLaunch.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/SavePresetDialogue.h>
#include <mixer/windows/WriteFailures.h>

SavePresetDialogueComponent::SavePresetDialogueComponent()
    : juce::Component ("Save Preset Dialogue Component"),
      browseButton ("Browse Button"),
      nameEditor ("Name Editor", placeholderText),
      cancelButton ("Cancel Button"),
      saveButton ("Save Button")
{
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);

    nameEditor.setMultiLine (false, false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setScrollbarsShown (true);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    // The fill and the outlines are transparent, so that the background picture shows through the
    // editor.
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey);
    nameEditor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::grey);
    // Setting the text colour affects only text entered later; this recolours what the editor
    // already holds.
    nameEditor.applyColourToAllText (juce::Colours::white);
    // Return and Escape go on to this content, which saves or lets the dialog close.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (nameEditor);

    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);
    saveButton.addListener (this);
    addAndMakeVisible (saveButton);

    background = artwork::get ("resource_SavePresetDialogueComponent_savePreset_800x600_png");
    setSize (400, 300);
}

SavePresetDialogueComponent::~SavePresetDialogueComponent()
{
    browseButton.removeListener (this);
    cancelButton.removeListener (this);
    saveButton.removeListener (this);
}

void SavePresetDialogueComponent::addListener (Listener* listener)
{
    // A null or repeated listener is ignored, so one listener hears a click only once.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void SavePresetDialogueComponent::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void SavePresetDialogueComponent::tellListeners (const std::function<void (Listener&)>& call)
{
    // A listener may cause this component to be deleted. The pointer then becomes null, and the
    // test given to the walk reports it, so that `listeners` is not touched afterwards.
    juce::Component::SafePointer<SavePresetDialogueComponent> self (this);
    utility::callLastAddedFirst (listeners, call, [&self] { return self == nullptr; });
}

void SavePresetDialogueComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    // The whole picture is scaled to 400 by 300, whatever its own size. Without a valid picture
    // the white fill remains.
    if (background.isValid())
        g.drawImage (background, 0, 0, 400, 300, 0, 0, background.getWidth(), background.getHeight());
}

bool SavePresetDialogueComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Return saves. Other keys, Escape among them, return false and go on to the
    // parent.
    if (key.getKeyCode() == juce::KeyPress::returnKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        // The click is posted and not run here, so saving starts after the key press has been
        // dealt with.
        saveButton.triggerClick();
        return true;
    }
    return false;
}

void SavePresetDialogueComponent::resized()
{
    const auto h = getHeight();
    // The positions match the places in the 400 by 300 picture. Only the lower buttons follow the
    // height: at 300 they start at y = 216.
    browseButton.setBounds (180, 62, 40, 45);
    nameEditor.setBounds (56, 153, 288, 24);
    cancelButton.setBounds (43, h - 84, 120, 60);
    saveButton.setBounds (237, h - 84, 120, 60);
}

void SavePresetDialogueComponent::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
    {
        juce::Component::SafePointer<SavePresetDialogueComponent> self (this);
        const auto file = FileChooserHelper::choose ("Save Settings", {}, {}, FileChooserHelper::Mode::saveFile, this);
        // No file means the user cancelled. The component may also have been deleted while the
        // chooser was open, and then no member may be touched.
        if (! file || self == nullptr)
            return;
        // Stored before the listeners are told, because saveFileClicked() reads the path from
        // here.
        filePath = file->getFullPathName();
        tellListeners ([] (Listener& l) { l.saveFileClicked(); });
    }
    else if (button == &cancelButton)
    {
        tellListeners ([] (Listener& l) { l.cancelClicked(); });
    }
    else if (button == &saveButton)
    {
        tellListeners ([] (Listener& l) { l.savePresetClicked(); });
    }
}

//==============================================================================
namespace
{
/** A classic message without a sign; true when OK was clicked. */
bool askInClassicDialogue (juce::Component* centreAround, const juce::String& title, const juce::String& message,
                           bool withCancel)
{
    // Both texts are translated here, so callers pass them untranslated.
    GenericDialogueWindow dialogue (juce::translate (title), juce::translate (message), ZoTypes::GUI_STYLE::Classic, 0);
    dialogue.showCancelButton = withCancel;
    return dialogue.showModalDialogue (centreAround) == 1;
}
} // namespace

SavePresetDialogue::SavePresetDialogue (MarquenInterface* interfaceToUse, WindowContent* contentToUse,
                                        const ProductDefinition& definition)
    : interface (interfaceToUse), windowContent (contentToUse), product (definition)
{
}

SavePresetDialogue::~SavePresetDialogue()
{
    content.reset();
}

void SavePresetDialogue::showModalDialogue (juce::Component* centreAround)
{
    // A new component for each showing starts with an empty path and no listeners from last time.
    content = std::make_unique<SavePresetDialogueComponent>();
    content->getBrowseButton().setButtonText ("new button");
    content->getCancelButton().setButtonText ("Cancel");
    content->getSaveButton().setButtonText ("Save");
    content->addListener (this);
    owner = centreAround;
    // Tells a dialogue that was started without an owner from one whose owner has since gone.
    hadOwner = centreAround != nullptr;
    dialogue::runModal ({}, *content, centreAround, true);
}

void SavePresetDialogue::endDialogue()
{
    // This ends the window only. The component stays until the next showing or the destructor.
    if (content != nullptr)
        dialogue::finish (content->findParentComponentOfClass<juce::DialogWindow>(), 0);
}

// Returns true only if the preset was written. A failure is reported to the user here, so the
// caller need not do so, and onPresetSaved is called for successes alone.
bool SavePresetDialogue::save (const juce::String& name)
{
    SaveRestore saveRestore (interface, windowContent, product);
    const auto saved = saveRestore.savePreset (name);
    if (saved.failed())
    {
        WriteFailures::tell ("Preset not saved", "Lyrel could not write the preset's file:", saved,
                             ZoTypes::GUI_STYLE::Classic, content.get());
        return false;
    }
    if (onPresetSaved)
        onPresetSaved (name);
    return true;
}

void SavePresetDialogue::saveFileClicked()
{
    if (content == nullptr || ownerIsGone())
        return;
    SaveRestore saveRestore (interface, windowContent, product);
    const auto saved = saveRestore.saveToFile (juce::File (content->filePath), {});
    if (saved.failed())
    {
        // The dialogue stays for another place or a stored preset.
        WriteFailures::tell ("Preset not saved", "Lyrel could not write the file:", saved, ZoTypes::GUI_STYLE::Classic,
                             content.get());
        return;
    }
    endDialogue();
}

void SavePresetDialogue::savePresetClicked()
{
    if (content == nullptr || ownerIsGone())
        return;
    const auto name = content->getNameEditor().getText();
    // The untouched placeholder counts as no name, so a preset cannot be given exactly that text
    // as its name.
    if (name.isEmpty() || name == SavePresetDialogueComponent::placeholderText)
    {
        askInClassicDialogue (content.get(), "Warning // Invalid name", "Please specify a preset name", false);
        return;
    }

    if (SaveRestore::presetExists (name, product))
    {
        // Refusing the question leaves the dialogue open with the typed name. After a yes the
        // owner is checked again, because it may have gone while the question was open.
        if (! askInClassicDialogue (content.get(), "Warning // Preset file already exists",
                                    "Preset already exists.\nDo you want to replace?", true)
            || ownerIsGone())
            return;
    }
    // A preset that could not be written keeps the dialogue open for another try.
    if (save (name) && ! ownerIsGone())
        endDialogue();
}

void SavePresetDialogue::cancelClicked()
{
    // Closes without a question, even when a name has been typed.
    endDialogue();
}
