#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/StripRow.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/DigitalInputRange.h>
#include <mixer/windows/ManagePresetsDialogueWindow.h>
#include <mixer/windows/SavePresetDialogue.h>
#include <mixer/windows/WindowPlacement.h>

namespace
{
/** A section the factory did not build stands in as an empty component. */
std::unique_ptr<juce::Component> orEmpty (std::unique_ptr<juce::Component> section)
{
    return section != nullptr ? std::move (section) : std::make_unique<juce::Component>();
}

/** The flex item's width and height given here are its minimum ones; its own stay unset. */
juce::FlexItem column (juce::Component& component, int minimumWidth, int minimumHeight)
{
    juce::FlexItem item (component);
    item.minWidth = (float) minimumWidth;
    item.minHeight = (float) minimumHeight;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    return item;
}
} // namespace

ClassicWindowContent::ClassicWindowContent (ConsoleWindow* windowToSize, MarquenInterface* interfaceToUse,
                                            ProductFactory* factoryToUse,
                                            std::function<void (const juce::String&)> onPresetName)
    : juce::Component ("Classic Window Content"),
      previousLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel()),
      visibility { { analogueInputsVisible, false },
                   { digitalInputsVisible, false },
                   { dawInputsVisible, false },
                   { systemVisible, false } },
      window (windowToSize),
      factory (factoryToUse),
      interface (interfaceToUse),
      mixerModel (interfaceToUse->getMixerModel()),
      systemModel (interfaceToUse->getSystemModel()),
      monitorController (mixerModel->getMonitorController()),
      clockErrors (interfaceToUse->getDefinition(), ZoTypes::GUI_STYLE::Classic),
      presetNameChanged (std::move (onPresetName))
{
    setComponentID ("Console Window Content");
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    auto& box = layout.flexBox;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexEnd;

    masterSection = orEmpty (factory != nullptr ? factory->buildMasterSection() : nullptr);
    systemPanel = orEmpty (factory != nullptr ? factory->buildSystemPanel() : nullptr);
    masterWidth = masterSection->getWidth();
    systemPanelWidth = systemPanel->getWidth();
    minimumWidth = masterWidth;
    maximumWidth = initialMaximumWidth;
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();
    stripHeight = masterSection->getHeight();
    const auto fixedHeight = getFixedHeight();

    inputsViewport.setBounds (0, 0, 0, fixedHeight);
    inputsViewport.setViewedComponent (&inputsComponent, false);
    inputsViewport.setScrollBarsShown (false, true, false, false);
    inputsViewport.setScrollBarThickness (scrollBarThickness);

    auto viewportItem = column (inputsViewport, 0, fixedHeight);
    viewportItem.flexGrow = 1.0f;
    layout.items.add (viewportItem);
    auto masterItem = column (*masterSection, masterWidth, stripHeight);
    masterItem.maxHeight = (float) stripHeight;
    layout.items.add (masterItem);
    auto panelItem = column (*systemPanel, 0, stripHeight);
    panelItem.maxHeight = (float) stripHeight;
    layout.items.add (panelItem);
    layout.layoutRectangle = { 0, 0, masterWidth, fixedHeight };

    // Both models replay their state at once, so the reactions below already run here.
    systemModel->addListener (this);
    if (monitorController != nullptr)
        monitorController->addListener (this);

    setBounds (0, 0, masterWidth, fixedHeight);
    addAndMakeVisible (inputsViewport);
    addAndMakeVisible (*masterSection);
    addAndMakeVisible (*systemPanel);
}

ClassicWindowContent::~ClassicWindowContent()
{
    systemModel->removeListener (this);
    if (monitorController != nullptr)
        monitorController->removeListener (this);
    listeners.clear();
    removeAllChildren();
    inputsViewport.setViewedComponent (nullptr, false);
    inputsComponent.removeAllChildren();
    containers.clear();

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (previousLookAndFeel.get());
}

//==============================================================================
void ClassicWindowContent::initialise()
{
    setChannelTypeVisibility (ZoTypes::ChannelType::Talkback, true);
    setVisibility (analogueInputsVisible, false);
    setVisibility (dawInputsVisible, false);
    setVisibility (digitalInputsVisible, false);
    setVisibility (systemVisible, false);
    initialised = true;
    // The window may already have its size, in which case no resize lays the sections out.
    resized();
}

void ClassicWindowContent::serialiseSettings (juce::XmlElement* element)
{
    if (element != nullptr)
        Settings::of (visibility, sizedComponent().getScreenPosition(), getWidth()).write (*element, true);
}

void ClassicWindowContent::restoreSerialisedSettings (juce::XmlElement element)
{
    const auto s = Settings::read (element);
    setVisibility (analogueInputsVisible, s.analogueInputsVisible);
    setVisibility (digitalInputsVisible, s.digitalInputsVisible);
    setVisibility (dawInputsVisible, s.dawInputsVisible);
    setVisibility (systemVisible, s.systemVisible);

    windowplacement::restoreWindow (window, *this, s, minimumWidth, maximumWidth, getFixedHeight());
}

