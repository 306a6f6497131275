#pragma once

#include <VxEcosystemGUI/UserIRHandler.h>
#include <VxEcosystemGUI/UserIRSelectorHelper.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
class DravonSession;
class DravonUserIRMenuBuilder;
class PresetPanel;

/** The upper block of the user impulse-response view: the preset panel and two screens with
    the names of the impulse responses of the unit's two user-IR slots. A tap, a wheel move or
    (on touch hosts) a swipe on a screen, or a click on its "selection/ir1" or "selection/ir2"
    button, picks another impulse response for that slot, while the unit's user IRs are
    switched on ("user-ir/user-ir/on-off" not 0), which the switch left of the screens
    turns on and off. Only the first slot's menu lists the computer's files, and only when the
    unit's channel takes large transfers.

    The layout "preset_and_ir.vxcd" of the panel's resource folder holds the "preset"
    placeholder and the two buttons. The panel shows what the session's two user-IR handlers of
    channel 0 report and changes no parameter itself. Message thread only. */
class PresetAndIRPanel : public gui::ParameterSetComponent
{
public:
    static constexpr const char* layoutFile = "preset_and_ir.vxcd";
    static constexpr int screenX = 195, firstScreenY = 146, secondScreenY = 196;
    static constexpr int switchX = 53, switchY = 172;

    /** set: the unit model's parameter set; name: the panel's resource folder. */
    PresetAndIRPanel (DravonSession& session, const model::ParameterSet& set, juce::StringRef name);
    ~PresetAndIRPanel() override;

    /** Shows the name on the first slot's screen, or the invitation to choose one. */
    void updateIRScreen1 (const juce::String& name);
    /** The same for the second slot's screen. */
    void updateIRScreen2 (const juce::String& name);

    gui::IntParameterSwitchableScreen& getIRScreen1() const noexcept { return *irScreen1_; }
    gui::IntParameterSwitchableScreen& getIRScreen2() const noexcept { return *irScreen2_; }
    /** The user-IR switch; null when the unit's model has none. */
    gui::IntParameterMultiStateKnob* getUserIRSwitch() const noexcept { return userIRSwitchKnob_; }
    /** Null when the layout lacks the "preset" placeholder. */
    PresetPanel* getPresetPanel() const noexcept { return presetPanel_; }

private:
    bool userIRsOn() const { return userIRSwitch_.getValue() != 0; }
    void showMenu (gui::IntParameterSwitchableScreen& screen, const DravonUserIRMenuBuilder* builder);

    DravonSession& session_;
    gui::IntParameterSwitchableScreen* irScreen1_ = nullptr;
    gui::IntParameterSwitchableScreen* irScreen2_ = nullptr;
    PresetPanel* presetPanel_ = nullptr;
    gui::IntParameterMultiStateKnob* userIRSwitchKnob_ = nullptr;
    std::unique_ptr<model::NumericalParameter<int>> missingSwitch_; // off, for a model without the switch
    model::NumericalParameter<int>& userIRSwitch_;
    common::ObserverFunction<ecosystemgui::UserIRHandler::UserIRChangedEvent> userIR1ChangedCallback_;
    common::ObserverFunction<ecosystemgui::UserIRHandler::UserIRChangedEvent> userIR2ChangedCallback_;
    // The helpers own the builders; the buttons ask them for menus too.
    const DravonUserIRMenuBuilder* builder1_ = nullptr;
    const DravonUserIRMenuBuilder* builder2_ = nullptr;
    std::unique_ptr<ecosystemgui::UserIRSelectorHelper> irSelectorHelper1_;
    std::unique_ptr<ecosystemgui::UserIRSelectorHelper> irSelectorHelper2_;
};
} // namespace remote
