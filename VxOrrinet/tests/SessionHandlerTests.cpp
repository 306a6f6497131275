/*
 * Checks which handlers a session builds for a unit, how they follow the model's parameters, and
 * what becomes of them when a preview ends or the unit reconnects; further tests cover the
 * session's logging and the getter that turns hp-type into an impulse type. The fixture swaps the
 * session class's shared handler builders for lambdas that note their arguments, and puts the old
 * ones back at the end. Tests open a session with initializedSession(), and those about handlers
 * then call synchronizeWithStore(), which runs the builders.
 */
#include "SessionTestEnvironment.h"

#include "FakeImpulseResponseHandlers.h"
#include "LogLines.h"

#include <VxOrrinet/OrvelImpulseResponseTypeGetter.h>
#include <VxOrrinet/SessionInitializationCommand.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
/** A cabinet handler that records what the session asks of it when a preview ends. */
struct RecordingCabinetHandler : ecosystemguitest::FakeCabinetHandler, remote::PreviewEndingHandler
{
    // Set by the test: while it is true, the session must leave the preview running.
    bool isSendingCabinet() const override { return sending; }
    void restoreCabinetAtSlot (int slot, int microphone) override { restored.emplace_back (slot, microphone); }

    bool sending = false;
    std::vector<std::pair<int, int>> restored;
};

/** The session's handler builders replaced by fakes that record their arguments. */
struct SessionHandlerTest : ::testing::Test
{
    SessionHandlerTest()
    {
        auto& builders = remote::DravonSession::getHandlerBuilders();
        // The builders are reached through a reference shared by all sessions, so they are copied
        // before the first one is replaced.
        saved = builders;
        builders.cabinetHandler = [this] (remote::DravonSession&, ecosystem::DefaultCabinetLibrary&, std::shared_ptr<model::ParameterSet> set)
        {
            cabinetSets.push_back (set);
            return std::make_unique<RecordingCabinetHandler>();
        };
        builders.userIRHandler = [this] (remote::DravonSession&, std::shared_ptr<model::ParameterSet> irSet,
                                         std::shared_ptr<model::ParameterSet> filterSet, int channel, int slot)
        {
            // Kept in call order, so an index tells both the channel or slot and which
            // synchronisation made the call.
            userIRs.push_back ({ irSet, filterSet, channel, slot });
            return std::make_unique<ecosystemguitest::FakeUserIRHandler>();
        };
        builders.presetHandler = [this] (remote::DravonSession&, model::Model&, dravon::PresetManager&, model::NumericalParameter<int>* current)
        {
            presetCurrent.push_back (current);
            // A null handler is enough here, since the tests look only at the parameter passed in.
            return std::shared_ptr<remote::PresetHandler>();
        };
    }

    // Without this, later sessions would call lambdas that hold a destroyed fixture.
    ~SessionHandlerTest() override { remote::DravonSession::getHandlerBuilders() = saved; }

    /** A session whose typed model and session model exist, as after the initialization. */
    std::unique_ptr<remote::DravonSession> initializedSession (const std::string& modelName)
    {
        auto session = environment.openSession (modelName);
        // ADD_FAILURE marks the test as failed without returning, because the ASSERT_ macros work
        // only in functions that return void. A null session is passed on for the caller to assert
        // on.
        if (session != nullptr && ! session->initializeWithSession (environment.getUserSession()))
            ADD_FAILURE() << "not initialised";
        return session;
    }

    struct UserIRCall
    {
        std::shared_ptr<model::ParameterSet> irSet, filterSet;
        int channel, slot;
    };

    orrinettest::SessionTestEnvironment environment;
    remote::DravonSession::HandlerBuilders saved;
    std::vector<std::shared_ptr<model::ParameterSet>> cabinetSets;
    std::vector<UserIRCall> userIRs;
    std::vector<model::NumericalParameter<int>*> presetCurrent;
};

