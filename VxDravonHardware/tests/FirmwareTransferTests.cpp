/*
 * Plays the unit's side of a firmware update from a script and checks the frames, states and
 * errors of the update strategies. Stepped through process(), a strategy writes a header, sends
 * the part in 60-byte data reports that each wait for a go, writes the end report and waits for
 * the restart. A unified transfer takes one part and puts its first 19 bytes in the header report.
 * An orvel transfer takes two parts and restarts once, after the second. Replies are queued from
 * onWrite, so one left out there is a unit that stays silent.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/FirmwareMessages.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

using namespace dravon;
using namespace dravon::protocol;
using namespace dravon::protocol::firmware;
using dravontest::reportOf;

namespace
{
/** A memory channel whose restart answers the test scripts: 2 (not back yet) once the
    script is used up. */
struct RestartingChannel : dravontest::MemoryChannel
{
    int waitDownUpConnection (int milliseconds) override
    {
        // Recorded before an answer is picked, so calls made after the script has run out are
        // counted too.
        downUpCalls.push_back (milliseconds);
        if (downUpAnswers.empty())
            return 2;
        const int answer = downUpAnswers.front();
        downUpAnswers.pop_front();
        return answer;
    }

    // Taken from the front: 1 means the unit is back and 2 that it is not yet, while 0 and -1 make
    // the restart fail.
    std::deque<int> downUpAnswers;
    std::vector<int> downUpCalls;
};

/** A unit that hands the reports it does not wait for to its incoming-message observers at
    once, and remembers each change of its idle mark. */
struct ObservedDravon : dravontest::TestDravon
{
    using TestDravon::TestDravon;

    void sendIncomingMessageReceivedNotification (std::unique_ptr<IncomingMessage> message) override
    {
        // Names the DirectDravon version so that the call passes over TestDravon, which stands in
        // between. The message is moved on, so it must not be used here afterwards.
        DirectDravon::sendIncomingMessageReceivedNotification (std::move (message));
    }
    void setIdleState (bool idle) override
    {
        // Noted before the change is passed on, and noted even if the mark already had that value.
        idleChanges.push_back (idle);
        DirectDravon::setIdleState (idle);
    }

    std::vector<bool> idleChanges;
};

// Only ranges and messages are recorded, because later changes overwrite them in the bar. The step
// and the mode are read from the bar itself at the end of a test.
struct RecordingBar : common::ProgressBar
{
    void stepChanged() override {}
    void minMaxChanged() override { ranges.emplace_back (getMinimum(), getMaximum()); }
    void enableChanged() override {}
    void modeChanged() override {}
    void setMessage (MessageType, const juce::String& text, MessageFormat) override
    {
        if (text.isNotEmpty())  // a reset clears the message
            messages.add (text);
    }

    std::vector<std::pair<int, int>> ranges;
    juce::StringArray messages;
};

juce::MemoryBlock partOf (size_t size, juce::uint8 seed)
{
    juce::MemoryBlock block (size);
    // Bytes advance by 3 modulo 256 from the seed, so a report cut at the wrong offset does not
    // match the expected one.
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (seed + i * 3);
    return block;
}

/** [mode] followed by @p count bytes of the part from @p offset, zero-padded to 60. */
Report payloadReport (juce::uint8 mode, const juce::MemoryBlock& part, size_t offset, size_t count)
{
    Report r {};
    r[0] = mode;
    // Nothing is checked here: offset + count has to stay within the part, and count within the 60
    // bytes of a data report.
    for (size_t i = 0; i < count; ++i)
        r[1 + i] = (juce::uint8) part[offset + i];
    return r;
}

// Short waits: the scripted unit answers at once or never.
const Timeouts quick { 30, 30, 30, 1, 0 };

struct FirmwareTransfer : ::testing::Test
{
    FirmwareTransfer() { VxDravonHardwareLibrary::use(); }

    // A small maxCalls stops a transfer part-way, so that a test can look at its state before
    // going on.
    int run (OutgoingMessage& message, int maxCalls = 1000) { return dravontest::runToEnd (message, unit, 1000, maxCalls); }

