/*
 * Runs the session initialization command against simulated units and checks three things: the
 * queries the unit received, the messages the progress bar showed, and the models the session
 * holds afterwards. A test plugs a unit, opens a session on it and calls initialize(), which posts
 * the command and pumps the message loop until the observer reports its end. The observer fills
 * the fixture's status and reason, so these mean something only after initialize() has returned
 * true. The last test launches the command through the modal context instead, with a real progress
 * window in place of the recording bar.
 */
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SessionInitializationCommand.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxDravonHardware/PresetManager.h>
#include <VxModel/ModelCommandRunner.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using remote::SessionInitializationCommand;

/** What a unit received, as the queries of the initialization: "names", "bank0", "bank1"... */
juce::StringArray queriesReceived (const std::vector<dravonsim::Report>& frames)
{
    // The order of the frames is kept, so comparing the result with an expected list checks the
    // sequence of the queries as well as their number.
    juce::StringArray queries;
    for (const auto& frame : frames)
    {
        // Only frames whose first byte is 4 can be queries here; the rest of the traffic is left
        // out of the comparison.
        if (frame[0] != 4)
            continue;
        // The second byte selects the query. For a bank the third byte is its position, so a frame
        // starting 4, 8, 2 becomes "bank2". Other values of the second byte are dropped without a
        // trace.
        if (frame[1] == 9)
            queries.add ("names");
        else if (frame[1] == 8)
            queries.add ("bank" + juce::String (frame[2]));
    }
    return queries;
}

struct SessionInitializationTest : ::testing::Test
{
    SessionInitializationTest()
    {
        runner.setEnabled (true);
        // The locator receives the address of a member, so the registration must end before the
        // fixture's fields are destroyed.
        common::ServiceLocator::instance().registerServiceInstance<ecosystemgui::preference::CabinetSearchPreferences> (
            ecosystemgui::preference::CabinetSearchPreferences::serviceKey, &preferences, false);
    }

    ~SessionInitializationTest() override
    {
        // A destructor's body runs before the members are destroyed, so the preferences still
        // exist while they are withdrawn. Without this the next test would find a service pointing
        // into a dead fixture.
        common::ServiceLocator::instance().unregisterService (ecosystemgui::preference::CabinetSearchPreferences::serviceKey);
    }

    /** Runs the command on the rack's model with the recording bar; true once it ended. */
    bool initialize (remote::DravonSession& session)
    {
        applicationModel.setProgressBarProvider (&provider);
        // Reset before posting, so that an earlier run's end is not taken for this one's.
        ended = false;
        observer.setFunction ([this] (const model::CommandExecutionEvent& event)
        {
            ended = true;
            status = event.command.getStatus();
            reason = event.command.getMessage();
        });
        {
            // The editor lives only in this block and is gone before the loop below starts
            // waiting. The observer is a member because it has to outlive the block and be there
            // when the command ends.
            model::Editor editor (applicationModel);
            editor.post<SessionInitializationCommand> (&observer, environment.getUserSession(), session,
                                                       common::UserMessageAccessor ("Windows/DravonConnection"));
        }
        // A command that does not end within the limit gives false, which is why the tests assert
        // on the result before they look at anything else.
        return testsupport::runMessageLoopUntil ([this] { return ended; }, 60000);
    }

    juce::String text (const juce::String& id, const juce::String& argument = {}) const
    {
        return common::UserMessageAccessor ("Windows/DravonConnection") (id, argument);
    }

    /** A bank by its position, as the User IRs tab names it. */
    juce::String bankName (int id) const { return remote::DefaultIRPopupMenuManager::bankTitle (juce::String (id)); }

    // The order of these fields matters: they are destroyed from the bottom up, so the runner goes
    // before the model it was built on, and the environment goes last.
    orrinettest::SessionTestEnvironment environment;
    ecosystemgui::preference::CabinetSearchPreferences preferences;
    model::ParameterSetModel applicationModel { std::make_shared<model::ParameterSet>() };
    model::ModelCommandRunner runner { applicationModel };
    orrinettest::RecordingProvider provider { SessionInitializationCommand::overallProgressContextName_ };
    common::ObserverFunction<model::CommandExecutionEvent> observer;
    bool ended = false;
    int status = 0;
    juce::String reason;
};

