/*
 * Drives an ASyncDravon against a simulated unit and checks what its communication thread and the
 * message thread see of each other: message order, time-outs, disconnection, unsolicited reports,
 * read lengths, idling and shutdown. Test messages are processed on the communication thread and
 * record into a locked ProcessLog or RecordingChannel, while Device::post() gathers their ends in
 * finished on the message thread. A test therefore runs the message loop until its condition
 * holds, up to a ceiling, before it compares results.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <ForwardingChannel.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/FirmwareMessages.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/IncomingMessages.h>

#include <thread>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::LogCapture;

namespace
{
/** Records, on the I/O thread, the order in which messages are processed. */
struct ProcessLog
{
    // Needed because the I/O thread appends while the test reads from the message thread.
    std::mutex mutex;
    std::vector<juce::String> names;
    void add (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        names.push_back (name);
    }
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<juce::String> get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return names;
    }
};

/** Pending for a while, then done; writes nothing. Given a hold, it stays pending as long as
    the hold is on, and its busy time counts from the release. */
struct Slow : OutgoingMessage
{
    // The log is kept by reference and the hold by pointer, so both must outlive the message. With
    // the default busyMs of 0 an unheld message is done on its first call, since 0 < 0 is false.
    Slow (ProcessLog& log, juce::String name, int busyMs = 0, const std::atomic<bool>* hold = nullptr)
        : log_ (log), name_ (std::move (name)), busyMs_ (busyMs), hold_ (hold)
    {
    }
    int process (Dravon&, int) override
    {
        // Set before the hold is looked at, so that a test can tell a held message is already
        // under way.
        everStarted = true;
        if (hold_ != nullptr && hold_->load())
            return Pending;
        // The clock starts on the first call that gets past the hold, so time spent in the queue
        // or on hold does not count.
        if (! started_)
        {
            started_ = true;
            startedAt_ = juce::Time::getMillisecondCounter();
        }
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 it gives 32.
        if (juce::Time::getMillisecondCounter() - startedAt_ < (juce::uint32) busyMs_)
            return Pending;
        log_.add (name_);
        return Done;
    }
    ProcessLog& log_;
    juce::String name_;
    int busyMs_;
    const std::atomic<bool>* hold_;
    bool started_ = false;
    juce::uint32 startedAt_ = 0;
    // Atomic because a test polls it from the message thread while process() sets it on the I/O
    // thread.
    std::atomic<bool> everStarted { false };
};

// Stays pending however often it is processed, so its end has to come from the time-out it is
// posted with.
struct Forever : OutgoingMessage
{
    int process (Dravon&, int) override { return Pending; }
};

/** A unit's channel that keeps the time-out of every read the device object makes, and marks
    where a message was processed among them. */
class RecordingChannel : public common::testing::ForwardingChannel
{
public:
    // Shares the list with the read time-outs; being negative, it stands apart from the positive
    // values the test looks for.
    static constexpr int processedMark = -1;

    using ForwardingChannel::ForwardingChannel;

    using ForwardingChannel::readData;
    // Records before it forwards, so a read that is still blocking is already in the list. The
    // using declaration above keeps the base's other overloads visible beside this override.
    int readData (uint8_t* buffer, size_t size, int timeoutMs) override
    {
        add (timeoutMs);
        return ForwardingChannel::readData (buffer, size, timeoutMs);
    }

    // Reads and marks go through the same lock into one list, which keeps them in the order they
    // happened.
    void add (int entry)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        entries_.push_back (entry);
    }
    std::vector<int> get() const
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> entries_;
};

/** Marks its processing among the reads of a recording channel. */
struct Marking : OutgoingMessage
{
    // Holds a reference to the channel, which must live until the message has been processed.
    explicit Marking (RecordingChannel& channel) : channel_ (channel) {}
    int process (Dravon&, int) override
    {
        channel_.add (RecordingChannel::processedMark);
        return Done;
    }
    RecordingChannel& channel_;
};

