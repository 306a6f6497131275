#pragma once

#include <mixer/ProductDefinition.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/PresetPageMotion.h>
#include <mixer/gui/utility/FlexListBox.h>

#include <functional>
#include <memory>

class ModernPresetListModel;

/** The page of the modern window on which the user picks a stored preset or a preset file to
    load: the product image, two headings, the list of stored presets, LOAD and a link to load
    from a file. Its children slide up and fade in one after another when it becomes visible.
    The keyboard stays among its controls while it shows, and the one that has it is
    outlined. The owner listens to it and closes it through the close callback. */
class LoadPresetComponent : public juce::Component, public ModifierKeyButton::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void loadFile (juce::File file) = 0;
        virtual void loadPreset (const juce::String& name) = 0;
        /** A stored preset took another name on this page. */
        virtual void presetRenamed (const juce::String& /*oldName*/, const juce::String& /*newName*/) {}
        /** A stored preset was deleted on this page. */
        virtual void presetDeleted (const juce::String& /*name*/) {}
    };

    explicit LoadPresetComponent (const ProductDefinition& definition);
    ~LoadPresetComponent() override;

    /** Null and listeners already added are ignored. */
    void addListener (Listener* listener);
    const juce::Array<Listener*>& getListeners() const noexcept { return listeners; }

    /** Closes the page; called after a preset or a file was chosen. May delete the page. */
    std::function<void()> closeCallback;

    /** Tells the listeners (last added first) to load the preset, then closes the page. The
        page may be gone when this returns. */
    void requestPreset (const juce::String& name);
    /** Tells the listeners (last added first) that a stored preset was renamed. */
    void tellRenamed (const juce::String& oldName, const juce::String& newName);
    /** Tells the listeners (last added first) that a stored preset was deleted. */
    void tellDeleted (const juce::String& name);

    void visibilityChanged() override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    /** Space presses the button that has the keyboard. */
    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers) override;

    juce::Label& getFirstHeading() noexcept { return firstHeading; }
    juce::Label& getSecondHeading() noexcept { return secondHeading; }
    utility::FlexListBox& getPresetList() noexcept { return presetList; }
    IlluminatedButton& getLoadButton() noexcept { return *loadButton; }
    IlluminatedButton& getFileButton() noexcept { return *fileButton; }
    juce::Drawable* getProductImage() const noexcept { return productImage.get(); }
    ModernPresetListModel& getListModel() noexcept { return *listModel; }
    const PresetPageMotion& getMotion() const noexcept { return motion; }

private:
    void loadSelectedPreset();
    void loadFromFile();
    void closePage();

    PresetPageMotion motion;
    juce::Label firstHeading;
    juce::Label secondHeading;
    utility::FlexListBox presetList;
    std::unique_ptr<IlluminatedButton> loadButton;
    std::unique_ptr<IlluminatedButton> fileButton;
    std::unique_ptr<juce::Drawable> productImage;
    std::unique_ptr<ModernPresetListModel> listModel;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadPresetComponent)
};
