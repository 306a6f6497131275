#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/MicZoneDefinition.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/OverlayComponents.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <memory>
#include <vector>

namespace ecosystemgui::simulation
{
/** The microphone zone drawn on the floor, following every change of the zone. */
class MicPlacementShadow : public juce::DrawablePath, public common::Observer<MicZoneDefinitionChangedEvent>
{
public:
    explicit MicPlacementShadow (MicZoneDefinition& zone);

    /** Redraws the zone in the colour. */
    void update();

    common::observer::ObserveResult observe (const MicZoneDefinitionChangedEvent&) override;

    MicZoneDefinition& definition;
    juce::Colour colour { 0xffffffff };
};

/** A microphone on its stand: upper part, stem and base, with the microphone's picture at the
    upper end; the stem stretches to the stand's height. */
class MicStandComponent : public gui::ParameterSetComponent
{
public:
    MicStandComponent (juce::StringRef resourceFolder, const model::ParameterSet& set);

    /** Places stem and base for the heights and takes the union of the pictures. */
    void layout();

    std::vector<juce::Component*> parts; // upper, stem, base, microphone: what catches the mouse
    gui::BackgroundImage* base = nullptr;
    gui::BackgroundImage* upper = nullptr;
    gui::BackgroundImage* stem = nullptr;
    gui::BackgroundImage* microphone = nullptr;
    int micHeight = 0;
    int standHeight = 100;
};

/** One microphone's stand in the 1200 x 780 room, placed in the zone from its "distance" and
    "center" parameters and, when the user drags it, writing them back. Only the stand of the
    active microphone takes the mouse; the rest of the room lets clicks through. A microphone on
    the side of the cabinet that is not shown stands behind the cabinet, above the zone. */
class MicPlacement : public gui::ParameterSetComponent, public common::Observer<MicZoneDefinitionChangedEvent>
{
public:
    static constexpr int roomWidth = 1200;
    static constexpr int roomHeight = 780;

    /** Turns parameter values into a point of the room. */
    struct ParamToPosConverter
    {
        bool inRoom = true;
        int distanceMin = 0, distanceMax = 0;
        int centerMin = 0, centerMax = 0;
        const MicZoneDefinition* definition = nullptr;

        juce::Point<int> convert (int distance, int center) const;
    };

    /** Moves a point into the zone. */
    struct MicConstrainer
    {
        const MicZoneDefinition* definition = nullptr;
        void operator() (juce::Point<int>& point) const;
    };

    MicPlacement (int index, const model::ParameterSet& set, juce::StringRef resourceFolder, CabinetHandler& handler,
                  MicZoneDefinition& definition);
    ~MicPlacement() override;

    bool hitTest (int x, int y) override;
    common::observer::ObserveResult observe (const MicZoneDefinitionChangedEvent&) override;

    /** Front or back of the cabinet from "position" and the side shown, then the stand's place. */
    void updatePositionInRoom();
    /** The stand's height from the current cabinet's microphone point. */
    void onSpeakerParameterChanged();
    /** The picture and tilt of the slot's microphone. */
    void updateMicImage();
    void setActive (bool shouldBeActive);

    bool isActive() const noexcept { return active; }
    const ParamToPosConverter& getConverter() const noexcept { return converter_; }
    gui::DraggableComponent& getDraggable() const noexcept { return *draggable_; }
    MicStandComponent& getStand() const noexcept { return *stand_; }
    /** Where the stand's hot point stands now, in the room. */
    juce::Point<int> getStandPosition() const { return draggable_->getHotPointPosition(); }
    /** Where the parameters put the stand. */
    juce::Point<int> getParameterPosition() const;

    int viewedSide = 0; // written by the recording set before updatePositionInRoom()

private:
    void moveStandToParameterPosition();
    void dragged (juce::Point<int> position);

    CabinetHandler& handler_;
    int index_;
    int standFoot_ = 30;
    bool active = false;
    model::NumericalParameter<int>* distance_ = nullptr;
    model::NumericalParameter<int>* center_ = nullptr;
    model::NumericalParameter<int>* position_ = nullptr;
    MicZoneDefinition& definition_;
    ParamToPosConverter converter_;
    std::unique_ptr<MicStandComponent> stand_;
    gui::DraggableComponent* draggable_ = nullptr;
    bool updatingParameters_ = false;
    common::ObserverFunction<model::ParameterValueChangedEvent> onMicPositionChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> onDistanceChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> onCenterChanged_;
    common::ObserverFunction<CabinetHandler::MicrophoneChangedEvent> onMicChanged_;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> onSpeakerChanged_;
};
} // namespace ecosystemgui::simulation
