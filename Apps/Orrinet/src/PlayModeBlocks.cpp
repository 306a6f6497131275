/*
 * Supplies the building blocks of a play-mode view: lookups in the session, the geometry of the
 * view, and functions that add groups of widgets to a container. A caller fetches the unit's set
 * and cabinet handler, makes the container beside the flight case and passes it on to the add
 * functions. These compute positions once, from the container's size at that moment, so it must
 * have its final bounds first. An optional piece whose parameter, handler or store is missing is
 * logged and returned as null, whereas a missing unit set throws.
 */
#include <OrrinetShell/PlayModeBlocks.h>

#include <VxOrrinet/DravonSession.h>

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/Reverb.h>

#include <VxEcosystem/Store.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <stdexcept>

namespace vx::playmode
{
namespace
{
/** The cabinet information panel keeps this much of the container's bottom free, for the
    cabinet picture and the choosers below it. */
constexpr int informationBottomMargin = 800;
// On a wider container the panel keeps this width and sits at the right edge.
constexpr int informationMaximumWidth = 600;
constexpr int informationInset = 10;
constexpr float informationTextScale = 0.8f;
} // namespace

// Fails for a missing model and for a model without a set alike, since a view has nothing to show
// in either case.
const model::ParameterSet& unitSetOf (remote::DravonSession& session)
{
    auto* unitModel = session.getDravonModel();
    auto set = unitModel != nullptr ? unitModel->getParameterSet() : nullptr;
    if (set == nullptr)
        throw std::invalid_argument ("the session has no unit model to show");
    // The model keeps its set for as long as the session keeps the model.
    return *set;
}

void logLeftOut (const char* view, const juce::String& why)
{
    common::Logger::instance().log (common::Logger::Error, juce::String (view) + ": " + why + "; that piece is left out");
}

ecosystemgui::CabinetHandler* firstCabinetHandlerOf (remote::DravonSession& session, const char* view)
{
    auto* handler = session.getCabinetHandler (0);
    if (handler == nullptr)
        logLeftOut (view, "the session has no cabinet handler");
    return handler;
}

// Returns null for a missing parameter and for one that is not an integer, and logs both with the
// same message. The caller has to check the result before using it.
model::NumericalParameter<int>* findInt (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    auto* found = dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (path).get());
    if (found == nullptr)
        logLeftOut (view, "no integer parameter \"" + path + "\"");
    return found;
}

const model::ParameterSet* findSet (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    auto found = set.getParameterSetReference (path);
    if (found == nullptr)
        logLeftOut (view, "no parameter set \"" + path + "\"");
    // The unit model owns its sets for as long as the session keeps it.
    return found.get();
}

//==============================================================================
gui::IntParameterMenubar& addMenuBar (gui::CompositeComponent& view, const MenuFactory& menus)
{
    // release() ends the unique_ptr's ownership, so the bar lives on as a child of the view and
    // the reference returned stays usable after this function.
    auto* bar = menus.create().release();
    view.addUnnamedChild (bar);
    return *bar;
}

// Puts the flight case's lower edge on the view's lower edge: 200 high in a view of 720 gives y =
// 520. A case without a size yet is not moved, because its height would put it in the wrong place.
void placeAtBottomLeft (juce::Component& flightCase, int viewHeight)
{
    if (flightCase.getWidth() <= 0 || flightCase.getHeight() <= 0)
        return;
    flightCase.setTopLeftPosition (0, viewHeight - flightCase.getHeight());
}

// Gives the container what is left to the right of the flight case, over the full height. A view
// 1280 wide with a case of 300 yields x = 300 and width 980. The limit on x keeps the width at 0,
// not below, when the case is wider than the view.
juce::Rectangle<int> containerBounds (int viewWidth, int viewHeight, int flightCaseWidth)
{
    const int x = juce::jmin (flightCaseWidth, viewWidth);
    return { x, 0, viewWidth - x, viewHeight };
}

gui::CompositeComponent& addContainer (gui::CompositeComponent& view, juce::Rectangle<int> bounds, juce::StringRef name)
{
    auto& container = view.addChild<gui::CompositeComponent> (bounds, name);
    // The room picture and the flight case's edge lie below: the container only holds pieces.
    container.setInterceptsMouseClicks (false, true);
    return container;
}

//==============================================================================
void showPreviousCabinet (ecosystemgui::CabinetHandler& handler)
{
    // With no previous cabinet the handler returns null and the current one stays selected.
    if (const auto* cabinet = handler.getPreviousCabinet())
        handler.setCurrentCabinet (*cabinet);
}

void showNextCabinet (ecosystemgui::CabinetHandler& handler)
{
    if (const auto* cabinet = handler.getNextCabinet())
        handler.setCurrentCabinet (*cabinet);
}

// Microphones are looked up only while a cabinet is selected; without one the click does nothing.
void showPreviousMicrophone (ecosystemgui::CabinetHandler& handler, int microphoneIndex)
{
    if (! handler.hasCurrentCabinet())
        return;
    if (const auto* microphone = handler.getPreviousMicrophone (microphoneIndex))
        handler.setCurrentMicrophone (*microphone, microphoneIndex);
}

