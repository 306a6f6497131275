/*
 * Checks how the queries for parameters, presets and setup pick their wire form from unit type and
 * firmware, and how they assemble many reports into one result. Each test describes the unit
 * first, because the dictionaries and the choice of form depend on the description, then queues
 * replies and runs the query until it is no longer Pending. Reports left in the queue show whether
 * a query stopped at the right one. Type 6 uses the Orvel form, type 3 changes from the legacy to
 * the unified form at firmware 4.23, and type 4 with 3.32 covers generation 3.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/CompareSaveCommand.h>
#include <VxDravonHardware/QueryMessages.h>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::MemoryChannel;
using dravontest::reportOf;
using dravontest::TestDravon;
namespace sym = dravon::symbolic;

namespace
{
struct Queries : ::testing::Test
{
    void describe (int type, int major, int minor, int release = 0) { dravontest::describe (unit, type, major, minor, release); }

    // Allows 50 ms for each call and 2000 calls in all, so a query that never completes comes back
    // as Pending.
    int run (OutgoingMessage& message, int timeoutMs = 50) { return dravontest::runToEnd (message, unit, timeoutMs, 2000); }

    std::vector<Report> frames() const { return channel.frames(); }

    // Dereferences the description, so describe() has to come first. Do not keep the reference
    // across another describe(), which replaces the description.
    const ParameterDictionary& parameters() const { return *unit.getHardwareDescription().parameterDictionary; }
    const SetupDictionary& setups() const { return *unit.getHardwareDescription().setupDictionary; }
    int parameterCount() const { return parameters().getNameCount(); }

    /** Value reports [2, 0, instance, chunk, values] covering every parameter of an instance;
        the value of device index i is (i + base) & 0xFF. */
    void queueChunks (int instance, int base)
    {
        // Chunks are numbered from 1 and carry 60 values each, so 61 parameters need two: 0 and 60
        // are below 61, 120 is not.
        for (int chunk = 1; (chunk - 1) * 60 < parameterCount(); ++chunk)
        {
            auto r = reportOf ({ 2, 0, (juce::uint8) instance, (juce::uint8) chunk });
            for (int k = 0; k < 60; ++k)
                r[(size_t) (4 + k)] = (juce::uint8) ((chunk - 1) * 60 + k + base);
            channel.toRead.push_back (r);
        }
    }

    MemoryChannel channel;
    TestDravon unit { channel };
};

int valueOf (const std::map<sym::ParameterIndex, int>& map, const ParameterDictionary& d, int deviceIndex)
{
    // The index must be known to the dictionary; at() throws if the query did not store a value
    // for it.
    return map.at (*d.symbolicOf (deviceIndex));
}
} // namespace

TEST_F (Queries, TheParameterQueryStrategyFollowsFamilyAndFirmware)
{
    struct Case { int type, major, minor, release; std::vector<juce::uint8> firstFrame; };
    // Release 4.22.99 is the last step below the change and 4.23.0 the first one with it, so the
    // comparison has to use the whole version.
    const Case cases[] = {
        { 6, 4, 30, 0, { 4, 10 } },
        { 3, 4, 22, 99, { 4, 10 } },
        { 3, 4, 23, 0, { 4, 107 } },
        { 3, 3, 5, 0, { 4, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.major) + "." + juce::String (c.minor) + "." + juce::String (c.release));
        // Frames of the previous case would otherwise be taken for the first frame of this one.
        channel.written.clear();
        describe (c.type, c.major, c.minor, c.release);
        ParametersQuery query;
        // No reply is queued; a single short call is enough to get the first frame written, and
        // its result does not matter.
        query.process (unit, 1);
        ASSERT_FALSE (frames().empty());
        const auto first = frames().front();
        EXPECT_TRUE (std::equal (c.firstFrame.begin(), c.firstFrame.end(), first.begin()));
        if (c.firstFrame[1] == 107)
        {
            EXPECT_EQ (first[2], unit.getHardwareDescription().presetCount);  // the star preset
        }
    }
}

