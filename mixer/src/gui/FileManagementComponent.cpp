#include "PresetDialogues.h"

#include <mixer/MarquenInterface.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/FileManagementComponent.h>
#include <mixer/windows/WriteFailures.h>

FileManagementComponent::FileManagementComponent (MarquenInterface* interface, WindowContent* windowContent,
                                                  NameCallback callback)
    : productDefinition (interface->getDefinition()),
      saveRestore (interface, windowContent, productDefinition),
      overlay (dynamic_cast<juce::Component*> (windowContent)),
      nameCallback (std::move (callback))
{
    jassert (nameCallback != nullptr);
    setName ("File Management Component");

    overlay.onBackClicked = [this] { closePages(); };
    overlay.onFadeFinished = [this] (bool active) { revealPage (active); };
    addAndMakeVisible (overlay);
    setOpaque (true);
}

FileManagementComponent::~FileManagementComponent()
{
    nameCallback = nullptr;
    onPresetRenamed = nullptr;
    currentPresetName.clear();
    loadPresetComponent.reset();
    savePresetComponent.reset();
    overlay.onBackClicked = nullptr;
    overlay.onFadeFinished = nullptr;
}

void FileManagementComponent::coverParent (Mode newMode)
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
    // Over whatever the content added after this layer.
    toFront (false);
    mode = newMode;
}

void FileManagementComponent::showLoadPresetUI()
{
    coverParent (loadPage);
    savePresetComponent.reset();
    setVisible (true);
    overlay.setActive (true);

    loadPresetComponent.reset();
    loadPresetComponent = std::make_unique<LoadPresetComponent> (productDefinition);
    loadPresetComponent->closeCallback = [this] { closePages(); };
    loadPresetComponent->setBounds (pageBounds);
    loadPresetComponent->addListener (this);
    addChildComponent (*loadPresetComponent);
}

void FileManagementComponent::showSavePresetUI()
{
    coverParent (savePage);
    loadPresetComponent.reset();
    setVisible (true);
    overlay.setActive (true);

    savePresetComponent.reset();
    savePresetComponent = std::make_unique<SavePresetComponent> (productDefinition, currentPresetName);
    savePresetComponent->setBounds (pageBounds);
    savePresetComponent->addListener (this);
    savePresetComponent->setWantsKeyboardFocus (true);
    addChildComponent (*savePresetComponent);
}

void FileManagementComponent::revealPage (bool overlayActive)
{
    if (! overlayActive)
    {
        setVisible (false);
        return;
    }

    juce::Component* page = nullptr;
    if (mode == savePage)
        page = savePresetComponent.get();
    else if (mode == loadPage)
        page = loadPresetComponent.get();

    if (page != nullptr)
    {
        page->setVisible (true);
        page->grabKeyboardFocus();
    }
}

void FileManagementComponent::closePages()
{
    loadPresetComponent.reset();
    savePresetComponent.reset();
    mode = noPage;
    // Also restarts the fade when the overlay is already fading out: its end hides this.
    overlay.setActive (false);
}

void FileManagementComponent::resized()
{
    overlay.setBounds (getLocalBounds());
    const auto band = juce::jmin (getHeight(), 50);
    pageBounds = { 0, band, getWidth(), getHeight() - band };
    if (savePresetComponent != nullptr)
        savePresetComponent->setBounds (pageBounds);
    if (loadPresetComponent != nullptr)
        loadPresetComponent->setBounds (pageBounds);
}

void FileManagementComponent::paint (juce::Graphics&)
{
}

bool FileManagementComponent::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;
    closePages();
    return true;
}

void FileManagementComponent::loadFile (juce::File file)
{
    currentPresetName = file.getFileNameWithoutExtension();
    saveRestore.restoreFromFile (file);
}

void FileManagementComponent::loadPreset (const juce::String& name)
{
    currentPresetName = name;
    saveRestore.restorePreset (name);
    nameCallback (name);
}

void FileManagementComponent::saveFile (juce::File file)
{
    if (const auto saved = saveRestore.saveToFile (file, {}); saved.failed())
        WriteFailures::tell ("Preset not saved", "Lyrel could not write the file:", saved, ZoTypes::GUI_STYLE::Modern, this);
}

void FileManagementComponent::savePreset (const juce::String& name)
{
    // The question runs a nested message loop, in which the window (and this layer with it)
    // may go: unplugged, hidden, or left for the interface's own monitor mode.
    juce::Component::SafePointer<FileManagementComponent> self (this);
    if (SaveRestore::presetExists (name, productDefinition)
        && (! askInModernDialogue (this, "Preset already exists", "Click OK to replace", true) || self == nullptr))
        return;

    // The window names a preset only once its file is there; a save that failed says why and
    // leaves the page open for another try.
    if (const auto saved = saveRestore.savePreset (name); saved.failed())
    {
        WriteFailures::tell ("Preset not saved", "Lyrel could not write the preset's file:", saved,
                             ZoTypes::GUI_STYLE::Modern, this);
        return;
    }
    currentPresetName = name;
    nameCallback (name);
    closePages();
}

void FileManagementComponent::presetRenamed (const juce::String& oldName, const juce::String& newName)
{
    if (oldName == currentPresetName)
        currentPresetName = newName;
    if (onPresetRenamed != nullptr)
        onPresetRenamed (oldName, newName);
}
