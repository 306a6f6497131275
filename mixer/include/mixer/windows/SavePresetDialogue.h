#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/BrowseButton.h>
#include <mixer/gui/CancelButton.h>
#include <mixer/gui/LargeSaveButton.h>
#include <mixer/gui/TextEditorWithPlaceholder.h>

#include <functional>
#include <memory>

/** The content of the classic save-preset dialogue (400 x 300): Browse to save into any file,
    the preset's name ("Name" until the user types one; Return saves), Cancel and Save. It
    saves nothing itself: its listeners do. */
class SavePresetDialogueComponent : public juce::Component,
                                    public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void saveFileClicked() = 0;
        virtual void savePresetClicked() = 0;
        virtual void cancelClicked() = 0;
    };

    static constexpr const char* placeholderText = "Name";

    SavePresetDialogueComponent();
    ~SavePresetDialogueComponent() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The file chosen through Browse; empty until one was. */
    juce::String filePath;

    BrowseButton& getBrowseButton() noexcept { return browseButton; }
    TextEditorWithPlaceholder& getNameEditor() noexcept { return nameEditor; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    LargeSaveButton& getSaveButton() noexcept { return saveButton; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    void tellListeners (const std::function<void (Listener&)>&);

    juce::Array<Listener*> listeners;
    BrowseButton browseButton;
    TextEditorWithPlaceholder nameEditor;
    CancelButton cancelButton;
    LargeSaveButton saveButton;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialogueComponent)
};

/** The classic save-preset dialogue: runs its content in a modal dialog, checks the name,
    asks before replacing a stored preset of that name, and saves through a preset store
    made for each save. */
class SavePresetDialogue : public SavePresetDialogueComponent::Listener
{
public:
    SavePresetDialogue (MarquenInterface*, WindowContent*, const ProductDefinition&);
    ~SavePresetDialogue() override;

    /** Told the name of a preset just stored. */
    std::function<void (const juce::String&)> onPresetSaved;

    /** Builds the content and blocks in a modal dialog (its frame resizable) centred on
        `centreAround` until it is dismissed. The dialog goes, saving nothing, when
        `centreAround` (the window content) is deleted meanwhile. */
    void showModalDialogue (juce::Component* centreAround);

    SavePresetDialogueComponent* getContent() const noexcept { return content.get(); }

    void saveFileClicked() override;
    void savePresetClicked() override;
    void cancelClicked() override;

private:
    void endDialogue();
    /** Stores the preset; a preset that could not be written is told in a box, and false. */
    bool save (const juce::String& name);
    /** The window the dialog was opened over went meanwhile (its dialog with it): its
        interface may be gone too, so nothing is saved any more. */
    bool ownerIsGone() const noexcept { return hadOwner && owner == nullptr; }

    std::unique_ptr<SavePresetDialogueComponent> content;
    MarquenInterface* interface;
    WindowContent* windowContent;
    const ProductDefinition& product;
    juce::Component::SafePointer<juce::Component> owner;
    bool hadOwner = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialogue)
};
