/*
 * Checks a recording set built around the current cabinet: which microphone is active, which side
 * of the cabinet is shown, where cabinet, zone and arrows lie, and what is drawn. Each test
 * prepares a fixture and builds the set through make(). Parameters changed after that show that an
 * existing set follows them. The set shares the fixture's handler, so a cabinet chosen by a click
 * is read back there.
 */
#include "MicrophoneFixtures.h"

#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using ecosystemgui::simulation::RecordingSet;
using ecosystemguitest::MicrophoneFixture;
using testsupport::InputInjector;

namespace
{
// Tests declare the set after the fixture, so it is destroyed first, while the parameters and
// handler it was built with still exist.
struct SetFixture : MicrophoneFixture
{
    explicit SetFixture (bool withMicB = true) : MicrophoneFixture (withMicB) {}

    std::unique_ptr<RecordingSet> make()
    {
        return std::make_unique<RecordingSet> (controls.get(), microphones.get(), folder, handler);
    }

    model::NumericalParameter<int>& control (const char* name) const { return controls.intParameter (name); }
};
} // namespace

TEST (RecordingSet, AUnitWithOneMicrophoneHasMicrophoneAOnly)
{
    SetFixture f (false);
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    auto set = f.make();
    EXPECT_EQ (set->getMicB(), nullptr);
    EXPECT_TRUE (set->getMicA().isActive());

    // An "active-mic" naming a microphone the unit lacks stands for microphone A.
    f.control ("active-mic").setValue (1);
    EXPECT_TRUE (set->getMicA().isActive());
    EXPECT_EQ (set->getShownSide(), 0) << "from mic-1's position";
}

TEST (RecordingSet, APreviewModeShowsMicrophoneAAloneAsTheActiveOne)
{
    SetFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    f.mic (1, "position").setValue (0);
    auto set = f.make();

    f.control ("active-mic").setValue (1);
    EXPECT_TRUE (set->getMicB()->isActive());
    EXPECT_TRUE (set->getMicB()->isAlwaysOnTop());
    EXPECT_EQ (set->getShownSide(), 1) << "B stands behind";

    // active-mic is still 1 here, so the preview mode has to override the choice of B: the side
    // goes back from 1 to 0 although B's position has not changed.
    f.control ("speaker_mode").setValue (1);
    EXPECT_FALSE (set->getMicB()->isVisible());
    EXPECT_FALSE (set->getMicB()->isActive());
    EXPECT_TRUE (set->getMicA().isActive());
    EXPECT_TRUE (set->getMicA().isAlwaysOnTop());
    EXPECT_EQ (set->getShownSide(), 0) << "A's side";
}

TEST (RecordingSet, TheActiveMicrophonesSideIsShownAndTheOtherStandsBehindOrInTheRoom)
{
    SetFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    f.mic (1, "position").setValue (0);
    auto set = f.make();
    f.control ("active-mic").setValue (1);

    // The active microphone's position decides the side: B is at 0, behind the cabinet, so the
    // back faces the viewer.
    EXPECT_EQ (set->getShownSide(), 1);
    EXPECT_EQ (set->getCabinet().getSide(), ecosystemgui::CabinetPositioner::back);
    EXPECT_FALSE (set->getMicA().getConverter().inRoom) << "A's position is 1: in front of the back";
    EXPECT_FALSE (set->getMicA().isActive());
    EXPECT_NEAR (set->getMicA().getAlpha(), 0.5f, 0.01f);

    f.mic (0, "position").setValue (0);
    EXPECT_TRUE (set->getMicA().getConverter().inRoom);
}

