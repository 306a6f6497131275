/*
 * Exercises the message layer on the in-memory channel: how a report's first two bytes select an
 * incoming message, how a command becomes one frame, and how a query waits, acknowledges, delivers
 * and fails. The fixture tests queue reports, call process() and compare its result with what was
 * written and delivered. A query writes its command on the first call and may return Pending after
 * a single report, so several tests call it repeatedly on the same object. Delivery relies on a
 * test message type that is registered with the shared factory during static initialisation.
 */
#include "ProtocolFixtures.h"

using namespace dravon;
using namespace dravon::protocol;
using dravontest::MemoryChannel;
using dravontest::reportOf;
using dravontest::TestDravon;

namespace
{
constexpr juce::uint8 testMode = 200;       // registered below in the incoming-message factory
constexpr juce::uint8 unknownMode = 201;    // registered nowhere

struct TestIncoming : TypedIncomingMessage<testMode>
{
    // Copies the report, so its content can be compared after delivery.
    void processMessage (Dravon&, const Report& report) override { seen = report; }
    Report seen {};
};

struct RegisterTestIncoming
{
    RegisterTestIncoming() { IncomingMessageFactory::instance().registerBuilderClass<TestIncoming> (IncomingMessageIdentifier::forMode (testMode)); }
};
// Exists for its constructor, which performs the registration before the tests use the factory.
const RegisterTestIncoming registerTestIncoming;

// T is the command byte, which follows the leading 4: PlainCommand<101> with extra { 7 } writes 4,
// 101, 7.
template <CommandType T>
struct PlainCommand : Command<T>
{
    std::vector<juce::uint8> extra;
    // The frame already holds its leading bytes, so an override has to append and leave them
    // alone.
    void getCommandExtraData (std::vector<juce::uint8>& frame) override { frame.insert (frame.end(), extra.begin(), extra.end()); }
};

/** Waits for mode-3 replies; done after `needed` of them. */
struct NamesQuery : QueryCommand<9, 3>
{
    int needed = 1;
    std::vector<int> slots;
    int processResponse (Dravon&, const Report& reply) override
    {
        // Each reply counts, even one that repeats a slot; the slot is the reply's second byte.
        slots.push_back (reply[1]);
        return (int) slots.size() >= needed ? Done : Pending;
    }
};

// The reply must have mode 4 and a second byte of exactly 13, as both ends of the range are 13. A
// { 4, 14 } report therefore does not finish the query.
struct EndOfBatch : QueryCommandRange<14, 4, 13, 13>
{
    int processResponse (Dravon&, const Report&) override { return Done; }
};

// A mode message has no command byte, so its data follow the mode directly: 1, 42, 99 for a preset
// count of 42.
struct SetValue : ModeOutgoingMessage<1>
{
    void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) override
    {
        frame.push_back ((juce::uint8) dravon.getHardwareDescription().presetCount);
        frame.push_back (99);
    }
};

struct ReportProtocol : ::testing::Test
{
    // Declared before the unit because the unit is constructed from it and must be destroyed
    // first.
    MemoryChannel channel;
    TestDravon unit { channel };
};
} // namespace

