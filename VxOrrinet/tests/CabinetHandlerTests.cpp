/*
 * Drives the cabinet handler of a real session against a simulated unit, a library on disk and a
 * fake web server. Each fixture opens its session in SetUp; a test then chooses a cabinet or
 * changes a parameter, runs the message loop until the unit model has no commands or contexts
 * left, and checks the handler, the unit's parameters and the reports written to the unit. That
 * wait matters because the handler names the new cabinet at once, while the unit's parameters
 * follow through queued commands. The tessel tests come first; the Orvel ones repeat the preview
 * paths with that unit's own modes and parameter paths.
 */
#include "CabinetFixtures.h"

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SelectCabinetCommands.h>

#include <testsupport/ModalDriver.h>

namespace
{
using namespace cabinettest;

// The observers and the event list are members of this struct, so they are destroyed before the
// CabinetSession base, whose destructor closes the session. No test may expect events to be
// recorded during that teardown.
struct CabinetHandlerTest : ::testing::Test, CabinetSession
{
    // Opening happens here and not in a constructor because a failed ASSERT in SetUp makes gtest
    // skip the test body, which would otherwise use a null handler.
    void SetUp() override { ASSERT_TRUE (open ("tessel")); }

    /** Counts the handler's events by kind, in order. */
    void record()
    {
        handler->getCabinetChangedSubject().registerObserver (&cabinetObserver);
        handler->getMicrophoneChangedSubject().registerObserver (&microphoneObserver);
    }

    /** Chooses E and answers the one warning its preview shows (the progress window that
        comes first is left alone); the warning's text, once the commands have ended. */
    juce::String previewWarning()
    {
        // A step that does not happen returns its own text instead of a message, so the caller's
        // EXPECT_EQ shows where the sequence stopped. settle() runs only after the warning is
        // answered, and callers rely on it: the fall-back to another cabinet must be over before
        // they read the current name.
        handler->setCurrentCabinet (cabinet ("E"));
        if (! testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() != nullptr; }, 10000))
            return "no progress window";
        testsupport::ModalDriver driver;
        driver.answer().close();
        if (! driver.runUntilAnswered (20000) || ! settle())
            return "no warning";
        return driver.getRecords().front().message;
    }

    // Holds entries such as "cabinet B" or "mic 0". It is declared before the two observers that
    // write to it, so it is also destroyed after them.
    std::vector<juce::String> events;
    common::ObserverFunction<ecosystemgui::CabinetHandler::CabinetChangedEvent> cabinetObserver {
        [this] (const auto& event) { events.push_back ("cabinet " + event.handler.currentName()); }
    };
    common::ObserverFunction<ecosystemgui::CabinetHandler::MicrophoneChangedEvent> microphoneObserver {
        [this] (const auto& event) { events.push_back ("mic " + juce::String (event.slot)); }
    };
};

