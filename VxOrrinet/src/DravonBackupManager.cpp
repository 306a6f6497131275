#include <VxOrrinet/DravonBackupManager.h>

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/UnitModelPause.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxModel/ZipFolderCommand.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>
#include <VxCommon/WellKnownFileExtension.h>

namespace remote
{
namespace
{
DravonBackupManager::Clock& clock()
{
    static DravonBackupManager::Clock function;
    return function;
}

DravonBackupManager::Signer& signer()
{
    static DravonBackupManager::Signer function;
    return function;
}

juce::Time now()
{
    return clock() ? clock()() : juce::Time::getCurrentTime();
}

juce::Result sign (const juce::File& file)
{
    return signer() ? signer() (file) : DravonBackup::appendChecksumTrailer (file);
}

void logError (const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Error, dravon::logPrefix (function, line) + text);
}

const juce::String backupGroup ("Dialogs/DravonBackup");
} // namespace

DravonBackupManager::DravonBackupManager (DravonSession& session) : session_ (session), unit_ (session.getDravon())
{
}

void DravonBackupManager::setClock (Clock function)
{
    clock() = std::move (function);
}

void DravonBackupManager::setSigner (Signer function)
{
    signer() = std::move (function);
}

juce::String DravonBackupManager::defaultFileName (const dravon::Dravon& unit, juce::Time time)
{
    const auto& description = unit.getHardwareDescription();
    return description.name + " " + description.serialNumber + " " + time.formatted ("%Y%m%d-%H%M") + "."
           + vx::public_file_extension::DravonBackup.getExtension();
}

juce::File DravonBackupManager::makeWorkFolder()
{
    return common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Backups").getChildFile (juce::Uuid().toDashedString());
}

void DravonBackupManager::launch (juce::Component* parent, EndFunction endFunction, bool showMessages)
{
    parent_ = parent;
    endFunction_ = std::move (endFunction);
    if (unit_ == nullptr)
        return;

    const auto& description = unit_->getHardwareDescription();
    if (description.identificationState != 2)
    {
        const common::UserMessageAccessor notBooted (backupGroup + "/NotBooted");
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, notBooted ("Title"), notBooted ("Message", description.name),
                                                {}, parent, {});
        return;
    }

    // The dialog waits for the user in a nested modal loop: the unit stays racked meanwhile,
    // so that the session and its unit are still there when the answer comes.
    const DravonSession::QuestionHold hold (session_);

    const common::UserMessageAccessor saveTexts (backupGroup + "/SaveBackupFile");
    const auto& extension = vx::public_file_extension::DravonBackup;
    const auto initialFile = common::RuntimeEnvironment::instance().getBackupDirectory().getChildFile (defaultFileName (*unit_, now()));
    juce::WildcardFileFilter filter ("*." + extension.getExtension(), {}, extension.getDescription());
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, initialFile, &filter,
                                        nullptr);
    juce::FileChooserDialogBox dialog (saveTexts ("Title"), saveTexts ("Message", description.name), browser, true,
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::AlertWindow::backgroundColourId), parent);
    const bool accepted = dialog.show (dialogWidth, dialogHeight);
    dialog.setVisible (false);
    if (! accepted)
        return;
    auto chosenFile = browser.getSelectedFile (0);
    if (chosenFile == juce::File())
        return;

    // The unit may have been replaced, or its window closed, while the dialog was open.
    if (session_.getDravon() != unit_ || session_.getDravonModel() == nullptr)
        return;
    parent = parent_.getComponent();

    const auto workFolder = makeWorkFolder();
    if (chosenFile.existsAsFile())
        chosenFile.deleteFile();

    auto* userSession = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    DravonBackup backup (workFolder);
    if (backup.open())
    {
        logError ("launch", __LINE__, "Backup " + workFolder.getFullPathName() + " already exists");
        return;
    }
    if (userSession == nullptr || ! backup.create (*userSession, *unit_))
    {
        logError ("launch", __LINE__, "Failed to create " + workFolder.getFullPathName() + " backup");
        // The folder is this backup's own, fresh: what a failure left in it is of no use.
        workFolder.deleteRecursively();
        return;
    }
    startFullBackup (parent, endFunction_, showMessages, workFolder, chosenFile);
}

std::list<int> DravonBackupManager::getFullPresetList() const
{
    std::list<int> positions;
    if (unit_ == nullptr)
        return positions;
    auto& presets = unit_->getPresetManager();
    if (presets.getPresets().empty())
        presets.loadPresets (presetReadTimeoutMs);
    for (int p = 0; p < (int) presets.getPresets().size(); ++p)
        positions.push_back (p);
    return positions;
}

