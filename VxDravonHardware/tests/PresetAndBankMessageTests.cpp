/*
 * Checks the frames that bank, preset, parameter and speaker-name messages write, and the results
 * they build from replies. A test describes the unit by type and firmware, supplies replies up
 * front or through a write hook, runs messages to their end and compares the recorded writes and
 * results. The description has to come first, because frame layout, the number of names and the
 * splitting of long names depend on it. The recorded writes accumulate across runs, so tests clear
 * them before counting again.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/BankMessages.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/PresetMessages.h>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::MemoryChannel;
using dravontest::reportOf;
using dravontest::TestDravon;
namespace sym = dravon::symbolic;

namespace
{
struct Messages : ::testing::Test
{
    // May be called again within a test; messages run afterwards follow the new type and firmware.
    void describe (int type, int major, int minor, int release = 0) { dravontest::describe (unit, type, major, minor, release); }

    int run (OutgoingMessage& message, int timeoutMs = 200) { return dravontest::runToEnd (message, unit, timeoutMs, 1000); }

    // Leaves out the host's 0x7E acknowledgements, which channel.written does contain.
    std::vector<Report> frames() const { return channel.frames(); }

    MemoryChannel channel;
    TestDravon unit { channel };
};

// Builds one bank listing report: the block number sits in byte 2 and bytes 4 to 63 are 60 data
// bytes. A record longer than that continues in the next report with the same block number.
Report listing (int block, juce::uint8 fill)
{
    auto r = reportOf ({ 6, 0, (juce::uint8) block });
    for (size_t i = 4; i < 64; ++i)
        r[i] = fill;
    return r;
}

// Copies the text without its closing zero and without a bounds check, so start plus the text
// length must stay within the report.
void putText (Report& r, size_t start, const char* text)
{
    for (size_t i = 0; text[i] != 0; ++i)
        r[start + i] = (juce::uint8) text[i];
}
} // namespace

TEST_F (Messages, BankListingsAreCollectedSlotBySlot)
{
    describe (7, 4, 22);
    auto first = listing (5, 0);
    putText (first, 4 + 3, "  Tarnbeck   ");
    auto second = listing (5, ' ');
    // 84 - 60 = 24 data bytes into the second report, which is report byte 28.
    putText (second, 4 + 84 - 60, "A");  // block offset 84 lies in the second report
    channel.toRead = { first, second, listing (5, 0), reportOf ({ 4, 16 }) };
    CabinetBankQuery query;
    EXPECT_EQ (run (query), Done);
    EXPECT_EQ (channel.written.front(), reportOf ({ 4, 8, 0 }));
    ASSERT_NE (query.getResult(), nullptr);
    ASSERT_EQ (query.getResult()->size(), 1u);
    const auto& slot = query.getResult()->front();
    EXPECT_EQ (slot.slot, 5);
    EXPECT_EQ (slot.name, "TArnbeck");
    ASSERT_EQ (slot.texts.size(), 8);
    EXPECT_EQ (slot.texts[0], "A");
    // The three listing reports and the closing [4, 16] are acknowledged one by one.
    EXPECT_EQ (channel.acknowledgements(), 4u);

    channel.written.clear();
    // Entries follow runs of equal block numbers: 0, 0 | 1 | 0 gives three entries, not two.
    channel.toRead = { listing (0, 'a'), listing (0, 'a'), listing (1, 'b'), listing (0, 'c'), reportOf ({ 4, 16 }) };
    UserIRBankQuery irs (2);
    EXPECT_EQ (run (irs), Done);
    EXPECT_EQ (channel.written.front(), reportOf ({ 4, 8, 2 }));
    ASSERT_EQ (irs.getResult()->size(), 3u);
    EXPECT_EQ ((*irs.getResult())[0].slot, 0);
    // The name covers record bytes 3 to 60, 58 characters; the last of them is the first data byte
    // of the second report.
    EXPECT_EQ ((*irs.getResult())[0].name, juce::String::repeatedString ("a", 58));
    EXPECT_EQ ((*irs.getResult())[0].lengthCode, 'a');
    EXPECT_EQ ((*irs.getResult())[1].slot, 1);
    EXPECT_EQ ((*irs.getResult())[2].slot, 0) << "a block seen again is a second entry";

    channel.toRead = { reportOf ({ 4, 16 }) };
    // A bank that sends only the closing report still succeeds, with an empty list rather than a
    // null result.
    CabinetBankQuery empty;
    EXPECT_EQ (run (empty), Done);
    EXPECT_TRUE (empty.getResult()->empty());
}

TEST_F (Messages, AUserIRSlotRecordIsReadFromTheDataBytesOfItsReports)
{
    // Record bytes count from report byte 4: the name (record bytes 3 to 60) starts at report
    // byte 7, the studio (61 to 92) at byte 5 of the second report, the length code (93) at its
    // byte 37; a record whose byte 1 is 2 is of the early form, 20 ms long.
    describe (7, 4, 22);
    // Both cases send code 6. Format 3 reports it as it is, while format 2 gives length code 1
    // whatever the code byte says.
    struct Case { juce::uint8 format, code; int lengthCode; };
    for (const auto& c : { Case { 3, 6, 6 }, Case { 2, 6, 1 } })
    {
        auto first = listing (4, 0);
        first[4 + 1] = c.format;
        // The leading spaces are stored in the record but trimmed from the result.
        putText (first, 4 + 3, "  HALL");
        first[4 + 2] = 'X';  // record byte 2 is no part of the name
        auto second = listing (4, 0);
        putText (second, 4 + 61 - 60, "Studio 9");
        second[4 + 93 - 60] = c.code;
        channel.toRead = { first, second, reportOf ({ 4, 16 }) };
        UserIRBankQuery query (1);
        ASSERT_EQ (run (query), Done);
        ASSERT_EQ (query.getResult()->size(), 1u);
        const auto& slot = query.getResult()->front();
        EXPECT_EQ (slot.slot, 4);
        EXPECT_EQ (slot.name, "HALL");
        EXPECT_EQ (slot.studioId, "Studio 9");
        EXPECT_EQ (slot.lengthCode, c.lengthCode);
    }
}

TEST_F (Messages, ClearingSlotsGoesFromTheHighestDownWithOneExchangeEach)
{
    describe (7, 4, 22);
    // Only frames starting with 4 are answered. The host's own 0x7E acknowledgements pass through
    // the same hook, and replying to them would queue answers nobody asked for.
    channel.onWrite = [this] (const Report& r) { if (r[0] == 4) channel.queue ({ 4, 13 }); };
    common::DefaultProgressBarProvider::NullProgressBar bar;
    // The slots are given unsorted on purpose: 7, 2, 11 must be written as 11, 7, 2.
    ClearBankCommand clear (0, { 7, 2, 11 }, &bar);
    EXPECT_EQ (run (clear), Done);
    // Each clear is followed by the acknowledgement of its [4, 13] reply before the next slot is
    // written.
    const std::vector<Report> expected { reportOf ({ 4, 108, 11, 0 }), reportOf ({ 0x7E }), reportOf ({ 4, 108, 7, 0 }),
                                         reportOf ({ 0x7E }), reportOf ({ 4, 108, 2, 0 }), reportOf ({ 0x7E }) };
    EXPECT_EQ (channel.written, expected);
    // The bar advances one step per slot.
    EXPECT_EQ (bar.getMaximum(), 3);
    EXPECT_EQ (bar.getCurrentStep(), 3);

    channel.written.clear();
    ClearBankCommand nothing (0, {});
    EXPECT_EQ (run (nothing), Done);
    ClearPresetsCommand noPresets ({});
    EXPECT_EQ (run (noPresets), Done);
    MovePresetsCommand noMoves ({}, {});
    EXPECT_EQ (run (noMoves), Done);
    EXPECT_TRUE (channel.written.empty()) << "empty lists write nothing";
}

TEST_F (Messages, ResetAndMoveEndWithOneEndOfBatch)
{
    describe (3, 4, 22);
    // The closing [4, 14] also starts with 4, so it gets a reply too; two resets and the closing
    // frame make three acknowledgements.
    channel.onWrite = [this] (const Report& r) { if (r[0] == 4) channel.queue ({ 4, 13 }); };
    ClearPresetsCommand reset ({ 3, 7 });
    EXPECT_EQ (run (reset), Done);
    EXPECT_EQ (frames(), (std::vector<Report> { reportOf ({ 4, 105, 3 }), reportOf ({ 4, 105, 7 }), reportOf ({ 4, 14 }) }));
    EXPECT_EQ (channel.acknowledgements(), 3u);

    channel.written.clear();
    // The two lists are read in parallel: entry 0 of each, 2 and 9, share one frame.
    MovePresetsCommand move ({ 2 }, { 9 });
    EXPECT_EQ (run (move), Done);
    EXPECT_EQ (frames(), (std::vector<Report> { reportOf ({ 4, 104, 2, 9 }), reportOf ({ 4, 14 }) }));
}

TEST_F (Messages, PresetNameQueriesEndWhereTheFamilyAndFirmwareSay)
{
    // The field asked is the count byte of the request and last is the highest slot kept. The two
    // can differ: type 3 asks for 129 on both firmwares, but keeps slots 0 to 128 on major 4 and 0
    // to 127 on major 3.
    struct Case { int type, major; int asked; int last; };
    for (const auto& c : { Case { 3, 4, 129, 128 }, Case { 3, 3, 129, 127 }, Case { 6, 4, 101, 99 }, Case { 14, 4, 4, 3 } })
    {
        describe (c.type, c.major, 22);
        channel.written.clear();
        channel.toRead.clear();
        // Queues one reply more than the query should take, so the query has to stop by itself and
        // not because replies run out. With last = 3, slots 0 to 4 are queued. The kind byte
        // cycles through 0 to 4 to include one value above 3.
        for (int slot = 0; slot <= c.last + 1; ++slot)
            channel.queue ({ 3, (juce::uint8) slot, (juce::uint8) (slot % 5), 'P', (juce::uint8) ('0' + slot % 10) });
        PresetNamesQuery names;
        EXPECT_EQ (run (names), Done);
        EXPECT_EQ (channel.written.front(), reportOf ({ 4, 9, (juce::uint8) c.asked })) << c.type;
        ASSERT_NE (names.getResult(), nullptr);
        EXPECT_EQ ((int) names.getResult()->size(), c.last + 1) << c.type << " " << c.major;
        // Type 14 yields just four names, so slot 4 does not exist there.
        if (names.getResult()->size() > 4)
        {
            EXPECT_EQ (names.getResult()->at (4).mode, 3) << "kinds above 3 read as 3";
        }
        EXPECT_EQ (names.getResult()->at (1).name, "P1");
    }

    describe (7, 4, 22);
    channel.toRead.clear();
    auto star = reportOf ({ 3, 128, 0 });
    // Fills 37 name bytes, 3 to 39, of which the result keeps 32.
    for (size_t i = 3; i < 40; ++i)
        star[i] = 'S';
    // A single Latin-1 byte, which must become one character and not be taken for the start of a
    // UTF-8 sequence.
    star[3] = 0xE9;
    channel.toRead = { star };
    StarPresetQuery starQuery;
    EXPECT_EQ (run (starQuery), Done);
    ASSERT_NE (starQuery.getResult(), nullptr);
    EXPECT_EQ (starQuery.getResult()->length(), 32);
    EXPECT_EQ ((int) (*starQuery.getResult())[0], 0xE9);

    // The reply for slot 128 is passed over because the command waits for slot 5. In the matching
    // reply the name ends at the zero, so the X is dropped.
    channel.toRead = { reportOf ({ 3, 128, 0, 'S' }), reportOf ({ 3, 5, 1, 'M', 'I', 'N', 'E', 0, 'X' }) };
    SavePresetCommand save (5);
    EXPECT_EQ (run (save), Done);
    EXPECT_EQ (*save.getResult(), "MINE");
}

TEST_F (Messages, ParameterNameAndFullPresetFrames)
{
    describe (6, 4, 22);
    // On type 6 the second instance lies 67 positions after the first, so 3 becomes 70. The value
    // is cut to its low byte: 300 & 0xff = 44.
    SetParameterCommand gain (sym::PARAM_SIMUAMP_GAIN, 300, 1);
    EXPECT_EQ (run (gain), Done);
    EXPECT_EQ (channel.written.back(), reportOf ({ 1, 3 + 67, 300 & 0xff }));
    // This parameter has no position on the unit, so the command fails before writing.
    SetParameterCommand missing (sym::PARAM_REVERB_SIZE, 1);
    EXPECT_EQ (run (missing), Failed);
    EXPECT_EQ (channel.written.size(), 1u) << "an unknown parameter is never sent";

    describe (3, 4, 22);
    // The same symbolic parameter sits at position 2 here, not 3 as on type 6.
    SetParameterCommand other (sym::PARAM_SIMUAMP_GAIN, 9, 1);
    run (other);
    EXPECT_EQ (channel.written.back(), reportOf ({ 1, 2, 9 })) << "other units ignore the instance";

    channel.written.clear();
    // The name goes out in Latin-1: è is the one byte 0xE8, and the euro sign, which Latin-1
    // lacks, turns into a question mark.
    SetPresetNameCommand name (juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me \xe2\x82\xac")), 7);
    run (name);
    EXPECT_EQ (channel.written.back(), reportOf ({ 3, 7, 'C', 'r', 0xE8, 'm', 'e', ' ', '?', 0 }));
    SetPresetNameCommand longName (juce::String::repeatedString ("N", 40), 1);
    run (longName);
    auto expected = reportOf ({ 3, 1 });
    for (size_t i = 2; i < 34; ++i)
        expected[i] = 'N';
    EXPECT_EQ (channel.written.back(), expected) << "32 bytes then the zero";
    SetPresetNameCommand emptyName ("", 4);
    run (emptyName);
    EXPECT_EQ (channel.written.back(), reportOf ({ 3, 4, 0 }));

    // The field reports counts the frames for both instances together. The numbered form sends 2 ×
    // 3 = 6 reports with a report number in byte 3 and values from byte 4. The short form sends
    // only the first instance in 3 reports, with values starting at byte 3. Type 3 changes form
    // between 4.21.9 and 4.22.0.
    struct Case { int type, major, minor, release; size_t reports; bool numbered; };
    for (const auto& c : { Case { 6, 4, 10, 0, 6, true }, Case { 3, 4, 21, 9, 3, false }, Case { 3, 4, 22, 0, 6, true } })
    {
        describe (c.type, c.major, c.minor, c.release);
        channel.written.clear();
        // 130 values split into 60 + 60 + 10. The second instance starts at 200, so its reports
        // can't be mistaken for those of the first.
        std::vector<std::vector<int>> values (2, std::vector<int> (130));
        for (int i = 0; i < 130; ++i)
            values[0][(size_t) i] = i, values[1][(size_t) i] = 200 + i % 50;
        SetFullPresetCommand full (values, 12);
        EXPECT_EQ (full.getReportsPerInstance(), 3);
        EXPECT_EQ (run (full), Done);
        ASSERT_EQ (channel.written.size(), c.reports) << c.type << " " << c.minor;
        const auto& first = channel.written[0];
        EXPECT_EQ (first[1], 12);
        EXPECT_EQ (first[2], 0);
        if (c.numbered)
        {
            EXPECT_EQ (first[3], 1);
            EXPECT_EQ (channel.written[2][3], 3);
            // The third report holds values 120 to 129 in bytes 4 to 13.
            EXPECT_EQ (channel.written[2][4 + 9], 129);
            EXPECT_EQ (channel.written[2][4 + 10], 0) << "10 values in the last report";
            EXPECT_EQ (channel.written[3][2], 1);
            EXPECT_EQ (channel.written[3][4], 200);
        }
        else
        {
            EXPECT_EQ (first[3], 0);
            // The second short report begins with value number 60, directly at byte 3.
            EXPECT_EQ (channel.written[1][3], 60);
        }
    }
    // An instance without values still takes one report, whereas an empty outer list has no
    // instances at all.
    EXPECT_EQ (SetFullPresetCommand ({ {} }, 0).getReportsPerInstance(), 1);
    EXPECT_EQ (SetFullPresetCommand ({}, 0).getInstanceCount(), 0);
}

TEST_F (Messages, SpeakerNamesAreSplitIntoPartsOfFiftyEightCharacters)
{
    describe (3, 4, 13);
    const auto name = juce::String::repeatedString ("x", 130);
    CompositeMessage composite;
    // The helper only appends messages to the composite, using the unit to decide how many are
    // needed; nothing is written until the composite runs.
    SpeakerNameCommandHelper().buildSpeakerNameCommand (composite, name, 4, 1, unit);
    EXPECT_EQ (run (composite), Done);
    // 130 characters become 58 in the [4, 15] name frame, 58 in path part 1 and 14 in path part 2.
    ASSERT_EQ (channel.written.size(), 3u);
    EXPECT_EQ (channel.written[0][1], 15);
    EXPECT_EQ (channel.written[1], [] { auto r = reportOf ({ 4, 49, 4, 1, 1 }); for (size_t i = 5; i < 63; ++i) r[i] = 'x'; return r; }());
    EXPECT_EQ (channel.written[2][4], 2);
    EXPECT_EQ (channel.written[2][5 + 13], 'x');
    EXPECT_EQ (channel.written[2][5 + 14], 0) << "14 characters in part 2";

    // Neither unit takes path parts: type 6 despite its newer firmware, and type 3 because 4.12.99
    // is still below 4.13. The long name then makes a single message.
    for (const auto& c : { std::make_pair (6, 22), std::make_pair (3, 12) })
    {
        describe (c.first, 4, c.second, c.second == 12 ? 99 : 0);
        CompositeMessage one;
        SpeakerNameCommandHelper().buildSpeakerNameCommand (one, name, 4, 1, unit);
        EXPECT_EQ (one.getPendingCount(), 1u) << c.first;
    }
    describe (3, 4, 22);
    CompositeMessage exact;
    SpeakerNameCommandHelper().buildSpeakerNameCommand (exact, juce::String::repeatedString ("y", 58), 0, 0, unit);
    EXPECT_EQ (exact.getPendingCount(), 1u) << "58 characters make no path part";

    channel.written.clear();
    SetPresetSpeakerNameCommand shortName ("0123456789", 4, 1);
    run (shortName);
    EXPECT_EQ (channel.written.back(), reportOf ({ 4, 15, 4, 1, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' }));
    // A slot of -1 selects the older frame without slot and speaker bytes, so the text starts at
    // byte 2 instead of 4.
    SetPresetSpeakerNameCommand legacy ("ab", -1, 0);
    run (legacy);
    EXPECT_EQ (channel.written.back(), reportOf ({ 4, 15, 'a', 'b' }));

    // 57 ASCII characters and an é: the two-byte character does not fit and is not cut.
    SetPresetSpeakerNameCommand wide (juce::String::repeatedString ("z", 57) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 0, 0);
    run (wide);
    EXPECT_EQ (channel.written.back()[4 + 56], 'z');
    EXPECT_EQ (channel.written.back()[4 + 57], 0);
}

TEST_F (Messages, SpeakerFileNamesAreReadFromANameAndThreePathReplies)
{
    describe (3, 4, 22);
    auto full = reportOf ({ 4, 15, 0 });
    for (size_t i = 3; i < 61; ++i)
        full[i] = 'n';
    auto path = reportOf ({ 4, 49 });
    for (size_t i = 4; i < 24; ++i)
        path[i] = 'p';
    // 58 characters from the name reply and 20 from the first path reply make 78; the two empty
    // path replies add nothing.
    channel.toRead = { full, path, reportOf ({ 4, 49 }), reportOf ({ 4, 49 }) };
    SpeakerFilenameQuery query (1);
    EXPECT_EQ (run (query), Done);
    EXPECT_EQ (channel.written.front(), reportOf ({ 4, 52 }));
    EXPECT_EQ (query.getResult()->length(), 78);

    // The zero ends the name after bytes 3 to 22, 20 characters. A name that doesn't fill its 58
    // bytes is complete, so the path replies are not appended.
    full[23] = 0;
    channel.toRead = { full, path, path, path };
    SpeakerFilenameQuery shorter (0);
    EXPECT_EQ (run (shorter), Done);
    EXPECT_EQ (*shorter.getResult(), juce::String::repeatedString ("n", 20));

    // Below 4.13 the query writes nothing and ends as Done with an empty name, so callers get a
    // result and not a failure.
    describe (3, 4, 12, 99);
    channel.written.clear();
    SpeakerFilenameQuery old (0);
    EXPECT_EQ (run (old), Done);
    EXPECT_TRUE (channel.written.empty());
    EXPECT_TRUE (old.getResult()->isEmpty());
}

TEST_F (Messages, ACompositeStopsAtItsFirstFailure)
{
    describe (3, 4, 22);
    // The identifier makes the composite wait for a [4, 13] reply after its own messages. None is
    // queued here, as the failure in the second message ends the run before that wait.
    CompositeMessage composite ({ IncomingMessageIdentifier::forRange (4, 13, 13) });
    composite.append (std::make_unique<SetPresetNameCommand> ("ONE", 1));
    composite.append (std::make_unique<SetParameterCommand> (sym::PARAM_REVERB_SIZE, 1));  // not on this unit
    composite.append (std::make_unique<SetPresetNameCommand> ("THREE", 3));
    EXPECT_EQ (run (composite), Failed);
    // The composite passes on the text of the message that failed.
    EXPECT_EQ (composite.getErrorMessage(), "Unknown parameter PARAM_REVERB_SIZE");
    EXPECT_EQ (channel.written.size(), 1u);

    CompositeMessage waits ({ IncomingMessageIdentifier::forRange (4, 13, 13) });
    waits.append (std::make_unique<SetPresetNameCommand> ("ONE", 1));
    // Satisfies the composite's final wait; the reply is acknowledged once.
    channel.queue ({ 4, 13 });
    EXPECT_EQ (run (waits), Done);
    EXPECT_EQ (channel.acknowledgements(), 1u);
}