TEST (RecordingSet, TheZoneFollowsTheCabinetsMicrophonePoint)
{
    // The two points lie on either side of the middle of the box, x 100 to 249: from 200 the zone
    // extends right, from 150 it does not.
    struct Case
    {
        float microphoneX;
        int extendsRight;
        juce::Point<int> origin;
        int nearWidth;
    };
    // The cabinet's box starts at x 100 on the microphone row (its left border); scale 1.
    for (const auto& c : { Case { 200.0f, 1, { 530, 560 }, 41 }, Case { 150.0f, 0, { 600, 560 }, 50 } })
    {
        SetFixture f;
        auto& cabinet = f.addCabinet ("Cab");
        cabinet.micPosition.set ({ c.microphoneX, 200.0f });
        f.handler.setCurrentCabinet (cabinet);
        auto set = f.make();
        auto& zone = set->getZone();
        EXPECT_EQ (zone.extendsRight, c.extendsRight) << c.microphoneX;
        EXPECT_EQ (zone.origin, c.origin);
        EXPECT_EQ (zone.nearWidth, c.nearWidth);
        EXPECT_EQ (zone.depth, 160);
        EXPECT_EQ (zone.farWidth, 315);
        // The cabinet is placed so that its microphone point falls on the column of the zone's
        // origin: 530 - 200 gives x 330, and 600 - 150 gives x 450.
        EXPECT_EQ (set->getCabinet().getPosition(), juce::Point<int> (c.origin.x - (int) c.microphoneX, 530 - 330));
        EXPECT_EQ (set->shadow.getBounds().getY(), 560);

        int notifications = 0;
        // Registered after make(), so that only the notifications of the update() below count.
        // They come although the cabinet is still the same.
        common::ObserverFunction<ecosystemgui::MicZoneDefinitionChangedEvent> counter (zone.subject, [&] (const auto&) { ++notifications; });
        set->update (f.handler);
        EXPECT_EQ (notifications, 3);
    }
}

TEST (RecordingSet, WithoutACabinetNothingMovesAndTheArrowsDoNothing)
{
    SetFixture f;
    auto set = f.make();
    juce::Component stage;
    stage.setBounds (0, 0, 1300, 800);
    stage.addAndMakeVisible (*set);
    InputInjector input (stage);

    int notifications = 0;
    common::ObserverFunction<ecosystemgui::MicZoneDefinitionChangedEvent> counter (set->getZone().subject,
                                                                                   [&] (const auto&) { ++notifications; });
    set->update (f.handler);
    EXPECT_EQ (notifications, 0);
    EXPECT_EQ (set->getZone().origin, juce::Point<int> (550, 530));
    input.click (set->getNextButton());
    input.click (set->getPreviousButton());
    EXPECT_FALSE (f.handler.hasCurrentCabinet());
}

TEST (RecordingSet, TheArrowsStepThroughTheCabinetsAndKeepTheirPlaces)
{
    SetFixture f;
    auto& a = f.addCabinet ("A");
    auto& b = f.addCabinet ("B");
    auto& c = f.addCabinet ("C");
    f.handler.setCurrentCabinet (a);
    auto set = f.make();
    set->setSize (1300, 900);
    EXPECT_EQ (set->getPreviousButton().getPosition(), juce::Point<int> (150, 380));
    EXPECT_EQ (set->getNextButton().getPosition(), juce::Point<int> (910, 380));

    juce::Component stage;
    stage.setBounds (0, 0, 1300, 900);
    stage.addAndMakeVisible (*set);
    InputInjector input (stage);
    input.click (set->getNextButton());
    EXPECT_EQ (f.handler.getCurrentCabinet(), &b);
    // From B the first click goes back to A, and the second wraps round from the first cabinet to
    // the last, C.
    input.click (set->getPreviousButton());
    input.click (set->getPreviousButton());
    EXPECT_EQ (f.handler.getCurrentCabinet(), &c);
}

TEST (RecordingSet, ShowsCabinetShadowAndStandInTheRoom)
{
    SetFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Cab"));
    auto set = f.make();
    // Yellow tells the shadow apart from the rest of the picture. The strip sampled below starts
    // at y 690, 130 into the zone's depth of 160, where the zone is far wider than its 41 at the
    // top.
    set->shadow.colour = juce::Colours::yellow;
    set->shadow.update();
    set->setBounds (0, 0, 1200, 780);

    testsupport::Snapshot room (*set);
    // The cabinet's box: picture x 100..249, y 50..329 from (330, 200).
    EXPECT_TRUE (room.regionIs ({ 450, 300, 20, 20 }, juce::Colours::darkred)) << testsupport::Snapshot::describe (room.pixelAt (460, 310));
    // The zone extends right from (530, 560), 41 wide at the top and 315 at the bottom.
    EXPECT_TRUE (room.regionContains ({ 700, 690, 100, 25 }, juce::Colours::yellow));
    // Microphone A's stand, opaque as the active one.
    const auto stand = set->getMicA().getDraggable().getBounds();
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1200, 780).contains (stand));
    // The stand is drawn in two greys, and their pixels are added up, so the check does not depend
    // on how they share the area.
    EXPECT_GT (room.countPixels (stand, juce::Colour (0xff404040)) + room.countPixels (stand, juce::Colour (0xff303030)), 100);
}
