#pragma once

#include <mixer/SaveRestore.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/OverlayComponent.h>
#include <mixer/gui/SavePresetComponent.h>

#include <functional>
#include <memory>

class MarquenInterface;
class WindowContent;

/** The layer of the modern mixer window that hosts the preset pages. It lies over the whole
    window content, covers it with a fading overlay, shows one page at a time below a band of
    50 pixels at the top, and turns the pages' requests into preset operations. It remembers
    the name of the current preset and tells its owner (who shows it in the window title)
    after a preset was loaded by name or saved, and when a stored preset was renamed.

    The owner keeps it as a hidden child of the window content and calls showLoadPresetUI()
    or showSavePresetUI(); the component shows itself and hides again when the page closes.
    While it shows, the keyboard stays with it and its page, and goes back to where it was when
    the pages close. */
class FileManagementComponent : public juce::Component,
                                public LoadPresetComponent::Listener,
                                public SavePresetComponent::Listener,
                                private juce::FocusChangeListener
{
public:
    using NameCallback = std::function<void (const juce::String&)>;
    using RenameCallback = std::function<void (const juce::String& oldName, const juce::String& newName)>;

    enum Mode
    {
        noPage = 0,
        loadPage = 1,
        savePage = 2
    };

    /** `windowContent` is the content the overlay covers (when it is a component) and the one
        that receives the "gui" settings of restored presets; `nameCallback` must not be empty. */
    FileManagementComponent (MarquenInterface* interface, WindowContent* windowContent, NameCallback nameCallback);
    ~FileManagementComponent() override;

    /** Covers the parent, fades the overlay in and opens the load page once it has. */
    void showLoadPresetUI();
    /** The same with the save page, which proposes the current preset name. */
    void showSavePresetUI();

    /** Deletes the pages and fades the overlay out; the component hides when it has. */
    void closePages();

    /** Told when a stored preset was renamed on the load page. */
    RenameCallback onPresetRenamed;
    /** Told when a stored preset was deleted on the load page. */
    NameCallback onPresetDeleted;

    int getMode() const noexcept { return mode; }
    const juce::String& getCurrentPresetName() const noexcept { return currentPresetName; }
    /** Where a page goes: below the band. */
    juce::Rectangle<int> getPageBounds() const noexcept { return pageBounds; }

    OverlayComponent& getOverlay() noexcept { return overlay; }
    /** The open pages; null when not open. */
    LoadPresetComponent* getLoadPage() const noexcept { return loadPresetComponent.get(); }
    SavePresetComponent* getSavePage() const noexcept { return savePresetComponent.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;

    // The pages' requests.
    void loadFile (juce::File file) override;
    void loadPreset (const juce::String& name) override;
    /** The current preset follows its rename, and so does the owner (onPresetRenamed). */
    void presetRenamed (const juce::String& oldName, const juce::String& newName) override;
    /** A deleted current preset is no longer proposed, and the owner is told (onPresetDeleted). */
    void presetDeleted (const juce::String& name) override;
    /** A file that could not be written is told in a box. */
    void saveFile (juce::File file) override;
    /** Asks before replacing a stored preset of the name; a preset whose file could not be
        written is told in a box, and neither the current name nor the owner changes. */
    void savePreset (const juce::String& name) override;

private:
    /** Called when the overlay's fade has ended. */
    void revealPage (bool overlayActive);
    /** Sets the component over the parent, shows it and starts the overlay's fade-in. */
    void coverParent (Mode newMode);
    /** Takes the keyboard from the window, remembering who had it; `layerHadIt`: it was on
        this layer (on the page just replaced), and who had it before stays remembered. */
    void takeKeyboard (bool layerHadIt);
    /** Gives the keyboard back to who had it before the pages, when this layer had it. */
    void giveKeyboardBack (bool layerHadIt);
    /** The control of the shown page that takes the keyboard first; null while none shows. */
    juce::Component* getFirstControl() const;
    /** The save page's name field; null without a save page. */
    juce::Component* getSavePageField() const;
    /** Gives the keyboard to the shown page's control that had it last, else to its first
        one; the name typed while the save page came in goes into its field. */
    void passKeyboardToPage();
    /** The keyboard came to another part of this window while a page shows (the window came
        back to the front after a box, say, and gave it to what had it before the page): the
        page takes it back. */
    void globalFocusChanged (juce::Component* focused) override;

    const ProductDefinition& productDefinition;
    SaveRestore saveRestore;
    OverlayComponent overlay;
    std::unique_ptr<SavePresetComponent> savePresetComponent;
    std::unique_ptr<LoadPresetComponent> loadPresetComponent;
    juce::Rectangle<int> pageBounds;
    int mode = noPage;
    juce::String currentPresetName;
    NameCallback nameCallback;
    /** Typed for the save page while it comes in. */
    juce::String pendingName;
    juce::Component::SafePointer<juce::Component> keyboardBefore;
    /** The page's control that had the keyboard last. */
    juce::Component::SafePointer<juce::Component> pageKeyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagementComponent)
};
