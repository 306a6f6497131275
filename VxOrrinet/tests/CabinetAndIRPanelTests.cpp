/*
 * Checks the panel that shows and changes the cabinet or user IR of an Orvel's first channel. Each
 * test builds the panel in one of two ways: for the simulation view, which browses a composite of
 * cabinets and user IRs, or for the arcade view, which browses cabinets only. Tests then change
 * parameters, open menus or inject mouse input, and read the result from the screen caption, the
 * menu shown or the cabinet handler. Menus and cabinet changes arrive through the message loop, so
 * the tests pump it before they look.
 */
#include "CabinetPanelFixtures.h"
#include "MenuTestSupport.h"

#include <VxOrrinet/CabinetAndIRPanel.h>
#include <VxOrrinet/CabinetSearchBar.h>
#include <VxOrrinet/DravonUserIRHandler.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>

#include <VxEcosystemGUI/CompositeImpulseResponseHandler.h>
#include <VxEcosystemGUI/MicrophoneViews.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>

namespace
{
using remote::CabinetAndIRPanel;
using remote::CabinetAndIRPopupMenu;

/** An Orvel's first channel as its play-mode views give it to the panel. */
struct CabinetAndIRPanelTest : ::testing::Test, cabinetpanels::CabinetPanelSession
{
    void SetUp() override { ASSERT_TRUE (open ("orvel")); }

    // The panel was given references to the session's handlers and parameter sets, so it is
    // destroyed while they still exist.
    void TearDown() override { panel.reset(); }

    static juce::String simulationPath (const juce::String& name) { return "channel-0/data/simulation/" + name; }

    // The result is dereferenced unchecked, so the path must exist in the opened model. The same
    // holds for the other accessors that return references.
    model::ParameterSet& simulationSet() const { return *unitModel->getParameterSet()->getParameterSetReference ("channel-0/data/simulation"); }
    model::ParameterSet& sessionSet() const { return *session->getSessionModel()->getParameterSet(); }
    // Null when the handler of channel 0, slot 0 is missing or of another class.
    remote::DravonUserIRHandler* userIRs() const { return dynamic_cast<remote::DravonUserIRHandler*> (session->getUserIRHandler (0, 0)); }
    ecosystemgui::CompositeImpulseResponseHandler& composite() const { return *session->getImpulseResponseHandler (0); }
    // Chooses what the composite handler browses: with 0 it is the cabinets, with 1 the user IRs.
    model::NumericalParameter<int>& hpType() { return unitInt (simulationPath ("miking/linked-data/mic-1/hp-type")); }

    /** The simulation view's panel: the composite handler browsed, the user IRs in the menu. */
    CabinetAndIRPanel& makeSimulationPanel()
    {
        // The composite is what the screen steps through. The cabinet handler is passed as well,
        // because the menu lists cabinets even while a user IR plays.
        panel = std::make_unique<CabinetAndIRPanel> ("orvel/cabinet_and_ir.vxcd", sessionSet(), composite(), *handler, userIRs(),
                                                     simulationSet(), unitInt (simulationPath ("miking/linked-data/mic-1/panel-switch")),
                                                     "cab-preset-panel");
        window.addAndMakeVisible (*panel);
        return *panel;
    }

    /** The arcade view's panel: the cabinet handler browsed, no user IRs. */
    CabinetAndIRPanel& makeArcadePanel()
    {
        auto& arcade = *unitModel->getParameterSet()->getParameterSetReference ("channel-0/data/arcade");
        // The cabinet handler fills both roles here, and the null pointer means that the menu gets
        // no user-IR part.
        panel = std::make_unique<CabinetAndIRPanel> ("orvel/cabinet_arcade.vxcd", sessionSet(), *handler, *handler, nullptr, arcade,
                                                     unitInt ("channel-0/data/arcade/linked-data/miking/on-off"), "cab-preset-panel");
        window.addAndMakeVisible (*panel);
        return *panel;
    }

    juce::String screenText() const { return panel->getScreen().getCaption().getText(); }

