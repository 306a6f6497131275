/*
 * Moves a unit from firmware generation 3 to 4 with a backup, and back again with a restore of
 * that backup. Both directions first check the unit and its files, then build an ordered list of
 * commands and pass it to one launch helper, which runs them as a single batch and shows the
 * closing message. They share backupFolder_: the upgrade names and fills a new folder, and the
 * downgrade picks the newest one that matches the unit's serial. The caller's callback runs only
 * when a launched batch ends, so an early return leaves it uncalled.
 */
#include <VxOrrinet/Firmware3To4UpgradeManager.h>

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/FirmwareUpdateManager.h>
#include <VxOrrinet/SafeFileName.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>
#include <VxOrrinet/SendDravonPresetCommand.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>
#include <VxOrrinet/UnitModelPause.h>
#include <VxOrrinet/UpgradeFirmwareCommand.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/Dravon.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace remote
{
namespace
{
const juce::String upgradeGroup ("Dialogs/FirmwareUpgrade/From3To4");
const juce::String downgradeGroup ("Dialogs/FirmwareUpgrade/From4To3");
// The firmware generation that the shipped downgrade files install.
constexpr int legacyGeneration = 3;

juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

// Holds the replaceable time source in a function-local static, so it is built on first use and
// shared by all managers. While it holds an empty function, now() falls back to the system time.
Firmware3To4UpgradeManager::Clock& clock()
{
    static Firmware3To4UpgradeManager::Clock instance;
    return instance;
}

juce::Time now()
{
    return clock() ? clock()() : juce::Time::getCurrentTime();
}

// Takes the identifier of a text inside the group, whereas ask() expects a message that is already
// resolved. It returns at once, so a caller can leave its own function while the box is still
// open.
void warnAsync (const juce::String& group, const juce::String& message, juce::Component* parent)
{
    const common::UserMessageAccessor texts (group);
    gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts (message), word ("Ok"), parent, {});
}

/** A package of one loose generation-3 file. */
dravon::FirmwarePackage legacyPackage (const juce::File& file)
{
    return dravon::FirmwarePackage (std::vector<juce::File> { file });
}
} // namespace

const common::ProgressBarContext Firmware3To4UpgradeManager::overallProgressContextName_ { "overall" };
const common::ProgressBarContext Firmware3To4UpgradeManager::irProgressContextName_ { "detail" };
// Copies the two contexts defined just above. Statics of one source file are initialised in the
// order of their definitions, so this vector has to stay below them.
const std::vector<common::ProgressBarContext> Firmware3To4UpgradeManager::progressContexts_ { overallProgressContextName_, irProgressContextName_ };

Firmware3To4UpgradeManager::Firmware3To4UpgradeManager (DravonSession& session)
    : session_ (session), workFolder_ (common::RuntimeEnvironment::instance().getBackupDirectory().getChildFile ("Legacy"))
{
}

// Replaces the time source for the whole process, not for one manager. Passing an empty function
// brings the system time back.
void Firmware3To4UpgradeManager::setClock (Clock c)
{
    clock() = std::move (c);
}

// Builds the exact name that startDowngrade looks for on disk. Type 4 with minor 29 gives
// "Dravon_Tessel_v3_29.kfu"; every other type takes the "Lunet" name.
juce::String Firmware3To4UpgradeManager::legacyFirmwareFileName (const dravon::Dravon& unit, int minor)
{
    const auto model = unit.getHardwareDescription().type == 4 ? "Tessel" : "Lunet";
    return "Dravon_" + juce::String (model) + "_v3_" + juce::String (minor) + ".kfu";
}

// The "-" after the serial is what setBackupToOpen matches on, so the two must change together. A
// serial that SafeFileName leaves as "1234", on 5 March 2024 at 14:07, gives
// "1234-20240305-1407.klb". Minutes are the finest unit, so two calls within the same minute give
// the same name.
juce::String Firmware3To4UpgradeManager::backupFolderName (const juce::String& serial, juce::Time time)
{
    return SafeFileName::part (serial) + "-" + time.formatted ("%Y%m%d-%H%M") + ".klb";
}

bool Firmware3To4UpgradeManager::ask (const juce::String& group, const juce::String& message, juce::Component* parent)
{
    const common::UserMessageAccessor texts (group);
    // With a null callback the box runs its own modal loop and returns the answer, true for the
    // first button. Other messages are dispatched meanwhile, so callers must look again at
    // whatever could have changed.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, texts ("Title"), message, word ("Yes"), word ("No"), parent,
                                               nullptr);
}

