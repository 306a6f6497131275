/*
 * Sends impulse responses from disk to a simulated unit and compares the blocks the unit stores
 * with known sizes or with blocks built on the host. The first two tests check the block builders
 * alone; the others call open() for the unit they want, run the command on files in a temporary
 * folder, and then look at the unit's bank 1 and its written frames. User files go through
 * sendFiles() with a latency mode and a definition, while backup records run the command directly
 * in its record modes. Tests that count ends of batch or expect no frames clear the unit's log
 * after open().
 */
#include "CommandRun.h"
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"
#include "UserIRFixtures.h"

#include <VxOrrinet/IRBackup.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>
#include <VxOrrinet/WriteDravonIRToDiskCommand.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/BankManagers.h>

#include <VxEcosystem/DeviceIRBlocks.h>

#include <testsupport/NamedPipe.h>

#include <gtest/gtest.h>

namespace
{
using remote::SendIROptions;
using remote::SendUserIRToDravonCommand;

TEST (SendUserIRBlocks, TheVersionTwoBlockCarriesItsSums)
{
    struct Case { juce::uint8 first; std::vector<juce::uint8> tail, header; };
    // Read as big-endian pairs, the first tail is 1 and 10 * 256 + 128 = 2688. The block holds 896
    // samples of 3 bytes, 2688 bytes in all, so the second number fits a sum of running sums, in
    // which a 1 in the first byte counts once for every sample byte. With all samples zero both
    // numbers are zero, and the three header bytes at 92 change with the samples too.
    const Case cases[] = { { 1, { 0, 1, 10, 128 }, { 140, 27, 57 } }, { 0, { 0, 0, 0, 0 }, { 0, 0, 146 } } };
    for (const auto& c : cases)
    {
        std::vector<int> samples (896, 0);
        samples[0] = c.first;
        const auto block = SendUserIRToDravonCommand::makeLegacyBlock ("A", samples);
        // 95 header bytes, 896 * 3 sample bytes and 4 tail bytes make 2787.
        ASSERT_EQ (block.getSize(), 2787u);
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());
        EXPECT_EQ (std::vector<juce::uint8> (bytes + 2783, bytes + 2787), c.tail) << (int) c.first;
        EXPECT_EQ (std::vector<juce::uint8> (bytes + 92, bytes + 95), c.header) << (int) c.first;
        EXPECT_EQ (bytes[0], 2);
        EXPECT_EQ (bytes[1], 95);
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (bytes + 60), 7), "Unknown");
    }
    std::vector<int> longer (1000, 0);
    // Index 900 lies past the 896 samples taken, so the 5 must leave the block equal to an
    // all-zero one.
    longer[900] = 5;
    EXPECT_EQ (SendUserIRToDravonCommand::makeLegacyBlock ("A", longer), SendUserIRToDravonCommand::makeLegacyBlock ("A", std::vector<int> (896, 0)))
        << "a longer record gives its first 896 samples";
}

TEST (SendUserIRBlocks, DefinitionsAndLayouts)
{
    // The sample counts are multiples of 896: definition 3 takes 11 slots, and 11 * 896 = 9856. An
    // index outside the definitions, such as 4, gives 0 samples.
    EXPECT_EQ (SendIROptions::samplesOf (0), 896);
    EXPECT_EQ (SendIROptions::samplesOf (3), 9856);
    EXPECT_EQ (SendIROptions::slotsOf (2), 6);
    EXPECT_EQ (SendIROptions::slotsOf (3), 11);
    EXPECT_EQ (SendIROptions::samplesOf (4), 0);
    // What a transfer that names no options (the backup records) converts with.
    const SendIROptions defaults;
    EXPECT_EQ (defaults.latency, ecosystem::UserIRDataExtractor::MinPhase);
    EXPECT_EQ (defaults.definition, SendIROptions::ms20);
    // 1000 samples fill the 896 of definition 0 but not the 1792 of definition 1, so the lower one
    // is chosen; exactly 1792 is enough for definition 1.
    EXPECT_EQ (SendUserIRToDravonCommand::definitionForSampleCount (1000), 0);
    EXPECT_EQ (SendUserIRToDravonCommand::definitionForSampleCount (1792), 1);
    // Both sizes are 3 bytes a sample plus 100: 896 * 3 + 100 = 2788 and 1792 * 3 + 100 = 5476.
    // The first vector has 1000 values and is cut to 896.
    EXPECT_EQ (SendUserIRToDravonCommand::makeBlockFromValues ("A", 0, std::vector<int> (1000, 1)).getSize(), 2788u);
    EXPECT_EQ (SendUserIRToDravonCommand::makeBlockFromValues ("A", 1, std::vector<int> (1792, 1)).getSize(), 5476u);
    // An unknown definition yields an empty block, which a caller can test for.
    EXPECT_TRUE (SendUserIRToDravonCommand::makeBlockFromValues ("A", 7, {}).isEmpty());
    ASSERT_EQ (SendUserIRToDravonCommand::progressContexts_.size(), 2u);
    EXPECT_EQ (SendUserIRToDravonCommand::progressContexts_[1].name, "detail");
}

