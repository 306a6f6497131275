/*
 * Builds the arcade view of a two-channel unit over a simulated session and compares where its
 * parts land with positions worked out again from the picture sizes. The fixture opens the unit
 * and hands out the session's parameter sets; ChannelGeometry repeats the layout arithmetic for
 * one channel. Tests find the parts by type and check which channel they belong to by the address
 * of their set. Replacement pictures have to be written before the view is made. Further tests
 * cover the room component by itself, the drawn picture and the compare knob.
 */
#include "OrvelViewFixture.h"

#include <OrrinetShell/SaveCompareButtonManager.h>

#include <OrrinetShell/OrvelArcadeComponent.h>

#include <VxOrrinet/CabinetAndIRPanel.h>
#include <VxOrrinet/PresetPanel.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

using vx::OrvelArcadeComponent;
using vx::OrvelArcadeFlightCase;
using vx::OrvelArcadeRoomComponent;

namespace
{
struct OrvelArcadeTest : ::testing::Test, orveltest::OrvelViewFixture
{
    explicit OrvelArcadeTest (const Bank& bank = defaultBank()) : orveltest::OrvelViewFixture (bank) {}

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
    // session that did not open.
    void SetUp() override { ASSERT_TRUE (isOpen()); }

    std::unique_ptr<OrvelArcadeComponent> makeView() { return std::make_unique<OrvelArcadeComponent> (*session, menu()); }

    /** The view's column of channel c, found by its set. */
    static OrvelArcadeFlightCase* columnOf (const OrvelArcadeComponent& view, const model::ParameterSet& arcade)
    {
        // Compares addresses, not contents: the two channels' sets may hold equal values, yet a
        // column belongs to the one set it was built on. The result is null when no column
        // matches, so callers assert on it first.
        for (auto* column : childrenOfType<OrvelArcadeFlightCase> (view))
            if (&column->getParameterSet() == &arcade)
                return column;
        return nullptr;
    }

    static OrvelArcadeRoomComponent* roomOf (const OrvelArcadeComponent& view, const model::ParameterSet& arcade)
    {
        for (auto* room : childrenOfType<OrvelArcadeRoomComponent> (view))
            if (&room->getParameterSet() == &arcade)
                return room;
        return nullptr;
    }

    // Returns a reference to the set itself, since the tests compare its address with that of the
    // set a component reports.
    const model::ParameterSet& arcade (int channel) const { return set ("channel-" + juce::String (channel) + "/data/arcade"); }
    /** The view as the mask and the bar size it, before the channels are added. */
    juce::Rectangle<int> maskedView()
    {
        const auto mask = picture ("orvel/arcade_soft_mask.png");
        return { 0, 0, mask.getWidth(), mask.getHeight() + vx::MenuFactory::barHeight };
    }
};

/** Where the Part puts one channel's column and its neighbours, from the view and picture bounds. */
struct ChannelGeometry
{
    // Worked example for a view 1200 wide and a picture 600 wide at x = 300. The inner width is
    // 600 − 118 = 482, so the columns are 237 wide, start at 359 and 604, and leave 8 pixels
    // between them. The half areas are 596 wide and start at 0 and 604. The sides are 302 wide and
    // start at 0 and 898, so they reach 2 pixels into the picture.
    ChannelGeometry (juce::Rectangle<int> view, juce::Rectangle<int> picture, int channel)
    {
        // Floored at 0 here and again for the column width, where 4 more pixels come off: an inner
        // width of 8 still gives 8 − (4 + 4) = 0, and 9 is the first to give a pixel.
        const int iw = std::max (picture.getWidth() - 118, 0), ih = std::max (picture.getHeight() - 116, 0);
        column = { picture.getX() + 59 + (channel == 1 ? iw / 2 + 4 : 0), picture.getY() + 58, std::max (iw - (iw / 2 + 4), 0), ih };
        halfArea = { channel == 1 ? view.getWidth() / 2 + 4 : 0, 0, std::max (view.getWidth() - (view.getWidth() / 2 + 4), 0), view.getHeight() };
        const int s = view.getWidth() / 2 + picture.getWidth() / 2 - 2;
        side = { channel == 1 ? s : 0, 0, std::max (view.getWidth() - s, 0), view.getHeight() };
    }