// Prepares the backup folder right here, before anything is queued: details first, then the
// cabinet list, each saved to disk. Only when both succeeded are the presets backup, the firmware
// and the user IR backups queued. A failure in these first steps shows a warning and launches
// nothing, so the unit keeps its firmware.
void Firmware3To4UpgradeManager::startUpgrade (juce::File firmwareFolder, const model::ExecutionContext::LaunchOption& option, Done done)
{
    auto* unit = session_.getDravon();
    auto* model = session_.getDravonModel();
    if (unit == nullptr || model == nullptr)
        return;
    const auto& description = unit->getHardwareDescription();

    // Only identification state 2 lets the upgrade go on; any other state is reported with the
    // unit's name and ends here, before a folder is created.
    if (description.identificationState != 2)
    {
        const common::UserMessageAccessor notBooted ("Dialogs/DravonBackup/NotBooted");
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, notBooted ("Title"), notBooted ("Message", description.name),
                                                word ("Ok"), option.component, {});
        return;
    }

    backupFolder_ = workFolder_.getChildFile (backupFolderName (description.serialNumber, now()));

    auto* userSession = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    DravonBackup details (backupFolder_);
    // The order matters: the user session is tested before it is dereferenced, and the parent
    // folder is created before the backup inside it. A juce::Result is true on success, and
    // createDirectory also succeeds when the folder already exists.
    if (userSession == nullptr || ! workFolder_.createDirectory() || ! details.create (*userSession, *unit))
    {
        warnAsync (upgradeGroup, "CreationError", option.component);
        return;
    }

    // A second object opens the folder that was just created and adds the cabinets to it. The flag
    // carries the first failure through opening, bank loading and saving, so one message serves
    // all three.
    DravonBackup cabinets (backupFolder_);
    bool recorded = cabinets.open();
    auto& bank = unit->getCabinetBankManager();
    // The bank is read from the unit only when no slots are held yet, which spares the wait of up
    // to unitReadTimeoutMs when they are.
    if (recorded && bank.getSlots().empty())
        recorded = bank.loadBank (unitReadTimeoutMs);
    if (recorded)
    {
        for (const auto& slot : bank.getSlots())
            cabinets.addCabinet (slot);
        recorded = cabinets.save();
    }
    if (! recorded)
    {
        warnAsync (upgradeGroup, "CabinetError", option.component);
        return;
    }

    if (unit->getPresetManager().getPresets().empty())
        unit->getPresetManager().loadPresets (unitReadTimeoutMs);
    const auto presets = unit->getPresetManager().getPresets();

    // Commands are listed in the order they are meant to run: the presets are backed up before the
    // firmware command, and the user IRs after it, with one command for each bank in the
    // description.
    std::vector<std::unique_ptr<model::Command>> commands;
    commands.push_back (std::make_unique<BackupDravonPresetsCommand> (backupFolder_, presets));
    // The test uses >=, so a package with the unit's own version is accepted too: a unit at 4.1
    // takes 4.1 or 4.2, but not 4.0.
    auto package = FirmwareUpdateManager (session_, firmwareFolder)
                       .getNewFirmware ([] (const common::VersionNumber& packageVersion, const common::VersionNumber& unitVersion)
                                        { return packageVersion.getComparisonKey() >= unitVersion.getComparisonKey(); });
    commands.push_back (std::make_unique<UpgradeFirmwareCommand> (std::move (package), false, false));
    for (const auto bankId : description.banks)
        commands.push_back (std::make_unique<BackupDravonUserIRsCommand> (backupFolder_, bankId, "Dialogs/DravonBackup/Progress"));

    launch (std::move (commands), option, std::move (done), true, new ModalExecutionContext (*model, progressContexts_));
}

