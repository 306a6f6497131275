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

    // While a page shows, the keyboard stays on this layer: it never reaches the mixer under
    // it. The layer holds it while its page comes in; the page's controls have it afterwards.
    // The back button and the overlay are the mouse's (Escape does what the button does).
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    overlay.setMouseClickGrabsKeyboardFocus (false);
    overlay.getBackButton().setWantsKeyboardFocus (false);
    overlay.getBackButton().setMouseClickGrabsKeyboardFocus (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FileManagementComponent::~FileManagementComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Nothing of the layer takes the keyboard again as its pages go.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
    nameCallback = nullptr;
    onPresetRenamed = nullptr;
    onPresetDeleted = nullptr;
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
    pendingName.clear();
    pageKeyboard = nullptr;
}

void FileManagementComponent::takeKeyboard (bool layerHadIt)
{
    auto* focused = getCurrentlyFocusedComponent();
    if (! layerHadIt)
    {
        if (focused == this || isParentOf (focused))
            return;
        // A window the user is not working in keeps its keyboard as it is.
        auto* peer = getPeer();
        if (focused == nullptr && (peer == nullptr || ! peer->isFocused()))
            return;
        keyboardBefore = focused;
    }
    grabKeyboardFocus();
}

void FileManagementComponent::giveKeyboardBack (bool layerHadIt)
{
    auto before = keyboardBefore;
    keyboardBefore = nullptr;
    // A page takes the keyboard with it as it goes; a window the user left meanwhile keeps
    // what it has.
    if (! layerHadIt || (getCurrentlyFocusedComponent() != nullptr && ! hasKeyboardFocus (true)))
        return;
    // Without a control that had it, the window has it, as when the window comes to the front.
    auto* window = getTopLevelComponent();
    if (before != nullptr && before->isShowing() && ! isParentOf (before))
        before->grabKeyboardFocus();
    else if (window != nullptr && window != this && window->getWantsKeyboardFocus())
        window->grabKeyboardFocus();
    else
        giveAwayKeyboardFocus();
}

juce::Component* FileManagementComponent::getFirstControl() const
{
    if (mode == savePage && savePresetComponent != nullptr && savePresetComponent->isVisible())
        return &savePresetComponent->getNameEditor();
    if (mode == loadPage && loadPresetComponent != nullptr && loadPresetComponent->isVisible())
        return &loadPresetComponent->getPresetList();
    return nullptr;
}

void FileManagementComponent::showLoadPresetUI()
{
    const auto hadKeyboard = hasKeyboardFocus (true);
    coverParent (loadPage);
    savePresetComponent.reset();
    setVisible (true);
    takeKeyboard (hadKeyboard);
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
    // Asked for again while it shows (Ctrl+S on the page): the page stays as the user has it,
    // and so does the keyboard; a page made anew here came in with the keyboard nowhere.
    if (mode == savePage && savePresetComponent != nullptr && savePresetComponent->isVisible())
    {
        passKeyboardToPage();
        return;
    }

    const auto hadKeyboard = hasKeyboardFocus (true);
    coverParent (savePage);
    loadPresetComponent.reset();
    setVisible (true);
    takeKeyboard (hadKeyboard);
    overlay.setActive (true);

    savePresetComponent.reset();
    savePresetComponent = std::make_unique<SavePresetComponent> (productDefinition, currentPresetName);
    savePresetComponent->setBounds (pageBounds);
    savePresetComponent->addListener (this);
    addChildComponent (*savePresetComponent);
}

void FileManagementComponent::revealPage (bool overlayActive)
{
    if (! overlayActive)
    {
        setVisible (false);
        return;
    }

    if (mode == savePage && savePresetComponent != nullptr)
        savePresetComponent->setVisible (true);
    else if (mode == loadPage && loadPresetComponent != nullptr)
        loadPresetComponent->setVisible (true);

    // The page's first control takes the keyboard from the layer (the page itself never has
    // it): the name field, whose name is then selected whole, or the list.
    if (hasKeyboardFocus (false))
        passKeyboardToPage();
}

void FileManagementComponent::passKeyboardToPage()
{
    auto* control = pageKeyboard != nullptr && pageKeyboard->isShowing() ? pageKeyboard.getComponent() : getFirstControl();
    if (control == nullptr)
        return;
    control->grabKeyboardFocus();
    // What was typed while the page came in is the name: it replaces the proposed one, as
    // typing into the field does once it has taken the keyboard.
    if (mode == savePage && pendingName.isNotEmpty() && control == getSavePageField() && control->hasKeyboardFocus (false))
    {
        savePresetComponent->getNameEditor().setText (pendingName, true);
        pendingName.clear();
    }
}