TEST (IncomingMessageIdentifier, ReportsFindThePatternTheyMatch)
{
    struct Tag;
    using Factory = common::FactoryOfRaw<IncomingMessageIdentifier, IncomingMessage, Tag>;
    // A local factory, so registrations made elsewhere affect neither its size nor the lookups
    // below.
    Factory factory;
    // A mode pattern ignores the second byte, while a range pattern needs it within inclusive
    // bounds. So { 3, 250 } finds pattern 8, but { 9, 4 } finds none.
    const std::vector<IncomingMessageIdentifier> patterns {
        IncomingMessageIdentifier::forMode (5),         IncomingMessageIdentifier::forMode (1),
        IncomingMessageIdentifier::forRange (9, 3, 3),  IncomingMessageIdentifier::forRange (4, 2, 2),
        IncomingMessageIdentifier::forRange (4, 15, 15), IncomingMessageIdentifier::forRange (4, 120, 120),
        IncomingMessageIdentifier::forRange (4, 101, 101), IncomingMessageIdentifier::forRange (4, 29, 29),
        IncomingMessageIdentifier::forMode (3),
    };
    for (const auto& p : patterns)
        ASSERT_TRUE (factory.registerBuilderClass<TestIncoming> (p));
    EXPECT_EQ (factory.size(), patterns.size());
    EXPECT_FALSE (factory.registerBuilderClass<TestIncoming> (IncomingMessageIdentifier::forMode (5))) << "first builder stays";

    struct Case { Report report; int pattern; };  // index into patterns, -1 for none
    const Case cases[] = {
        { reportOf ({ 9, 3 }), 2 },   { reportOf ({ 9, 2 }), -1 },  { reportOf ({ 9, 4 }), -1 },
        { reportOf ({ 4, 2 }), 3 },   { reportOf ({ 4, 3 }), -1 },  { reportOf ({ 4, 15 }), 4 },
        { reportOf ({ 4, 120 }), 5 }, { reportOf ({ 4, 101 }), 6 }, { reportOf ({ 4, 29 }), 7 },
        { reportOf ({ 4, 13 }), -1 }, { reportOf ({ 3, 0 }), 8 },   { reportOf ({ 3, 250 }), 8 },
        { reportOf ({ 5, 77 }), 0 },  { reportOf ({ 1, 0 }), 1 },   { reportOf ({ 2, 1 }), -1 },
        { reportOf ({ 0x7E }), -1 },
    };
    for (const auto& c : cases)
    {
        const auto* found = factory.getBuilder (IncomingMessageIdentifier::forReport (c.report));
        // Every pattern builds the same type, so the builders are compared by address rather than
        // by what they create.
        const auto* expected = c.pattern < 0 ? nullptr : factory.getBuilder (patterns[(size_t) c.pattern]);
        EXPECT_EQ (found, expected) << "report [" << (int) c.report[0] << ", " << (int) c.report[1] << "]";
        if (c.pattern >= 0)
        {
            // Queries match replies through patterns directly, so matches() has to agree with the
            // factory lookup.
            EXPECT_TRUE (patterns[(size_t) c.pattern].matches (c.report));
        }
    }

    const auto endOfBatch = IncomingMessageIdentifier::forRange (4, 13, 13);
    EXPECT_FALSE (endOfBatch.matches (reportOf ({ 4, 14 })));
    EXPECT_TRUE (endOfBatch.matches (reportOf ({ 4, 13 })));
}

TEST_F (ReportProtocol, CommandsWriteOneZeroPaddedFrameAndWaitForNothing)
{
    PlainCommand<14> bare;
    EXPECT_EQ (bare.process (unit, 1000), Done);
    PlainCommand<101> select;
    select.extra = { 7 };
    EXPECT_EQ (select.process (unit, 1000), Done);
    SetValue value;
    // Set after the message was constructed: the frame is built during process() and picks up the
    // 42.
    unit.getHardwareDescription().presetCount = 42;
    EXPECT_EQ (value.process (unit, 1000), Done);

    ASSERT_EQ (channel.written.size(), 3u);
    EXPECT_EQ (channel.written[0], reportOf ({ 4, 14 })) << "62 zero bytes after the two";
    EXPECT_EQ (channel.written[1], reportOf ({ 4, 101, 7 }));
    EXPECT_EQ (channel.written[2], reportOf ({ 1, 42, 99 }));
    // Done is returned without a read, so a command does not wait for an acknowledgement.
    EXPECT_EQ (channel.reads, 0);
    EXPECT_FALSE (bare.isFailed());
}

