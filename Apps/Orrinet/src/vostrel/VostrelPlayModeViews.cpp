/*
 * Builds the arcade, simulation and user impulse-response views from one session's unit parameter
 * set. Each constructor works in the same order: menu row, room picture, flight case at the bottom
 * left, generated panel at the right, then a container in the strip left over, which receives the
 * view's controls. The order matters, since later pieces are placed from the sizes of earlier
 * ones. A lookup that fails drops the pieces that need it, while the rest of the view is still
 * built.
 */
#include <OrrinetShell/vostrel/VostrelPlayModeViews.h>

#include <OrrinetShell/PlayModeBlocks.h>
#include <OrrinetShell/vostrel/VisibilityDocument.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/MainFlightCases.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MockupComponent.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

namespace vx::vostrel
{
namespace
{
// The simulation view takes its size from these two numbers plus the menu row's height; the other
// two views take theirs from the room picture.
constexpr int designWidth = 2412;
constexpr int simulationRoomHeight = 1357;
constexpr const char* micPlacementFolder = "simulation-mic-placement";

/** The recording set lies this far from where its own layout puts it. */
constexpr juce::Point<int> recordingSetOffset { 10, 600 };

/** The simulation's cart stands this far inside the container's right edge and below the menu
    row. */
constexpr int cartRightInset = 10;
constexpr int cartDrop = 30;

/** An editor description without rules: every generated editor shows. */
const juce::XmlElement& withoutRules()
{
    // A function-local static lives until the program ends, so the returned reference stays valid
    // for the caller.
    static const juce::XmlElement none ("editor-description");
    return none;
}

/** The panel of generated editors for the unit's "mockup" set, owned and shown by the view at
    the place its own layout gives it; the visibility rules are read for it and dropped once it
    is built, since it only uses them while it builds. Null (logged) without the set. */
gui::MockupComponent* addMockupPanel (gui::CompositeComponent& view, remote::DravonSession& session, const model::ParameterSet& unitSet,
                                      const char* viewName)
{
    const auto* set = playmode::findSet (unitSet, "mockup", viewName);
    if (set == nullptr)
        return nullptr;
    const auto rules = readVisibilityDocument();
    return &view.addChild<gui::MockupComponent> (*set, "", mockupFile, *session.getDravonModel(), rules != nullptr ? *rules : withoutRules());
}

// A missing panel counts as 0 wide, so that spaceBetween leaves its room to the container.
int widthOf (const juce::Component* component)
{
    return component != nullptr ? component->getWidth() : 0;
}

/** The room picture on its parameters (the reverb switch optional), or null (logged). */
remote::RoomComponent* addRoom (gui::CompositeComponent& view, const model::ParameterSet& unitSet, const juce::String& roomPath,
                                const juce::String& reverbPath, const char* viewName)
{
    auto* room = playmode::findInt (unitSet, roomPath, viewName);
    if (room == nullptr)
        return nullptr;
    // An empty path means that the view has no reverb switch. A path that is given but not found
    // drops the whole room picture, not just the switch.
    if (reverbPath.isEmpty())
        return &view.addChild<remote::RoomComponent> (*room);
    auto* reverb = playmode::findInt (unitSet, reverbPath, viewName);
    if (reverb == nullptr)
        return nullptr;
    return &view.addChild<remote::RoomComponent> (*room, *reverb);
}

/** Puts the menu row above the room picture: the row as wide as the picture, the view as large
    as both, the picture below the row. Returns the row's bottom edge. */
int stackMenuBarOverRoom (gui::CompositeComponent& view, gui::IntParameterMenubar& menuBar, remote::RoomComponent* room)
{
    // Without a room the bounds are empty: the row becomes 0 wide and the view just as high as the
    // row. A 2412 x 1357 picture at the origin under a 48 px row gives a view of 2412 x 1405 with
    // the picture at y 48.
    const auto roomBounds = room != nullptr ? room->getBounds() : juce::Rectangle<int>();
    menuBar.setSize (juce::jmax (0, roomBounds.getWidth()), menuBar.getHeight());
    view.setSize (roomBounds.getWidth(), roomBounds.getHeight() + menuBar.getHeight());
    const auto menuBottom = menuBar.getBottom();
    if (room != nullptr)
        room->setTopLeftPosition (room->getX(), room->getY() + menuBottom);
    return menuBottom;
}
} // namespace

// Gives the strip left over once the flight case has taken the left side and the panel the right.
// Negative widths count as 0 and the flight case is served first, each piece cut to what is still
// free, so the result is never negatively wide. Width 2412, case 771 and panel 300 give x 771 and
// width 1341; a case of 2500 gives x 2412 and width 0. The height is 0, so callers must set it.
juce::Rectangle<int> spaceBetween (int left, int width, int flightCaseWidth, int panelWidth)
{
    const auto right = juce::jmax (0, width);
    const auto caseWidth = juce::jmin (right, juce::jmax (0, flightCaseWidth));
    const auto free = right - caseWidth;
    return { left + caseWidth, 0, free - juce::jmin (free, juce::jmax (0, panelWidth)), 0 };
}

//==============================================================================
VostrelArcadeComponent::VostrelArcadeComponent (remote::DravonSession& session, const MenuFactory& menus)
    : ParameterSetComponent ("", playmode::unitSetOf (session)), session_ (session)
{
    static constexpr const char* viewName = "Vostrel arcade view";
    const auto& unitSet = getParameterSet();

    auto& menuBar = playmode::addMenuBar (*this, menus);
    auto* room = addRoom (*this, unitSet, "arcade/room", {}, viewName);
    const auto menuBottom = stackMenuBarOverRoom (*this, menuBar, room);

    auto& flightCase = addChild<remote::ArcadeMainFlightCase> (session);
    playmode::placeAtBottomLeft (flightCase, getHeight());

    auto* panel = addMockupPanel (*this, session, unitSet, viewName);
    if (panel != nullptr)
        panel->setTopLeftPosition (getWidth() - panel->getWidth(), menuBottom);

    // The container starts under the menu row, so its children's coordinates count from there. In
    // the simulation view it starts at y 0 instead.
    auto& container = playmode::addContainer (*this, spaceBetween (0, getWidth(), flightCase.getWidth(), widthOf (panel))
                                                         .withY (menuBottom)
                                                         .withHeight (juce::jmax (0, getHeight() - menuBottom)));

    // Without a handler the choosers and the store are left out, but the silence indicator below
    // is still added. It comes last so that it is drawn over its siblings.
    if (auto* handler = playmode::firstCabinetHandlerOf (session, viewName))
    {
        playmode::addArcadeChoosers (*this, container, unitSet, *handler);
        playmode::addStoreBlock (*this, container, *handler);
    }
    playmode::addSilenceIndicator (*this, container, unitSet);
}

VostrelArcadeComponent::~VostrelArcadeComponent() = default;

//==============================================================================
VostrelSimulationComponent::VostrelSimulationComponent (remote::DravonSession& session, const MenuFactory& menus)
    : ParameterSetComponent ("", playmode::unitSetOf (session)), session_ (session)
{
    static constexpr const char* viewName = "Vostrel simulation view";
    const auto& unitSet = getParameterSet();
    setOpaque (true);

    auto& menuBar = playmode::addMenuBar (*this, menus);
    // The size is fixed here instead of through stackMenuBarOverRoom, so a missing or smaller room
    // picture does not change the layout.
    menuBar.setSize (designWidth, menuBar.getHeight());
    setSize (designWidth, simulationRoomHeight + menuBar.getHeight());
    const auto menuBottom = menuBar.getBottom();

    if (auto* room = addRoom (*this, unitSet, "simulation/reverb/room", "simulation/reverb/on-off", viewName))
        room->setTopLeftPosition (room->getX(), room->getY() + menuBottom);

    auto& flightCase = addChild<remote::SimulationMainFlightCase> (session, false);
    playmode::placeAtBottomLeft (flightCase, getHeight());

    auto* panel = addMockupPanel (*this, session, unitSet, viewName);
    // The panel keeps the y its own layout gives it, shifted down by the menu row; the other two
    // views replace that y.
    if (panel != nullptr)
        panel->setTopLeftPosition (getWidth() - panel->getWidth(), panel->getY() + menuBottom);

    // The set is needed twice, for the layout applied here and for the recording set below; null
    // skips both.
    const auto* simulation = playmode::findSet (unitSet, "simulation", viewName);
    if (simulation != nullptr)
        gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, *simulation, getResourceFolder(),
                                                                                 getResource (vuMeterMockupFile));

