#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/PresetPageMotion.h>
#include <mixer/gui/TextEditorWithPlaceholder.h>

#include <memory>

/** The page of the modern window on which the user names the current settings and stores
    them as a preset, or exports them to a file: the product image, two headings, the name
    editor, SAVE and a link to export. Its children slide up and fade in one after another
    when it becomes visible. The keyboard stays among its controls while it shows, and the
    one that has it is outlined. */
class SavePresetComponent : public juce::Component,
                            public ModifierKeyButton::Listener,
                            public juce::TextEditor::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void saveFile (juce::File file) = 0;
        virtual void savePreset (const juce::String& name) = 0;
    };

    static constexpr const char* placeholderText = "ENTER MIX NAME HERE";

    /** `currentPresetName` is proposed in the editor when it is not empty. */
    SavePresetComponent (const ProductDefinition& definition, const juce::String& currentPresetName);
    ~SavePresetComponent() override;

    /** Null and listeners already added are ignored. */
    void addListener (Listener* listener);

    /** Hands the typed name to the listeners (last added first); an empty name, or the
        placeholder still showing, gets the invalid-name message instead. The page may be
        gone when this returns. */
    void savePreset();

    void visibilityChanged() override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    /** Space presses the button that has the keyboard. */
    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    juce::Label& getFirstHeading() noexcept { return firstHeading; }
    juce::Label& getSecondHeading() noexcept { return secondHeading; }
    TextEditorWithPlaceholder& getNameEditor() noexcept { return nameEditor; }
    IlluminatedButton& getSaveButton() noexcept { return *saveButton; }
    IlluminatedButton& getExportButton() noexcept { return *exportButton; }
    juce::Drawable* getProductImage() const noexcept { return productImage.get(); }
    const PresetPageMotion& getMotion() const noexcept { return motion; }

private:
    void exportToFile();

    PresetPageMotion motion;
    juce::Label firstHeading;
    juce::Label secondHeading;
    TextEditorWithPlaceholder nameEditor;
    std::unique_ptr<IlluminatedButton> saveButton;
    std::unique_ptr<IlluminatedButton> exportButton;
    std::unique_ptr<juce::Drawable> productImage;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetComponent)
};
