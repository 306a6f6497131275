/*
 * Runs the command that exports impulse responses from a unit's bank to a folder, against a
 * simulated unit, and checks the files, the unit traffic, the progress bar and the final status.
 * The fixture fills bank 2 with two slots and opens a session; a test then scripts the answers to
 * expected windows, posts the command with launch(), pumps the message loop and reads the outcome
 * after waitForEnd(). Answers have to be scripted before the loop runs, because the command's
 * windows appear while it is pumped. The last test works on the backup container alone, without a
 * unit.
 */
#include "CommandRun.h"
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/WriteDravonIRToDiskCommand.h>

#include <VxEcosystem/DeviceIRBlocks.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using remote::IRWritingAsBackupStrategy;
using remote::WriteDravonIRToDiskCommand;
using Record = dravon::protocol::UploadAudioDataCommand::Result;

/** An impulse response as the unit keeps it: a sealed block with its name at byte 2, its
    studio id at byte 60 and these 24-bit samples. */
std::vector<std::uint8_t> impulseBlock (const std::string& name, const std::string& studio, const std::vector<int>& samples)
{
    // The samples start at byte 96 and take three bytes each, which leaves four bytes after them:
    // four samples give 112 bytes, with the sample data in 96 to 107. Nothing here limits the
    // copies, so a name over 58 bytes would run into the studio id and a studio id over 36 bytes
    // into the samples.
    std::vector<std::uint8_t> block (100 + samples.size() * 3, 0);
    std::copy (name.begin(), name.end(), block.begin() + 2);
    std::copy (studio.begin(), studio.end(), block.begin() + 60);
    // The lowest byte goes first: 1000 is stored as E8 03 00, and -8388608, the smallest 24-bit
    // value, as 00 00 80.
    for (size_t i = 0; i < samples.size(); ++i)
        for (int b = 0; b < 3; ++b)
            block[96 + i * 3 + (size_t) b] = (std::uint8_t) (samples[i] >> (8 * b));
    // Sealing comes last because a change to the contents afterwards would no longer match the
    // seal.
    dravon::protocol::audio_checksum::seal (block);
    return block;
}

// The studio id decides the file format: a block with this id is exported as a .wav file, while
// "Studio X" and an empty id both lead to an .irb backup.
const std::string wave = "Generic wave file";

struct WriteDravonIRToDiskTest : ::testing::Test
{
    void SetUp() override
    {
        environment.getGui().initialiseTheme();
        plugged = environment.plug ("tessel");
        // The first two samples are the limits of the 24-bit range, so the scaling to float is
        // checked at both ends.
        plugged.unit->setBankSlot (2, 3, impulseBlock ("Clean", wave, { 8388607, -8388608, 0, 1000 }));
        plugged.unit->setBankSlot (2, 7, impulseBlock ("Room", "Studio X", { 1, 2, 3 }));
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        session->getDravonModel()->setProgressBarProvider (&provider);
        ASSERT_TRUE (folder().createDirectory());
    }

    juce::File folder() const { return temp.getChildFile ("export"); }

    // Only posts the command, always for bank 2. A test that expects a window must run its driver
    // before calling waitForEnd().
    void launch (std::vector<int> slots) { commands.post<WriteDravonIRToDiskCommand> (*session->getDravonModel(), folder(), 2, std::move (slots)); }

    bool waitForEnd()
    {
        const bool ended = commands.waitForEnd();
        status = commands.status;
        reason = commands.reason;
        return ended;
    }