struct SendUserIRTest : ::testing::Test
{
    // Called by each test before it sends, since the unit model differs between tests. The
    // provider is set on the session's model here so that the command's progress reaches
    // provider.bar.
    void open (const std::string& model)
    {
        plugged = environment.plug (model);
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        session->getDravonModel()->setProgressBarProvider (&provider);
    }

    /** A short mono WAV file of a decaying click, after the given samples of silence. */
    juce::File waveFile (const juce::String& name, bool aiff = false, int silence = 0) const
    {
        const auto file = temp.getChildFile (name);
        std::unique_ptr<juce::AudioFormat> format;
        if (aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        // The writer takes over the stream and completes the file when it is destroyed on return.
        // A FileOutputStream appends to a file that exists, so use a name only once per test.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        EXPECT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, silence + 2000);
        buffer.clear();
        // Signs alternate while the size decays: 0.8, then about -0.796, and about 0.294 by sample
        // 200. The silence only shifts the start.
        for (int i = 0; i < 2000; ++i)
            buffer.setSample (0, silence + i, (float) std::exp (-i / 200.0) * (i % 2 == 0 ? 0.8f : -0.8f));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Every sample has the value 1000, so the file's data can be told from zero padding in the
    // block.
    juce::File irbFile (const juce::String& name, int samples) const
    {
        const auto file = temp.getChildFile (name);
        EXPECT_TRUE (remote::IRWritingAsBackupStrategy ("R", 1, 0).writeData (file, std::vector<int> ((size_t) samples, 1000)));
        return file;
    }

    juce::File recordFile (const juce::String& name, int samples) const
    {
        const auto file = temp.getChildFile (name);
        // The stream is a local, so the file is flushed and closed by the time the caller uses it.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (remote::IRBackupWriter::writeToStream (&out, std::vector<juce::int32> ((size_t) samples, 7), 1, 0, "R"));
        return file;
    }

    juce::File recordFile (const juce::String& name, const std::vector<juce::int32>& samples) const
    {
        const auto file = temp.getChildFile (name);
        juce::FileOutputStream out (file);
        EXPECT_TRUE (remote::IRBackupWriter::writeToStream (&out, samples, 1, 0, "R"));
        return file;
    }

    /** Where the host's header reports of the transfer to a slot ended: the first data report
        of that transfer carries the block from this offset on (95 for file type 7, 96 for 6). */
    int headerBytesSentTo (int slot, const juce::MemoryBlock& block) const
    {
        // Stays -1 until a header run is seen, so no data report can match a slot before that.
        int current = -1;
        int previousMode = -1;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
        {
            // Only the first 110 report of a run is read for the slot, from byte 8; the rest of
            // the run leaves it alone.
            if (frame[0] == 110 && previousMode != 110)
                current = frame[8];
            // The change from 110 to 111 marks the first data report of a transfer. The 60 bytes
            // after its mode byte are compared with the block at both offsets, so the block must
            // have at least 96 + 60 = 156 bytes. 95 is tried first and wins when both match, as
            // with an all-zero record.
            if (frame[0] == 111 && previousMode == 110 && current == slot)
                for (int offset : { 95, 96 })
                    if (std::memcmp (frame.data() + 1, static_cast<const juce::uint8*> (block.getData()) + offset, 60) == 0)
                        return offset;
            previousMode = frame[0];
        }
        return -1;
    }

    static juce::MemoryBlock blockOf (const std::vector<std::uint8_t>& bytes) { return { bytes.data(), bytes.size() }; }

    // Entries are written here as path, then name; the record modes take the name first and the
    // path second. The definition is an index cast to the enum, and the target bank is fixed at 1.
    int sendFiles (const std::list<SendUserIRToDravonCommand::Entry>& files, int definition, int firstSlot = 5,
                   ecosystem::UserIRDataExtractor::LatencyMode latency = ecosystem::UserIRDataExtractor::MinPhase)
    {
        const SendIROptions options { latency, (SendIROptions::Definition) definition };
        return commands.run<SendUserIRToDravonCommand> (*session->getDravonModel(), common::UserMessageAccessor ("Windows/DravonWindow/UserIRManager/SendCommand"),
                                                         files, options, 1, firstSlot, 10000);
    }

    int endsOfBatch() const
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            count += frame[0] == 4 && frame[1] == 14 ? 1 : 0;
        return count;
    }

    // Looks for a frame that starts with 4, 8, the request for the bank listing. Clear the log
    // after open() first, or a listing read while opening would count.
    bool listingRead() const
    {
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 8)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the session goes before the unit and the
    // environment, and the folder with the files goes last.
    testsupport::TempFolder temp;
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::RecordingProvider provider { SendUserIRToDravonCommand::overallProgressContextName_ };
    orrinettest::CommandRun commands;
};

TEST_F (SendUserIRTest, FilesGoToConsecutiveSlotsFromTheFirstOne)
{
    open ("tessel");
    plugged.unit->clearWrittenReports();
    const auto status = sendFiles ({ { waveFile ("one.wav").getFullPathName(), "One" }, { irbFile ("Y.IRB", 1000).getFullPathName(), "Two" },
                                     { waveFile ("three.bwf").getFullPathName(), "Three" } },
                                   2);
    ASSERT_EQ (status, model::Command::statusFinished) << commands.reason;
    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.size(), 3u);
    for (int slot : { 5, 6, 7 })
        EXPECT_EQ (bank.count (slot), 1u) << slot;
    // Definition 2 is 6 slots of 896 samples, so 5376 * 3 + 100 = 16228 bytes, although the record
    // held only 1000 samples.
    EXPECT_EQ (bank.at (6).size(), 16228u) << "the 100 ms layout, the record padded with zeros";
    EXPECT_EQ (provider.bar->getCurrentStep(), 7);
    EXPECT_EQ (provider.bar->getMaximum(), 7);
    EXPECT_EQ (endsOfBatch(), 1);
    // The transfer also leaves the bank known to the session's own manager, not just stored in the
    // unit.
    EXPECT_TRUE (session->getDravon()->getUserIRBankManager().hasBank (1));
}