TEST_F (ReportProtocol, CommandFailuresCarryTheChannelsTextAndOverlongFramesAreRefused)
{
    PlainCommand<14> onError;
    channel.onError = true;
    EXPECT_EQ (onError.process (unit, 1000), Failed);
    EXPECT_TRUE (onError.isFailed());
    EXPECT_EQ (onError.getErrorMessage(), "Device not connected");

    channel.onError = false;
    channel.failWrites = true;
    PlainCommand<14> writeFails;
    EXPECT_EQ (writeFails.process (unit, 1000), Failed);
    // A refused write reports the channel's text even though the channel is not on error, unlike a
    // query that gets no reply.
    EXPECT_EQ (writeFails.getErrorMessage(), "timed out");

    channel.failWrites = false;
    PlainCommand<15> overlong;
    // The leading 4 and the command byte take two bytes, so 63 more make 65, one over the 64 a
    // report holds.
    overlong.extra.assign (63, 1);  // 65 bytes in all
    EXPECT_EQ (overlong.process (unit, 1000), Failed);
    // The channel would cut a long frame and record it, so an empty list shows that the message
    // refused it before writing.
    EXPECT_TRUE (channel.written.empty());
}

TEST_F (ReportProtocol, AnUnsolicitedReportBeforeTheReplyIsDeliveredAndTheQueryResumes)
{
    unit.connected = true;
    channel.queue ({ testMode, 1, 2 });
    channel.queue ({ 3, 5, 0, 'A' });
    NamesQuery query;

    // This call writes the command, reads the unsolicited report, hands it to the unit and
    // returns. The reply is still queued for the next call.
    EXPECT_EQ (query.process (unit, 1000), Pending);
    ASSERT_EQ (unit.delivered.size(), 1u);
    EXPECT_EQ (dynamic_cast<TestIncoming&> (*unit.delivered[0]).seen, reportOf ({ testMode, 1, 2 }));
    EXPECT_EQ (channel.acknowledgements(), 1u) << "the known unsolicited report is acknowledged";

    EXPECT_EQ (query.process (unit, 1000), Done);
    EXPECT_EQ (query.slots, std::vector<int> { 5 });
    ASSERT_EQ (channel.written.size(), 3u);
    // Three writes in all: the command, the acknowledgement of the unsolicited report and that of
    // the reply. The second call does not repeat the command.
    EXPECT_EQ (channel.written[0], reportOf ({ 4, 9 })) << "the command is written once";
    EXPECT_EQ (channel.written[1], reportOf ({ 0x7E }));
    EXPECT_EQ (channel.written[2], reportOf ({ 0x7E }));
}

TEST_F (ReportProtocol, UnknownUnsolicitedReportsAreNeitherAcknowledgedNorDelivered)
{
    unit.connected = true;
    channel.queue ({ unknownMode, 1 });
    NamesQuery query;
    // The unknown report ends the call as Pending, so the query can still be resumed.
    EXPECT_EQ (query.process (unit, 1000), Pending);
    EXPECT_TRUE (unit.delivered.empty());
    EXPECT_EQ (channel.acknowledgements(), 0u);

    // The unit's own entry point, used here without a query, ignores an unknown mode in the same
    // way.
    unit.processIncomingMessage (reportOf ({ unknownMode }));
    EXPECT_TRUE (unit.delivered.empty());
    EXPECT_EQ (channel.acknowledgements(), 0u);
}

TEST_F (ReportProtocol, BeforeTheLoopRunsOtherReportsAreOnlyAcknowledged)
{
    channel.queue ({ testMode, 1 });
    channel.queue ({ 4, 14 });  // not the end-of-batch answer
    channel.queue ({ 4, 13 });
    EndOfBatch query;
    // With the unit not connected, one call reads past both foreign reports and reaches the
    // answer, instead of returning Pending after the first of them.
    EXPECT_EQ (query.process (unit, 1000), Done);
    EXPECT_TRUE (unit.delivered.empty());
    EXPECT_EQ (channel.acknowledgements(), 3u);
}