struct Device : dravontest::SimulatedUnitTest
{
    // The loop still runs messages that log into processed and notify observers: stop it first.
    ~Device() override
    {
        // Once the device is gone, what it had already queued for the message thread is drained
        // while finished and observers still exist.
        dravon.reset();
        testsupport::drainMessageQueue();
    }

    /** Posts a message whose end the test observes on the message thread. */
    void post (OutgoingMessage* message, int timeoutMs, const juce::String& name)
    {
        // The observer is attached before the message is posted, so even one that ends at once is
        // heard. A success adds the bare name to finished, a failure the name and its error, as in
        // "forever: Timeout".
        observers.push_back (std::make_unique<common::ObserverFunction<Dravon::SentMessageEvent>> (
            *message, [this, name] (const Dravon::SentMessageEvent& e) {
                finished.push_back (name + (e.getPayload().isFailed() ? ": " + e.getPayload().getErrorMessage() : juce::String()));
            }));
        dravon->post (timeoutMs, message);
    }

    // Kept for the length of the test, because the messages report their end long after post() has
    // returned.
    std::vector<std::unique_ptr<common::ObserverFunction<Dravon::SentMessageEvent>>> observers;
    std::vector<juce::String> finished;
    ProcessLog processed;
};
} // namespace

TEST_F (Device, PostedMessagesRunInOrderAndASendOvertakesTheQueue)
{
    connect ("pivar");
    ASSERT_TRUE (dravon->isConnected());
    EXPECT_EQ (dravon->getHardwareDescription().type, 7);

    // The first one is held until the send is on its way: had it ended first, as it may on a
    // busy machine, the second one would rightly have started before the send was made.
    std::atomic<bool> held { true };
    // The raw pointer is kept to poll everStarted below. The hold keeps the message from finishing
    // meanwhile, and its 20 s time-out is longer than the 10 s polling deadline.
    auto* first = new Slow (processed, "first", 150, &held);
    post (first, 20000, "first");
    post (new Slow (processed, "second"), 2000, "second");
    post (new Slow (processed, "third"), 2000, "third");
    // Can live on the stack because send() blocks until the message has been processed.
    Slow urgent (processed, "sent");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! first->everStarted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));  // the first one is under way
    // Released before the send, which blocks this thread and would leave no one to release it. The
    // first message then stays busy for 150 ms more, which gives the send time to get ahead of
    // "second".
    held = false;
    dravon->send (&urgent, 2000);  // blocks the message thread until processed
    EXPECT_FALSE (urgent.isFailed());
    EXPECT_TRUE (finished.empty()) << "nothing is delivered while the message thread is blocked";

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished.size() == 3; }, 5000));
    // "sent" is missing here because only post() attaches an observer that writes to finished; the
    // process log below shows where it ran.
    EXPECT_EQ (finished, (std::vector<juce::String> { "first", "second", "third" }));
    EXPECT_EQ (processed.get(), (std::vector<juce::String> { "first", "sent", "second", "third" }));
}

TEST_F (Device, APendingMessageTimesOut)
{
    connect ("lunet");
    post (new Forever(), 100, "forever");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! finished.empty(); }, 5000));
    EXPECT_EQ (finished, std::vector<juce::String> { "forever: Timeout" });
}

TEST_F (Device, AnUnpluggedUnitIsDisconnectedOnceAndMessagesEndNotConnected)
{
    connect ("orvel");
    std::atomic<int> disconnections { 0 };
    common::ObserverFunction<Dravon::DisconnectedEvent> observer;
    observer.setFunction ([&] (const Dravon::DisconnectedEvent&) { ++disconnections; });
    // Registered by hand, unlike the observers built with a subject, so the end of the test has to
    // unregister it.
    dravon->getDisconnectedSubject().registerLocked (&observer);

    bus->unplug (unit->getSerialNumber());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return disconnections > 0; }, 5000));
    // Posted only after the disconnection was seen. It ends without being processed, which is why
    // the process log stays empty.
    post (new Slow (processed, "after"), 1000, "after");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! finished.empty(); }, 5000));
    EXPECT_EQ (finished, std::vector<juce::String> { "after: Not connected" });
    // Checked after the second run of the message loop, so a repeated notification has had time to
    // show up.
    EXPECT_EQ (disconnections, 1);
    EXPECT_TRUE (processed.get().empty());
    // The observer is a local and goes before the fixture destroys the device, so it must leave
    // the subject here.
    dravon->getDisconnectedSubject().unregisterLocked (&observer);
}