// Chooses the backup that startDowngrade will restore and tells whether there is one. The member
// is cleared first, so a false result never leaves the folder of an earlier run behind.
bool Firmware3To4UpgradeManager::setBackupToOpen()
{
    backupFolder_ = juce::File();
    const auto* unit = session_.getDravon();
    if (unit == nullptr)
        return false;

    // The serial must be followed by "-": the backups of "1234" are not those of "12345".
    const auto prefix = SafeFileName::part (unit->getHardwareDescription().serialNumber) + "-";
    juce::Array<juce::File> candidates;
    for (const auto& folder : workFolder_.findChildFiles (juce::File::findDirectories, false, "*.klb", juce::File::FollowSymlinks::no))
        if (folder.getFileName().startsWith (prefix))
            candidates.add (folder);
    if (candidates.isEmpty())
        return false;

    // Newest first by the folder's modification time, not by the date in its name: a folder named
    // for Monday but changed on Wednesday comes before one named for and last changed on Tuesday.
    // Folders with equal times keep the order in which they were found.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getLastModificationTime() > b.getLastModificationTime(); });
    backupFolder_ = candidates.getFirst();
    return backupFolder_.isDirectory();
}

// Asks everything first and launches last: each refusal returns before any command has run. The
// batch holds the two firmware files, then, if a backup is restored, cabinets, user IRs and
// presets in that order.
void Firmware3To4UpgradeManager::startDowngrade (juce::File legacyFirmwareFolder, const model::ExecutionContext::LaunchOption& launchOption,
                                                 Done done)
{
    auto* unit = session_.getDravon();
    if (unit == nullptr || session_.getDravonModel() == nullptr)
        return;
    const common::UserMessageAccessor texts (downgradeGroup);

    // Every question waits for the user in a nested modal loop: the unit stays racked until
    // the last answer, and the boxes go over the window only while it is there.
    const DravonSession::QuestionHold hold (session_);
    // The window may be destroyed while a question is open. The safe pointer then turns null, and
    // askUser reads it again before each box instead of using the component passed in at the
    // start.
    const juce::Component::SafePointer<juce::Component> parent (launchOption.component);
    auto option = launchOption;
    const auto askUser = [&] (const juce::String& message)
    {
        option.component = parent.getComponent();
        return Firmware3To4UpgradeManager::ask (downgradeGroup, message, option.component);
    };

    const auto first = legacyFirmwareFolder.getChildFile (legacyFirmwareFileName (*unit, 29));
    const auto second = legacyFirmwareFolder.getChildFile (legacyFirmwareFileName (*unit, 32));
    // Both files are required before the first question, because the batch installs minor 29 and
    // then 32; with only one of them present nothing is started.
    if (! first.existsAsFile() || ! second.existsAsFile())
    {
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts ("MissingFiles"), {},
                                                parent.getComponent(), {});
        return;
    }

    bool restore = false;
    if (setBackupToOpen())
    {
        // A hidden progress window (value 1) skips only this confirmation. The questions about a
        // missing or invalid backup and about missing cabinets are still asked.
        if (option.hideProgressWindow != 1 && ! askUser (texts ("Confirm")))
            return;
        restore = true;
    }
    else if (! askUser (texts ("BackupFileMissing")))
    {
        return;
    }

    // Each answer may come after a reconnection rebuilt the model: the one there now runs it.
    auto* model = session_.getDravonModel();
    // The file names and the backup were chosen for the unit seen at the start. If another unit
    // object is there after the answers, they may not fit it, so the downgrade ends here.
    if (session_.getDravon() != unit || model == nullptr)
        return;
    auto* context = new ModalExecutionContext (*model, progressContexts_);
    // Owns the context until the launch, so that each return below frees it. The raw pointer
    // beside it remains in use for the progress bar and the model check, and release() gives up
    // ownership at the very end.
    std::unique_ptr<ModalExecutionContext> unlaunched (context);

    std::vector<std::unique_ptr<model::Command>> commands;
    commands.push_back (std::make_unique<UpgradeFirmwareCommand> (legacyPackage (first), true, true));
    commands.push_back (std::make_unique<UpgradeFirmwareCommand> (legacyPackage (second), true, true));

    if (restore)
    {
        DravonBackup backup (backupFolder_);
        // A backup that does not open or does not belong to this unit does not stop the downgrade
        // by itself: on a yes, only the two firmware commands remain in the batch.
        if (! backup.open() || ! backup.isValidFor (*unit))
        {
            if (! askUser (texts ("InvalidBackupFile")))
                return;
            restore = false;
        }
        if (restore)
        {
            // The first part of the pair holds the cabinets that can be sent, the second the names
            // of those that are missing. Missing names need the user's consent, and the cabinets
            // that were found are still sent after a yes.
            const auto cabinets = backup.getBackedupCabinets (session_.getCabinetLibrary());
            if (! cabinets.second.isEmpty())
            {
                const auto names = cabinets.second.joinIntoString (", ");
                if (! askUser (texts (cabinets.second.size() > 1 ? "MissingCabinets" : "MissingCabinet", names)))
                    return;
            }
            const common::UserMessageAccessor sendTexts (downgradeGroup + "/SendCommand");
            if (! cabinets.first.empty())
            {
                const std::list<const ecosystem::Cabinet*> list (cabinets.first.begin(), cabinets.first.end());
                commands.push_back (std::make_unique<SendCabinetsToDravonCommand> (sendTexts, list, 0, cabinetSendTimeoutMs, true));
            }
            for (const auto& [bank, records] : backup.getBackedUpIRs())
            {
                // An empty bank gets no command. For the others the last argument grows with the
                // number of records: 3 records give 1000 + 5000 * 3 = 16000.
                if (records.empty())
                    continue;
                const std::list<SendUserIRToDravonCommand::Entry> entries (records.begin(), records.end());
                commands.push_back (std::make_unique<SendUserIRToDravonCommand> (sendTexts, entries, SendUserIRToDravonCommand::LegacyRecord, bank, 0,
                                                                                  1000 + 5000 * (int) records.size()));
            }
            // The backup is read while the unit still runs generation 4, but its presets are
            // written once the generation-3 files are in: they take that generation's form, one
            // speaker name without slot, or the unit would read the slot byte as the name.
            auto presets = backup.getPresets (*unit);
            for (auto& preset : presets)
                preset.description.firmwareMajor = legacyGeneration;
            if (! presets.empty())
                commands.push_back (std::make_unique<SendDravonPresetCommand> (presets, context->getBar (overallProgressContextName_)));
        }
    }

    // The questions asked since the context was created ran modal loops too, so the model may have
    // been rebuilt again. The context is bound to the model it was given and must not be launched
    // for a different one.
    if (session_.getDravonModel() != &context->getModel())
        return;
    option.component = parent.getComponent();
    launch (std::move (commands), option, std::move (done), false, unlaunched.release());
}