    // Recovers the order of the slot reads from the frames the unit received: those starting with
    // 4 and 21 carry the slot in byte 3. Frames from earlier traffic count too, so clear the
    // written reports before the launch to be measured.
    std::vector<int> slotsRead() const
    {
        std::vector<int> slots;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 21)
                slots.push_back (frame[3]);
        return slots;
    }

    // Returns no samples if the file cannot be opened as a wave file, and then leaves the three
    // output arguments as they were. The reader takes over the stream; the true argument has the
    // stream deleted if no reader can be made.
    static std::vector<float> readWave (const juce::File& file, double& rate, unsigned int& bits, bool& isFloat)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        bits = reader->bitsPerSample;
        isFloat = reader->usesFloatingPointData;
        EXPECT_EQ (reader->numChannels, 1u);
        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }

    juce::String text (const char* id) const { return common::UserMessageAccessor ("Commands/Remote/WriteDravonIRToDiskCommand") (id); }

    testsupport::TempFolder temp;
    // Declared before the session so that it is destroyed after it: the session can still reach
    // the services and the USB backend while it closes.
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::RecordingProvider provider { WriteDravonIRToDiskCommand::overallProgressContextName_ };
    orrinettest::CommandRun commands;
    int status = 0;
    juce::String reason;
};

TEST_F (WriteDravonIRToDiskTest, SlotsAreReadLastFirstAndWrittenByTheirStudio)
{
    // Loading the bank's listing first lets the command find the names for its two progress
    // messages. The reports this writes are then cleared, so that slotsRead() sees the export
    // alone.
    ASSERT_TRUE (session->getDravon()->getUserIRBankManager().loadBank (2, 5000));
    plugged.unit->clearWrittenReports();
    launch ({ 3, 7 });
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (status, model::Command::statusFinished) << reason;
    EXPECT_EQ (slotsRead(), (std::vector<int> { 7, 3 }));
    EXPECT_EQ (provider.bar->getCurrentStep(), 2);
    EXPECT_EQ (provider.bar->messages.size(), 2) << "the listing's names, found by slot number";

    double rate = 0;
    unsigned int bits = 0;
    bool isFloat = false;
    const auto samples = readWave (folder().getChildFile ("Clean.wav"), rate, bits, isFloat);
    ASSERT_EQ (samples.size(), 4u);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (bits, 32u);
    EXPECT_TRUE (isFloat);
    // The expected values correspond to the sample divided by 16777215: 8388607 gives 0.49999997
    // and -8388608 gives -0.50000003. Full scale therefore lands near one half, not near 1.
    EXPECT_FLOAT_EQ (samples[0], 0.49999997f);
    EXPECT_FLOAT_EQ (samples[1], -0.50000003f);
    EXPECT_EQ (samples[2], 0.0f);

    Record record;
    ASSERT_TRUE (IRWritingAsBackupStrategy::read (folder().getChildFile ("Room.irb"), record));
    EXPECT_EQ (record.name, "Room");
    EXPECT_EQ (record.bank, 2);
    EXPECT_EQ (record.slot, 7);
    EXPECT_EQ (record.samples, (std::vector<juce::int32> { 1, 2, 3 }));
}

TEST_F (WriteDravonIRToDiskTest, AnExistingFileIsOverwrittenSavedAsTheNextNameOrSkipped)
{
    temp.writeFile ("export/Clean.wav", "old");
    // With both "Clean.wav" and "Clean(2).wav" taken, the next free name is "Clean(3).wav", which
    // the question must offer.
    temp.writeFile ("export/Clean(2).wav", "old");
    testsupport::ModalDriver driver;
    juce::String question;
    driver.answer().then ([&] (testsupport::ModalView& view) { question = view.getMessage(); }).click (text ("SaveAs"));
    launch ({ 3 });
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished) << reason;
    EXPECT_EQ (question, common::UserMessageAccessor ("Commands/Remote/WriteDravonIRToDiskCommand") ("FileExists", "Clean.wav", "Clean(3).wav"));
    // A plain wave header takes 44 bytes, so a larger file also holds sample data.
    EXPECT_GT (folder().getChildFile ("Clean(3).wav").getSize(), 44);
    EXPECT_EQ (folder().getChildFile ("Clean.wav").loadFileAsString(), "old");

    driver.answer().click (text ("Skip"));
    launch ({ 3 });
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished);
    // "Clean(3).wav" exists since the first run, so a wrongly saved copy would now be called
    // "Clean(4).wav".
    EXPECT_FALSE (folder().getChildFile ("Clean(4).wav").exists());
    EXPECT_EQ (folder().getChildFile ("Clean.wav").loadFileAsString(), "old");
    EXPECT_EQ (provider.bar->getCurrentStep(), 1) << "a skipped IR still advances the bar";

    driver.answer().click (text ("Overwrite"));
    launch ({ 3 });
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    double rate = 0;
    unsigned int bits = 0;
    bool isFloat = false;
    // The old text is not a wave file and would read back as no samples; four samples prove that
    // it was replaced.
    EXPECT_EQ (readWave (folder().getChildFile ("Clean.wav"), rate, bits, isFloat).size(), 4u);
}

