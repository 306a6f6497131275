/*
 * Builds the simulation view on a real session and checks its geometry, the parameter sets its
 * parts are bound to, its stacking order and its behaviour under clicks. One parameterized suite
 * tests the static centre-area calculation on bare numbers; the other tests compare the built view
 * with sizes taken from the mask picture and with that same calculation. Pictures, and parameters
 * that the first drawing depends on, have to be written before the view is made. Owned children
 * are read in the order they were made, which differs from both their stacking order and their
 * place on screen.
 */
#include "OrvelViewFixture.h"

#include <OrrinetShell/Linkers.h>
#include <OrrinetShell/OrvelRoomComponent.h>
#include <OrrinetShell/OrvelSimulationComponent.h>
#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxOrrinet/CabinetAndIRPanel.h>
#include <VxOrrinet/PresetPanel.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/OverlayComponents.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/simulation/SimulationSections.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

using vx::OrvelSimulationComponent;
using vx::OrvelSimulationFlightCase;

namespace
{
struct OrvelSimulationTest : ::testing::Test, orveltest::OrvelViewFixture
{
    // A fatal failure here keeps the test body from running, so the tests can use the session and
    // the second channel's cabinet handler without checking them again.
    void SetUp() override { ASSERT_TRUE (isOpen()); }

    std::unique_ptr<OrvelSimulationComponent> makeView() { return std::make_unique<OrvelSimulationComponent> (*session, menu()); }

    // Gives the root path of a channel's parameter sets, such as "channel-1/data/simulation";
    // tests append "/eq" or "/reverb" to reach the sets below it.
    static juce::String channelSet (int channel) { return "channel-" + juce::String (channel) + "/data/simulation"; }

    // Recognises a flight case by the address of its parameter set, not by its index, so a case
    // bound to the wrong channel is not found. Returns null when no case matches, which callers
    // assert before using it.
    static OrvelSimulationFlightCase* flightCaseOf (const OrvelSimulationComponent& view, const model::ParameterSet& set)
    {
        for (auto* flightCase : childrenOfType<OrvelSimulationFlightCase> (view))
            if (&flightCase->getParameterSet() == &set)
                return flightCase;
        return nullptr;
    }

    /** The view as the mask and the bar size it, before the flight cases are placed. */
    juce::Rectangle<int> maskedView()
    {
        // The mask hangs below the menu bar, so the height is the sum of both while the width is
        // the mask's alone.
        const auto mask = picture ("orvel/soft_mask.png");
        return { 0, 0, mask.getWidth(), mask.getHeight() + vx::MenuFactory::barHeight };
    }
};

//==============================================================================
struct CentreCase
{
    // The cases below fill these by position and the test passes them on in the same order, so
    // reordering the fields would silently swap the inputs.
    int viewWidth, viewHeight, firstWidth, secondWidth, rowHeight, menuBarBottom;
};

// Needs no session, because the calculation under test is static and works on plain integers.
struct OrvelSimulationCentreTest : ::testing::TestWithParam<CentreCase>
{
};
} // namespace

