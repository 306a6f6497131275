#pragma once

#include "CabinetFixtures.h"
#include "CommandRun.h"
#include "FirmwareFixtures.h"

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>
#include <VxOrrinet/LoadBackupCommand.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxModel/Command.h>
#include <VxModel/ZipFolderCommand.h>

#include <VxCommon/DebugUtil.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/ModalDriver.h>

namespace restoretest
{
using remote::DravonBackup;
using remote::LoadBackupCommand;

using firmwaretest::word;

inline juce::String loadText (const char* id)
{
    return common::UserMessageAccessor ("Dialogs/LoadBackup") (id);
}

/** The samples of a user impulse response that tell which one it is. */
inline std::vector<std::int32_t> irSamples (int seed)
{
    std::vector<std::int32_t> samples (896);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (std::int32_t) ((seed * 1000 + (int) i * 37) % 8000000) - 4000000;
    return samples;
}

/** The archive of a folder's files, each named by the prefix and its path in the folder. */
inline juce::MemoryBlock zipOf (const juce::File& folder, const juce::String& prefix)
{
    juce::ZipFile::Builder builder;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        builder.addFile (file, 6, prefix + file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** A session on a simulated unit (the cabinet fixtures' library: A, B and C on the unit, D on
    the computer), with presets named as the test says, a model that knows the unit's setup
    and every user-IR bank listed. Commands run outside any window; the driver answers their
    questions. */
struct RestoreSession
{
    bool open (const std::string& model, const std::vector<std::string>& presetNames = { "CLEAN", "DRIVE", "SOLO" },
               const std::vector<std::pair<std::string, std::vector<std::string>>>& bank = cabinettest::CabinetSession::defaultBank())
    {
        cabinets.environment.getGui().initialiseTheme();
        // Presets are set before the unit is plugged, so its preset list reads them.
        auto& environment = cabinets.environment;
        cabinets.plugged = environment.plug (model, firmware.getMajor(), firmware.getMinor());
        sim().setPresetWriteAcknowledgements (-1);
        for (size_t p = 0; p < presetNames.size(); ++p)
            setPreset ((int) p, presetNames[p], (std::uint8_t) (20 + p));
        for (size_t slot = 0; slot < bank.size(); ++slot)
            cabinets.plugged.unit->setBankSlot (0, (int) slot, cabinettest::listingEntry (bank[slot].first, bank[slot].second));
        cabinets.session = environment.openSession (cabinets.plugged);
        if (cabinets.session == nullptr || ! unit().getCabinetBankManager().loadBank (5000)
            || ! cabinets.session->initializeWithSession (environment.getUserSession()))
            return false;
        for (const auto bank : unit().getHardwareDescription().banks)
            if (! unit().getUserIRBankManager().loadBank (bank, 5000))
                return false;
        return unit().getPresetManager().loadPresets (5000);
    }

    /** A preset whose values are 0 and 1 by turns, from the value's parity on: values every
        parameter takes. */
    void setPreset (int slot, const std::string& name, std::uint8_t value)
    {
        dravonsim::MemoryUnit::Preset preset;
        preset.name = name;
        const int instances = sim().getPresetCount() == 100 ? 2 : 1;
        for (int i = 0; i < instances; ++i)
        {
            std::vector<std::uint8_t> values (120);
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = (std::uint8_t) ((k + value) % 2);
            preset.values.push_back (values);
        }
        sim().setPreset (slot, preset);
    }

    /** The library knows these cabinets on the computer, ready, with their IR data. */
    void onComputer (const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            auto* cabinet = library().getCabinet (name);
            if (cabinet == nullptr)
                cabinet = cabinets.addCabinet (name, ecosystem::Cabinet::Location::Computer, { "m57" }, 0);
            cabinet->location.set (ecosystem::Cabinet::Location::Computer);
            cabinet->status.set (ecosystem::Cabinet::Status::Ready);
            cabinettest::CabinetSession::writeZel (name, cabinettest::patternImage (name, { "m57" }, name[0]));
        }
    }

    dravon::Dravon& unit() { return *cabinets.session->getDravon(); }
    dravonsim::MemoryUnit& sim() { return *cabinets.plugged.unit; }
    ecosystem::DefaultCabinetLibrary& library() { return cabinets.session->getCabinetLibrary(); }
    model::Model& unitModel() { return *cabinets.session->getDravonModel(); }
    orrinettest::SessionTestEnvironment& environment() { return cabinets.environment; }

    juce::StringArray unitCabinetNames()
    {
        juce::StringArray names;
        for (const auto& slot : unit().getCabinetBankManager().getSlots())
            names.add (slot.name);
        return names;
    }

    juce::StringArray simPresetNames (int count)
    {
        juce::StringArray names;
        for (int p = 0; p < count; ++p)
            names.add (juce::String (sim().getPreset (p).name));
        return names;
    }

    /** Reports written of this mode and command byte. */
    int framesOf (std::uint8_t first, std::uint8_t second)
    {
        int count = 0;
        for (const auto& frame : environment().framesWritten (sim()))
            if (frame[0] == first && (second == 0 || frame[1] == second))
                ++count;
        return count;
    }

    /** Writes a backup of the unit into the folder with the backup commands: the presets at
        the positions, the cabinets, every user-IR bank and, when asked, the setup. */
    bool backUp (const juce::File& folder, const std::list<int>& positions, bool withSetup = true)
    {
        DravonBackup backup (folder);
        if (! backup.create (environment().getUserSession(), unit()))
            return false;
        bool ok = commands.run<remote::BackupDravonPresetsCommand> (unitModel(), folder, unit().getPresetManager().getPresets(), positions)
                  == model::Command::statusFinished;
        ok = ok && commands.run<remote::BackupCabinetsCommand> (unitModel(), folder) == model::Command::statusFinished;
        for (const auto bank : unit().getHardwareDescription().banks)
            ok = ok && commands.run<remote::BackupDravonUserIRsCommand> (unitModel(), folder, bank, "Dialogs/DravonBackup/Progress")
                           == model::Command::statusFinished;
        if (withSetup)
            ok = ok && commands.run<remote::BackupSetupParametersCommand> (unitModel(), folder) == model::Command::statusFinished;
        return ok;
    }

    /** Packs and signs the folder as the backup manager does. */
    bool pack (const juce::File& folder, const juce::File& file)
    {
        return commands.run<model::zip::ZipFolderCommand> (unitModel(), folder, file, false) == model::Command::statusFinished
               && DravonBackup::appendChecksumTrailer (file).wasOk();
    }

    /** Scripts the answers, posts the restore and runs it to its end. */
    int restore (std::unique_ptr<LoadBackupCommand> command, std::initializer_list<juce::String> answers)
    {
        for (const auto& answer : answers)
            driver.answer().click (answer);
        command->setCabinetLibrary (&library());
        restores.ended = false;
        {
            model::Editor editor (unitModel());
            editor.post (std::move (command), &restoreObserver);
        }
        EXPECT_TRUE (driver.runUntilAnswered (60000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return restores.ended; }, 60000)) << "the restore never ended";
        return restores.status;
    }

    std::unique_ptr<LoadBackupCommand> fromFile (juce::File file)
    {
        return std::make_unique<LoadBackupCommand> (file, messages);
    }

    std::unique_ptr<LoadBackupCommand> fromData (const juce::MemoryBlock& data, LoadBackupCommand::Mode mode = LoadBackupCommand::Reset)
    {
        return std::make_unique<LoadBackupCommand> (data, messages, mode);
    }

    /** What the last answered modal said. */
    juce::String lastMessage() const { return driver.getRecords().empty() ? juce::String() : driver.getRecords().back().message; }

    struct Ended
    {
        bool ended = false;
        int status = 0;
        juce::String reason;
    };

    /** The unit's firmware when it is plugged. */
    common::VersionNumber firmware { 4, 22 };
    cabinettest::CabinetSession cabinets;
    orrinettest::CommandRun commands;
    common::UserMessageAccessor messages { "Dialogs/LoadBackup" };
    testsupport::ModalDriver driver;
    Ended restores;
    common::ObserverFunction<model::CommandExecutionEvent> restoreObserver { [this] (const model::CommandExecutionEvent& event)
                                                                             {
                                                                                 restores.ended = true;
                                                                                 restores.status = event.command.getStatus();
                                                                                 restores.reason = event.command.getMessage();
                                                                             } };
};
//======================================================================================
// The change between firmware generations 3 and 4, with its backup and restore.

inline juce::String upgradeText (const char* id)
{
    return common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From3To4") (id);
}

inline juce::String downgradeText (const char* id)
{
    return common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3") (id);
}

using GenerationStart = std::function<void (remote::Firmware3To4UpgradeManager&, const model::ExecutionContext::LaunchOption&,
                                            remote::Firmware3To4UpgradeManager::Done)>;

/** Starts the operation and answers: questions and boxes by their buttons, the progress
    window left alone. Returns the kinds of commands of the batch, in order (empty when
    nothing was launched or it never ended). */
inline juce::StringArray runGenerationChange (testsupport::ModalDriver& driver, remote::DravonSession& session, const GenerationStart& start,
                                              std::initializer_list<juce::String> before, std::initializer_list<juce::String> after,
                                              bool expectLaunch, int& status)
{
    for (const auto& answer : before)
        driver.answer().click (answer);
    if (expectLaunch)
        driver.answer().then ([&driver] (testsupport::ModalView& view) { driver.ignore (view.getComponent()); });
    for (const auto& answer : after)
        driver.answer().click (answer);

    juce::StringArray kinds;
    bool ended = false;
    {
        remote::Firmware3To4UpgradeManager manager (session);
        model::ExecutionContext::LaunchOption option;
        option.text = "change";
        start (manager, option, [&] (const model::Command& command)
        {
            ended = true;
            status = command.getStatus();
            if (const auto* batch = dynamic_cast<const model::CommandBatch*> (&command))
                for (const auto& executed : batch->getExecutedCommands())
                    kinds.add (common::typeNameOf (typeid (*executed)).fromLastOccurrenceOf ("::", false, false));
        });
    }
    EXPECT_TRUE (driver.runUntilAnswered (90000));
    if (expectLaunch)
    {
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 90000)) << "the batch never ended";
    }
    testsupport::runMessageLoopUntil ([&session] { return session.getDravonModel()->getExecutionContexts().empty(); }, 10000);
    return kinds;
}

