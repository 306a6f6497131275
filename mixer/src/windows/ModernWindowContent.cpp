#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/DigitalInputRange.h>
#include <mixer/windows/ModernWindowContent.h>
#include <mixer/windows/StripRow.h>
#include <mixer/windows/WindowPlacement.h>

namespace
{
bool isClockOfPort (int clockId, int port)
{
    if (port == 0)
        return clockId == SystemModel::optical1Spdif || clockId == SystemModel::optical1Adat
            || clockId == SystemModel::optical1;
    return port == 1 && clockId == SystemModel::optical2;
}

juce::FlexItem column (juce::Component& component, int minimumWidth, float maximumHeight)
{
    juce::FlexItem item (component);
    item.minWidth = (float) minimumWidth;
    item.minHeight = (float) ModernWindowContent::fixedHeight;
    item.maxHeight = maximumHeight;
    item.flexShrink = 1.0f;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    return item;
}
} // namespace

//==============================================================================
ModernWindowContent::ViewPortFadeOverlay::ViewPortFadeOverlay()
    : gradient (juce::Colour (0x00000000), 0.0f, 0.0f, juce::Colour (0x70000000), (float) fadeWidth, 0.0f, false)
{
    setInterceptsMouseClicks (false, false);
}

void ModernWindowContent::ViewPortFadeOverlay::paint (juce::Graphics& g)
{
    g.setGradientFill (gradient);
    g.fillRect (g.getClipBounds());
}

//==============================================================================
ModernWindowContent::ModernWindowContent (ConsoleWindow* windowToSize, MarquenInterface* interfaceToUse,
                                          ProductFactory* factoryToUse,
                                          std::function<void (const juce::String&)> onPresetName)
    : juce::Component ("Modern Window Content"),
      visibility { { analogueInputsVisible, false },
                   { digitalInputsVisible, false },
                   { dawInputsVisible, false },
                   { channelInfoVisible, false } },
      window (windowToSize),
      factory (factoryToUse),
      interface (interfaceToUse),
      mixerModel (interfaceToUse->getMixerModel()),
      systemModel (interfaceToUse->getSystemModel()),
      monitorController (mixerModel->getMonitorController()),
      clockErrors (interfaceToUse->getDefinition(), ZoTypes::GUI_STYLE::Modern),
      presetNameChanged (std::move (onPresetName)),
      fileManagement (interfaceToUse, this, [this] (const juce::String& name) {
          if (presetNameChanged)
              presetNameChanged (name);
      })
{
    sectionsComponent.setComponentID ("Console Window Content");

    auto& box = layout.flexBox;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexEnd;

    if (factory != nullptr)
    {
        masterSection = factory->buildModernMasterSection (this);
        monitorSection = factory->buildModernMonitorSection (this);
    }
    masterWidth = masterSection != nullptr ? masterSection->getWidth() : 0;
    monitorWidth = monitorSection != nullptr ? monitorSection->getWidth() : 0;
    minimumWidth = masterWidth;
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();

    inputsViewport.setBounds (0, 0, 0, fixedHeight);
    inputsViewport.setViewedComponent (&inputsComponent, false);
    inputsViewport.setScrollBarsShown (false, true, false, false);

    auto viewportItem = column (inputsViewport, 0, juce::FlexItem::notAssigned);
    viewportItem.flexGrow = 1.0f;
    layout.items.add (viewportItem);
    if (masterSection != nullptr)
        layout.items.add (column (*masterSection, masterWidth, (float) stripHeight));
    if (monitorSection != nullptr)
        layout.items.add (column (*monitorSection, monitorWidth, (float) stripHeight));
    layout.layoutRectangle = { 0, 0, masterWidth, fixedHeight };

    // Both models replay their state at once, so the reactions below already run here.
    systemModel->addListener (this);
    if (monitorController != nullptr)
        monitorController->addListener (this);

    setBounds (0, 0, masterWidth, fixedHeight);
    sectionsComponent.setBounds (0, 0, masterWidth, fixedHeight);
    addAndMakeVisible (sectionsComponent);
    sectionsComponent.addAndMakeVisible (inputsViewport);
    if (masterSection != nullptr)
        sectionsComponent.addAndMakeVisible (*masterSection);
    if (monitorSection != nullptr)
        sectionsComponent.addAndMakeVisible (*monitorSection);
    sectionsComponent.addAndMakeVisible (fadeOverlay);
    addChildComponent (fileManagement);
}