TEST_P (OrvelSimulationCentreTest, TheHalvesAreEquallyWideWithAGapOfFourOrThreeAndNeverNegative)
{
    const auto c = GetParam();
    const auto centre = OrvelSimulationComponent::centreAreaOf (c.viewWidth, c.viewHeight, c.firstWidth, c.secondWidth, c.rowHeight,
                                                                c.menuBarBottom);
    const auto& r = centre.area;
    // The area reaches 2 pixels under each flight case, and each subtraction is clamped before the
    // next. For 2428 with two cases of 482 this gives 2428 - 480 - 480 = 1468; for 500 it gives
    // 20, then 0 instead of -460.
    const int expectedWidth = std::max (std::max (c.viewWidth - (c.firstWidth - 2), 0) - (c.secondWidth - 2), 0);
    EXPECT_EQ (r, juce::Rectangle<int> (c.firstWidth - 2, c.menuBarBottom, expectedWidth,
                                        std::max (std::max (c.viewHeight - c.rowHeight, 0) - c.menuBarBottom, 0)));

    // Subtracting the rounded-down half rounds up, then 2 goes to the gap. An area of 1468 gives
    // 734 - 2 = 732 and leaves a gap of 4; 1469 gives 735 - 2 = 733 and leaves 3.
    const int halfWidth = std::max (r.getWidth() - r.getWidth() / 2 - 2, 0);
    for (const auto& half : { centre.first, centre.second })
    {
        EXPECT_EQ (half.getWidth(), halfWidth);
        EXPECT_EQ (half.getY(), r.getY());
        EXPECT_EQ (half.getHeight(), r.getHeight());
    }
    EXPECT_EQ (centre.first.getX(), r.getX());
    // Below 4 the gap no longer has to fit: at 2 the half would be -1 and is clamped to 0, so only
    // the common width and the left edge are checked.
    if (r.getWidth() >= 4)
    {
        EXPECT_EQ (centre.second.getRight(), r.getRight()) << "B ends where R ends";
        EXPECT_EQ (centre.second.getX() - centre.first.getRight(), r.getWidth() % 2 == 0 ? 4 : 3);
    }
}

// The last cases: a view no wider than both cases less 4, and a row and bar as tall as the view.
INSTANTIATE_TEST_SUITE_P (Areas, OrvelSimulationCentreTest,
                          ::testing::Values (CentreCase { 2428, 1144, 482, 482, 160, 44 }, CentreCase { 2429, 1144, 482, 482, 160, 44 },
                                             CentreCase { 1000, 800, 300, 301, 100, 40 }, CentreCase { 8, 100, 2, 2, 10, 10 },
                                             CentreCase { 960, 900, 482, 482, 160, 44 }, CentreCase { 500, 900, 482, 482, 160, 44 },
                                             CentreCase { 2428, 200, 482, 482, 160, 44 }));

