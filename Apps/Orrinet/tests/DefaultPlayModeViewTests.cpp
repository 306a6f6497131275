/*
 * Checks the default arcade, simulation and user impulse-response views against a plugged test
 * unit. Each test writes the pictures that set the layout, opens the unit, builds a view and then
 * compares child order and bounds, or clicks in a half-size window and reads the outcome from the
 * handler, the parameters or the unit. Pictures have to be written before the view that loads them
 * is built. After a change that reaches the unit, the tests settle the session before they read
 * on. Bounds are relative to the parent, so container children are measured from the container's
 * left edge, 771 px into the view in the usual setup.
 */
#include "PlayModeViewFixture.h"

#include <OrrinetShell/DefaultPlayModeViews.h>

#include <VxOrrinet/MainFlightCases.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

#include <VxGUI/ImageCache.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/Reverb.h>

#include <VxDravonHardware/Dravon.h>

#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

#include <algorithm>

namespace
{
using juce::Point;
using juce::Rectangle;
using testsupport::Snapshot;

// Opens a unit for each test with room pictures of the design size, so a view sized by its picture
// comes out at 2412 x 1357. The 771 px flight case then leaves 2412 - 771 = 1641 px for the
// container, the number from which most positions below follow.
struct DefaultPlayModeViewTest : ::testing::Test, playmodetest::PlayModeViewFixture
{
    /** The Tessel of the default views: the design's room pictures and a 771-wide flight case. */
    void SetUp() override
    {
        writeRooms (designWidth, designHeight);
        writeFlightCase (771);
        ASSERT_TRUE (openUnit());
    }

    /** The unit's position of a parameter name and its value there. */
    int unitValue (const char* name) const
    {
        // The name is first turned into the unit's own parameter position; -1 stands for a name
        // that its dictionary does not know.
        const auto position = session->getDravon()->getHardwareDescription().parameterDictionary->hardwareIndexOfName (name);
        return position.has_value() ? plugged.unit->getParameter (*position) : -1;
    }