    juce::Rectangle<int> column, halfArea, side;
};
} // namespace

TEST_F (OrvelArcadeTest, TheViewStandsOnItsMaskWithThePresetPanelAndThePictureCentredAtTheBottom)
{
    const auto mask = picture ("orvel/arcade_soft_mask.png");
    const auto casePicture = picture ("orvel/flightcase-arcade.png");
    ASSERT_TRUE (mask.isValid() && casePicture.isValid());

    auto view = makeView();
    EXPECT_TRUE (view->isOpaque());
    juce::Rectangle<int> bar;
    // Also fills in bar, from which the positions below are measured, hence the assertion.
    ASSERT_TRUE (hasOneMenuBarAcrossTheMask (*view, mask.getWidth(), bar));

    // The mask is expected as the second component the view owns. The cast gives null if that
    // order changes.
    auto* softMask = dynamic_cast<gui::BackgroundImage*> (std::next (view->getOwnedChildren().begin())->get());
    ASSERT_NE (softMask, nullptr);
    EXPECT_EQ (softMask->getBounds(), juce::Rectangle<int> (0, bar.getBottom(), mask.getWidth(), mask.getHeight()));
    // The mask spans the whole area below the bar, so if it took clicks it would keep them from
    // whatever lies behind it.
    EXPECT_FALSE (takesClicks (*softMask));

    const auto presets = childrenOfType<remote::PresetPanel> (*view);
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0]->getPosition(), juce::Point<int> (0, bar.getBottom()));
    EXPECT_EQ (&presets[0]->getParameterSet(), &set ("preset"));

    auto* image = view->getFlightCaseImage();
    ASSERT_NE (image, nullptr);
    // Both widths are halved separately, which matters when they are odd: 1000 and 601 give 500 −
    // 300 = 200, where halving the difference would give 199.
    EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (bar.getWidth() / 2 - casePicture.getWidth() / 2,
                                                         mask.getHeight() + bar.getHeight() - casePicture.getHeight(),
                                                         casePicture.getWidth(), casePicture.getHeight()));

    // The union of the children, whatever reaches beyond the mask included.
    juce::Rectangle<int> children (0, 0, 1, 1);
    // Children without area are left out, so that an empty one placed far off does not stretch the
    // union. Only the size of the union counts: children from x = −100 to 1100 make the view 1200
    // wide, still at x = 0.
    for (const auto& child : view->getOwnedChildren())
        if (child->getWidth() > 0 && child->getHeight() > 0)
            children = children.getUnion (child->getBounds());
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, children.getWidth(), children.getHeight())) << "the position is kept";
}

