/*
 * Saves parts of a connected unit into a backup folder: its cabinets, its setup parameters, its
 * presets and one bank of user impulse responses. The commands add their entries to the folder's
 * backup details and save those once, after the last item, so a failure midway skips the save
 * although some files may already be written. Cabinets and setup parameters finish within start().
 * Presets and impulse responses run as a chain: the front of a queue is asked from the unit, the
 * reply handler writes its file, adds its entry, removes it from the queue and asks for the next.
 */
#include <VxOrrinet/BackupCommands.h>

#include <VxOrrinet/IRBackup.h>
#include <VxOrrinet/SafeFileName.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxModel/ParameterValuesXml.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <set>

namespace remote
{
namespace
{
const char* const invalidDetails = "Invalid backup details";
const char* const notConnected = "Not connected";

common::ProgressBar* overallBar (common::ProgressBarProvider* provider, const common::ProgressBarContext& context)
{
    // Null without a provider, which is why the commands test the bar before each use.
    return provider != nullptr ? &provider->getProgressBar (context) : nullptr;
}

/** Why a command that adds to the details of a connected unit cannot start; empty when it can. */
juce::String openForUnit (DravonBackup& backup, const dravon::Dravon* unit)
{
    // The details are opened before the unit is looked at, so invalid details are reported even
    // with no unit connected. An empty result also proves that the unit is not null; the callers
    // rely on this and use it without a test of their own.
    if (! backup.open())
        return invalidDetails;
    return unit == nullptr ? juce::String (notConnected) : juce::String();
}

/** "Cannot create <path>: <reason>" when the folder is missing and cannot be made; else empty. */
juce::String ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return {};
    const auto created = folder.createDirectory();
    return created.wasOk() ? juce::String() : "Cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage();
}
} // namespace

//==============================================================================
BackupCabinetsCommand::BackupCabinetsCommand (const juce::File& folder) : folder_ (folder)
{
}

model::Command::Status BackupCabinetsCommand::start()
{
    // A local object is enough here because the command ends inside start(). The preset and IR
    // commands keep theirs as a member, since it must outlive several replies.
    DravonBackup backup (folder_);
    auto* unit = getDravon();
    if (const auto error = openForUnit (backup, unit); error.isNotEmpty())
        return failed (error);
    for (const auto& slot : unit->getCabinetBankManager().getSlots())
        backup.addCabinet (slot);
    if (! backup.save())
        return failed ("Cannot save cabinets");
    return status_ = statusFinished;
}

//==============================================================================
BackupSetupParametersCommand::BackupSetupParametersCommand (const juce::File& folder) : folder_ (folder)
{
}

model::Command::Status BackupSetupParametersCommand::start()
{
    DravonBackup backup (folder_);
    auto* unit = getDravon();
    if (const auto error = openForUnit (backup, unit); error.isNotEmpty())
        return failed (error);

    // A missing model, a missing root set and a missing "dravon-setup" set all leave this null and
    // end in the same error.
    std::shared_ptr<model::ParameterSet> setup;
    if (auto* model = getModel())
        if (auto root = model->getParameterSet())
            setup = root->getParameterSetReference (juce::String ("dravon-setup"));
    if (setup == nullptr)
        return failed ("No setup parameters");

    // The element joins the section before its values are written. If the writing fails, the
    // half-filled element stays in memory only, because save() is not reached.
    auto* parameters = backup.getOrCreateSection ("model").createNewChildElement ("parameters");
    parameters->setAttribute ("name", "setup");
    parameters->setAttribute ("firmware", unit->getHardwareDescription().firmwareVersion.toString());
    parameters->setAttribute ("remote", common::RuntimeEnvironment::instance().getVersion().toString());
    const auto written = model::serialization::XmlWriter().doWrite (*parameters, *setup, {});
    if (written.failed() && written.getErrorMessage().isNotEmpty())
        return failed (written.getErrorMessage());

    if (! backup.save())
        return failed ("Cannot save setup parameters");
    return status_ = statusFinished;
}

//==============================================================================
const common::ProgressBarContext BackupDravonPresetsCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> BackupDravonPresetsCommand::progressContexts_ { overallProgressContextName_ };

BackupDravonPresetsCommand::BackupDravonPresetsCommand (const juce::File& folder, const std::vector<dravon::PresetDescriptor>& descriptors,
                                                        const std::list<int>& positions, int timeoutMs)
    : descriptors_ (descriptors), positions_ (positions), backup_ (folder),
      presetsFolder_ (folder.getChildFile (DravonBackup::presetsFolderName)), timeout_ (timeoutMs)
{
    // An empty list of positions means every preset: three descriptors give 0, 1 and 2. With no
    // descriptors either, the list stays empty and start() finishes without a message.
    if (positions_.empty())
        for (int p = 0; p < (int) descriptors_.size(); ++p)
            positions_.push_back (p);
}

model::Command::Status BackupDravonPresetsCommand::start()
{
    bar_ = overallBar (getProgressBarProvider(), overallProgressContextName_);
    if (bar_ != nullptr)
        bar_->reset (0, (int) positions_.size());
    // Comes before the empty check, so invalid details fail the command even when there is nothing
    // to save.
    if (! backup_.open())
        return failed (invalidDetails);
    // saveNextPreset() reads the front of the queue, so it must not be entered with an empty one.
    if (positions_.empty())
        return status_ = statusFinished;
    return saveNextPreset();
}

