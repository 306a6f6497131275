/*
 * Builds the two-channel simulation view: a flight case of effect panels at the left and right
 * edges, a row with microphones and mixer at the bottom, and a room per channel in the space
 * between. The constructor works from the outside in, because centreAreaOf() needs the finished
 * widths of the cases and the height of the row before the rooms and cabinet widgets can be
 * placed. createFlightCase() and createMixerRow() fill a part completely, then pass its ownership
 * to the view. Missing parameters or handlers drop single parts and leave the rest standing.
 */
#include <OrrinetShell/OrvelSimulationComponent.h>

#include "OrvelViewParts.h"

#include <OrrinetShell/Linkers.h>
#include <OrrinetShell/OrvelRoomComponent.h>
#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxOrrinet/CabinetAndIRPanel.h>
#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/OrvelImpulseResponseTypeGetter.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <VxEcosystem/Store.h>

#include <VxCommon/ServiceLocator.h>

#include <stdexcept>

namespace vx
{
namespace
{
constexpr const char* simulationView = "OrvelSimulationComponent";
constexpr const char* simulationCase = "OrvelSimulationFlightCase";

/** The rooms are laid out at 1/0.6 of the size they are shown at. */
constexpr float roomScale = 0.6f;
/** The silence indicator is drawn at 70 %. */
constexpr double indicatorScale = 0.7;

/** Widths and heights are clamped at 0 at every step, so a view too small for its parts
    gives empty areas, never negative ones. */
int atLeastZero (int value)
{
    return juce::jmax (value, 0);
}

// Path of a channel's simulation parameters within the unit's set, such as
// channel-1/data/simulation.
juce::String channelSetPath (int channel)
{
    return "channel-" + juce::String (channel) + "/data/simulation";
}
} // namespace

//==============================================================================
OrvelSimulationFlightCase::OrvelSimulationFlightCase (remote::DravonSession& session, const model::ParameterSet& channelSimulationSet)
    : gui::ParameterSetComponent ("", channelSimulationSet), session_ (session)
{
}

OrvelSimulationFlightCase::~OrvelSimulationFlightCase() = default;

//==============================================================================
OrvelSimulationComponent::CentreArea OrvelSimulationComponent::centreAreaOf (int viewWidth, int viewHeight, int firstCaseWidth,
                                                                             int secondCaseWidth, int rowHeight, int menuBarBottom)
{
    // The area reaches 2 pixels under each flight case. A view of 1920 by 1080 with cases 400 and
    // 420 wide, a row 120 high and the menu bar ending at 40 gives x = 398, width 1522 - 418 =
    // 1104 and height 920. The cut is then 554 and each half 550 wide: 398 to 948 and 952 to 1502.
    // A missing case counts as width 0, which puts x at -2.
    CentreArea centre;
    const int x = firstCaseWidth - 2;
    const int width = atLeastZero (atLeastZero (viewWidth - (firstCaseWidth - 2)) - (secondCaseWidth - 2));
    const int height = atLeastZero (atLeastZero (viewHeight - rowHeight) - menuBarBottom);
    centre.area = { x, menuBarBottom, width, height };

    // Each half loses the other half and 2 pixels more on the side facing it.
    const int cut = width / 2 + 2;
    const int halfWidth = atLeastZero (width - cut);
    centre.first = { x, menuBarBottom, halfWidth, height };
    centre.second = { x + cut, menuBarBottom, halfWidth, height };
    return centre;
}

OrvelSimulationComponent::OrvelSimulationComponent (remote::DravonSession& session, const MenuFactory& menus)
    : gui::ParameterSetComponent ("", orvel::unitSetOf (session)), session_ (session)
{
    setOpaque (true);
    const auto menubar = orvel::addMenuBarAndMask (*this, menus, "orvel/soft_mask.png");
    const int m = menubar.getBottom();
    // Read before the cases are added: they are placed against the size the view has now, and only
    // afterwards is it fitted to its children and measured again.
    const int viewWidth = getWidth(), viewHeight = getHeight();

    auto* first = createFlightCase (channelSetPath (0));
    auto* second = createFlightCase (channelSetPath (1));
    const int firstWidth = first != nullptr ? first->getWidth() : 0;
    const int secondWidth = second != nullptr ? second->getWidth() : 0;

    auto& row = createMixerRow();
    const int rowHeight = row.getHeight();

    // The mask went to (0, m) with the menu bar; the cases hang from the bar at the two edges
    // of the mask, the row stands on the view's bottom edge right of the first case.
    if (first != nullptr)
        first->setTopLeftPosition (0, m);
    row.setTopLeftPosition ((first != nullptr ? first->getRight() : 0) + 2, viewHeight - 3 - rowHeight);
    if (second != nullptr)
        second->setTopLeftPosition (viewWidth - secondWidth, m);
    // Comes before the rooms are added, as their unscaled bounds would otherwise count towards the
    // view's size.
    setBoundsToChildrenBounds();

    centre_ = centreAreaOf (getWidth(), getHeight(), firstWidth, secondWidth, rowHeight, m);
    const auto& area = centre_.area;

    OrvelRoomComponent* rooms[2] = { nullptr, nullptr };
    for (int channel : { 0, 1 })
    {
        auto* set = orvel::findSet (getParameterSet(), channelSetPath (channel), simulationView);
        if (set == nullptr)
            continue;
        try
        {
            // The room's constructor may refuse its parameters by throwing; the entry then stays
            // null and the other channel still gets its room.
            rooms[channel] = &addChild<OrvelRoomComponent> (session_, *set);
        }
        catch (const std::invalid_argument& e)
        {
            orvel::logMissing (simulationView, "no room for channel " + juce::String (channel) + ": " + e.what());
        }
    }

    // Both rooms go behind everything, channel 1's rearmost; each is shown at 0.6 of its size
    // about the centre of R and given the bounds that this maps onto its half.
    const auto scaling = juce::AffineTransform::scale (roomScale, roomScale, (float) area.getX() + 0.5f * (float) area.getWidth(),
                                                       (float) area.getY() + 0.5f * (float) area.getHeight());
    for (int channel : { 0, 1 })
    {
        if (auto* room = rooms[channel])
        {
            room->toBack();
            // The transform has to be set first, since getLocalArea() undoes it to find the
            // unscaled bounds: around the middle x = 950, a half at 398 and 550 wide becomes x =
            // 950 - 552 / 0.6 = 30 and about 917 wide. The call also subtracts the room's own
            // position, so it counts on the room still standing at (0, 0).
            room->setTransform (scaling);
            room->setBounds (room->getLocalArea (this, channel == 0 ? centre_.first : centre_.second));
        }
    }

    // Made after the rooms went to the back, so these lie in front of them. The send and cart
    // panels hang on the outer edges of the whole area, the info and the indicator on the
    // channel's half.
    for (int channel : { 0, 1 })
    {
        const auto& half = channel == 0 ? centre_.first : centre_.second;
        createSendToDravonComponent (channel, area);
        createCartComponent (channel, area);
        createCabinetInfoComponent (channel, half);
        createSilenceIndicator (channel, half);
    }

    // Adding the preset panel last puts it in front of the parts above and keeps it out of the
    // size taken by setBoundsToChildrenBounds().
    auto* preset = orvel::addPresetPanel (*this, session_, "orvel/preset_orvel.vxcd", m, simulationView);
    if (preset != nullptr)
    {
        // Centred across the view, its top on the flight cases' top.
        const int top = first != nullptr ? first->getY() : m;
        preset->setCentrePosition (getWidth() / 2, top + preset->getHeight() / 2);
        if (auto* knob = orvel::findCompareKnob (preset, simulationView))
            compareButtonManager_ = std::make_unique<SaveCompareButtonManager> (session_, *knob);
    }
}

OrvelSimulationComponent::~OrvelSimulationComponent()
{
    // The blink must stop before the knob goes with the preset panel.
    compareButtonManager_.reset();
}

void OrvelSimulationComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

// Builds a channel's column of panels and hands it to the view; the returned pointer does not own
// it and serves the caller for placing. It is null only when the channel's set is missing, while a
// missing panel merely leaves its place to those below it.
OrvelSimulationFlightCase* OrvelSimulationComponent::createFlightCase (const juce::String& channelSetPath)
{
    auto* set = orvel::findSet (getParameterSet(), channelSetPath, simulationView);
    if (set == nullptr)
        return nullptr;

    auto flightCase = std::make_unique<OrvelSimulationFlightCase> (session_, *set);
    auto& fc = *flightCase;
    std::vector<juce::Component*> stack;

    // The handlers are chosen by the index stored in the set, not by the path; without one,
    // channel 0 is taken.
    const int channel = [&] {
        auto* index = orvel::findInt (*set, "channel", simulationCase);
        return index != nullptr ? index->getValue() : 0;
    }();
    auto* cabinets = orvel::cabinetHandlerOf (session_, channel, simulationCase);
    auto* impulseResponses = session_.getImpulseResponseHandler (channel);
    // The cast gives null for a handler of another type as well as for none. Unlike the others
    // this one may be null, so the test below leaves it out.
    auto* userIRs = dynamic_cast<remote::DravonUserIRHandler*> (session_.getUserIRHandler (channel, 0));
    auto* panelSwitch = orvel::findInt (*set, "miking/linked-data/mic-1/panel-switch", simulationCase);
    auto* sessionModel = session_.getSessionModel();
    if (cabinets == nullptr || impulseResponses == nullptr || panelSwitch == nullptr || sessionModel == nullptr
        || sessionModel->getParameterSet() == nullptr)
        orvel::logMissing (simulationCase, "the cabinet-and-IR panel of channel " + juce::String (channel) + " lacks its handlers or parameters");
    else
        stack.push_back (&fc.addChild<remote::CabinetAndIRPanel> ("orvel/cabinet_and_ir.vxcd", *sessionModel->getParameterSet(),
                                                                  *impulseResponses, *cabinets, userIRs, *set, *panelSwitch,
                                                                  fc.getResource ("cab-preset-panel")));

    juce::Component* powerAmp = nullptr;
    juce::Component* equalizer = nullptr;
    juce::Component* reverb = nullptr;
    juce::Component* compressor = nullptr;
    juce::Component* exciter = nullptr;
    if (auto* amp = orvel::findSet (*set, "power-amp", simulationCase))
        powerAmp = &fc.addChild<gui::simulation::PowerAmplifier> (*amp, fc.getResource ("common_flightcase/power-amp"),
                                                                  "power_amplifier_simulation_orvel.vxcd");
    if (auto* eq = orvel::findSet (*set, "eq", simulationCase))
        equalizer = &fc.addChild<gui::Equalizer> (*eq, fc.getResource ("common_flightcase/eq"), "eq_simulation_orvel.vxcd");
    if (auto* reverbSet = orvel::findSet (*set, "reverb", simulationCase))
        reverb = &fc.addChild<gui::Reverb> (*reverbSet, fc.getResource ("common_flightcase/reverb"), "reverb_orvel.vxcd");
    // Both fill themselves from their own layouts and take their children's size.
    if (auto* compressorSet = orvel::findSet (*set, "compressor", simulationCase))
        compressor = &fc.addChild<gui::simulation::Compressor> (*compressorSet, fc.getResource ("common_flightcase/compressor"));
    if (auto* exciterSet = orvel::findSet (*set, "exciter", simulationCase))
        exciter = &fc.addChild<gui::simulation::Exciter> (*exciterSet, fc.getResource ("common_flightcase/exciter"));
    auto input = gui::layout::XmlParameterSetComponentHelper::createComponentFromXmlFile (
        *set, fc.getResource ("common_flightcase/input"), fc.getResource ("common_flightcase/input/input.vxcd"));
    auto* inputPanel = fc.addUnnamedChild (input.release());
    inputPanel->setVisible (true);

    // The input goes right under the cabinet panel, the reverb last, unlike the order they are
    // made in.
    for (auto* panel : { inputPanel, powerAmp, equalizer, exciter, compressor, reverb })
        if (panel != nullptr)
            stack.push_back (panel);
    int y = 0;
    for (auto* panel : stack)
    {
        // The stack has no gaps: panels of 200 and 80 pixels put the next tops at 200 and 280.
        panel->setTopLeftPosition (0, y);
        y = panel->getBottom();
    }

    // The equaliser's knobs reach over its neighbours.
    if (equalizer != nullptr)
        equalizer->toFront (false);
    // Has to follow the stacking: the constructor derives the centre area from the width set here.
    fc.setBoundsToChildrenBounds();
    // The view takes over the column here, and fc stays valid because release() only gives up
    // ownership.
    addUnnamedChild (flightCase.release())->setVisible (true);
    return &fc;
}

// Builds the row of strip, mixer and strip, and the linkers for volume and pan. Any of these may
// be missing; the row is still returned, so the constructor can read its height without a test.
HorizontalFlightCase& OrvelSimulationComponent::createMixerRow()
{
    const auto& unitSet = getParameterSet();
    auto row = std::make_unique<HorizontalFlightCase> (unitSet, session_);
    std::vector<juce::Component*> parts;

    // Gives null both for a missing handler and for a strip that throws invalid_argument, so the
    // row is laid out without it. It uses row by reference and must run before release() empties
    // it.
    auto strip = [&] (int channel) -> juce::Component* {
        auto* handler = orvel::cabinetHandlerOf (session_, channel, simulationView);
        if (handler == nullptr)
            return nullptr;
        try
        {
            return row->createMicStrip ("channel-" + juce::String (channel), *handler);
        }
        catch (const std::invalid_argument& e)
        {
            orvel::logMissing (simulationView, "no microphone strip for channel " + juce::String (channel) + ": " + e.what());
            return nullptr;
        }
    };

    auto* strip0 = strip (0);
    auto* strip1 = strip (1);
    juce::Component* mixer = nullptr;
    if (auto* mixerSet = orvel::findSet (unitSet, "mixer", simulationView))
    {
        auto panel = gui::layout::XmlParameterSetComponentHelper::createComponentFromXmlFile (*mixerSet, row->getResource ("orvel/mixer"),
                                                                                             row->getResource ("orvel/mixer/mixer.vxcd"));
        mixer = row->addUnnamedChild (panel.release());
        mixer->setVisible (true);
    }

    // Side by side with a one-pixel gap, each at its own size.
    int x = 0;
    for (auto* part : { strip0, mixer, strip1 })
    {
        if (part == nullptr)
            continue;
        // Widths 150, 300 and 150 give x = 0, 151 and 452; a missing part leaves no gap.
        part->setTopLeftPosition (x, 0);
        x = part->getRight() + 1;
    }

    auto* linkVolume = orvel::findInt (unitSet, "mixer/link-volume", simulationView);
    auto* level0 = orvel::findInt (unitSet, "mixer/channel-0/output-level", simulationView);
    auto* level1 = orvel::findInt (unitSet, "mixer/channel-1/output-level", simulationView);
    // A linker needs its switch and both channels' values. Volume and pan are checked apart, so
    // one can work without the other.
    if (linkVolume != nullptr && level0 != nullptr && level1 != nullptr)
        row->setVolumeLinker (std::make_unique<VolumeLinker> (*linkVolume, *level0, *level1));
    auto* linkPan = orvel::findInt (unitSet, "mixer/link-pan", simulationView);
    auto* pan0 = orvel::findInt (unitSet, "mixer/channel-0/pan", simulationView);
    auto* pan1 = orvel::findInt (unitSet, "mixer/channel-1/pan", simulationView);
    if (linkPan != nullptr && pan0 != nullptr && pan1 != nullptr)
        row->setPanLinker (std::make_unique<PanLinker> (*linkPan, *pan0, *pan1));

    row->setBoundsToChildrenBounds();
    auto& added = *row;
    addUnnamedChild (row.release())->setVisible (true);
    return added;
}

void OrvelSimulationComponent::createSendToDravonComponent (int channel, const juce::Rectangle<int>& area)
{
    auto* handler = orvel::cabinetHandlerOf (session_, channel, simulationView);
    if (handler == nullptr)
        return;
    // Hidden: it shows itself while a store cabinet can be sent to the unit.
    auto& send = addChildNotVisible<ecosystemgui::PreviewCabActionsComponent> (
        "", *handler, std::make_unique<remote::OrvelImpulseResponseTypeGetter> (channel, getParameterSet()), true);
    // Both channels keep 10 pixels from the outer edge: an area from 398 to 1502 gives x = 408 for
    // channel 0 and 1332 for channel 1, whose right edge is then 1492.
    send.setBounds (channel == 1 ? area.getRight() - 170 : area.getX() + 10, area.getY() + 155, 160, send.getHeight() + 10);
}

void OrvelSimulationComponent::createCartComponent (int channel, const juce::Rectangle<int>& area)
{
    auto* handler = orvel::cabinetHandlerOf (session_, channel, simulationView);
    auto* store = common::ServiceLocator::instance().getServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey);
    if (store == nullptr)
        orvel::logMissing (simulationView, "no store for the cart");
    if (handler == nullptr || store == nullptr)
        return;
    auto& cart = addChildNotVisible<ecosystemgui::CartActionsComponent> (
        getResource ("cart"), *handler, std::make_unique<remote::OrvelImpulseResponseTypeGetter> (channel, getParameterSet()), *store, true);
    // Starts 145 pixels above the send panel, which has a fixed place and does not move with the
    // cart's height.
    cart.setBounds (channel == 1 ? area.getRight() - 170 : area.getX() + 10, area.getY() + 10, 160, cart.getHeight());
}