bool ClassicWindowContent::setVisibility (GuiProperty property, bool visible)
{
    const auto found = visibility.find (property);
    if (found == visibility.end())
        return false;

    if (property == systemVisible)
    {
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

    if (found->second != visible)
    {
        setChannelTypeVisibility ((ZoTypes::ChannelType) property, visible);
        found->second = visible;
    }
    updateWindowConstraintsAndSize();
    updateCustomWidth();
    notifyListeners();
    return true;
}

bool ClassicWindowContent::getVisibility (GuiProperty property)
{
    const auto found = visibility.find (property);
    return found != visibility.end() && found->second;
}

void ClassicWindowContent::addListener (WindowContentListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ClassicWindowContent::removeListener (WindowContentListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ClassicWindowContent::notifyListeners()
{
    utility::callLastAddedFirst (listeners, [] (WindowContentListener& l) { l.WindowContentVisibilityChanged(); });
}

void ClassicWindowContent::showLoadPresetUI()
{
    const auto& product = interface->getDefinition();
    ManagePresetsDialogueWindow dialogue (std::make_unique<SaveRestore> (interface, this, product), product);
    dialogue.onPresetLoaded = presetNameChanged;
    dialogue.showModalDialogue (this);
}

void ClassicWindowContent::showSavePresetUI()
{
    SavePresetDialogue dialogue (interface, this, interface->getDefinition());
    dialogue.onPresetSaved = presetNameChanged;
    dialogue.showModalDialogue (this);
}

//==============================================================================
void ClassicWindowContent::setChannelTypeVisibility (ZoTypes::ChannelType type, bool visible)
{
    striprow::forEachChannelGroup (*mixerModel, type, [&] (InputChannelModel* model, InputChannelModel* partner, unsigned index) {
        if (visible)
            addChannelContainer (type, index, buildInputChannelsContainer (model, partner));
        else
            containers.erase ({ (int32_t) type, index });
    });
    updateInputsViewport();
}

std::unique_ptr<ChannelStripContainer> ClassicWindowContent::buildInputChannelsContainer (InputChannelModel* model,
                                                                                        InputChannelModel* partner)
{
    return std::make_unique<ChannelStripContainer> (model, partner, monitorController, factory, [this] {
        // The row closes up behind (or opens for) a container whose width changed.
        updateInputsViewport();
        updateWindowConstraintsAndSize();
        updateCustomWidth();
    });
}

void ClassicWindowContent::addChannelContainer (ZoTypes::ChannelType type, unsigned index,
                                                std::unique_ptr<ChannelStripContainer> container)
{
    if (container == nullptr)
        return;
    if (type == ZoTypes::ChannelType::Digital
        && ! digitalinputs::isInActiveRange (*systemModel, interface->getDefinition().getNumberOfOpticalInputs(), index))
        return;
    // A container already shown for the key stays; the new one is discarded.
    containers.emplace (channlStripKey { (int32_t) type, index }, std::move (container));
}

void ClassicWindowContent::updateInputsViewport()
{
    striprow::lineUp (containers, inputsComponent, stripHeight);
}

int ClassicWindowContent::getNaturalWidth() const
{
    return masterWidth + striprow::totalWidth (containers);
}

void ClassicWindowContent::updateCustomWidth()
{
    // The widths a window passes while it moves towards a width of the content's choosing are
    // not the user's: taking one would stop the window from following the strips.
    if (window != nullptr && window->getAnimator().isAnimating (window))
        return;
    customWidth = getWidth() == getNaturalWidth() ? 0 : getWidth();
}

juce::Component& ClassicWindowContent::sizedComponent()
{
    return windowplacement::sizedComponent (window, *this);
}

int ClassicWindowContent::windowHeight() const
{
    return windowplacement::windowHeight (window, getFixedHeight());
}

void ClassicWindowContent::setSizedBounds (juce::Rectangle<int> bounds, bool animate)
{
    windowplacement::setSizedBounds (window, *this, bounds, animate);
}

void ClassicWindowContent::updateWindowConstraintsAndSize()
{
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();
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

    if (window != nullptr && window->setWindowMaxMinWidth (minimumWidth, maximumWidth, initialised))
        return;
    if (customWidth != 0)
        return;

    auto& sized = sizedComponent();
    int available = 0;
    if (isShowing() && getPeer() != nullptr)
        if (const auto* display = windowplacement::displayFor (sized.getPosition()))
            available = display->userArea.getRight() - sized.getX() - 2;
    // Off screen there is no room to measure: the window keeps at least its minimum width.
    const auto width = juce::jmax (minimumWidth, juce::jmin (available, maximumWidth));
    setSizedBounds ({ sized.getX(), sized.getY(), width, windowHeight() }, initialised);
}

//==============================================================================
void ClassicWindowContent::resynchroniseDigitalStrips()
{
    setChannelTypeVisibility (ZoTypes::ChannelType::Digital, false);
    setChannelTypeVisibility (ZoTypes::ChannelType::Digital, visibility[digitalInputsVisible]);
    updateWindowConstraintsAndSize();
}

void ClassicWindowContent::showClockStatus (int port)
{
    if (port >= interface->getDefinition().getNumberOfOpticalInputs())
        return;
    const auto status = systemModel->getClockStatus (port);
    if (systemModel->getCurrentClockSource() == SystemModel::internalClock)
        return;
    clockErrors.showForStatus (status);
}

void ClassicWindowContent::parameterChanged (SystemModel::Parameter parameter)
{
    if (parameter == SystemModel::SampleRate)
        resynchroniseDigitalStrips();
    else if (parameter == SystemModel::Input1ClockStatus || parameter == SystemModel::Input2ClockStatus)
        showClockStatus ((int) parameter);
}

void ClassicWindowContent::parameterChanged (SystemModel::Parameter parameter, int)
{
    if (parameter == SystemModel::OpticalInputMode)
        resynchroniseDigitalStrips();
}

void ClassicWindowContent::parameterChanged (MonitorControllerModel::Parameter parameter, const juce::var&)
{
    if (parameter == MonitorControllerModel::TalkbackInput)
        updateInputsViewport();
}

void ClassicWindowContent::resized()
{
    if (! initialised)
        return;
    updateCustomWidth();
    layout.layoutRectangle = { 0, 0, getWidth(), getHeight() };
    layout.layOut();
}
