/*
 * Exercises a panel with two impulse-response screens, their menu buttons, an on/off switch and an
 * embedded preset panel, against a simulated unit. SetUp switches the user IRs on, waits until the
 * unit was told, builds the panel in a window of its size and then clears the record of writes, so
 * a test sees its own writes alone. Tests click through the injector or set model parameters, and
 * compare captions, pictures, scripted menus and the writes that reached the unit. The screens
 * depend on separate handlers of the same session, which has to outlive the panel.
 */
#include "DialogTestSupport.h"
#include "MenuTestSupport.h"
#include "ProgramLayouts.h"
#include "UserIRFixtures.h"

#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/PresetAndIRPanel.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/ImageWidgets.h>

#include <VxCommon/UserMessages.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace
{
using orrinettest::describe;
using remote::PresetAndIRPanel;

// The text that describe gives for the unit's part of a menu: each bank with its IRs and their
// item ids. The ids are not slot numbers: HALL has id 3 but plays from slot 1. The computer's
// entries carry on from 9.
const juce::String unitBanks = "Unit[Bank 1[CLUB=2 HALL=3 ROOM=4] Bank 2[WIDE=5 TIGHT=6 DARK=7] Bank 3[CAVE=8]]";

/** The panel of a simulated Tessel built from the program's layout, on the desktop in a
    window of its size, with the unit's user IRs switched on. */
struct PanelTest : ::testing::Test
{
    // The transfer setting goes into the session's construction, so a test that needs another
    // value needs another fixture class.
    explicit PanelTest (bool largeTransfers = true) : fixture ("tessel", true, largeTransfers) {}

    void SetUp() override
    {
        ASSERT_TRUE (fixture.isReady());
        fixture.session().synchronizeWithStore();
        fixture.environment().getGui().initialiseTheme();
        // Layouts and pictures have to be in the resource folder before the panel is built from
        // them.
        layouts = std::make_unique<orrinettest::ProgramLayouts> (fixture.environment());
        fixture.environment().copyStagedResources ("ui/default/mouse");
        // The unit plays its user IRs: the handlers follow its slots.
        fixture.unitInt ("play-mode").setValue (2);
        // Switched on before the panel exists, so the screens start in their lit state.
        userIRSwitch().setValue (1);
        const auto switchWrite = std::make_pair (fixture.hardwareIndex (dravon::symbolic::PARAM_SIMUHP), 1);
        // Waits until the switch's write has reached the unit. Otherwise it could arrive after the
        // record is cleared and turn up among a test's own writes. The pair is searched for
        // because other writes may surround it.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
        {
            const auto writes = fixture.parameterWrites();
            return std::find (writes.begin(), writes.end(), switchWrite) != writes.end();
        }, 20000));

        panel = std::make_unique<PresetAndIRPanel> (fixture.session(), *fixture.unitSet(), "cab-preset-panel");
        window.setBounds (panel->getLocalBounds());
        window.addAndMakeVisible (*panel);
        input = std::make_unique<testsupport::InputInjector> (window);
        testsupport::drainMessageQueue();
        // Cleared after the queue is drained, so writes caused by building the panel are gone too.
        // Tests that compare the whole list of writes rely on this.
        fixture.simulated().clearWrittenReports();
    }

    void TearDown() override
    {
        // The injector goes before the panel and the panel before the session. The last drain
        // delivers messages still queued while the session can take them.
        input.reset();
        panel.reset();
        testsupport::drainMessageQueue();
    }

    model::NumericalParameter<int>& userIRSwitch() { return fixture.unitInt ("user-ir/user-ir/on-off"); }

    juce::String text (const gui::IntParameterSwitchableScreen& screen) const
    {
        // The cast only gives access to getCaption; the screen is read and not changed.
        return const_cast<gui::IntParameterSwitchableScreen&> (screen).getCaption().getText();
    }

    gui::Button& button (const juce::String& name) const
    {
        auto* found = panel->findChildByName<gui::Button> (name);
        // A wrong name ends the test with the name in the message, where returning a reference
        // through a null pointer would be undefined.
        if (found == nullptr)
            throw std::runtime_error (("no button " + name).toStdString());
        return *found;
    }

    void click (juce::Component& target)
    {
        // Each click comes a second after the last on the injected clock, so two clicks in a row
        // are not joined into a double click. Draining afterwards lets callers check posted
        // effects at once.
        testsupport::InputInjector::advanceClock (1000);
        input->click (target);
        testsupport::drainMessageQueue();
    }

    /** A picture of the panel's resource folder. */
    juce::Image picture (const juce::String& name)
    {
        return juce::ImageFileFormat::loadFrom (
            fixture.environment().getGui().getResourceFolder().getChildFile ("ui/default/cab-preset-panel/" + name));
    }

    /** Whether the screen's top band (above its caption's text) shows the picture. */
    bool shows (gui::IntParameterSwitchableScreen& screen, const juce::String& name)
    {
        // For a screen 280 wide this is 272 by 4 pixels, from x = 4 and y = 2. Screen and picture
        // are sampled with the same rectangle, so they must be of the same size.
        const juce::Rectangle<int> band (4, 2, screen.getWidth() - 8, 4);
        const auto shown = testsupport::Snapshot (screen).averageColour (band);
        const auto expected = testsupport::Snapshot (picture (name)).averageColour (band);
        // Each colour channel may differ by 2, which allows for rounding in drawing. The channels
        // are promoted to int, so a negative difference is handled by abs.
        return std::abs (shown.getRed() - expected.getRed()) <= 2 && std::abs (shown.getGreen() - expected.getGreen()) <= 2
               && std::abs (shown.getBlue() - expected.getBlue()) <= 2;
    }

    // Declared first and so destroyed last: the members below refer to the session or to each
    // other.
    orrinettest::UserIRSession fixture;
    std::unique_ptr<orrinettest::ProgramLayouts> layouts;
    gui::CompositeComponent window;
    std::unique_ptr<PresetAndIRPanel> panel;
    std::unique_ptr<testsupport::InputInjector> input;
};