void FileManagementComponent::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr || mode == noPage || ! isShowing())
        return;
    if (focused == this || isParentOf (focused))
    {
        if (focused != this)
            pageKeyboard = focused;
        // The page outlines the control with the keyboard just outside it, where the control's
        // own repaint does not reach; the page learns of a move only between it and elsewhere.
        if (mode == savePage && savePresetComponent != nullptr)
            savePresetComponent->repaint();
        else if (mode == loadPage && loadPresetComponent != nullptr)
            loadPresetComponent->repaint();
        return;
    }
    // Other windows (a box the page opened, another program's) keep their keyboard.
    if (focused->getTopLevelComponent() != getTopLevelComponent())
        return;

    if (getFirstControl() != nullptr)
        passKeyboardToPage();
    else
        grabKeyboardFocus();
}

void FileManagementComponent::focusGained (FocusChangeType)
{
    // The window comes back to the front with the layer's keyboard: the page has it.
    passKeyboardToPage();
}

void FileManagementComponent::closePages()
{
    const auto hadKeyboard = hasKeyboardFocus (true);
    loadPresetComponent.reset();
    savePresetComponent.reset();
    mode = noPage;
    pendingName.clear();
    giveKeyboardBack (hadKeyboard);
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
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        closePages();
        return true;
    }

    // Keys that reach the layer itself come while its page comes in: Tab would leave for the
    // mixer, and what is typed for the save page is the name.
    if (! hasKeyboardFocus (false))
        return false;
    if (key.isKeyCode (juce::KeyPress::tabKey))
        return true;
    const auto typed = key.getTextCharacter();
    if (mode == savePage && typed >= ' ' && ! key.getModifiers().isCommandDown() && ! key.getModifiers().isCtrlDown()
        && ! key.getModifiers().isAltDown())
    {
        pendingName << juce::String::charToString (typed);
        return true;
    }
    return false;
}

void FileManagementComponent::loadFile (juce::File file)
{
    if (const auto loaded = saveRestore.restoreFromFile (file); loaded.failed())
    {
        WriteFailures::tell ("Preset not loaded", "Lyrel could not read the file:", loaded, ZoTypes::GUI_STYLE::Modern, this);
        return;
    }
    currentPresetName = file.getFileNameWithoutExtension();
}

void FileManagementComponent::loadPreset (const juce::String& name)
{
    currentPresetName = name;
    saveRestore.restorePreset (name);
    nameCallback (name);
}

juce::Component* FileManagementComponent::getSavePageField() const
{
    return savePresetComponent != nullptr ? &savePresetComponent->getNameEditor() : nullptr;
}

void FileManagementComponent::saveFile (juce::File file)
{
    if (const auto saved = saveRestore.saveToFile (file, {}); saved.failed())
    {
        const presetpage::KeyboardReturn keyboard (savePresetComponent.get(), getSavePageField());
        WriteFailures::tell ("Preset not saved", "Lyrel could not write the file:", saved, ZoTypes::GUI_STYLE::Modern, this);
    }
}

void FileManagementComponent::savePreset (const juce::String& name)
{
    // The question runs a nested message loop, in which the window (and this layer with it)
    // may go: unplugged, hidden, or left for the interface's own monitor mode.
    juce::Component::SafePointer<FileManagementComponent> self (this);
    if (SaveRestore::presetExists (name, productDefinition))
    {
        const presetpage::KeyboardReturn keyboard (savePresetComponent.get(), getSavePageField());
        if (! askInModernDialogue (this, "Preset already exists", "Click OK to replace", true) || self == nullptr)
            return;
    }

    // The window names a preset only once its file is there; a save that failed says why and
    // leaves the page open for another try.
    if (const auto saved = saveRestore.savePreset (name); saved.failed())
    {
        const presetpage::KeyboardReturn keyboard (savePresetComponent.get(), getSavePageField());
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

void FileManagementComponent::presetDeleted (const juce::String& name)
{
    if (name == currentPresetName)
        currentPresetName.clear();
    if (onPresetDeleted != nullptr)
        onPresetDeleted (name);
}