void showNextMicrophone (ecosystemgui::CabinetHandler& handler, int microphoneIndex)
{
    if (! handler.hasCurrentCabinet())
        return;
    if (const auto* microphone = handler.getNextMicrophone (microphoneIndex))
        handler.setCurrentMicrophone (*microphone, microphoneIndex);
}

//==============================================================================
int centredBoxX (int centre, int width)
{
    // Left edge for a box centred on a pixel. Around 200, a width of 101 gives 150 and a width of
    // 100 gives 150.5, cut to 150. The cast drops the fraction towards zero, so a negative edge
    // rounds to the right instead.
    return (int) (centre + (1.0 - width) / 2.0);
}

// Adds the room, cabinet and microphone choosers with their arrow buttons. Only the room selector
// can be null in the result, when the unit has no arcade set. The buttons capture the handler by
// reference, so it has to outlive them.
ArcadeChoosers addArcadeChoosers (gui::CompositeComponent& view, gui::CompositeComponent& container,
                                  const model::ParameterSet& unitSet, ecosystemgui::CabinetHandler& handler)
{
    using C = ArcadeChoosers;
    ArcadeChoosers choosers;
    const int middle = container.getWidth() / 2;

    if (const auto* arcade = findSet (unitSet, "arcade", "ArcadeChoosers"))
    {
        choosers.roomSelector = &container.addChild<gui::RoomSelector> (*arcade);
        choosers.roomSelector->setCentrePosition (middle, C::roomSelectorCentreY);
    }

    auto& selector = container.addChild<ecosystemgui::CabinetSelector> (".", handler, 1.0);
    // The selector's lower edge rests on the floor line, so a taller cabinet picture grows
    // upwards.
    selector.setTopLeftPosition (centredBoxX (middle, selector.getWidth()), C::cabinetFloorY - selector.getHeight());
    choosers.cabinetSelector = &selector;

    auto& previousCabinet = container.addChild<gui::Button> (view.getResource ("nav_left.png"));
    // The selector has to be placed first, as both arrows take their position from its edges. The
    // button's middle lies cabinetButtonRise above the selector's lower edge.
    previousCabinet.setTopLeftPosition (selector.getX(), selector.getBottom() - C::cabinetButtonRise - previousCabinet.getHeight() / 2);
    previousCabinet.onClick = [&handler] { showPreviousCabinet (handler); };
    choosers.previousCabinet = &previousCabinet;

    auto& nextCabinet = container.addChild<gui::Button> (view.getResource ("nav_right.png"));
    // Lines up the right edges of arrow and selector, provided both arrow pictures are equally
    // wide, since the width of the left one is used.
    nextCabinet.setTopLeftPosition (selector.getRight() - previousCabinet.getWidth(), previousCabinet.getY());
    nextCabinet.onClick = [&handler] { showNextCabinet (handler); };
    choosers.nextCabinet = &nextCabinet;

    // The only piece on the view itself: it is placed over the container from its bounds.
    constexpr int microphoneIndex = 0;
    auto& microphone = view.addChild<ecosystemgui::MicSelector> (view.getResource ("arcade-cab-and-mic"), microphoneIndex, handler);
    // The container's origin is added because this position counts from the view: a container at x
    // = 300 and 980 wide has its middle at 300 + 490 = 790.
    microphone.setTopLeftPosition (container.getX() + middle - C::microphoneSelectorHalfWidth, container.getY() + C::microphoneSelectorY);
    choosers.microphoneSelector = &microphone;

    auto& previousMicrophone = container.addChild<gui::Button> (view.getResource ("nav_left.png"));
    previousMicrophone.setTopLeftPosition (middle - C::microphoneButtonsHalfSpan, C::microphoneButtonsY);
    // microphoneIndex needs no capture: it is a constexpr passed by value.
    previousMicrophone.onClick = [&handler] { showPreviousMicrophone (handler, microphoneIndex); };
    choosers.previousMicrophone = &previousMicrophone;

    auto& nextMicrophone = container.addChild<gui::Button> (view.getResource ("nav_right.png"));
    // Subtracting the width puts the outer edges of both arrows equally far from the middle.
    nextMicrophone.setTopLeftPosition (middle + C::microphoneButtonsHalfSpan - previousMicrophone.getWidth(), C::microphoneButtonsY);
    nextMicrophone.onClick = [&handler] { showNextMicrophone (handler, microphoneIndex); };
    choosers.nextMicrophone = &nextMicrophone;
    return choosers;
}

//==============================================================================
ecosystem::Store* findStore (const char* view)
{
    auto* store = common::ServiceLocator::instance().getServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey);
    if (store == nullptr)
        logLeftOut (view, "no store is registered for the cart");
    return store;
}