TEST_F (Queries, LegacyParametersKeepTheFirstValueAndEndWhenEveryParameterCame)
{
    describe (3, 4, 22, 99);
    const int n = parameterCount();
    ASSERT_GT (n, 3);
    const auto& names = parameters().getNamesWithIndices();
    std::vector<int> indices;
    for (const auto& entry : names)
        indices.push_back (entry.second);

    channel.queue ({ 1, (juce::uint8) indices[0], 11 });
    channel.queue ({ 1, (juce::uint8) indices[0], 99 });  // a repeat neither counts nor overwrites
    // Leaves out the last index. With the repeat, n reports are queued but they cover only n - 1
    // parameters, so a query that counted reports would finish too early.
    for (size_t i = 1; i + 1 < indices.size(); ++i)
        channel.queue ({ 1, (juce::uint8) indices[i], 5 });

    ParametersQuery query;
    int result = Pending;
    // Stops once the queue is empty, because a further call would wait in vain and fail the query.
    for (int calls = 0; calls < 2 * n && result == Pending && ! channel.toRead.empty(); ++calls)
        result = query.process (unit, 10);
    EXPECT_EQ (result, Pending);
    // The result stays null until the query is Done.
    EXPECT_EQ (query.getResult(), nullptr);

    channel.queue ({ 1, (juce::uint8) indices.back(), 7 });
    channel.queue ({ 1, 0, 0 });  // must stay unread
    ASSERT_EQ (run (query), Done);
    ASSERT_NE (query.getResult(), nullptr);
    ASSERT_EQ (query.getResult()->size(), 1u);
    const auto& map = query.getResult()->front();
    EXPECT_EQ ((int) map.size(), n);
    EXPECT_EQ (valueOf (map, parameters(), indices[0]), 11);
    EXPECT_EQ (valueOf (map, parameters(), indices.back()), 7);
    // The extra report is still queued, so the query stopped at the report that completed the set.
    EXPECT_EQ (channel.toRead.size(), 1u);
}

TEST_F (Queries, OrvelParametersEndOnTheReportCompletingTheSecondInstance)
{
    describe (6, 4, 30);
    ASSERT_GT (parameterCount(), 60);  // two chunks per instance

    // Instance 1's first chunk before anything of instance 0 creates both maps.
    queueChunks (1, 100);
    channel.toRead.push_back (channel.toRead.front());
    channel.toRead.pop_front();  // instance 1 chunk 2 goes last
    // Moving the front report to the back left chunk 2 of instance 1 first and chunk 1 last. Chunk
    // 1 is taken out here and queued again after everything of instance 0.
    const auto lastOfInstance1 = channel.toRead.back();
    channel.toRead.pop_back();
    queueChunks (0, 0);
    queueChunks (0, 50);  // instance 0 again: first values win, never finishes the query
    channel.toRead.push_back (lastOfInstance1);
    channel.queue ({ 2, 0, 0, 1 });  // must stay unread

    ParametersQuery query;
    ASSERT_EQ (run (query), Done);
    ASSERT_NE (query.getResult(), nullptr);
    ASSERT_EQ (query.getResult()->size(), 2u);
    const auto& result = *query.getResult();
    EXPECT_EQ ((int) result[0].size(), parameterCount());
    EXPECT_EQ ((int) result[1].size(), parameterCount());
    // Index 3 is 3 from the first pass over instance 0; the second pass, with base 50, would have
    // made it 53.
    EXPECT_EQ (valueOf (result[0], parameters(), 3), 3);
    // Comes from the chunk that was held back: 3 + 100. Index 61 below comes from chunk 2, which
    // was read first.
    EXPECT_EQ (valueOf (result[1], parameters(), 3), 103);
    EXPECT_EQ (valueOf (result[1], parameters(), 61), (61 + 100) & 0xFF);
    EXPECT_EQ (channel.toRead.size(), 1u);
    // One request brings the values of both instances.
    EXPECT_EQ (frames().size(), 1u);
}

TEST_F (Queries, UnifiedParametersReadTheStarPreset)
{
    describe (3, 4, 23);
    // Decides how many { 4, 49 } reports follow each speaker name: three with extended names,
    // otherwise one.
    const bool longPaths = unit.getHardwareDescription().extendedSpeakerNames != 0;
    auto name = reportOf ({ 3, 0, 7 });
    // The text fills all 32 bytes of the name, so reading it must stop at that length and not look
    // for a zero.
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 bytes, no terminator
    for (size_t i = 0; i < 32; ++i)
        name[3 + i] = (juce::uint8) text[i];
    channel.toRead.push_back (name);
    for (juce::uint8 instance : { 0, 1 })
    {
        channel.queue ({ 4, 15, instance, 'C', 'a', 'b', (juce::uint8) ('0' + instance) });
        for (int k = 0; k < (longPaths ? 3 : 1); ++k)
            channel.queue ({ 4, 49 });
    }
    queueChunks (0, 1);

    ParametersQuery query;
    ASSERT_EQ (run (query), Done) << query.getErrorMessage();
    ASSERT_NE (query.getResult(), nullptr);
    ASSERT_EQ (query.getResult()->size(), 1u);
    EXPECT_EQ ((int) query.getResult()->front().size(), parameterCount());
    // The base is 1, so device index 10 holds 11.
    EXPECT_EQ (valueOf (query.getResult()->front(), parameters(), 10), 11);
    // The name and speaker reports are consumed too, although this query returns only the values.
    EXPECT_TRUE (channel.toRead.empty());
}