    static int indexOf (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone)
    {
        // The list is kept in a local so that both iterators come from the same one. The result is
        // the microphone's place in the cabinet, counted from 0, or -1 when it is not there.
        const auto list = cabinet.microphones.get();
        const auto found = std::find (list.begin(), list.end(), microphone);
        return found != list.end() ? (int) std::distance (list.begin(), found) : -1;
    }
};

//==============================================================================
TEST_F (DefaultPlayModeViewTest, TheArcadeViewStandsOnItsRoomPictureWithTheChoosersRightOfTheFlightCase)
{
    vx::ArcadeComponent view (*session, *menus);
    const auto& pieces = view.getPieces();
    EXPECT_EQ (view.getBounds(), Rectangle<int> (0, 0, 2412, 1357));
    EXPECT_TRUE (view.isOpaque());
    EXPECT_EQ (view.getResourceFolder(), "");
    EXPECT_EQ (&view.getParameterSet(), &unitSet());

    // Drawing order: room, menu bar over it, flight case, container, then the microphone
    // selector, the one chooser lying on the view itself.
    const auto& choosers = view.getChoosers();
    ASSERT_NE (pieces.room, nullptr);
    ASSERT_NE (pieces.container, nullptr);
    ASSERT_NE (choosers.microphoneSelector, nullptr);
    // Comparing the whole list checks the order as well as the members, and it fails on an extra
    // child too.
    EXPECT_EQ (childrenOf (view), (std::vector<juce::Component*> { pieces.room, pieces.menuBar, pieces.flightCase, pieces.container,
                                                                    choosers.microphoneSelector }));
    EXPECT_EQ (pieces.room->getBounds(), view.getLocalBounds());
    EXPECT_EQ (pieces.menuBar->getBounds(), Rectangle<int> (0, 0, 2412, 48));
    EXPECT_NE (dynamic_cast<remote::ArcadeMainFlightCase*> (pieces.flightCase), nullptr);
    // The flight case is 1300 high and stands on the view's floor, so its top is at 1357 - 1300 =
    // 57.
    EXPECT_EQ (pieces.flightCase->getBounds(), Rectangle<int> (0, 57, 771, 1300));

    auto& container = *pieces.container;
    EXPECT_EQ (container.getBounds(), Rectangle<int> (771, 0, 1641, 1357));
    // Both flags start as the opposite of what is expected, so the checks below cannot pass unless
    // the call has written them.
    bool clicksItself = true, clicksChildren = false;
    container.getInterceptsMouseClicks (clicksItself, clicksChildren);
    EXPECT_FALSE (clicksItself);
    EXPECT_TRUE (clicksChildren);

    ASSERT_NE (choosers.roomSelector, nullptr);
    EXPECT_EQ (choosers.roomSelector->getBounds().getCentre(), Point<int> (820, 100));
    // The addresses are compared, so the selector has to work on the unit's own set and not on an
    // equal copy.
    EXPECT_EQ (&choosers.roomSelector->getParameterSet(), unitSet().getParameterSetReference ("arcade").get());
    // The selector is 600 wide and centred: (1641 - 600) / 2 gives x 520 and a right edge at 1120.
    // Its floor is at 481 + 700 = 1181. The cabinet buttons below are measured from these edges.
    EXPECT_EQ (choosers.cabinetSelector->getBounds(), Rectangle<int> (520, 481, 600, 700));
    EXPECT_EQ (choosers.cabinetSelector->getSizeDivisor(), 1.0);

    // The cabinet's buttons stand at its edges, 80 px above its floor; the microphone's at
    // 700 and 940 less their width, y 1110.
    const auto& left = *choosers.previousCabinet;
    EXPECT_GT (left.getWidth(), 0);
    // The button's middle lies at 1181 - 80 = 1101, so half its height is taken off to get its
    // top: a button 40 high would stand at y 1081.
    EXPECT_EQ (left.getPosition(), Point<int> (520, 1181 - 80 - left.getHeight() / 2));
    EXPECT_EQ (choosers.nextCabinet->getPosition(), Point<int> (1120 - left.getWidth(), left.getY()));
    EXPECT_EQ (choosers.previousMicrophone->getPosition(), Point<int> (700, 1110));
    EXPECT_EQ (choosers.nextMicrophone->getPosition(), Point<int> (940 - choosers.previousMicrophone->getWidth(), 1110));
    // This selector is a child of the view, so its x counts from the view's edge: 1341 is 570 px
    // into the container.
    EXPECT_EQ (choosers.microphoneSelector->getPosition(), Point<int> (1341, 1047));
    EXPECT_EQ (choosers.microphoneSelector->getResourceFolder(), "arcade-cab-and-mic");

    // The store's buttons wait hidden at (1400, 900), the preview 50 px below the cart.
    const auto& store = pieces.store;
    ASSERT_NE (store.cart, nullptr);
    ASSERT_NE (store.preview, nullptr);
    EXPECT_EQ (store.cart->getPosition(), Point<int> (1400, 900));
    EXPECT_EQ (store.cart->getWidth(), 237);
    EXPECT_EQ (store.cart->getResourceFolder(), "cart");
    EXPECT_EQ (store.preview->getBounds().getPosition(), Point<int> (1400, store.cart->getBottom() + 50));
    EXPECT_EQ (store.preview->getWidth(), 237);
    // The expected height is taken from a second component built on its own, so the check holds
    // whatever the size of its pictures; the one in the view is 25 px taller.
    EXPECT_EQ (store.preview->getHeight(), ecosystemgui::PreviewCabActionsComponent ("", *handler, nullptr, true).getHeight() + 25);
    EXPECT_FALSE (store.preview->isVisible()) << "A plays from the unit: nothing to send";

    // The information panel under the bar in the rightmost 600 px; the banner hidden and
    // centred, last in the container.
    ASSERT_NE (pieces.information, nullptr);
    // The panel keeps 10 px from the edges of the rightmost 600 px: x is 1641 - 600 + 10 = 1051,
    // the width 600 - 20 = 580, and y is the 48 px bar plus 10.
    EXPECT_EQ (pieces.information->getBounds(), Rectangle<int> (1051, 58, 580, 489));
    EXPECT_TRUE (pieces.information->isVisible());
    ASSERT_NE (pieces.silence, nullptr);
    EXPECT_FALSE (pieces.silence->isVisible());
    // The centre of the 1641 x 1357 container, with the halves rounded down.
    EXPECT_EQ (pieces.silence->getBounds().getCentre(), Point<int> (820, 678));
    EXPECT_EQ (container.getChildComponent (container.getNumChildComponents() - 1), pieces.silence);
    // The bounds checked above are relative to the parent, so they mean what they say only if
    // these pieces really lie in the container.
    for (auto* piece : std::vector<juce::Component*> { choosers.roomSelector, choosers.cabinetSelector, choosers.previousCabinet,
                                                       choosers.nextCabinet, choosers.previousMicrophone, choosers.nextMicrophone,
                                                       store.cart, store.preview, pieces.information, pieces.silence })
        EXPECT_EQ (piece->getParentComponent(), &container);

    // What the user sees: the arcade's room right of the flight case, the flight case at the
    // bottom left.
    const Snapshot snapshot (view);
    // The expected colour is derived from the room the unit has selected at this moment, so the
    // test does not depend on which one that is.
    const auto room = roomColour (unitInt ("arcade/room").getValue());
    EXPECT_TRUE (snapshot.regionIs ({ 800, 200, 200, 200 }, room, 2)) << Snapshot::describe (snapshot.pixelAt (900, 300));
    EXPECT_TRUE (snapshot.regionIs ({ 2300, 700, 100, 100 }, room, 2));
    // The strip starts 3 px below the flight case's top edge at y 57, where the room picture would
    // show through if the drawing order were wrong.
    EXPECT_FALSE (snapshot.regionContains ({ 0, 60, 771, 40 }, room, 2)) << "the flight case covers the room at the left";
}

TEST_F (DefaultPlayModeViewTest, TheArcadeMenuBarSelectsTheEntryItsLabelNames)
{
    vx::ArcadeComponent arcade (*session, *menus);
    // The second view shares the session and the menus but is never put into a window. It shows
    // that a click in one view reaches the menu bar of another.
    vx::SimulationComponent simulation (*session, *menus);
    // Entry 0 is selected first, so that the click on label 1 is a real change.
    activeMenu->setValue (0);
    HalfSizeWindow window (arcade);
    testsupport::InputInjector injector (window);

    auto* label = arcade.getPieces().menuBar->getLabel (1);
    ASSERT_NE (label, nullptr);
    // The labels begin at the flight case's right edge, so label 1 starts at 771 plus the width of
    // label 0.
    EXPECT_EQ (label->getX(), 771 + arcade.getPieces().menuBar->getLabel (0)->getWidth());
    injector.click (*label);
    EXPECT_EQ (activeMenu->getValue(), 1);
    EXPECT_EQ (simulation.getPieces().menuBar->getLabel (1)->findColour (juce::Label::textColourId), juce::Colours::white);
}

TEST_F (DefaultPlayModeViewTest, TheCabinetButtonsStepThroughTheHandlersCabinets)
{
    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    const auto& choosers = view.getChoosers();

    // B is the starting point because it has a neighbour on both sides: the steps go back to A,
    // forward to B and on to C.
    handler->setCurrentCabinet (cabinet ("B"));
    ASSERT_TRUE (settle());

    const struct
    {
        gui::Button* button;
        const char* expected;
    } steps[] = { { choosers.previousCabinet, "A" }, { choosers.nextCabinet, "B" }, { choosers.nextCabinet, "C" } };
    for (const auto& step : steps)
    {
        injector.click (*step.button);
        EXPECT_EQ (handler->currentName(), step.expected);
        // Each cabinet change has to be finished before the next click, since the next step starts
        // from the current cabinet.
        ASSERT_TRUE (settle());
    }
    // Slots count from 0, so the third one has the value 2.
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 2) << "C plays from the unit's third slot";
}