TEST_F (WriteDravonIRToDiskTest, OverwritingALongerRecordLeavesOneThatReadsBack)
{
    // The existing record holds 5000 samples and the new one three. If the old tail stayed behind
    // the new data, the container would not match its length and read() would refuse it.
    IRWritingAsBackupStrategy ("Room", 2, 7).writeData (folder().getChildFile ("Room.irb"), std::vector<int> (5000, 9));
    testsupport::ModalDriver driver;
    driver.answer().click (text ("Overwrite"));
    launch ({ 7 });
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    Record record;
    ASSERT_TRUE (IRWritingAsBackupStrategy::read (folder().getChildFile ("Room.irb"), record));
    EXPECT_EQ (record.samples.size(), 3u);
}

TEST_F (WriteDravonIRToDiskTest, FilesThatCannotBeWrittenAreNamedOnceAtTheEnd)
{
    plugged.unit->setBankSlot (2, 9, impulseBlock ("a/b", "", { 5 }));
    // A directory of the same name makes writing "Room.irb" fail. Only one answer is scripted, so
    // the single window has to be the final warning and not a question about overwriting.
    ASSERT_TRUE (folder().getChildFile ("Room.irb").createDirectory());
    testsupport::ModalDriver driver;
    juce::String warning;
    driver.answer().then ([&] (testsupport::ModalView& view) { warning = view.getMessage(); }).click (common::UserMessageAccessor ("Words") ("OK"));
    // The slots are read as 3, 7, 9, which puts the failing one in the middle: the files before
    // and after it must still be written.
    launch ({ 9, 7, 3 });
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished) << reason;
    EXPECT_EQ (warning, common::UserMessageAccessor ("Commands/Remote/WriteDravonIRToDiskCommand") ("WriteError", "Room.irb"));
    EXPECT_TRUE (folder().getChildFile ("Clean.wav").existsAsFile());
    EXPECT_TRUE (folder().getChildFile ("a_b.irb").existsAsFile()) << "a name from the unit stays inside the folder";
    // The three entries are "Clean.wav", "a_b.irb" and the directory "Room.irb".
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (WriteDravonIRToDiskTest, AFailedReadEndsTheExportWithItsTextAndNoMessage)
{
    testsupport::ModalDriver driver; // no answer: a message would fail the test
    // Unlike a failed write, which the command reports at the end and still finishes, a failed
    // read ends it as failed. Slot 7 is read first, so "Room.irb" would have been the first file.
    plugged.unit->setUploadFault (97, -1);
    launch ({ 3, 7 });
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (reason, "Invalid data checksum");
    EXPECT_FALSE (folder().getChildFile ("Room.irb").exists());
}

TEST_F (WriteDravonIRToDiskTest, NoSlotEndsAtOnce)
{
    // Opening the session has already exchanged reports with the unit; without clearing them, the
    // check for no slot reads would cover that traffic as well.
    plugged.unit->clearWrittenReports();
    launch ({});
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_TRUE (slotsRead().empty());
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (IRBackupFiles, ContainersThatDoNotMatchTheirLengthAreRefused)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("x.irb");
    ASSERT_TRUE (IRWritingAsBackupStrategy ("X", 1, 2).writeData (file, { 1, 2, 3 }));
    Record record;
    // The untouched file has to read back first, so that the refusal below can only come from the
    // one byte appended to it.
    ASSERT_TRUE (IRWritingAsBackupStrategy::read (file, record));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes.append ("x", 1);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_FALSE (IRWritingAsBackupStrategy::read (file, record));
    EXPECT_FALSE (IRWritingAsBackupStrategy::read (temp.getChildFile ("none.irb"), record));
}
} // namespace
