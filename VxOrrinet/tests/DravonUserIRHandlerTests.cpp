/*
 * Drives DravonUserIRHandler on simulated units and checks what it tells its observers and what it
 * sends to the unit. A test sets values in the unit's model or chooses an IR, asks for the
 * waveform, and runs the message loop until the expected event, parameter write or dialog is
 * there. Answers known already, such as a cached IR or none at all, come inside the call; reads
 * from the unit or a file need the loop. A Recorder has to exist before the action it watches, and
 * written reports are cleared before the writes that count. HandlerTest uses a Tessel,
 * OrvelHandlerTest an Orvel, which keeps its computer IR as text in the model.
 */
#include "UserIRFixtures.h"

#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/UserIRCommands.h>

#include <VxCommon/CommunicationChannel.h>

#include <VxCommon/UserMessages.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

namespace
{
using remote::DravonUserIRHandler;
using UserIR = ecosystemgui::UserIRHandler::UserIR;
using Waveform = ecosystemgui::UserIRHandler::IRWaveformReceivedEvent;
using dravon::symbolic::ParameterIndex;

/** What a handler tells its observers. */
struct Recorder
{
    // The callbacks capture this, so a Recorder has to stay where it was built; those of a copy
    // would still write into the first one.
    explicit Recorder (DravonUserIRHandler& handler)
        : changed (handler.getUserIRChangedSubject(), [this] (const auto&) { ++userIRChanges; }),
          impulse (handler.getImpulseResponseChangedSubject(), [this] (const auto&) { ++impulseChanges; }),
          waveform (handler.getIRWaveformReceivedSubject(), [this] (const Waveform& event) { waveforms.push_back (event); })
    {
    }

    // Returns as soon as enough waveforms are there and false when the time runs out. More than
    // count also passes, so tests that need an exact number compare the size themselves.
    bool waitForWaveforms (size_t count) const
    {
        return testsupport::runMessageLoopUntil ([this, count] { return waveforms.size() >= count; }, 20000);
    }

    // Declared before the observers, so the counters and the list exist when the first event can
    // arrive and are destroyed after the subscriptions.
    int userIRChanges = 0, impulseChanges = 0;
    std::vector<Waveform> waveforms;
    common::ObserverFunction<ecosystemgui::UserIRHandler::UserIRChangedEvent> changed;
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent> impulse;
    common::ObserverFunction<Waveform> waveform;
};

struct HandlerTest : ::testing::Test
{
    explicit HandlerTest (const std::string& model = "tessel") : fixture (model) {}

    void SetUp() override
    {
        ASSERT_TRUE (fixture.isReady());
        // Synchronizing comes first and clearing second, so the reports a test looks at later stem
        // from its own actions.
        fixture.session().synchronizeWithStore();
        fixture.simulated().clearWrittenReports();
    }

    DravonUserIRHandler& handler (int index)
    {
        auto* h = dynamic_cast<DravonUserIRHandler*> (fixture.session().getUserIRHandler (0, index));
        // An assertion cannot be used in a function that returns a reference. The exception ends
        // the test, and the framework reports it as a failure.
        if (h == nullptr)
            throw std::runtime_error ("no user IR handler");
        return *h;
    }

    // Tests name parameters by symbol while the unit records hardware indices. Translating here
    // lets expected and recorded writes be compared as pairs.
    std::pair<int, int> write (ParameterIndex index, int value) { return { fixture.hardwareIndex (index), value }; }

    /** The parameter writes once the unit has had count of them. */
    std::vector<std::pair<int, int>> writesAfter (size_t count)
    {
        // If the time runs out, the writes that did come are returned, and the caller's comparison
        // shows what is missing.
        testsupport::runMessageLoopUntil ([&] { return fixture.parameterWrites().size() >= count; }, 20000);
        return fixture.parameterWrites();
    }

    /** The slot value of the last unit selection the host sent: the slot write after a bank
        write; -1 while there is none. */
    int selectedSlot()
    {
        int value = -1;
        bool bankSent = false;
        for (const auto& w : fixture.parameterWrites())
        {
            // Once a bank write is seen, later slot writes count and the last one wins. The writes
            // bank 0, slot 2 give 2, while a slot write with no bank write before it leaves -1.
            // Only the parameters of the first IR are looked at.
            bankSent = bankSent || w.first == fixture.hardwareIndex (dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_0);
            if (bankSent && w.first == fixture.hardwareIndex (dravon::symbolic::PARAM_SIMUHP_WAVE0))
                value = w.second;
        }
        return value;
    }

