#pragma once

#include <VxOrrinet/DefaultIRPopupMenu.h>

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxEcosystemGUI/CabinetPopupMenu.h>
#include <VxEcosystemGUI/FavoriteManager.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <memory>

namespace gui
{
class IntParameterSwitchableScreen;
}

namespace ecosystemgui
{
class MicrophoneScreen;
}

namespace remote
{
class CabinetHandler;
class CabinetSearchBar;
class DravonUserIRHandler;

/** One menu with the cabinets of a channel and, in a "User" sub-menu, its user IRs (the
    unit's and the computer's). The current cabinet is marked only while a cabinet is what the
    channel plays. A choice of a cabinet makes it current; any other id goes to the user-IR
    part, which ignores ids it did not hand out. Message thread only. */
class CabinetAndIRPopupMenu
{
public:
    enum SelectionType
    {
        UserIRCurrent = 0,
        CabinetCurrent = 1
    };

    /** userIRs may be null: the menu then lists cabinets only. */
    CabinetAndIRPopupMenu (CabinetHandler& cabinets, DravonUserIRHandler* userIRs, juce::StringRef folder);
    ~CabinetAndIRPopupMenu();

    /** Fills the menu afresh and shows it over the anchor; the choice arrives later. */
    void show (juce::Component& anchor, SelectionType selection);

    /** What a choice of the last shown menu does. */
    void handleSelection (int id);

    const juce::PopupMenu& getMenu() const noexcept { return menu_; }

private:
    void fill (SelectionType selection);

    juce::PopupMenu menu_;
    ecosystemgui::CabinetPopupMenuManager cabinetManager_;
    DefaultIRPopupMenuManager userIRManager_;
    CabinetHandler& cabinets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};

/** The cabinet block of one Orvel channel: a screen naming what the channel plays (browsed
    through one handler, which may switch between cabinets and user IRs), stepping with the
    wheel and (on touch hosts) the swipe, the combined cabinet and user-IR menu on a tap or
    "select", the search bar with its count line, the favourite button and, when the layout
    has the place for it, the microphone screen. Unlike the single-channel panel the menu opens
    whatever the miking switch says. Message thread only.

    The layout holds the placeholders "search-bar" and "cabinet-screen" (and optionally
    "microphone-screen" with the button "mic-select"), the button "select" and the two-state
    knob "favorite". */
class CabinetAndIRPanel : public gui::ParameterSetComponent
{
public:
    static constexpr const char* noFileText = "No file";

    CabinetAndIRPanel (const juce::String& layout, const model::ParameterSet& sessionSet, ecosystemgui::ImpulseResponseHandler& browsed,
                       CabinetHandler& cabinets, DravonUserIRHandler* userIRs, const model::ParameterSet& set,
                       model::NumericalParameter<int>& miking, juce::StringRef folder);
    ~CabinetAndIRPanel() override;

    /** The screen shows the handler's current name, "No file" without one; the favourite
        button follows. */
    void updateScreen (const ecosystemgui::ImpulseResponseHandler& handler);

    gui::IntParameterSwitchableScreen& getScreen() const noexcept { return *screen_; }
    CabinetSearchBar* getSearchBar() const noexcept { return searchBar_; }
    juce::Label& getCountLine() const noexcept { return *countLine_; }
    /** Null when the layout has no place for it. */
    ecosystemgui::MicrophoneScreen* getMicrophoneScreen() const noexcept { return microphoneScreen_; }
    CabinetAndIRPopupMenu& getPopupMenu() noexcept { return popupMenu_; }
    gui::HorizontalSwipeGestureRecognizer& getSwipeRecognizer() noexcept { return swipeRecognizer_; }

private:
    void showMenu();

    const model::ParameterSet& sessionSet_;
    ecosystemgui::ImpulseResponseHandler& browsed_;
    ecosystemgui::FavoriteManager favoriteManager_;
    CabinetAndIRPopupMenu popupMenu_;
    gui::IntParameterSwitchableScreen* screen_ = nullptr;
    gui::TapAndClickGestureRecognizer tapRecognizer_;
    gui::HorizontalSwipeGestureRecognizer swipeRecognizer_;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::FilterChangedEvent> filterObserver_;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent> changeObserver_;

    CabinetSearchBar* searchBar_ = nullptr;
    juce::Label* countLine_ = nullptr;
    ecosystemgui::MicrophoneScreen* microphoneScreen_ = nullptr;
};
} // namespace remote