TEST_F (Queries, UnifiedPresetQueryReadsModeNameSpeakersAndValues)
{
    describe (3, 4, 23);
    const bool longPaths = unit.getHardwareDescription().extendedSpeakerNames != 0;
    // The name is sent with one byte per character: 0xE9 becomes the two UTF-8 bytes C3 A9. The
    // third byte, 7, comes out as preset mode 3, so it is not taken over unchanged.
    channel.queue ({ 3, 5, 7, 'C', 0xE9, 'L', 0 });
    // Instance 1 arrives before instance 0; the names are filed by the instance byte, not by
    // arrival.
    channel.queue ({ 4, 15, 1, 'R', 'i', 'g', 'h', 't' });
    for (int k = 0; k < (longPaths ? 3 : 1); ++k)
        channel.queue ({ 4, 49 });
    channel.queue ({ 4, 15, 0, 'L', 'e', 'f', 't' });
    for (int k = 0; k < (longPaths ? 3 : 1); ++k)
        channel.queue ({ 4, 49 });
    queueChunks (0, 0);

    PresetQuery query (5);
    ASSERT_EQ (run (query), Done) << query.getErrorMessage();
    const auto* r = query.getResult();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->presetMode, 3);
    EXPECT_EQ (r->name, juce::String (juce::CharPointer_UTF8 ("C\xc3\xa9L")));
    EXPECT_EQ (r->speakerNames[0], "Left");
    EXPECT_EQ (r->speakerNames[1], "Right");
    EXPECT_EQ (frames().front()[1], 107);
    EXPECT_EQ (frames().front()[2], 5);
}

/** Generation 3 sends one speaker name and one report of at most 35 values, while the
    dictionary names more parameters: that one report is the whole preset. */
TEST_F (Queries, AGenerationThreePresetIsOneSpeakerNameAndOneValueReport)
{
    describe (4, 3, 32);
    ASSERT_GT (parameterCount(), 35) << "the case needs a dictionary larger than the report";
    channel.queue ({ 3, 5, 1, 'O', 'l', 'd', 0 });
    // This form has no instance byte, so the name starts right after the first two bytes.
    channel.queue ({ 4, 15, 'L', 'e', 'f', 't', 0 });
    auto values = reportOf ({ 2, 5 });
    // Fills the report to its end with 100 to 161, although only the first 35 values belong to the
    // preset.
    for (size_t k = 0; k < 62; ++k)
        values[2 + k] = (juce::uint8) (100 + k);
    channel.toRead.push_back (values);

    PresetQuery query (5);
    ASSERT_EQ (run (query), Done) << query.getErrorMessage();
    const auto* r = query.getResult();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->presetMode, 1);
    EXPECT_EQ (r->name, "Old");
    EXPECT_EQ (r->speakerNames[0], "Left");
    EXPECT_TRUE (r->speakerNames[1].isEmpty());
    ASSERT_EQ (r->values.size(), 1u);
    int expected = 0;
    for (int device = 0; device < 35; ++device)
    {
        const auto symbolic = parameters().symbolicOf (device);
        // Skips device indices without a symbol and those whose symbol is 35 or higher; the query
        // is expected to store neither.
        if (! symbolic || (int) *symbolic >= 35)
            continue;
        ++expected;
        ASSERT_EQ (r->values[0].count (*symbolic), 1u) << device;
        EXPECT_EQ (r->values[0].at (*symbolic), 100 + device);
    }
    // Makes sure that the loop above did not skip every index and so check nothing.
    EXPECT_GT (expected, 0);
    // An equal size shows that none of the 27 bytes after the 35th value was stored.
    EXPECT_EQ ((int) r->values[0].size(), expected);
    EXPECT_TRUE (channel.toRead.empty());
}

