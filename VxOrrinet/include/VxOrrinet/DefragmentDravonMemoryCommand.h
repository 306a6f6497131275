#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <utility>
#include <vector>

namespace remote::defragmentation
{
/** Compacts one user-IR bank: after the user agrees, backs the bank up into
    "Defragmentation/<serial>/bank_<n>" of the application data, clears every slot, sends the
    impulse responses back from slot 0 in the backup's order and deletes the folder. A folder
    left by a run that failed is offered for resending ("BackupExist"); it survives every
    failure after the backup was made. Failures are shown as they are, then fail the command. */
class DefragmentDravonMemoryCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const common::ProgressBarContext detailProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int deleteTimeoutMs = 10000;
    static constexpr int sendTimeoutMs = 100000;

    DefragmentDravonMemoryCommand (dravon::Banks bank, common::UserMessageAccessor accessor);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }
    Status sequenceCommandFailed (const Command& command) override;

    /** "Defragmentation/<serial>/bank_<n>" under the folder; the serial, which the unit
        reports, is made a safe file name. */
    static juce::File workFolderFor (const juce::File& applicationData, const juce::String& serial, dravon::Banks bank);

private:
    Status launch();
    Status confirmClearBackup();
    Status createBackup();
    Status useBackup();
    Status sendIRs();
    Status anErrorOccurs (const juce::String& text);
    Status finish();

    juce::File workFolder_;
    dravon::Banks bank_;
    common::UserMessageAccessor accessor_;
    std::list<std::pair<juce::String, juce::String>> irsToSend_;
};
} // namespace remote::defragmentation
