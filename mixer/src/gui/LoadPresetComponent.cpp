/*
 * A page for loading a mixer configuration, either from a list of presets or from a file. Button
 * clicks lead to the list model or the file chooser; the chosen preset or file is then announced
 * to the listeners, and the page closes through its callback. A listener may delete the page while
 * being told, so each announcement watches a SafePointer and touches no member once that is null.
 * The motion member holds the final bounds of the animated children, and resized supplies them.
 */
#include <mixer/gui/FileChooserHelper.h>
#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/utility/FlexRowComponent.h>
#include <mixer/gui/utility/ListenerWalk.h>

LoadPresetComponent::LoadPresetComponent (const ProductDefinition& definition)
    : presetList ("Load Preset List", nullptr),
      loadButton (presetpage::createMainButton ("LOAD")),
      fileButton (presetpage::createFileButton ("OR LOAD FROM FILE"))
{
    presetpage::setUpHeading (firstHeading, "Load Preset Heading1 Label", "LOAD MIXER");
    addAndMakeVisible (firstHeading);
    presetpage::setUpHeading (secondHeading, "Load Preset Heading2 Label", "CONFIGURATION");
    addAndMakeVisible (secondHeading);

    loadButton->addListener (this);
    addAndMakeVisible (*loadButton);

    // Starts invisible, as one of the children handed to motion below.
    presetList.setAlpha (0.0f);
    presetList.setExpandedRowHeight (44);
    // The model is given both the list and this page, so it must not outlive either.
    listModel = std::make_unique<ModernPresetListModel> (&presetList, this, definition);
    presetList.setModel (listModel.get());
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::textColourId, juce::Colours::white);
    addAndMakeVisible (presetList);
    presetList.selectRowInternal (0);

    fileButton->addListener (this);
    addAndMakeVisible (*fileButton);

    productImage = presetpage::createProductImage (definition);
    // A product may have no image; the layout is then handed a null pointer.
    if (productImage != nullptr)
        addAndMakeVisible (*productImage);

    // The order matters: resized addresses the list as 2 and the load button as 3.
    motion.setChildren ({ &firstHeading, &secondHeading, &presetList, loadButton.get(), fileButton.get() });
    motion.onChildrenAnimated = [this] { repaint(); };
    presetpage::keepKeyboardWithin (*this);
}

LoadPresetComponent::~LoadPresetComponent()
{
    // Nobody is to be told anything, or asked to close the page, while it is being torn down.
    listeners.clear();
    closeCallback = nullptr;
    // The list lets go of its model before the model goes.
    presetList.setModel (nullptr);
    listModel.reset();
}

void LoadPresetComponent::addListener (Listener* listener)
{
    // Null and repeated listeners are dropped, so a listener is held once at most.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void LoadPresetComponent::visibilityChanged()
{
    motion.pageVisibilityChanged (isVisible());
}

void LoadPresetComponent::resized()
{
    auto layout = presetpage::layOutTop (getWidth(), getHeight(), productImage.get(), motion);

    // The list may claim up to 45% of the page: at a height of 600 that is 270 pixels, unless less
    // remains.
    const auto listArea = juce::jmin (layout.remainingHeight, juce::roundToInt (0.45 * getHeight()));
    layout.remainingHeight -= listArea;
    const auto arrows = (int) (&presetList.getUpButton() != nullptr) + (int) (&presetList.getDownButton() != nullptr);
    // One row is always counted at its expanded height, the others at the normal one.
    const auto rowsHeight = (presetList.getNumRows() - 1) * presetList.getRowHeight()
                          + presetList.getExpandedRowHeight() + 33 * arrows;
    // At least 25 pixels of the area stay free around the list. The outer limit keeps the height
    // from going negative on a very small page.
    const auto listHeight = juce::jmax (0, juce::jmin (rowsHeight, listArea - 25));
    // A short list is centred in its area: 200 pixels high in 270 leaves 35 above it.
    motion.setShownBounds (2, { layout.centredX (400), layout.y + (listArea - listHeight) / 2, 400, listHeight });
    layout.y += listArea;

    const auto loadRow = layout.takeRow (40);
    motion.setShownBounds (3, { layout.centredX (120), layout.y + (loadRow - 40) / 2, 120, 40 });
    layout.y += loadRow;

    presetpage::layOutFileRow (layout, 200, motion);
    // Comes last, once the new bounds have been stored.
    motion.placeChildren();
}

void LoadPresetComponent::paintOverChildren (juce::Graphics& g)
{
    presetpage::drawFocusOutline (g, *this);
}

void LoadPresetComponent::childBoundsChanged (juce::Component*)
{
    // The outline follows its control as it slides in.
    repaint();
}

void LoadPresetComponent::focusOfChildComponentChanged (FocusChangeType)
{
    // The focus outline is painted by this page, over its children, so a move of focus has to
    // repaint the page.
    repaint();
}

bool LoadPresetComponent::keyPressed (const juce::KeyPress& key)
{
    return presetpage::pressFocusedButton (key, *this);
}

void LoadPresetComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == loadButton.get())
        loadSelectedPreset();
    else if (button == fileButton.get())
        loadFromFile();
}

// The preset is identified by the text in the selected row's label. With no selection, or no
// component for the row, nothing happens and the page stays open.
void LoadPresetComponent::loadSelectedPreset()
{
    if (presetList.getSelectedRows().isEmpty())
        return;
    auto* row = listModel->getRowComponent (presetList.getSelectedRows()[0]);
    if (row == nullptr)
        return;
    listModel->loadPreset (row->getNameLabel().getText());
}

// Tells the listeners to load the preset and then closes the page, unless a listener has already
// deleted it.
void LoadPresetComponent::requestPreset (const juce::String& name)
{
    juce::Component::SafePointer<LoadPresetComponent> self (this);
    utility::callLastAddedFirst (listeners, [&name] (Listener& l) { l.loadPreset (name); },
                                 [&self] { return self == nullptr; });
    if (self != nullptr)
        closePage();
}

// Unlike a load, a rename leaves the page open, as does a deletion below.
void LoadPresetComponent::tellRenamed (const juce::String& oldName, const juce::String& newName)
{
    juce::Component::SafePointer<LoadPresetComponent> self (this);
    utility::callLastAddedFirst (listeners, [&] (Listener& l) { l.presetRenamed (oldName, newName); },
                                 [&self] { return self == nullptr; });
}

void LoadPresetComponent::tellDeleted (const juce::String& name)
{
    juce::Component::SafePointer<LoadPresetComponent> self (this);
    utility::callLastAddedFirst (listeners, [&] (Listener& l) { l.presetDeleted (name); },
                                 [&self] { return self == nullptr; });
}

void LoadPresetComponent::closePage()
{
    // The callback deletes this page, and itself with it: it runs from a copy.
    if (auto close = closeCallback)
        close();
}

void LoadPresetComponent::loadFromFile()
{
    // The chooser runs a nested message loop, in which the page may go with its window.
    juce::Component::SafePointer<LoadPresetComponent> self (this);
    std::optional<juce::File> file;
    {
        presetpage::KeyboardReturn keyboard (this, &presetList);
        file = FileChooserHelper::choose ("Load Settings", {}, {}, FileChooserHelper::Mode::openFile, this);
    }
    // A cancelled chooser gives no file, and the page simply stays open.
    if (! file || self == nullptr)
        return;
    utility::callLastAddedFirst (listeners, [&file] (Listener& l) { l.loadFile (*file); },
                                 [&self] { return self == nullptr; });
    if (self != nullptr)
        closePage();
}