TEST_F (SendUserIRTest, TheLatencyModeAndDefinitionOfTheTransferShapeTheBlockTheUnitGets)
{
    using Mode = ecosystem::UserIRDataExtractor::LatencyMode;
    open ("tessel");
    // The click starts late: the minimum-latency mode drops the silence, the original keeps it.
    const auto wave = waveFile ("late.wav", false, 100);
    const auto kernel = remote::irfile::loadReferenceKernel();
    struct Case
    {
        Mode latency;
        SendIROptions::Definition definition;
        size_t size;
    };
    const Case cases[] = { { Mode::MinLatency, SendIROptions::ms40, sizeof (ecosystem::structWave48K_V3_40ms) },
                           { Mode::Original, SendIROptions::ms40, sizeof (ecosystem::structWave48K_V3_40ms) },
                           { Mode::MinPhase, SendIROptions::ms100, sizeof (ecosystem::structWave48K_V3_100ms) },
                           { Mode::Original, SendIROptions::ms20, sizeof (ecosystem::structWave48K_V3_20ms) } };
    std::vector<juce::MemoryBlock> received;
    for (const auto& c : cases)
    {
        // Case n goes to slot n, so all four blocks stay side by side in the bank.
        const int slot = (int) received.size();
        ASSERT_EQ (sendFiles ({ { wave.getFullPathName(), "Late" } }, c.definition, slot, c.latency), model::Command::statusFinished) << commands.reason;
        const auto block = blockOf (plugged.unit->getBank (1).at (slot));
        EXPECT_EQ (block.getSize(), c.size) << slot;

        juce::MemoryBlock expected;
        // The expected block comes from the same conversion run directly with the same options, so
        // a difference means that the command changed or lost an option.
        ASSERT_TRUE (remote::ReadIRDataFromFileCommand::convert (wave, "Late", { c.latency, c.definition }, kernel, expected)) << slot;
        EXPECT_EQ (block, expected) << "the options of slot " << slot << " reach the unit";
        received.push_back (block);
    }
    // Cases 0 and 1 differ in latency mode alone: they share the file, the definition and the
    // size.
    EXPECT_NE (received[0], received[1]) << "the latency mode is not dropped on the way";
}