    /** Sets a value of the unit's model and waits until the unit has it, so that later
        writes are the handler's own. */
    void setOnUnit (const juce::String& path, ParameterIndex index, int value)
    {
        fixture.unitInt (path).setValue (value);
        testsupport::runMessageLoopUntil ([&]
        {
            for (const auto& w : fixture.parameterWrites())
                if (w == write (index, value))
                    return true;
            return false;
        }, 5000);
        // Without clearing, the write just made would stay in the list and be mixed up with what
        // the handler sends next.
        fixture.simulated().clearWrittenReports();
    }

    UserIR computerIR (const juce::String& relativePath) const
    {
        UserIR ir;
        ir.location = ecosystemgui::UserIRHandler::Computer;
        const auto file = fixture.folder().getChildFile (relativePath);
        ir.name = file.getFileNameWithoutExtension();
        // For a computer IR the description holds the full path, where a unit IR has a text such
        // as "Bank1_5". The handler finds the IR by it, so it must be filled in for either
        // location.
        ir.description = file.getFullPathName();
        return ir;
    }

    orrinettest::UserIRSession fixture;
};

struct OrvelHandlerTest : HandlerTest
{
    OrvelHandlerTest() : HandlerTest ("orvel") {}

    model::StringParameter& irData()
    {
        // Casting to a reference throws if the parameter is not a text, so a changed model shows
        // up at once. The text carries mode 0 with a name and file for a computer IR, and mode 1
        // for a unit slot.
        return dynamic_cast<model::StringParameter&> (*fixture.unitSet()->getParameter ("channel-0/data/user-ir-handler/orvel-ir-data"));
    }
};

TEST_F (HandlerTest, TheSessionMakesTwoHandlersOnOneChannel)
{
    EXPECT_EQ (handler (0).getIRIndex(), 0);
    EXPECT_EQ (handler (1).getIRIndex(), 1);
    EXPECT_EQ (handler (0).currentType(), ecosystemgui::ImpulseResponseHandler::userIRType);
    EXPECT_TRUE (handler (0).hasCurrentItem());
    // Seven IRs of the unit and the two library files, Spring and Plate. The unit's come first, so
    // the front is a bank slot and the back is Plate.
    EXPECT_EQ (handler (1).getFilteredCount(), 9);
    EXPECT_EQ (handler (0).getIRs().front().description, "Bank0_0");
    EXPECT_EQ (handler (0).getIRs().back().name, "Plate");
    EXPECT_FALSE (handler (0).isFiltering());
}

TEST_F (HandlerTest, ChoosingAUnitSlotSendsPreviewBankAndSlotInThatOrder)
{
    Recorder events (handler (1));
    UserIR ir;
    ir.location = ecosystemgui::UserIRHandler::Device;
    ir.name = "DARK";
    // Bank and slot are taken from this text: 2 goes to the folder parameter and 7 to the wave
    // parameter of the second IR.
    ir.description = "Bank2_7";
    handler (1).setCurrentIR (ir);
    // Both events have come before the message loop runs, so observers are told at once and do not
    // wait for the unit.
    EXPECT_EQ (events.userIRChanges, 1);
    EXPECT_EQ (events.impulseChanges, 1);
    using namespace dravon::symbolic;
    // Comparing the whole list fixes the order and rules out extra writes. The preview is switched
    // off before the bank, and the bank is set before the slot that is counted within it.
    EXPECT_EQ (writesAfter (3), (std::vector<std::pair<int, int>> { write (PARAM_SIMUHP_PREVIEW, 0), write (PARAM_SIMUHP_FOLDER_IR_1, 2),
                                                                   write (PARAM_SIMUHP_WAVE1, 7) }));
}

TEST_F (HandlerTest, TheCurrentIRFollowsTheUnitsBankAndSlotAndTheMemoryCard)
{
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (1);
    fixture.unitInt ("user-ir-handler/wave0").setValue (5);
    auto current = handler (0).getCurrentIR();
    EXPECT_EQ (current.location, ecosystemgui::UserIRHandler::Device);
    EXPECT_EQ (current.name, "TIGHT");
    EXPECT_EQ (current.description, "Bank1_5");
    EXPECT_EQ (handler (0).currentName(), "TIGHT");

    // A slot the listing lacks is no IR.
    fixture.unitInt ("user-ir-handler/wave0").setValue (6);
    EXPECT_EQ (handler (0).getCurrentIR().location, ecosystemgui::UserIRHandler::None);
    Recorder events (handler (0));
    // With no IR there is nothing to fetch, yet the handler still answers, and within the call. A
    // view can thus drop the waveform it showed before.
    handler (0).requestIRData();
    ASSERT_EQ (events.waveforms.size(), 1u);
    EXPECT_EQ (events.waveforms[0].source, Waveform::NoIR);

    // The memory card: named after the file the unit plays, shown at once without a read.
    dynamic_cast<model::StringParameter&> (*fixture.unitSet()->getParameter ("user-ir-handler/speaker_filename0")).setValue ("/card/irs/Room.wav");
    // Bank value 4 stands for the memory card. The listing is not asked for a name there:
    // "/card/irs/Room.wav" loses its folder and extension and becomes "Room".
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (4);
    fixture.unitInt ("user-ir-handler/wave0").setValue (3);
    current = handler (0).getCurrentIR();
    EXPECT_EQ (current.name, "Room");
    EXPECT_EQ (current.description, "Bank4_3");
    handler (0).requestIRData();
    ASSERT_EQ (events.waveforms.size(), 2u);
    EXPECT_EQ (events.waveforms[1].source, Waveform::OnMemoryCard);
    EXPECT_EQ (events.waveforms[1].tag, 0);
    EXPECT_EQ (fixture.uploadRequests(), 0);
}

TEST_F (HandlerTest, AUnitIRIsReadOnceUntilItsBankChanges)
{
    fixture.unitInt ("user-ir-handler/wave1-bank").setValue (1);
    fixture.unitInt ("user-ir-handler/wave1").setValue (5);
    Recorder events (handler (1));
    handler (1).requestIRData();
    ASSERT_TRUE (events.waitForWaveforms (1));
    EXPECT_EQ (events.waveforms[0].source, Waveform::FromDevice);
    EXPECT_EQ (events.waveforms[0].tag, 1);
    const auto stored = orrinettest::irfiles::storedSamples (1792, 205);
    // Both ends are passed for both ranges, so a waveform of another length fails as well as one
    // with other samples.
    EXPECT_TRUE (std::equal (stored.begin(), stored.end(), events.waveforms[0].samples.begin(), events.waveforms[0].samples.end()));

    handler (1).requestIRData();
    ASSERT_EQ (events.waveforms.size(), 2u) << "the second answer comes at once, from the cache";
    EXPECT_EQ (events.waveforms[1].source, Waveform::FromDevice);
    EXPECT_EQ (events.waveforms[1].samples, events.waveforms[0].samples);
    EXPECT_EQ (fixture.uploadRequests(), 1);

    // New bank contents may put another IR in the same slot, so the cached samples can no longer
    // be used. The third request reads again, which makes two uploads for three answers.
    fixture.reloadBanks();
    handler (1).requestIRData();
    ASSERT_TRUE (events.waitForWaveforms (3));
    EXPECT_EQ (fixture.uploadRequests(), 2);
}

TEST_F (HandlerTest, ALateAnswerForAnIRTheHandlerNoLongerShowsIsDropped)
{
    auto& h = handler (0);
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (1); // bank 2: WIDE 0, TIGHT 5, DARK 7
    fixture.unitInt ("user-ir-handler/wave0").setValue (5);
    Recorder events (h);
    h.requestIRData();
    ASSERT_TRUE (events.waitForWaveforms (1));
    const auto tight = events.waveforms[0].samples;

    // DARK must be read from the unit; before its answer comes, TIGHT is shown again from
    // the cache.
    fixture.unitInt ("user-ir-handler/wave0").setValue (7);
    // The message loop does not run between this request and the return to TIGHT, so DARK's answer
    // cannot be delivered before the handler shows another IR.
    h.requestIRData();
    fixture.unitInt ("user-ir-handler/wave0").setValue (5);
    h.requestIRData();
    ASSERT_EQ (events.waveforms.size(), 2u);
    auto& model = *fixture.session().getDravonModel();
    // The second upload must have happened and the model must be idle. Otherwise the check that no
    // third waveform came could pass merely because the answer was still on its way.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    { return fixture.uploadRequests() == 2 && model.getCommands().empty() && model.getExecutionContexts().empty(); }, 20000));
    testsupport::drainMessageQueue();
    EXPECT_EQ (events.waveforms.size(), 2u) << "DARK's answer came for an IR no longer shown";
    EXPECT_EQ (events.waveforms.back().samples, tight);

    // Read once all the same: showing DARK later needs no second read.
    fixture.unitInt ("user-ir-handler/wave0").setValue (7);
    h.requestIRData();
    ASSERT_EQ (events.waveforms.size(), 3u);
    EXPECT_NE (events.waveforms.back().samples, tight);
    EXPECT_EQ (fixture.uploadRequests(), 2);
}

TEST_F (HandlerTest, ASearchThatFailsEndsAndTheNextOneStillRuns)
{
    auto& h = handler (0);
    // Throws for the first IR it is asked about, so a search over a listing that is not empty
    // cannot finish normally.
    struct Throwing : ecosystemgui::UserIRFiltering::Filter
    {
        bool filter (const ecosystemgui::UserIRFiltering::UserIR&) const override { throw std::runtime_error ("filter broke"); }
    };
    ecosystemgui::UserIRFiltering::Filters filters;
    filters.push_back (std::make_unique<Throwing>());
    h.getFilter().getFiltering().setFilters (std::move (filters));

    // A new listing searches again; that search fails on its worker.
    fixture.reloadBanks();
    // isFiltering has to turn false after a failure too, or a view waiting for the end of the
    // search would wait for ever.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! h.isFiltering(); }, 5000)) << "the failed search ended";

    // The next listing hands the failure over on the message thread: logged, not thrown.
    EXPECT_NO_THROW (fixture.reloadBanks());
    // The throwing filter is still set, so this second search fails like the first. The list is
    // then empty: a failed search does not leave the old results standing.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! h.isFiltering(); }, 5000));
    EXPECT_TRUE (h.getIRs().empty());
    const auto errors = fixture.environment().getGui().getLoggedErrors();
    EXPECT_TRUE (std::any_of (errors.begin(), errors.end(), [] (const juce::String& e) { return e.contains ("filter broke"); }));
}

TEST_F (HandlerTest, SteppingWrapsAroundTheBankAndTheLibrary)
{
    using namespace dravon::symbolic;
    // The bank has slots 0 to 2. Starting at 2, one step on must give 0; starting at 0, one step
    // back must give 2.
    setOnUnit ("user-ir-handler/wave0", PARAM_SIMUHP_WAVE0, 2);
    handler (0).toNext();
    // Waits for a selection of any slot, since 0 is a valid one and -1 means none was sent. The
    // setOnUnit call before each step clears the old writes, or the previous selection would end
    // the wait at once.
    testsupport::runMessageLoopUntil ([&] { return selectedSlot() >= 0; }, 20000);
    EXPECT_EQ (selectedSlot(), 0) << "after the last slot comes the first";

    setOnUnit ("user-ir-handler/wave0", PARAM_SIMUHP_WAVE0, 0);
    handler (0).toPrevious();
    testsupport::runMessageLoopUntil ([&] { return selectedSlot() >= 0; }, 20000);
    EXPECT_EQ (selectedSlot(), 2) << "before the first slot comes the last";

    // The library's order is the sub-folder's Spring, then Plate.
    Recorder events (handler (0));
    handler (0).setCurrentIR (computerIR ("Plate.wav"));
    // The name changes inside the call, but the change event of a computer IR comes later, from
    // the message loop. Each step waits for its event so that the next one starts after it.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events.userIRChanges >= 1; }, 20000));
    EXPECT_EQ (handler (0).getMode(), 0);
    EXPECT_EQ (handler (0).currentName(), "Plate");
    handler (0).toNext();
    EXPECT_EQ (handler (0).currentName(), "Spring");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events.userIRChanges >= 2; }, 20000));
    // Spring is the first in the library, so this step is the backward wrap and lands on Plate,
    // the last.
    handler (0).toPrevious();
    EXPECT_EQ (handler (0).currentName(), "Plate");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events.userIRChanges >= 3; }, 20000));
    handler (0).toPrevious();
    EXPECT_EQ (handler (0).currentName(), "Spring") << "before the first comes the last";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events.userIRChanges >= 4; }, 20000));
}