TEST_F (DefaultPlayModeViewTest, ACabinetWhosePictureIsDamagedShowsTheDefaultPictureAndTheNextOneShowsItsOwn)
{
    // Cabinet pictures are the library's files, decoded each time a cabinet is shown: B's front
    // picture is damaged (its data's checksum), C's is whole. The built-in front picture is a
    // green box on a transparent ground.
    const auto frontPicture = [this] (const char* name)
    { return juce::URL (handler->getCabinetImage (cabinet (name), ecosystem::Cabinet::Front).getURI()).getLocalFile(); };
    const auto picture = testsupport::pngBytes (testsupport::makeImage (341, 360, juce::Colours::orange));
    auto damaged = picture;
    // A PNG ends with a 12-byte end chunk: 4 bytes of length, 4 of type, no data and 4 of
    // checksum. The byte 13 from the end is therefore the last one of the checksum before it, and
    // flipping all its bits is certain to change it.
    static_cast<juce::uint8*> (damaged.getData())[damaged.getSize() - 13] ^= 0xff; // the data checksum, before the end chunk
    ASSERT_TRUE (frontPicture ("B").replaceWithData (damaged.getData(), damaged.getSize()));
    ASSERT_TRUE (frontPicture ("C").replaceWithData (picture.getData(), picture.getSize()));
    // The box covers 260 x 320 = 83200 of the picture's pixels, far above the 1000 asked for
    // below, which leaves room for scaling in the selector.
    const juce::Rectangle<int> defaultBox (40, 20, 260, 320);
    environment.getGui().writeImage ("cabinets/default_front.png", testsupport::makeImage (341, 360, [&] (int x, int y)
                                     { return defaultBox.contains (x, y) ? juce::Colours::darkgreen : juce::Colours::transparentBlack; }));

    // The picture cache is the process's: a default picture another test showed is not this one.
    gui::CabinetImageCache::getInstance().clear();

    // B is made current before the view exists, so the damaged picture is the first one the
    // selector has to show.
    handler->setCurrentCabinet (cabinet ("B"));
    ASSERT_TRUE (settle());
    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    auto& selector = *view.getChoosers().cabinetSelector;

    ASSERT_TRUE (selector.getPicture().getImage().isValid());
    // The two counts belong together: the default picture must be visible, and nothing of the
    // orange one that was in the damaged file.
    EXPECT_GT (Snapshot (selector).countPixels (juce::Colours::darkgreen, 2), 1000);
    EXPECT_EQ (Snapshot (selector).countPixels (juce::Colours::orange, 2), 0);
    const auto address = handler->getCabinetImage (cabinet ("B"), ecosystem::Cabinet::Front).getURI();
    const auto errors = environment.getGui().getLoggedErrors();
    // The message must carry the address of B's picture, so an error about another picture does
    // not satisfy the check.
    EXPECT_NE (std::find (errors.begin(), errors.end(), "loadImage@29: Invalid image:" + address), errors.end());

    // The program goes on, and the default picture takes the mouse as a cabinet's own does:
    // the wheel over it shows the next cabinet, with its own picture.
    injector.wheel (selector, selector.getPicture().getBounds().getCentre().toFloat(), 0.0f, -0.2f);
    // The checks after this one are about C's picture and would mean nothing with another cabinet,
    // so the test stops here if the wheel had no effect.
    ASSERT_EQ (handler->currentName(), "C");
    ASSERT_TRUE (settle());
    EXPECT_TRUE (selector.getPicture().getImage().isValid());
    EXPECT_GT (Snapshot (selector).countPixels (juce::Colours::orange, 2), 1000);
    EXPECT_EQ (Snapshot (selector).countPixels (juce::Colours::darkgreen, 2), 0);
}