    auto& container = playmode::addContainer (
        *this, spaceBetween (0, getWidth(), flightCase.getWidth(), widthOf (panel)).withY (0).withHeight (getHeight()));

    auto* handler = playmode::firstCabinetHandlerOf (session, viewName);
    if (handler != nullptr)
    {
        const auto* miking = playmode::findSet (unitSet, "simulation/miking", viewName);
        auto* room = playmode::findInt (unitSet, "simulation/reverb/room", viewName);
        if (simulation != nullptr && miking != nullptr)
        {
            auto& recordingSet = container.addChild<ecosystemgui::simulation::RecordingSet> (
                recordingSetOffset.x, recordingSetOffset.y, *simulation, *miking, micPlacementFolder, *handler);
            // The setter holds on to both the recording set and the room parameter, so it is made
            // only when both exist.
            if (room != nullptr)
                shadowColorSetter_ = std::make_unique<remote::MicPlacementShadowColorSetter> (&recordingSet, *room);
        }

        // This container covers the view's full height, so the menu row has to be added to the
        // cart's y. In a container 1341 wide the cart's left edge falls at 1331 less the cart's
        // width.
        const auto store = playmode::addStoreBlock (
            *this, container, *handler,
            { container.getWidth() - playmode::StoreBlock::cartWidth - cartRightInset, menuBottom + cartDrop });

        // The switcher starts hidden, and without a preview it keeps the position it was created
        // with.
        auto& switcher = container.addChildNotVisible<ecosystemgui::MicrophoneSwitcher> (unitSet, micPlacementFolder, *handler);
        if (store.preview != nullptr)
            switcher.setTopLeftPosition (store.preview->getX(), store.preview->getBottom() + playmode::StoreBlock::gap);
    }
    playmode::addSilenceIndicator (*this, container, unitSet);
}

