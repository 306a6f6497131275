#pragma once

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/ParameterSetComponent.h>

#include <JuceHeader.h>

#include <memory>

namespace gui
{
class IntParameterMenubar;
class MockupComponent;
}

namespace remote
{
class DravonSession;
class MicPlacementShadowColorSetter;
}

namespace vx::vostrel
{
/** Where the mockup panel's layout and the simulation's meters lie among the pictures. */
inline constexpr const char* mockupFile = "vostrel/mockup.vxcd";
inline constexpr const char* vuMeterMockupFile = "vostrel/mockup_vumeter.vxcd";

/** The area between the flight case and the mockup panel, in a strip of that width starting at
    x left: it begins right of the flight case (at most the strip's width in) and ends where
    the panel begins; never of negative width. Only x and width are set. */
juce::Rectangle<int> spaceBetween (int left, int width, int flightCaseWidth, int panelWidth);

/** The Vostrel's play-mode views differ from the other units' in four ways: the menu row stands
    above the room picture instead of over it, a panel of generated editors for the unit's own
    controls ("mockup") sits on the right edge, the simulation and user impulse-response flight
    cases have no power amplifier, and there is no cabinet information panel. Each view is
    built completely by its constructor from the unit's session and the window's menu
    factory, both of which must outlive it. Message thread only. */

/** The arcade play mode: room, flight case, choosers, store buttons and silence banner. */
class VostrelArcadeComponent : public gui::ParameterSetComponent
{
public:
    VostrelArcadeComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~VostrelArcadeComponent() override;

    void paint (juce::Graphics&) override {}

private:
    remote::DravonSession& session_;
};

/** The simulation play mode: room, flight case, output meters, the recording set with its
    shadow, store buttons, the hidden microphone switcher and silence banner. */
class VostrelSimulationComponent : public gui::ParameterSetComponent
{
public:
    VostrelSimulationComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~VostrelSimulationComponent() override;

    void paint (juce::Graphics&) override {}

    /** The shadow's colour setter observes the room and refers to the recording set; null when
        either is missing. */
    const remote::MicPlacementShadowColorSetter* getShadowColorSetter() const noexcept { return shadowColorSetter_.get(); }

private:
    std::unique_ptr<remote::MicPlacementShadowColorSetter> shadowColorSetter_;
    remote::DravonSession& session_;
};

/** The user impulse-response play mode: room, flight case and the two user-IR cabinets. */
class VostrelUserIRComponent : public gui::ParameterSetComponent
{
public:
    VostrelUserIRComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~VostrelUserIRComponent() override;

    void paint (juce::Graphics&) override {}

private:
    remote::DravonSession& session_;
};
} // namespace vx::vostrel
