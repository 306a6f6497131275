#pragma once

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/PlayModeBlocks.h>

#include <VxGUI/ParameterSetComponent.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
class DravonSession;
class MicPlacementShadowColorSetter;
class RoomComponent;
}

namespace ecosystemgui
{
class MicrophoneSwitcher;
namespace simulation
{
class RecordingSet;
}
}

namespace vx
{
/** What the default family's play-mode views show, for whoever looks into them: the pieces
    that exist (null for one left out) and the container right of the flight case. */
struct PlayModeViewPieces
{
    remote::RoomComponent* room = nullptr;
    gui::IntParameterMenubar* menuBar = nullptr;
    juce::Component* flightCase = nullptr;
    gui::CompositeComponent* container = nullptr;
    ecosystemgui::CabinetInfoDisplay* information = nullptr;
    ecosystemgui::SilenceIndicator* silence = nullptr;
    playmode::StoreBlock store;
};

/** The arcade play mode of a default-family unit: the room picture sizing the view, the menu
    bar over its top, the arcade flight case at the bottom left and, right of it, the room,
    cabinet and microphone choosers, the store's buttons, the cabinet information and the
    silent-mode banner. The session must outlive the view. */
class ArcadeComponent : public gui::ParameterSetComponent
{
public:
    ArcadeComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~ArcadeComponent() override;

    void paint (juce::Graphics&) override {}

    const PlayModeViewPieces& getPieces() const noexcept { return pieces_; }
    const playmode::ArcadeChoosers& getChoosers() const noexcept { return choosers_; }

private:
    PlayModeViewPieces pieces_;
    playmode::ArcadeChoosers choosers_;
    remote::DravonSession& session_;
};

/** The simulation play mode of a default-family unit, 2412 × 1357: the reverb's room picture,
    the menu bar, the simulation flight case with its power amplifier and, right of it, the
    recording set with its room-coloured shadow, the store's buttons, the microphone switcher,
    the cabinet information and the silent-mode banner. The session must outlive the view. */
class SimulationComponent : public gui::ParameterSetComponent
{
public:
    static constexpr int viewWidth = 2412;
    static constexpr int viewHeight = 1357;
    static constexpr juce::Point<int> recordingSetOffset { 220, 600 };
    static constexpr int switcherGap = 50;

    SimulationComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~SimulationComponent() override;

    void paint (juce::Graphics&) override {}

    const PlayModeViewPieces& getPieces() const noexcept { return pieces_; }
    ecosystemgui::simulation::RecordingSet* getRecordingSet() const noexcept { return recordingSet_; }
    remote::MicPlacementShadowColorSetter* getShadowColorSetter() const noexcept { return shadowColorSetter_.get(); }
    ecosystemgui::MicrophoneSwitcher* getMicrophoneSwitcher() const noexcept { return switcher_; }

private:
    // It observes the room and refers to the recording set: it goes first.
    std::unique_ptr<remote::MicPlacementShadowColorSetter> shadowColorSetter_;
    remote::DravonSession& session_;
    PlayModeViewPieces pieces_;
    ecosystemgui::simulation::RecordingSet* recordingSet_ = nullptr;
    ecosystemgui::MicrophoneSwitcher* switcher_ = nullptr;
};

/** The user impulse-response play mode of a default-family unit: the room picture sizing the
    view, the menu bar, the user-IR flight case with its power amplifier and, right of it, the
    two user impulse-response cabinets side by side. The session must outlive the view. */
class UserIRComponent : public gui::ParameterSetComponent
{
public:
    static constexpr const char* name = "user-ir";

    UserIRComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~UserIRComponent() override;

    void paint (juce::Graphics&) override {}

    const PlayModeViewPieces& getPieces() const noexcept { return pieces_; }
    const playmode::UserIRPair& getUserIRPair() const noexcept { return pair_; }

private:
    PlayModeViewPieces pieces_;
    playmode::UserIRPair pair_;
    remote::DravonSession& session_;
};
} // namespace vx