TEST_F (CabinetHandlerTest, TheFilteredListFollowsLocationInstrumentFavouritesAndText)
{
    // F is in the store but not on sale: it never appears.
    EXPECT_EQ (filteredNames(), juce::StringArray ({ "A", "B", "C", "D", "E" }));

    // Each row changes one switch, with the others at their starting values, and lists the names
    // that must remain. With the computer place off, for example, only D drops out of A to E.
    const struct
    {
        const char* parameter;
        int value;
        juce::StringArray expected;
    } cases[] = {
        { "cabinet-handler/dravon", 0, { "D", "E" } },
        { "cabinet-handler/dravon", 2, { "D", "E" } }, // only 1 counts as on
        { "cabinet-handler/computer", 0, { "A", "B", "C", "E" } },
        { "cabinet-handler/store", 0, { "A", "B", "C", "D" } },
        { "cabinet-handler/instrument-filter/bass", 0, { "A", "B", "C", "D" } }, // E is a bass cabinet
        { "cabinet-handler/instrument-filter/guitar", 0, { "A", "B", "C", "E" } },
        { "cabinet-handler/favorites-only", 1, { "A", "B", "C", "D", "E" } }, // no favourites: everything else
    };
    for (const auto& c : cases)
    {
        auto& parameter = sessionInt (c.parameter);
        // The old value is put back after the check. EXPECT does not leave the loop on a mismatch,
        // so one failing row cannot distort the rows that follow.
        const auto before = parameter.getValue();
        parameter.setValue (c.value);
        // Library cabinets A, B, C have no instrument: the instrument switches leave them.
        EXPECT_EQ (filteredNames(), c.expected) << c.parameter << " = " << c.value;
        parameter.setValue (before);
    }

    for (const auto* location : { "cabinet-handler/dravon", "cabinet-handler/computer", "cabinet-handler/store" })
        sessionInt (location).setValue (0);
    EXPECT_TRUE (filteredNames().isEmpty()) << "all three places off give nothing";
    EXPECT_EQ (handler->getFilteredCount(), 0);
    for (const auto* location : { "cabinet-handler/dravon", "cabinet-handler/computer", "cabinet-handler/store" })
        sessionInt (location).setValue (1);

    sessionInt ("cabinet-handler/favorites-only").setValue (1);
    // The favourites are set when the switch is already on. B lies in the unit and E in the store,
    // so the filter has to work across places.
    preferences.favoriteCabinets_.set ({ "B", "E" });
    EXPECT_EQ (filteredNames(), juce::StringArray ({ "B", "E" }));
    // Switched off before the text search; otherwise C, which is no favourite, would be missing
    // from the result below.
    sessionInt ("cabinet-handler/favorites-only").setValue (0);

    auto& text = dynamic_cast<model::StringParameter&> (*session->getSessionModel()->getParameterSet()->getParameter ("cabinet-handler/search-text"));
    text.setValue ("c414"); // a microphone alias: the cabinets that have one
    EXPECT_EQ (filteredNames(), juce::StringArray ({ "C", "E" }));
}

TEST_F (CabinetHandlerTest, AFilterChangeIsAnnouncedAtItsStartAndAtItsEnd)
{
    // Keeps what isFiltering() says at the moment of each event. Only the first and last entries
    // are checked, so further events in between are allowed.
    std::vector<bool> seen;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::FilterChangedEvent> filterObserver {
        [&] (const auto&) { seen.push_back (handler->isFiltering()); }
    };
    handler->getFilterChangedSubject().registerObserver (&filterObserver);
    sessionInt ("cabinet-handler/store").setValue (0);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return seen.size() >= 2; }, 5000));
    EXPECT_EQ (seen.front(), true);
    EXPECT_EQ (seen.back(), false);
}

TEST_F (CabinetHandlerTest, SteppingWalksTheFilteredCabinetsAsARing)
{
    ASSERT_EQ (handler->currentName(), "A") << "the unit plays slot 0";
    // With the computer and the store off, the ring is A, B, C. From A the next is B, and the
    // previous wraps round the front to C.
    sessionInt ("cabinet-handler/computer").setValue (0);
    sessionInt ("cabinet-handler/store").setValue (0);
    waitForSearch();
    EXPECT_EQ (handler->getNextCabinet()->name.get(), "B");
    EXPECT_EQ (handler->getPreviousCabinet()->name.get(), "C");

    // Now the filtered list is empty and the current cabinet does not pass either. Stepping must
    // still return a cabinet, not null.
    sessionInt ("cabinet-handler/dravon").setValue (0);
    waitForSearch();
    EXPECT_EQ (handler->getNextCabinet(), handler->getCurrentCabinet()) << "nothing passes: the current cabinet";
}

TEST_F (CabinetHandlerTest, ChoosingAUnitCabinetSetsItsSlotAndTheMicrophonesOfTheRule)
{
    record();
    // A plays with "m57" first: B has one, not first in its list.
    unitInt ("cabinet-handler/mic-1/mic-id").setValue (0);
    // Microphone ids are positions in the current cabinet's own list. A has { m57, r121 }, so id 0
    // is m57; B has { r121, m57, d441 }, so keeping m57 means changing the id to 1.
    ASSERT_EQ (handler->getCurrentMicrophone (0), mic ("m57"));
    events.clear();

    handler->setCurrentCabinet (cabinet ("B"));
    EXPECT_EQ (handler->currentName(), "B");
    ASSERT_TRUE (settle());
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 1);
    EXPECT_EQ (unitInt ("cabinet-handler/mic-1/mic-id").getValue(), 1) << "B's m57 is its second microphone";
    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 0);
    EXPECT_EQ (handler->getCurrentMicrophone (0), mic ("m57"));
    ASSERT_FALSE (events.empty());
    // Searched for anywhere in the list, because microphone events may come before or after the
    // cabinet event.
    EXPECT_TRUE (std::find (events.begin(), events.end(), "cabinet B") != events.end());

    events.clear();
    handler->setCurrentCabinet (cabinet ("B"));
    EXPECT_TRUE (events.empty()) << "choosing the current cabinet again does nothing";
}

