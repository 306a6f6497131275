/*
 * Checks how a full preset description is written to a unit: name, speaker names, value reports
 * and, except for the star preset, a wait for the unit's acknowledgement. Most tests talk to a
 * simulated unit and compare the raw frames, some also what the simulator stored; the last one
 * uses an in-memory channel so that a write can be made to fail. A simulated test must connect
 * first, which also clears the traffic of connecting so that frame counts start at zero. Replies
 * are queued from a second thread while the test thread is sending.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/PresetMessages.h>

#include <thread>

using namespace dravon;
using namespace dravon::protocol;
using dravonsim::makeReport;
namespace sym = dravon::symbolic;

namespace
{
using Frames = std::vector<dravonsim::Report>;

struct PresetUpdate : dravontest::SimulatedUnitTest
{
    void connect (const std::string& model, int major = 4, int minor = 22)
    {
        SimulatedUnitTest::connect (model, {}, major, minor);
        // With no unit there is nothing to prepare, and the calls below would dereference null.
        if (unit == nullptr)
            return;
        unit->clearWrittenReports();
        // These tests answer each write by hand, or leave it unanswered.
        unit->setPresetWriteAcknowledgements (0);
    }

    /** Sends the message; once @p frames reports are written the unit answers [4, 13]. */
    void sendAcknowledgedAfter (OutgoingMessage& message, size_t frames)
    {
        // Waits beside the send, which occupies the test thread. If the expected number of frames
        // never arrives, no reply is queued and the waiting message fails by its timeout.
        std::thread acknowledger ([this, frames] {
            if (unit->waitForWrittenCount (frames, 5000))
                unit->queueReport ({ 4, 13 });
        });
        dravon->send (&message, 5000);
        // The lambda uses this fixture, and a std::thread destroyed while still joinable ends the
        // program.
        acknowledger.join();
    }
};

// Builds an expected report from its leading bytes and a text that is cut at textLength. The
// default of 0 copies no text, so a caller passing text must pass a length as well.
dravonsim::Report frame (std::vector<std::uint8_t> head, const std::string& text = {}, size_t textLength = 0)
{
    auto r = makeReport (head.data(), head.size());
    for (size_t i = 0; i < text.size() && i < textLength; ++i)
        r[head.size() + i] = (std::uint8_t) text[i];
    return r;
}

/** Values for parameters 0 to 50, which sit at their own number on most models. */
FullPresetDescription::Values firstParameters (int offset)
{
    FullPresetDescription::Values values;
    // Each value is its parameter number plus the offset; an offset of 10 gives 10 to 60.
    for (int i = sym::PARAM_SIMUAMP; i <= sym::PARAM_EQ_FREQ_F4; ++i)
        values[(sym::ParameterIndex) i] = i + offset;
    return values;
}

// 130 characters in runs of 58, 58 and 14, the sizes of the name frame and its two path parts.
// Each run has its own letter, so swapped or shifted parts show up in a comparison.
const std::string longSpeaker = std::string (58, 'a') + std::string (58, 'b') + std::string (14, 'c');
} // namespace

