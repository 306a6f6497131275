/*
 * Saves impulse responses from the unit into a folder, one slot after another. A slot is
 * requested, its reply picks WAV or backup form and a file name, the user is asked if that file
 * exists, and slotDone then moves on to the next slot or ends the command. The slot list, the
 * samples of the current IR and the names that could not be written are kept in the command,
 * because the steps run from callbacks. The backup form also has a reader here, which undoes the
 * cipher and restores lost trailing zeros before parsing.
 */
#include <VxOrrinet/WriteDravonIRToDiskCommand.h>

#include <VxOrrinet/IRBackup.h>
#include <VxOrrinet/SafeFileName.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxEcosystem/DeviceIRBlocks.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/CipheredFile.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
namespace
{
const char* const messageGroup = "Commands/Remote/WriteDravonIRToDiskCommand";
} // namespace

// Writes a mono 48 kHz, 32-bit WAV through a temporary file next to the target, so a failure part
// way leaves an existing file as it was.
bool IRWritingAsWaveStrategy::writeData (const juce::File& file, const std::vector<int>& samples) const
{
    std::vector<float> values;
    values.reserve (samples.size());
    // Integers are scaled by 16777215: that value becomes 1.0 and 8388607 becomes about 0.5.
    // Nothing is clipped.
    for (const auto s : samples)
        values.push_back ((float) s / 16777215.0f);

    // The inner block ends before the file is moved into place, since destroying the writer
    // completes the WAV header and closes the stream.
    juce::TemporaryFile temporary (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
        if (! stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
        // Until the writer exists the stream still belongs to the unique_ptr, so this early return
        // frees it.
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        // An IR without samples still gives a valid file with no audio in it.
        if (! values.empty())
        {
            const float* channels[] = { values.data() };
            if (! writer->writeFromFloatArrays (channels, 1, (int) values.size()))
                return false;
        }
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool IRWritingAsBackupStrategy::writeData (const juce::File& file, const std::vector<int>& samples) const
{
    juce::MemoryOutputStream record;
    // The record is built in memory first, so a record that cannot be built never touches the
    // file.
    if (! IRBackupWriter::writeToStream (&record, samples, bank_, slot_, name_))
        return false;
    return common::CipheredFile::write<common::BitShiftingCiphering> (file, record.getMemoryBlock(), common::BitShiftingCiphering::shiftWithLeadByte);
}

bool IRWritingAsBackupStrategy::read (const juce::File& file, dravon::protocol::UploadAudioDataCommand::Result& record)
{
    // Checked before anything is loaded, which bounds the memory a wrongly chosen file can take.
    if (! common::isPlainFile (file) || file.getSize() > maxFileBytes)
        return false;
    auto payload = common::CipheredFile::read<common::BitShiftingCiphering> (file, common::BitShiftingCiphering::shiftWithLeadByte);
    if (payload.isEmpty())
        return false;

    // The cipher treats its payload as a number and drops its trailing zero bytes: a record
    // whose last samples end in zeros comes back short. They are put back up to the length
    // the record itself states (magic, three integers, the name, the count, the samples).
    const auto* bytes = static_cast<const juce::uint8*> (payload.getData());
    const auto size = payload.getSize();
    constexpr size_t nameStart = 16;
    if (size > nameStart)
    {
        // With the name "Hall" the text takes bytes 16 to 19, its end mark is byte 20, the count
        // takes bytes 21 to 28 and the samples start at 29. For 40 samples the record needs 21 + 8
        // + 160 = 189 bytes. If the end mark itself was dropped, nameEnd stops at size and the
        // count reads as 0.
        size_t nameEnd = nameStart;
        while (nameEnd < size && bytes[nameEnd] != 0)
            ++nameEnd;
        const size_t countStart = nameEnd + 1;
        juce::uint64 count = 0;
        // The count is little-endian. Bytes beyond the end are left as zero, which is what they
        // were before being dropped.
        for (size_t i = 0; i < 8 && countStart + i < size; ++i)
            count |= (juce::uint64) bytes[countStart + i] << (8 * i);
        // A larger count is not used to grow the payload; without this limit a damaged count could
        // ask for a huge allocation.
        if (count <= IRBackupReader::maxSampleCount)
        {
            const auto needed = countStart + 8 + (size_t) count * 4;
            if (size < needed)
                payload.setSize (needed, true);
        }
    }
    // The stream reads the payload in place, without a copy, so payload has to outlive it.
    juce::MemoryInputStream in (payload, false);
    return IRBackupReader::read (&in, record);
}

//==============================================================================
const common::ProgressBarContext WriteDravonIRToDiskCommand::overallProgressContextName_ { "overall" };
// Copies the context above, so it must stay defined after it: statics of one source file are
// initialized in order.
const std::vector<common::ProgressBarContext> WriteDravonIRToDiskCommand::progressContexts_ { overallProgressContextName_ };

WriteDravonIRToDiskCommand::WriteDravonIRToDiskCommand (const juce::File& folder, dravon::Banks bank, std::vector<int> slots, int timeoutMs)
    : bank_ (bank), slots_ (std::move (slots)), folder_ (folder), timeout_ (timeoutMs)
{
}

model::Command::Status WriteDravonIRToDiskCommand::start()
{
    if (auto* provider = getProgressBarProvider())
        bar_ = &provider->getProgressBar (overallProgressContextName_);
    if (bar_ != nullptr)
        bar_->reset (1, (int) slots_.size());
    // saveNextIR takes slots_.back(), which needs at least one slot.
    if (slots_.empty())
        return status_ = statusFinished;
    return saveNextIR();
}

model::Command::Status WriteDravonIRToDiskCommand::saveNextIR()
{
    // Slots are taken from the end: { 1, 4, 7 } is saved as 7, 4, 1. The slot stays in the list
    // until slotDone removes it.
    const int slot = slots_.back();
    if (bar_ != nullptr)
    {
        // The IR is found by its slot number; a slot the listing does not hold shows nothing.
        juce::String name;
        if (auto* unit = getDravon())
            for (const auto& entry : unit->getUserIRBankManager().getSlots (bank_))
                if (entry.slot == slot)
                    name = entry.name;
        bar_->putMessage (name);
    }
    sendMessage<dravon::protocol::UploadAudioDataCommand> (timeout_, bank_, slot).function_ = [this] (const auto& result) { return irRetrieved (result.get()); };
    return getStatus();
}

model::Command::Status WriteDravonIRToDiskCommand::irRetrieved (const dravon::protocol::UploadAudioDataCommand::Result* result)
{
    const common::UserMessageAccessor texts (messageGroup);
    // A failed read ends the whole command once the user has confirmed, and the remaining slots
    // are not tried. A failed write, in contrast, is only noted.
    if (result == nullptr)
    {
        endProgressDisplay();
        return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts ("RetrieveError"),
                                                            common::UserMessageAccessor ("Words") ("OK"),
                                                            [this] { return failedAfterTellingUser ("Unable to retrieve IR from the dravon."); }));
    }

    // Shared, because the answers to the question below hold on to the strategy until the user has
    // chosen.
    std::shared_ptr<IRWritingStrategy> strategy;
    if (result->studioId.isNotEmpty() && result->studioId == ecosystem::DravonUserIRHelper::wavStudioId)
        strategy = std::make_shared<IRWritingAsWaveStrategy>();
    else
        strategy = std::make_shared<IRWritingAsBackupStrategy> (result->name, result->bank, result->slot);
    // Kept in the command, since saveFile may run only after the user has answered.
    samples_ = result->samples;
    irName_ = result->name;

    // The name comes from the unit: made safe, and the file must stay in the folder.
    const auto file = folder_.getChildFile (SafeFileName::part (irName_) + "." + strategy->getFileExtension());
    if (! SafeFileName::isInside (file, folder_))
    {
        notWritten_.add (file.getFileName());
        return slotDone();
    }
    // A folder with this name is not a file, so it goes straight to saveFile, which notes it as
    // not written without asking.
    if (! file.existsAsFile())
        return saveFile (*strategy, file);

    const auto alternative = folder_.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), true);
    // Overwrite, save under the free name, or skip. A skipped slot counts as done and is not
    // reported as a write error.
    return waitForInput (gui::UserInput::yesNoCancelAlertWindow (
        juce::MessageBoxIconType::QuestionIcon, texts ("Title"), texts ("FileExists", file.getFileName(), alternative.getFileName()), texts ("Overwrite"),
        texts ("SaveAs"), texts ("Skip"), [this, strategy, file] { return saveFile (*strategy, file); },
        [this, strategy, alternative] { return saveFile (*strategy, alternative); }, [this, strategy] { return slotDone(); }));
}