TEST_F (CabinetHandlerTest, TheMicrophoneRuleTakesTheAliasThenTheTypeThenTheFirst)
{
    auto* x = mic ("r121");
    auto* y = mic ("m57");
    auto* z = mic ("d441");
    auto* w = mic ("c414");
    unitInt ("cabinet-handler/mic-1/mic-id").setValue (0); // A's m57 (dynamic)
    ASSERT_EQ (handler->getCurrentMicrophone (0), y);

    // The microphone in use is m57, a dynamic. The first list has it, so it wins although it comes
    // second. The second list lacks it, and d441 wins over the earlier r121 because it is dynamic
    // too. The third has only a ribbon and a condenser, so its first entry is taken.
    const struct
    {
        std::vector<const ecosystem::Microphone*> list;
        const ecosystem::Microphone* expected;
    } cases[] = { { { x, y, z }, y }, { { x, z }, z }, { { x, w }, x } };
    for (const auto& c : cases)
    {
        // The probe belongs to no library or bank: the rule needs only a microphone list, and
        // asking for it does not change the current cabinet.
        Cabinet probe;
        probe.microphones.set (c.list);
        EXPECT_EQ (handler->getSimilarMicrophoneIndicesFor (probe)[0], c.expected) << c.expected->alias.get();
    }
}

TEST_F (CabinetHandlerTest, ACabinetTheUnitDoesNotListFailsWithoutTouchingTheSlot)
{
    // Slot 2 differs from slot 0, where the session starts, so a command that reset the slot
    // instead of leaving it alone would be noticed.
    unitInt ("cabinet-handler/speaker").setValue (2);
    bool ended = false;
    int status = 0;
    auto* context = new remote::ModalExecutionContext (*unitModel, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    // The command is launched directly, because the handler itself would preview D from the
    // computer instead of selecting it in the bank. The callback writes to locals by reference, so
    // the test has to wait for it before it returns.
    context->launch<remote::SelectDravonCabinetCommand> (option, [&] (const remote::SelectDravonCabinetCommand& command)
    {
        ended = true;
        status = command.getStatus();
    }, cabinet ("D"), std::vector<const ecosystem::Microphone*> { mic ("m57") }, unitModel->getParameterSet()->getParameterSetReference ("cabinet-handler"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 10000));
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 2);
}

TEST_F (CabinetHandlerTest, AComputerCabinetIsPreviewedInBankSixAndTheUnitsSpeakerIsIgnoredMeanwhile)
{
    // Set before D is chosen, since a new position during a preview makes the cabinet be sent
    // again, and exactly one header is expected below.
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    handler->setCurrentCabinet (cabinet ("D"));
    EXPECT_TRUE (handler->isSendingCabinet());
    // The unit reports another slot while the preview command exists: D stays.
    unitInt ("cabinet-handler/speaker").setValue (2);
    EXPECT_EQ (handler->currentName(), "D");
    ASSERT_TRUE (settle());
    EXPECT_FALSE (handler->isSendingCabinet());

    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 1);
    const auto headers = audioHeaders();
    ASSERT_EQ (headers.size(), 1u);
    // The size is read from four bytes, highest first: 0, 0, 47, 152 give 47 * 256 + 152 = 12184.
    EXPECT_EQ (sizeOf (headers[0]), 12184u);
    EXPECT_EQ (headers[0][1], 0) << "no Orvel mode";
    EXPECT_EQ (headers[0][2], 5) << "file type 5";
    EXPECT_EQ (headers[0][7], 6) << "bank 6";
    EXPECT_EQ (headers[0][8], 0) << "slot 0";
    EXPECT_EQ (handler->currentName(), "D");

    // Slot 1 is neither the starting slot nor the 2 reported during the preview, so B can only
    // come from this change.
    unitInt ("cabinet-handler/speaker").setValue (1);
    EXPECT_EQ (handler->currentName(), "B") << "afterwards the unit's slot counts again";
}