// Asks the unit for the preset at the front of the queue and leaves it there, because presetRead()
// takes the position from the front again when the reply comes.
model::Command::Status BackupDravonPresetsCommand::saveNextPreset()
{
    const int position = positions_.front();
    // With four descriptors, -1 and 4 are refused and 0 to 3 pass. presetRead() indexes the
    // descriptors without a check and depends on this one.
    const bool known = position >= 0 && position < (int) descriptors_.size();
    const auto name = known ? descriptors_[(size_t) position].name.trim() : juce::String();
    if (! known)
        return failed ("Cannot get preset " + juce::String (position));
    if (bar_ != nullptr)
        bar_->putMessage (common::UserMessageAccessor ("Dialogs/DravonBackup/Progress/PresetProgress") ("Title", name));

    // The query picks the unit's own way of answering (the Orvel's or the unified one).
    sendMessage<dravon::protocol::PresetQuery> (timeout_, position).function_ = [this] (const auto& reply) { return presetRead (reply.get()); };
    return getStatus();
}

// Handles the reply for the front position; a null reply fails the whole command. The position is
// removed only after its file is written and its entry added.
model::Command::Status BackupDravonPresetsCommand::presetRead (const dravon::protocol::preset::PresetQueryStrategy::Result* reply)
{
    const int position = positions_.front();
    const auto& descriptor = descriptors_[(size_t) position];
    const auto name = descriptor.name.trim();
    // Fetched anew for each reply, as the unit may have gone while the query was under way.
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed (notConnected);
    if (reply == nullptr)
        return failed ("Cannot get preset " + descriptor.name);

    // On an Orvel the mode comes from the descriptor the command was given, on other units from
    // the reply.
    const dravon::FullPresetDescription preset ({ unit->getHardwareDescription().type == dravon::Dravon::Orvel.type ? descriptor.mode : reply->presetMode, name },
                                                reply->values, reply->speakerNames[0], reply->speakerNames[1]);
    const auto document = dravonmodel::PresetWriter (unit->getHardwareDescription()).createXmlDocument (preset);
    if (document == nullptr)
        return failed ("Cannot get preset " + descriptor.name);

    const auto folderError = ensureFolder (presetsFolder_);
    if (folderError.isNotEmpty())
        return failed (folderError);
    // The entry below stores no file name, only this position and trimmed name. Both must stay the
    // same in the two places for the file to be found from its entry.
    const auto file = presetsFolder_.getChildFile (DravonBackup::presetFileName (position, name));
    if (dravonmodel::PresetFile::save (file, *document).failed())
        return failed ("Cannot write " + file.getFullPathName());

    auto* entry = backup_.getOrCreateSection ("presets").createNewChildElement ("preset");
    entry->setAttribute ("position", position);
    entry->createNewChildElement ("name")->addTextElement (name);

    positions_.pop_front();
    if (bar_ != nullptr)
        bar_->tick();
    if (! positions_.empty())
        return saveNextPreset();
    if (! backup_.save())
        return failed ("Cannot save backup details");
    return status_ = statusFinished;
}

//==============================================================================
const common::ProgressBarContext BackupDravonUserIRsCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> BackupDravonUserIRsCommand::progressContexts_ { overallProgressContextName_ };

// The entries stay empty here; start() fills them from the unit's own listing of the bank.
BackupDravonUserIRsCommand::BackupDravonUserIRsCommand (const juce::File& folder, dravon::Banks bank, const juce::String& progressGroup, int timeoutMs)
    : irFolder_ (folder.getChildFile (DravonBackup::userIRsFolderName)), bank_ (bank), progressTexts_ (progressGroup), backup_ (folder),
      reload_ (true), timeout_ (timeoutMs)
{
}

// Takes the slots to save from the caller. An empty list saves nothing, unlike the empty positions
// of the preset command, which mean all.
BackupDravonUserIRsCommand::BackupDravonUserIRsCommand (const juce::File& folder, dravon::Banks bank, const std::list<Entry>& entries,
                                                        const juce::String& progressGroup, int timeoutMs)
    : irFolder_ (folder.getChildFile (DravonBackup::userIRsFolderName)), bank_ (bank), entries_ (entries), progressTexts_ (progressGroup),
      backup_ (folder), reload_ (false), timeout_ (timeoutMs)
{
}