ModernWindowContent::~ModernWindowContent()
{
    systemModel->removeListener (this);
    if (monitorController != nullptr)
        monitorController->removeListener (this);
    removeAllChildren();
    sectionsComponent.removeAllChildren();
    // The sections unregister from this content as they go, so they go while it is whole.
    monitorSection.reset();
    masterSection.reset();
    inputsViewport.setViewedComponent (nullptr, false);
    inputsComponent.removeAllChildren();
}

//==============================================================================
void ModernWindowContent::initialise()
{
    setChannelTypeVisibility (ZoTypes::ChannelType::Talkback, true);
    setVisibility (analogueInputsVisible, true);
    setVisibility (dawInputsVisible, true);
    setVisibility (digitalInputsVisible, false);
    initialised = true;
}

void ModernWindowContent::serialiseSettings (juce::XmlElement* element)
{
    if (element != nullptr)
        Settings::of (visibility, sizedComponent().getScreenPosition(), getWidth()).write (*element, false);
}

void ModernWindowContent::restoreSerialisedSettings (juce::XmlElement element)
{
    const auto s = Settings::read (element);
    setVisibility (analogueInputsVisible, s.analogueInputsVisible);
    setVisibility (digitalInputsVisible, s.digitalInputsVisible);
    setVisibility (dawInputsVisible, s.dawInputsVisible);

    windowplacement::restoreWindow (window, *this, s, minimumWidth, maximumWidth, fixedHeight);
}

bool ModernWindowContent::setVisibility (GuiProperty property, bool visible)
{
    const auto found = visibility.find (property);
    if (found == visibility.end())
        return false;

    if (property == channelInfoVisible)
    {
        // Shown while the pointer is over a show button; never stored, nobody is told.
        forEachStrip ([visible] (ModernChannelStripContainer&, ModernChannelStripComponent& strip) {
            strip.showChannelInfo (visible);
        });
        return true;
    }

    if (found->second != visible)
    {
        setChannelTypeVisibility ((ZoTypes::ChannelType) property, visible);
        found->second = visible;
    }

    updateWindowConstraintsAndSize();
    updateCustomWidth();
    utility::callLastAddedFirst (listeners, [] (WindowContentListener& l) { l.WindowContentVisibilityChanged(); });
    return true;
}

bool ModernWindowContent::getVisibility (GuiProperty property)
{
    if (property == channelInfoVisible)
        return false;
    const auto found = visibility.find (property);
    return found != visibility.end() && found->second;
}