// Adds the cart and, below it, the preview actions, both hidden at first. Without a store the
// block comes back empty: the preview is left out too, as its size and position follow from the
// cart.
StoreBlock addStoreBlock (gui::CompositeComponent& view, gui::CompositeComponent& container, ecosystemgui::CabinetHandler& handler,
                          juce::Point<int> cartPosition)
{
    StoreBlock block;
    auto* store = findStore ("StoreBlock");
    if (store == nullptr)
        return block;

    constexpr bool drawBackground = true;
    auto& cart = container.addChildNotVisible<ecosystemgui::CartActionsComponent> (view.getResource ("cart"), handler, nullptr, *store,
                                                                                   drawBackground);
    // Only the width is fixed; the cart keeps the height it was created with, which the preview's
    // position relies on.
    cart.setBounds (cartPosition.x, cartPosition.y, StoreBlock::cartWidth, cart.getHeight());
    block.cart = &cart;

    auto& preview = container.addChildNotVisible<ecosystemgui::PreviewCabActionsComponent> (view.getResource (""), handler, nullptr,
                                                                                            drawBackground);
    preview.setSize (cart.getWidth(), preview.getHeight() + StoreBlock::previewExtraHeight);
    preview.setTopLeftPosition (cart.getX(), cart.getBottom() + StoreBlock::gap);
    block.preview = &preview;
    return block;
}

//==============================================================================
ecosystemgui::SilenceIndicator* addSilenceIndicator (gui::CompositeComponent& view, gui::CompositeComponent& container,
                                                     const model::ParameterSet& unitSet)
{
    auto* silence = findInt (unitSet, "store-silence", "SilenceIndicator");
    // Without the parameter there is nothing for the indicator to follow, so none is created and
    // the caller gets null.
    if (silence == nullptr)
        return nullptr;
    auto& indicator = container.addChild<ecosystemgui::SilenceIndicator> (*silence, view.getResource ("common/images"));
    // It shows itself while the unit is silenced for a preview.
    indicator.setVisible (false);
    indicator.setCentrePosition (container.getWidth() / 2, container.getHeight() / 2);
    return &indicator;
}

//==============================================================================
juce::Rectangle<int> informationPanelBounds (int containerWidth, int containerHeight, int menuBarBottom)
{
    const int width = juce::jmin (containerWidth, informationMaximumWidth);
    const int below = juce::jmax (0, containerHeight - menuBarBottom);
    const int height = juce::jmax (0, below - informationBottomMargin);
    return { containerWidth - width + informationInset, menuBarBottom + informationInset, juce::jmax (0, width - 2 * informationInset),
             juce::jmax (0, height - 2 * informationInset) };
}

ecosystemgui::CabinetInfoDisplay& addCabinetInformation (gui::CompositeComponent& container, ecosystemgui::CabinetHandler& handler,
                                                         const juce::Component& menuBar)
{
    constexpr bool followsPreference = true;
    auto& panel = container.addChild<ecosystemgui::CabinetInfoDisplay> (handler, followsPreference, informationTextScale);
    // The bar's lower edge counts from the bar's own parent, so the container must share that
    // parent's top edge, as one made from containerBounds does with y = 0.
    panel.setBounds (informationPanelBounds (container.getWidth(), container.getHeight(), menuBar.getBottom()));
    return panel;
}

//==============================================================================
UserIRPair addUserIRPair (gui::CompositeComponent& container, const model::ParameterSet& unitSet, remote::DravonSession& session,
                          const char* view)
{
    UserIRPair pair;
    constexpr bool showSlicePicture = true;
    const auto add = [&] (const char* path, int slot) -> ecosystemgui::UserIRCabinet*
    {
        // Both lookups run before either result is tested, so that a slot lacking set and handler
        // gets both log entries.
        const auto* set = findSet (unitSet, path, view);
        auto* handler = session.getUserIRHandler (0, slot);
        if (handler == nullptr)
            logLeftOut (view, "the session has no user impulse-response handler " + juce::String (slot + 1));
        if (set == nullptr || handler == nullptr)
            return nullptr;
        return &container.addChild<ecosystemgui::UserIRCabinet> (*set, *handler, showSlicePicture);
    };
    pair.first = add ("user-ir/user-ir/user-ir-1", 0);
    pair.second = add ("user-ir/user-ir/user-ir-2", 1);

    // One cabinet's width stands for both, so the layout expects them to be equally wide.
    const auto* sizing = pair.first != nullptr ? pair.first : pair.second;
    if (sizing == nullptr)
        return pair;
    const int w = sizing->getWidth();
    // Three equal gaps: left, between and right. A container of 980 and cabinets of 300 give a gap
    // of 126 and centres at 276 and 702; the 2 pixels lost in the division end up on the right.
    const int gap = (container.getWidth() - 2 * w) / 3;
    if (pair.first != nullptr)
        pair.first->setCentrePosition (gap + w / 2, UserIRPair::centreY);
    if (pair.second != nullptr)
        pair.second->setCentrePosition (2 * gap + 3 * w / 2, UserIRPair::centreY);
    return pair;
}
} // namespace vx::playmode