TEST_F (DefaultPlayModeViewTest, TheMicrophoneButtonsSelectTheHandlersNeighbouringMicrophoneOnTheUnit)
{
    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    const auto& choosers = view.getChoosers();

    handler->setCurrentCabinet (cabinet ("B")); // r121, m57, d441
    ASSERT_TRUE (settle());
    // The neighbouring microphones are asked of the current cabinet, so there has to be one before
    // the loop starts.
    ASSERT_TRUE (handler->hasCurrentCabinet());

    // Two steps back and one forward exercise both buttons, each time from the microphone the step
    // before has left.
    for (auto* button : { choosers.previousMicrophone, choosers.previousMicrophone, choosers.nextMicrophone })
    {
        const auto* before = handler->getCurrentMicrophone (0);
        // The neighbour is read before the click, because the click moves the position from which
        // it is counted.
        const auto* expected = button == choosers.previousMicrophone ? handler->getPreviousMicrophone (0) : handler->getNextMicrophone (0);
        ASSERT_NE (expected, nullptr);
        // If the neighbour were the current microphone itself, a button that does nothing would
        // pass.
        ASSERT_NE (expected, before);
        injector.click (*button);
        EXPECT_EQ (handler->getCurrentMicrophone (0), expected);
        ASSERT_TRUE (settle());
        const auto index = indexOf (cabinet ("B"), expected);
        // The unit takes the change over while messages are being handled, so the test runs the
        // message loop until the value arrives, for at most 5 seconds. The unit's value is the
        // microphone's place in the cabinet's list.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return unitValue ("PARAM_SIMUHP_MIC") == index; }, 5000))
            << "the unit plays microphone " << unitValue ("PARAM_SIMUHP_MIC") << ", not " << index;
    }
}