void ModernWindowContent::addListener (WindowContentListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ModernWindowContent::removeListener (WindowContentListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ModernWindowContent::showLoadPresetUI()
{
    fileManagement.showLoadPresetUI();
}

void ModernWindowContent::showSavePresetUI()
{
    fileManagement.showSavePresetUI();
}

//==============================================================================
void ModernWindowContent::setChannelTypeVisibility (ZoTypes::ChannelType type, bool visible)
{
    striprow::forEachChannelGroup (*mixerModel, type, [&] (InputChannelModel* model, InputChannelModel* partner, unsigned index) {
        if (visible)
            addChannelContainer (type, index, buildInputChannelsContainer (model, partner));
        else
            containers.erase ({ (int32_t) type, index });
    });
    updateInputsViewport();
}

std::unique_ptr<ModernChannelStripContainer> ModernWindowContent::buildInputChannelsContainer (InputChannelModel* model,
                                                                                              InputChannelModel* partner)
{
    return std::make_unique<ModernChannelStripContainer> (model, partner, monitorController, factory, mixMasterView,
                                                          [this] { updateWindowConstraintsAndSize(); });
}

bool ModernWindowContent::isInActiveDigitalRange (unsigned index) const
{
    return digitalinputs::isInActiveRange (*systemModel, systemModel->getNumOpticalInputs(), index);
}

void ModernWindowContent::addChannelContainer (ZoTypes::ChannelType type, unsigned index,
                                               std::unique_ptr<ModernChannelStripContainer> container)
{
    if (type == ZoTypes::ChannelType::Digital && ! isInActiveDigitalRange (index))
        return;
    containers[{ (int32_t) type, index }] = std::move (container);
}

void ModernWindowContent::updateInputsViewport()
{
    striprow::lineUp (containers, inputsComponent, stripHeight);
}

int ModernWindowContent::getNaturalWidth() const
{
    return masterWidth + monitorWidth + striprow::totalWidth (containers);
}

juce::Component& ModernWindowContent::sizedComponent()
{
    return windowplacement::sizedComponent (window, *this);
}

int ModernWindowContent::windowHeight() const
{
    return windowplacement::windowHeight (window, fixedHeight);
}

void ModernWindowContent::setSizedBounds (juce::Rectangle<int> bounds, bool animate)
{
    windowplacement::setSizedBounds (window, *this, bounds, animate);
}

void ModernWindowContent::updateWindowConstraintsAndSize()
{
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();
    const auto fixed = masterWidth + monitorWidth;
    maximumWidth = juce::jmax (juce::jmin (getNaturalWidth(), totalDisplayWidth), fixed);
    minimumWidth = juce::jmax (minimumWidth, fixed);

    if (window != nullptr && window->setWindowMaxMinWidth (minimumWidth, maximumWidth, initialised))
        return;
    if (customWidth != 0)
        return;

    auto& sized = sizedComponent();
    int x = 0, right = 1920;
    if (getPeer() != nullptr)
    {
        x = sized.getX();
        if (const auto* display = windowplacement::displayFor (sized.getPosition()))
            right = display->userArea.getRight();
    }
    const auto width = juce::jmin (maximumWidth, right - x - 2);
    setSizedBounds ({ sized.getX(), sized.getY(), width, windowHeight() }, initialised);
}

void ModernWindowContent::forEachStrip (
    const std::function<void (ModernChannelStripContainer&, ModernChannelStripComponent&)>& call)
{
    for (auto& [key, container] : containers)
        for (auto* strip : { container->getFirstStrip(), container->getSecondStrip(), container->getStereoStrip() })
            if (strip != nullptr)
                call (*container, *strip);
}

void ModernWindowContent::setMixMasterView (int view)
{
    if (view == mixMasterView)
        return;
    mixMasterView = view;
    for (auto& [key, container] : containers)
    {
        if (container->mixIndex == view)
            continue;
        container->mixIndex = view;
        for (auto* strip : { container->getFirstStrip(), container->getSecondStrip(), container->getStereoStrip() })
            if (strip != nullptr)
                strip->setMixNodeView (view);
    }
}

//==============================================================================
void ModernWindowContent::resynchroniseDigitalStrips()
{
    for (auto it = containers.begin(); it != containers.end();)
        it = it->first.type == (int32_t) ZoTypes::ChannelType::Digital ? containers.erase (it) : std::next (it);
    updateInputsViewport();
    setChannelTypeVisibility (ZoTypes::ChannelType::Digital, visibility[digitalInputsVisible]);
    updateWindowConstraintsAndSize();
}

void ModernWindowContent::showClockStatus (int port)
{
    if (port >= interface->getDefinition().getNumberOfOpticalInputs())
        return;
    const auto status = port < systemModel->getNumOpticalInputs() ? systemModel->getClockStatus (port) : 1;
    if (! isClockOfPort (systemModel->getCurrentClockSource(), port))
        return;
    clockErrors.showForStatus (status);
}

void ModernWindowContent::parameterChanged (SystemModel::Parameter parameter)
{
    if (parameter == SystemModel::SampleRate)
        resynchroniseDigitalStrips();
    else if (parameter == SystemModel::Input1ClockStatus || parameter == SystemModel::Input2ClockStatus)
        showClockStatus ((int) parameter);
}

void ModernWindowContent::parameterChanged (SystemModel::Parameter parameter, int)
{
    if (parameter == SystemModel::OpticalInputMode)
        resynchroniseDigitalStrips();
}

void ModernWindowContent::parameterChanged (MonitorControllerModel::Parameter parameter, const juce::var&)
{
    if (parameter == MonitorControllerModel::TalkbackInput)
        updateInputsViewport();
}

void ModernWindowContent::updateCustomWidth()
{
    // The widths a window passes while it moves towards a width of the content's choosing are
    // not the user's: taking one would stop the window from following the strips.
    if (window != nullptr && window->getAnimator().isAnimating (window))
        return;
    customWidth = getWidth() == getNaturalWidth() ? 0 : getWidth();
}

void ModernWindowContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (initialised)
        updateCustomWidth();

    sectionsComponent.setBounds (0, 0, w, h);
    layout.layoutRectangle = { 0, 0, w, h };
    layout.layOut();
    if (fileManagement.isVisible())
        fileManagement.setBounds (0, 0, w, h);
    fadeOverlay.setBounds (w - ViewPortFadeOverlay::fadeWidth - masterWidth - monitorWidth, 0,
                           ViewPortFadeOverlay::fadeWidth, h);
}

void ModernWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff161718));
}