TEST_F (HandlerTest, AComputerFileIsPreviewedAndItsWaveformReadFromTheFile)
{
    Recorder events (handler (0));
    handler (0).setCurrentIR (computerIR ("Plate.wav"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events.userIRChanges >= 1; }, 20000));
    // Checked before the waveform is asked for. The transfer belongs to choosing the file, and the
    // samples shown are then read from the file itself.
    fixture.expectOnePreviewTransfer();

    handler (0).requestIRData();
    ASSERT_TRUE (events.waitForWaveforms (1));
    EXPECT_EQ (events.waveforms[0].source, Waveform::FromComputer);
    EXPECT_EQ (events.waveforms[0].samples.size(), 1792u);
}

TEST_F (HandlerTest, AFileThatCannotBeSentIsReportedAndTheUnitIRComesBack)
{
    const auto aiff = fixture.folder().getChildFile ("room.aif");
    ASSERT_TRUE (orrinettest::irfiles::writeAiff (aiff));
    // Bank 0, slot 1 holds HALL. It is set beforehand so that the handler has a known unit IR to
    // fall back to.
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (0);
    fixture.unitInt ("user-ir-handler/wave0").setValue (1);

    handler (0).setCurrentIR (computerIR ("room.aif"));
    // The handler switches to the computer IR before it is known whether the file can be sent, so
    // the failure has to undo this.
    EXPECT_EQ (handler (0).getMode(), 0);
    // The progress window is up already; the driver answers what comes after it.
    testsupport::ModalDriver driver;
    // The answer is queued before the loop runs, because the box comes up inside the loop and
    // would otherwise wait for a user.
    driver.answer().close();
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    const common::UserMessageAccessor messages ("AudioComponents/ComputerPreview");
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, messages ("Title"));
    EXPECT_EQ (driver.getRecords()[0].message, messages ("Error", "Failed to read " + aiff.getFullPathName()));
    // Mode 1 is the unit IR again. The unit's bank and slot were not touched, so HALL is back
    // without a new choice, and the empty transfer list shows the failure came before anything was
    // sent.
    EXPECT_EQ (handler (0).getMode(), 1);
    EXPECT_EQ (handler (0).currentName(), "HALL");
    EXPECT_TRUE (fixture.transfers().empty());
}