    // Has to stay ahead of unit, which is built on it and must be destroyed first.
    RestartingChannel channel;
    ObservedDravon unit { channel };
    RecordingBar bar;
};
} // namespace

TEST_F (FirmwareTransfer, AUnifiedPartGoesOutPacedByGoes_TicksProgrammingStatusesAndEndsOnTheRestart)
{
    unit.connected = true;  // statuses during programming reach the unit's observers
    // 19 bytes travel in the header report and 130 remain, sent as 60, 60 and 10.
    const auto part = partOf (19 + 130, 7);
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 110 || r[0] == 111)
            channel.queue ({ 4, 112 });
        if (r[0] == 112)
        {
            // 17 lies past the 16 programming steps and must not tick. The statuses are queued
            // ahead of { 4, 5 }, because that reply ends the wait in which they are heard.
            for (const juce::uint8 n : { 1, 2, 16, 17 })
                channel.queue ({ 8, 1, 5, n });
            channel.queue ({ 8, 1, 4, 1 });  // another status ticks nothing
            channel.queue ({ 4, 5 });
        }
    };
    channel.downUpAnswers = { 2, 2, 1 };

    UpdateFirmwareCommand command (std::make_unique<UnifiedFirmwareUpdateStrategy> (&bar, part, quick));
    ASSERT_EQ (run (command), Done) << command.getErrorMessage();
    EXPECT_FALSE (command.isFailed());

    // Bytes 3 to 6 hold the part size, most significant byte first. It counts the 19 bytes carried
    // in this report too, so it is 149 and not 130.
    Report header = reportOf ({ 110, 0, 4, 0, 0, 0, 149, 0, 0 });
    std::copy_n (static_cast<const juce::uint8*> (part.getData()), 19, header.begin() + 9);
    const std::vector<Report> expected { header, payloadReport (111, part, 19, 60), payloadReport (111, part, 79, 60),
                                         payloadReport (111, part, 139, 10), reportOf ({ 112 }) };
    EXPECT_EQ (channel.frames(), expected);

    // Three data reports on a range of 149 / 60, then 16 programming steps of which the
    // statuses (1, 5, n ≤ 16) tick three.
    EXPECT_EQ (bar.ranges, (std::vector<std::pair<int, int>> { { 0, 2 }, { 0, 16 } }));
    EXPECT_EQ (bar.getCurrentStep(), 3);
    EXPECT_EQ (bar.messages, juce::StringArray ("Programming"));

    EXPECT_EQ (channel.downUpCalls, (std::vector<int> { 1, 1, 1 })) << "asked again while the unit is not back";
    // One pair for each of the three restart waits: the mark is set for the wait and taken back
    // after it, not held between calls.
    EXPECT_EQ (unit.idleChanges, (std::vector<bool> { true, false, true, false, true, false }));
}

TEST_F (FirmwareTransfer, UnifiedDataReportsCoverThePartAfterItsHeaderBytes)
{
    struct Case { size_t size; size_t dataReports; size_t lastCount; };
    // 19 bytes leave nothing after the header, so the end report follows directly. 79 fills one
    // data report exactly and must not add an empty one. 80 leaves a single byte for a second
    // report.
    for (const auto& c : { Case { 19, 0, 0 }, Case { 79, 1, 60 }, Case { 80, 2, 1 } })
    {
        SCOPED_TRACE (c.size);
        channel.written.clear();
        channel.toRead.clear();
        channel.onWrite = [this] (const Report& r)
        {
            if (r[0] == 110 || r[0] == 111)
                channel.queue ({ 4, 112 });
            if (r[0] == 112)
                channel.queue ({ 4, 5 });
        };
        channel.downUpAnswers = { 1 };
        const auto part = partOf (c.size, 1);
        // The progress bar may be null, and the transfer has to run the same without one.
        UnifiedFirmwareUpdateStrategy strategy (nullptr, part, quick);
        ASSERT_EQ (run (strategy), Done) << strategy.getErrorMessage();
        const auto f = channel.frames();
        // The two extra frames are the header and the end report.
        ASSERT_EQ (f.size(), 2 + c.dataReports);
        EXPECT_EQ (f.back(), reportOf ({ 112 }));
        if (c.dataReports > 0)
        {
            EXPECT_EQ (f[f.size() - 2], payloadReport (111, part, c.size - c.lastCount, c.lastCount));
        }
    }
}

