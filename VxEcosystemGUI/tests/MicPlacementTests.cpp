/*
 * Checks that a microphone stand in the room picture and its parameters drive each other:
 * "distance" and "center" become a point in a trapezoid, and a drag is clamped to that trapezoid
 * and written back to the parameters. Apart from the plain converter checks, the tests build a
 * PlacementFixture, change a parameter, the handler's cabinet or microphone, or send mouse input,
 * and then read the stand's position or pictures. Expected points are written for a zone extending
 * left, and mirrored() turns them into those of a zone extending right.
 */
#include "MicrophoneFixtures.h"

#include <VxEcosystemGUI/simulation/MicPlacement.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using ecosystemgui::MicZoneDefinition;
using ecosystemgui::simulation::MicPlacement;
using ecosystemguitest::MicrophoneFixture;
using testsupport::InputInjector;

namespace
{
/** The zone of the examples: (600, 560), depth 160, 50 to 315 wide. */
void setExampleZone (MicZoneDefinition& zone, int extendsRight)
{
    // The one notify() comes after all five fields, so whoever follows the zone meets them
    // together and not half changed.
    zone.origin = { 600, 560 };
    zone.depth = 160;
    zone.nearWidth = 50;
    zone.farWidth = 315;
    zone.extendsRight = extendsRight;
    zone.notify();
}

/** x mirrored about the zone's vertical edge when the zone extends right. */
juce::Point<int> mirrored (juce::Point<int> p, int extendsRight) { return extendsRight == 1 ? juce::Point<int> (1200 - p.x, p.y) : p; }

struct Room : juce::Component
{
    Room() { setBounds (0, 0, 1200, 780); }
};

struct PlacementFixture : MicrophoneFixture
{
    // The zone and the room are declared before the placement and so destroyed after it: it
    // follows the one and is a child of the other.
    MicZoneDefinition zone;
    ecosystem::Cabinet& cabinet;
    Room room;
    std::unique_ptr<MicPlacement> placement;

    explicit PlacementFixture (int extendsRight = 0) : cabinet (addCabinet ("Cab"))
    {
        handler.setCurrentCabinet (cabinet);
        setExampleZone (zone, extendsRight);
        placement = std::make_unique<MicPlacement> (0, micSet (0), folder, handler, zone);
        room.addAndMakeVisible (*placement);
        zone.notify(); // as the recording set does once its placements exist
    }
};

/** Every place the stand was moved to, in order. */
struct MoveRecorder : juce::ComponentListener
{
    // Listens to the draggable, the component that moves within the placement. The placement has
    // to outlive the recorder, whose destructor unregisters it.
    explicit MoveRecorder (MicPlacement& p) : placement (p) { p.getDraggable().addComponentListener (this); }
    ~MoveRecorder() override { placement.getDraggable().removeComponentListener (this); }
    void componentMovedOrResized (juce::Component&, bool moved, bool) override
    {
        // Mere resizes arrive here too and are skipped.
        if (moved)
            positions.push_back (placement.getStandPosition());
    }
    MicPlacement& placement;
    std::vector<juce::Point<int>> positions;
};
} // namespace

TEST (MicPlacement, ConvertsParametersToTheZoneAndConstrainsPointsIntoIt)
{
    for (const auto extendsRight : { 0, 1 })
    {
        MicZoneDefinition zone;
        setExampleZone (zone, extendsRight);
        // After inRoom come the minimum and maximum of distance, then those of center.
        MicPlacement::ParamToPosConverter converter { true, 0, 100, 0, 100, &zone };
        SCOPED_TRACE (extendsRight);
        // Distance 25 of 100 gives y = 560 + 0.25 * 160 = 600. The width there is 50 + 0.25 * 265
        // = 116.25; center 50 takes half of it, so x = 600 - 58.125, rounded to 542.
        EXPECT_EQ (converter.convert (25, 50), mirrored ({ 542, 600 }, extendsRight));
        EXPECT_EQ (converter.convert (0, 0), juce::Point<int> (600, 560));
        EXPECT_EQ (converter.convert (100, 100), mirrored ({ 285, 720 }, extendsRight));
        converter.inRoom = false;
        // Here the stand is 25 from the vertical edge, half the near width, and 80 above the
        // origin.
        EXPECT_EQ (converter.convert (25, 50), mirrored ({ 575, 480 }, extendsRight)) << "behind the cabinet, above the zone";

        const MicPlacement::MicConstrainer constrain { &zone };
        // (700, 500) lies past the edge and above the zone, (100, 900) beyond its far corner. At y
        // 640 the zone is 182.5 wide, so x may go down to 417.5 and 500 stays; at y 560 it is 50
        // wide and 560 stays.
        const std::pair<juce::Point<int>, juce::Point<int>> points[] = {
            { { 700, 500 }, { 600, 560 } }, { { 500, 640 }, { 500, 640 } }, { { 100, 900 }, { 285, 720 } }, { { 560, 560 }, { 560, 560 } },
        };
        for (const auto& [from, to] : points)
        {
            auto p = mirrored (from, extendsRight);
            constrain (p);
            EXPECT_EQ (p, mirrored (to, extendsRight)) << from.toString();
        }
    }

    // Ranges and zones from the unit and the catalogue may be empty: no division by zero.
    MicZoneDefinition flat;
    flat.depth = 0;
    MicPlacement::ParamToPosConverter empty { true, 5, 5, 7, 7, &flat };
    EXPECT_EQ (empty.convert (5, 7), flat.origin);
    // Depth 0 leaves a single row, so y 900 comes back to 530. That row and the limit 500 for x
    // follow from the zone's default origin and widths.
    juce::Point<int> p { 0, 900 };
    MicPlacement::MicConstrainer { &flat }(p);
    EXPECT_EQ (p, juce::Point<int> (500, 530));
}