TEST_F (HandlerTest, AReadBackThatFailsIsReportedInOneBoxThoughEveryViewAskedForIt)
{
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (0);
    fixture.unitInt ("user-ir-handler/wave0").setValue (1);
    ASSERT_EQ (handler (0).currentName(), "HALL");

    // The unit's answer comes broken; each view of the IR asks for its waveform meanwhile.
    fixture.simulated().setUploadFault (120, -1);
    testsupport::ModalDriver driver;
    driver.answer().close();
    // Two requests in a row, without running the loop between them, stand for two views. Both are
    // waiting when the broken answer arrives.
    handler (0).requestIRData();
    handler (0).requestIRData();
    ASSERT_TRUE (driver.runUntilAnswered (20000));

    // Every read has ended; a second box would be up by now, and the driver fails on it.
    auto& model = *fixture.session().getDravonModel();
    // A second box could come as late as the end of the last command, so the model must be idle
    // and the queue drained before its absence means anything.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && model.getExecutionContexts().empty(); }, 20000));
    testsupport::drainMessageQueue();
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "one failure, one box";
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, common::UserMessageAccessor ("Dialogs/RetrieveIRFromDravon") ("Error"));
    EXPECT_FALSE (driver.getRecords()[0].message.isEmpty());

    // Asked again once the box has gone, the failure is told again.
    fixture.simulated().setUploadFault (120, -1);
    driver.answer().close();
    // The failed read left nothing in the cache and no lasting mark, so this request goes to the
    // unit again. The driver keeps its records, which makes the count two.
    handler (0).requestIRData();
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    EXPECT_EQ (driver.getRecords().size(), 2u);
}