TEST_F (FirmwareTransfer, AnOrvelSendsBothPartsAcceptsNoticesAndStatusesAndRestartsOnce)
{
    // 120 bytes make two full reports, 61 make a full one and one with a single byte.
    const auto part1 = partOf (120, 2), part2 = partOf (61, 40);
    int headers = 0, ends = 0, data = 0;
    channel.onWrite = [&] (const Report& r)
    {
        // These checks come before the one that queues the go, so the notices and the status reach
        // the strategy first and it has to go on waiting.
        if (r[0] == 110 && ++headers == 1)
            channel.queue ({ 127, 1 });  // a notice before the go: acknowledged, the wait goes on
        if (r[0] == 111 && ++data == 1)
        {
            channel.queue ({ 127, 2 });
            channel.queue ({ 8, 1, 4, 0 });
        }
        // Only the first end report gets a go. After the second, the restart completes the
        // transfer.
        if (r[0] == 110 || r[0] == 111 || (r[0] == 112 && ++ends == 1))
            channel.queue ({ 4, 112 });
    };
    channel.downUpAnswers = { 2, 1 };

    UpdateFirmwareCommand command (std::make_unique<OrvelFirmwareUpdateStrategy> (&bar, part1, part2, quick));
    ASSERT_EQ (run (command), Done) << command.getErrorMessage();

    // An orvel header has the part number in byte 1 and the size in bytes 2 to 5. It carries no
    // bytes of the part, so the data starts at offset 0, unlike in a unified transfer.
    const std::vector<Report> expected { reportOf ({ 4, 100 }),
                                         reportOf ({ 110, 1, 0, 0, 0, 120, 0, 0 }),
                                         payloadReport (111, part1, 0, 60),
                                         payloadReport (111, part1, 60, 60),  // a full last report ...
                                         reportOf ({ 112 }),                  // ... then the end after its go
                                         reportOf ({ 110, 2, 0, 0, 0, 61, 0, 0 }),
                                         payloadReport (111, part2, 0, 60),
                                         payloadReport (111, part2, 60, 1),
                                         reportOf ({ 112 }) };
    EXPECT_EQ (channel.frames(), expected);
    // The seven goes answer two headers, four data reports and the end of part 1. The second end
    // report gets none.
    EXPECT_EQ (channel.acknowledgements(), 10u) << "seven goes, two notices and a status";
    EXPECT_TRUE (channel.toRead.empty());
    EXPECT_EQ (channel.downUpCalls.size(), 2u);

    // Each header resets the bar to its part's reports; after each end it is indeterminate.
    EXPECT_EQ (bar.ranges, (std::vector<std::pair<int, int>> { { 0, 2 }, { 0, 1 } }));
    EXPECT_EQ (bar.getMode(), common::ProgressBar::indeterminate);
    EXPECT_EQ (bar.messages, juce::StringArray ("Programming", "Programming"));
}

