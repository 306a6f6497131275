/*
 * Rewrites one bank of user IRs on the unit by copying it to a work folder, deleting its slots and
 * sending the IRs back. Control runs from start() through launch(), createBackup() and useBackup()
 * to sendIRs(), where each step hands the next one over as the callback of a question or of a
 * sub-command. An existing work folder that opens as a backup lets launch() skip the copying and
 * go on from useBackup(). The folder is removed only after the sending, so an interrupted run
 * leaves its copy on disk. Errors met on the way end in anErrorOccurs().
 */
#include <VxOrrinet/DefragmentDravonMemoryCommand.h>

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DeleteFromDravonCommands.h>
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/SafeFileName.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

namespace remote::defragmentation
{
namespace
{
void logLine (common::Logger::LogType type, const juce::String& text)
{
    common::Logger::instance().log (type, text);
}

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}
} // namespace

const common::ProgressBarContext DefragmentDravonMemoryCommand::overallProgressContextName_ { "overall" };
const common::ProgressBarContext DefragmentDravonMemoryCommand::detailProgressContextName_ { "detail" };
// Copies the two names above, so it has to stay below them: statics of one source file are
// initialized in the order of their definitions.
const std::vector<common::ProgressBarContext> DefragmentDravonMemoryCommand::progressContexts_ { overallProgressContextName_, detailProgressContextName_ };

DefragmentDravonMemoryCommand::DefragmentDravonMemoryCommand (dravon::Banks bank, common::UserMessageAccessor accessor)
    : bank_ (bank), accessor_ (std::move (accessor))
{
}

// The path depends only on the serial number and the bank, which is how a later run finds the
// folder an earlier one left. Bank 2 of a unit gives Defragmentation/<serial part>/bank_2.
juce::File DefragmentDravonMemoryCommand::workFolderFor (const juce::File& applicationData, const juce::String& serial, dravon::Banks bank)
{
    return applicationData.getChildFile ("Defragmentation").getChildFile (SafeFileName::part (serial)).getChildFile ("bank_" + juce::String (bank));
}

model::Command::Status DefragmentDravonMemoryCommand::finish()
{
    return status_ = statusFinished;
}

// Only asks for confirmation; the work begins in launch(). Answering no ends the command as
// finished, not as failed.
model::Command::Status DefragmentDravonMemoryCommand::start()
{
    if (auto* provider = getProgressBarProvider())
        provider->getProgressBar (detailProgressContextName_).setEnabled (false);
    return waitForInput (gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::QuestionIcon, accessor_ ("Title"),
                                                              accessor_ ("ConfirmationMessage"), word ("Yes"), word ("No"),
                                                              [this] { return launch(); }, [this] { return finish(); }));
}

model::Command::Status DefragmentDravonMemoryCommand::launch()
{
    logLine (common::Logger::Information, "Start memory optimization of bank " + juce::String (bank_));
    // The unit is fetched again in every step that uses it, since questions and sub-commands lie
    // between the steps and it may be gone by then.
    auto* unit = getDravon();
    if (unit == nullptr)
        return anErrorOccurs ("Not connected");
    workFolder_ = workFolderFor (common::RuntimeEnvironment::instance().getApplicationDataDirectory(), unit->getHardwareDescription().serialNumber, bank_);

    // open() judges the header of the details file alone. Whether the backup really holds this
    // bank is checked later, in useBackup().
    if (DravonBackup (workFolder_).open())
        return waitForInput (gui::UserInput::yesNoCancelAlertWindow (
            juce::MessageBoxIconType::QuestionIcon, accessor_ ("Title"), accessor_ ("BackupExist"), word ("Yes"), word ("No"), word ("Cancel"),
            [this] { return useBackup(); }, [this] { return confirmClearBackup(); }, [this] { return finish(); }));
    return createBackup();
}

// Asks a second time because useBackup() deletes the slots on the unit before sending: after a run
// that stopped in between, this folder may hold the only copy of the IRs.
model::Command::Status DefragmentDravonMemoryCommand::confirmClearBackup()
{
    return waitForInput (gui::UserInput::okCancelAlertWindow (juce::MessageBoxIconType::WarningIcon, accessor_ ("Title"),
                                                              accessor_ ("ConfirmationClearBackup"), word ("Yes"), word ("No"),
                                                              [this]
                                                              {
                                                                  if (! workFolder_.deleteRecursively())
                                                                  {
                                                                      logLine (common::Logger::Error, dravon::logPrefix ("confirmClearBackup", __LINE__)
                                                                                                          + "Failed to delete working directory: "
                                                                                                          + workFolder_.getFullPathName());
                                                                      return anErrorOccurs ("Failed to delete working directory");
                                                                  }
                                                                  return createBackup();
                                                              },
                                                              [this] { return finish(); }));
}