TEST_F (SessionHandlerTest, ASingleChannelUnitHasOneCabinetAndTwoUserIRHandlersAndNoComposite)
{
    auto session = initializedSession ("tessel");
    ASSERT_NE (session, nullptr);
    // The second run must replace the handlers, not add to them: the recorded calls double to 2
    // cabinets and 4 user IRs, while the session still counts 1 and 2.
    session->synchronizeWithStore();
    session->synchronizeWithStore();

    EXPECT_EQ (session->getCabinetHandlerCount(), 1) << "a second synchronisation leaves one set";
    EXPECT_EQ (session->getUserIRHandlerCount (0), 2);
    EXPECT_EQ (session->getImpulseResponseHandlerCount(), 0);
    EXPECT_NE (session->getUserIRHandler (0, 1), nullptr);
    // Slots 0 and 1 exist; an index past them gives null.
    EXPECT_EQ (session->getUserIRHandler (0, 2), nullptr);

    const auto unitSet = session->getDravonModel()->getParameterSet();
    ASSERT_EQ (cabinetSets.size(), 2u);
    EXPECT_EQ (cabinetSets.back(), unitSet->getParameterSetReference ("cabinet-handler"));
    // Entries 0 and 1 come from the first run, so 2 and 3 are slots 0 and 1 of the second. Their
    // impulse response set belongs to the unit's model, their filter set to the session's.
    ASSERT_EQ (userIRs.size(), 4u);
    EXPECT_EQ (userIRs[2].irSet, unitSet->getParameterSetReference ("user-ir-handler"));
    EXPECT_EQ (userIRs[2].filterSet, session->getSessionModel()->getParameterSet()->getParameterSetReference ("user-ir-filtering"));
    EXPECT_EQ (userIRs[2].slot, 0);
    EXPECT_EQ (userIRs[3].slot, 1);
    EXPECT_EQ (userIRs[3].channel, 0);
    ASSERT_FALSE (presetCurrent.empty());
    EXPECT_EQ (presetCurrent.back(), unitSet->getParameter ("preset/current").get());
}

TEST_F (SessionHandlerTest, AnOrvelHasPerChannelHandlersFollowingHpType)
{
    auto session = initializedSession ("orvel");
    ASSERT_NE (session, nullptr);
    session->synchronizeWithStore();
    // One cabinet channel, but two instances: both channels of its views have handlers.
    const int channels = 2;

    EXPECT_EQ (session->getCabinetHandlerCount(), channels);
    EXPECT_EQ (session->getImpulseResponseHandlerCount(), channels);
    // Each channel has one user IR handler, against two on the single-channel unit, and a
    // composite that picks between it and the channel's cabinet handler.
    for (int c = 0; c < channels; ++c)
    {
        EXPECT_EQ (session->getUserIRHandlerCount (c), 1);
        auto* composite = session->getImpulseResponseHandler (c);
        ASSERT_NE (composite, nullptr);
        EXPECT_EQ (composite->getCurrentHandler(), session->getCabinetHandler (c)) << "hp-type 0 selects the cabinet";
    }
    const auto sessionSet = session->getSessionModel()->getParameterSet();
    // On this unit the filter set is the session's cabinet-handler set, not user-ir-filtering.
    // After a single synchronisation the index equals the channel.
    EXPECT_EQ (userIRs[0].filterSet, sessionSet->getParameterSetReference ("cabinet-handler"));
    EXPECT_EQ (userIRs[0].irSet, session->getDravonModel()->getParameterSet()->getParameterSetReference ("channel-0/data/user-ir-handler"));

    // A dynamic_cast to a reference throws when the type does not match, so a parameter of another
    // type fails the test here.
    auto& hpType = dynamic_cast<model::NumericalParameter<int>&> (
        *session->getDravonModel()->getParameterSet()->getParameter ("channel-0/data/simulation/miking/linked-data/mic-1/hp-type"));
    hpType.setValue (1);
    // Setting the parameter is enough to switch the handler, with no new synchronisation.
    EXPECT_EQ (session->getImpulseResponseHandler (0)->getCurrentHandler(), session->getUserIRHandler (0, 0));
    EXPECT_EQ (session->getImpulseResponseHandler (1)->getCurrentHandler(), session->getCabinetHandler (1)) << "each channel has its own";
    EXPECT_EQ (userIRs[1].irSet, session->getDravonModel()->getParameterSet()->getParameterSetReference ("channel-1/data/user-ir-handler"));
}