model::Command::Status WriteDravonIRToDiskCommand::saveFile (const IRWritingStrategy& strategy, const juce::File& file)
{
    // A folder of that name is never replaced, even an empty one.
    if (file.isDirectory() || ! strategy.writeData (file, samples_))
    {
        common::Logger::instance().log (common::Logger::Warning, dravon::logPrefix ("saveFile", __LINE__) + "Cannot write " + file.getFullPathName());
        notWritten_.add (file.getFileName());
    }
    return slotDone();
}

// The paths that follow a successful read all end here, so the list shrinks and the bar advances
// exactly once per slot.
model::Command::Status WriteDravonIRToDiskCommand::slotDone()
{
    slots_.pop_back();
    if (bar_ != nullptr)
        bar_->tick();
    if (! slots_.empty())
        return saveNextIR();
    if (notWritten_.isEmpty())
        return status_ = statusFinished;

    const common::UserMessageAccessor texts (messageGroup);
    endProgressDisplay();
    // Write errors are listed together at the end, and the command still finishes rather than
    // fails.
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, texts ("Title"),
                                                        texts ("WriteError", notWritten_.joinIntoString (", ")),
                                                        common::UserMessageAccessor ("Words") ("OK"), [this] { return status_ = statusFinished; }));
}
} // namespace remote
