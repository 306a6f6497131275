#include <OrrinetShell/DefaultPlayModeViews.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/MainFlightCases.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxGUI/IntParameterControls.h>

namespace vx
{
namespace
{
/** The flight case at the bottom left of the view and the container right of it, over the
    view's whole height. */
template <class FlightCase, class... Args>
void addFlightCaseAndContainer (gui::CompositeComponent& view, PlayModeViewPieces& pieces, juce::StringRef containerName, Args&&... args)
{
    auto& flightCase = view.addChild<FlightCase> (std::forward<Args> (args)...);
    playmode::placeAtBottomLeft (flightCase, view.getHeight());
    pieces.flightCase = &flightCase;
    pieces.container = &playmode::addContainer (
        view, playmode::containerBounds (view.getWidth(), view.getHeight(), flightCase.getWidth()), containerName);
}

/** The room picture at its own position; the view takes its size when asked to. */
template <class... Parameters>
void addRoom (gui::CompositeComponent& view, PlayModeViewPieces& pieces, bool sizesView, Parameters*... parameters)
{
    if (((parameters == nullptr) || ...))
        return;
    pieces.room = &view.addChild<remote::RoomComponent> (*parameters...);
    if (sizesView)
        view.setBounds (0, 0, pieces.room->getWidth(), pieces.room->getHeight());
}

/** What closes the arcade and simulation views: the cabinet information under the menu bar
    and the silent-mode banner, last in the container. */
void addInformationAndSilence (gui::CompositeComponent& view, PlayModeViewPieces& pieces, const model::ParameterSet& unitSet,
                               ecosystemgui::CabinetHandler* handler)
{
    if (handler != nullptr)
        pieces.information = &playmode::addCabinetInformation (*pieces.container, *handler, *pieces.menuBar);
    pieces.silence = playmode::addSilenceIndicator (view, *pieces.container, unitSet);
}
} // namespace

//==============================================================================
ArcadeComponent::ArcadeComponent (remote::DravonSession& session, const MenuFactory& menus)
    : gui::ParameterSetComponent ("", playmode::unitSetOf (session)), session_ (session)
{
    constexpr const char* view = "ArcadeComponent";
    setOpaque (true);
    const auto& unitSet = getParameterSet();

    addRoom (*this, pieces_, true, playmode::findInt (unitSet, "arcade/room", view));
    pieces_.menuBar = &playmode::addMenuBar (*this, menus);
    addFlightCaseAndContainer<remote::ArcadeMainFlightCase> (*this, pieces_, "", session_);

    auto* handler = playmode::firstCabinetHandlerOf (session_, view);
    if (handler != nullptr)
    {
        choosers_ = playmode::addArcadeChoosers (*this, *pieces_.container, unitSet, *handler);
        pieces_.store = playmode::addStoreBlock (*this, *pieces_.container, *handler);
    }
    addInformationAndSilence (*this, pieces_, unitSet, handler);
}

ArcadeComponent::~ArcadeComponent() = default;

//==============================================================================
SimulationComponent::SimulationComponent (remote::DravonSession& session, const MenuFactory& menus)
    : gui::ParameterSetComponent ("", playmode::unitSetOf (session)), session_ (session)
{
    constexpr const char* view = "SimulationComponent";
    setBounds (0, 0, viewWidth, viewHeight);
    setOpaque (true);
    const auto& unitSet = getParameterSet();

    auto* room = playmode::findInt (unitSet, "simulation/reverb/room", view);
    addRoom (*this, pieces_, false, room, playmode::findInt (unitSet, "simulation/reverb/on-off", view));
    pieces_.menuBar = &playmode::addMenuBar (*this, menus);
    constexpr bool withPowerAmplifier = true;
    addFlightCaseAndContainer<remote::SimulationMainFlightCase> (*this, pieces_, "", session_, withPowerAmplifier);
    auto& container = *pieces_.container;

    auto* handler = playmode::firstCabinetHandlerOf (session_, view);
    const auto* controls = playmode::findSet (unitSet, "simulation", view);
    const auto* miking = playmode::findSet (unitSet, "simulation/miking", view);
    if (handler != nullptr && controls != nullptr && miking != nullptr)
    {
        recordingSet_ = &container.addChild<ecosystemgui::simulation::RecordingSet> (
            recordingSetOffset.x, recordingSetOffset.y, *controls, *miking, getResource ("simulation-mic-placement"), *handler);
        if (room != nullptr)
            shadowColorSetter_ = std::make_unique<remote::MicPlacementShadowColorSetter> (recordingSet_, *room);
    }

    if (handler != nullptr)
    {
        pieces_.store = playmode::addStoreBlock (*this, container, *handler);
        switcher_ = &container.addChildNotVisible<ecosystemgui::MicrophoneSwitcher> (unitSet, getResource ("simulation-mic-placement"),
                                                                                    *handler);
        // It shows itself once a cabinet with microphones plays; it waits under the store's buttons.
        if (auto* preview = pieces_.store.preview)
            switcher_->setTopLeftPosition (preview->getX(), preview->getBottom() + switcherGap);
    }
    addInformationAndSilence (*this, pieces_, unitSet, handler);
}

SimulationComponent::~SimulationComponent()
{
    // The setter observes the room parameter and colours the recording set's shadow: it must
    // be gone before the children are deleted.
    shadowColorSetter_.reset();
}

//==============================================================================
UserIRComponent::UserIRComponent (remote::DravonSession& session, const MenuFactory& menus)
    : gui::ParameterSetComponent (name, playmode::unitSetOf (session)), session_ (session)
{
    constexpr const char* view = "UserIRComponent";
    const auto& unitSet = getParameterSet();

    // The user impulse-response room follows the simulation's reverb switch: the unit has no
    // other one for this play mode.
    addRoom (*this, pieces_, true, playmode::findInt (unitSet, "user-ir/reverb/room", view),
             playmode::findInt (unitSet, "simulation/reverb/on-off", view));
    pieces_.menuBar = &playmode::addMenuBar (*this, menus);
    constexpr bool withPowerAmplifier = true;
    addFlightCaseAndContainer<remote::UserIRMainFlightCase> (*this, pieces_, name, session_, withPowerAmplifier);
    pair_ = playmode::addUserIRPair (*pieces_.container, unitSet, session_, view);
}

UserIRComponent::~UserIRComponent() = default;
} // namespace vx