TEST_F (FirmwareTransfer, AnOrvelWaitsAgainWhenTheGoAfterAHeaderOrAPartIsLate)
{
    // The unit may take longer than one wait to answer a header or the end of part 1 (it is
    // erasing): the transfer neither fails nor moves on, and goes on once the go comes.
    const auto part1 = partOf (10, 1), part2 = partOf (10, 2);
    // Only data reports are answered from here. The goes for headers and for the end of part 1 are
    // queued by hand below, so the test decides when they arrive.
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 111)
            channel.queue ({ 4, 112 });
    };
    OrvelFirmwareUpdateStrategy strategy (&bar, part1, part2, quick);
    // In state 2 the strategy waits for the go after a header, in state 1 it sends data and waits
    // for the goes. State 3 is the wait after the end of part 1, and state 4 comes just before the
    // header of part 2.
    const auto stepTo = [&] (int expectedState)
    {
        EXPECT_EQ (strategy.process (unit, 1000), Pending);
        EXPECT_FALSE (strategy.isFailed()) << strategy.getErrorMessage();
        EXPECT_EQ (strategy.getState(), expectedState);
    };

    stepTo (2);  // start and the header of part 1
    stepTo (2);  // no go within the wait
    channel.queue ({ 4, 112 });
    stepTo (1);
    stepTo (1);  // the only data report
    stepTo (3);  // its go, then the end of part 1
    stepTo (3);  // no go within the wait
    channel.queue ({ 4, 112 });
    stepTo (4);
    stepTo (2);  // the header of part 2

    channel.queue ({ 4, 112 });
    // Without this answer the restart wait would keep getting 2 and the strategy would never reach
    // Done.
    channel.downUpAnswers = { 1 };
    ASSERT_EQ (run (strategy), Done) << strategy.getErrorMessage();
    EXPECT_EQ (channel.frames(), (std::vector<Report> { reportOf ({ 4, 100 }), reportOf ({ 110, 1, 0, 0, 0, 10, 0, 0 }),
                                                        payloadReport (111, part1, 0, 10), reportOf ({ 112 }),
                                                        reportOf ({ 110, 2, 0, 0, 0, 10, 0, 0 }), payloadReport (111, part2, 0, 10),
                                                        reportOf ({ 112 }) }));
}

TEST_F (FirmwareTransfer, AWaitThatMeetsTheUnitGoneStaysPendingWhileADisconnectionIsExpected)
{
    // stepsToTheWait counts the process() calls that bring the strategy to the wait under test. A
    // unified transfer writes its header in the first and a data report in the second. An orvel
    // one needs three, because taking the go after the header is a step of its own.
    struct Case { const char* what; bool orvel; bool headerAnswered; int stepsToTheWait; int waitingState; };
    const Case cases[] = {
        { "unified, the go after the header", false, false, 1, 1 },
        { "unified, the go after a data report", false, true, 2, 2 },
        { "orvel, the go after a data report", true, true, 3, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        channel.written.clear();
        channel.toRead.clear();
        channel.onError = false;
        unit.expectingDisconnection = false;
        channel.onWrite = [&] (const Report& r)
        {
            if (r[0] == 110 && c.headerAnswered)
                channel.queue ({ 4, 112 });
        };
        std::unique_ptr<UpdateStrategy> strategy;
        // 100 bytes leave another data report to send in each case: 19 in the header, then 60 and
        // 21 for unified, and 60 and 40 for orvel. The frame after the late go is therefore data
        // and not the end report.
        if (c.orvel)
            strategy = std::make_unique<OrvelFirmwareUpdateStrategy> (&bar, partOf (100, 1), partOf (100, 2), quick);
        else
            strategy = std::make_unique<UnifiedFirmwareUpdateStrategy> (&bar, partOf (100, 1), quick);
        for (int i = 0; i < c.stepsToTheWait; ++i)
            ASSERT_EQ (strategy->process (unit, 1000), Pending);
        ASSERT_EQ (strategy->getState(), c.waitingState);

        // The unit drops off the bus while the updater expects it may.
        unit.expectingDisconnection = true;
        channel.onError = true;
        // Two rounds, to show that waiting again neither fails nor changes the state.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (strategy->process (unit, 1000), Pending);
            EXPECT_FALSE (strategy->isFailed()) << strategy->getErrorMessage();
            EXPECT_EQ (strategy->getState(), c.waitingState);
        }

        // Back, and the go comes: the transfer goes on with the next data report.
        channel.onError = false;
        const auto framesBefore = channel.frames().size();
        channel.queue ({ 4, 112 });
        EXPECT_EQ (strategy->process (unit, 1000), Pending);
        // Exactly one more frame: nothing was written while the unit was away, and no report is
        // sent twice.
        ASSERT_EQ (channel.frames().size(), framesBefore + 1);
        EXPECT_EQ (channel.frames().back()[0], 111);
    }
    unit.expectingDisconnection = false;
}