TEST_F (OrvelArcadeTest, EachChannelHasItsColumnOfSevenSectionsUnderItsPowerAmplifier)
{
    auto view = makeView();
    const auto picture = view->getFlightCaseImage()->getBounds();

    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        // Measured from the mask and bar rather than from the view's final bounds, because the
        // view grows to the union of its children once the channels are in.
        const ChannelGeometry expected (maskedView(), picture, channel);
        auto* column = columnOf (*view, arcade (channel));
        ASSERT_NE (column, nullptr);
        EXPECT_EQ (column->getBounds(), expected.column);

        // Top to bottom with 3 pixels between: boost, tone, contour, harmonics, compressor,
        // distance, level.
        std::vector<juce::Component*> order;
        for (const auto& child : column->getOwnedChildren())
            order.push_back (child.get());
        ASSERT_EQ (order.size(), 7u);
        auto* boost = dynamic_cast<gui::arcade::Boost*> (order[0]);
        auto* tone = dynamic_cast<gui::arcade::ToneSelector*> (order[1]);
        auto* contour = dynamic_cast<gui::arcade::Contour*> (order[2]);
        auto* harmonics = dynamic_cast<gui::arcade::Harmonics*> (order[3]);
        // The order of ownership is not the order on screen: the distance panel comes before the
        // compressor here but lies below it.
        auto* distance = dynamic_cast<gui::arcade::DistancePanel*> (order[4]);
        auto* compressor = dynamic_cast<gui::arcade::CompressorArcade*> (order[5]);
        auto* level = dynamic_cast<gui::arcade::MasterLevel*> (order[6]);
        ASSERT_TRUE (boost && tone && contour && harmonics && distance && compressor && level);
        EXPECT_EQ (&boost->getParameterSet(), &arcade (channel));
        // The tone selector works on the linked-data set inside the channel's arcade set, while
        // the boost and the level take the arcade set itself.
        EXPECT_EQ (&tone->getParameterSet(), &set ("channel-" + juce::String (channel) + "/data/arcade/linked-data"));
        EXPECT_EQ (&level->getParameterSet(), &arcade (channel));
        // Runs down the column: a boost 100 pixels high would put the tone selector at y = 103. A
        // section of zero height would still fit this sum, so the height is checked as well.
        int y = 0;
        for (juce::Component* section : std::vector<juce::Component*> { boost, tone, contour, harmonics, compressor, distance, level })
        {
            EXPECT_EQ (section->getPosition(), juce::Point<int> (0, y)) << typeid (*section).name();
            EXPECT_GT (section->getHeight(), 0) << typeid (*section).name();
            y = section->getBottom() + 3;
        }

        const auto amplifiers = childrenOfType<gui::arcade::PowerAmplifier> (*view);
        ASSERT_EQ (amplifiers.size(), 2u);
        // Relies on the amplifiers being found in channel order, which the next check confirms
        // through the parameter set.
        auto* amplifier = amplifiers[(size_t) channel];
        EXPECT_EQ (&amplifier->getParameterSet(), &arcade (channel));
        // The left edge is the column's middle less half the amplifier's width, and getCentreX
        // adds the same rounded half back, so an odd width causes no difference of one pixel.
        EXPECT_EQ (amplifier->getBounds().getCentreX(), expected.column.getX() + expected.column.getWidth() / 2
                                                            - amplifier->getWidth() / 2 + amplifier->getWidth() / 2);
        // The amplifier hangs 29 pixels into the picture, and the column begins at 58, which
        // leaves 29 pixels between them.
        EXPECT_EQ (amplifier->getBottom(), picture.getY() + 29);
    }
}

TEST_F (OrvelArcadeTest, TheSecondChannelsBoostShowsItsOwnMockup)
{
    auto view = makeView();
    view->setBounds (view->getBounds());
    const auto pictureA = picture ("arcade-flightcase/boost/background_a.png");
    const auto pictureB = picture ("arcade-flightcase/boost/background_b.png");
    ASSERT_TRUE (pictureA.isValid() && pictureB.isValid());

    for (int channel : { 0, 1 })
    {
        auto* column = columnOf (*view, arcade (channel));
        ASSERT_NE (column, nullptr);
        auto* boost = dynamic_cast<gui::arcade::Boost*> (column->getOwnedChildren().front().get());
        ASSERT_NE (boost, nullptr);
        auto* background = boost->findChildByName<gui::BackgroundImage> ("background");
        ASSERT_NE (background, nullptr);
        const auto& expected = channel == 0 ? pictureA : pictureB;
        const auto& other = channel == 0 ? pictureB : pictureA;
        // One pixel near the left edge, halfway down, stands for the whole picture. It has to
        // differ between the two mock-ups: if they matched there, the inequality below would fail
        // rather than let a mixed-up background pass.
        const juce::Point<int> probe (5, expected.getHeight() / 2);
        EXPECT_EQ (background->getImage().getPixelAt (probe.x, probe.y), expected.getPixelAt (probe.x, probe.y)) << "channel " << channel;
        EXPECT_NE (background->getImage().getPixelAt (probe.x, probe.y), other.getPixelAt (probe.x, probe.y)) << "channel " << channel;
    }
}