TEST_F (OrvelSimulationTest, TheViewHangsTheFlightCasesFromTheMenuBarAtTheMasksEdgesWithTheMixerRowBetween)
{
    const auto mask = picture ("orvel/soft_mask.png");
    ASSERT_TRUE (mask.isValid());
    auto view = makeView();
    EXPECT_TRUE (view->isOpaque());

    juce::Rectangle<int> bar;
    ASSERT_TRUE (hasOneMenuBarAcrossTheMask (*view, mask.getWidth(), bar));
    const int m = bar.getBottom();

    // Position in the owned list is the order of making, so this expects the mask to be made
    // second; the cast fails if something else is made there.
    auto* softMask = dynamic_cast<gui::BackgroundImage*> (std::next (view->getOwnedChildren().begin())->get());
    ASSERT_NE (softMask, nullptr);
    EXPECT_EQ (softMask->getBounds(), juce::Rectangle<int> (0, m, mask.getWidth(), mask.getHeight()));
    // The mask spans the full width of the view, so it has to let clicks through to whatever lies
    // beneath it.
    EXPECT_FALSE (takesClicks (*softMask));

    auto* first = flightCaseOf (*view, set (channelSet (0)));
    auto* second = flightCaseOf (*view, set (channelSet (1)));
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_EQ (first->getPosition(), juce::Point<int> (0, m));
    EXPECT_EQ (second->getPosition(), juce::Point<int> (mask.getWidth() - second->getWidth(), m)) << "right-aligned on the mask";

    const auto rows = childrenOfType<vx::HorizontalFlightCase> (*view);
    ASSERT_EQ (rows.size(), 1u);
    auto& row = *rows[0];
    // The row starts 2 pixels right of the first flight case and ends 3 pixels above the bottom of
    // the mask, so its place follows from the height its own contents give it.
    EXPECT_EQ (row.getPosition(), juce::Point<int> (first->getRight() + 2, maskedView().getBottom() - 3 - row.getHeight()));
    EXPECT_NE (row.getVolumeLinker(), nullptr);
    EXPECT_NE (row.getPanLinker(), nullptr);

    // Strip 0, mixer, strip 1 side by side with a one-pixel gap.
    std::vector<juce::Component*> parts;
    // These are collected in the order of making, so index 2 is the mixer although it stands
    // between the two strips on screen.
    for (const auto& child : row.getOwnedChildren())
        parts.push_back (child.get());
    ASSERT_EQ (parts.size(), 3u);
    EXPECT_NE (dynamic_cast<ecosystemgui::MicStrip*> (parts[0]), nullptr);
    EXPECT_NE (dynamic_cast<ecosystemgui::MicStrip*> (parts[1]), nullptr) << "both strips are made before the mixer";
    auto* mixer = dynamic_cast<gui::CompositeComponent*> (parts[2]);
    ASSERT_NE (mixer, nullptr);
    EXPECT_NE (mixer->findChildByName ("background"), nullptr) << "the mixer's layout was built";
    EXPECT_EQ (parts[0]->getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (mixer->getPosition(), juce::Point<int> (parts[0]->getRight() + 1, 0));
    EXPECT_EQ (parts[1]->getPosition(), juce::Point<int> (mixer->getRight() + 1, 0));
    // The row is exactly as wide as its last strip reaches and as tall as its tallest part,
    // whichever of the three that is.
    EXPECT_EQ (juce::Point<int> (row.getWidth(), row.getHeight()), juce::Point<int> (parts[1]->getRight(), std::max ({ parts[0]->getBottom(), mixer->getBottom(), parts[1]->getBottom() })));

    // The view is the union of its children, its position kept.
    EXPECT_EQ (view->getPosition(), juce::Point<int> (0, 0));
    // Only lower bounds hold here, because a child reaching beyond the mask makes the view larger
    // than the mask and bar.
    EXPECT_GE (view->getWidth(), mask.getWidth());
    EXPECT_GE (view->getHeight(), maskedView().getHeight());

    // Feeding the finished sizes back into the calculation ties the view to the rules checked by
    // the parameterized suite, without repeating the arithmetic.
    const auto expected = OrvelSimulationComponent::centreAreaOf (view->getWidth(), view->getHeight(), first->getWidth(), second->getWidth(),
                                                                  row.getHeight(), m);
    EXPECT_EQ (view->getCentreArea().area, expected.area);
    EXPECT_EQ (view->getCentreArea().first, expected.first);
    EXPECT_EQ (view->getCentreArea().second, expected.second);
    // Without this, the comparisons above would also pass on a view whose halves had collapsed to
    // nothing.
    EXPECT_GT (expected.first.getWidth(), 0);
}

TEST_F (OrvelSimulationTest, EachFlightCaseStacksItsSevenPanelsOnTheChannelsSetsWithTheEqualiserInFront)
{
    auto view = makeView();
    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto& channelSet = set (OrvelSimulationTest::channelSet (channel));
        auto* flightCase = flightCaseOf (*view, channelSet);
        ASSERT_NE (flightCase, nullptr);

        std::vector<juce::Component*> made;
        // The indices below rely on the order of making, which is neither the order from top to
        // bottom nor the stacking order; adding a panel to the flight case shifts them.
        for (const auto& child : flightCase->getOwnedChildren())
            made.push_back (child.get());
        ASSERT_EQ (made.size(), 7u);
        auto* panel = dynamic_cast<remote::CabinetAndIRPanel*> (made[0]);
        auto* amplifier = dynamic_cast<gui::simulation::PowerAmplifier*> (made[1]);
        auto* equalizer = dynamic_cast<gui::Equalizer*> (made[2]);
        auto* reverb = dynamic_cast<gui::Reverb*> (made[3]);
        auto* compressor = dynamic_cast<gui::simulation::Compressor*> (made[4]);
        auto* exciter = dynamic_cast<gui::simulation::Exciter*> (made[5]);
        // This one is not cast to a type; it is recognised only by being made last and by its
        // place directly below the cabinet panel.
        auto* input = made[6];
        ASSERT_TRUE (panel && amplifier && equalizer && reverb && compressor && exciter);
        EXPECT_EQ (&panel->getParameterSet(), &channelSet);
        EXPECT_EQ (&amplifier->getParameterSet(), &set (OrvelSimulationTest::channelSet (channel) + "/power-amp"));
        EXPECT_EQ (&equalizer->getParameterSet(), &set (OrvelSimulationTest::channelSet (channel) + "/eq"));
        EXPECT_EQ (&reverb->getParameterSet(), &set (OrvelSimulationTest::channelSet (channel) + "/reverb"));
        EXPECT_EQ (&compressor->getParameterSet(), &set (OrvelSimulationTest::channelSet (channel) + "/compressor"));
        EXPECT_EQ (&exciter->getParameterSet(), &set (OrvelSimulationTest::channelSet (channel) + "/exciter"));

        // Top to bottom without gaps: cabinet and IR, input, power amp, EQ, exciter, compressor,
        // reverb.
        int y = 0;
        // The casts give the list a single element type, which mixed pointer types would not
        // allow. Each section has to start where the one before it ended, so a wrong height shows
        // up at the next section.
        for (auto* section : { (juce::Component*) panel, input, (juce::Component*) amplifier, (juce::Component*) equalizer,
                               (juce::Component*) exciter, (juce::Component*) compressor, (juce::Component*) reverb })
        {
            EXPECT_EQ (section->getPosition(), juce::Point<int> (0, y)) << typeid (*section).name();
            EXPECT_GT (section->getHeight(), 0) << typeid (*section).name();
            y = section->getBottom();
        }
        // The last child in the component's own list is the frontmost, although the equaliser was
        // made third.
        EXPECT_EQ (flightCase->getChildren().getLast(), equalizer) << "the equaliser lies in front";
        EXPECT_EQ (flightCase->getHeight(), y);
    }
}