TEST_F (SessionInitializationTest, ReadsPresetsCabinetsAndEveryUserIRBankThenBuildsTheTypedModel)
{
    // Only these three preferences are set. The computer, store and guitar filters are expected at
    // 1 further down, so the test also relies on their defaults being on.
    preferences.showDravonCabinets_.set (false);
    preferences.showBassCabinets_.set (false);
    preferences.showFavoritesOnly_.set (true);

    auto plugged = environment.plug ("tessel");
    auto session = environment.openSession (plugged);
    ASSERT_NE (session, nullptr);
    // Opening the session already writes to the unit. Clearing here leaves only the command's own
    // queries to compare.
    plugged.unit->clearWrittenReports();

    ASSERT_TRUE (initialize (*session));
    EXPECT_EQ (status, model::Command::statusFinished) << reason;

    EXPECT_EQ (queriesReceived (environment.framesWritten (*plugged.unit)), juce::StringArray ("names", "bank0", "bank1", "bank2", "bank3", "bank4"));
    // The messages follow the order of the work: presets, cabinets, then the user IR banks and the
    // store. There are five bank queries but only four bank messages: a unit without user IRs is
    // asked for bank 0 too, under the cabinets message.
    EXPECT_EQ (provider.bar->messages,
               juce::StringArray (text ("Presets"), text ("Cabinets"), text ("UserIRs", bankName (0)), text ("UserIRs", bankName (1)),
                                  text ("UserIRs", bankName (2)), text ("UserIRs", bankName (3)), text ("Store")));
    EXPECT_EQ (provider.bar->getMode(), common::ProgressBar::indeterminate);

    // The model is the Tessel's, and the session filters follow the preferences.
    const auto unitSet = session->getDravonModel()->getParameterSet();
    // The session starts on the generic model, so another type shows that the typed one has
    // replaced it.
    EXPECT_NE (unitSet->getType(), "generic-dravon");
    EXPECT_NE (unitSet->getParameter ("/play-mode"), nullptr);
    ASSERT_NE (session->getSessionModel(), nullptr);
    const auto sessionSet = session->getSessionModel()->getParameterSet();
    // A missing parameter and one that is not an integer both give -1, which matches neither 0 nor
    // 1, so a wrong path fails the check instead of passing as "off".
    const auto value = [&] (const char* path)
    {
        auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (sessionSet->getParameter (path).get());
        return parameter != nullptr ? parameter->getValue() : -1;
    };
    EXPECT_EQ (value ("cabinet-handler/dravon"), 0);
    EXPECT_EQ (value ("cabinet-handler/computer"), 1);
    EXPECT_EQ (value ("cabinet-handler/store"), 1);
    EXPECT_EQ (value ("cabinet-handler/instrument-filter/guitar"), 1);
    EXPECT_EQ (value ("cabinet-handler/instrument-filter/bass"), 0);
    EXPECT_EQ (value ("cabinet-handler/favorites-only"), 1);

    // A change on the unit window's filter reaches the preferences.
    dynamic_cast<model::NumericalParameter<int>&> (*sessionSet->getParameter ("cabinet-handler/store")).setValue (0);
    // The link works in both directions: the preferences set the filters when the model is built,
    // and a later change of a filter is written back to them.
    EXPECT_FALSE (preferences.showOnlineCabinets_.get());
}