TEST_F (Device, AUnitThatWasNotIdentifiedRunsNoLoopAndFailsAtOnce)
{
    // Set up by hand instead of through connect(), because the unit has to be silent before the
    // device object tries to identify it.
    unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus->plugProtocolModel ("tessel"));
    unit->setSilent (true);
    dravon = std::make_unique<ASyncDravon> (std::make_unique<usb::USBChannel> (dravontest::deviceInfoOf (*backend, *unit)),
                                            async::MessageManagerNotifierBuilder());
    EXPECT_FALSE (dravon->isConnected());
    EXPECT_FALSE (dravon->isDescribed());

    Slow message (processed, "sent");
    // The error must be "Not connected" and not "Timeout": the 10 s are not meant to be used up.
    dravon->send (&message, 10000);
    EXPECT_EQ (message.getErrorMessage(), "Not connected");
    post (new Slow (processed, "posted"), 1000, "posted");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! finished.empty(); }, 5000));
    EXPECT_EQ (finished, std::vector<juce::String> { "posted: Not connected" });
}

TEST_F (Device, UnsolicitedReportsReachTheMessageThreadAfterTheirAcknowledgement)
{
    connect ("orvel");
    std::vector<juce::String> seen;
    // Captured by reference and given its value only once the observer is in place, just before
    // the reports are queued.
    size_t acknowledgedBefore = 0;
    common::ObserverFunction<Dravon::IncomingMessageEvent> observer (dravon->getIncomingMessageSubject(), [&] (const Dravon::IncomingMessageEvent& e) {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        if (auto* change = dynamic_cast<ParameterChangedMessage*> (e.get()))
        {
            seen.push_back ("parameter " + juce::String (change->getResult()->channel) + " " + juce::String (change->getResult()->index) + " "
                            + juce::String (change->getResult()->value));
            // A lower bound, since the ping may have been acknowledged too by the time the message
            // thread gets to this event.
            EXPECT_GE (unit->getAcknowledgementCount(), acknowledgedBefore + 1) << "acknowledged before it is delivered";
        }
        else if (dynamic_cast<PingMessage*> (e.get()) != nullptr)
            seen.push_back ("ping");
        else
            seen.push_back ("other");
    });

    acknowledgedBefore = unit->getAcknowledgementCount();
    unit->queueReport ({ 77, 1 });  // unknown: dropped unacknowledged
    // Expected as "parameter 1", the index PARAM_SIMUAMP_GAIN and the value 42; the report after
    // it is expected as the ping.
    unit->queueReport ({ 1, 70, 42 });
    unit->queueReport ({ 4, 2 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return seen.size() >= 2; }, 5000));
    EXPECT_EQ (seen, (std::vector<juce::String> { "parameter 1 " + juce::String (symbolic::PARAM_SIMUAMP_GAIN) + " 42", "ping" }));
    // Three reports were queued but only two are counted, which shows that the unknown one got no
    // acknowledgement.
    EXPECT_EQ (unit->getAcknowledgementCount(), acknowledgedBefore + 2);
}