TEST_F (OrvelSimulationTest, EachHalfHoldsItsChannelsHiddenStoreWidgetsVisibleInformationAndHiddenSilenceIndicator)
{
    auto view = makeView();
    const auto& centre = view->getCentreArea();
    const auto& r = centre.area;
    // The bindings follow the order in which the struct declares its vectors, and each vector is
    // indexed by channel; onePerChannel has to be asserted before anything is indexed.
    const orveltest::ChannelWidgets widgets (*view);
    const auto& [carts, sends, infos, indicators] = widgets;
    const auto wrappers = childrenOfType<gui::ResizableComponent> (*view);
    ASSERT_TRUE (widgets.onePerChannel());
    ASSERT_EQ (wrappers.size(), 2u);

    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto c = (size_t) channel;
        const auto& half = channel == 0 ? centre.first : centre.second;
        // The widgets are 160 wide and keep 10 pixels from the outer edge of the area: channel 0
        // starts 10 in from the left, channel 1 starts 160 + 10 = 170 before the right edge.
        const int x = channel == 1 ? r.getRight() - 170 : r.getX() + 10;

        EXPECT_FALSE (carts[c]->isVisible());
        // Setting the height to 0 on both sides leaves it out of the comparison, as the widget
        // decides its own height.
        EXPECT_EQ (carts[c]->getBounds().withHeight (0), juce::Rectangle<int> (x, r.getY() + 10, 160, 0));
        EXPECT_FALSE (sends[c]->isVisible());
        EXPECT_EQ (sends[c]->getBounds().withHeight (0), juce::Rectangle<int> (x, r.getY() + 155, 160, 0));

        EXPECT_TRUE (infos[c]->isVisible());
        // The display keeps 5 pixels on either side and gives up 10 + 75 + 270 = 355 in height, so
        // a half of 732 by 940 leaves 722 by 585. Both sizes stop at 0 when the half is too small.
        EXPECT_EQ (infos[c]->getBounds(), juce::Rectangle<int> (half.getX() + 5, r.getY() + 80, std::max (half.getWidth() - 10, 0),
                                                                std::max (half.getHeight() - 10 - 75 - 270, 0)));

        // The indicator is drawn at 70 % by its wrapper, centred low in its half, and waits
        // hidden for the unit to store silence.
        EXPECT_FALSE (indicators[c]->isVisible());
        EXPECT_EQ (indicators[c]->getParentComponent(), wrappers[c]);
        EXPECT_TRUE (wrappers[c]->isVisible());
        EXPECT_EQ (wrappers[c]->getBounds().getCentre(), juce::Point<int> (half.getX() + half.getWidth() / 2, r.getY() + r.getHeight() / 2 + 150));
        // The wrapper's size is rounded up so that the scaled indicator is not cut off: a width of
        // 101 scales to 70.7 and needs 71.
        EXPECT_EQ (wrappers[c]->getWidth(), (int) std::ceil (indicators[c]->getWidth() * 0.7));
        EXPECT_EQ (wrappers[c]->getHeight(), (int) std::ceil (indicators[c]->getHeight() * 0.7));

        // This comes after the checks of the hidden state, because setting the parameter is what
        // makes the indicator visible.
        parameter (channelSet (channel) + "/monitors/output/store-silence").setValue (1);
        EXPECT_TRUE (indicators[c]->isVisible()) << "it shows itself while the unit stores silence";
    }
}