struct UnitOnlyChannelPanelTest : PanelTest
{
    // Runs the same SetUp over a channel without large transfers.
    UnitOnlyChannelPanelTest() : PanelTest (false) {}
};
} // namespace

TEST_F (PanelTest, ThePresetPanelSitsOnItsPlaceholderAndTheTwoScreensAtTheirOffsetsWithTheHandlersNames)
{
    auto* background = panel->findChildByName ("background");
    ASSERT_NE (background, nullptr);
    // The union with a pixel at the origin makes the expected size reach from (0, 0). A background
    // at (10, 5) of 100 by 50 would ask for a panel of 110 by 55.
    EXPECT_EQ (panel->getLocalBounds(), background->getBounds().getUnion ({ 0, 0, 1, 1 }));

    ASSERT_NE (panel->getPresetPanel(), nullptr);
    EXPECT_EQ (panel->getPresetPanel()->getParentComponent(), panel.get());
    // The preset panel takes its place from the layout's "preset" child, which stays in the tree
    // and can be compared with.
    EXPECT_EQ (panel->getPresetPanel()->getPosition(), panel->findChildByName ("preset")->getPosition());

    // The screens are 44 high, so the first ends at 190 and leaves 6 pixels before the second at
    // 196.
    EXPECT_EQ (panel->getIRScreen1().getBounds(), juce::Rectangle<int> (195, 146, 280, 44));
    EXPECT_EQ (panel->getIRScreen2().getBounds(), juce::Rectangle<int> (195, 196, 280, 44));
    EXPECT_EQ (text (panel->getIRScreen1()), "CLUB");
    EXPECT_EQ (text (panel->getIRScreen2()), "CLUB");
    EXPECT_TRUE (shows (panel->getIRScreen1(), "ir_screen_on.png"));
    // Comparing with an empty list prints the logged messages on failure, such as a resource that
    // did not load.
    EXPECT_EQ (fixture.environment().getGui().getLoggedErrors(), std::vector<juce::String>());

    // To look at the panel: VX_PANEL_SNAPSHOT_FOLDER names a folder for its picture.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_PANEL_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
        testsupport::writePng (juce::File (folder).getChildFile ("preset_and_ir.png"), panel->createComponentSnapshot (panel->getLocalBounds()));
}