/** The unit has gone (unplugged under a restore, say) when a view asks for the waveform of
    its IR: the unit is asked nothing, and no box about a read comes over the box that told
    the user the unit went. */
TEST_F (HandlerTest, AUnitThatHasGoneIsAskedNothingAndNoReadFailureIsShown)
{
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (0);
    fixture.unitInt ("user-ir-handler/wave0").setValue (1);
    ASSERT_EQ (handler (0).currentName(), "HALL");

    fixture.environment().getBus().unplugAll();
    // The channel notices the loss some time after the unplugging. Asking earlier would test an
    // ordinary read that breaks off, not a unit known to be gone.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return fixture.unit().getChannel() != nullptr && fixture.unit().getChannel()->isOnError(); }, 20000));
    testsupport::ModalDriver driver;
    auto& model = *fixture.session().getDravonModel();
    int reads = 0;
    // Looks through all commands of the model at each pending event, so a command still waiting at
    // the next event is counted again. The number is therefore no exact count of reads, but zero
    // does mean that none was seen.
    common::ObserverFunction<model::CommandPendingEvent> counter ([&] (const model::CommandPendingEvent& event)
    {
        for (const auto& command : event.model.getCommands())
            if (dynamic_cast<const remote::RetrieveUserIRDataCommand*> (command.get()) != nullptr)
                ++reads;
    });
    model.registerObserver (&counter);
    handler (0).requestIRData();
    handler (0).requestIRData();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && model.getExecutionContexts().empty(); }, 20000));
    testsupport::drainMessageQueue();
    // The model outlives this local observer, so the observer is taken off by hand before it goes
    // out of scope.
    model.unregisterObserver (&counter);
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "a box about a unit that has gone";
    EXPECT_TRUE (driver.getRecords().empty());
    EXPECT_EQ (reads, 0) << "the unit that has gone was asked for its impulse response";
}