TEST_F (Device, AStatusErrorReportIsLoggedAndNotified)
{
    connect ("lunet");
    LogCapture log;
    std::vector<int> levels;
    common::ObserverFunction<Dravon::StatusEvent> observer (dravon->getStatusSubject(), [&] (const Dravon::StatusEvent& e) { levels.push_back (e.getPayload().level); });
    // The 3 comes back as the level of the event, the 2 and the 7 as "Error:2.7" in the log line.
    unit->queueReport ({ 8, 3, 2, 7 });
    // The unit's thread hands the event on before it writes the log line: the message thread
    // may see the one before the other is written.
    const auto logged = [&] { return log.matching (common::Logger::Information, "Dravon hardware message -> Error:2.7"); };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! levels.empty() && ! logged().empty(); }, 5000));
    EXPECT_EQ (levels, std::vector<int> { 3 });
    EXPECT_EQ (logged().size(), 1u);
}

TEST_F (Device, AReportInterleavedWithAQueryIsDeliveredBeforeTheQuery)
{
    connect ("pivar");
    std::vector<juce::String> order;
    common::ObserverFunction<Dravon::IncomingMessageEvent> incoming (dravon->getIncomingMessageSubject(), [&] (const Dravon::IncomingMessageEvent&) { order.push_back ("incoming"); });
    common::ObserverFunction<Dravon::SentMessageEvent> sent (dravon->getSentMessageSubject(), [&] (const Dravon::SentMessageEvent& e) {
        // Anything other than an identification query with a result is noted as "failed", so the
        // comparison below also proves that the query got its answer.
        auto* query = dynamic_cast<IdentificationQuery*> (e.get());
        order.push_back (query != nullptr && query->getResult() != nullptr ? "identified" : "failed");
    });
    // Puts the report on the wire ahead of the query's answer: the query has to get past it and
    // still find its own reply.
    unit->injectBeforeNextAnswer ({ dravonsim::makeReport ({ 12, 1, 5 }) });
    dravon->post (2000, new IdentificationQuery());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() >= 2; }, 5000));
    EXPECT_EQ (order, (std::vector<juce::String> { "incoming", "identified" }));
}

TEST_F (Device, AQuietUnitIsWaitedOnInLongerReadsAndTrafficBringsTheShortOnesBack)
{
    // Built by hand instead of through connect(), so that the recording channel wraps the USB
    // channel from the very first read.
    unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus->plugProtocolModel ("lunet"));
    ASSERT_NE (unit, nullptr);
    auto channel = std::make_unique<RecordingChannel> (std::make_unique<usb::USBChannel> (dravontest::deviceInfoOf (*backend, *unit)));
    // Stays valid after the move below, because moving the pointer leaves the channel itself where
    // it is. It must not be used once the device is gone.
    auto& reads = *channel;
    dravon = std::make_unique<ASyncDravon> (std::move (channel), async::MessageManagerNotifierBuilder());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return dravon->isConnected(); }, 5000));

    // The read's time-out is the time left of its wait, whole milliseconds rounded down: a
    // short read asks for at most the period, a quiet one for more.
    const auto isLong = [] (int timeoutMs) { return timeoutMs > ASyncDravon::periodMs; };
    // A mark of 0 searches the whole list. Any other value searches from its first occurrence, and
    // if it is not recorded yet the range is empty and the answer is false.
    const auto longReadAfter = [&reads, isLong] (int mark)
    {
        const auto entries = reads.get();
        const auto from = mark == 0 ? entries.begin() : std::find (entries.begin(), entries.end(), mark);
        return std::find_if (from, entries.end(), isLong) != entries.end();
    };

    // Nothing sent and nothing received: the loop waits on the unit in the longer reads.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return longReadAfter (0); }, 5000));

    // A message is traffic: the reads after it are short again.
    post (new Marking (reads), 1000, "marking");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! finished.empty(); }, 5000));
    // Gives the entry right after the mark, or 0 as long as no read has followed it.
    const auto afterMark = [&reads]
    {
        const auto entries = reads.get();
        const auto mark = std::find (entries.begin(), entries.end(), RecordingChannel::processedMark);
        return mark != entries.end() && mark + 1 != entries.end() ? *(mark + 1) : 0;
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return afterMark() != 0; }, 5000));
    EXPECT_FALSE (isLong (afterMark())) << afterMark();
    EXPECT_GT (afterMark(), 0);

    // Quiet again, the unit still hands over a report it sends during a long read.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return longReadAfter (RecordingChannel::processedMark); }, 5000));
    // Taken just before the report is queued, so the wait below is for exactly one more
    // acknowledgement.
    const auto acknowledged = unit->getAcknowledgementCount();
    unit->queueReport ({ 4, 2 });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return unit->getAcknowledgementCount() == acknowledged + 1; }, 5000));
}

