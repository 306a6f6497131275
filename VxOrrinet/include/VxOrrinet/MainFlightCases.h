#pragma once

#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

namespace ecosystemgui
{
class CabinetHandler;
class MicStrip;
}

namespace remote
{
class DravonSession;

/** What the play-mode main views share: the flight-case picture they are sized to, the offsets
    of their stack and the disabled-strip picture laid over their second strip. */
namespace flightcase
{
inline constexpr const char* casePicture = "common_flightcase/flightcase.png";
inline constexpr const char* disabledStripPicture = "simulation-flightcase/mic-strip/background_disabled.png";

/** Where the upper panel goes, from the position its own layout gives it. */
inline constexpr int panelX = 59, panelY = 58;

/** Sections are stacked this far apart. */
inline constexpr int sectionGap = 3;

/** Where the equaliser goes without a power amplifier, so that the reverb and the rack keep
    their places whatever the upper panel measures. */
inline constexpr int equalizerYWithoutPowerAmplifier = 433;

/** The input monitor lies this far right of the rack's left edge. */
inline constexpr int inputMonitorInset = 43;

/** Where the arcade's input meter lies in its lower row. */
inline constexpr int arcadeInputX = 106;

/** The gap between a strip and the level controls on its right. */
inline constexpr int levelGap = 2;

/** The second strip's disabled picture shows from this "speaker_mode" on (any preview). */
inline constexpr int previewThreshold = 1;
} // namespace flightcase

/** The arcade play mode's main view: the flight case with the preset-and-cabinet panel, the
    arcade's power amplifier, tone, distance and contour sections stacked below it, and the
    lower row of rack, input meter, preset level and master level. It only composes: every
    later behaviour belongs to its sections. The session must outlive the view. */
class ArcadeMainFlightCase : public gui::ParameterSetComponent
{
public:
    explicit ArcadeMainFlightCase (DravonSession& session);
    ~ArcadeMainFlightCase() override;

private:
    /** Adds the section 3 pixels under the last one and makes it the last one. */
    template <class Section, class... Args>
    void stack (Args&&... args);

    const model::ParameterSet& parameterSet_;
    int lastBottom_ = 0;
    DravonSession& session_;
};

/** The simulation play mode's main view: the preset-and-cabinet panel with its miking switch,
    the optional power amplifier, equaliser and reverb, then the rack with the input monitor,
    the two microphone strips (the second covered by its disabled picture while a preview
    plays), the preset level and the master volume. The session must outlive the view. */
class SimulationMainFlightCase : public gui::ParameterSetComponent
{
public:
    SimulationMainFlightCase (DravonSession& session, bool withPowerAmplifier);
    ~SimulationMainFlightCase() override;

    /** A new strip on the microphone's set, owned by the view, visible and not yet placed. The
        microphone's set needs "mute" and the view's set "simulation/active-mic": without
        either this throws std::invalid_argument. */
    ecosystemgui::MicStrip& createMicStrip (const model::ParameterSet& micSet, ecosystemgui::CabinetHandler& handler);

private:
    const model::ParameterSet& parameterSet_;
    DravonSession& session_;
};

/** The user impulse-response play mode's main view: the preset-and-IR panel, the optional
    power amplifier, equaliser and reverb, then the rack with the input monitor, the two
    user-IR strips (the second covered by the disabled picture while a preview plays; its menu
    never lists the computer's files), the preset level and the master volume. The session
    must outlive the view. */
class UserIRMainFlightCase : public gui::ParameterSetComponent
{
public:
    UserIRMainFlightCase (DravonSession& session, bool withPowerAmplifier);
    ~UserIRMainFlightCase() override;

private:
    const model::ParameterSet& parameterSet_;
    DravonSession& session_;
};
} // namespace remote