/** Both views asked for their waveforms while the unit was busy (a restore's turn on its
    model); the unit went before the reads' turn came. Their turn asks the unit nothing: no
    read fails, no box comes, no waveform is made up. */
TEST_F (HandlerTest, ReadsQueuedBeforeTheUnitWentAskItNothingWhenTheirTurnComes)
{
    // The two handlers show different IRs, neither read yet, so each needs a read of its own and
    // the cache cannot answer for either.
    fixture.unitInt ("user-ir-handler/wave0-bank").setValue (0);
    fixture.unitInt ("user-ir-handler/wave0").setValue (1);
    fixture.unitInt ("user-ir-handler/wave1-bank").setValue (1);
    fixture.unitInt ("user-ir-handler/wave1").setValue (5);
    auto& model = *fixture.session().getDravonModel();
    // With the model idle, the command posted next is the one thing ahead of the reads.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && model.getExecutionContexts().empty(); }, 20000));

    // Atomic, because the command's function may be run on another thread than the test. It also
    // has to outlive the command, which holds a reference to it.
    std::atomic<bool> released { false };
    {
        model::Editor editor (model);
        // Reports that it is still running until released is set. That holds up the model, so the
        // reads queue behind it and stay there while the unit is unplugged.
        editor.post (std::make_unique<model::LambdaCommand> (model::LambdaCommand::Function ([&released]
        {
            return released ? model::Command::statusFinished : model::Command::statusRunning;
        })));
    }
    Recorder first (handler (0)), second (handler (1));
    handler (0).requestIRData();
    handler (1).requestIRData();
    const auto queuedReads = [&]
    {
        int reads = 0;
        for (const auto& command : model.getCommands())
            reads += dynamic_cast<const remote::RetrieveUserIRDataCommand*> (command.get()) != nullptr ? 1 : 0;
        return reads;
    };
    // Both reads must be queued while the unit is still there. If it went first, the handlers
    // would not post them, and this would repeat the test above.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return queuedReads() == 2; }, 20000)) << "both reads wait their turn";

    fixture.environment().getBus().unplugAll();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return fixture.unit().getChannel() != nullptr && fixture.unit().getChannel()->isOnError(); }, 20000));
    // Taken after the unplugging, so errors logged about the loss itself fall before this index
    // and are not held against the reads.
    const auto errorsBefore = fixture.environment().getGui().getLoggedErrors().size();
    testsupport::ModalDriver driver;
    // The driver is in place before the reads get their turn, so a box they raised would be
    // noticed.
    released = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model.getCommands().empty() && model.getExecutionContexts().empty(); }, 20000));
    testsupport::drainMessageQueue();

    const auto errors = fixture.environment().getGui().getLoggedErrors();
    juce::StringArray reads;
    // Other errors may be logged meanwhile. Only those that name one of the two read commands
    // count, and they are collected so that a failure prints them.
    for (size_t i = errorsBefore; i < errors.size(); ++i)
        if (errors[i].contains ("RetrieveUserIRDataCommand") || errors[i].contains ("UploadAudioDataCommand"))
            reads.add (errors[i]);
    EXPECT_TRUE (reads.isEmpty()) << reads.joinIntoString ("\n");
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "a box about a unit that has gone";
    EXPECT_TRUE (driver.getRecords().empty());
    for (const auto* events : { &first, &second })
        for (const auto& waveform : events->waveforms)
            EXPECT_NE (waveform.source, Waveform::FromDevice);
}

