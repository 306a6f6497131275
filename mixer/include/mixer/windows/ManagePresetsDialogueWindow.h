#pragma once

#include <mixer/SaveRestore.h>
#include <mixer/windows/LoadPresetDialogueComponent.h>

#include <functional>
#include <memory>

/** The classic load-preset dialogue: runs its content in a modal dialog and carries out what
    the content asks (load a stored preset, load a file) with its own preset store, closing
    the dialog afterwards. */
class ManagePresetsDialogueWindow : public LoadPresetDialogueComponent::Listener
{
public:
    ManagePresetsDialogueWindow (std::unique_ptr<SaveRestore>, const ProductDefinition&);
    ~ManagePresetsDialogueWindow() override;

    /** Told the name of a stored preset just loaded. */
    std::function<void (const juce::String&)> onPresetLoaded;
    /** Told the old and the new name of a stored preset just renamed. */
    std::function<void (const juce::String&, const juce::String&)> onPresetRenamed;
    /** Told the name of a stored preset just deleted. */
    std::function<void (const juce::String&)> onPresetDeleted;

    /** Builds a fresh content and blocks in a modal dialog centred on `centreAround` until the
        dialog is dismissed; every effect has happened by then. The dialog goes, loading
        nothing, when `centreAround` (the window content) is deleted meanwhile. */
    void showModalDialogue (juce::Component* centreAround);

    LoadPresetDialogueComponent* getContent() const noexcept { return content.get(); }

    void done() override;
    void loadFile (juce::File) override;
    void loadPreset (const juce::String&) override;
    void presetRenamed (const juce::String& oldName, const juce::String& newName) override;
    void presetDeleted (const juce::String& name) override;

private:
    void endDialogue();
    /** The window the dialog was opened over went meanwhile (its dialog with it): the preset
        store's interface may be gone too, so nothing is loaded any more. */
    bool ownerIsGone() const noexcept { return hadOwner && owner == nullptr; }

    std::unique_ptr<LoadPresetDialogueComponent> content;
    std::unique_ptr<SaveRestore> saveRestore;
    const ProductDefinition& product;
    juce::Component::SafePointer<juce::Component> owner;
    bool hadOwner = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagePresetsDialogueWindow)
};
