#pragma once

#include <VxOrrinet/ReadIRDataFromFileCommand.h>

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/AudioDataMessages.h>

#include <VxCommon/Future.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <utility>
#include <vector>

namespace remote
{
/** Writes user impulse responses into consecutive slots of one user-IR bank, from the caller's
    first slot on, one slot number per IR; then closes the batch, reads the bank's listing back
    and hands it to the unit's bank manager.

    Entries are (path, IR name) pairs of WAV, KUV or ".irb" files for the File format, and
    (IR name, record path) pairs of KIB records otherwise; a record goes under the entry's
    name, whatever its file is called. Files are converted on a worker that
    the message thread polls for at most 10 ms per step; records are turned into blocks at once.
    A failure closes the batch and fails with "Cannot read IR backup ", "Failed to read " or
    "Failed to extract " and the path; the IRs sent before stay and the listing is not read
    again. An empty list finishes at once without a message to the unit. The "overall" bar
    counts 2N + 1 steps, the "detail" bar shows the IR being converted or sent. */
class SendUserIRToDravonCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    enum Format : int
    {
        Record = 0,
        LegacyRecord = 1,
        File = 2
    };

    using Entry = std::pair<juce::String, juce::String>;

    static const common::ProgressBarContext overallProgressContextName_;
    static const common::ProgressBarContext userIRProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    /** Records: the restore, the defragmentation and the downgrade. */
    SendUserIRToDravonCommand (common::UserMessageAccessor messages, const std::list<Entry>& irs, Format format, dravon::Banks bank, int firstSlot,
                               int timeoutMs);
    /** Files: the user-IR tab. */
    SendUserIRToDravonCommand (common::UserMessageAccessor messages, const std::list<Entry>& irs, SendIROptions options, dravon::Banks bank,
                               int firstSlot, int timeoutMs);
    /** Waits for a conversion still running. */
    ~SendUserIRToDravonCommand() override;

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

    /** The version-2 user-IR block (2787 bytes, 896 samples at 48 kHz); longer records give
        their first 896 samples. */
    static juce::MemoryBlock makeLegacyBlock (const juce::String& name, const std::vector<int>& samples);

    /** The 48 kHz version-3 block of the definition built from stored values; empty for a
        definition outside 0 to 3. */
    static juce::MemoryBlock makeBlockFromValues (const juce::String& name, int definition, const std::vector<int>& values);

    /** The definition whose sample count is n (the 20 ms one for any other n). */
    static int definitionForSampleCount (size_t n) noexcept;

private:
    Status processCurrentIR();
    Status readNextIRData();
    Status readBackupData();
    Status waitForExtractor();
    Status sendCurrentIR();
    Status sendNextIR();
    Status refreshBank();
    Status done();
    /** Closes the batch, then fails with the text. */
    Status failWith (const juce::String& reason);
    Status next (std::function<Status()> step);
    bool convert (const juce::String& irName, bool orvel);

    common::ProgressBar* bar (const common::ProgressBarContext& context) const;

    common::UserMessageAccessor messages_;
    dravon::Banks bank_;
    std::list<Entry> irs_;
    SendIROptions options_;
    int timeout_;
    int slot_;
    juce::MemoryBlock data_;
    juce::String currentPath_;
    juce::String currentName_; // of the record being sent
    juce::MemoryBlock referenceKernel_;
    Format format_;
    vx::future<bool> extractor_;
};
} // namespace remote