TEST_F (OrvelArcadeTest, EachChannelsSideHoldsItsPanelHiddenStoreWidgetsInformationAndSilenceIndicator)
{
    auto view = makeView();
    const auto picture = view->getFlightCaseImage()->getBounds();
    const int top = childrenOfType<remote::PresetPanel> (*view)[0]->getBottom();
    const auto panels = childrenOfType<remote::CabinetAndIRPanel> (*view);
    const orveltest::ChannelWidgets widgets (*view);
    // The bindings refer into widgets, which therefore has to live as long as they are used. Their
    // index is the channel, and onePerChannel is asserted before anything is indexed.
    const auto& [carts, sends, infos, indicators] = widgets;
    const auto rooms = childrenOfType<OrvelArcadeRoomComponent> (*view);
    ASSERT_EQ (panels.size(), 2u);
    ASSERT_TRUE (widgets.onePerChannel());
    ASSERT_EQ (rooms.size(), 2u);

    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto c = (size_t) channel;
        const ChannelGeometry expected (maskedView(), picture, channel);

        auto* panel = panels[c];
        EXPECT_EQ (&panel->getParameterSet(), &arcade (channel));
        EXPECT_EQ (panel->getX(), expected.side.getX() + (expected.side.getWidth() - panel->getWidth()) / 2);
        EXPECT_EQ (panel->getBottom(), maskedView().getHeight());

        EXPECT_FALSE (carts[c]->isVisible());
        EXPECT_FALSE (sends[c]->isVisible());
        // The carts mirror each other: 200 pixels wide, they begin 20 inside the panel's left edge
        // for channel 0 and end 20 inside its right edge for channel 1 (220 = 200 + 20).
        const int cartX = channel == 1 ? panel->getRight() - 220 : panel->getX() + 20;
        // The height is set to 0 on both sides to leave it out of the comparison; the send widget
        // below is then placed from the cart's actual bottom.
        EXPECT_EQ (carts[c]->getBounds().withHeight (0), juce::Rectangle<int> (cartX, top + 40, 200, 0));
        EXPECT_EQ (sends[c]->getPosition(), juce::Point<int> (cartX, carts[c]->getBottom() + 20));
        EXPECT_EQ (sends[c]->getWidth(), 200);

        EXPECT_TRUE (infos[c]->isVisible());
        // The information begins 30 pixels above the preset panel's bottom and ends 600 above the
        // view's. With a height of 1448 and top = 100 it is 1448 − 70 − 600 = 778 high; a view too
        // low for that gives 0.
        EXPECT_EQ (infos[c]->getBounds(), juce::Rectangle<int> (expected.side.getX() + 5, top - 30, std::max (expected.side.getWidth() - 10, 0),
                                                                std::max (maskedView().getHeight() - (top - 30) - 600, 0)));

        EXPECT_FALSE (indicators[c]->isVisible());
        EXPECT_EQ (indicators[c]->getBounds().getCentre(),
                   juce::Point<int> (expected.side.getX() + expected.side.getWidth() / 2, maskedView().getHeight() / 2 + 150));

        // The rooms lie behind everything, channel 1's rearmost (it was sent back last).
        EXPECT_EQ (rooms[c]->getBounds(), expected.halfArea);
        // JUCE counts children from the back, so index 0 is the rearmost: channel 1 has to be at 0
        // and channel 0 at 1.
        EXPECT_EQ (view->getIndexOfChildComponent (rooms[c]), 1 - channel);
    }
}

/** A flight-case picture of a given size, and whether the columns come out without width or
    height. One process per case: pictures are cached by their file. */
struct SmallPicture
{
    int width, height;
    bool zeroWidth, zeroHeight;
};

struct OrvelArcadePictureTest : OrvelArcadeTest, ::testing::WithParamInterface<SmallPicture>
{
};