TEST_F (PanelTest, AScreenWithoutACurrentIRInvitesToChooseOneAndEachScreenFollowsOnlyItsOwnHandler)
{
    const common::UserMessageAccessor messages ("AudioComponents/IRPanel");

    // Slot 6 of the first bank holds nothing: the handler names no IR.
    fixture.unitInt ("user-ir-handler/wave0").setValue (6);
    EXPECT_EQ (text (panel->getIRScreen1()), messages ("SelectIRA"));
    // The second handler still plays slot 0, so its screen must not react to the first one's
    // change.
    EXPECT_EQ (text (panel->getIRScreen2()), "CLUB");
    fixture.unitInt ("user-ir-handler/wave1").setValue (6);
    EXPECT_EQ (text (panel->getIRScreen2()), messages ("SelectIRB"));

    fixture.unitInt ("user-ir-handler/wave1").setValue (1);
    EXPECT_EQ (text (panel->getIRScreen2()), "HALL");

    // Plants a text that no handler supplies. If the first screen reacted to the second handler's
    // event, it would be overwritten with a real name.
    panel->updateIRScreen1 ("marked");
    auto& second = *fixture.session().getUserIRHandler (0, 1);
    second.getUserIRChangedSubject().notifyObservers ({ second });
    EXPECT_EQ (text (panel->getIRScreen1()), "marked") << "an event of the second handler leaves the first screen alone";
    EXPECT_EQ (text (panel->getIRScreen2()), "HALL");

    // The first handler's own change does replace the planted text, so the screen was still
    // following it.
    fixture.unitInt ("user-ir-handler/wave0").setValue (2);
    EXPECT_EQ (text (panel->getIRScreen1()), "ROOM");
    EXPECT_EQ (text (panel->getIRScreen2()), "HALL");
}

TEST_F (PanelTest, TheButtonsAndScreensOpenTheSlotsMenusOnlyWhileTheUserIRsAreOn)
{
    guitest::ScriptedMenuPresenter presenter;

    userIRSwitch().setValue (0);
    click (button ("selection/ir1"));
    click (button ("selection/ir2"));
    click (panel->getIRScreen1());
    // Can be read without waiting, since click drains the queue.
    EXPECT_EQ (presenter.getNumShown(), 0);
    EXPECT_TRUE (shows (panel->getIRScreen1(), "ir_screen_off.png"));
    EXPECT_TRUE (shows (panel->getIRScreen2(), "ir_screen_off.png"));
    // Shows that the two pictures differ in the sampled band. Without this, a check that matched
    // both would go unnoticed.
    EXPECT_FALSE (shows (panel->getIRScreen2(), "ir_screen_on.png"));

    userIRSwitch().setValue (1);
    EXPECT_TRUE (shows (panel->getIRScreen2(), "ir_screen_on.png"));
    click (button ("selection/ir1"));
    ASSERT_EQ (presenter.getNumShown(), 1);
    EXPECT_EQ (describe (presenter.getLastMenu()), unitBanks + " Computer[sub[Spring=9] Plate=10]");
    // The menu is placed at the slot's screen, although the button was clicked.
    EXPECT_EQ (presenter.getLastOptions().getTargetScreenArea(), panel->getIRScreen1().getScreenBounds());

    click (button ("selection/ir2"));
    ASSERT_EQ (presenter.getNumShown(), 2);
    EXPECT_EQ (describe (presenter.getLastMenu()), unitBanks) << "the second slot's menu lists the unit's IRs only";
    EXPECT_EQ (presenter.getLastOptions().getTargetScreenArea(), panel->getIRScreen2().getScreenBounds());

    click (panel->getIRScreen2());
    EXPECT_EQ (presenter.getNumShown(), 3) << "a click on a screen opens its menu too";
}