inline GenerationStart upgradeFrom (const juce::File& firmwareFolder)
{
    return [firmwareFolder] (remote::Firmware3To4UpgradeManager& manager, const model::ExecutionContext::LaunchOption& option,
                             remote::Firmware3To4UpgradeManager::Done done) { manager.startUpgrade (firmwareFolder, option, std::move (done)); };
}

inline GenerationStart downgradeFrom (const juce::File& legacyFolder)
{
    return [legacyFolder] (remote::Firmware3To4UpgradeManager& manager, const model::ExecutionContext::LaunchOption& option,
                           remote::Firmware3To4UpgradeManager::Done done) { manager.startDowngrade (legacyFolder, option, std::move (done)); };
}

/** Where the program keeps the shipped generation-3 files. */
inline juce::File legacyFirmwareFolder()
{
    return remote::FirmwareUpdateManager::getDefaultFirmwareFolder().getChildFile ("Legacy");
}

/** Where the generation change keeps its backups. */
inline juce::File legacyBackupFolder()
{
    return common::RuntimeEnvironment::instance().getBackupDirectory().getChildFile ("Legacy");
}

/** A shipped generation-3 file of the model ("Tessel" or "Lunet"): one main part with its
    header, at 3.minor. */
inline juce::MemoryBlock writeLegacyFile (int minor, const juce::String& model = "Tessel")
{
    auto block = firmwaretest::Builder::makePartHeader (model == "Tessel" ? 4 : 3, { 3, minor });
    const auto body = firmwaretest::payload (120, minor);
    block.append (body.getData(), body.getSize());
    legacyFirmwareFolder().createDirectory();
    legacyFirmwareFolder().getChildFile ("Dravon_" + model + "_v3_" + juce::String (minor) + ".kfu").replaceWithData (block.getData(), block.getSize());
    return block;
}
} // namespace restoretest