model::Command::Status DefragmentDravonMemoryCommand::createBackup()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return anErrorOccurs ("Not connected");
    const auto& manager = unit->getUserIRBankManager();
    // A bank that is not listed or has no slots has nothing to rewrite, so the command finishes
    // before it creates a folder.
    if (! manager.hasBank (bank_) || manager.getSlots (bank_).empty())
        return finish();

    if (! workFolder_.isDirectory() && ! workFolder_.createDirectory().wasOk())
        return anErrorOccurs ("Failed to create defragmentation working directory");

    auto* session = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    // Writes the details file with its header, which useBackup() needs in order to open the folder
    // once the IRs are copied.
    if (session == nullptr || ! DravonBackup (workFolder_).create (*session, *unit))
        return anErrorOccurs ("Failed to create backup directory");

    // The last argument is the message id up to its last slash, without the slash: "A/B/C" would
    // give "A/B".
    return executeNextCommand<BackupDravonUserIRsCommand> ([this] (const Command&) { return useBackup(); }, workFolder_, bank_,
                                                          accessor_.getResourceFullId ({}).upToLastOccurrenceOf ("/", false, false));
}

// Reads the backup completely before anything is deleted on the unit. If it does not open or lacks
// the bank, the command stops here with the slots untouched.
model::Command::Status DefragmentDravonMemoryCommand::useBackup()
{
    DravonBackup backup (workFolder_);
    if (! backup.open())
    {
        logLine (common::Logger::Error, dravon::logPrefix ("useBackup", __LINE__) + "Failed to open created backup: " + workFolder_.getFullPathName());
        return anErrorOccurs ("Failed to open created backup");
    }
    const auto irs = backup.getBackedUpIRs();
    // The map has an entry only for banks with at least one recorded IR, so a backup without IRs
    // for this bank is an error and not an empty list.
    const auto found = irs.find (bank_);
    if (found == irs.end())
    {
        logLine (common::Logger::Error, dravon::logPrefix ("useBackup", __LINE__) + "Bank not found in the backup: " + workFolder_.getFullPathName());
        return anErrorOccurs ("Bank not found in the backup");
    }
    irsToSend_.assign (found->second.begin(), found->second.end());

    auto* unit = getDravon();
    if (unit == nullptr)
        return anErrorOccurs ("Not connected");
    std::list<int> slots;
    // The slots to delete come from the bank manager's current listing, not from the backup.
    for (const auto& slot : unit->getUserIRBankManager().getSlots (bank_))
        slots.push_back (slot.slot);
    // With nothing to delete, for instance when an earlier run had already emptied the bank, the
    // sending starts at once.
    if (slots.empty())
        return sendIRs();
    return executeNextCommand<DeleteUserIRsFromDravonCommand> ([this] (const Command&) { return sendIRs(); }, bank_, slots, deleteTimeoutMs);
}

model::Command::Status DefragmentDravonMemoryCommand::sendIRs()
{
    return executeNextCommand<SendUserIRToDravonCommand> (
        [this] (const Command&)
        {
            // The folder must go once the IRs are sent; if it stayed, the next launch() would find
            // it and offer these IRs as an existing backup.
            if (! workFolder_.deleteRecursively())
            {
                logLine (common::Logger::Error, dravon::logPrefix ("sendIRs", __LINE__) + "Failed to delete working directory: " + workFolder_.getFullPathName());
                return anErrorOccurs ("Failed to delete working directory");
            }
            logLine (common::Logger::Information, "End of memory optimization of bank " + juce::String (bank_));
            return finish();
        },
        accessor_, irsToSend_, SendUserIRToDravonCommand::Record, bank_, 0, sendTimeoutMs);
}

// Gives the message of the failed sub-command the same log entry and message box as this command's
// own errors.
model::Command::Status DefragmentDravonMemoryCommand::sequenceCommandFailed (const Command& command)
{
    return anErrorOccurs (command.getMessage());
}

// Logs the text, closes the progress display and shows a box; the command is marked as failed only
// when the user has answered it. The callback keeps its own copy of the text because it runs after
// this call has returned.
model::Command::Status DefragmentDravonMemoryCommand::anErrorOccurs (const juce::String& text)
{
    logLine (common::Logger::Error, dravon::logPrefix ("anErrorOccurs", __LINE__) + "Failed to optimize memory: " + text);
    endProgressDisplay();
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, accessor_ ("Title"), text, word ("Ok"),
                                                        [this, text] { return failedAfterTellingUser (text); }));
}
} // namespace remote::defragmentation