TEST_F (FirmwareTransfer, FailuresEndTheCommandWithTheStrategysReason)
{
    struct Case
    {
        const char* what;
        bool orvel;
        size_t size;
        int failingWrite;  // 1-based among the frames written; 0: none
        bool answersGo;
        const char* error;
        size_t framesWritten;
    };
    // Frames are counted from the first one written, which for orvel is { 4, 100 }, so its header
    // is frame 2 and its first data report frame 3. With 60 bytes its end report is frame 4. A
    // failed write is not recorded, so framesWritten is failingWrite - 1. Failed data and end
    // reports give an empty reason, and the observer still has to hear of them.
    const Case cases[] = {
        { "unified header", false, 100, 1, true, "Fail to send firmware header", 0 },
        { "orvel header", true, 100, 2, true, "Fail to send firmware header", 1 },
        { "unified data report", false, 100, 2, true, "", 1 },
        { "unified end report", false, 19, 2, true, "", 1 },
        { "orvel data report", true, 100, 3, true, "", 2 },
        { "orvel end report", true, 60, 4, true, "", 3 },
        { "no go after a data report", false, 100, 0, false, "Fail to get response: no reply within 30 ms", 2 },
        { "part shorter than the unified header", false, 18, 0, true, "Invalid firmware part size", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        channel.written.clear();
        channel.toRead.clear();
        int writes = 0;
        channel.failWrites = false;
        channel.onWrite = [&] (const Report& r)
        {
            // Acknowledgements pass through here as well, but they are not frames and must not
            // shift the count.
            if (r[0] == 0x7E)
                return;
            // This runs after a write has gone through, so it arms the failure for the next one:
            // with failingWrite at 2, the first frame gives 1 + 1 == 2.
            if (++writes + 1 == c.failingWrite)
                channel.failWrites = true;
            // The header gets its go even when answersGo is false, so the go that is missing is
            // the one after the data report. The orvel start frame gets no reply.
            const bool headerGo = r[0] == 110 && writes == (c.orvel ? 2 : 1);
            if (headerGo || (c.answersGo && r[0] != 4))
                channel.queue ({ 4, 112 });
        };
        // No earlier write could arm a failure of the very first frame.
        if (c.failingWrite == 1)
            channel.failWrites = true;

        std::unique_ptr<UpdateStrategy> strategy;
        if (c.orvel)
            strategy = std::make_unique<OrvelFirmwareUpdateStrategy> (&bar, partOf (c.size, 1), partOf (c.size, 2), quick);
        else
            strategy = std::make_unique<UnifiedFirmwareUpdateStrategy> (&bar, partOf (c.size, 1), quick);

        // Guards the checks inside the observer: if it were never called, they would pass unseen.
        bool heard = false;
        // A plain pointer, because post() takes the command over and deletes it. It must not be
        // touched after that call.
        auto* command = new UpdateFirmwareCommand (std::move (strategy));
        common::ObserverFunction<Dravon::SentMessageEvent> updater (*command,
                                                                   [&] (const Dravon::SentMessageEvent& e)
                                                                   {
                                                                       heard = true;
                                                                       EXPECT_TRUE (e.getPayload().isFailed());
                                                                       EXPECT_EQ (e.getPayload().getErrorMessage(), juce::String (c.error));
                                                                   });
        unit.post (5000, command);  // processed at once, observers told, then deleted
        EXPECT_TRUE (heard);
        EXPECT_EQ (channel.frames().size(), c.framesWritten);
    }
    channel.failWrites = false;
}

TEST_F (FirmwareTransfer, AUnitThatDropsOffBeforeUpdateOkIsAwaitedWithAWarning)
{
    dravontest::LogCapture log;
    unit.expectingDisconnection = true;
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 110)
            channel.queue ({ 4, 112 });
        // { 4, 5 } never arrives here: the channel error takes its place while the strategy waits
        // for it.
        if (r[0] == 112)
            channel.onError = true;  // gone while programming
    };
    channel.downUpAnswers = { 1 };
    UnifiedFirmwareUpdateStrategy strategy (&bar, partOf (19, 1), quick);
    // A lost update ok is only worth a warning: the transfer still waits for the restart and ends
    // as Done once the unit is back.
    EXPECT_EQ (run (strategy), Done);
    EXPECT_EQ (log.matching (common::Logger::Warning, "Fail to receive update ok").size(), 1u);
    EXPECT_EQ (channel.downUpCalls.size(), 1u);
}