TEST_F (HandlerTest, APreviewInUserIRModeDisablesTheHandlerShowingAUnitIR)
{
    // Set before the Recorder exists, so the events below come from the speaker mode alone.
    fixture.unitInt ("play-mode").setValue (2);
    Recorder events (handler (0));
    fixture.unitInt ("speaker_mode").setValue (1);
    EXPECT_FALSE (handler (0).isEnabled());
    EXPECT_EQ (handler (0).currentName(), DravonUserIRHandler::disabledName);
    // Nobody asked for a waveform here. The handler sends NoIR by itself when it is disabled, so
    // that views drop the curve they were showing.
    ASSERT_FALSE (events.waveforms.empty());
    EXPECT_EQ (events.waveforms.back().source, Waveform::NoIR);
    // Disabled does not mean gone: the handler keeps its type and still has a current item. Once
    // the mode is back at 0, the unit's IR shows again without being chosen anew.
    EXPECT_EQ (handler (0).currentType(), ecosystemgui::ImpulseResponseHandler::userIRType);
    EXPECT_TRUE (handler (0).hasCurrentItem());

    fixture.unitInt ("speaker_mode").setValue (0);
    EXPECT_TRUE (handler (0).isEnabled());
    EXPECT_EQ (handler (0).currentName(), "CLUB");
}

TEST_F (OrvelHandlerTest, OneHandlerPerChannelBehindTheCompositeAndNoReadBack)
{
    auto* composite = fixture.session().getImpulseResponseHandler (0);
    ASSERT_NE (composite, nullptr);
    fixture.unitInt ("channel-0/data/simulation/miking/linked-data/mic-1/hp-type").setValue (1);
    // Compares addresses: the composite must hand out the session's own handler for this channel
    // and not a second one with its own state.
    EXPECT_EQ (composite->getCurrentHandler(), &handler (0));

    Recorder events (handler (0));
    handler (0).requestIRData();
    ASSERT_EQ (events.waveforms.size(), 1u);
    // The Orvel gives no samples back, so the handler says so within the call instead of starting
    // a read. The upload count stays at zero.
    EXPECT_EQ (events.waveforms[0].source, Waveform::NoDataOnDevice);
    EXPECT_EQ (fixture.uploadRequests(), 0);
}

TEST_F (OrvelHandlerTest, AUnitSlotIsChosenThroughTheModelAndTheComputerIRIsForgotten)
{
    // Writing the text into the model is enough to put the handler into computer mode; no call to
    // the handler is needed.
    irData().setValue ("<orvel-ir-data mode=\"0\"><name>Plate</name><file>" + fixture.folder().getChildFile ("Plate.wav").getFullPathName()
                       + "</file></orvel-ir-data>");
    EXPECT_EQ (handler (0).getMode(), 0);
    EXPECT_EQ (handler (0).currentName(), "Plate");

    UserIR ir;
    ir.location = ecosystemgui::UserIRHandler::Device;
    ir.name = "CAVE";
    ir.description = "Bank3_12";
    handler (0).setCurrentIR (ir);
    // Choosing a unit slot sets mode 1 and empties name and file, so the old computer IR cannot
    // return from the stored text.
    EXPECT_EQ (irData().getValue(), "<orvel-ir-data mode=\"1\"><name></name><file></file></orvel-ir-data>");
    // Slot 12, from "Bank3_12", reaches the model later than the text does, so the loop has to run
    // before it can be read.
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return fixture.unitInt ("channel-0/data/user-ir-handler/wave0").getValue() == 12; }, 20000));
    EXPECT_EQ (fixture.unitInt ("channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode").getValue(), 2);
    using namespace dravon::symbolic;
    // The Tessel starts a slot choice by writing 0 to the preview parameter. The Orvel must not
    // write that parameter at all.
    for (const auto& w : fixture.parameterWrites())
        EXPECT_NE (w.first, fixture.hardwareIndex (PARAM_SIMUHP_PREVIEW));
}

