/*
 * Keeps a mixer window's channel strips in a map keyed by channel type and group index, lines them
 * up in a horizontally scrolling row, and sizes the window around them. Showing or hiding a
 * channel type builds or erases its strips, then renews the width limits, the window size and the
 * record of a user-chosen width before listeners are told. A sample rate or optical mode change
 * goes through the same strip building for the digital channels. The constructor neither sets up
 * the row nor registers with the models: setUpRow and startListening are separate steps, and the
 * destructor undoes both.
 */
#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/ChannelStripContainer.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/DigitalInputRange.h>
#include <mixer/windows/ModernChannelStripContainer.h>
#include <mixer/windows/StripRow.h>
#include <mixer/windows/StripRowWindowContent.h>
#include <mixer/windows/WindowPlacement.h>

template <typename Container>
StripRowWindowContent<Container>::StripRowWindowContent (const juce::String& componentName, ConsoleWindow* windowToSize,
                                                         MarquenInterface* interfaceToUse, ProductFactory* factoryToUse,
                                                         ZoTypes::GUI_STYLE style,
                                                         std::initializer_list<GuiProperty> properties,
                                                         OnSecondContainer second,
                                                         std::function<void (const juce::String&)> onPresetName)
    : juce::Component (componentName),
      window (windowToSize),
      factory (factoryToUse),
      interface (interfaceToUse),
      mixerModel (interfaceToUse->getMixerModel()),
      systemModel (interfaceToUse->getSystemModel()),
      monitorController (mixerModel != nullptr ? mixerModel->getMonitorController() : nullptr),
      clockErrors (interfaceToUse->getDefinition(), style),
      presetNameChanged (std::move (onPresetName)),
      onSecondContainer (second)
{
    // A property gets an entry only if the style offers it. The presence of the systemVisible
    // entry, not its value, decides later whether that flag is saved and restored.
    for (auto property : properties)
        visibility[property] = false;

    auto& box = layout.flexBox;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexEnd;

    // This is a first reading only; updateWindowConstraintsAndSize takes it again, since displays
    // can be added or removed while the window is open.
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();
}

template <typename Container>
StripRowWindowContent<Container>::~StripRowWindowContent()
{
    // The models are left first, so that none of them can call back into an object whose strips
    // are already going away.
    stopListening();
    listeners.clear();
    removeStrips();
}

template <typename Container>
void StripRowWindowContent<Container>::removeStrips()
{
    // The viewport lets go of the row before the row loses its children, and the strips are
    // destroyed last, when neither refers to them. Passing false leaves inputsComponent, a member,
    // to be destroyed with this object.
    inputsViewport.setViewedComponent (nullptr, false);
    inputsComponent.removeAllChildren();
    containers.clear();
}

template <typename Container>
void StripRowWindowContent<Container>::setUpRow (int heightOfStrips)
{
    // updateInputsViewport hands this height to the strips, while the viewport around them takes
    // the fixed height of the content.
    stripHeight = heightOfStrips;
    const auto fixedHeight = getFixedHeight();

    // The width starts at zero because the flex layout supplies it. Only the horizontal scroll bar
    // may appear, and scrolling without a bar is off in both directions.
    inputsViewport.setBounds (0, 0, 0, fixedHeight);
    inputsViewport.setViewedComponent (&inputsComponent, false);
    inputsViewport.setScrollBarsShown (false, true, false, false);

    juce::FlexItem item (inputsViewport);
    // A zero minimum width with a grow factor of 1 lets the row take what the section columns
    // leave over. When that is less than the strips need, the viewport scrolls instead of pushing
    // the sections out. Items stand from left to right in the order they are added, so the moment
    // of this call relative to addSectionColumn fixes the row's place.
    item.minWidth = 0.0f;
    item.minHeight = (float) fixedHeight;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    item.flexGrow = 1.0f;
    layout.items.add (item);
}