TEST_F (PanelTest, TheSwitchBesideTheScreensTurnsTheUnitsUserIRsOnAndOff)
{
    userIRSwitch().setValue (0);
    auto* knob = panel->getUserIRSwitch();
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (PresetAndIRPanel::switchX, PresetAndIRPanel::switchY));
    // The switch's position comes from constants and not from the layout, so the test makes sure
    // that it covers neither screen and stays inside the panel.
    EXPECT_FALSE (knob->getBounds().intersects (panel->getIRScreen1().getBounds()));
    EXPECT_FALSE (knob->getBounds().intersects (panel->getIRScreen2().getBounds()));
    EXPECT_TRUE (panel->getLocalBounds().contains (knob->getBounds()));
    EXPECT_TRUE (shows (panel->getIRScreen1(), "ir_screen_off.png"));

    // A click switches them on: the unit is told, the screens light and choose again.
    fixture.simulated().clearWrittenReports();
    // The record was cleared just before, so the value 1 found below comes from this click and not
    // from SetUp.
    click (*knob);
    EXPECT_EQ (userIRSwitch().getValue(), 1);
    const auto on = std::make_pair (fixture.hardwareIndex (dravon::symbolic::PARAM_SIMUHP), 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        const auto writes = fixture.parameterWrites();
        return std::find (writes.begin(), writes.end(), on) != writes.end();
    }, 20000));
    EXPECT_TRUE (shows (panel->getIRScreen1(), "ir_screen_on.png"));
    guitest::ScriptedMenuPresenter presenter;
    click (panel->getIRScreen1());
    EXPECT_EQ (presenter.getNumShown(), 1);

    // The unit's own value is shown too, and a second click switches them off.
    userIRSwitch().setValue (0);
    // The knob also follows a value set in the model without a click. From 0, the two clicks below
    // go to 1 and back to 0, so neither may be lost or joined.
    EXPECT_EQ (knob->getState(), 0);
    click (*knob);
    click (*knob);
    EXPECT_EQ (userIRSwitch().getValue(), 0);
}

TEST_F (PanelTest, AnIRChosenInTheSecondSlotsMenuIsSelectedOnTheUnitAndShown)
{
    guitest::ScriptedMenuPresenter presenter;
    presenter.answerWith (7); // DARK: bank 2, at position 1, slot 7
    click (button ("selection/ir2"));

    using namespace dravon::symbolic;
    const auto write = [this] (ParameterIndex index, int value) { return std::make_pair (fixture.hardwareIndex (index), value); };
    // Waits for three writes, then compares the entire list, so an extra or misplaced write fails
    // as well.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return fixture.parameterWrites().size() >= 3; }, 20000));
    // The order counts: preview off, then the bank at position 1, then slot 7 within it.
    EXPECT_EQ (fixture.parameterWrites(),
               (std::vector<std::pair<int, int>> { write (PARAM_SIMUHP_PREVIEW, 0), write (PARAM_SIMUHP_FOLDER_IR_1, 1), write (PARAM_SIMUHP_WAVE1, 7) }));

    // Chosen, it stays shown: the model holds what the unit was told to play.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return text (panel->getIRScreen2()) == "DARK"; }, 20000));
    EXPECT_EQ (fixture.unitInt ("user-ir-handler/wave1").getValue(), 7);
    EXPECT_EQ (fixture.unitInt ("user-ir-handler/wave1-bank").getValue(), 1);
    testsupport::drainMessageQueue();
    // The model was changed by the choice itself. Had that change been sent again, the count would
    // now exceed three.
    EXPECT_EQ (fixture.parameterWrites().size(), 3u) << "nothing is sent twice";

    // The unit reports the slot it now plays.
    fixture.unitInt ("user-ir-handler/wave1-bank").setValue (1);
    // Repeats the values the model already holds, as a report from the unit would. The second
    // screen must keep its name and the first must be untouched.
    fixture.unitInt ("user-ir-handler/wave1").setValue (7);
    EXPECT_EQ (text (panel->getIRScreen2()), "DARK");
    EXPECT_EQ (text (panel->getIRScreen1()), "CLUB");
}

TEST_F (UnitOnlyChannelPanelTest, ThroughAChannelWithoutLargeTransfersNeitherSlotsMenuListsTheComputer)
{
    guitest::ScriptedMenuPresenter presenter;
    for (const auto* name : { "selection/ir1", "selection/ir2" })
    {
        SCOPED_TRACE (name);
        // The presenter counts over both rounds, so each round is checked against the count at its
        // start.
        const int shown = presenter.getNumShown();
        click (button (name));
        ASSERT_EQ (presenter.getNumShown(), shown + 1);
        EXPECT_EQ (describe (presenter.getLastMenu()), unitBanks);
    }
}

TEST_F (PanelTest, TheScreensFollowTheirHandlersUntilThePanelGoes)
{
    // Destroys the panel while the session lives on. The changes below make the handlers notify,
    // and an observer left behind would be called on a destroyed object. Getting to the end is the
    // test.
    panel.reset();
    fixture.unitInt ("user-ir-handler/wave0").setValue (1);
    fixture.unitInt ("user-ir-handler/wave1").setValue (2);
    testsupport::drainMessageQueue();
    SUCCEED() << "the handlers no longer reach the panel's observers";
}
