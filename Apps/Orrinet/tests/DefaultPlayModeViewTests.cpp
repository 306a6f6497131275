#include "PlayModeViewFixture.h"

#include <OrrinetShell/DefaultPlayModeViews.h>

#include <VxOrrinet/MainFlightCases.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>
#include <VxEcosystemGUI/UserIRCabinet.h>
#include <VxEcosystemGUI/simulation/RecordingSet.h>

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
        const auto position = session->getDravon()->getHardwareDescription().parameterDictionary->hardwareIndexOfName (name);
        return position.has_value() ? plugged.unit->getParameter (*position) : -1;
    }

    static int indexOf (const ecosystem::Cabinet& cabinet, const ecosystem::Microphone* microphone)
    {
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
    EXPECT_EQ (childrenOf (view), (std::vector<juce::Component*> { pieces.room, pieces.menuBar, pieces.flightCase, pieces.container,
                                                                    choosers.microphoneSelector }));
    EXPECT_EQ (pieces.room->getBounds(), view.getLocalBounds());
    EXPECT_EQ (pieces.menuBar->getBounds(), Rectangle<int> (0, 0, 2412, 48));
    EXPECT_NE (dynamic_cast<remote::ArcadeMainFlightCase*> (pieces.flightCase), nullptr);
    EXPECT_EQ (pieces.flightCase->getBounds(), Rectangle<int> (0, 57, 771, 1300));

    auto& container = *pieces.container;
    EXPECT_EQ (container.getBounds(), Rectangle<int> (771, 0, 1641, 1357));
    bool clicksItself = true, clicksChildren = false;
    container.getInterceptsMouseClicks (clicksItself, clicksChildren);
    EXPECT_FALSE (clicksItself);
    EXPECT_TRUE (clicksChildren);

    ASSERT_NE (choosers.roomSelector, nullptr);
    EXPECT_EQ (choosers.roomSelector->getBounds().getCentre(), Point<int> (820, 100));
    EXPECT_EQ (&choosers.roomSelector->getParameterSet(), unitSet().getParameterSetReference ("arcade").get());
    EXPECT_EQ (choosers.cabinetSelector->getBounds(), Rectangle<int> (520, 481, 600, 700));
    EXPECT_EQ (choosers.cabinetSelector->getSizeDivisor(), 1.0);

    // The cabinet's buttons stand at its edges, 80 px above its floor; the microphone's at
    // 700 and 940 less their width, y 1110.
    const auto& left = *choosers.previousCabinet;
    EXPECT_GT (left.getWidth(), 0);
    EXPECT_EQ (left.getPosition(), Point<int> (520, 1181 - 80 - left.getHeight() / 2));
    EXPECT_EQ (choosers.nextCabinet->getPosition(), Point<int> (1120 - left.getWidth(), left.getY()));
    EXPECT_EQ (choosers.previousMicrophone->getPosition(), Point<int> (700, 1110));
    EXPECT_EQ (choosers.nextMicrophone->getPosition(), Point<int> (940 - choosers.previousMicrophone->getWidth(), 1110));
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
    EXPECT_EQ (store.preview->getHeight(), ecosystemgui::PreviewCabActionsComponent ("", *handler, nullptr, true).getHeight() + 25);
    EXPECT_FALSE (store.preview->isVisible()) << "A plays from the unit: nothing to send";

    // The information panel under the bar in the rightmost 600 px; the banner hidden and
    // centred, last in the container.
    ASSERT_NE (pieces.information, nullptr);
    EXPECT_EQ (pieces.information->getBounds(), Rectangle<int> (1051, 58, 580, 489));
    EXPECT_TRUE (pieces.information->isVisible());
    ASSERT_NE (pieces.silence, nullptr);
    EXPECT_FALSE (pieces.silence->isVisible());
    EXPECT_EQ (pieces.silence->getBounds().getCentre(), Point<int> (820, 678));
    EXPECT_EQ (container.getChildComponent (container.getNumChildComponents() - 1), pieces.silence);
    for (auto* piece : std::vector<juce::Component*> { choosers.roomSelector, choosers.cabinetSelector, choosers.previousCabinet,
                                                       choosers.nextCabinet, choosers.previousMicrophone, choosers.nextMicrophone,
                                                       store.cart, store.preview, pieces.information, pieces.silence })
        EXPECT_EQ (piece->getParentComponent(), &container);

    // What the user sees: the arcade's room right of the flight case, the flight case at the
    // bottom left.
    const Snapshot snapshot (view);
    const auto room = roomColour (unitInt ("arcade/room").getValue());
    EXPECT_TRUE (snapshot.regionIs ({ 800, 200, 200, 200 }, room, 2)) << Snapshot::describe (snapshot.pixelAt (900, 300));
    EXPECT_TRUE (snapshot.regionIs ({ 2300, 700, 100, 100 }, room, 2));
    EXPECT_FALSE (snapshot.regionContains ({ 0, 60, 771, 40 }, room, 2)) << "the flight case covers the room at the left";
}