// Leaves the opening of the unit to the test, which needs one without any cabinets, and counts the
// handler's microphone events.
struct EmptyBankViewTest : ::testing::Test, playmodetest::PlayModeViewFixture
{
    int microphoneEvents = 0;
    common::ObserverFunction<ecosystemgui::CabinetHandler::MicrophoneChangedEvent> microphoneObserver { [this] (const auto&) { ++microphoneEvents; } };
};

TEST_F (EmptyBankViewTest, AMicrophoneButtonWithoutACurrentCabinetChangesNothing)
{
    writeRooms (designWidth, designHeight);
    writeFlightCase (771);
    ASSERT_TRUE (open ("tessel", {}));
    // The active-menu parameter and the menus are set up by hand here, because this test does not
    // go through openUnit. The view's constructor needs the menus, so they must exist before it
    // runs.
    activeMenu = dynamic_cast<model::NumericalParameter<int>*> (session->getSessionModel()->getParameterSet()->getParameter ("active-menu").get());
    ASSERT_NE (activeMenu, nullptr);
    menus.emplace (*activeMenu, windowItems());
    ASSERT_FALSE (handler->hasCurrentCabinet());

    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    // Building the view may itself cause traffic, so the observer is registered and the starting
    // values are read after things have settled. What is counted from here on comes from the
    // clicks.
    ASSERT_TRUE (settle());
    handler->getMicrophoneChangedSubject().registerObserver (&microphoneObserver);
    const auto written = environment.framesWritten (*plugged.unit).size();
    const auto micBefore = unitInt ("cabinet-handler/mic-1/mic-id").getValue();

    for (auto* button : { view.getChoosers().previousMicrophone, view.getChoosers().nextMicrophone })
    {
        injector.click (*button);
        // Settling after each click gives a delayed event or frame the time to appear, without
        // which the counts below could be read too early.
        ASSERT_TRUE (settle());
    }
    EXPECT_EQ (microphoneEvents, 0);
    EXPECT_FALSE (handler->hasCurrentCabinet());
    EXPECT_EQ (unitInt ("cabinet-handler/mic-1/mic-id").getValue(), micBefore);
    EXPECT_EQ (environment.framesWritten (*plugged.unit).size(), written) << "nothing was sent to the unit";
}
} // namespace