TEST_F (Device, IdleUnitsNeitherWriteNorRead)
{
    connect ("lunet");
    // Put to rest from the communication thread, as a message waiting for a restart does: once
    // the send returns, the thread has seen the mark.
    struct GoIdle : OutgoingMessage
    {
        int process (Dravon& device, int) override
        {
            device.setIdleState (true);
            return Done;
        }
    } goIdle;
    // send() returns only after process() has run, so the local message may live on the stack and
    // the idle state is set by then.
    dravon->send (&goIdle, 1000);
    ASSERT_FALSE (goIdle.isFailed());
    EXPECT_TRUE (dravon->isIdle());
    // Forgets what connecting wrote, so that the count checked below starts from zero.
    unit->clearWrittenReports();
    unit->queueReport ({ 4, 2 });
    dravon->post (1000, new EndOfBatchCommand());
    // An absence cannot be waited for, so the loop gets a fixed 60 ms in which a device that was
    // not at rest could write the command or read the report.
    testsupport::runMessageLoopFor (60);
    EXPECT_EQ (unit->getWrittenCount(), 0u);
    EXPECT_EQ (unit->getQueuedCount(), 1u);

    dravon->setIdleState (false);
    // Leaving the idle state lets the held work through; a single write reaching the unit is
    // enough to show it.
    ASSERT_TRUE (unit->waitForWrittenCount (1, 5000));
}

TEST_F (Device, ReidentificationAfterAnExpectedDisconnectionNotifiesReconnection)
{
    connect ("lunet");
    int reconnections = 0;
    common::ObserverFunction<Dravon::ReconnectedEvent> observer (dravon->getReconnectedSubject(), [&] (const Dravon::ReconnectedEvent&) { ++reconnections; });
    // The identity changes while a disconnection is allowed for; ending that allowance below makes
    // the device identify the unit again.
    dravon->setDisconnectionCanOccur (true, 0);
    auto identity = unit->getIdentity();
    identity.firmwareMinor = 30;
    unit->setIdentity (identity);
    dravon->setDisconnectionCanOccur (false, 3000);
    // Read straight after the call, before the message loop has run: the new description is
    // already in place, while the notification still has to be delivered. The minor number 30 set
    // above gives 4.30.0.
    EXPECT_EQ (dravon->getHardwareDescription().firmwareVersion, common::VersionNumber (4, 30, 0));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return reconnections == 1; }, 5000));
}

TEST_F (Device, DestroyingTheDeviceWithWorkQueuedFailsNothingToObservers)
{
    connect ("pivar");
    // Five messages of 50 ms each need at least 250 ms, so there is still work queued when the
    // device is destroyed right after.
    for (int i = 0; i < 5; ++i)
        post (new Slow (processed, "queued", 50), 1000, "queued");
    dravon.reset();
    testsupport::drainMessageQueue();
    EXPECT_TRUE (finished.empty());
}

