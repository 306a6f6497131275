/*
 * Lays out the classic console as a row of input strips, a master section of fixed width and a
 * system panel that slides open and shut. The constructor builds the sections and columns, but
 * nothing is laid out until initialise has run. Changes in visibility or strip width update the
 * width limits and the window first, and resized then fits the columns to the size that results.
 * Preset dialogues report names back through callbacks, so the window title can follow.
 */
#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ManagePresetsDialogueWindow.h>
#include <mixer/windows/SavePresetDialogue.h>

namespace
{
/** A section the factory did not build stands in as an empty component. */
std::unique_ptr<juce::Component> orEmpty (std::unique_ptr<juce::Component> section)
{
    return section != nullptr ? std::move (section) : std::make_unique<juce::Component>();
}
} // namespace

// The initialiser notes the current default before the body replaces it; the other way round it
// would note the classic look itself.
ClassicDefaultLook::ClassicDefaultLook() : previousLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&classicLook);
}

ClassicDefaultLook::~ClassicDefaultLook()
{
    // A look that someone else made the default in the meantime is left alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &classicLook)
        juce::LookAndFeel::setDefaultLookAndFeel (previousLookAndFeel.get());
}

//==============================================================================
ClassicWindowContent::ClassicWindowContent (ConsoleWindow* windowToSize, MarquenInterface* interfaceToUse,
                                            ProductFactory* factoryToUse,
                                            std::function<void (const juce::String&)> onPresetName)
    : StripRowWindowContent ("Classic Window Content", windowToSize, interfaceToUse, factoryToUse,
                             ZoTypes::GUI_STYLE::Classic,
                             { analogueInputsVisible, digitalInputsVisible, dawInputsVisible, systemVisible },
                             OnSecondContainer::keepShown, std::move (onPresetName))
{
    setComponentID ("Console Window Content");

    masterSection = orEmpty (factory != nullptr ? factory->buildMasterSection() : nullptr);
    systemPanel = orEmpty (factory != nullptr ? factory->buildSystemPanel() : nullptr);
    masterWidth = masterSection->getWidth();
    systemPanelWidth = systemPanel->getWidth();
    sectionsWidth = masterWidth;
    minimumWidth = masterWidth;

    setUpRow (masterSection->getHeight());
    inputsViewport.setScrollBarThickness (scrollBarThickness);
    addSectionColumn (*masterSection, masterWidth, (float) stripHeight, (float) stripHeight);
    // The panel starts shut at width 0. setVisibility addresses this column as item 2, so the
    // order of the columns must not change.
    addSectionColumn (*systemPanel, 0, (float) stripHeight, (float) stripHeight);
    layout.layoutRectangle = { 0, 0, masterWidth, getFixedHeight() };

    startListening();

    setBounds (0, 0, masterWidth, getFixedHeight());
    addAndMakeVisible (inputsViewport);
    addAndMakeVisible (*masterSection);
    addAndMakeVisible (*systemPanel);
}

ClassicWindowContent::~ClassicWindowContent()
{
    // Notifications stop first, so none reaches content that is half taken down; the children are
    // detached before the strips go.
    stopListening();
    listeners.clear();
    removeAllChildren();
    removeStrips();
}

//==============================================================================
void ClassicWindowContent::initialise()
{
    setChannelTypeVisibility (ZoTypes::ChannelType::Talkback, true);
    setVisibility (analogueInputsVisible, false);
    setVisibility (dawInputsVisible, false);
    setVisibility (digitalInputsVisible, false);
    setVisibility (systemVisible, false);
    // resized does nothing until this is set, so size changes during construction or from the
    // calls above cannot lay out unfinished content.
    initialised = true;
    // The window may already have its size, in which case no resize lays the sections out.
    resized();
}

// Returns false only for a property this content does not have. Input groups are passed on, while
// the system panel is handled here.
bool ClassicWindowContent::setVisibility (GuiProperty property, bool visible)
{
    const auto found = visibility.find (property);
    if (found == visibility.end())
        return false;

    if (property != systemVisible)
    {
        setInputsVisibility (property, visible);
        return true;
    }

    // Asking for the state the panel already has starts no slide, but the listeners are still
    // told.
    if (found->second != visible)
    {
        found->second = visible;
        updateWindowConstraintsAndSize();
        // A second request retargets a running slide from where the panel stands.
        flexAnimator.animateFlexItem (&layout, 2, visible ? (float) systemPanelWidth : 0.0f, (float) stripHeight,
                                      animationMs, 0.0, 0.0);
    }
    notifyListeners();
    return true;
}

void ClassicWindowContent::showLoadPresetUI()
{
    const auto& product = interface->getDefinition();
    // The dialogue is a local object, so its callbacks, which use this content, must be set before
    // it is shown and last no longer than this call.
    ManagePresetsDialogueWindow dialogue (std::make_unique<SaveRestore> (interface, this, product), product);
    dialogue.onPresetLoaded = presetNameChanged;
    dialogue.onPresetRenamed = [this] (const juce::String& oldName, const juce::String& newName) {
        presetRenamed (oldName, newName);
    };
    dialogue.onPresetDeleted = [this] (const juce::String& name) { presetDeleted (name); };
    dialogue.showModalDialogue (this);
}

void ClassicWindowContent::showSavePresetUI()
{
    SavePresetDialogue dialogue (interface, this, interface->getDefinition());
    dialogue.onPresetSaved = presetNameChanged;
    dialogue.showModalDialogue (this);
}

//==============================================================================
std::unique_ptr<ChannelStripContainer> ClassicWindowContent::buildInputChannelsContainer (InputChannelModel* model,
                                                                                        InputChannelModel* partner)
{
    // The container calls this after taking its new width, for instance 0 when a lone channel
    // leaves Talkback. The row is refitted before the window limits that depend on it.
    return std::make_unique<ChannelStripContainer> (model, partner, monitorController, factory, [this] {
        // The row closes up behind (or opens for) a container whose width changed.
        updateInputsViewport();
        updateWindowConstraintsAndSize();
        updateCustomWidth();
    });
}

// With a master of 300 and an open panel of 200, both limits are at least 500, even where the
// display or the strips would allow less. With the panel shut the minimum falls back to 300.
void ClassicWindowContent::updateWidthLimits()
{
    maximumWidth = juce::jmin (getNaturalWidth(), totalDisplayWidth);
    if (visibility[systemVisible])
    {
        const auto need = masterWidth + systemPanelWidth;
        maximumWidth = juce::jmax (maximumWidth, need);
        minimumWidth = juce::jmax (minimumWidth, need);
    }
    else
    {
        minimumWidth = masterWidth;
    }
}

int ClassicWindowContent::followingWidth (juce::Component& sized)
{
    // Off screen there is no room to measure: the window keeps at least its minimum width.
    const auto room = isShowing() ? roomOnDisplay (sized).value_or (0) : 0;
    // With limits 300 and 900, room for 600 gives 600, room for 1200 gives 900 and no room gives
    // 300.
    return juce::jmax (minimumWidth, juce::jmin (room, maximumWidth));
}

// The status plays no part: on the internal clock no digital input is needed, so an error there is
// not shown.
bool ClassicWindowContent::isClockErrorShownFor (int) const
{
    return systemModel->getCurrentClockSource() != SystemModel::internalClock;
}

//==============================================================================
void ClassicWindowContent::resized()
{
    if (! initialised)
        return;
    updateCustomWidth();
    // The layout works from this rectangle, so it must take the new size before layOut runs.
    layout.layoutRectangle = { 0, 0, getWidth(), getHeight() };
    layout.layOut();
}