TEST_F (DefaultPlayModeViewTest, TheArcadeMenuBarSelectsTheEntryItsLabelNames)
{
    vx::ArcadeComponent arcade (*session, *menus);
    vx::SimulationComponent simulation (*session, *menus);
    activeMenu->setValue (0);
    HalfSizeWindow window (arcade);
    testsupport::InputInjector injector (window);

    auto* label = arcade.getPieces().menuBar->getLabel (1);
    ASSERT_NE (label, nullptr);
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
        ASSERT_TRUE (settle());
    }
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 2) << "C plays from the unit's third slot";
}

TEST_F (DefaultPlayModeViewTest, TheMicrophoneButtonsSelectTheHandlersNeighbouringMicrophoneOnTheUnit)
{
    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    const auto& choosers = view.getChoosers();

    handler->setCurrentCabinet (cabinet ("B")); // r121, m57, d441
    ASSERT_TRUE (settle());
    ASSERT_TRUE (handler->hasCurrentCabinet());

    for (auto* button : { choosers.previousMicrophone, choosers.previousMicrophone, choosers.nextMicrophone })
    {
        const auto* before = handler->getCurrentMicrophone (0);
        const auto* expected = button == choosers.previousMicrophone ? handler->getPreviousMicrophone (0) : handler->getNextMicrophone (0);
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (expected, before);
        injector.click (*button);
        EXPECT_EQ (handler->getCurrentMicrophone (0), expected);
        ASSERT_TRUE (settle());
        const auto index = indexOf (cabinet ("B"), expected);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return unitValue ("PARAM_SIMUHP_MIC") == index; }, 5000))
            << "the unit plays microphone " << unitValue ("PARAM_SIMUHP_MIC") << ", not " << index;
    }
}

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
    activeMenu = dynamic_cast<model::NumericalParameter<int>*> (session->getSessionModel()->getParameterSet()->getParameter ("active-menu").get());
    ASSERT_NE (activeMenu, nullptr);
    menus.emplace (*activeMenu, windowItems());
    ASSERT_FALSE (handler->hasCurrentCabinet());

    vx::ArcadeComponent view (*session, *menus);
    HalfSizeWindow window (view);
    testsupport::InputInjector injector (window);
    ASSERT_TRUE (settle());
    handler->getMicrophoneChangedSubject().registerObserver (&microphoneObserver);
    const auto written = environment.framesWritten (*plugged.unit).size();
    const auto micBefore = unitInt ("cabinet-handler/mic-1/mic-id").getValue();

    for (auto* button : { view.getChoosers().previousMicrophone, view.getChoosers().nextMicrophone })
    {
        injector.click (*button);
        ASSERT_TRUE (settle());
    }
    EXPECT_EQ (microphoneEvents, 0);
    EXPECT_FALSE (handler->hasCurrentCabinet());
    EXPECT_EQ (unitInt ("cabinet-handler/mic-1/mic-id").getValue(), micBefore);
    EXPECT_EQ (environment.framesWritten (*plugged.unit).size(), written) << "nothing was sent to the unit";
}
} // namespace