template <typename Container>
void StripRowWindowContent<Container>::addSectionColumn (juce::Component& section, int minWidth, float minHeight,
                                                         float maxHeight)
{
    // The width and height given are the item's minimum ones; its own stay unset.
    juce::FlexItem item (section);
    // The grow factor stays at zero, so spare width goes to the strip row and not to the section.
    // The section's share of the natural width comes from sectionsWidth, which this method does
    // not change.
    item.minWidth = (float) minWidth;
    item.minHeight = minHeight;
    item.maxHeight = maxHeight;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    layout.items.add (item);
}

template <typename Container>
void StripRowWindowContent<Container>::startListening()
{
    // The flag lets stopListening be called more than once, or without a start, and do nothing in
    // those cases. Either model may be null and is then skipped on both sides.
    listening = true;
    if (systemModel != nullptr)
        systemModel->addListener (this);
    if (monitorController != nullptr)
        monitorController->addListener (this);
}

template <typename Container>
void StripRowWindowContent<Container>::stopListening()
{
    if (! listening)
        return;
    listening = false;
    if (systemModel != nullptr)
        systemModel->removeListener (this);
    if (monitorController != nullptr)
        monitorController->removeListener (this);
}

//==============================================================================
template <typename Container>
void StripRowWindowContent<Container>::serialiseSettings (juce::XmlElement* element)
{
    // The position saved is that of the window frame, but the width is that of the content.
    // Without an element nothing is saved.
    if (element != nullptr)
        Settings::of (visibility, windowplacement::framePosition (sizedComponent()), getWidth())
            .write (*element, visibility.count (systemVisible) != 0);
}

template <typename Container>
void StripRowWindowContent<Container>::restoreSerialisedSettings (juce::XmlElement element)
{
    // The flags are applied before the window is restored, so that any change they make to
    // minimumWidth and maximumWidth is in place when those limits are passed on below.
    const auto s = Settings::read (element);
    setVisibility (analogueInputsVisible, s.analogueInputsVisible);
    setVisibility (digitalInputsVisible, s.digitalInputsVisible);
    setVisibility (dawInputsVisible, s.dawInputsVisible);
    // Only a style with the system panel inside its window reads its flag.
    if (visibility.count (systemVisible) != 0)
        setVisibility (systemVisible, s.systemVisible);

    windowplacement::restoreWindow (window, *this, s, minimumWidth, maximumWidth, getFixedHeight());
}

template <typename Container>
bool StripRowWindowContent<Container>::getVisibility (GuiProperty property)
{
    // A lookup with find adds no entry for an unknown property, which counts as hidden. Using the
    // index operator here would make count (systemVisible) true for a style without that panel.
    const auto found = visibility.find (property);
    return found != visibility.end() && found->second;
}

