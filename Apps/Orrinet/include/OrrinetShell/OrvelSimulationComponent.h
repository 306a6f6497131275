#pragma once

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/ParameterSetComponent.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
class DravonSession;
}

namespace vx
{
class HorizontalFlightCase;
class SaveCompareButtonManager;

/** One channel's simulation flight case of the Orvel, top to bottom: cabinet-and-IR panel,
    input, power amplifier, equaliser (in front of its neighbours), exciter, compressor and
    reverb. Bound to the channel's simulation set ("channel-N/data/simulation"). */
class OrvelSimulationFlightCase : public gui::ParameterSetComponent
{
public:
    OrvelSimulationFlightCase (remote::DravonSession& session, const model::ParameterSet& channelSimulationSet);
    ~OrvelSimulationFlightCase() override;

private:
    remote::DravonSession& session_;
};

/** The simulation play-mode view of a two-channel Orvel: channel 0's flight case on the left,
    channel 1's on the right, and between them the two channels' rooms (scaled by 0.6 onto the
    halves A and B of the centre area, behind everything else) above the mixer row. On top the
    menu bar, the soft mask and the preset panel with the compare/save knob; over each half the
    channel's store widgets (hidden until they have something to offer), cabinet information and
    silence indicator.

    Built once; it never lays itself out again. A part the unit's model lacks is logged and left
    out. The session must outlive the view. Message thread only. */
class OrvelSimulationComponent : public gui::ParameterSetComponent
{
public:
    /** The centre area R between the flight cases and above the mixer row, and its halves A
        (channel 0) and B (channel 1), equally wide with a gap of 3 or 4 pixels between them.
        No width or height is ever negative. */
    struct CentreArea
    {
        juce::Rectangle<int> area, first, second;
    };

    /** The centre area of a view of that size (local bounds), with the flight cases' widths,
        the mixer row's height and the menu bar's bottom edge m. */
    static CentreArea centreAreaOf (int viewWidth, int viewHeight, int firstCaseWidth, int secondCaseWidth, int rowHeight,
                                    int menuBarBottom);

    OrvelSimulationComponent (remote::DravonSession& session, const MenuFactory& menus);
    ~OrvelSimulationComponent() override;

    /** Paints nothing: the children cover the whole view. */
    /** Fills the view with black: the gap between the two rooms shows as a dark line that
        parts them (the rooms' walls are near the window background's grey), and nothing is
        left undrawn where no child lies. */
    void paint (juce::Graphics& g) override;

    /** The centre area as the view was built with it. */
    const CentreArea& getCentreArea() const noexcept { return centre_; }

    /** Null when the preset panel has no "compare-snap" knob. */
    SaveCompareButtonManager* getCompareButtonManager() const noexcept { return compareButtonManager_.get(); }

private:
    OrvelSimulationFlightCase* createFlightCase (const juce::String& channelSetPath);
    HorizontalFlightCase& createMixerRow();
    void createSendToDravonComponent (int channel, const juce::Rectangle<int>& area);
    void createCartComponent (int channel, const juce::Rectangle<int>& area);
    void createCabinetInfoComponent (int channel, const juce::Rectangle<int>& area);
    void createSilenceIndicator (int channel, const juce::Rectangle<int>& half);

    remote::DravonSession& session_;
    CentreArea centre_;
    std::unique_ptr<SaveCompareButtonManager> compareButtonManager_;
};
} // namespace vx
