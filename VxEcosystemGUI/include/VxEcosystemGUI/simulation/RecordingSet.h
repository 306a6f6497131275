#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/MicZoneDefinition.h>
#include <VxEcosystemGUI/simulation/CabinetComponent.h>
#include <VxEcosystemGUI/simulation/MicPlacement.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

namespace ecosystemgui::simulation
{
/** The room of a unit's simulation: the current cabinet, front or back, the floor zone where
    microphones stand, microphone A and (on units that have it) B, and arrows stepping through
    the cabinets. The side shown is the one the active microphone stands on; the active
    microphone is opaque, draggable and in front. In a preview mode ("speaker_mode" other than
    0) only microphone A shows, as the active one. */
class RecordingSet : public gui::ParameterSetComponent
{
public:
    RecordingSet (const model::ParameterSet& controls, const model::ParameterSet& microphones, juce::StringRef resourceFolder,
                  CabinetHandler& handler);
    ~RecordingSet() override;

    /** Side, active microphone and placements from the parameters; then update(). */
    void updateView();
    /** The zone and the cabinet's place from the handler's current cabinet. */
    void update (const CabinetHandler& handler);

    void resized() override;

    int getShownSide() const noexcept { return shownSide_; }
    MicZoneDefinition& getZone() noexcept { return zone_; }
    CabinetComponent& getCabinet() const noexcept { return *cabinet_; }
    MicPlacement& getMicA() const noexcept { return *micA_; }
    /** Null on units with one microphone. */
    MicPlacement* getMicB() const noexcept { return micB_; }
    gui::Button& getPreviousButton() const noexcept { return *previousButton_; }
    gui::Button& getNextButton() const noexcept { return *nextButton_; }

private:
    const model::ParameterSet& miking_;
    CabinetHandler& handler_;
    CabinetComponent* cabinet_ = nullptr;
    int shownSide_ = 0;
    MicZoneDefinition zone_; // before the shadow, which draws it

public:
    /** The simulation view sets its colour when the room changes, then calls update(). */
    MicPlacementShadow shadow { zone_ };

private:
    int activeMicrophone() const;
    void step (bool forward);

    MicPlacement* micA_ = nullptr;
    MicPlacement* micB_ = nullptr;
    gui::Button* previousButton_ = nullptr;
    gui::Button* nextButton_ = nullptr;
    model::NumericalParameter<int>* activeMic_ = nullptr;
    model::NumericalParameter<int>* speakerMode_ = nullptr;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> speakerChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> micAPositionChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> micBPositionChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> viewPointChangedCallback_;
    common::ObserverFunction<model::ParameterValueChangedEvent> previewModeChangedCallback_;
};
} // namespace ecosystemgui::simulation