TEST_P (OrvelArcadePictureTest, APictureTooSmallForItsBorderGivesEmptyColumnsNeverNegativeOnes)
{
    const auto testCase = GetParam();
    // Has to come before the view is made, since the view takes its picture while it is built and
    // a picture already cached would be used again.
    environment.getGui().writeImage ("ui/default/orvel/flightcase-arcade.png",
                                     testsupport::makeImage (testCase.width, testCase.height, juce::Colours::darkgrey));
    auto view = makeView();
    // Proves that the view took the replacement; with the picture from the pack the checks below
    // would say nothing about small ones.
    ASSERT_EQ (view->getFlightCaseImage()->getWidth(), testCase.width);
    for (int channel : { 0, 1 })
    {
        auto* column = columnOf (*view, arcade (channel));
        ASSERT_NE (column, nullptr);
        EXPECT_GE (column->getWidth(), 0);
        EXPECT_GE (column->getHeight(), 0);
        // Compared as truth values, so a dimension that ought to survive is checked too: 117 by
        // 600 loses its width but keeps a height of 600 − 116 = 484.
        EXPECT_EQ (column->getWidth() == 0, testCase.zeroWidth);
        EXPECT_EQ (column->getHeight() == 0, testCase.zeroHeight);
    }
}

// 118 and 116 pixels are the picture's border around the columns.
INSTANTIATE_TEST_SUITE_P (SmallPictures, OrvelArcadePictureTest,
                          ::testing::Values (SmallPicture { 117, 600, true, false }, SmallPicture { 600, 115, false, true },
                                             SmallPicture { 118, 116, true, true }, SmallPicture { 40, 30, true, true }),
                          [] (const ::testing::TestParamInfo<SmallPicture>& info) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, and they must be unique; "117x600" meets both.
                              return std::to_string (info.param.width) + "x" + std::to_string (info.param.height);
                          });

TEST_F (OrvelArcadeTest, AMaskNarrowerThanThePictureGivesEmptySidesNeverNegativeOnes)
{
    // With a view 100 wide, a side is 100 − (50 + half the picture − 2) wide. For a picture of 600
    // that is −248, which has to come out as 0.
    environment.getGui().writeImage ("ui/default/orvel/arcade_soft_mask.png", testsupport::makeImage (100, 1400, juce::Colours::transparentBlack));
    auto view = makeView();
    const auto infos = childrenOfType<ecosystemgui::CabinetInfoDisplay> (*view);
    ASSERT_EQ (infos.size(), 2u);
    for (auto* info : infos)
        EXPECT_EQ (info->getWidth(), 0);
    for (auto* room : childrenOfType<OrvelArcadeRoomComponent> (*view))
        EXPECT_GE (room->getWidth(), 0);
}

TEST_F (OrvelArcadeTest, TheRoomComponentLaysItsPartsOutAroundTheMiddleOfItsHalf)
{
    constexpr int centre = 550, width = 1202, height = 1448;
    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        // Built without a view. The sizes checked first are there before setBounds is called; the
        // positions are checked only after it.
        OrvelArcadeRoomComponent room (*session, arcade (channel), centre, channel == 1);
        EXPECT_TRUE (room.isOpaque());
        ASSERT_NE (room.getRoom(), nullptr);
        const auto roomPicture = picture ("rooms/studio_a.jpg");
        EXPECT_EQ (room.getRoom()->getWidth(), juce::roundToInt (roomPicture.getWidth() * 0.8));
        EXPECT_EQ (room.getRoom()->getHeight(), juce::roundToInt (roomPicture.getHeight() * 0.8));
        EXPECT_EQ (room.getRoomSelector()->getWidth(), 250);
        EXPECT_EQ (room.getCabinetSelector()->getWidth(), 600);
        EXPECT_EQ (room.getCabinetSelector()->getHeight(), 700);

        room.setBounds (0, 0, width, height);
        // The middle of the channel's part: (1202 − 550) / 2 = 326 for channel 0 and 550 + 326 =
        // 876 for channel 1. The cabinet, the arrows and the microphone parts are placed from it,
        // the room picture and its selector from the middle of the full width.
        const int cx = (channel == 1 ? centre : 0) + (width - centre) / 2;
        EXPECT_EQ (room.getRoom()->getPosition(), juce::Point<int> (width / 2 - (channel == 1 ? 1100 : 1200), 0));
        EXPECT_EQ (room.getRoomSelector()->getBounds().getCentre(), juce::Point<int> (width / 2, 100));
        const auto cabinet = room.getCabinetSelector()->getBounds();
        EXPECT_EQ (cabinet, juce::Rectangle<int> (cx - 299, 931 - 700, 600, 700));
        const int arrowsY = cabinet.getBottom() - room.getPreviousCabinetButton()->getHeight() / 2 - 80;
        EXPECT_EQ (room.getPreviousCabinetButton()->getPosition(), juce::Point<int> (cabinet.getX(), arrowsY));
        // Checked by its right corner, so that the button's width does not enter the expectation.
        EXPECT_EQ (room.getNextCabinetButton()->getBounds().getTopRight(), juce::Point<int> (cabinet.getRight(), arrowsY));
        EXPECT_EQ (room.getMicSelector()->getPosition(), juce::Point<int> (cx - 250, 797));
        EXPECT_EQ (room.getPreviousMicButton()->getPosition(), juce::Point<int> (cx - 120, 860));
        EXPECT_EQ (room.getNextMicButton()->getBounds().getTopRight(), juce::Point<int> (cx + 120, 860));
    }
}

