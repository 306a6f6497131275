/*
 * Builds the content of the modern window: a row of channel strips in a viewport, with the master
 * and monitor sections at fixed widths to its right. The constructor takes both sections from the
 * factory, keeps their widths and enters them in the shared layout, which resized() then runs for
 * the current size. Requests to show or hide inputs arrive in setVisibility(), while a change of
 * mix goes through setMixMasterView() to the strips of all containers. The sections hold a pointer
 * to this content, so the destructor deletes them before the content itself goes.
 */
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>

namespace
{
// Port 0 matches three clock ids and port 1 matches one. For another port number the answer is
// false.
bool isClockOfPort (int clockId, int port)
{
    if (port == 0)
        return clockId == SystemModel::optical1Spdif || clockId == SystemModel::optical1Adat
            || clockId == SystemModel::optical1;
    return port == 1 && clockId == SystemModel::optical2;
}
} // namespace

//==============================================================================
ModernWindowContent::ViewPortFadeOverlay::ViewPortFadeOverlay()
    : gradient (juce::Colour (0x00000000), 0.0f, 0.0f, juce::Colour (0x70000000), (float) fadeWidth, 0.0f, false)
{
    // The overlay lies in front of the viewport, so without this it would swallow clicks meant for
    // the strips beneath it.
    setInterceptsMouseClicks (false, false);
}

void ModernWindowContent::ViewPortFadeOverlay::paint (juce::Graphics& g)
{
    // The gradient is fixed in the overlay's own coordinates, from clear at x = 0 to black with
    // alpha 0x70 at x = fadeWidth. A partial repaint of the clip area therefore still gets the
    // right shade at each x.
    g.setGradientFill (gradient);
    g.fillRect (g.getClipBounds());
}

//==============================================================================
ModernWindowContent::ModernWindowContent (ConsoleWindow* windowToSize, MarquenInterface* interfaceToUse,
                                          ProductFactory* factoryToUse,
                                          std::function<void (const juce::String&)> onPresetName)
    : StripRowWindowContent ("Modern Window Content", windowToSize, interfaceToUse, factoryToUse,
                             ZoTypes::GUI_STYLE::Modern,
                             { analogueInputsVisible, digitalInputsVisible, dawInputsVisible, channelInfoVisible },
                             OnSecondContainer::replaceShown, std::move (onPresetName)),
      fileManagement (interfaceToUse, this, [this] (const juce::String& name) {
          if (presetNameChanged)
              presetNameChanged (name);
      })
{
    fileManagement.onPresetRenamed = [this] (const juce::String& oldName, const juce::String& newName) {
        presetRenamed (oldName, newName);
    };
    fileManagement.onPresetDeleted = [this] (const juce::String& name) { presetDeleted (name); };
    sectionsComponent.setComponentID ("Console Window Content");

    // Without a factory both sections stay null and their widths become 0, which is why later uses
    // of the pointers are tested first.
    if (factory != nullptr)
    {
        masterSection = factory->buildModernMasterSection (this);
        monitorSection = factory->buildModernMonitorSection (this);
    }
    masterWidth = masterSection != nullptr ? masterSection->getWidth() : 0;
    monitorWidth = monitorSection != nullptr ? monitorSection->getWidth() : 0;
    sectionsWidth = masterWidth + monitorWidth;
    // A starting value only: updateWidthLimits() raises it to the width of both sections.
    minimumWidth = masterWidth;

    setUpRow (rowHeight);
    if (masterSection != nullptr)
        addSectionColumn (*masterSection, masterWidth, (float) fixedHeight, (float) rowHeight);
    if (monitorSection != nullptr)
        addSectionColumn (*monitorSection, monitorWidth, (float) fixedHeight, (float) rowHeight);
    layout.layoutRectangle = { 0, 0, masterWidth, fixedHeight };

    startListening();

    setBounds (0, 0, masterWidth, fixedHeight);
    sectionsComponent.setBounds (0, 0, masterWidth, fixedHeight);
    addAndMakeVisible (sectionsComponent);
    sectionsComponent.addAndMakeVisible (inputsViewport);
    if (masterSection != nullptr)
        sectionsComponent.addAndMakeVisible (*masterSection);
    if (monitorSection != nullptr)
        sectionsComponent.addAndMakeVisible (*monitorSection);
    // Added after the viewport and the sections, so that it is drawn over them.
    sectionsComponent.addAndMakeVisible (fadeOverlay);
    // Added hidden and in front of sectionsComponent, so that it covers the strips and sections
    // once it is shown.
    addChildComponent (fileManagement);
}