TEST_F (ReportProtocol, EachReplyOfAManyReplyQueryIsAcknowledged)
{
    channel.queue ({ 3, 0 });
    channel.queue ({ 3, 1 });
    channel.queue ({ 3, 2 });
    NamesQuery query;
    query.needed = 3;
    // Each call takes one reply, so three needed replies give Pending, Pending, Done.
    EXPECT_EQ (query.process (unit, 1000), Pending);
    EXPECT_EQ (query.process (unit, 1000), Pending);
    EXPECT_EQ (query.process (unit, 1000), Done);
    EXPECT_EQ (query.slots, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (channel.acknowledgements(), 3u);
}

TEST_F (ReportProtocol, NoReplyFailsUnlessADisconnectionIsExpected)
{
    NamesQuery query;
    EXPECT_EQ (query.process (unit, 30), Failed);
    EXPECT_EQ (query.getErrorMessage(), "Fail to get response: no reply within 30 ms")
        << "a channel that is not on error has no error text worth showing";

    unit.expectingDisconnection = true;
    NamesQuery rebooting;
    EXPECT_EQ (rebooting.process (unit, 30), Pending);
    EXPECT_FALSE (rebooting.isFailed());
    channel.onError = true;
    // The same query object is processed again, so an expected disconnection also covers a channel
    // that goes on error during the wait.
    EXPECT_EQ (rebooting.process (unit, 30), Pending) << "a channel in error while a reboot is expected";

    unit.expectingDisconnection = false;
    NamesQuery broken;
    Report reply {};
    // Calls the wait directly, because process() would first try to write the command and fail
    // there with the channel's plain text.
    EXPECT_EQ (broken.waitForResponse (unit, { IncomingMessageIdentifier::forMode (3) }, reply, 30), Failed);
    EXPECT_EQ (broken.getErrorMessage(), "Fail to get response: Device not connected") << "the channel's own error when it has one";
}

TEST_F (ReportProtocol, WaitingForNothingAndPolling)
{
    NamesQuery query;
    Report reply {};
    // An empty pattern list means there is nothing to wait for: the result is Reply at once and
    // the channel is not read.
    EXPECT_EQ (query.waitForResponse (unit, {}, reply, 1000), Reply);
    EXPECT_EQ (channel.reads, 0);

    const std::vector<IncomingMessageIdentifier> names { IncomingMessageIdentifier::forMode (3) };
    // A timeout of zero only polls, so an empty channel gives Pending here, where a real timeout
    // would give Failed.
    EXPECT_EQ (query.waitForResponse (unit, names, reply, 0), Pending) << "nothing to read";
    channel.queue ({ 3, 4 });
    EXPECT_EQ (query.waitForResponse (unit, names, reply, 0), Reply);
    EXPECT_EQ (reply, reportOf ({ 3, 4 }));
}

TEST_F (ReportProtocol, RunningToCompletionTimesOutOrFindsTheUnitGone)
{
    // A unit that chatters but never answers: each report makes the query return early.
    unit.connected = true;
    // Answers only the command. Without the 0x7E check, each acknowledgement would queue five more
    // reports and the chatter would never end.
    channel.onWrite = [this] (const Report& r) { if (r[0] != 0x7E) for (int i = 0; i < 5; ++i) channel.queue ({ testMode, (juce::uint8) i }); };
    unit.expectingDisconnection = true;  // waits stay pending instead of failing
    NamesQuery chattering;
    // The 40 ms limit the whole run, not one call. The command is written once and brings five
    // reports; after those the query stays Pending until the limit expires.
    processToCompletion (unit, chattering, 40);
    EXPECT_EQ (chattering.getErrorMessage(), "Timeout");
    EXPECT_EQ (unit.delivered.size(), 5u);

    unit.expectingDisconnection = false;
    channel.onWrite = nullptr;
    // Cleared so that the final check sees only what the second query writes.
    channel.written.clear();
    channel.onError = true;
    NamesQuery gone;
    // The unit still counts as connected; the channel's error ends the run before the query is
    // processed, so its command is not written.
    processToCompletion (unit, gone, 1000);
    EXPECT_EQ (gone.getErrorMessage(), "Not connected");
    EXPECT_TRUE (channel.written.empty()) << "never processed";
}