TEST (MicPlacement, ADragSetsDistanceAndCenterAndSnapsTheStandMirroredToo)
{
    for (const auto extendsRight : { 0, 1 })
    {
        PlacementFixture f (extendsRight);
        f.placement->setActive (true);
        InputInjector input (f.room);
        auto& placement = *f.placement;
        SCOPED_TRACE (extendsRight);
        EXPECT_EQ (placement.getStandPosition(), mirrored ({ 542, 600 }, extendsRight)) << "distance 25, center 50";
        EXPECT_EQ (placement.getStand().getTransform().isIdentity(), extendsRight == 0) << "the stand is mirrored";

        // Grab the stand's upper part and drop the hot point on (500, 640).
        auto& draggable = placement.getDraggable();
        // The press point is taken from the stand's own part and mapped into the draggable, so it
        // hits the mirrored stand as well.
        const auto grab = draggable.getLocalPoint (&placement.getStand(), placement.getStand().upper->getBounds().getCentre()).toFloat();
        const auto target = mirrored ({ 500, 640 }, extendsRight);
        // Dragging by the difference of the two hot points makes the result independent of where
        // the stand was grabbed.
        const auto delta = (target - placement.getStandPosition()).toFloat();
        input.drag (draggable, grab, grab + delta, 6);

        // 80 of 160 down the zone is distance 50. The zone is 182.5 wide there and the hot point
        // is 100 from the edge: 100 / 182.5 is 54.8 percent, stored as 55.
        EXPECT_EQ (f.mic (0, "distance").getValue(), 50);
        EXPECT_EQ (f.mic (0, "center").getValue(), 55);
        EXPECT_EQ (placement.getStandPosition(), placement.getConverter().convert (50, 55));
        EXPECT_EQ (placement.getStandPosition(), mirrored ({ 500, 640 }, extendsRight));
    }
}

TEST (MicPlacement, OnlyChangesFromElsewhereMoveTheStand)
{
    PlacementFixture f;
    f.placement->setActive (true);
    InputInjector input (f.room);
    auto& placement = *f.placement;

    {
        // Its own drag sets "distance" before "center": following "distance" would show the stand
        // once at the new distance with the old center.
        MoveRecorder moves (placement);
        auto& draggable = placement.getDraggable();
        const auto grab = draggable.getLocalPoint (&placement.getStand(), placement.getStand().upper->getBounds().getCentre()).toFloat();
        input.drag (draggable, grab, grab + (juce::Point<int> (500, 640) - placement.getStandPosition()).toFloat(), 1);
        // This is (509, 640), since half of the width 182.5 is 91.25. It differs from the drag's
        // end in x alone, by 9 pixels.
        const auto halfway = placement.getConverter().convert (50, 50);
        EXPECT_EQ (std::count (moves.positions.begin(), moves.positions.end(), halfway), 0);
    }

    // A new recorder, so that the drag's moves do not count. Center is still 55 from that drag,
    // which puts the stand at (427, 720) in one move.
    MoveRecorder moves (placement);
    f.mic (0, "distance").setValue (100);
    EXPECT_EQ (placement.getStandPosition(), placement.getConverter().convert (100, 55));
    EXPECT_EQ (moves.positions.size(), 1u);
}