std::vector<std::unique_ptr<model::Command>> DravonBackupManager::getUserIRsBackupCommands (const juce::File& workFolder) const
{
    std::vector<std::unique_ptr<model::Command>> commands;
    if (unit_ == nullptr)
        return commands;
    const auto& description = unit_->getHardwareDescription();
    if (! description.hasUserIRs || description.banks.empty() || description.type == 6)
        return commands;

    const auto& manager = unit_->getUserIRBankManager();
    for (const auto bank : description.banks)
    {
        // A bank the unit object holds no listing of is backed up empty.
        std::list<BackupDravonUserIRsCommand::Entry> entries;
        if (manager.hasBank (bank))
            for (const auto& slot : manager.getSlots (bank))
                entries.push_back ({ slot.slot, slot.name });
        commands.push_back (std::make_unique<BackupDravonUserIRsCommand> (workFolder, bank, entries, backupGroup + "/Progress"));
    }
    return commands;
}

void DravonBackupManager::startFullBackup (juce::Component* parent, EndFunction endFunction, bool showMessages, const juce::File& workFolder,
                                           const juce::File& chosenFile)
{
    auto* model = session_.getDravonModel();
    if (model == nullptr || unit_ == nullptr)
    {
        workFolder.deleteRecursively();
        return;
    }

    std::vector<std::unique_ptr<model::Command>> commands;
    const auto positions = getFullPresetList();
    commands.push_back (std::make_unique<BackupDravonPresetsCommand> (workFolder, unit_->getPresetManager().getPresets(), positions));
    commands.push_back (std::make_unique<BackupCabinetsCommand> (workFolder));
    for (auto& command : getUserIRsBackupCommands (workFolder))
        commands.push_back (std::move (command));
    commands.push_back (std::make_unique<BackupSetupParametersCommand> (workFolder));
    commands.push_back (std::make_unique<model::zip::ZipFolderCommand> (workFolder, chosenFile, true));

    auto* context = new ModalExecutionContext (*model, BackupDravonUserIRsCommand::progressContexts_);
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor (backupGroup) ("Title");
    option.component = parent;
    option.hideProgressWindow = 0;
    juce::Component::SafePointer<juce::Component> safeParent (parent);
    // The context stays queued on the session's model until its callback returned: the unit
    // stays racked, and the session alive, while it runs.
    auto* session = &session_;
    context->launch<model::CommandBatch> (option,
                                          [safeParent, session, endFunction, showMessages, workFolder, chosenFile] (const model::CommandBatch& batch)
                                          { backupEnded (safeParent, *session, endFunction, showMessages, batch, workFolder, chosenFile); },
                                          std::move (commands));
}

void DravonBackupManager::backupEnded (juce::Component::SafePointer<juce::Component> parent, DravonSession& session, EndFunction endFunction,
                                       bool, const model::Command& batch, const juce::File& workFolder, const juce::File& chosenFile)
{
    // The model waits until the user has read the closing box; the box is handed to the
    // message loop, never run in a nested loop from inside the end of a command.
    const auto resume = pauseUnitModelUntilAnswered (session);

    // A batch that failed wrote no backup, and its failing command logged the cause: there is
    // nothing to sign, and nothing more to log.
    const bool batchFailed = batch.getStatus() == model::Command::statusFailed;
    const auto signature = batchFailed ? juce::Result::ok() : sign (chosenFile);
    // The packing removes the work folder once it packed it; a batch that stopped before
    // leaves it, and nothing would ever take it away.
    workFolder.deleteRecursively();
    if (batchFailed)
        chosenFile.deleteFile();
    else if (signature.failed())
    {
        logError ("backupEnded", __LINE__, "Failed to sign " + chosenFile.getFullPathName() + ": " + signature.getErrorMessage());
        chosenFile.deleteFile();
    }

    // A file that could not be signed is no backup: only the failure is shown then.
    juce::String failure;
    if (batchFailed)
        failure = batch.getMessage();
    else if (signature.failed())
        failure = "Failed to compress backup";
    if (batchFailed)
        batch.setFailureReported();

    // The end function gets the batch now: it is gone once this call returned.
    if (endFunction)
        endFunction (batch);

    if (failure.isNotEmpty())
    {
        const common::UserMessageAccessor error (backupGroup + "/Error");
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, error ("Title"), error ("Message", failure), {},
                                                parent.getComponent(), resume);
    }
    else
    {
        const common::UserMessageAccessor done (backupGroup + "/Done");
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, done ("Title"), done ("Message"), {}, parent.getComponent(),
                                                resume);
    }
}
} // namespace remote
