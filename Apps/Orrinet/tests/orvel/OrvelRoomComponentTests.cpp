/*
 * Tests the room view of one channel and the mixer row over a simulated two-channel session. The
 * tests set parameters of the session and read the effect from the components: which of two views
 * shows, where the children lie, what is drawn and which strip is switched off. The fixture owns
 * the room and the row, and TearDown destroys them while the session is still open. Several tests
 * set a parameter before building the component, because the state taken over at construction is
 * what they check.
 */
#include "OrvelFixtures.h"

#include <OrrinetShell/Linkers.h>
#include <OrrinetShell/OrvelRoomComponent.h>

#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <memory>

namespace
{
juce::String simulation (int channel, const juce::String& path)
{
    // For example, channel 1 and "reverb/room" give "channel-1/data/simulation/reverb/room". An
    // empty path leaves a slash at the end, which makeRoom cuts off.
    return "channel-" + juce::String (channel) + "/data/simulation/" + path;
}

struct OrvelRoomTest : ::testing::Test, orveltest::OrvelSession
{
    void SetUp() override { ASSERT_TRUE (opened); }

    void TearDown() override
    {
        // The components hold on to the session, so they go first, and messages still waiting are
        // then handled while the session exists.
        room.reset();
        row.reset();
        testsupport::drainMessageQueue();
    }

    vx::OrvelRoomComponent& makeRoom (int channel)
    {
        // The new room is built before the old one is destroyed, so both listen for a moment. A
        // reference returned earlier is dead after the next call.
        room = std::make_unique<vx::OrvelRoomComponent> (*session, set (simulation (channel, "").dropLastCharacters (1)));
        return *room;
    }

    model::NumericalParameter<int>& hpType (int channel) { return parameter (simulation (channel, "miking/linked-data/mic-1/hp-type")); }

    /** Which of the two views shows: "recording set", "user IR" or how many do. */
    juce::String shown() const
    {
        // Needs a room made before. isVisible reads the component's own flag, so the answer is
        // right although the room is on no desktop.
        const auto recording = room->getRecordingSet().isVisible(), userIR = room->getUserIRCabinet().isVisible();
        if (recording == userIR)
            return recording ? "both" : "none";
        return recording ? "recording set" : "user IR";
    }

    std::unique_ptr<vx::OrvelRoomComponent> room;
    std::unique_ptr<vx::HorizontalFlightCase> row;
};
} // namespace

TEST_F (OrvelRoomTest, TheFirstMicrophonesImpulseResponseTypeChoosesTheRecordingSetOrTheUserIRView)
{
    hpType (0).setValue (0);
    makeRoom (0);
    EXPECT_EQ (shown(), "recording set");

    struct Step { int type; const char* expected; };
    // The steps include 2 to 1, a change between two types that both show the user IR view, and
    // end with a return to 0.
    for (const auto& step : { Step { 1, "user IR" }, Step { 0, "recording set" }, Step { 2, "user IR" }, Step { 1, "user IR" },
                              Step { 0, "recording set" } })
    {
        hpType (0).setValue (step.type);
        EXPECT_EQ (shown(), step.expected) << step.type;
    }

    hpType (1).setValue (1);
    EXPECT_EQ (shown(), "recording set") << "the other channel's type changes nothing here";
}

TEST_F (OrvelRoomTest, AnyTypeButZeroAtConstructionShowsTheUserIRView)
{
    for (const int type : { 1, 2 })
    {
        hpType (1).setValue (type);
        makeRoom (1);
        EXPECT_EQ (shown(), "user IR") << type;
    }
    room.reset();
    // A registration left behind would call into the destroyed room at this change.
    hpType (1).setValue (0); // a room view gone no longer listens
}

TEST_F (OrvelRoomTest, TheChildrenTakeTheirPlacesAtTheLargeSize)
{
    auto& r = makeRoom (0);
    const auto picture = r.getRoom().getBounds();
    const auto recording = r.getRecordingSet().getBounds();
    ASSERT_FALSE (picture.isEmpty()) << "the room pictures are in the pack";
    ASSERT_FALSE (recording.isEmpty());

    // The odd size shows the rounding: for a picture 1600 wide, (2001 − 1600) · 0.5 = 200.5 is cut
    // to 200, and less 140 that gives x = 60. The second size shows that the layout is worked out
    // anew.
    for (const auto size : { juce::Point<int> (2001, 1401), juce::Point<int> (1600, 1000) })
    {
        SCOPED_TRACE (size.toString());
        r.setSize (size.x, size.y);
        EXPECT_EQ (r.getRoom().getPosition(), juce::Point<int> ((int) ((size.x - picture.getWidth()) * 0.5) - 140, size.y - picture.getHeight() + 30));
        EXPECT_EQ (r.getRecordingSet().getPosition(), juce::Point<int> (size.x / 2 - 550, size.y - recording.getHeight()));
        EXPECT_EQ (r.getUserIRCabinet().getBounds().getCentre(), juce::Point<int> (size.x / 2, size.y / 2));
        EXPECT_EQ (r.getRoom().getLocalBounds(), picture.withZeroOrigin()) << "the children keep their sizes";
        EXPECT_EQ (r.getRecordingSet().getLocalBounds(), recording.withZeroOrigin());
    }
    EXPECT_TRUE (r.isOpaque());
}