TEST (MicPlacement, AnInactivePlacementLetsClicksThroughAndCannotBeDragged)
{
    PlacementFixture f;
    InputInjector input (f.room);
    auto& placement = *f.placement;
    // This point is in the placement's coordinates for hitTest(), but the drag uses it as a room
    // point, so both components need the same top left corner.
    const auto onStand = placement.getDraggable().getBounds().getPosition()
                         + placement.getDraggable().getLocalPoint (&placement.getStand(), placement.getStand().upper->getBounds().getCentre());

    placement.setActive (false);
    EXPECT_NEAR (placement.getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (placement.hitTest (onStand.x, onStand.y));
    const auto before = placement.getStandPosition();
    // If the stand took this drag, it would go to about (502, 640) and "distance" would become 50.
    input.drag (f.room, onStand.toFloat(), onStand.toFloat() + juce::Point<float> (-40, 40));
    EXPECT_EQ (placement.getStandPosition(), before);
    EXPECT_EQ (f.mic (0, "distance").getValue(), 25);

    placement.setActive (true);
    EXPECT_NEAR (placement.getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (placement.hitTest (onStand.x, onStand.y));
    EXPECT_FALSE (placement.hitTest (5, 5)) << "the room around the stand lets clicks through";
}

TEST (MicPlacement, StandsInFrontOfOrBehindTheCabinetBySide)
{
    struct Case
    {
        int position, viewedSide;
        bool inRoom;
    };
    // The stand is in the room when "position" differs from the viewed side, and behind the
    // cabinet when the two are equal.
    for (const auto& c : { Case { 1, 0, true }, Case { 0, 1, true }, Case { 1, 1, false }, Case { 0, 0, false } })
    {
        PlacementFixture f;
        juce::Component cabinetPicture;
        // Index 0 is the back, so the picture starts behind the placement. A stand behind the
        // cabinet has to take index 0 itself.
        f.room.addAndMakeVisible (cabinetPicture, 0);
        f.mic (0, "position").setValue (c.position);
        f.placement->viewedSide = c.viewedSide;
        f.placement->updatePositionInRoom();
        EXPECT_EQ (f.placement->getConverter().inRoom, c.inRoom);
        EXPECT_EQ (f.room.getIndexOfChildComponent (f.placement.get()), c.inRoom ? 1 : 0);
        EXPECT_EQ (f.placement->getStandPosition(), c.inRoom ? juce::Point<int> (542, 600) : juce::Point<int> (575, 480));
    }
}

TEST (MicPlacement, TheMicrophonePictureFollowsItsSlotAndTheDynamicOneTilts)
{
    PlacementFixture f;
    const auto& dynamic = f.handler.addMicrophone ("SM57", ecosystem::Microphone::Type::Dynamic);
    const auto& ribbon = f.handler.addMicrophone ("R121", ecosystem::Microphone::Type::Ribbon);
    auto& stand = f.placement->getStand();
    // 70 by 160 is the size of the fixture's mic_cond.png, as 93 by 160 below is that of
    // mic_ribbon.png.
    EXPECT_EQ (stand.microphone->getBounds(), juce::Rectangle<int> (209, 34, 70, 160)) << "a condenser at first";
    EXPECT_EQ (stand.micHeight, 69);

    f.handler.setCurrentMicrophone (ribbon, 1);
    EXPECT_EQ (stand.micHeight, 69) << "another slot's microphone";

    f.handler.setCurrentMicrophone (ribbon, 0);
    EXPECT_EQ (stand.microphone->getBounds(), juce::Rectangle<int> (209, 7, 93, 160));
    EXPECT_EQ (stand.micHeight, 93);
    // The stem fills what the microphone leaves, less 3 pixels: a stand height of 160 gives 160 -
    // 93 - 3 = 64.
    EXPECT_EQ (stand.stem->getHeight(), stand.standHeight - 93 - 3);

    const auto tilt = [&] (int degrees)
    { return juce::AffineTransform::rotation (juce::degreesToRadians ((float) degrees), 233.0f, 127.0f); };
    const auto same = [] (const juce::AffineTransform& a, const juce::AffineTransform& b)
    {
        // The tolerance absorbs float rounding but still tells 22 from 22.5 degrees, whose sines
        // differ by about 0.008.
        const float m[] = { a.mat00 - b.mat00, a.mat01 - b.mat01, a.mat02 - b.mat02, a.mat10 - b.mat10, a.mat11 - b.mat11, a.mat12 - b.mat12 };
        return std::all_of (std::begin (m), std::end (m), [] (float d) { return std::abs (d) < 1.0e-3f; });
    };
    f.handler.setCurrentMicrophone (dynamic, 0);
    // The tilt is 45 degrees at center 100. Half of that is 22.5, expected as the whole number 22.
    EXPECT_TRUE (same (stand.microphone->getTransform(), tilt (22))) << "center 50";
    f.mic (0, "center").setValue (100);
    EXPECT_TRUE (same (stand.microphone->getTransform(), tilt (45)));
    EXPECT_EQ (stand.micHeight, 56);
}

TEST (MicPlacement, TheStandHeightComesFromTheCabinetAndStaysWithoutOne)
{
    PlacementFixture f;
    auto& stand = f.placement->getStand();
    // yOffset 330, microphone at y 200, scale 1: 130 + the 30 pixel foot.
    EXPECT_EQ (stand.standHeight, 160);

    auto& tall = f.addCabinet ("Tall", 120, 240, 330); // scale 2
    f.handler.setCurrentCabinet (tall);
    // Only the 130 pixels scale, not the foot: 2 * 130 + 30 = 290.
    EXPECT_EQ (stand.standHeight, 290);

    ecosystemguitest::FakeCabinetHandler empty;
    MicZoneDefinition zone;
    MicPlacement alone (0, f.micSet (0), MicrophoneFixture::folder, empty, zone);
    EXPECT_EQ (alone.getStand().standHeight, 100);
    EXPECT_EQ (alone.getStand().micHeight, 0);
}
