#pragma once

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/ParameterSetComponent.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
class CabinetHandler;
class DravonSession;
class RoomComponent;
} // namespace remote

namespace gui
{
class BackgroundImage;
class Button;
class RoomSelector;
} // namespace gui

namespace ecosystemgui
{
class CabinetSelector;
class MicSelector;
} // namespace ecosystemgui

namespace vx
{
class SaveCompareButtonManager;

/** One channel's column of arcade sections over the Orvel's flight-case picture. */
class OrvelArcadeFlightCase : public gui::ParameterSetComponent
{
public:
    OrvelArcadeFlightCase (remote::DravonSession& session, const model::ParameterSet& arcadeSet);
    ~OrvelArcadeFlightCase() override;

private:
    remote::DravonSession& session_;
};

/** What lies behind one channel's half of the Orvel arcade view: the room picture at 80 %,
    the room selector, the channel's cabinet with arrows to step through the cabinets, and its
    microphone with arrows to step through the cabinet's microphones. Lays itself out around
    the middle of its half beside the flight-case picture (centre: half the picture's width). */
class OrvelArcadeRoomComponent : public gui::ParameterSetComponent
{
public:
    /** The arcade set needs "channel" (whose cabinet handler the session has), "linked-data"
        and "linked-data/room"; without them the component stays empty. */
    OrvelArcadeRoomComponent (remote::DravonSession& session, const model::ParameterSet& arcadeSet, int centre, bool isSecondChannel);
    ~OrvelArcadeRoomComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    remote::RoomComponent* getRoom() const noexcept { return room_; }
    gui::RoomSelector* getRoomSelector() const noexcept { return roomSelector_; }
    ecosystemgui::CabinetSelector* getCabinetSelector() const noexcept { return cabinetSelector_; }
    ecosystemgui::MicSelector* getMicSelector() const noexcept { return micSelector_; }
    gui::Button* getPreviousCabinetButton() const noexcept { return previousCabinetButton_; }
    gui::Button* getNextCabinetButton() const noexcept { return nextCabinetButton_; }
    gui::Button* getPreviousMicButton() const noexcept { return previousMicButton_; }
    gui::Button* getNextMicButton() const noexcept { return nextMicButton_; }

private:
    void stepMicrophone (bool forward);

    remote::CabinetHandler* cabinetHandler_ = nullptr;
    remote::RoomComponent* room_ = nullptr;
    gui::RoomSelector* roomSelector_ = nullptr;
    ecosystemgui::CabinetSelector* cabinetSelector_ = nullptr;
    ecosystemgui::MicSelector* micSelector_ = nullptr;
    gui::Button* previousCabinetButton_ = nullptr;
    gui::Button* nextCabinetButton_ = nullptr;
    gui::Button* previousMicButton_ = nullptr;
    gui::Button* nextMicButton_ = nullptr;
    int centre_;
    bool isSecondChannel_;
};

/** The arcade play-mode view of a two-channel Orvel: menu bar, soft mask, the preset panel
    with the compare/save knob, and the flight-case picture along the bottom carrying one
    column of arcade sections per channel under the channel's power amplifier. Each channel's
    half holds its room, cabinet and microphone behind everything, and its side its
    cabinet-and-IR panel, store widgets (hidden until they have something to offer), cabinet
    information and silence indicator. Built once; the session must outlive the view. */
class OrvelArcadeComponent : public gui::ParameterSetComponent
{
public:
    OrvelArcadeComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~OrvelArcadeComponent() override;

    /** Fills the view with the look-and-feel's window background (black without one). */
    void paint (juce::Graphics& g) override;

    gui::BackgroundImage* getFlightCaseImage() const noexcept { return flightCaseImage_; }

    /** Null when the preset panel has no "compare-snap" knob. */
    SaveCompareButtonManager* getCompareButtonManager() const noexcept { return compareButtonManager_.get(); }

private:
    /** Everything of one channel; top is the preset panel's bottom edge. */
    void createChannelUI (int channel, int top);

    gui::BackgroundImage* flightCaseImage_ = nullptr;
    remote::DravonSession& session_;
    std::unique_ptr<SaveCompareButtonManager> compareButtonManager_;
};
} // namespace vx