TEST_F (SessionInitializationTest, AUnitWithoutUserIRsIsAskedTwiceAndShowsNoStoreMessage)
{
    auto plugged = environment.plug ("lyrel");
    auto session = environment.openSession (plugged);
    ASSERT_NE (session, nullptr);
    // The test only makes sense for a unit without user IRs, so it stops here if the simulated one
    // reports them.
    ASSERT_FALSE (session->getDravon()->getHardwareDescription().hasUserIRs);
    plugged.unit->clearWrittenReports();

    ASSERT_TRUE (initialize (*session));
    EXPECT_EQ (status, model::Command::statusFinished) << reason;
    // The names and bank 0 are read even here; the user IR banks after them are skipped.
    EXPECT_EQ (queriesReceived (environment.framesWritten (*plugged.unit)), juce::StringArray ("names", "bank0"));
    EXPECT_EQ (provider.bar->messages, juce::StringArray (text ("Presets"), text ("Cabinets")));
    EXPECT_NE (session->getSessionModel(), nullptr);
}

TEST_F (SessionInitializationTest, AnUnreadableModelDirectoryFailsAsADisconnectionAfterEveryBank)
{
    auto plugged = environment.plug ("tessel");
    auto session = environment.openSession (plugged);
    ASSERT_NE (session, nullptr);
    // The tag is never closed, so parsing fails. The file is replaced after the session was opened
    // because the typed model is read only when the command runs.
    environment.getGui().getResourceFolder().getChildFile ("config/parameters/tessel/dravon.xml").replaceWithText ("<parameter-set");
    plugged.unit->clearWrittenReports();

    ASSERT_TRUE (initialize (*session));
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (reason, "Device has been disconnected");
    // The names and five banks make six queries, so the unit was read completely before the model
    // failed to load.
    EXPECT_EQ (queriesReceived (environment.framesWritten (*plugged.unit)).size(), 6);
    // A failed build does not leave the session without a model; it stays on the generic one.
    EXPECT_EQ (session->getDravonModel()->getParameterSet()->getType(), "generic-dravon");
}

TEST_F (SessionInitializationTest, AnEmbeddedUnitWithoutSessionFileIsRefusedAsDisconnected)
{
    // A Vostrel is type 9 with embedded type 8, for which the session file is vostrel_session.
    // Without that file no session model can be built.
    environment.getGui().getResourceFolder().getChildFile ("config/parameters/vostrel_session.xml").deleteFile();
    auto session = environment.openSession ("vostrel");
    ASSERT_NE (session, nullptr);

    ASSERT_TRUE (initialize (*session));
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (reason, "Device has been disconnected");
    EXPECT_EQ (session->getSessionModel(), nullptr);
}

TEST_F (SessionInitializationTest, UnderTheModalContextTheWindowShowsWhileTheUnitIsRead)
{
    environment.getGui().initialiseTheme();
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);

    testsupport::ModalDriver driver;
    juce::String shownText;
    bool progressWindow = false;
    // The view is at hand only inside this callback, so its text and kind are copied out for the
    // checks that come after the window has gone.
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        shownText = view.getTexts().joinIntoString ("|");
        progressWindow = dynamic_cast<gui::ProgressWindow*> (&view.getComponent()) != nullptr;
    });

    // No provider is set at the start, and the last check expects none again: the one used during
    // the launch must not stay behind in the model.
    applicationModel.setProgressBarProvider (nullptr);
    ended = false;
    auto* context = new remote::ModalExecutionContext (applicationModel, SessionInitializationCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = "Connecting to Dravon";
    // The arguments after the callback are those of the command itself, the same three that
    // initialize() passes to post().
    context->launch<SessionInitializationCommand> (option, [this] (const SessionInitializationCommand& command)
    {
        ended = true;
        status = command.getStatus();
    }, environment.getUserSession(), *session, common::UserMessageAccessor ("Windows/DravonConnection"));

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ended; }, 60000));
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (progressWindow);
    EXPECT_TRUE (shownText.contains ("Connecting to Dravon")) << shownText;
    // The end of the command and the closing of its window are separate events. Waiting until
    // nothing is modal keeps the window from reaching into the next test.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000));
    EXPECT_EQ (applicationModel.getProgressBarProvider(), nullptr);
}
} // namespace
