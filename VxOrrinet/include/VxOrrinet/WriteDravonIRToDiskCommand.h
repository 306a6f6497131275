#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/AudioDataMessages.h>

#include <VxCommon/ProgressBar.h>

#include <memory>
#include <vector>

namespace remote
{
/** Writes one impulse response read back from a unit into a file. */
class IRWritingStrategy
{
public:
    virtual ~IRWritingStrategy() = default;
    /** Without the dot. */
    virtual juce::String getFileExtension() const = 0;
    /** Writes beside the file and renames over it, so a longer old file leaves nothing behind
        and a failed write leaves the old file whole. */
    virtual bool writeData (const juce::File& file, const std::vector<int>& samples) const = 0;
};

/** A WAV file: mono, 48000 Hz, 32-bit IEEE float, each sample divided by 2^24 - 1. */
class IRWritingAsWaveStrategy : public IRWritingStrategy
{
public:
    juce::String getFileExtension() const override { return "wav"; }
    bool writeData (const juce::File& file, const std::vector<int>& samples) const override;
};

/** An ".irb" file: a KIB record in the program's ciphered container. */
class IRWritingAsBackupStrategy : public IRWritingStrategy
{
public:
    IRWritingAsBackupStrategy (const juce::String& name, dravon::Banks bank, int slot) : name_ (name), bank_ (bank), slot_ (slot) {}

    juce::String getFileExtension() const override { return "irb"; }
    bool writeData (const juce::File& file, const std::vector<int>& samples) const override;

    /** The record an ".irb" file holds; false when it is no such file. The file is read with
        a size limit and a container whose stated length does not match is refused. */
    static bool read (const juce::File& file, dravon::protocol::UploadAudioDataCommand::Result& record);

    /** Far above the largest record a unit holds. */
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

private:
    juce::String name_;
    dravon::Banks bank_;
    int slot_;
};

/** Copies impulse responses of one user-IR bank into a folder, one file per slot, the last
    slot given first: a "Generic wave file" IR as a WAV file, any other as an ".irb" file. The
    file is named after the IR (made safe, inside the folder); when it exists, the user chooses
    to overwrite it, save under the next free "Name(n)" or skip. A file that cannot be written
    is logged and passed over; at the end one warning names every such file. The "overall" bar
    counts the slots written or skipped. */
class WriteDravonIRToDiskCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int defaultTimeoutMs = 60000;

    WriteDravonIRToDiskCommand (const juce::File& folder, dravon::Banks bank, std::vector<int> slots, int timeoutMs = defaultTimeoutMs);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

private:
    Status saveNextIR();
    Status irRetrieved (const dravon::protocol::UploadAudioDataCommand::Result* result);
    Status saveFile (const IRWritingStrategy& strategy, const juce::File& file);
    /** Drops the slot just handled, ticks the bar and goes on (or ends). */
    Status slotDone();

    dravon::Banks bank_;
    std::vector<int> slots_;
    juce::File folder_;
    std::vector<int> samples_;
    juce::String irName_;
    int timeout_;
    juce::StringArray notWritten_;
    common::ProgressBar* bar_ = nullptr;
};
} // namespace remote