TEST_F (OrvelHandlerTest, PathsFromTheUnitAreOpenedOnlyInsideTheUsersLibrary)
{
    // The pipe lies inside the library folder but is no regular file. Opening a FIFO for reading
    // blocks until someone writes to it, so a reader that looked only at the folder would hang.
    const auto fifo = fixture.folder().getChildFile ("Pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A proper WAV file, so if it is not read, its place outside the library is the reason and not
    // its contents.
    const auto outside = fixture.environment().getTemp().getFolder().getChildFile ("Elsewhere.wav");
    ASSERT_TRUE (orrinettest::irfiles::writeWav (outside));
    const auto text = [] (const juce::String& name, const juce::File& file)
    { return "<orvel-ir-data mode=\"0\"><name>" + name + "</name><file>" + file.getFullPathName() + "</file></orvel-ir-data>"; };

    Recorder events (handler (0));
    for (const auto& [name, file] : { std::pair<juce::String, juce::File> { "Pipe", fifo }, { "Elsewhere", outside } })
    {
        irData().setValue (text (name, file));
        // The name still comes from the text. Refusing the file affects the waveform and not what
        // is shown as the current IR.
        EXPECT_EQ (handler (0).currentName(), name);
        handler (0).requestIRData();
        testsupport::drainMessageQueue();
        // The condition is never true, so the loop runs its full time and gives a wrongly started
        // read the chance to deliver a waveform.
        testsupport::runMessageLoopUntil ([] { return false; }, 300);
        EXPECT_TRUE (events.waveforms.empty()) << name;
    }

    // A file of the folder is read.
    irData().setValue (text ("Plate", fixture.folder().getChildFile ("Plate.wav")));
    handler (0).requestIRData();
    ASSERT_TRUE (events.waitForWaveforms (1));
    EXPECT_EQ (events.waveforms[0].source, Waveform::FromComputer);

    // Texts that do not parse or lack a part change nothing.
    const int changes = events.userIRChanges;
    // The first text is cut off, the second has no file, and the third is no XML. After each one
    // the handler must still show Plate.
    for (const juce::String bad : { "<orvel-ir-data mode=\"0\"><name>X</name>", "<orvel-ir-data mode=\"0\"><name>X</name></orvel-ir-data>", "garbage" })
    {
        irData().setValue (bad);
        EXPECT_EQ (handler (0).currentName(), "Plate") << bad;
    }
    // Views are not told of a change either, so a bad text does not make them redraw or ask for
    // the waveform again.
    EXPECT_EQ (events.userIRChanges, changes);
}
} // namespace

namespace
{
TEST_F (HandlerTest, AFilterChangeReadsAsAStartThenAnEnd)
{
    std::vector<bool> seen;
    // Records the state at the moment of each event. The flag must be set before the event goes
    // out, or an observer would read the old state.
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::FilterChangedEvent> recorder (
        handler (0).getFilterChangedSubject(), [&] (const auto&) { seen.push_back (handler (0).isFiltering()); });
    fixture.sessionInt ("user-ir-filtering/computer").setValue (0);
    // Waits for at least two events; the comparison of the whole list then also fails if a third
    // has come by that time.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return seen.size() >= 2; }, 5000));
    EXPECT_EQ (seen, (std::vector<bool> { true, false }));
    // Switching off the computer IRs takes Spring and Plate from the nine, which leaves the seven
    // of the unit.
    EXPECT_EQ (handler (0).getFilteredCount(), 7);
}
} // namespace