TEST_F (Queries, OrvelPresetQueryTakesSpeakerNamesInArrivalOrderAndEndsOnInstanceOneChunkTwo)
{
    describe (6, 4, 30);
    // The fourth byte says 1 for B and 0 for A, yet B ends up in slot 0, because the names are
    // stored as they arrive.
    channel.queue ({ 4, 15, 0, 1, 'B' });
    channel.queue ({ 4, 15, 0, 0, 'A' });
    queueChunks (0, 0);
    // Chunk 2 of instance 1 ends the query even with chunk 1 missing, whereas the Orvel parameter
    // query waits until both instances are complete.
    channel.toRead.push_back (reportOf ({ 2, 0, 1, 2 }));  // chunk 1 of instance 1 missed

    PresetQuery query (9);
    ASSERT_EQ (run (query), Done) << query.getErrorMessage();
    const auto* r = query.getResult();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->speakerNames[0], "B");
    EXPECT_EQ (r->speakerNames[1], "A");
    EXPECT_TRUE (r->name.isEmpty());
    // The second map exists although its instance is incomplete, so only the first is checked for
    // its full size.
    EXPECT_EQ (r->values.size(), 2u);
    EXPECT_EQ ((int) r->values[0].size(), parameterCount());
}

TEST_F (Queries, AFailingRequestReportsTheChannelError)
{
    for (int type : { 3, 6 })
    {
        describe (type, 4, 23);
        // Set before the first request, so it is the write that fails; the message is the
        // channel's text without the prefix of a failed wait.
        channel.onError = true;
        ParametersQuery parameters;
        EXPECT_EQ (run (parameters), Failed);
        EXPECT_EQ (parameters.getErrorMessage(), "Device not connected");
        PresetQuery preset (0);
        EXPECT_EQ (run (preset), Failed);
        EXPECT_EQ (preset.getErrorMessage(), "Device not connected");
        channel.onError = false;
    }
}

TEST_F (Queries, LegacyAndUnifiedSetupQueries)
{
    describe (3, 4, 22, 99);
    std::vector<int> indices;
    for (const auto& entry : setups().getNamesWithIndices())
        if (entry.second >= 0)
            indices.push_back (entry.second);
    ASSERT_FALSE (indices.empty());
    channel.queue ({ 12, (juce::uint8) indices[0], 1 });
    // A repeat of the first item; the value 1 received before it is kept.
    channel.queue ({ 12, (juce::uint8) indices[0], 2 });
    for (size_t i = 1; i < indices.size(); ++i)
        channel.queue ({ 12, (juce::uint8) indices[i], (juce::uint8) (i + 10) });

    SetupParametersQuery legacy;
    ASSERT_EQ (run (legacy), Done);
    EXPECT_EQ (frames().front()[1], 11);
    ASSERT_NE (legacy.getResult(), nullptr);
    EXPECT_EQ (legacy.getResult()->size(), indices.size());
    EXPECT_EQ (legacy.getResult()->at (*setups().symbolicOf (indices[0])), 1);

    describe (3, 4, 23);
    channel.written.clear();
    auto reply = reportOf ({ 13 });
    // A single report holds all items, with item d in byte 1 + d. Byte i holds 2 * i, so item 4
    // reads 10.
    for (size_t i = 1; i < 64; ++i)
        reply[i] = (juce::uint8) (i * 2);
    channel.toRead.push_back (reply);
    SetupParametersQuery unified;
    ASSERT_EQ (run (unified), Done);
    EXPECT_EQ (frames().front()[1], 58);
    ASSERT_NE (unified.getResult(), nullptr);
    for (const auto& [name, d] : setups().getNamesWithIndices())
    {
        const auto s = *setups().symbolicOf (d);
        if (d >= 0)
            EXPECT_EQ (unified.getResult()->at (s), (1 + d) * 2) << name;
        else
            EXPECT_EQ (unified.getResult()->count (s), 0u) << name;
    }
}