TEST_F (OrvelSimulationTest, TheRoomsLieBehindEverythingEachScaledOntoItsHalf)
{
    auto view = makeView();
    const auto rooms = childrenOfType<vx::OrvelRoomComponent> (*view);
    ASSERT_EQ (rooms.size(), 2u);
    const auto& centre = view->getCentreArea();
    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        auto* room = rooms[(size_t) channel];
        EXPECT_EQ (&room->getParameterSet(), &set (channelSet (channel)));
        // Index 0 is the rearmost child, so channel 0 is expected at index 1 and channel 1 at
        // index 0.
        EXPECT_EQ (view->getIndexOfChildComponent (room), 1 - channel) << "channel 1's rearmost";
        EXPECT_FALSE (room->getTransform().isIdentity());

        // Laid out at 1/0.6 of its size, shown on exactly its half.
        const auto& half = channel == 0 ? centre.first : centre.second;
        // Converting the room's bounds into the view's coordinates applies its transform, so this
        // is the rectangle seen on screen; floats keep rounding out of it until the comparison.
        const auto shown = view->getLocalArea (room, room->getLocalBounds().toFloat());
        EXPECT_NEAR (shown.getX(), half.getX(), 1.0);
        EXPECT_NEAR (shown.getY(), half.getY(), 1.0);
        EXPECT_NEAR (shown.getWidth(), half.getWidth(), 1.0);
        EXPECT_NEAR (shown.getHeight(), half.getHeight(), 1.0);
        // The untransformed width is the larger one: a half of 732 is laid out at 732 / 0.6 =
        // 1220. The tolerance of 2 covers the rounding to whole pixels.
        EXPECT_NEAR (room->getWidth(), half.getWidth() / 0.6, 2.0);
    }
}

TEST_F (OrvelSimulationTest, ASnapshotShowsEachChannelsRoomInItsHalf)
{
    writeRooms (designWidth, designHeight); // the size of the program's own room pictures
    // The channels get different rooms, so rooms that were swapped, or one room drawn twice, would
    // show the wrong colour in a half.
    parameter (channelSet (0) + "/reverb/linked-data/room").setValue (1);
    parameter (channelSet (1) + "/reverb/linked-data/room").setValue (4);
    for (int channel : { 0, 1 })
        parameter (channelSet (channel) + "/reverb/linked-data/panel-switch").setValue (1);

    auto view = makeView();
    const auto rooms = childrenOfType<vx::OrvelRoomComponent> (*view);
    ASSERT_EQ (rooms.size(), 2u);
    // Lets work already posted to the message queue finish, so that the snapshot does not catch a
    // view still waiting for updates.
    testsupport::drainMessageQueue();
    testsupport::Snapshot snapshot (*view);
    // Writes the picture only when the variable names a folder; the checks below do not depend on
    // it.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("ORRINET_SNAPSHOT_DIR", {}); folder.isNotEmpty())
        snapshot.saveAsPng (juce::File (folder).getChildFile ("orvel_simulation.png"));

    /** A point of the half over which only the rooms and the soft mask lie. */
    auto freePoint = [&] (juce::Rectangle<int> half) -> std::optional<juce::Point<int>> {
        // Scans the half row by row in steps of 10, starting 60 below its top and staying 20 away
        // from its sides, and takes the first uncovered point.
        for (int y = half.getY() + 60; y < half.getBottom(); y += 10)
            for (int x = half.getX() + 20; x < half.getRight() - 20; x += 10)
            {
                bool covered = false;
                for (const auto& child : view->getOwnedChildren())
                    if (child->isVisible() && child->getParentComponent() == view.get() && dynamic_cast<vx::OrvelRoomComponent*> (child.get()) == nullptr
                        && dynamic_cast<gui::BackgroundImage*> (child.get()) == nullptr && child->getBounds().contains (x, y))
                        covered = true;
                if (! covered)
                    return juce::Point<int> (x, y);
            }
        return std::nullopt;
    };

    const auto& centre = view->getCentreArea();
    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto point = freePoint (channel == 0 ? centre.first : centre.second);
        ASSERT_TRUE (point.has_value());
        const auto expected = roomColour (channel == 0 ? 1 : 4), other = roomColour (channel == 0 ? 4 : 1);
        const auto seen = snapshot.pixelAt (*point);
        EXPECT_TRUE (testsupport::Snapshot::coloursMatch (seen, expected, 12))
            << testsupport::Snapshot::describe (seen) << " at " << point->toString() << ", expected " << testsupport::Snapshot::describe (expected);
        // Also ruling out the other channel's colour shows that the tolerance of 12 still tells
        // the two rooms apart.
        EXPECT_FALSE (testsupport::Snapshot::coloursMatch (seen, other, 12));
    }
}