model::Command::Status BackupDravonUserIRsCommand::start()
{
    auto* unit = getDravon();
    if (const auto error = openForUnit (backup_, unit); error.isNotEmpty())
        return failed (error);
    // A unit without user IRs is not asked for a listing. Its empty entries then make
    // entriesKnown() finish at once.
    if (! reload_ || ! unit->getHardwareDescription().hasUserIRs)
        return entriesKnown();

    // Read without blocking the message thread; the listing goes to the bank manager as a
    // blocking load would put it there.
    setFailureHandler ([this] { return failed ("Failed to load User IRs bank before backup"); });
    sendMessage<dravon::protocol::UserIRBankQuery> (timeout_, bank_).function_ = [this] (const auto& listing)
    {
        // The handler's text speaks of the bank listing only, so it is removed before the messages
        // for the single slots are sent.
        setFailureHandler (nullptr);
        auto* dravon = getDravon();
        if (! listing || dravon == nullptr)
            return failed ("Failed to load User IRs bank before backup");
        dravon->getUserIRBankManager().updateBank (bank_, *listing.get());
        for (const auto& slot : *listing.get())
            entries_.push_back ({ slot.slot, slot.name });
        return entriesKnown();
    };
    return getStatus();
}

// Both ways through start() meet here, with or without a listing. The bar is set up only now
// because the number of slots was not known earlier.
model::Command::Status BackupDravonUserIRsCommand::entriesKnown()
{
    if (entries_.empty())
        return status_ = statusFinished;
    bar_ = overallBar (getProgressBarProvider(), overallProgressContextName_);
    if (bar_ != nullptr)
        bar_->reset (0, (int) entries_.size());
    const auto folderError = ensureFolder (irFolder_);
    if (folderError.isNotEmpty())
        return failed (folderError);
    return saveNextIR();
}

model::Command::Status BackupDravonUserIRsCommand::saveNextIR()
{
    const auto& entry = entries_.front();
    if (bar_ != nullptr)
    {
        // Banks count from 1 and the text keys from 0, so bank 1 is looked up as "Bank0".
        const auto bankName = common::UserMessageAccessor ("Common/BankNames") ("Bank" + juce::String (bank_ - 1));
        bar_->putMessage (progressTexts_ ("UserIRProgress/Title", entry.name, bankName));
    }
    // The name is copied into the handler because the entry is a reference into the queue, from
    // which irRead() removes it.
    sendMessage<dravon::protocol::UploadAudioDataCommand> (timeout_, bank_, entry.slot).function_ = [this, name = entry.name] (const auto& result)
    { return irRead (result.get(), name); };
    return getStatus();
}

// Chooses a file name that no entry in the details uses yet. For bank 2, slot 5 and the name
// "Room", if the plain name is taken, it tries "1-Room.kib" and then "1-5-Room.kib", provided the
// safe form of the name is unchanged. The new entry must not be in the details yet, or it would
// find its own name taken.
juce::String BackupDravonUserIRsCommand::recordFileFor (const dravon::protocol::UploadAudioDataCommand::Result& result, juce::XmlElement& ir) const
{
    std::set<juce::String> taken;
    backup_.forEachUserIR ([&taken] (const juce::XmlElement& other) { taken.insert (DravonBackup::userIRFileName (other)); });

    const auto plain = DravonBackup::userIRFileName (ir);
    if (taken.count (plain) == 0)
        return plain;
    auto file = juce::String (result.bank - 1) + "-" + SafeFileName::part (result.name) + ".kib";
    if (taken.count (file) != 0)
        file = juce::String (result.bank - 1) + "-" + juce::String (result.slot) + "-" + SafeFileName::part (result.name) + ".kib";
    // Recorded only when the name differs from the plain one, which userIRFileName() derives from
    // the entry without it.
    ir.setAttribute ("file", file);
    return file;
}

// Bank, slot and name of the saved record come from the reply; the listed name serves only the
// error for a missing reply.
model::Command::Status BackupDravonUserIRsCommand::irRead (const dravon::protocol::UploadAudioDataCommand::Result* result, const juce::String& listedName)
{
    if (result == nullptr)
        return failed ("Cannot get IR " + listedName);

    // The entry is made first (not yet in the details) to name its file.
    auto ir = std::make_unique<juce::XmlElement> ("ir");
    ir->setAttribute ("bank", result->bank - 1);
    ir->setAttribute ("slot", result->slot);
    ir->createNewChildElement ("name")->addTextElement (result->name);
    const auto file = irFolder_.getChildFile (recordFileFor (*result, *ir));

    // Never written over a folder of that name (renaming would remove an empty one).
    juce::TemporaryFile temporary (file);
    bool written = ! file.isDirectory();
    {
        // The inner block closes the stream before the rename below, since an open file cannot be
        // replaced on every platform.
        juce::FileOutputStream out (temporary.getFile(), 16384);
        written = written && out.openedOk() && IRBackupWriter::writeToStream (&out, result->samples, result->bank, result->slot, result->name);
        // Buffered bytes reach the disk only here, so the status is read after the flush; a full
        // disk may show up no earlier.
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    // After a failed write the rename is not tried, so an older file of that name stays as it was.
    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return failed ("Fail to write " + file.getFullPathName());

    // The section takes ownership of the entry. Until this point the unique pointer deletes it on
    // any failure, so no entry is added for a file that was not written.
    backup_.getOrCreateSection ("user-irs").addChildElement (ir.release());
    entries_.pop_front();
    if (bar_ != nullptr)
        bar_->tick();
    if (! entries_.empty())
        return saveNextIR();
    if (! backup_.save())
        return failed ("Cannot save backup details");
    return status_ = statusFinished;
}
} // namespace remote
