/*
 * Checks the command that switches the play mode: when it asks for confirmation, what the answers
 * do to the mode, and how "don't ask again" is remembered. The fixture puts a play-mode parameter
 * into a model of its own and publishes a preferences object through the service locator, where
 * the command finds it. A test sets the starting mode, queues the answers on a ModalDriver, calls
 * launch and then waits for the end before it looks at status, mode and preferences.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/ChangePlayModeCommand.h>
#include <VxOrrinet/ExecutionContexts.h>

#include <VxEcosystemGUI/preference/PlayingModePreferences.h>

#include <VxModel/ModelCommandRunner.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using ecosystemgui::preference::PlayingModePreferences;

// The mode is a plain number: 0 is simulation, 1 is arcade and 2 is user IR. Two preferences
// govern the questions, one for going to arcade and one shared by the ways to simulation and user
// IR.
struct ChangePlayModeTest : ::testing::Test
{
    ChangePlayModeTest()
    {
        environment.getGui().initialiseTheme();
        common::ServiceLocator::instance().registerServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey, &preferences, false);
        set->addParameter (playMode);
        runner.setEnabled (true);
        session = environment.openSession ("tessel");
    }

    // The locator refers to the preferences member of this fixture, so the entry has to go before
    // that member is destroyed.
    ~ChangePlayModeTest() override { common::ServiceLocator::instance().unregisterService (PlayingModePreferences::serviceKey); }

    /** Launches the switch as the unit window does; the status once it ended. */
    void launch (int target)
    {
        // Cleared on every launch: a test that launches twice would otherwise see the first run's
        // end and check too early.
        ended = false;
        auto* context = new remote::ExecutionContext (model, {});
        model::ExecutionContext::LaunchOption option;
        option.hideProgressWindow = 1;
        // Status and message are copied while the command is at hand, as the tests read them after
        // the callback has returned.
        context->launch<remote::ChangePlayModeCommand> (option, [this] (const remote::ChangePlayModeCommand& command)
        {
            ended = true;
            status = command.getStatus();
            reason = command.getMessage();
        }, *session, *playMode, target);
    }

    // False when the command has not ended within ten seconds.
    bool waitForEnd() { return testsupport::runMessageLoopUntil ([this] { return ended; }, 10000); }

    juce::String text (const char* id) const { return common::UserMessageAccessor (remote::ChangePlayModeCommand::messageGroup) (id); }
    juce::String dontAskAgain() const { return common::UserMessageAccessor ("Common/Messages") ("DontAskAgain"); }
    juce::String word (const char* id) const { return common::UserMessageAccessor ("Words") (id); }

    // Members are destroyed in reverse order, so the session goes before the runner, the model and
    // the environment it was opened from.
    orrinettest::SessionTestEnvironment environment;
    PlayingModePreferences preferences;
    std::shared_ptr<model::ParameterSet> set = std::make_shared<model::ParameterSet>();
    std::shared_ptr<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> playMode =
        std::make_shared<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("play-mode", "int", "");
    model::ParameterSetModel model { set };
    model::ModelCommandRunner runner { model };
    std::unique_ptr<remote::DravonSession> session;
    bool ended = false;
    int status = 0;
    juce::String reason;
};

TEST_F (ChangePlayModeTest, TickingDontAskAgainThenCancelStoresTheChoiceAndKeepsTheMode)
{
    // Starts in arcade, because leaving it for user IR is a switch that asks.
    playMode->setValue (1);
    testsupport::ModalDriver driver;
    juce::String message;
    // The message is copied before the clicks, while the dialog is still open.
    driver.answer().then ([&] (testsupport::ModalView& view) { message = view.getMessage(); }).click (dontAskAgain()).click (word ("Cancel"));

    launch (2);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (message, text ("ConfirmUserIRMode"));
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (reason, "User cancel");
    EXPECT_EQ (playMode->getValue(), 1);
    EXPECT_FALSE (preferences.warnWhenSwitchToSimulationOrUserIR_.get());
    // Tells a stored "no" from a value that was merely absent: the tick is saved even though the
    // switch itself was cancelled.
    EXPECT_TRUE (preferences.warnWhenSwitchToSimulationOrUserIR_.isDefined());
    EXPECT_TRUE (preferences.warnWhenSwitchToArcade_.get());

    // Not asked again.
    launch (0);
    // No answer is queued for this launch from arcade to simulation, so it can end only if no
    // dialog holds it up. It shares the preference that the user IR question has just switched
    // off.
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (playMode->getValue(), 0);
}

TEST_F (ChangePlayModeTest, SwitchingBetweenSimulationAndUserIRAsksNothing)
{
    playMode->setValue (0);
    launch (2);
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (playMode->getValue(), 2);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ChangePlayModeTest, TheModeAlreadyActiveDoesNothing)
{
    playMode->setValue (1);
    int changes = 0;
    // Counts change events, since comparing the mode before and after could not reveal a needless
    // write of the same value.
    common::ObserverFunction<model::ParameterValueChangedEvent> counter (*playMode, [&] (const auto&) { ++changes; });
    launch (1);
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (changes, 0);
}

TEST_F (ChangePlayModeTest, ContinueOnTheArcadeQuestionSwitchesAndStopsAsking)
{
    playMode->setValue (0);
    testsupport::ModalDriver driver;
    juce::String message;
    driver.answer().then ([&] (testsupport::ModalView& view) { message = view.getMessage(); }).click (dontAskAgain()).click (word ("Continue"));

    launch (1);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (message, text ("ConfirmArcadeModeFromSimulation"));
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (playMode->getValue(), 1);
    EXPECT_FALSE (preferences.warnWhenSwitchToArcade_.get());

    // From arcade back to simulation the other question is asked; then into arcade nothing is.
    driver.answer().then ([&] (testsupport::ModalView& view) { message = view.getMessage(); }).click (word ("Continue"));
    launch (0);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (message, text ("ConfirmSimulationMode"));
    // Set directly on the parameter, so no question comes between. The next launch goes from user
    // IR to arcade, which shows that the tick made on the simulation question covers that start
    // too.
    playMode->setValue (2);
    launch (1);
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (playMode->getValue(), 1);
}

TEST_F (ChangePlayModeTest, FromUserIRTheArcadeQuestionNamesTheUserIRs)
{
    playMode->setValue (2);
    testsupport::ModalDriver driver;
    juce::String message;
    driver.answer().then ([&] (testsupport::ModalView& view) { message = view.getMessage(); }).click (word ("Cancel"));
    launch (1);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (message, text ("ConfirmArcadeModeFromUserIR"));
    EXPECT_EQ (playMode->getValue(), 2);
    // Cancel without the tick leaves the preference on, so the question will come again.
    EXPECT_TRUE (preferences.warnWhenSwitchToArcade_.get());
}
} // namespace
