#pragma once

#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <memory>

namespace ecosystemgui
{
class CabinetHandler;
class MicStrip;
class UserIRCabinet;
namespace simulation
{
class RecordingSet;
}
} // namespace ecosystemgui

namespace remote
{
class DravonSession;
class MicPlacementShadowColorSetter;
class RoomComponent;
} // namespace remote

namespace vx
{
class PanLinker;
class VolumeLinker;

/** One channel of an Orvel in simulation mode, seen in its room: the picture of the reverb's
    room and, in front of it, either the recording set (the two microphone placements before the
    cabinet) while the channel's first microphone plays a cabinet (hp-type 0), or the user-IR
    view for any other impulse-response type; exactly one of the two shows at any time.

    Laid out at 1/0.6 of the size it is shown at: the simulation view scales it down by 0.6
    behind its other children. Bound to the channel's simulation set ("channel-N/data/
    simulation"), which must hold "channel", "reverb/linked-data/room" and "panel-switch",
    "miking/linked-data" and its "mic-1/hp-type"; throws std::invalid_argument otherwise, or
    when the session has no cabinet or first user-IR handler for the channel. */
class OrvelRoomComponent : public gui::ParameterSetComponent
{
public:
    OrvelRoomComponent (remote::DravonSession& session, const model::ParameterSet& channelSimulationSet);
    ~OrvelRoomComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    remote::RoomComponent& getRoom() const noexcept { return *room_; }
    ecosystemgui::simulation::RecordingSet& getRecordingSet() const noexcept { return *recordingSet_; }
    ecosystemgui::UserIRCabinet& getUserIRCabinet() const noexcept { return *userIRCabinet_; }

private:
    void showViewFor (int impulseResponseType);

    std::unique_ptr<remote::MicPlacementShadowColorSetter> shadowColorSetter_;
    remote::DravonSession& session_;
    remote::RoomComponent* room_ = nullptr;
    ecosystemgui::UserIRCabinet* userIRCabinet_ = nullptr;
    ecosystemgui::simulation::RecordingSet* recordingSet_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> mikingModeChanged_;
};

/** The mixer row of an Orvel's simulation view: the two channels' microphone strips around the
    two-channel mixer panel. The view fills and lays out the row; the row creates the strips and
    owns the mixer's volume and pan linkers, which go before its children (pan first). Bound to
    the unit parameter set. */
class HorizontalFlightCase : public gui::ParameterSetComponent
{
public:
    HorizontalFlightCase (const model::ParameterSet& unitSet, remote::DravonSession& session);
    ~HorizontalFlightCase() override;

    void paint (juce::Graphics&) override {}

    /** A new visible strip of the channel's first microphone ("channel-0" or "channel-1"),
        owned by the row and left where its constructor put it: built on the channel's
        "data/simulation/miking" set with "mic-strip_orvel.vxcd", switched off by its
        "linked-data/mic-1/switched-off", making "data/simulation/active-mic" point at it when
        touched. Throws std::invalid_argument when the channel lacks one of these. */
    ecosystemgui::MicStrip* createMicStrip (const juce::String& channelName, ecosystemgui::CabinetHandler& handler);

    /** Each replaces (and deletes) the linker set before. */
    void setVolumeLinker (std::unique_ptr<VolumeLinker> linker);
    void setPanLinker (std::unique_ptr<PanLinker> linker);

    VolumeLinker* getVolumeLinker() const noexcept { return volumeLinker_.get(); }
    PanLinker* getPanLinker() const noexcept { return panLinker_.get(); }

private:
    remote::DravonSession& session_;
    std::unique_ptr<VolumeLinker> volumeLinker_;
    std::unique_ptr<PanLinker> panLinker_;
};
} // namespace vx