TEST_F (SendUserIRTest, AnIrbRecordIsCutToTheDefinition)
{
    open ("tessel");
    // The file has 1000 samples and definition 0 takes 896, so the last 104 are dropped and 896 *
    // 3 + 100 = 2788 bytes remain.
    ASSERT_EQ (sendFiles ({ { irbFile ("cut.irb", 1000).getFullPathName(), "Cut" } }, 0, 0), model::Command::statusFinished) << commands.reason;
    EXPECT_EQ (plugged.unit->getBank (1).at (0).size(), 2788u);
}

TEST_F (SendUserIRTest, AFileThatIsNoWaveFailsAfterTheEndOfBatch)
{
    open ("tessel");
    plugged.unit->clearWrittenReports();
    // A complete AIFF file, so the read fails on the format and not on a missing or empty file.
    const auto aiff = waveFile ("bad.aiff", true);
    const auto status = sendFiles ({ { waveFile ("good.wav").getFullPathName(), "Good" }, { aiff.getFullPathName(), "Bad" } }, 0);
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (commands.reason, "Failed to read " + aiff.getFullPathName());
    // The good file went to slot 5, the default first slot of sendFiles(), before the second one
    // failed.
    EXPECT_EQ (plugged.unit->getBank (1).count (5), 1u) << "what was sent before stays";
    // The batch is closed once even though the transfer failed, but the listing is not read
    // afterwards.
    EXPECT_EQ (endsOfBatch(), 1);
    EXPECT_FALSE (listingRead());
}

/** Named pipes dropped on the unit as impulse responses, or named by a backup's records: none
    is opened (the read, on a worker the transfer waits for, would wait for ever), and each
    transfer fails naming the file, as with a file that cannot be read. */
TEST_F (SendUserIRTest, ANamedPipeInPlaceOfAnIRFileIsNeverOpenedAndFailsTheTransferNamingIt)
{
    open ("tessel");
    const testsupport::NamedPipe wave (temp.getChildFile ("piped.wav"));
    const testsupport::NamedPipe kuv (temp.getChildFile ("piped.kuv"));
    const testsupport::NamedPipe irb (temp.getChildFile ("piped.irb"));
    const testsupport::NamedPipe record (temp.getChildFile ("piped.kib"));
    // These three file kinds share one failure text; the backup record below has its own.
    for (const auto* pipe : { &wave, &kuv, &irb })
    {
        EXPECT_EQ (sendFiles ({ { pipe->getFile().getFullPathName(), "Piped" } }, 1), model::Command::statusFailed);
        EXPECT_EQ (commands.reason, "Failed to read " + pipe->getFile().getFullPathName());
    }
    EXPECT_EQ (commands.run<SendUserIRToDravonCommand> (*session->getDravonModel(), common::UserMessageAccessor(),
                                                        std::list<SendUserIRToDravonCommand::Entry> { { "Piped", record.getFile().getFullPathName() } },
                                                        SendUserIRToDravonCommand::Record, 1, 0, 10000),
               model::Command::statusFailed);
    EXPECT_EQ (commands.reason, "Cannot read IR backup " + record.getFile().getFullPathName());
    // Checked after all the transfers have ended, so that an opening by a worker in any of them
    // would count.
    for (const auto* pipe : { &wave, &kuv, &irb, &record })
        EXPECT_EQ (pipe->getReadersLetGo(), 0) << pipe->getFile().getFileName() << " was opened";
    EXPECT_TRUE (plugged.unit->getBank (1).empty());
}