TEST_F (FirmwareTransfer, AUnitThatNeverComesBackTimesOut)
{
    unit.expectingDisconnection = true;
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 110)
            channel.queue ({ 4, 112 });
        if (r[0] == 112)
            channel.queue ({ 4, 5 });
    };
    // No restart answer but 2: the loop's rule ends the command after its time-out.
    UpdateFirmwareCommand command (std::make_unique<UnifiedFirmwareUpdateStrategy> (&bar, partOf (19, 1), quick));
    // The strategy would stay Pending for as long as the answer is 2, so the 50 ms given here are
    // what ends the command.
    processToCompletion (unit, command, 50);
    EXPECT_TRUE (command.isFailed());
    EXPECT_EQ (command.getErrorMessage(), "Timeout");
    EXPECT_GT (channel.downUpCalls.size(), 1u);
    // State 4 of a unified transfer is the wait for the restart, which shows that the part itself
    // went out and was confirmed.
    EXPECT_EQ (command.getStrategy().getState(), 4);
}

TEST_F (FirmwareTransfer, TheProgrammingObserverLeavesTheUnitWithItsStrategy)
{
    unit.connected = true;
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 110)
            channel.queue ({ 4, 112 });
    };
    auto strategy = std::make_unique<UnifiedFirmwareUpdateStrategy> (&bar, partOf (19, 1), quick);
    // The part is all header bytes, so two calls are enough: the first writes the header, the
    // second takes the go and writes the end report. That leaves state 3, where programming
    // statuses are heard.
    ASSERT_EQ (run (*strategy, 2), Pending);
    ASSERT_EQ (strategy->getState(), 3);

    // A status now ticks the bar; once the strategy is gone it reaches nobody.
    channel.queue ({ 8, 1, 5, 1 });
    EXPECT_EQ (strategy->process (unit, 1), Pending);
    EXPECT_EQ (bar.getCurrentStep(), 1);
    strategy.reset();
    channel.queue ({ 8, 1, 5, 2 });
    // With the strategy gone nobody reads the channel, so the report is handed to the unit
    // directly. An observer still registered would be called on a destroyed strategy.
    unit.processIncomingMessage (channel.toRead.front());
    EXPECT_EQ (bar.getCurrentStep(), 1);
}