TEST_F (Device, ClosingTheDeviceEndsAWaitingMessageWithinASecondAndTellsNoOne)
{
    // Holds a factory and not a message, so that each message is created only when its own case
    // posts it.
    struct Case { const char* what; std::function<OutgoingMessage*()> make; };
    const Case cases[] = {
        { "a query the unit never answers", [] { return new IdentificationQuery(); } },
        { "an impulse-response transfer waiting for its go",
          [] { return new SendAudioDataCommand (juce::MemoryBlock (400, true), 0, 1, 3, userIRFile); } },
        { "a restart waiting for a unit that never comes back", [] { return new RebootableCommand<3>(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connect ("lunet");
        // Silenced only after connect(), which needs the unit's answers to identify it.
        unit->setSilent (true);
        unit->getFirmwareReceiver().setNeverComesBack (true);
        // Taken after connecting, so that the wait below sees a write made since then and not one
        // from the identification.
        const auto written = unit->getWrittenCount();
        post (c.make(), 20000, "waiting");
        // Waits behind the first message and must be neither processed nor reported when the
        // device closes.
        post (new Slow (processed, "queued"), 20000, "queued");
        ASSERT_TRUE (unit->waitForWrittenCount (written + 1, 5000)) << "the message is under way";

        // Captures from here on, so the check below covers the log lines of the close.
        LogCapture log;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        dravon.reset();
        // Far below the message's own 20 s: a close that waited it out fails, a slow machine not.
        // The loop's own one-second bound is checked by the log line below.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
        testsupport::drainMessageQueue();
        EXPECT_TRUE (finished.empty()) << "no observer hears from a closed unit";
        EXPECT_TRUE (processed.get().empty());
        EXPECT_TRUE (log.matching (common::Logger::Error, "Fail to stop communication loop").empty());
        // Drops the observers of this case's messages before the next case connects again and
        // posts its own.
        observers.clear();
    }
}

TEST_F (Device, AQueryStillGetsItsReplyWhenAnUnsolicitedSpeakerNameComesFirst)
{
    connect ("lunet", {}, 4, 22);  // 4.13 and later: a speaker name may have continuations
    std::vector<juce::String> names;
    common::ObserverFunction<Dravon::IncomingMessageEvent> observer (dravon->getIncomingMessageSubject(), [&] (const Dravon::IncomingMessageEvent& e) {
        if (auto* speaker = dynamic_cast<SpeakerNameChangedMessage*> (e.get()))
            names.push_back (speaker->getResult()->name);
    });

    // The text goes in at byte 3, behind the three header bytes, so a full name of 58 characters
    // fills bytes 3 to 60. The report has to be long enough for it, as std::copy does not check.
    const auto nameReport = [] (const std::string& text) {
        auto r = dravonsim::makeReport ({ 4, 15, 0 });
        std::copy (text.begin(), text.end(), r.begin() + 3);
        return r;
    };
    // Has one header byte more than the name report, so its text starts at byte 4.
    const auto pathReport = [] (const std::string& text) {
        auto r = dravonsim::makeReport ({ 4, 49, 0, 0 });
        std::copy (text.begin(), text.end(), r.begin() + 4);
        return r;
    };
    const std::string full (58, 'a');

    struct Case { std::vector<dravonsim::Report> first; const char* name; };
    const Case cases[] = {
        { { nameReport ("Amp.wav") }, "Amp.wav" },  // no continuation comes: the reply is next
        { { nameReport (full), pathReport ("tail.wav") }, "tail.wav" },  // one of three, then the reply
        { { nameReport (full), pathReport ("b"), pathReport (""), pathReport ("") }, "b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        names.clear();
        // These reports come out ahead of the answer to the query sent next, so the device meets
        // the speaker name while it waits for its reply.
        unit->injectBeforeNextAnswer (c.first);
        IdentificationQuery query;
        dravon->send (&query, 2000);
        EXPECT_FALSE (query.isFailed()) << query.getErrorMessage();
        ASSERT_NE (query.getResult(), nullptr);
        EXPECT_EQ (query.getResult()->type, 3);

        // The query is already answered here; the name still needs the message loop to reach the
        // observer.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! names.empty(); }, 5000));
        // With continuations the parts are joined into one name: 58 letters and "tail.wav" make 66
        // characters, and 58 with "b" and two empty parts make 59. A lone report gives just its
        // own text.
        const juce::String expected = c.first.size() > 1 ? juce::String (full) + c.name : juce::String (c.name);
        EXPECT_EQ (names, std::vector<juce::String> { expected });
    }
}