TEST_F (OrvelRoomTest, TheRoomPictureFollowsItsChannelsReverbRoomAndIsWrittenAsAPicture)
{
    // The channels get different rooms, so a view that read channel 0 would draw picture 0 and
    // fail the comparison with picture 3.
    parameter (simulation (0, "reverb/room")).setValue (0);
    parameter (simulation (1, "reverb/room")).setValue (3);
    parameter (simulation (1, "reverb/linked-data/panel-switch")).setValue (1); // in colour
    hpType (1).setValue (0);
    auto& r = makeRoom (1);
    // Large enough that the picture, 140 left of centre and 30 below the bottom, stays in view.
    r.setSize (r.getRoom().getWidth() + 400, r.getRoom().getHeight() + 200);
    testsupport::drainMessageQueue();
    const auto expected = juce::ImageFileFormat::loadFrom (environment.getGui().getResourceFolder().getChildFile (
        "ui/default/" + juce::String (remote::RoomComponent::roomFolder) + "/" + remote::RoomComponent::roomPictures()[3]));
    ASSERT_TRUE (expected.isValid());

    // Draws the component into an image without a window, which is why the test never puts it on
    // the desktop.
    const auto image = r.createComponentSnapshot (r.getLocalBounds());
    const auto roomArea = r.getRoom().getBounds();
    // A point of the picture the recording set and the user-IR view leave free: its top left.
    const auto at = roomArea.getPosition() + juce::Point<int> (20, 20);
    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (image.getPixelAt (at.x, at.y), expected.getPixelAt (20, 20), 3))
        << testsupport::Snapshot::describe (image.getPixelAt (at.x, at.y));

    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_VIEW_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
    {
        testsupport::writePng (juce::File (folder).getChildFile ("orvel_room_recording.png"), image);
        hpType (1).setValue (1);
        testsupport::writePng (juce::File (folder).getChildFile ("orvel_room_user_ir.png"), r.createComponentSnapshot (r.getLocalBounds()));
    }
}

TEST_F (OrvelRoomTest, TheMixerRowsStripReadsOnlyItsOwnChannel)
{
    row = std::make_unique<vx::HorizontalFlightCase> (unitSet(), *session);
    auto* strip0 = row->createMicStrip ("channel-0", *session->getCabinetHandler (0));
    auto* strip1 = row->createMicStrip ("channel-1", *session->getCabinetHandler (1));
    ASSERT_NE (strip0, nullptr);
    ASSERT_NE (strip1, nullptr);
    EXPECT_TRUE (strip1->isVisible());
    EXPECT_EQ (strip1->getParentComponent(), row.get());
    EXPECT_EQ (&strip1->getParameterSet(), &set (simulation (1, "miking/linked-data/mic-1")));
    EXPECT_GT (strip1->getWidth(), 0) << "built from the Orvel's strip layout";

    // Switched off: the screen of that channel's strip only.
    ASSERT_NE (strip1->getScreen(), nullptr);
    // Changes channel 1 alone; strip 0 staying enabled shows that a strip does not follow its
    // neighbour's switch.
    parameter (simulation (1, "miking/switched-off")).setValue (1);
    EXPECT_FALSE (strip1->getScreen()->isEnabled());
    EXPECT_TRUE (strip0->getScreen()->isEnabled());
    parameter (simulation (1, "miking/switched-off")).setValue (0);
    EXPECT_TRUE (strip1->getScreen()->isEnabled());
}

TEST_F (OrvelRoomTest, TheMixerRowOwnsItsLinkersAndReplacesThem)
{
    auto& link = parameter ("mixer/link-volume");
    auto& level0 = parameter ("mixer/channel-0/output-level");
    auto& level1 = parameter ("mixer/channel-1/output-level");
    auto& panLink = parameter ("mixer/link-pan");
    auto& pan0 = parameter ("mixer/channel-0/pan");
    auto& pan1 = parameter ("mixer/channel-1/pan");
    level0.setValue (100);
    level1.setValue (90);
    pan0.setValue (64);
    pan1.setValue (64);

    row = std::make_unique<vx::HorizontalFlightCase> (unitSet(), *session);
    row->setVolumeLinker (std::make_unique<vx::VolumeLinker> (link, level0, level1));
    row->setPanLinker (std::make_unique<vx::PanLinker> (panLink, pan0, pan1));
    // Switched on after the linkers are in place, so the volume linker captures 100 − 90 = 10;
    // level0 at 110 then puts level1 at 100. The pan mirrors as 127 − 27 = 100.
    link.setValue (1);
    panLink.setValue (1);
    level0.setValue (110);
    EXPECT_EQ (level1.getValue(), 100);
    pan0.setValue (27);
    EXPECT_EQ (pan1.getValue(), 100) << "the unit's pans run from 0 to 127";

    // A new linker replaces the old one, which no longer moves anything.
    link.setValue (0);
    row->setVolumeLinker (std::make_unique<vx::VolumeLinker> (link, level0, level1));
    EXPECT_EQ (row->getVolumeLinker()->getOffset(), 0);
    link.setValue (1);
    level1.setValue (80);
    EXPECT_EQ (level0.getValue(), 90);

    // Both links are still on, so linkers that outlived the row would move level1 to 40 and pan1
    // to 117.
    row.reset();
    level0.setValue (50);
    pan0.setValue (10);
    EXPECT_EQ (level1.getValue(), 80) << "the linkers went with the row";
    EXPECT_EQ (pan1.getValue(), 100);
    settle();
}