TEST_F (CabinetHandlerTest, AStoreCabinetIsPreviewedInBankSeven)
{
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    handler->setCurrentCabinet (cabinet ("E"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 2);
    const auto headers = audioHeaders();
    ASSERT_EQ (headers.size(), 1u);
    EXPECT_EQ (sizeOf (headers[0]), 12184u);
    EXPECT_EQ (headers[0][7], 7);
    EXPECT_EQ (handler->currentName(), "E");
}

TEST_F (CabinetHandlerTest, AStoreCabinetWhoseDataIsMissingShowsOneWarningAndGoesBackToThePreviousCabinet)
{
    // Takes the place of the reply that open() registered for the same path. The data is fetched
    // when the preview runs, so changing the route at this point is early enough.
    environment.getServer().addRoute ("/preview/E.vxcab", testsupport::WebReply::withStatus (404));
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    ASSERT_EQ (handler->currentName(), "A");

    EXPECT_EQ (previewWarning(), "The preview could not be played: The preview could not be downloaded.");
    EXPECT_EQ (handler->currentName(), "A");
    // No header at all, not even an unfinished transfer: the data must be at hand before anything
    // is announced to the unit.
    EXPECT_TRUE (audioHeaders().empty());
    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 0);
}

TEST_F (CabinetHandlerTest, AReplyThatHoldsNoCabinetDataIsReportedAsUnreadable)
{
    // This reply does arrive, so the failure comes one stage later than with a 404, and the second
    // sentence of the warning differs.
    environment.getServer().addRoute ("/preview/E.vxcab", testsupport::WebReply::text ("not a cabinet file"));
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    EXPECT_EQ (previewWarning(), "The preview could not be played: The preview could not be read.");
    EXPECT_EQ (handler->currentName(), "A");
}

TEST_F (CabinetHandlerTest, AFailedPreviewFallsBackOnceWithoutPreviewingAgain)
{
    // D plays as a computer preview; then neither it nor the store's E can play any more.
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    handler->setCurrentCabinet (cabinet ("D"));
    ASSERT_TRUE (settle());
    ASSERT_EQ (handler->currentName(), "D");
    environment.getServer().addRoute ("/preview/E.vxcab", testsupport::WebReply::withStatus (404));
    namespace cf = ecosystem::catalogue_files;
    // Removes the data that the fall-back to D would need. It is an ASSERT because with the file
    // still there D could play again, and the test would not show what it is meant to.
    ASSERT_TRUE (common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets").getChildFile (cf::loginDigest ({}))
                     .getChildFile ("D.zel")
                     .deleteFile());
    // D's successful preview has already written a header; without clearing it, the check for no
    // headers below would fail.
    plugged.unit->clearWrittenReports();

    // One warning for E, and no second one: the fall-back to D is not previewed again.
    EXPECT_EQ (previewWarning(), "The preview could not be played: The preview could not be downloaded.");
    EXPECT_TRUE (settle()) << "nothing keeps retrying";
    EXPECT_TRUE (audioHeaders().empty());
    EXPECT_EQ (handler->currentName(), "A") << "the unit plays its own slot again";
    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 0);
    EXPECT_FALSE (handler->isSendingCabinet());

    unitInt ("cabinet-handler/speaker").setValue (2);
    EXPECT_EQ (handler->currentName(), "C") << "the unit's slot changes are followed again";
}