namespace
{
//==============================================================================
TEST_F (DefaultPlayModeViewTest, TheSimulationViewKeepsTheDesignSizeWithTheRecordingSetRightOfTheFlightCase)
{
    // The room pictures written in SetUp are replaced before the view is built and loads them.
    writeRooms (1000, 700); // a smaller room picture does not size this view
    vx::SimulationComponent view (*session, *menus);
    const auto& pieces = view.getPieces();
    EXPECT_EQ (view.getBounds(), Rectangle<int> (0, 0, 2412, 1357));
    EXPECT_TRUE (view.isOpaque());
    EXPECT_EQ (view.getResourceFolder(), "");
    ASSERT_NE (pieces.room, nullptr);
    // The picture keeps its own 1000 x 700 at the top left and is not stretched to the view.
    EXPECT_EQ (pieces.room->getBounds(), Rectangle<int> (0, 0, 1000, 700));
    EXPECT_EQ (childrenOf (view), (std::vector<juce::Component*> { pieces.room, pieces.menuBar, pieces.flightCase, pieces.container }));
    EXPECT_NE (dynamic_cast<remote::SimulationMainFlightCase*> (pieces.flightCase), nullptr);
    EXPECT_EQ (pieces.flightCase->getBounds(), Rectangle<int> (0, 57, 771, 1300));
    auto& container = *pieces.container;
    EXPECT_EQ (container.getBounds(), Rectangle<int> (771, 0, 1641, 1357));

    // The recording set lies (220, 600) from where it stands on its own.
    auto* recordingSet = view.getRecordingSet();
    ASSERT_NE (recordingSet, nullptr);
    ASSERT_NE (view.getShadowColorSetter(), nullptr);
    // A second recording set, built outside any view, tells where its layout puts it. The expected
    // position follows from that, so a change of the layout does not break the check of the
    // offset.
    const auto ownPosition = ecosystemgui::simulation::RecordingSet (*unitSet().getParameterSetReference ("simulation"),
                                                                     *unitSet().getParameterSetReference ("simulation/miking"),
                                                                     "simulation-mic-placement", *handler)
                                 .getPosition();
    EXPECT_EQ (recordingSet->getPosition(), ownPosition + Point<int> (220, 600));
    EXPECT_EQ (recordingSet->getResourceFolder(), "simulation-mic-placement");
    EXPECT_EQ (&recordingSet->getParameterSet(), unitSet().getParameterSetReference ("simulation").get());

    const auto& store = pieces.store;
    ASSERT_NE (store.cart, nullptr);
    ASSERT_NE (store.preview, nullptr);
    EXPECT_EQ (store.cart->getBounds().getTopLeft(), Point<int> (1400, 900));
    EXPECT_EQ (store.cart->getWidth(), 237);
    EXPECT_EQ (store.preview->getPosition(), Point<int> (1400, store.cart->getBottom() + 50));

    // The microphone switcher waits under the preview; the unit's A plays, so it shows.
    auto* switcher = view.getMicrophoneSwitcher();
    ASSERT_NE (switcher, nullptr);
    // The store column is a chain: the preview stands 50 px below the cart and the switcher 50 px
    // below the preview, so a taller piece pushes the next one down.
    EXPECT_EQ (switcher->getPosition(), Point<int> (1400, store.preview->getBottom() + 50));
    EXPECT_EQ (&switcher->getParameterSet(), &unitSet());
    EXPECT_EQ (switcher->getResourceFolder(), "simulation-mic-placement");
    // Visibility is compared with the handler's state and not with a fixed value, as the switcher
    // goes with the current cabinet.
    EXPECT_EQ (switcher->isVisible(), handler->hasCurrentCabinet());

    ASSERT_NE (pieces.information, nullptr);
    EXPECT_EQ (pieces.information->getBounds(), Rectangle<int> (1051, 58, 580, 489));
    ASSERT_NE (pieces.silence, nullptr);
    EXPECT_FALSE (pieces.silence->isVisible());
    EXPECT_EQ (pieces.silence->getBounds().getCentre(), Point<int> (820, 678));

    // Creation order in the container is drawing order: the banner lies over everything.
    EXPECT_EQ (childrenOf (container), (std::vector<juce::Component*> { recordingSet, store.cart, store.preview, switcher,
                                                                         pieces.information, pieces.silence }));
}

TEST_F (DefaultPlayModeViewTest, TheShadowFollowsTheRoomAndItsSetterLeavesTheRoomBeforeTheRecordingSetGoes)
{
    auto& room = unitInt ("simulation/reverb/room");
    // Counted before the view exists, so that the count after its end can be held against it.
    const auto observersBefore = room.getNumObservers();
    {
        vx::SimulationComponent view (*session, *menus);
        // Without this check the comparison at the end would also pass for a view that never
        // observed the room.
        EXPECT_GT (room.getNumObservers(), observersBefore);
        // The values go up and then down again, so the shadow has to follow each change and not
        // just an increase.
        for (const int value : { 0, 7, 5 })
        {
            room.setValue (value);
            // A JUCE colour stores its alpha in 8 bits, so the value read back may differ from the
            // computed one by a rounding step of 1/255.
            EXPECT_NEAR (view.getRecordingSet()->shadow.colour.getFloatAlpha(), remote::MicPlacementShadowColorSetter::alphaForRoom (value),
                         1.0 / 255.0)
                << value;
        }
    }
    // The view was destroyed at the end of the block above, and each observer it registered must
    // have left the parameter by now.
    EXPECT_EQ (room.getNumObservers(), observersBefore) << "an observer of the destroyed view is still registered";
    room.setValue (3); // reaches nothing of the view
}

//==============================================================================
TEST_F (DefaultPlayModeViewTest, TheUserIRViewSharesTheRowAtY800BetweenItsTwoCabinets)
{
    // The width comes from the room picture written in SetUp, as in the arcade view, but this view
    // is not opaque.
    vx::UserIRComponent view (*session, *menus);
    const auto& pieces = view.getPieces();
    EXPECT_EQ (view.getBounds(), Rectangle<int> (0, 0, 2412, 1357));
    EXPECT_FALSE (view.isOpaque());
    EXPECT_EQ (view.getResourceFolder(), "user-ir");
    EXPECT_NE (dynamic_cast<remote::UserIRMainFlightCase*> (pieces.flightCase), nullptr);
    EXPECT_EQ (pieces.flightCase->getBounds(), Rectangle<int> (0, 57, 771, 1300));

    ASSERT_NE (pieces.container, nullptr);
    auto& container = *pieces.container;
    EXPECT_EQ (container.getBounds(), Rectangle<int> (771, 0, 1641, 1357));
    EXPECT_EQ (container.getResourceFolder(), "user-ir");
    bool clicksItself = true, clicksChildren = false;
    container.getInterceptsMouseClicks (clicksItself, clicksChildren);
    EXPECT_FALSE (clicksItself);
    EXPECT_TRUE (clicksChildren);

    // Only the pair: no choosers, store, information or banner.
    const auto& pair = view.getUserIRPair();
    ASSERT_NE (pair.first, nullptr);
    ASSERT_NE (pair.second, nullptr);
    EXPECT_EQ (childrenOf (container), (std::vector<juce::Component*> { pair.first, pair.second }));
    EXPECT_EQ (pieces.store.cart, nullptr);
    EXPECT_EQ (pieces.information, nullptr);
    EXPECT_EQ (pieces.silence, nullptr);

    const auto first = pair.first->getBounds(), second = pair.second->getBounds();
    EXPECT_EQ (first.getCentreY(), 800);
    EXPECT_EQ (second.getCentreY(), 800);
    EXPECT_EQ (first.getWidth(), second.getWidth());
    // The space beside the two cabinets is split into three equal gaps, rounded down. With
    // cabinets 500 wide that is (1641 - 1000) / 3 = 213, and the right gap becomes 641 - 2 * 213 =
    // 215.
    const int gap = (container.getWidth() - 2 * first.getWidth()) / 3;
    EXPECT_GT (gap, 0);
    EXPECT_EQ (first.getX(), gap);
    EXPECT_EQ (second.getX() - first.getRight(), gap);
    // A division by three leaves a remainder of at most 2, hence the tolerance.
    EXPECT_NEAR (container.getWidth() - second.getRight(), gap, 2) << "what the thirds leave over goes to the right edge";

    // Each cabinet steps through its own handler's impulse responses.
    EXPECT_EQ (pair.first->getNameLabel().getText(), session->getUserIRHandler (0, 0)->getCurrentIR().name);
    EXPECT_EQ (pair.second->getNameLabel().getText(), session->getUserIRHandler (0, 1)->getCurrentIR().name);
}

//==============================================================================
/** The container and the information panel when the flight case leaves little or nothing of
    the view, in the arcade view (sized by its room picture) and the simulation view (2412 wide
    whatever its picture). One view per process: pictures are cached by name. */
struct NarrowCase
{
    // Chooses the view, and with it what sets the width: the room picture for the arcade, the
    // fixed 2412 for the simulation.
    bool arcade;
    int roomWidth, flightCaseWidth;
    // The container is given in the view's coordinates and the information panel in the
    // container's.
    Rectangle<int> container, information;
};

// Runs the same checks once for each case, with the widths of the room picture and the flight case
// taken from the case.
struct NarrowContainerTest : DefaultPlayModeViewTest, ::testing::WithParamInterface<NarrowCase>
{
    // Takes the place of the base's SetUp and does not call it, because the case's widths must be
    // in the pictures before the unit is opened.
    void SetUp() override
    {
        writeRooms (GetParam().roomWidth, designHeight);
        writeFlightCase (GetParam().flightCaseWidth);
        ASSERT_TRUE (openUnit());
    }
};

TEST_P (NarrowContainerTest, AFlightCaseThatLeavesLittleOrNothingNarrowsTheContainerAndTheInformationPanel)
{
    const auto& c = GetParam();
    std::unique_ptr<gui::CompositeComponent> view;
    // Points into the view, which stays at its address when its owner is moved into the base-class
    // pointer, so the pieces remain valid until the test ends.
    const vx::PlayModeViewPieces* pieces = nullptr;
    if (c.arcade)
    {
        auto arcade = std::make_unique<vx::ArcadeComponent> (*session, *menus);
        pieces = &arcade->getPieces();
        view = std::move (arcade);
    }
    else
    {
        auto simulation = std::make_unique<vx::SimulationComponent> (*session, *menus);
        pieces = &simulation->getPieces();
        view = std::move (simulation);
    }
    EXPECT_EQ (view->getWidth(), c.arcade ? c.roomWidth : 2412);
    ASSERT_NE (pieces->container, nullptr);
    // Compared as text, so that a failure prints the four numbers of both rectangles.
    EXPECT_EQ (pieces->container->getBounds().toString(), c.container.toString());
    ASSERT_NE (pieces->information, nullptr);
    EXPECT_EQ (pieces->information->getBounds().toString(), c.information.toString());
    // The banner stays centred even in an empty container, where the expected x is 0 / 2 = 0.
    EXPECT_EQ (pieces->silence->getBounds().getCentre(), Point<int> (c.container.getWidth() / 2, 678));
}

// None of these containers is wider than 600, so the panel starts 10 px from the left edge and
// takes the width less 20: 1200 - 771 = 429 gives 409, and 2412 - 2000 = 412 gives 392. An empty
// container gives 0 and not -20. The case with exactly 600 is the limit at which the panel first
// reaches its full 580.
INSTANTIATE_TEST_SUITE_P (Views, NarrowContainerTest,
                          ::testing::Values (
                              // A flight case wider than the view: an empty container at x = W.
                              NarrowCase { true, 700, 771, { 700, 0, 0, 1357 }, { 10, 58, 0, 489 } },
                              // A container narrower than 600: the panel takes its width less 20.
                              NarrowCase { true, 1200, 771, { 771, 0, 429, 1357 }, { 10, 58, 409, 489 } },
                              NarrowCase { true, 1371, 771, { 771, 0, 600, 1357 }, { 10, 58, 580, 489 } },
                              NarrowCase { false, 2412, 2500, { 2412, 0, 0, 1357 }, { 10, 58, 0, 489 } },
                              NarrowCase { false, 2412, 2000, { 2000, 0, 412, 1357 }, { 10, 58, 392, 489 } }));
} // namespace