TEST_F (SendUserIRTest, RecordsTakeTheLayoutOfTheirLength)
{
    open ("tessel");
    // No definition is passed in this mode, the length decides: 1000 samples take definition 0 and
    // give 2788 bytes, 1792 take definition 1 and give 5476.
    const auto status = commands.run<SendUserIRToDravonCommand> (
        *session->getDravonModel(), common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3/SendCommand"),
        std::list<SendUserIRToDravonCommand::Entry> { { "A", recordFile ("A.kib", 1000).getFullPathName() }, { "B", recordFile ("B.kib", 1792).getFullPathName() } },
        SendUserIRToDravonCommand::Record, 1, 0, 10000);
    ASSERT_EQ (status, model::Command::statusFinished) << commands.reason;
    EXPECT_EQ (plugged.unit->getBank (1).at (0).size(), 2788u);
    EXPECT_EQ (plugged.unit->getBank (1).at (1).size(), 5476u);

    // This file is not created, so the command has to fail on reading it and name its path.
    const auto missing = temp.getChildFile ("gone.kib");
    EXPECT_EQ (commands.run<SendUserIRToDravonCommand> (*session->getDravonModel(), common::UserMessageAccessor(),
                                                        std::list<SendUserIRToDravonCommand::Entry> { { "Gone", missing.getFullPathName() } },
                                                        SendUserIRToDravonCommand::Record, 1, 0, 10000),
               model::Command::statusFailed);
    EXPECT_EQ (commands.reason, "Cannot read IR backup " + missing.getFullPathName());
}

TEST_F (SendUserIRTest, AnOrvelTakesWaveAndKuvFilesAtNinetySixKilohertzAndAnIrbAsFileTypeSeven)
{
    open ("orvel");
    const auto kuv = temp.getChildFile ("X.KUV");
    ASSERT_TRUE (orrinettest::irfiles::writeKuv (kuv));
    plugged.unit->clearWrittenReports();
    const auto status = sendFiles ({ { waveFile ("w.wav").getFullPathName(), "W" }, { kuv.getFullPathName(), "X" },
                                     { irbFile ("r.irb", 1000).getFullPathName(), "R" } },
                                   1, 0);
    ASSERT_EQ (status, model::Command::statusFinished) << commands.reason;
    EXPECT_EQ (plugged.unit->getRejectedBlockCount(), 0);
    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.size(), 3u);
    // Definition 1 was asked for, yet the wave and .kuv files both become the one 96 kHz block
    // size.
    for (int slot : { 0, 1 })
    {
        EXPECT_EQ (bank.at (slot).size(), sizeof (ecosystem::structWave96K)) << "the 96 kHz block, slot " << slot;
        EXPECT_TRUE (dravonsim::MemoryUnit::hasValidUserIRSums (bank.at (slot))) << slot;
    }

    // The .irb is the 48 kHz block of the definition, its header sent as file type 7.
    std::vector<int> values (1792, 0);
    // Definition 1 takes 1792 samples and the file holds 1000, so the last 792 stay zero as
    // padding.
    std::fill (values.begin(), values.begin() + 1000, 1000);
    const auto expected = SendUserIRToDravonCommand::makeBlockFromValues ("R", 1, values);
    EXPECT_EQ (blockOf (bank.at (2)), expected);
    // The stored block does not show how the transfer was split into header and data, so the
    // written frames are searched for it.
    EXPECT_EQ (headerBytesSentTo (2, expected), 95);
}

TEST_F (SendUserIRTest, AKuvFileBecomesTheBlockOfTheDefinition)
{
    open ("tessel");
    const auto kuv = temp.getChildFile ("X.KUV");
    ASSERT_TRUE (orrinettest::irfiles::writeKuv (kuv));
    ASSERT_EQ (sendFiles ({ { kuv.getFullPathName(), "X" } }, 1, 3), model::Command::statusFinished) << commands.reason;
    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.count (3), 1u);
    EXPECT_EQ (bank.at (3).size(), sizeof (ecosystem::structWave48K_V3_40ms));
    // The first byte is the block version: 3 here, 2 in the legacy blocks.
    EXPECT_EQ (bank.at (3)[0], 3);
    EXPECT_EQ (headerBytesSentTo (3, blockOf (bank.at (3))), 96) << "file type 6";
    const auto slots = session->getDravon()->getUserIRBankManager().getSlots (1);
    ASSERT_EQ (slots.size(), 1u);
    EXPECT_EQ (slots[0].name, "X");
    // Definition 1 is listed with length code 2, whereas the legacy 20 ms form is listed with 1.
    EXPECT_EQ (slots[0].lengthCode, 2);
}