TEST_F (CabinetHandlerTest, OverlappingPreviewsLeaveTheUnitsSlotFollowedOnceTheyAreGone)
{
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    handler->setCurrentCabinet (cabinet ("D"));
    // Chosen without settling first, so both previews are under way together and the later choice
    // has to win.
    handler->setCurrentCabinet (cabinet ("E"));
    EXPECT_TRUE (handler->isSendingCabinet());
    ASSERT_TRUE (settle());
    EXPECT_EQ (handler->currentName(), "E");
    EXPECT_FALSE (handler->isSendingCabinet()) << "no preview command is left";

    // Were either preview still counted as running, this slot change would be ignored and E would
    // stay.
    unitInt ("cabinet-handler/speaker").setValue (1);
    EXPECT_EQ (handler->currentName(), "B");
    unitInt ("speaker_mode").setValue (1);
    unitInt ("cabinet-handler/speaker").setValue (2);
    unitInt ("speaker_mode").setValue (0);
    EXPECT_EQ (handler->currentName(), "C");
}

TEST_F (CabinetHandlerTest, SpeakerModeBackToZeroBringsBackTheCabinetOfTheUnitsSlot)
{
    unitInt ("cabinet-handler/mic-1/position").setValue (1);
    handler->setCurrentCabinet (cabinet ("D"));
    ASSERT_TRUE (settle());
    // Moves the slot away from its starting 0 and makes C current, which is why D is chosen again
    // below. Mode 0 must then lead to C, the cabinet of the present slot, and not to A, which was
    // current at the start.
    unitInt ("cabinet-handler/speaker").setValue (2);
    ASSERT_EQ (handler->currentName(), "C");
    handler->setCurrentCabinet (cabinet ("D"));
    ASSERT_TRUE (settle());
    unitInt ("speaker_mode").setValue (0);
    EXPECT_EQ (handler->currentName(), "C");
}

TEST_F (CabinetHandlerTest, ListingChangesFollowTheUnit)
{
    record();
    auto& bank = session->getDravon()->getCabinetBankManager();
    bank.loadBank (dravon::protocol::CabinetBankQuery::Result {});
    EXPECT_FALSE (handler->hasCurrentCabinet());
    EXPECT_EQ (events.back(), "cabinet ") << "an empty listing still tells the views";

    // A listing whose entries the library knows: the first one is chosen.
    dravon::CabinetSlot b;
    // B stood in slot 1 of the bank that open() loaded. Slot 4 makes sure that the speaker value
    // checked at the end comes from this listing.
    b.slot = 4;
    b.name = "B";
    bank.loadBank (dravon::protocol::CabinetBankQuery::Result { b });
    EXPECT_EQ (handler->currentName(), "B");

    dravon::CabinetSlot unknown;
    unknown.slot = 0;
    unknown.name = "Nowhere";
    // The unknown entry comes first, so simply taking the head of the list would not give B.
    bank.loadBank (dravon::protocol::CabinetBankQuery::Result { unknown, b });
    EXPECT_EQ (handler->currentName(), "B") << "the cabinet that played is still listed";
    ASSERT_TRUE (settle());
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 4);
}
} // namespace

namespace
{
/** The same bank and library on an Orvel, whose channel takes its speaker mode and names its
    cabinet in its own parameters. */
struct OrvelCabinetHandlerTest : ::testing::Test, CabinetSession
{
    void SetUp() override { ASSERT_TRUE (open ("orvel")); }