void OrvelSimulationComponent::createCabinetInfoComponent (int channel, const juce::Rectangle<int>& area)
{
    auto* handler = orvel::cabinetHandlerOf (session_, channel, simulationView);
    if (handler == nullptr)
        return;
    // A half 920 high leaves 920 - 10 - 75 - 270 = 565. Starting 80 below its top, the display
    // ends 275 above its bottom.
    const int height = atLeastZero (atLeastZero (atLeastZero (area.getHeight() - 10) - 75) - 270);
    addChild<ecosystemgui::CabinetInfoDisplay> (*handler, false, 0.8f)
        .setBounds (area.getX() + 5, area.getY() + 80, atLeastZero (area.getWidth() - 10), height);
}

void OrvelSimulationComponent::createSilenceIndicator (int channel, const juce::Rectangle<int>& half)
{
    auto* set = orvel::findSet (getParameterSet(), channelSetPath (channel), simulationView);
    auto* silence = set != nullptr ? orvel::findInt (*set, "monitors/output/store-silence", simulationView) : nullptr;
    if (silence == nullptr)
        return;

    // The view owns the indicator; the wrapper only draws it at 70 %.
    auto& indicator = addChild<ecosystemgui::SilenceIndicator> (*silence, getResource ("common/images"));
    auto& wrapper = addChild<gui::ResizableComponent> (&indicator, false);
    // Rounds outwards to whole pixels: 101 by 51 at the origin becomes 70.7 by 35.7 and then 71 by
    // 36.
    const auto scaled = (wrapper.getBounds().toDouble() * indicatorScale).getSmallestIntegerContainer();
    wrapper.setSize (scaled.getWidth(), scaled.getHeight());
    // Comes after setSize(), because the centre is turned into a corner with the current size.
    // Across it uses the half, downwards the whole area: top 40 and height 920 give 40 + 460 + 150
    // = 650.
    wrapper.setCentrePosition (half.getX() + half.getWidth() / 2, centre_.area.getY() + centre_.area.getHeight() / 2 + 150);
    // It shows itself while the unit stores silence.
    indicator.setVisible (false);
}
} // namespace vx