TEST_F (OrvelSimulationTest, ThePresetPanelIsCentredOnTopAndItsKnobSendsTheCompareCommandOnce)
{
    auto view = makeView();
    const auto presets = childrenOfType<remote::PresetPanel> (*view);
    ASSERT_EQ (presets.size(), 1u);
    auto& preset = *presets[0];
    EXPECT_EQ (&preset.getParameterSet(), &set ("preset"));
    auto* first = flightCaseOf (*view, set (channelSet (0)));
    ASSERT_NE (first, nullptr);
    // This follows the integer placing, x = W/2 - w/2, and then adds w/2 as the centre does; the
    // halves cancel, so a view 2428 wide expects 1214 whatever the panel's width.
    EXPECT_EQ (preset.getBounds().getCentreX(), view->getWidth() / 2 - preset.getWidth() / 2 + preset.getWidth() / 2);
    EXPECT_EQ (preset.getY(), first->getY());

    // The manager and the knob are dereferenced below, so both have to be asserted first.
    ASSERT_NE (view->getCompareButtonManager(), nullptr);
    auto* knob = preset.findChildByName<gui::MultiStateKnob> ("compare-snap");
    ASSERT_NE (knob, nullptr);
    expectTheCompareKnobSendsOnce (*view, *knob, *view->getCompareButtonManager());
}

TEST_F (OrvelSimulationTest, AMaskNarrowerThanTheFlightCasesStillBuildsWithoutNegativeSizes)
{
    // Replaces the mask before the view is made, as the view takes its layout from the picture
    // while it is built.
    environment.getGui().writeImage ("ui/default/orvel/soft_mask.png", testsupport::makeImage (300, 1100, juce::Colours::transparentBlack));
    auto view = makeView();
    auto* second = flightCaseOf (*view, set (channelSet (1)));
    ASSERT_NE (second, nullptr);
    // The position is not clamped: a case 482 wide would stand at 300 - 482 = -182.
    EXPECT_EQ (second->getX(), 300 - second->getWidth()) << "right-aligned on the mask, even past the left edge";
    const auto& centre = view->getCentreArea();
    EXPECT_GE (centre.area.getWidth(), 0);
    // With no room left between the cases both halves have to shrink alike, and the information
    // displays placed inside them must not turn negative either.
    EXPECT_EQ (centre.first.getWidth(), centre.second.getWidth());
    EXPECT_GE (centre.first.getWidth(), 0);
    for (auto* info : childrenOfType<ecosystemgui::CabinetInfoDisplay> (*view))
    {
        EXPECT_GE (info->getWidth(), 0);
        EXPECT_GE (info->getHeight(), 0);
    }
}