template <typename Container>
void StripRowWindowContent<Container>::addListener (WindowContentListener* listener)
{
    // A listener is held once however often it is added, so one removal is enough.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

template <typename Container>
void StripRowWindowContent<Container>::removeListener (WindowContentListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Container>
void StripRowWindowContent<Container>::notifyListeners()
{
    utility::callLastAddedFirst (listeners, [] (WindowContentListener& l) { l.WindowContentVisibilityChanged(); });
}

template <typename Container>
void StripRowWindowContent<Container>::setInputsVisibility (GuiProperty property, bool visible)
{
    // The strips are touched only when the flag really changes, but the sizing and the
    // notification below run on each call.
    auto& stored = visibility[property];
    if (stored != visible)
    {
        // The cast requires the input properties to have the same numeric values as the channel
        // types they stand for.
        setChannelTypeVisibility ((ZoTypes::ChannelType) property, visible);
        stored = visible;
    }
    // The order matters: the window is resized first, the width it ends up with is then judged
    // against the natural one, and listeners are called last, when both are settled.
    updateWindowConstraintsAndSize();
    updateCustomWidth();
    notifyListeners();
}

//==============================================================================
template <typename Container>
void StripRowWindowContent<Container>::setChannelTypeVisibility (ZoTypes::ChannelType type, bool visible)
{
    if (mixerModel == nullptr)
        return;
    // The index counts channels of this type, not groups: two linked pairs followed by a single
    // channel are visited with 0, 2 and 4. Hiding walks the same groups, so it reaches the keys
    // under which showing stored them as long as the pairing is unchanged.
    striprow::forEachChannelGroup (*mixerModel, type, [&] (InputChannelModel* model, InputChannelModel* partner, unsigned index) {
        if (visible)
            addChannelContainer (type, index, buildInputChannelsContainer (model, partner));
        else
            containers.erase ({ (int32_t) type, index });
    });
    // The row is lined up once after the walk, not once for each strip.
    updateInputsViewport();
}

template <typename Container>
void StripRowWindowContent<Container>::addChannelContainer (ZoTypes::ChannelType type, unsigned index,
                                                            std::unique_ptr<Container> container)
{
    // This method owns the container it is given: one that is turned away, here or by the range
    // test below, is destroyed on return.
    if (container == nullptr)
        return;
    // Without a system model nothing tells which optical channels are active: all are shown.
    if (type == ZoTypes::ChannelType::Digital && systemModel != nullptr
        && ! digitalinputs::isInActiveRange (*systemModel, systemModel->getNumOpticalInputs(), index))
        return;
    const channlStripKey key { (int32_t) type, index };
    // When the key is taken, emplace keeps the strip already shown and the new one is destroyed.
    // The assignment does the reverse and destroys the old strip.
    if (onSecondContainer == OnSecondContainer::keepShown)
        containers.emplace (key, std::move (container));
    else
        containers[key] = std::move (container);
}

template <typename Container>
void StripRowWindowContent<Container>::updateInputsViewport()
{
    striprow::lineUp (containers, inputsComponent, stripHeight);
}

template <typename Container>
int StripRowWindowContent<Container>::getNaturalWidth() const
{
    return sectionsWidth + striprow::totalWidth (containers);
}

template <typename Container>
void StripRowWindowContent<Container>::updateCustomWidth()
{
    // The widths a window passes while it moves towards a width of the content's choosing are
    // not the user's: taking one would stop the window from following the strips.
    if (window != nullptr && window->getAnimator().isAnimating (window))
        return;
    // Zero means that the window follows its strips. With sections of 300 and strips of 800 the
    // natural width is 1100: a content 1100 wide stores 0, one 900 wide stores 900, and
    // updateWindowConstraintsAndSize then leaves that width alone.
    customWidth = getWidth() == getNaturalWidth() ? 0 : getWidth();
}

template <typename Container>
void StripRowWindowContent<Container>::presetRenamed (const juce::String& oldName, const juce::String& newName)
{
    // Only a window showing the renamed preset reacts, and the callback may be empty.
    if (window != nullptr && window->getPresetName() == oldName && presetNameChanged)
        presetNameChanged (newName);
}

template <typename Container>
void StripRowWindowContent<Container>::presetDeleted (const juce::String& name)
{
    if (window != nullptr && window->getPresetName() == name && presetNameChanged)
        presetNameChanged ({});
}

template <typename Container>
juce::Component& StripRowWindowContent<Container>::sizedComponent()
{
    return windowplacement::sizedComponent (window, *this);
}

template <typename Container>
std::optional<int> StripRowWindowContent<Container>::roomOnDisplay (juce::Component& sized) const
{
    // Without a peer the content is not on the desktop, so its position tells nothing about a
    // display and no room is reported.
    if (getPeer() == nullptr)
        return std::nullopt;
    // The 2 pixels held back match those in leftEdgeFor: a user area 1920 wide offers 1918.
    if (const auto* display = windowplacement::displayFor (sized.getPosition()))
        return display->userArea.getWidth() - 2;
    return std::nullopt;
}

template <typename Container>
int StripRowWindowContent<Container>::leftEdgeFor (juce::Component& sized, int width) const
{
    // A window that grows past its display's right edge moves left, no further than the
    // display's left edge, rather than stopping at the room it had right of it.
    const auto x = sized.getX();
    if (getPeer() == nullptr)
        return x;
    if (const auto* display = windowplacement::displayFor (sized.getPosition()))
    {
        const auto& area = display->userArea;
        // On a user area from 0 to 1920, a window at 1500 growing to 600 would reach 2102 with the
        // margin, so it moves to 1920 - 600 - 2 = 1318. At a width of 1950 the sum is negative and
        // the left edge of the area, 0, is used.
        if (x + width + 2 > area.getRight())
            return juce::jmax (area.getX(), area.getRight() - width - 2);
    }
    return x;
}

template <typename Container>
void StripRowWindowContent<Container>::updateWindowConstraintsAndSize()
{
    totalDisplayWidth = windowplacement::unionOfUserAreasWidth();
    updateWidthLimits();

    // The limits are passed on even when the user has chosen a width. If the window answers true,
    // no size is set here.
    if (window != nullptr && window->setWindowMaxMinWidth (minimumWidth, maximumWidth, initialised))
        return;
    if (customWidth != 0)
        return;

    auto& sized = sizedComponent();
    // The width has to be known first, because the left edge depends on it. The top edge stays
    // where it is.
    const auto width = followingWidth (sized);
    windowplacement::setSizedBounds (
        window, *this,
        { leftEdgeFor (sized, width), sized.getY(), width, windowplacement::windowHeight (window, getFixedHeight()) },
        initialised);
}

//==============================================================================
template <typename Container>
void StripRowWindowContent<Container>::resynchroniseDigitalStrips()
{
    // The active range is tested only when a strip is added, so the digital strips are all taken
    // out and then built again if they are meant to be visible. Neither call changes the stored
    // flag, which is why it can still be read for the second one.
    setChannelTypeVisibility (ZoTypes::ChannelType::Digital, false);
    setChannelTypeVisibility (ZoTypes::ChannelType::Digital, getVisibility (digitalInputsVisible));
    updateWindowConstraintsAndSize();
}

template <typename Container>
void StripRowWindowContent<Container>::showClockStatus (int port)
{
    // The tests run from left to right: the model must exist before it is asked for its number of
    // inputs, and a port beyond that number is ignored.
    if (systemModel == nullptr || port >= systemModel->getNumOpticalInputs() || ! isClockErrorShownFor (port))
        return;
    clockErrors.showForStatus (systemModel->getClockStatus (port));
}

// The clock status values of the enumeration double as port numbers in the cast below, so
// reordering the enumeration would ask for the wrong port.
template <typename Container>
void StripRowWindowContent<Container>::parameterChanged (SystemModel::Parameter parameter)
{
    if (parameter == SystemModel::SampleRate)
        resynchroniseDigitalStrips();
    else if (parameter == SystemModel::Input1ClockStatus || parameter == SystemModel::Input2ClockStatus)
        showClockStatus ((int) parameter);
}

// The second argument is ignored: an optical mode change rebuilds the whole digital section,
// whichever value comes with it.
template <typename Container>
void StripRowWindowContent<Container>::parameterChanged (SystemModel::Parameter parameter, int)
{
    if (parameter == SystemModel::OpticalInputMode)
        resynchroniseDigitalStrips();
}

template <typename Container>
void StripRowWindowContent<Container>::parameterChanged (MonitorControllerModel::Parameter parameter, const juce::var&)
{
    // A new talkback input only needs the existing strips lined up again; none is built or erased.
    if (parameter == MonitorControllerModel::TalkbackInput)
        updateInputsViewport();
}

// The member functions are defined in this source file, so a further container type needs its own
// instantiation here or its users will not link.
template class StripRowWindowContent<ChannelStripContainer>;
template class StripRowWindowContent<ModernChannelStripContainer>;