TEST_F (SendUserIRTest, LegacyRecordsGoAsVersionTwoBlocksTheUnitAccepts)
{
    open ("tessel");
    std::vector<juce::int32> click (896, 0);
    click[0] = 1;
    // The folders must exist before the files are written, because a FileOutputStream creates no
    // parent folders. Both files and both entries carry the name A, so a transfer that told
    // records apart by name would lose one or mix up the slots.
    temp.getChildFile ("a").createDirectory();
    temp.getChildFile ("z").createDirectory();
    const auto first = recordFile ("a/A.kib", click);
    const auto second = recordFile ("z/A.kib", std::vector<juce::int32> (896, 0));
    plugged.unit->clearWrittenReports();
    const auto status = commands.run<SendUserIRToDravonCommand> (
        *session->getDravonModel(), common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3/SendCommand"),
        std::list<SendUserIRToDravonCommand::Entry> { { "A", first.getFullPathName() }, { "A", second.getFullPathName() } },
        SendUserIRToDravonCommand::LegacyRecord, 1, 0, 10000);
    ASSERT_EQ (status, model::Command::statusFinished) << commands.reason;
    EXPECT_EQ (plugged.unit->getRejectedBlockCount(), 0);

    const auto bank = plugged.unit->getBank (1);
    ASSERT_EQ (bank.size(), 2u);
    // The click belongs in slot 0 and the silence in slot 1, as listed; swapped blocks would
    // differ in both samples and sums.
    const std::pair<int, std::vector<int>> sent[] = { { 0, std::vector<int> (click.begin(), click.end()) }, { 1, std::vector<int> (896, 0) } };
    for (const auto& [slot, samples] : sent)
    {
        const auto expected = SendUserIRToDravonCommand::makeLegacyBlock ("A", samples);
        EXPECT_EQ (blockOf (bank.at (slot)), expected) << slot;
        EXPECT_EQ (headerBytesSentTo (slot, expected), 95) << "file type 7, slot " << slot;
    }
    const auto slots = session->getDravon()->getUserIRBankManager().getSlots (1);
    ASSERT_EQ (slots.size(), 2u);
    EXPECT_EQ (slots[0].name, "A");
    EXPECT_EQ (slots[0].studioId, "Unknown");
    EXPECT_EQ (slots[0].lengthCode, 1) << "the early form lists as 20 ms";

    // A version-2 block whose sums do not match its bytes is refused.
    auto damaged = bank.at (0);
    // Byte 95 is the first sample byte of this layout, right after the 95-byte header. One flipped
    // bit leaves the stored sums describing the old data.
    damaged[95] ^= 0x01;
    EXPECT_FALSE (dravonsim::MemoryUnit::hasValidUserIRSums (damaged));
    // Sent through the protocol command directly, since SendUserIRToDravonCommand builds sums that
    // match. Slot 9 has not been used, so finding it empty shows that nothing was stored.
    dravon::protocol::SendAudioDataCommand send (blockOf (damaged), 0, 1, 9, dravon::orvelUserIRFile);
    session->getDravon()->send (&send, 5000);
    EXPECT_TRUE (send.isFailed());
    EXPECT_EQ (plugged.unit->getBank (1).count (9), 0u);
    // Up from the 0 checked above: the unit itself refused the block, rather than the transfer
    // failing before it got there.
    EXPECT_EQ (plugged.unit->getRejectedBlockCount(), 1);
}

TEST_F (SendUserIRTest, AnEmptyListSendsNothing)
{
    open ("tessel");
    plugged.unit->clearWrittenReports();
    EXPECT_EQ (sendFiles ({}, 0), model::Command::statusFinished);
    // Not even an end of batch goes out for an empty list.
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
}
} // namespace