VostrelSimulationComponent::~VostrelSimulationComponent()
{
    // It observes the room and refers to the recording set, which the base deletes.
    shadowColorSetter_.reset();
}

//==============================================================================
VostrelUserIRComponent::VostrelUserIRComponent (remote::DravonSession& session, const MenuFactory& menus)
    : ParameterSetComponent ("user-ir", playmode::unitSetOf (session)), session_ (session)
{
    static constexpr const char* viewName = "Vostrel user impulse-response view";
    const auto& unitSet = getParameterSet();

    auto& menuBar = playmode::addMenuBar (*this, menus);
    // The reverb switch is the simulation's own parameter, so both views work on the same on-off
    // value.
    auto* room = addRoom (*this, unitSet, "user-ir/reverb/room", "simulation/reverb/on-off", viewName);
    stackMenuBarOverRoom (*this, menuBar, room);
    // Read after the stacking, when the picture has moved under the row, so that the container
    // covers the picture and not the row. Without a room it is empty, and the container has no
    // area either.
    const auto roomBounds = room != nullptr ? room->getBounds() : juce::Rectangle<int>();

    auto& flightCase = addChild<remote::UserIRMainFlightCase> (session, false);
    playmode::placeAtBottomLeft (flightCase, getHeight());

    auto* panel = addMockupPanel (*this, session, unitSet, viewName);
    if (panel != nullptr)
        panel->setTopLeftPosition (getWidth() - panel->getWidth(), menuBar.getBottom());

    auto& container = playmode::addContainer (*this,
                                              spaceBetween (roomBounds.getX(), roomBounds.getWidth(), flightCase.getWidth(), widthOf (panel))
                                                  .withY (roomBounds.getY())
                                                  .withHeight (roomBounds.getHeight()),
                                              "user-ir");
    playmode::addUserIRPair (container, unitSet, session, viewName);
}

VostrelUserIRComponent::~VostrelUserIRComponent() = default;
} // namespace vx::vostrel