TEST_F (SessionHandlerTest, EndingAPreviewOnTheOrvelRestoresTheUnitsCabinetAndUserIR)
{
    auto session = initializedSession ("orvel");
    ASSERT_NE (session, nullptr);
    session->synchronizeWithStore();
    const auto set = session->getDravonModel()->getParameterSet();
    // Returns a reference to the live parameter, so setting and reading both act on the session's
    // model.
    const auto value = [&] (const char* path) -> model::NumericalParameter<int>&
    { return dynamic_cast<model::NumericalParameter<int>&> (*set->getParameter (path)); };

    // With last mode 1, current mode 3 and speaker 7, ending the preview must bring the mode back
    // to 1 and ask the handler to restore slot 7.
    value ("channel-0/data/cabinet-handler/channel-data/last-orvel-speaker-mode").setValue (1);
    value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").setValue (3);
    value ("channel-0/data/cabinet-handler/speaker").setValue (7);
    session->requestEndOfPreview();
    EXPECT_EQ (value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").getValue(), 1);
    auto* handler = dynamic_cast<RecordingCabinetHandler*> (session->getCabinetHandler (0));
    ASSERT_NE (handler, nullptr);
    ASSERT_EQ (handler->restored.size(), 1u);
    EXPECT_EQ (handler->restored[0].first, 7);

    // The user-IR side: a last mode of 2 brings the mode back to 2.
    value ("channel-0/data/cabinet-handler/channel-data/last-orvel-speaker-mode").setValue (2);
    value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").setValue (3);
    session->requestEndOfPreview();
    EXPECT_EQ (value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").getValue(), 2);

    // A handler that sends a cabinet keeps its preview.
    handler->sending = true;
    // The same modes as in the first part, so only the sending flag can keep the mode at 3.
    value ("channel-0/data/cabinet-handler/channel-data/last-orvel-speaker-mode").setValue (1);
    value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").setValue (3);
    session->requestEndOfPreview();
    EXPECT_EQ (value ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").getValue(), 3);
    // Still the one entry from the first part: ending with a last mode of 2 asked for no cabinet
    // either.
    EXPECT_EQ (handler->restored.size(), 1u);
}

TEST_F (SessionHandlerTest, EndingAPreviewOnOtherUnitsClearsTheSpeakerMode)
{
    auto session = initializedSession ("tessel");
    ASSERT_NE (session, nullptr);
    session->synchronizeWithStore();
    auto& mode = dynamic_cast<model::NumericalParameter<int>&> (*session->getDravonModel()->getParameterSet()->getParameter ("speaker_mode"));
    // Here the mode goes from 2 to 0, not back to a remembered value as on the orvel.
    mode.setValue (2);
    session->requestEndOfPreview();
    EXPECT_EQ (mode.getValue(), 0);
}

TEST_F (SessionHandlerTest, ReconnectionDropsTheHandlersAndTheTypedModel)
{
    auto session = initializedSession ("tessel");
    ASSERT_NE (session, nullptr);
    session->synchronizeWithStore();
    ASSERT_NE (session->getFeatureTracker(), nullptr);
    // Cleared just before the reset, so a frame found below was sent by the reconnection and not
    // by the initialisation.
    environment.getUnit()->clearWrittenReports();

    session->resetForReconnection();
    EXPECT_EQ (session->getCabinetHandlerCount(), 0);
    EXPECT_EQ (session->getUserIRHandlerCount (0), 0);
    EXPECT_EQ (session->getFeatureTracker(), nullptr);
    EXPECT_EQ (session->getDravonModel()->getParameterSet()->getType(), "generic-dravon");
    // The presets were read again from the running unit.
    bool namesAsked = false;
    // A frame that starts with 4, 9 asks for the preset names; one such frame is enough.
    for (const auto& frame : environment.framesWritten (*environment.getUnit()))
        namesAsked = namesAsked || (frame[0] == 4 && frame[1] == 9);
    EXPECT_TRUE (namesAsked);
}

TEST_F (SessionHandlerTest, TheDumpIsWrittenOnlyWithItsFlag)
{
    struct Lines : common::Observer<common::Logger::Event>
    {
        common::observer::ObserveResult observe (const common::Logger::Event& event) override
        {
            lines.add (event.message);
            return {};
        }
        juce::StringArray lines;
    } recorder;
    // The logger is given a pointer to this local, so it must be unregistered before the function
    // ends.
    common::Logger::instance().registerObserver (&recorder);
    const auto& lines = recorder.lines;

    auto session = initializedSession ("tessel");
    ASSERT_NE (session, nullptr);
    session->getCabinetLibrary().createEmptyCabinet ("Plain");
    session->dumpCabinetsLibrary();
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("cabinets library dump"));

    // The flag is set while the session is already running, so it has to be looked up at each dump
    // and not once at the start.
    environment.getGui().getFeatureFlags().set ("LogCabinetsLibrary");
    session->dumpCabinetsLibrary();
    common::Logger::instance().unregisterObserver (&recorder);
    EXPECT_TRUE (lines.contains ("  ==== Begin of cabinets library dump  ===="));
    EXPECT_TRUE (lines.contains ("  ==== End of cabinets library dump ===="));
    // The empty cabinet created above is not skipped silently: the dump names it as ignored.
    EXPECT_TRUE (lines.contains ("  - Plain ignored")) << lines.joinIntoString ("\n");
}

TEST_F (SessionHandlerTest, TheAccountNameIsLoggedOnlyEnciphered)
{
    orrinettest::LogLines log;
    // The login comes before the session is opened, because the account line is written while the
    // session opens or initialises and must already show the logged status.
    ASSERT_EQ (environment.getUserSession().login ("ada@example.com", ecosystem::Password ("secret")).code, 1);
    auto session = initializedSession ("tessel");
    ASSERT_NE (session, nullptr);

    juce::StringArray accountLines;
    for (const auto& [type, line] : log.lines)
        if (line.startsWith ("Account: "))
            accountLines.add (line);
    // Exactly one line is expected, so a second account line with the plain name cannot slip past
    // the checks below.
    ASSERT_EQ (accountLines.size(), 1) << accountLines.joinIntoString ("\n");
    EXPECT_FALSE (accountLines[0].contains ("ada@example.com"));
    EXPECT_EQ (accountLines[0], "Account: " + common::Logger::protectSecret ("ada@example.com") + ", User status:Logged");
}

TEST_F (SessionHandlerTest, TheOrvelTypeGetterFollowsHpType)
{
    auto session = initializedSession ("orvel");
    ASSERT_NE (session, nullptr);
    const auto set = session->getDravonModel()->getParameterSet();
    remote::OrvelImpulseResponseTypeGetter getter (0, *set);
    // Declared before the observer that refers to it, and therefore destroyed after it.
    int notified = 0;
    common::ObserverFunction<ecosystemgui::ImpulseResponseTypeGetter::TypeChangedEvent> counter (getter.getTypeChangedSubject(),
                                                                                                 [&] (const auto&) { ++notified; });
    auto& hpType = dynamic_cast<model::NumericalParameter<int>&> (*set->getParameter ("channel-0/data/simulation/miking/linked-data/mic-1/hp-type"));
    // The two numbers run in opposite directions: hp-type 0, which selects the cabinet, gives type
    // 1, and hp-type 1 gives type 0.
    EXPECT_EQ (getter.getCurrentImpulseType(), 1);
    hpType.setValue (1);
    EXPECT_EQ (getter.getCurrentImpulseType(), 0);
    EXPECT_EQ (notified, 1);
    // Setting the value it already has is no change, so observers are not told again and the count
    // stays at 1.
    hpType.setValue (1);
    EXPECT_EQ (notified, 1);
    hpType.setValue (0);
    EXPECT_EQ (getter.getCurrentImpulseType(), 1);
    EXPECT_EQ (notified, 2);
}
} // namespace