TEST_F (PresetUpdate, NameSpeakersAndValuesGoInOrderThenTheUnitsAcknowledgementIsAwaited)
{
    connect ("pivar");
    const FullPresetDescription preset ({ 1, juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me")) }, { firstParameters (10) },
                                        longSpeaker, "CAB.wav");
    UpdatePresetCommand update (5, preset, *dravon);

    // The head is the report kind, slot 5, instance 0 and report number 1. The 51 values after it
    // fit into one report of 60.
    std::vector<std::uint8_t> values { 2, 5, 0, 1 };
    for (int i = 0; i <= 50; ++i)
        values.push_back ((std::uint8_t) (i + 10));
    // The name is upper-cased and sent in Latin-1, so è goes out as the single byte 0xC8. The long
    // speaker name takes three frames, the short one a single frame.
    const Frames expected {
        frame ({ 3, 5, 'C', 'R', 0xC8, 'M', 'E', 0 }),
        frame ({ 4, 15, 5, 0 }, longSpeaker.substr (0, 58), 58),
        frame ({ 4, 49, 5, 0, 1 }, longSpeaker.substr (58, 58), 58),
        frame ({ 4, 49, 5, 0, 2 }, longSpeaker.substr (116), 58),
        frame ({ 4, 15, 5, 1 }, "CAB.wav", 58),
        makeReport (values.data(), values.size()),
        makeReport ({ 0x7E }),  // the host acknowledges the unit's [4, 13]
    };
    // The last expected frame is written in answer to the unit's reply, so only the six before it
    // can be waited for.
    sendAcknowledgedAfter (update, expected.size() - 1);
    EXPECT_FALSE (update.isFailed()) << update.getErrorMessage();
    EXPECT_EQ (unit->getWrittenReports(), expected);

    const auto stored = unit->getPreset (5);
    EXPECT_EQ (stored.name, "CR\xC8ME");
    EXPECT_EQ (stored.speakerNames[0], longSpeaker);
    EXPECT_EQ (stored.speakerNames[1], "CAB.wav");
    ASSERT_EQ (stored.values.size(), 1u);
    EXPECT_EQ (stored.values[0][sym::PARAM_EQ_FREQ_F4], 60);

    // Without the unit's acknowledgement the update does not succeed.
    unit->clearWrittenReports();
    // No thread answers this time, so the update runs into its 300 ms limit.
    UpdatePresetCommand unanswered (6, preset, *dravon);
    dravon->send (&unanswered, 300);
    EXPECT_TRUE (unanswered.isFailed());
    EXPECT_EQ (unit->getWrittenCount(), expected.size() - 1) << "everything was written before the wait";
}

TEST_F (PresetUpdate, OrvelPresetsCarryBothInstancesAndOneSpeakerPartEach)
{
    connect ("orvel");
    const auto& dictionary = *dravon->getHardwareDescription().parameterDictionary;
    std::vector<FullPresetDescription::Values> instances (2);
    // Gives every position of the dictionary a value that tells its instance and place: position
    // 66 holds 66 in the first instance and 166 in the second. Both fit into one byte.
    for (const auto& [name, position] : dictionary.getNamesWithIndices())
        for (int instance = 0; instance < 2; ++instance)
            instances[(size_t) instance][*dictionary.symbolicOf (position)] = 100 * instance + position;
    UpdatePresetCommand update (3, FullPresetDescription ({ 0, "loud" }, instances, longSpeaker, "b.wav"), *dravon);

    const size_t frames = 1 + 2 + 4;  // name, one speaker frame each, 2 × (60 + 7 values)
    sendAcknowledgedAfter (update, frames);
    EXPECT_FALSE (update.isFailed()) << update.getErrorMessage();
    const auto written = unit->getWrittenReports();
    // The extra frame is the host's acknowledgement of the unit's reply.
    ASSERT_EQ (written.size(), frames + 1);
    EXPECT_EQ (written[1], frame ({ 4, 15, 3, 0 }, longSpeaker, 58)) << "an Orvel takes no path parts";
    EXPECT_EQ (written[2], frame ({ 4, 15, 3, 1 }, "b.wav", 58));
    const std::vector<std::pair<int, int>> instanceAndReport { { 0, 1 }, { 0, 2 }, { 1, 1 }, { 1, 2 } };
    // The value reports start at index 3, after the name and two speaker frames. Both reports of
    // one instance are written before the next instance begins, and report numbers restart at 1.
    for (size_t i = 0; i < instanceAndReport.size(); ++i)
    {
        EXPECT_EQ (written[3 + i][2], instanceAndReport[i].first);
        EXPECT_EQ (written[3 + i][3], instanceAndReport[i].second);
    }

    const auto stored = unit->getPreset (3);
    EXPECT_EQ (stored.name, "LOUD");
    ASSERT_EQ (stored.values.size(), 2u);
    // These are the first and last positions of each report: 0 and 59 in the first, 60 and 66 in
    // the second.
    for (int position : { 0, 59, 60, 66 })
    {
        EXPECT_EQ (stored.values[0][(size_t) position], position);
        EXPECT_EQ (stored.values[1][(size_t) position], 100 + position);
    }
}

TEST_F (PresetUpdate, DescriptionsBeforeFormatFourSendOneLegacySpeakerNameAndOneValueList)
{
    connect ("pivar");
    // The values are spread over two instances on purpose. The older format merges them into one
    // list: positions 0 and 1 come from the first instance and position 2 from the second, giving
    // 1, 2, 3. The second speaker name is not sent.
    FullPresetDescription old ({ 0, "old" }, { { { sym::PARAM_SIMUAMP, 1 }, { sym::PARAM_SIMUAMP_MODELE, 2 } }, { { sym::PARAM_SIMUAMP_GAIN, 3 } } },
                               std::string (70, 's'), "ignored");
    old.firmwareMajor = 3;
    static_assert (sym::PARAM_SIMUAMP == 0 && sym::PARAM_SIMUAMP_GAIN == 2, "positions 0 to 2 on this model");
    UpdatePresetCommand update (9, old, *dravon);
    sendAcknowledgedAfter (update, 3);
    EXPECT_FALSE (update.isFailed()) << update.getErrorMessage();
    const Frames expected {
        frame ({ 3, 9, 'O', 'L', 'D', 0 }),
        frame ({ 4, 15 }, std::string (70, 's'), 58),  // no slot, no speaker: the preset whose name came first
        frame ({ 2, 9, 0, 1, 1, 2, 3 }),
        makeReport ({ 0x7E }),
    };
    EXPECT_EQ (unit->getWrittenReports(), expected);
}

TEST_F (PresetUpdate, TheStarPresetIsWrittenAtThePresetCountWithBothSpeakersAndNoWait)
{
    connect ("pivar");
    ASSERT_EQ (dravon->getHardwareDescription().presetCount, 128);
    FullPresetDescription star ({ 2, "star" }, { { { sym::PARAM_SIMUAMP_MODELE, 7 } } }, "one.wav", "two.wav");
    star.firmwareMajor = 3;  // the star preset takes both speaker names whatever the format
    UpdateStarPresetCommand update (star, *dravon);
    dravon->send (&update, 5000);  // nothing is queued: no reply is awaited
    EXPECT_FALSE (update.isFailed()) << update.getErrorMessage();
    // The slot byte is 128, one past the last ordinary slot, 127. Only position 1 has a value, so
    // position 0 is filled with 0 ahead of the 7.
    const Frames expected {
        frame ({ 3, 128, 'S', 'T', 'A', 'R', 0 }),
        frame ({ 4, 15, 128, 0 }, "one.wav", 58),
        frame ({ 4, 15, 128, 1 }, "two.wav", 58),
        frame ({ 2, 128, 0, 1, 0, 7 }),
    };
    EXPECT_EQ (unit->getWrittenReports(), expected);
    EXPECT_EQ (unit->getPreset (128).speakerNames[1], "two.wav");
}

TEST_F (PresetUpdate, ValuesOutsideTheUnitsPositionsAreLeftOutAndSparseDescriptionsFit)
{
    connect ("pivar");
    // One parameter exists on this model and the other doesn't; the latter must be dropped without
    // failing the whole list.
    FullPresetDescription sparse ({ 0, "x" }, { { { sym::PARAM_EQ_FREQ_F4, 9 }, { sym::PARAM_REVERB_SIZE, 4 } } }, {}, {});
    ASSERT_FALSE (dravon->getHardwareDescription().parameterDictionary->hardwareIndexOf (sym::PARAM_REVERB_SIZE));
    const auto lists = UpdatePresetCommand::valueLists (sparse, *dravon);
    ASSERT_EQ (lists.size(), 1u);
    ASSERT_EQ (lists[0].size(), (size_t) sym::PARAM_EQ_FREQ_F4 + 1) << "the list grows to the highest position";
    EXPECT_EQ (lists[0].back(), 9);
    // All positions below the highest one are filled with zeros.
    EXPECT_EQ (std::count (lists[0].begin(), lists[0].end(), 0), (long) lists[0].size() - 1);
    // Instances without values stay in the result as empty lists, so the instance count is
    // preserved.
    EXPECT_TRUE (UpdatePresetCommand::valueLists (FullPresetDescription ({ 0, "x" }, { {}, {} }, {}, {}), *dravon)
                     == (std::vector<std::vector<int>> { {}, {} }));
}

TEST_F (PresetUpdate, FullPresetsOnAnOlderUnitTakeThreeShortReports)
{
    // The two cases lie on either side of 4.22: the short form sends only the first instance, in 3
    // reports, and the long form sends both, in 6.
    struct Case { int minor, release; size_t reports; };
    for (const auto& c : { Case { 21, 9, 3 }, Case { 22, 0, 6 } })
    {
        connect ("lunet", 4, c.minor);
        // Connecting takes just a major and minor number, so the full version with its release is
        // set here, before the command is sent.
        dravon->getHardwareDescription().firmwareVersion = common::VersionNumber (4, c.minor, c.release);
        std::vector<std::vector<int>> values (2, std::vector<int> (130));
        for (int i = 0; i < 130; ++i)
            values[0][(size_t) i] = i;
        SetFullPresetCommand full (values, 4);
        dravon->send (&full, 2000);
        EXPECT_FALSE (full.isFailed()) << full.getErrorMessage();
        const auto written = unit->getWrittenReports();
        ASSERT_EQ (written.size(), c.reports) << c.minor;
        for (size_t r = 0; r < 3; ++r)
        {
            std::vector<std::uint8_t> head { 2, 4, 0 };
            // The long form puts a report number, counted from 1, ahead of the values.
            if (c.reports == 6)
                head.push_back ((std::uint8_t) (r + 1));
            // The reports hold values 0 to 59, 60 to 119 and 120 to 129; the minimum ends the last
            // one early.
            for (size_t i = r * 60; i < std::min<size_t> (130, r * 60 + 60); ++i)
                head.push_back ((std::uint8_t) i);
            EXPECT_EQ (written[r], makeReport (head.data(), head.size())) << c.minor << " report " << r;
        }
        if (c.reports == 6)  // short reports carry no number: the simulator keeps only the long form's order
        {
            EXPECT_EQ (unit->getPreset (4).values[0].at (129), 129);
        }
        // The next pass connects again with another firmware, so the device is released and the
        // bus emptied first.
        dravon.reset();
        bus->unplugAll();
    }
}

TEST_F (PresetUpdate, ANameRenamedOnTheUnitReadsBackInLatinOne)
{
    connect ("pivar");
    auto& presets = dravon->getPresetManager();
    ASSERT_TRUE (presets.loadPresets (10000));
    // Delivers the events left over from loading before the observer is registered, so that the
    // count covers the rename alone.
    testsupport::drainMessageQueue();
    int changes = 0;
    common::ObserverFunction<PresetsChangedEvent> changed (presets, [&] (const PresetsChangedEvent&) { ++changes; });
    // The unit sends è as the one byte 0xE8, and the stored name must equal the same text built
    // from UTF-8.
    unit->queueReport (dravonsim::MemoryUnit::renameReport (2, 0, "Cr\xe8me"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return changes == 1; }, 5000));
    EXPECT_EQ (presets.getPresets()[2].name, juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me")));
}

namespace
{
struct Composites : ::testing::Test
{
    dravontest::MemoryChannel channel;
    dravontest::TestDravon unit { channel };
};
} // namespace

TEST_F (Composites, AFailingWriteFailsTheUpdateWithItsTextAndStopsIt)
{
    dravontest::describe (unit, 7, 4, 22);
    // The hook sees the current write already recorded, so the second write is the one that fails:
    // the name passes and the first speaker name does not. The second speaker name, the values and
    // the final wait are never reached.
    channel.onWrite = [this] (const Report&) { channel.failWrites = channel.written.size() >= 2; };
    UpdatePresetCommand update (1, FullPresetDescription ({ 0, "a" }, { { { sym::PARAM_SIMUAMP, 1 } } }, "s0", "s1"), unit);
    EXPECT_EQ (dravontest::runToEnd (update, unit, 200, 100), Failed);
    EXPECT_EQ (update.getErrorMessage(), channel.getLastError()) << "the speaker-name write's own text";
    EXPECT_EQ (channel.written.size(), 2u) << "nothing after the failed write";
    EXPECT_EQ (channel.written[1][1], 15);
}