/** The simulated unit's own bank, in which channel 1 plays no cabinet. */
struct OrvelArcadeWithoutCabinetTest : OrvelArcadeTest
{
    // An empty bank leaves the simulated unit's own listing in place, instead of the default bank
    // the other tests use.
    OrvelArcadeWithoutCabinetTest() : OrvelArcadeTest (Bank {}) {}
};

TEST_F (OrvelArcadeWithoutCabinetTest, TheMicrophoneArrowsDoNothingWhileTheChannelHasNoCabinet)
{
    OrvelArcadeRoomComponent room (*session, arcade (1), 550, true);
    ASSERT_FALSE (cabinetHandler (1).hasCurrentCabinet());
    for (auto* arrow : { room.getPreviousMicButton(), room.getNextMicButton() })
        arrow->triggerClick();
    // triggerClick only posts the click, so without this the check below would run before the
    // arrows had done anything.
    testsupport::drainMessageQueue();
    EXPECT_FALSE (cabinetHandler (1).hasCurrentCabinet());
}

TEST_F (OrvelArcadeTest, ThePictureOfTheViewShowsTheFlightCaseBetweenTheChannels)
{
    auto view = makeView();
    view->setVisible (true);
    view->addToDesktop (0);
    testsupport::drainMessageQueue();
    testsupport::Snapshot snapshot (*view);
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("ORRINET_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("orvel_arcade.png"));
        // JUCE opens an existing file for appending. Going back to the start and truncating
        // replaces an earlier picture instead of adding to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (snapshot.getImage(), out);
    }
    // The picture shows through between the two columns, where no section lies.
    const auto picture = view->getFlightCaseImage()->getBounds();
    // Needs this->, because the local rectangle above hides the fixture's function of the same
    // name.
    const auto casePicture = this->picture ("orvel/flightcase-arcade.png");
    // The columns end 58 pixels above the picture's bottom, so a point 20 above it lies below
    // them, in the border.
    const juce::Point<int> gap (picture.getCentreX(), picture.getBottom() - 20);
    EXPECT_TRUE (testsupport::Snapshot::coloursMatch (snapshot.pixelAt (gap), casePicture.getPixelAt (gap.x - picture.getX(), gap.y - picture.getY()), 3))
        << testsupport::Snapshot::describe (snapshot.pixelAt (gap));
    view->removeFromDesktop();
}

TEST_F (OrvelArcadeTest, TheKnobOfThePresetPanelSendsTheCompareCommandOnce)
{
    auto view = makeView();
    const auto presets = childrenOfType<remote::PresetPanel> (*view);
    ASSERT_EQ (presets.size(), 1u);
    // The knob is looked up inside the panel, while the manager belongs to the view; the check at
    // the end needs both, so each is asserted first.
    auto* knob = presets[0]->findChildByName<gui::MultiStateKnob> ("compare-snap");
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (view->getCompareButtonManager(), nullptr);
    expectTheCompareKnobSendsOnce (*view, *knob, *view->getCompareButtonManager());
}