    std::unique_ptr<CabinetAndIRPanel> panel;
};
} // namespace

// Compares the children with the named places of the layout file, so moving a place in the layout
// does not break the test. The count line is the exception: it has fixed numbers and sits directly
// below the search bar.
TEST_F (CabinetAndIRPanelTest, TheChildrenTakeTheLayoutsPlaces)
{
    auto& simulation = makeSimulationPanel();
    const auto placeOf = [&] (const char* name) { return simulation.findChildByName (name)->getBounds(); };
    EXPECT_EQ (simulation.getScreen().getPosition(), placeOf ("cabinet-screen").getPosition());
    ASSERT_NE (simulation.getSearchBar(), nullptr);
    EXPECT_EQ (simulation.getSearchBar()->getPosition(), placeOf ("search-bar").getPosition());
    EXPECT_EQ (simulation.getCountLine().getBounds(), juce::Rectangle<int> (50, simulation.getSearchBar()->getBottom(), 200, 20));
    EXPECT_FALSE (simulation.getCountLine().isEnabled());
    ASSERT_NE (simulation.getMicrophoneScreen(), nullptr);
    EXPECT_EQ (simulation.getMicrophoneScreen()->getBounds(), placeOf ("microphone-screen"));
    EXPECT_EQ (simulation.getMicrophoneScreen()->getLabel().getFont().getHeight(), 19.0f);
    EXPECT_EQ (simulation.getMicrophoneScreen()->getLabel().getJustificationType(), juce::Justification::centredLeft);

    // Replaces the simulation panel, so the reference taken above must not be used from here on.
    auto& arcade = makeArcadePanel();
    EXPECT_EQ (arcade.getMicrophoneScreen(), nullptr) << "its layout has no place for one";
    EXPECT_EQ (arcade.getScreen().getPosition(), arcade.findChildByName ("cabinet-screen")->getPosition());
}

// The panel is built before the parameter changes, so the test covers updates to a living panel
// and not just its first state.
TEST_F (CabinetAndIRPanelTest, TheScreenFollowsWhatTheChannelPlaysAndSwitchesWithTheImpulseResponseType)
{
    makeSimulationPanel();
    hpType().setValue (0);
    EXPECT_EQ (screenText(), "A");
    EXPECT_TRUE (panel->findChildByName<gui::MultiStateKnob> ("favorite")->isEnabled());

    hpType().setValue (1);
    ASSERT_EQ (composite().getCurrentHandler(), userIRs());
    // Whether a user IR is current depends on the session, so the expected text is taken from the
    // handler, with "No file" when there is none.
    const auto expected = userIRs()->hasCurrentItem() ? userIRs()->currentName() : juce::String ("No file");
    EXPECT_EQ (screenText(), expected) << "the screen browses the user IRs now";

    hpType().setValue (0);
    // Loads an empty listing. With no cabinet left to play, the screen says so and there is
    // nothing to mark as a favorite.
    session->getDravon()->getCabinetBankManager().loadBank (dravon::protocol::CabinetBankQuery::Result {});
    EXPECT_EQ (screenText(), "No file");
    EXPECT_FALSE (panel->findChildByName<gui::MultiStateKnob> ("favorite")->isEnabled());
}