ModernWindowContent::~ModernWindowContent()
{
    // Listening ends first, so that no notification arrives while the children are being taken
    // apart.
    stopListening();
    // This only detaches the children and deletes none of them; the sections are deleted by the
    // resets below.
    removeAllChildren();
    sectionsComponent.removeAllChildren();
    // The sections unregister from this content as they go, so they go while it is whole.
    monitorSection.reset();
    masterSection.reset();
    removeStrips();
}

//==============================================================================
void ModernWindowContent::initialise()
{
    setChannelTypeVisibility (ZoTypes::ChannelType::Talkback, true);
    setVisibility (analogueInputsVisible, true);
    setVisibility (dawInputsVisible, true);
    setVisibility (digitalInputsVisible, false);
    // Until this is set, resized() skips updateCustomWidth(), so sizes that come from building the
    // window do not count as a width chosen by the user.
    initialised = true;
}

// Returns false for a property without an entry in `visibility`, and true once the request has
// been passed on.
bool ModernWindowContent::setVisibility (GuiProperty property, bool visible)
{
    if (visibility.count (property) == 0)
        return false;

    if (property == channelInfoVisible)
    {
        // Shown while the pointer is over a show button; never stored, nobody is told.
        forEachStrip ([visible] (ModernChannelStripContainer&, ModernChannelStripComponent& strip) {
            // This reaches the strips that exist now. One built while the pointer is already over
            // a button starts without the info.
            strip.showChannelInfo (visible);
        });
        return true;
    }

    setInputsVisibility (property, visible);
    return true;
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
std::unique_ptr<ModernChannelStripContainer> ModernWindowContent::buildInputChannelsContainer (InputChannelModel* model,
                                                                                              InputChannelModel* partner)
{
    // The container gets the current mix, so strips built later agree with those already there.
    // The callback holds a plain `this` and must not be called once this content is gone.
    return std::make_unique<ModernChannelStripContainer> (model, partner, monitorController, factory, mixMasterView,
                                                          [this] { updateWindowConstraintsAndSize(); });
}

void ModernWindowContent::updateWidthLimits()
{
    // The sections always keep their full width. With 300 for both, a natural width of 1500 and
    // displays of 1200 in total, the maximum is 1200; with a natural width of 250 it is 300. The
    // minimum can only rise here, never fall.
    const auto fixed = masterWidth + monitorWidth;
    maximumWidth = juce::jmax (juce::jmin (getNaturalWidth(), totalDisplayWidth), fixed);
    minimumWidth = juce::jmax (minimumWidth, fixed);
}

// Needs maximumWidth to be up to date. With a maximum of 2500 and no display to measure, the
// result is 1918.
int ModernWindowContent::followingWidth (juce::Component& sized)
{
    // Without a peer there is no display to measure: a 1920 wide screen is assumed.
    return juce::jmin (maximumWidth, roomOnDisplay (sized).value_or (1920 - 2));
}

bool ModernWindowContent::isClockErrorShownFor (int port) const
{
    return isClockOfPort (systemModel->getCurrentClockSource(), port);
}

void ModernWindowContent::forEachStrip (
    const std::function<void (ModernChannelStripContainer&, ModernChannelStripComponent&)>& call)
{
    // A container may lack some of its three strips, hence the null test. `call` must not add or
    // remove containers, as the loop is still walking through them.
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
    forEachStrip ([view] (ModernChannelStripContainer& container, ModernChannelStripComponent& strip) {
        // A container already showing the mix keeps its strips as they are.
        if (container.mixIndex != view)
            strip.setMixNodeView (view);
    });
    // Set only after all strips have been visited. Were it set inside the call above, the first
    // strip of a container would make its other strips look up to date, and they would be skipped.
    for (auto& [key, container] : containers)
        container->mixIndex = view;
}

//==============================================================================
void ModernWindowContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (initialised)
        updateCustomWidth();

    sectionsComponent.setBounds (0, 0, w, h);
    // The rectangle has to be set before layOut(), which works on it.
    layout.layoutRectangle = { 0, 0, w, h };
    layout.layOut();
    if (fileManagement.isVisible())
        fileManagement.setBounds (0, 0, w, h);
    // The right edge of the fade meets the left edge of the sections. At a width of 1200 with 300
    // for the sections, the fade ends at x = 900.
    fadeOverlay.setBounds (w - ViewPortFadeOverlay::fadeWidth - masterWidth - monitorWidth, 0,
                           ViewPortFadeOverlay::fadeWidth, h);
}

void ModernWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff161718));
}
