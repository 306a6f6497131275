#pragma once

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxEcosystemGUI/CabinetPopupMenu.h>
#include <VxEcosystemGUI/FavoriteManager.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

namespace gui
{
class IntParameterSwitchableScreen;
class IntParameterMultiStateKnob;
} // namespace gui

namespace remote
{
class DravonSession;
class PresetPanel;
class CabinetSearchBar;

/** The upper block of the arcade and simulation views: the preset panel, and below it the
    cabinet screen, the cabinet search bar with its count line, the filter toggles, the
    favourite button and (simulation only) the miking switch. A view over the cabinet handler:
    gestures become calls on it and its events redraw the screen and the count line. The
    cabinet menu opens only while miking is on; the wheel and the swipe step through the
    cabinets either way. Message thread only.

    The layout "preset_and_cabinet.vxcd" of the resource folder holds the placeholder
    "preset" (with the preset panel's children), the button "select", the two-state knob
    "favorite" and the filter toggles "Filters/Computer", "Filters/Online" and
    "Filters/Hardware", the latter on the session set. */
class PresetAndCabinetPanel : public gui::ParameterSetComponent
{
public:
    static constexpr const char* layoutFile = "preset_and_cabinet.vxcd";
    static constexpr const char* noFileText = "No file";

    PresetAndCabinetPanel (DravonSession& session, const model::ParameterSet& set, ecosystemgui::CabinetHandler& handler,
                           model::NumericalParameter<int>& miking, bool withMikingSwitch, juce::StringRef folder);
    ~PresetAndCabinetPanel() override;

    /** The screen shows the handler's current name, "No file" without one; the favourite
        button follows. */
    void updateCabScreen (const ecosystemgui::ImpulseResponseHandler& handler);

    gui::IntParameterSwitchableScreen& getCabinetScreen() const noexcept { return *cabinetScreen_; }
    PresetPanel* getPresetPanel() const noexcept { return presetPanel_; }
    CabinetSearchBar* getSearchBar() const noexcept { return searchBar_; }
    juce::Label& getCountLine() const noexcept { return *countLine_; }
    /** Null when the panel was built without it. */
    gui::IntParameterMultiStateKnob* getMikingSwitch() const noexcept { return mikingSwitch_; }
    ecosystemgui::CabinetPopupMenu& getCabinetPopupMenu() noexcept { return cabinetPopupMenu_; }
    gui::HorizontalSwipeGestureRecognizer& getSwipeRecognizer() noexcept { return swipeRecognizer_; }

private:
    void showCabinetMenu();
    void limitToUnitCabinets();

    DravonSession& session_;
    gui::IntParameterSwitchableScreen* cabinetScreen_ = nullptr;
    ecosystemgui::CabinetPopupMenu cabinetPopupMenu_;
    model::NumericalParameter<int>& miking_;
    gui::TapAndClickGestureRecognizer tapRecognizer_;
    gui::HorizontalSwipeGestureRecognizer swipeRecognizer_;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent> changeObserver_;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::FilterChangedEvent> filterObserver_;
    ecosystemgui::ImpulseResponseHandler& handler_;
    ecosystemgui::FavoriteManager favoriteManager_;

    PresetPanel* presetPanel_ = nullptr;
    CabinetSearchBar* searchBar_ = nullptr;
    juce::Label* countLine_ = nullptr;
    gui::IntParameterMultiStateKnob* mikingSwitch_ = nullptr;
};
} // namespace remote