TEST_F (Queries, OrvelSetupQueryAsksForPresetAndCompareAfterTheLastItem)
{
    describe (6, 4, 30);
    // Setup items share mode 1 with the parameters and are numbered after both instances: with 100
    // parameters, item 2 would be sent as 202.
    const int stride = parameterCount() * 2;
    // The highest index sent has to fit into one byte.
    ASSERT_LT (stride + 14, 256);
    for (int d = 0; d <= 14; ++d)
        channel.queue ({ 1, (juce::uint8) (stride + d), (juce::uint8) (d + 1) });
    // Answers these two requests only when they are written, so the query cannot finish unless it
    // asks for both.
    channel.onWrite = [this] (const Report& r)
    {
        if (r[0] == 4 && r[1] == 26)
            channel.queue ({ 4, 122, 42 });
        if (r[0] == 4 && r[1] == 22)
            channel.queue ({ 4, 116, 1 });
    };

    SetupParametersQuery query;
    ASSERT_EQ (run (query), Done) << query.getErrorMessage();
    const auto* r = query.getResult();
    ASSERT_NE (r, nullptr);
    // The queued items carry the values 1 to 15, so 42 can only come from the answer to request
    // 26.
    EXPECT_EQ (r->at (sym::SETUP_PRESET), 42);
    EXPECT_EQ (r->at (sym::SETUP_COMPARE), 1);
    // No queued report carries the value 0 for an item, so the query itself supplies these two
    // entries.
    EXPECT_EQ (r->at (sym::SETUP_PRESET_SOURCE), 0);
    EXPECT_EQ (r->at (sym::SETUP_FLAG_PRESET_MODIF), 0);
    if (const auto s = setups().symbolicOf (2))
    {
        EXPECT_EQ (r->at (*s), 3);
    }
    const auto f = frames();
    ASSERT_EQ (f.size(), 3u);
    EXPECT_EQ (f[0][1], 11);
    EXPECT_EQ (f[1][1], 26);
    EXPECT_EQ (f[2][1], 22);
}

TEST_F (Queries, SetupItemsAreWrittenInTheFamilysForm)
{
    describe (6, 4, 30);
    const auto orvelIndex = setups().hardwareIndexOf (sym::SETUP_PRESET);
    ASSERT_TRUE (orvelIndex.has_value());
    SetSetupCommand orvel (sym::SETUP_PRESET, 9);
    EXPECT_EQ (run (orvel), Done);
    EXPECT_EQ (frames().back()[0], 1);
    // The same numbering as in the query's replies: the items start after two instances' worth of
    // parameters, and the index is reduced to one byte.
    EXPECT_EQ (frames().back()[1], (parameterCount() * 2 + *orvelIndex) & 0xFF);
    EXPECT_EQ (frames().back()[2], 9);

    describe (3, 4, 23);
    const auto& names = setups().getNamesWithIndices();
    // The command needs an item that this unit can address, so entries with a negative index are
    // passed over.
    const auto known = std::find_if (names.begin(), names.end(), [] (const auto& e) { return e.second >= 0; });
    ASSERT_NE (known, names.end());
    SetSetupCommand unified (*setups().symbolicOf (known->second), 4);
    EXPECT_EQ (run (unified), Done);
    EXPECT_EQ (frames().back()[0], 12);
    EXPECT_EQ (frames().back()[1], known->second);
    EXPECT_EQ (frames().back()[2], 4);

    // An item the unit does not have is refused rather than written elsewhere.
    const auto count = channel.written.size();
    SetSetupCommand unknown ((sym::SetupIndex) 9999, 1);
    EXPECT_EQ (run (unknown), Failed);
    EXPECT_EQ (channel.written.size(), count);
}

TEST_F (Queries, OrvelSelectAndCompareCommands)
{
    describe (6, 4, 30);
    struct Case { int value; juce::uint8 written; };
    // Any positive value is written as 1, while zero and negative values are written as 0: 5 gives
    // 1 and -3 gives 0.
    for (const auto& c : { Case { 5, 1 }, Case { 1, 1 }, Case { 0, 0 }, Case { -3, 0 } })
    {
        orvel::SetCompareCommand command (c.value);
        EXPECT_EQ (run (command), Done);
        EXPECT_EQ (frames().back()[1], 116);
        EXPECT_EQ (frames().back()[2], c.written) << c.value;
    }
    orvel::SelectPresetCommand select (17);
    EXPECT_EQ (run (select), Done);
    EXPECT_EQ (frames().back()[1], 101);
    EXPECT_EQ (frames().back()[2], 17);

    orvel::CompareSaveCommand save;
    EXPECT_EQ (run (save), Done);
    EXPECT_EQ (frames().back()[0], 4);
    EXPECT_EQ (frames().back()[1], 117);
    // The third byte is only the zero padding of the frame.
    EXPECT_EQ (frames().back()[2], 0) << "no extra data";
}
