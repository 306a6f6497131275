/*
 * Lets the user type a name and save a preset under it, or export the configuration to a file. The
 * page writes nothing itself: it checks the input and passes the name or the chosen file to its
 * listeners, last added first. Dialogues and listeners may delete the page, so each path checks
 * for that or touches nothing afterwards. Placement and fading are left to the motion object,
 * which resized() feeds with bounds and visibilityChanged() starts.
 */
#include "PresetDialogues.h"

#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/gui/utility/ListenerWalk.h>

SavePresetComponent::SavePresetComponent (const ProductDefinition& definition, const juce::String& currentPresetName)
    : nameEditor ("Name Editor", placeholderText),
      saveButton (presetpage::createMainButton ("SAVE")),
      exportButton (presetpage::createFileButton ("OR EXPORT MIXER CONFIGURATION TO FILE"))
{
    presetpage::setUpHeading (firstHeading, "SAVE Preset Heading1 Label", "SAVE MIXER");
    addAndMakeVisible (firstHeading);
    presetpage::setUpHeading (secondHeading, "SAVE Preset Heading2 Label", "CONFIGURATION");
    addAndMakeVisible (secondHeading);

    nameEditor.setMultiLine (false, true);
    nameEditor.setReadOnly (false);
    nameEditor.setScrollbarsShown (true);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    // Return and Escape stay with the editor, whose callbacks below save the preset or move the
    // focus.
    nameEditor.setEscapeAndReturnKeysConsumed (true);
    nameEditor.setJustification (juce::Justification::centred);
    // The field proposes the current name: a name typed after the field takes the focus, by a
    // click or by Tab, replaces it rather than landing inside it.
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setFont (juce::Font (22.0f));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey);
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::grey);
    nameEditor.applyFontToAllText (juce::Font (22.0f));
    nameEditor.applyColourToAllText (juce::Colours::white);
    nameEditor.setAlpha (0.0f);
    if (currentPresetName.isNotEmpty())
        nameEditor.setText (currentPresetName, true);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    saveButton->addListener (this);
    addAndMakeVisible (*saveButton);

    exportButton->addListener (this);
    addAndMakeVisible (*exportButton);

    productImage = presetpage::createProductImage (definition);
    if (productImage != nullptr)
        addAndMakeVisible (*productImage);

    // The order is binding: resized() sets bounds 2 and 3 for the editor and the save button, and
    // the shared layout functions use 0 and 1 for the headings and 4 for the file button.
    motion.setChildren ({ &firstHeading, &secondHeading, &nameEditor, saveButton.get(), exportButton.get() });
    motion.onChildrenAnimated = [this] { repaint(); };
    presetpage::keepKeyboardWithin (*this);
}

SavePresetComponent::~SavePresetComponent()
{
    listeners.clear();
    nameEditor.removeListener (this);
}

void SavePresetComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void SavePresetComponent::savePreset()
{
    // A copy, so the name stays valid for the listeners even if one of them deletes the page and
    // its editor.
    const auto name = nameEditor.getText();
    // While the editor is empty and unfocused it shows its placeholder as its text: that is
    // no name either, so no preset is ever written under the hint.
    const auto placeholderShows = name == nameEditor.getPlaceholder() && ! nameEditor.hasKeyboardFocus (true);
    if (name.isEmpty() || placeholderShows)
    {
        // Lives until the return, so the keyboard goes back to the page once the message has
        // closed.
        presetpage::KeyboardReturn keyboard (this, &nameEditor);
        askInModernDialogue (this, "Invalid preset name", "Please enter a valid preset name.", false);
        return;
    }

    // A listener may close the page: nothing is touched afterwards.
    juce::Component::SafePointer<SavePresetComponent> self (this);
    utility::callLastAddedFirst (listeners, [&name] (Listener& l) { l.savePreset (name); },
                                 [&self] { return self == nullptr; });
}

void SavePresetComponent::visibilityChanged()
{
    motion.pageVisibilityChanged (isVisible());
}

// Rows are taken from the top down, and the file row keeps to the bottom. On a page 540 high the
// top part ends at 190, the editor stands at 250, the save button at 350 and the export button at
// 480.
void SavePresetComponent::resized()
{
    auto layout = presetpage::layOutTop (getWidth(), getHeight(), productImage.get(), motion);

    const auto editorArea = layout.takeRow (160);
    motion.setShownBounds (2, { layout.centredX (300), layout.y + (editorArea - 40) / 2, 300, 40 });
    layout.y += editorArea;

    const auto saveRow = layout.takeRow (40);
    motion.setShownBounds (3, { layout.centredX (120), layout.y + (saveRow - 40) / 2, 120, 40 });
    layout.y += saveRow;

    presetpage::layOutFileRow (layout, 280, motion);
    // Must come last, as it applies the bounds set above.
    motion.placeChildren();
}

// The outline lies just outside its control, so it is drawn over the children, where a neighbour
// can't cover it.
void SavePresetComponent::paintOverChildren (juce::Graphics& g)
{
    presetpage::drawFocusOutline (g, *this);
}

void SavePresetComponent::childBoundsChanged (juce::Component*)
{
    // The outline follows its control as it slides in.
    repaint();
}

void SavePresetComponent::focusOfChildComponentChanged (FocusChangeType)
{
    // The page draws the outline, so it must repaint when the focus moves between its children.
    repaint();
}

bool SavePresetComponent::keyPressed (const juce::KeyPress& key)
{
    return presetpage::pressFocusedButton (key, *this);
}

void SavePresetComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == saveButton.get())
        savePreset();
    else if (button == exportButton.get())
        exportToFile();
}

void SavePresetComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    savePreset();
}

void SavePresetComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Leaves the typed name as it is and moves the focus to the save button, where a space then
    // saves.
    saveButton->grabKeyboardFocus();
}

void SavePresetComponent::exportToFile()
{
    // The chooser runs a nested message loop, in which the page may go with its window.
    juce::Component::SafePointer<SavePresetComponent> self (this);
    std::optional<juce::File> file;
    {
        // The inner block ends this object's life as soon as the chooser closes, so the focus is
        // restored before any listener can close the page.
        presetpage::KeyboardReturn keyboard (this, &nameEditor);
        file = FileChooserHelper::choose ("Save Settings", {}, {}, FileChooserHelper::Mode::saveFile, this);
    }
    // Stops if no file was chosen, or if the page was deleted while the chooser was open;
    // listeners is a member and would be gone too.
    if (! file || self == nullptr)
        return;
    utility::callLastAddedFirst (listeners, [&file] (Listener& l) { l.saveFile (*file); },
                                 [&self] { return self == nullptr; });
}
