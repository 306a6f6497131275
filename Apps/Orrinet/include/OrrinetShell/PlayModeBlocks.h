#pragma once

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/CompositeComponent.h>

#include <VxModel/Parameter.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

namespace gui
{
class Button;
class IntParameterMenubar;
class RoomSelector;
}

namespace ecosystem
{
class Store;
}

namespace ecosystemgui
{
class CabinetHandler;
class CabinetInfoDisplay;
class CabinetSelector;
class CartActionsComponent;
class MicSelector;
class PreviewCabActionsComponent;
class SilenceIndicator;
class UserIRCabinet;
}

namespace remote
{
class DravonSession;
}

namespace vx::playmode
{
/** The pieces every play-mode view of a unit window is assembled from, shared by the model
    families' views. Each takes the view (the composite that owns the pieces placed on it), the
    container C (the click-through area right of the flight case, in which most pieces lie) and
    what the piece is bound to. Coordinates are in the 2412-pixel design of the views. Message
    thread only. */

/** The unit model's set, which every play-mode view is bound to. A session without its unit
    model cannot have a unit window: std::invalid_argument. */
const model::ParameterSet& unitSetOf (remote::DravonSession& session);

/** The session's first cabinet handler, or null (logged) when the session has none. */
ecosystemgui::CabinetHandler* firstCabinetHandlerOf (remote::DravonSession& session, const char* view);

/** The integer parameter at the path, or null (logged: the piece bound to it is left out). */
model::NumericalParameter<int>* findInt (const model::ParameterSet& set, const juce::String& path, const char* view);

/** The parameter set at the path, or null (logged: the piece bound to it is left out). */
const model::ParameterSet* findSet (const model::ParameterSet& set, const juce::String& path, const char* view);

/** Logs that a piece of the view is left out, and why. */
void logLeftOut (const char* view, const juce::String& why);

//==============================================================================
/** A new bar from the factory, owned and shown by the view where the factory put it. */
gui::IntParameterMenubar& addMenuBar (gui::CompositeComponent& view, const MenuFactory& menus);

/** Moves the flight case, at its own size, to the bottom-left corner of a view of that height;
    a flight case without area keeps its bounds. */
void placeAtBottomLeft (juce::Component& flightCase, int viewHeight);

/** The area right of the flight case, over the whole height: x = min(fc.w, W), width W - x. */
juce::Rectangle<int> containerBounds (int viewWidth, int viewHeight, int flightCaseWidth);

/** A new composite with these bounds, owned and shown by the view, that takes no click itself
    and lets its children take theirs. The name is its resource folder. */
gui::CompositeComponent& addContainer (gui::CompositeComponent& view, juce::Rectangle<int> bounds, juce::StringRef name = "");

//==============================================================================
// The four navigation actions. What previous and next mean is the handler's; the microphone
// ones do nothing while the handler has no current cabinet.
void showPreviousCabinet (ecosystemgui::CabinetHandler& handler);
void showNextCabinet (ecosystemgui::CabinetHandler& handler);
void showPreviousMicrophone (ecosystemgui::CabinetHandler& handler, int microphoneIndex);
void showNextMicrophone (ecosystemgui::CabinetHandler& handler, int microphoneIndex);

//==============================================================================
/** The arcade's choosers: the room selector at the top of C, the cabinet selector standing on
    y 1181 with its two navigation buttons, the microphone selector (on the view, over C) and
    its two buttons. A piece whose parameters are missing is null. */
struct ArcadeChoosers
{
    static constexpr int roomSelectorCentreY = 100;
    static constexpr int cabinetFloorY = 1181;
    static constexpr int cabinetButtonRise = 80;
    static constexpr int microphoneSelectorY = 1047;
    static constexpr int microphoneSelectorHalfWidth = 250;
    static constexpr int microphoneButtonsY = 1110;
    static constexpr int microphoneButtonsHalfSpan = 120;

    gui::RoomSelector* roomSelector = nullptr;
    ecosystemgui::CabinetSelector* cabinetSelector = nullptr;
    gui::Button* previousCabinet = nullptr;
    gui::Button* nextCabinet = nullptr;
    ecosystemgui::MicSelector* microphoneSelector = nullptr;
    gui::Button* previousMicrophone = nullptr;
    gui::Button* nextMicrophone = nullptr;
};

/** Adds the arcade's choosers in their order; the cabinet and microphone ones work on the
    handler, the microphone ones on its microphone 0. */
ArcadeChoosers addArcadeChoosers (gui::CompositeComponent& view, gui::CompositeComponent& container,
                                  const model::ParameterSet& unitSet, ecosystemgui::CabinetHandler& handler);

/** The x at which a box of that width stands centred on x = centre: centre + (1 - width) / 2,
    computed exactly and truncated toward zero. */
int centredBoxX (int centre, int width);

//==============================================================================
/** The store's cart and preview buttons, both hidden until their own logic shows them. */
struct StoreBlock
{
    static constexpr int cartWidth = 237;
    static constexpr int previewExtraHeight = 25;
    static constexpr int gap = 50;
    static constexpr juce::Point<int> defaultCartPosition { 1400, 900 };

    ecosystemgui::CartActionsComponent* cart = nullptr;
    ecosystemgui::PreviewCabActionsComponent* preview = nullptr;
};

/** The store service registered under "ecosystem::Store", or null (logged). */
ecosystem::Store* findStore (const char* view);

/** Adds the cart at the position in C, cartWidth wide at its own height, and the preview below
    it, as wide and 25 px higher than it makes itself. Without a registered store nothing is
    added (logged). */
StoreBlock addStoreBlock (gui::CompositeComponent& view, gui::CompositeComponent& container, ecosystemgui::CabinetHandler& handler,
                          juce::Point<int> cartPosition = StoreBlock::defaultCartPosition);

//==============================================================================
/** The banner of a unit silenced for a store preview, last in C, hidden and centred in it;
    null when the unit set has no "store-silence" (logged). */
ecosystemgui::SilenceIndicator* addSilenceIndicator (gui::CompositeComponent& view, gui::CompositeComponent& container,
                                                     const model::ParameterSet& unitSet);

//==============================================================================
/** The cabinet information panel's bounds in a container of that size: the part below the
    menu bar's bottom edge less 800 px at the bottom, its rightmost 600 px (all of it when
    narrower), inset by 10 px, never of negative size. */
juce::Rectangle<int> informationPanelBounds (int containerWidth, int containerHeight, int menuBarBottom);

/** The cabinet information panel in C, following the user's preference, at 0.8 text scale. */
ecosystemgui::CabinetInfoDisplay& addCabinetInformation (gui::CompositeComponent& container, ecosystemgui::CabinetHandler& handler,
                                                         const juce::Component& menuBar);

//==============================================================================
/** The two user impulse-response cabinets of the user-IR play mode, side by side in C. */
struct UserIRPair
{
    static constexpr int centreY = 800;

    ecosystemgui::UserIRCabinet* first = nullptr;
    ecosystemgui::UserIRCabinet* second = nullptr;
};

/** Adds the cabinets of "user-ir/user-ir/user-ir-1" and "-2" with the session's first and
    second user-IR handlers, centred on y 800 with three equal gaps across C. A cabinet whose
    set or handler is missing is left out (logged). */
UserIRPair addUserIRPair (gui::CompositeComponent& container, const model::ParameterSet& unitSet, remote::DravonSession& session,
                          const char* view);
} // namespace vx::playmode