TEST_F (FirmwareTransfer, PackagesBecomeOneTransferPerOrvelOrOnePerPartElsewhere)
{
    using Builder = FirmwarePackageBuilder;
    // The .kfa and .kfb names are enough to describe orvel parts, so they have no header and 10
    // bytes will do. A unified transfer refuses the same part, since it needs 19 bytes for its
    // header report.
    const Builder::Entry orvelMain { "orvel_v4_30.kfa", partOf (10, 1) }, orvelSecond { "orvel_v4_30.kfb", partOf (500, 2) };
    // Part ids 3 and 12 are the main and add-on parts of unit type 3.
    const Builder::Entry lunetMain { "main.bin", Builder::makePartFile (3, { 4, 23 }, partOf (300, 3)) };
    const Builder::Entry lunetAddOn { "addon.bin", Builder::makePartFile (12, { 4, 23 }, partOf (40, 4)) };

    struct Case { const char* what; int packageType; std::vector<Builder::Entry> parts; Dravon::Type unitType; size_t commands; const char* error; };
    // The unit type chooses the kind of transfer, not the package type. The last case offers an
    // orvel package to a unit of type 3, so the unified size rule applies and the 10-byte part
    // fails. A failure leaves the list of commands empty.
    const Case cases[] = {
        { "orvel", 6, { orvelMain, orvelSecond }, 6, 1, nullptr },
        { "lunet", 3, { lunetMain, lunetAddOn }, 3, 2, nullptr },
        { "orvel with one part", 6, { orvelMain }, 6, 0, "Invalid firmware package: two parts expected" },
        { "part too short for a unified header", 6, { orvelMain, orvelSecond }, 3, 0, "Invalid firmware part size: part 1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FirmwarePackage package (juce::File ("/x/p.vxf"), dravontest::firmwareZipOf (c.packageType, c.parts), false);
        ASSERT_TRUE (package.open().wasOk());
        std::vector<std::unique_ptr<UpdateFirmwareCommand>> commands;
        const auto result = makeUpdateCommands (package, c.unitType, &bar, commands);
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.error == nullptr ? "" : c.error));
        ASSERT_EQ (commands.size(), c.commands);
        for (size_t i = 0; i < commands.size(); ++i)
        {
            EXPECT_TRUE (commands[i]->manageDisconnection());
            EXPECT_EQ (commands[i]->getStrategy().getProgressBar(), &bar);
            EXPECT_EQ (dynamic_cast<OrvelFirmwareUpdateStrategy*> (&commands[i]->getStrategy()) != nullptr, c.unitType == 6);
        }
    }

    // makeUpdateCommands does not open a package itself: one that has not been opened is refused,
    // even with good contents.
    FirmwarePackage unopened (juce::File ("/x/p.vxf"), dravontest::firmwareZipOf (3, { lunetMain }), false);
    std::vector<std::unique_ptr<UpdateFirmwareCommand>> none;
    EXPECT_EQ (makeUpdateCommands (unopened, 3, nullptr, none).getErrorMessage(), "Invalid firmware package");
}

TEST_F (FirmwareTransfer, TheRestartCommandWritesFourThreeAndWaitsForTheUnitToComeBack)
{
    // The template argument is the second byte of the frame, here { 4, 3 }.
    RebootableCommand<3> restart;
    EXPECT_TRUE (restart.manageDisconnection());
    int late = 0;
    // With a delay of 0 the callback is due from the first wait on. Three waits follow, and it
    // must still run only once.
    restart.setWaitCallback ([&late] { ++late; }, 0);
    channel.downUpAnswers = { 2, 2, 1 };
    EXPECT_EQ (run (restart), Done) << restart.getErrorMessage();
    EXPECT_EQ (channel.frames(), std::vector<Report> { reportOf ({ 4, 3 }) }) << "one frame, written once";
    EXPECT_EQ (channel.downUpCalls, (std::vector<int> { 100, 100, 100 })) << "the wait starts with the first call";
    EXPECT_EQ (unit.idleChanges, (std::vector<bool> { true, false, true, false, true, false })) << "idle during each wait only";
    EXPECT_EQ (late, 1) << "the wait callback runs once";
    // A command that has reached Done is used up: another call fails and writes nothing.
    EXPECT_EQ (restart.process (unit, 1000), Failed);
    EXPECT_EQ (restart.getErrorMessage(), "Invalid state");

    struct Case { bool onError, failWrites; std::deque<int> answers; const char* error; size_t frames; };
    // The first two fail before the frame is out, so no frame is counted. In the third a 2 keeps
    // the wait going and the 0 ends it, while -1 ends the last one at once. The frame is not
    // written again in either.
    const Case failures[] = {
        { true, false, {}, "Device not connected", 0 },  // the channel's own error text
        { false, true, {}, "timed out", 0 },
        { false, false, { 2, 0 }, "Dravon reboot failed", 1 },
        { false, false, { -1 }, "Dravon reboot failed", 1 },
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE (c.error);
        channel.written.clear();
        channel.onError = c.onError;
        channel.failWrites = c.failWrites;
        channel.downUpAnswers = c.answers;
        RebootableCommand<3> failing;
        EXPECT_EQ (run (failing), Failed);
        EXPECT_EQ (failing.getErrorMessage(), c.error);
        EXPECT_EQ (channel.frames().size(), c.frames);
    }
}