// Takes over the commands and a context made with new, which is not deleted here. The closing
// callback captures the session and plain values rather than this, so it does not depend on the
// manager still existing when the batch ends.
void Firmware3To4UpgradeManager::launch (std::vector<std::unique_ptr<model::Command>> commands, const model::ExecutionContext::LaunchOption& option,
                                         Done done, bool upgrade, ModalExecutionContext* context)
{
    auto* session = &session_;
    const juce::Component::SafePointer<juce::Component> parent (option.component);
    // Copied out now because option is only a reference, while the callback runs after this
    // function may have returned.
    const bool quiet = option.hideProgressWindow == 1;
    // The context stays queued on the session's model until this callback returned: the
    // session is there while it runs.
    context->launch<model::CommandBatch> (
        option,
        [session, parent, quiet, upgrade, done] (const model::CommandBatch& batch)
        {
            // The batch is gone once this call returned: the caller hears of it now.
            if (done)
                done (batch);
            if (quiet)
                return;

            // Queued commands wait while the closing message is open; the message is handed
            // to the message loop, never run in a nested loop from inside a command's end.
            const auto resume = pauseUnitModelUntilAnswered (*session);

            // Each way names its outcome with its own words.
            const common::UserMessageAccessor upgradeTexts (upgradeGroup);
            const common::UserMessageAccessor downgradeTexts (downgradeGroup);
            const auto title = upgrade ? upgradeTexts ("Title") : downgradeTexts ("Title");
            // The upgrade message goes over the caller's window if that still exists; the
            // downgrade message is shown without a parent.
            auto* over = upgrade ? parent.getComponent() : nullptr;
            if (batch.getStatus() == model::Command::statusFailed)
            {
                // The failure is marked as reported because the box below shows its text. The
                // resume function goes with the box as its callback, so the queue moves on once
                // the user has answered.
                batch.setFailureReported();
                gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title,
                                                        upgrade ? upgradeTexts ("Error", batch.getMessage())
                                                                : downgradeTexts ("Failure", batch.getMessage()),
                                                        {}, over, resume);
            }
            else
            {
                gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title,
                                                        upgrade ? upgradeTexts ("Done") : downgradeTexts ("Success"), {}, over, resume);
            }
        },
        std::move (commands));
}
} // namespace remote