TEST_F (CabinetAndIRPanelTest, TheCombinedMenuListsCabinetsThenTheUserIRsAndMarksTheCabinetOnlyWhenOneIsCurrent)
{
    // Limits the list to the unit's own cabinets, so that names and their order are known.
    listUnitCabinetsOnly();
    auto& panel = makeSimulationPanel();
    auto& menu = panel.getPopupMenu();
    guitest::ScriptedMenuPresenter presenter;

    menu.show (panel.getScreen(), CabinetAndIRPopupMenu::CabinetCurrent);
    // The menu appears later, from the message loop, so the test waits for the presenter to count
    // it.
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 1; });
    ASSERT_EQ (presenter.getNumShown(), 1);
    EXPECT_TRUE (isTicked (presenter.getLastMenu(), "A"));
    const auto items = orrinettest::entriesOf (presenter.getLastMenu());
    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items.back().text, "User impulse responses") << "the user IRs come last, in a sub-menu";
    EXPECT_TRUE (items.back().subMenu);

    menu.show (panel.getScreen(), CabinetAndIRPopupMenu::UserIRCurrent);
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 2; });
    EXPECT_FALSE (isTicked (presenter.getLastMenu(), "A")) << "a user IR plays: no cabinet is marked";

    // A cabinet's id plays it; an id nobody handed out does nothing.
    const auto c = idOf (presenter.getLastMenu(), "C");
    ASSERT_TRUE (c.has_value());
    // The unknown id goes first and the loop runs for a while, so that a delayed change of cabinet
    // would be seen before "C" is chosen.
    menu.handleSelection (100000);
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (handler->currentName(), "A");
    menu.handleSelection (*c);
    EXPECT_TRUE (waitForCurrent ("C"));
}

TEST_F (CabinetAndIRPanelTest, WithoutUserIRsOrCabinetsTheMenuHoldsOnlyTheDisabledNoCabinetEntry)
{
    // Turns off the three places cabinets come from, then waits for the search to finish so the
    // panel starts with an empty list.
    for (const auto* place : { "cabinet-handler/dravon", "cabinet-handler/computer", "cabinet-handler/store" })
        sessionInt (place).setValue (0);
    waitForSearch();
    auto& panel = makeArcadePanel();
    guitest::ScriptedMenuPresenter presenter;
    panel.getPopupMenu().show (panel.getScreen(), CabinetAndIRPopupMenu::CabinetCurrent);
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 1; });
    ASSERT_EQ (presenter.getNumShown(), 1);
    const auto items = orrinettest::entriesOf (presenter.getLastMenu());
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "No cabinet");
    EXPECT_FALSE (items[0].enabled);
}

TEST_F (CabinetAndIRPanelTest, TheMenuOpensWhateverMikingSaysAndTheWheelSteps)
{
    listUnitCabinetsOnly();
    auto& panel = makeArcadePanel();
    // The arcade panel's switch is turned off, and wheel, screen and button must work all the
    // same.
    unitInt ("channel-0/data/arcade/linked-data/miking/on-off").setValue (0);
    guitest::ScriptedMenuPresenter presenter;
    testsupport::InputInjector input (window);

    // The two wheel amounts step in opposite directions: 1.0, 0.0 goes on from A to B, and 0.0,
    // 1.0 goes back to A.
    input.wheel (panel.getScreen(), { 100.0f, 20.0f }, 1.0f, 0.0f);
    EXPECT_TRUE (waitForCurrent ("B")) << handler->currentName();
    input.wheel (panel.getScreen(), { 100.0f, 20.0f }, 0.0f, 1.0f);
    EXPECT_TRUE (waitForCurrent ("A")) << handler->currentName();

    input.click (panel.getScreen());
    // Moving the clock on keeps the two clicks apart, so each of them opens a menu of its own.
    testsupport::InputInjector::advanceClock (1000);
    input.click (*panel.findChildByName<gui::Button> ("select"));
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 2; });
    // Keeps pumping after the second menu, so that an unwanted third one would be counted.
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (presenter.getNumShown(), 2);

    testsupport::InputInjector::advanceClock (1000);
    input.drag (panel.getScreen(), { 250.0f, 24.0f }, { 30.0f, 24.0f }, 8);
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (handler->currentName(), "A") << "no swipe on the desktop";
}

// Repeats the leftward drag that must do nothing on the desktop. Here it steps forward from A to
// B, as the wheel does. The tablet setting is made before the panel is built.
TEST_F (CabinetAndIRPanelTest, OnATabletTheSwipeSteps)
{
    listUnitCabinetsOnly();
    useTablet();
    auto& panel = makeArcadePanel();
    testsupport::InputInjector input (window);
    input.drag (panel.getScreen(), { 250.0f, 24.0f }, { 30.0f, 24.0f }, 8);
    EXPECT_TRUE (waitForCurrent ("B"));
}