    // Turns "speaker" into "channel-0/data/cabinet-handler/linked-data/speaker", the first
    // channel's copy of the parameter.
    static juce::String path (const juce::String& name) { return "channel-0/data/cabinet-handler/linked-data/" + name; }
    // The values met in these tests are 1 for a cabinet of the unit, 3 for one named in the
    // cabinet data, 4 for a computer preview and 6 for a store preview.
    model::NumericalParameter<int>& mode() { return unitInt (path ("orvel-speaker-mode")); }
    model::StringParameter& cabinetData()
    {
        return dynamic_cast<model::StringParameter&> (*unitModel->getParameterSet()->getParameter (path ("orvel-cabinet-data")));
    }
};

TEST_F (OrvelCabinetHandlerTest, PreviewsAndUnitCabinetsSetTheOrvelModes)
{
    unitInt (path ("mic-1/position")).setValue (1);
    handler->setCurrentCabinet (cabinet ("D"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (mode().getValue(), 4);
    auto headers = audioHeaders();
    ASSERT_EQ (headers.size(), 1u);
    // The bytes 0, 1, 25, 40 give 65536 + 25 * 256 + 40 = 71976, against 12184 for the same
    // cabinet on the tessel.
    EXPECT_EQ (sizeOf (headers[0]), 71976u);
    EXPECT_EQ (headers[0][1], 4) << "the Orvel's mode rides with the block";
    EXPECT_EQ (headers[0][7], 6);
    EXPECT_TRUE (cabinetData().getValue().contains ("<cabinet-name>D</cabinet-name>")) << cabinetData().getValue();

    handler->setCurrentCabinet (cabinet ("E"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (mode().getValue(), 6);
    headers = audioHeaders();
    // The written reports are not cleared between the two previews, so D's header is still at
    // index 0 and E's is at index 1.
    ASSERT_EQ (headers.size(), 2u);
    EXPECT_EQ (headers[1][7], 7);

    handler->setCurrentCabinet (cabinet ("B"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (mode().getValue(), 1);
    EXPECT_EQ (unitInt (path ("speaker")).getValue(), 1);
}

TEST_F (OrvelCabinetHandlerTest, InModeThreeTheCabinetDataTheUnitNamesBecomesCurrent)
{
    mode().setValue (3);
    // The root and the alias element are in other letter cases than in the texts below, and must
    // be understood all the same.
    cabinetData().setValue ("<Orvel-Cabinet-Data><cabinet-name>C</cabinet-name><MIC-ALIAS>c414</MIC-ALIAS></Orvel-Cabinet-Data>");
    EXPECT_EQ (handler->currentName(), "C");
    EXPECT_EQ (handler->getCurrentMicrophone (0), mic ("c414"));

    // Each text must be refused as a whole. The second names a cabinet that exists but a
    // microphone that does not, and even then B must not become current with some other
    // microphone. As C stays after every row, no row depends on the one before.
    for (const auto* text : { "<orvel-cabinet-data><cabinet-name>Nowhere</cabinet-name><mic-alias>m57</mic-alias></orvel-cabinet-data>",
                              "<orvel-cabinet-data><cabinet-name>B</cabinet-name><mic-alias>none</mic-alias></orvel-cabinet-data>",
                              "<orvel-cabinet-data", "" })
    {
        cabinetData().setValue (text);
        EXPECT_EQ (handler->currentName(), "C") << text;
        EXPECT_EQ (handler->getCurrentMicrophone (0), mic ("c414")) << text;
    }
}
} // namespace

namespace
{
TEST_F (OrvelCabinetHandlerTest, APreviewThatFailsForANewPositionIsNotSentAgain)
{
    // Starts at 0 so that setting 1 further down is a real change, the one that makes the handler
    // send D again.
    unitInt (path ("mic-1/position")).setValue (0);
    handler->setCurrentCabinet (cabinet ("D"));
    ASSERT_TRUE (settle());
    ASSERT_EQ (mode().getValue(), 4);
    namespace cf = ecosystem::catalogue_files;
    ASSERT_TRUE (common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets").getChildFile (cf::loginDigest ({}))
                     .getChildFile ("D.zel")
                     .deleteFile());
    plugged.unit->clearWrittenReports();

    // The position changes: D is sent again, fails, and is not tried once more.
    unitInt (path ("mic-1/position")).setValue (1);
    EXPECT_TRUE (settle()) << "the failed cabinet is never retried";
    EXPECT_TRUE (audioHeaders().empty());
    EXPECT_EQ (mode().getValue(), 1) << "the channel plays its unit cabinet again";
    EXPECT_EQ (handler->currentName(), "A");

    // The failure is told in one box, which is closed here so the next test starts without it.
    auto& modals = *juce::ModalComponentManager::getInstance();
    // The box is still open here because settle() looks only at the unit model's commands and
    // contexts. A second box would mean a second attempt.
    EXPECT_EQ (modals.getNumModalComponents(), 1);
    modals.cancelAllModalComponents();
    // Cancelling takes effect through the message loop, so the loop has to run until the count
    // reaches 0.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return modals.getNumModalComponents() == 0; }));
}
} // namespace
