/*
 * Restores a unit from a backup file or from factory reset data, or fills a unit found empty.
 * After the user's consent, doReset unpacks the archive into a private folder and reads it; then
 * each step starts a sub-command and hands over the next step as its continuation: cabinets
 * awaited, old content kept, cabinets and user impulse responses erased and sent, presets, setup,
 * preset names. A failed sub-command lands in sequenceCommandFailed, which uses the kept copy to
 * put back what was erased. That copy lives in the extraction folder, which must therefore last as
 * long as the command.
 */
#include <VxOrrinet/LoadBackupCommand.h>

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/DeleteFromDravonCommands.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SafeFileName.h>
#include <VxOrrinet/SendComputerPresetCommands.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>

#include <VxGUI/dialogs/UserInput.h>

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>
#include <VxDravonHardware/PresetMessages.h>

#include <VxDravonModel/PresetReader.h>

#include <VxModel/ParameterValuesXml.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/SignedFile.h>
#include <VxCommon/WellKnownFileExtension.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace remote
{
namespace
{
void logLine (common::Logger::LogType type, const juce::String& text)
{
    common::Logger::instance().log (type, text);
}

/** Why an archive entry may not be unpacked; empty when it may. */
juce::String refusalOf (const juce::ZipFile::ZipEntry& entry)
{
    const auto& name = entry.filename;
    if (entry.isSymbolicLink)
        return "symbolic link " + name;
    // What passes is a relative path whose parts are divided by '/' alone, so the split below sees
    // each part.
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (':'))
        return "entry name " + name;
    // Whole parts are compared: "a/../b" is refused, while "notes..txt" passes.
    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
        if (part == "..")
            return "entry name " + name;
    // This is the size the record declares; unpackEntry counts the real bytes against it.
    if (entry.uncompressedSize < 0 || entry.uncompressedSize > LoadBackupCommand::maxEntryBytes)
        return "entry size of " + name;
    return {};
}

/** A user-IR bank as the User IRs tab names it. */
juce::String bankName (dravon::Banks bank)
{
    // Titles are numbered one below the bank's value: bank 1 is looked up as "0".
    return remote::DefaultIRPopupMenuManager::bankTitle (juce::String (bank - 1));
}

/** What the unit lost to the restore, for the user: the cabinets erased (null: none), of which
    only those not on this computer when the put-back sent the others (null: none sent), the
    banks of user impulse responses lost, the presets written over. */
juce::String describeLost (const common::UserMessageAccessor& messages, const std::list<const dravon::CabinetSlot*>* erasedCabinets,
                           const juce::StringArray* cabinetsNotSent, const std::vector<dravon::Banks>& banksLost, bool presetsWritten)
{
    juce::StringArray lost;
    if (erasedCabinets != nullptr)
    {
        juce::StringArray names;
        // An empty list here means that every erased cabinet was sent again, and then cabinets are
        // not named among the losses.
        if (cabinetsNotSent != nullptr)
            names = *cabinetsNotSent;
        else
            for (const auto* slot : *erasedCabinets)
                names.add (slot->name);
        if (! names.isEmpty())
            lost.add (messages ("ErasedCabinets", names.joinIntoString (", ")));
    }
    if (! banksLost.empty())
    {
        juce::StringArray banks;
        for (const auto bank : banksLost)
            banks.add (bankName (bank));
        lost.add (messages ("ErasedUserIRs", banks.joinIntoString (", ")));
    }
    if (presetsWritten)
        lost.add (messages ("ReplacedPresets"));
    // A list read as a sentence: its last item comes after "and".
    if (lost.size() < 2)
        return lost.joinIntoString ({});
    // Losses A, B and C give "A, B" and C as the two arguments of the message. The last item is
    // copied before remove takes it out of the list.
    const auto last = lost[lost.size() - 1];
    lost.remove (lost.size() - 1);
    return messages ("ListEnd", lost.joinIntoString (", "), last);
}

/** Why a backed-up preset file was left out, for the user: a file the backup lacks or one that
    cannot be opened is no invalid file. Empty for a file the unit takes. */
juce::String whyLeftOut (const DravonBackup& backup, const juce::File& file, const dravon::Dravon* unit,
                         const common::UserMessageAccessor& messages)
{
    // The tests go from the outside in: a place inside the backup, then a file that can be opened,
    // then content that the unit can read. The first one that fails gives the reason.
    if (! SafeFileName::isInside (file, backup.getFolder()) || ! file.exists())
        return messages ("PresetMissing");
    // The plain-file test comes first, because opening a named pipe could block until something
    // writes to it.
    if (! common::isPlainFile (file) || ! juce::FileInputStream (file).openedOk())
        return messages ("PresetUnreadable");
    // Without a unit the content cannot be judged, and the file is reported as invalid.
    if (unit != nullptr && readPresetFile (file, unit->getHardwareDescription()) != nullptr)
        return {};
    return common::UserMessageAccessor (LoadBackupCommand::presetFileErrorGroup) ("Message_file_invalid");
}
} // namespace

//==============================================================================
WaitForDownloadInput::WaitForDownloadInput (int periodMs, common::AsyncURILoader& loader, common::ProgressBar& bar,
                                            std::function<model::Command::Status()> continuation)
    : model::edition::Input (std::move (continuation)), timer_ ([this] { timerFired(); }), period_ (periodMs), bar_ (bar),
      // The bar's own step is safe from the loader's worker and stands still while the bar
      // is indeterminate.
      loaderObserver ([this] (const common::AsyncURILoaderEvent&) { bar_.tick(); })
{
    // Loader events only move the bar. The wait itself ends by the timer, after one period,
    // whether or not a download has finished; the continuation then looks at the cabinets again
    // and may start another wait.
    loader.getEventSubject().registerObserver (&loaderObserver);
}

WaitForDownloadInput::~WaitForDownloadInput()
{
    // The timer's callback uses this object, so it must not fire once destruction has begun.
    timer_.stopTimer();
}

void WaitForDownloadInput::start()
{
    timer_.startTimer (period_);
}

void WaitForDownloadInput::timerFired()
{
    // Stopped before complete(), so that one wait runs its continuation once.
    timer_.stopTimer();
    complete();
}

//==============================================================================
const common::ProgressBarContext LoadBackupCommand::overallProgressContextName_ { "overall" };
const common::ProgressBarContext LoadBackupCommand::detailProgressContextName_ { "detail" };
// Static members of one source file are initialised in the order of their definitions, so both
// contexts must stay above the list that copies them.
const std::vector<common::ProgressBarContext> LoadBackupCommand::progressContexts_ { overallProgressContextName_, detailProgressContextName_ };

// The extension chooses the mode. A backup file is only remembered here, and doReset validates its
// signature before unpacking it; any other file is taken as factory reset data and read into
// memory now. Only the file's side is put in lower case, so the extension constant has to be in
// lower case to match.
LoadBackupCommand::LoadBackupCommand (juce::File& file, common::UserMessageAccessor& messages) : messages_ (messages)
{
    watchLoader();
    if (file.getFileExtension().toLowerCase() == "." + vx::public_file_extension::DravonBackup.getExtension())
    {
        mode_ = LoadFile;
        backupFile_ = file;
        return;
    }
    mode_ = Reset;
    // The data come from a file the user picked and may belong to another type of unit, so doReset
    // has to ask the backup whether it fits.
    checkFitness_ = true;
    // Not a bomb: a file larger than any archive taken is left unread and fails to unpack; nor
    // a named pipe, which would hold the read for ever.
    if (common::isPlainFile (file) && file.getSize() <= maxArchiveBytes)
        file.loadFileAsData (resetData_);
}

// Install fills a unit and leaves its user impulse responses alone, so erasing them is off from
// the start; the other modes begin with it on.
LoadBackupCommand::LoadBackupCommand (const juce::MemoryBlock& data, common::UserMessageAccessor& messages, Mode mode)
    : resetData_ (data), messages_ (messages), eraseUserIRs_ (mode != Install), mode_ (mode)
{
    watchLoader();
}

void LoadBackupCommand::watchLoader()
{
    // The flag says that something happened in the loader since waitForCabinets last looked. It is
    // set by events and taken back there with exchange, so an event that comes between two looks
    // is not lost.
    loaderActivity_.setFunction ([this] (const common::AsyncURILoaderEvent&) { loaderActive_ = true; });
}

LoadBackupCommand::~LoadBackupCommand()
{
    // The folder also holds the kept copy of the unit's content and the files of the shipped
    // cabinets, so it can go only when no step needs them any more.
    removeExtraction();
}

juce::String LoadBackupCommand::getFactoryResetResourceName (const dravon::Dravon& unit)
{
    // Type 4 gives "factory_reset/4.klb.zip". Type 9 has data for each embedded product: with
    // embedded type 2 the name is "factory_reset/9-2.klb.zip".
    const auto& description = unit.getHardwareDescription();
    auto name = "factory_reset/" + juce::String (description.type);
    if (description.type == 9)
        name << "-" << juce::String (description.embeddedProductType);
    return name + ".klb.zip";
}

juce::MemoryBlock LoadBackupCommand::getFactoryResetData (const dravon::Dravon& unit)
{
    return common::ResourceManager::instance().getResource (getFactoryResetResourceName (unit));
}

juce::MemoryBlock LoadBackupCommand::getShippedCabinetData (const juce::String& name)
{
    // The name comes from the archive: only a plain file name is looked up.
    if (! ecosystem::catalogue_files::isSafeNameComponent (name))
        return {};
    return common::ResourceManager::instance().getResource ("factory_reset/cabinets/" + name + ".zel");
}

// No unit counts as gone, and a unit without a channel does not. A channel error counts only while
// the unit is not in a state where a disconnection can occur; otherwise a drop that is part of
// normal work would stop the restore.
bool LoadBackupCommand::unitIsGone() const
{
    const auto* unit = getDravon();
    if (unit == nullptr)
        return true;
    const auto* channel = unit->getChannel();
    return channel != nullptr && channel->isOnError() && ! unit->disconnectionCanOccur();
}

// Makes a cabinet record for data that ship with the program, so that they can be sent like a
// cabinet of the library. Null when no archive is unpacked, when no such cabinet ships or when its
// file cannot be written. The returned pointer belongs to shippedCabinets_.
ecosystem::Cabinet* LoadBackupCommand::shippedCabinet (const juce::String& name)
{
    // waitForCabinets asks for the same names after every wait: a record made once is reused, and
    // pointers given out earlier stay the ones in use.
    for (const auto& cabinet : shippedCabinets_)
        if (cabinet->name.get() == name)
            return cabinet.get();
    // The record needs a real file for its URI, and the extraction folder is the only place for
    // it.
    if (extraction_ == juce::File())
        return nullptr;
    const auto data = getShippedCabinetData (name);
    if (data.isEmpty())
        return nullptr;

    // The name is fit for a path here: getShippedCabinetData returns nothing for a name that is
    // not a plain file name, and the function has then already returned.
    const auto file = extraction_.getChildFile ("shipped-cabinets").getChildFile (name + ".zel");
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
    {
        logLine (common::Logger::Error, dravon::logPrefix ("shippedCabinet", __LINE__) + "Cannot write " + file.getFullPathName());
        return nullptr;
    }
    auto cabinet = std::make_unique<ecosystem::Cabinet>();
    cabinet->name.set (name);
    cabinet->location.set (ecosystem::Cabinet::Location::Computer);
    cabinet->status.set (ecosystem::Cabinet::Status::Ready);
    cabinet->zelUri.set (common::URIInfo ("file://" + file.getFullPathName()));
    // The list holds unique_ptr, so it may grow without moving the cabinets that callers point to.
    shippedCabinets_.push_back (std::move (cabinet));
    return shippedCabinets_.back().get();
}

// Splits the cabinets of a backup in two: first those that can be sent now, second the names that
// are not on this computer. The pointers are not the caller's to delete. It serves the backup
// being restored as well as the kept copy in putBack.
std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> LoadBackupCommand::cabinetsOf (const DravonBackup& backup)
{
    // The user's own copy of a cabinet goes first; one that ships with the program is always
    // on this computer, for a guest and offline too.
    const auto shipped = [this] (const juce::String& name) { return shippedCabinet (name); };
    if (library_ != nullptr)
        return backup.getBackedupCabinets (*library_, shipped);
    return backup.getBackedupCabinets (ecosystem::DefaultCabinetLibrary(), shipped);
}

// Works in two passes: every record is checked before the first byte is written, then the entries
// are unpacked one by one. A refusal in the first pass leaves the disk untouched; a failure in the
// second deletes the whole folder, even if it existed before the call.
juce::Result LoadBackupCommand::unpackChecked (juce::ZipFile& archive, const juce::File& folder,
                                               const std::function<void (const juce::Result&)>& whenFailed)
{
    const int count = archive.getNumEntries();
    if (count > maxArchiveEntries)
        return juce::Result::fail ("too many entries");
    juce::int64 total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr)
            return juce::Result::fail ("unreadable entry");
        if (const auto refusal = refusalOf (*entry); refusal.isNotEmpty())
            return juce::Result::fail (refusal);
        // Each size is already limited by refusalOf and the sum is tested after each addition, so
        // total never gets further than one entry past maxArchiveBytes.
        total += entry->uncompressedSize;
        if (total > maxArchiveBytes)
            return juce::Result::fail ("archive size");
    }

    // A folder that exists already is accepted: unpackInto passes the one it has just made.
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create " + folder.getFullPathName());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    // An entry is inflated to its real end, whatever its record declares: a half-written
    // folder is no backup, and it goes whole.
    juce::int64 written = 0;
    for (int i = 0; i < count; ++i)
    {
        // written is carried from entry to entry, so the cap on the archive holds for the real
        // bytes of all of them together.
        const auto result = unpackEntry (archive, i, folder, written);
        if (result.failed())
        {
            // Called while the half-written folder still exists, so the callback can look at what
            // is in it.
            if (whenFailed)
                whenFailed (result);
            folder.deleteRecursively();
            return result;
        }
    }
    return juce::Result::ok();
}

// Reads the names of the cabinets and the number of presets straight from the archive, with
// nothing written to disk, so that start() can choose its question. The first details file found
// decides. If it cannot be read or parsed the content stays empty, and the unit is then offered
// nothing.
LoadBackupCommand::ArchiveContent LoadBackupCommand::peekArchive (const juce::MemoryBlock& data)
{
    ArchiveContent content;
    // The stream refers to data without copying it, so data must outlive the archive.
    juce::MemoryInputStream stream (data, false);
    juce::ZipFile archive (stream);
    for (int i = 0; i < archive.getNumEntries() && i < maxArchiveEntries; ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr || refusalOf (*entry).isNotEmpty())
            continue;
        const auto parts = juce::StringArray::fromTokens (entry->filename, "/", {});
        // The details file must lie directly in a folder ending in .klb, which makes exactly two
        // parts. Entries at the top or deeper down are passed over.
        if (parts.size() != 2 || ! parts[0].endsWithIgnoreCase (".klb") || parts[1] != DravonBackup::detailsFileName)
            continue;
        std::unique_ptr<juce::InputStream> details (archive.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        // The read stops at maxDetailsBytes whatever size the record declares, so memory use is
        // bounded. No bytes at all counts as unreadable.
        if (details == nullptr || details->readIntoMemoryBlock (bytes, DravonBackup::maxDetailsBytes) == 0)
            return content;
        const auto root = common::GuardedXml::parse (bytes, common::GuardedXml::Options ("factory reset details"));
        if (root == nullptr)
            return content;
        // Calls function for each item in each list of that tag name directly below the root. Tag
        // names are compared without regard to case.
        const auto forEach = [&root] (const char* list, const char* item, auto&& function)
        {
            for (const auto* parent : root->getChildIterator())
                if (parent->getTagName().equalsIgnoreCase (list))
                    for (const auto* child : parent->getChildIterator())
                        if (child->getTagName().equalsIgnoreCase (item))
                            function (*child);
        };
        // A cabinet without a name element is left out, since start() could not look it up;
        // presets are merely counted.
        forEach ("cabinets", "cabinet", [&content] (const juce::XmlElement& cabinet)
        {
            if (const auto* name = DravonBackup::findChild (&cabinet, "name"))
                content.cabinets.add (name->getAllSubText());
        });
        forEach ("presets", "preset", [&content] (const juce::XmlElement&) { ++content.presets; });
        return content;
    }
    return content;
}

// Writes one entry below folder and adds its real size to written, which happens only when the
// entry was copied to its end. The index must have passed the checks of unpackChecked: the entry
// is used here without a null test.
juce::Result LoadBackupCommand::unpackEntry (juce::ZipFile& archive, int index, const juce::File& folder, juce::int64& written)
{
    const auto* entry = archive.getEntry (index);
    const auto& name = entry->filename;
    const auto target = folder.getChildFile (name);
    // Tests the resolved path as well as the name: an entry called "." passes the checks on names
    // but resolves to the folder itself, and is refused here.
    if (! target.isAChildOf (folder))
        return juce::Result::fail ("entry name " + name);
    // A name that ends in '/' records a folder, which has no bytes to copy.
    if (name.endsWithChar ('/'))
        return target.createDirectory();

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
    if (in == nullptr)
        return juce::Result::fail ("cannot read " + name);
    // An archive may list a file without its folder, so the parent is made when needed. An
    // existing target is deleted because juce::FileOutputStream would append to it; of two entries
    // with the same name, the later one replaces the earlier.
    if (! target.getParentDirectory().createDirectory() || (target.exists() && ! target.deleteFile()))
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    juce::FileOutputStream out (target);
    if (out.failedToOpen())
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    // One byte past the declared size is enough to know the record lies; nothing past the
    // declared size nor past the archive's cap reaches the disk.
    const auto limit = juce::jmin ((juce::int64) entry->uncompressedSize, maxArchiveBytes - written);
    juce::HeapBlock<char> buffer (copyBlockBytes);
    juce::int64 copied = 0;
    for (;;)
    {
        // With a limit of 10 and a larger block, the first read asks for 11 bytes. If 11 come, the
        // entry is too long and fails before they are written; if 10 come, the next read asks for
        // 1 and gets nothing, which ends the loop.
        const auto wanted = (int) juce::jmin ((juce::int64) copyBlockBytes, limit + 1 - copied);
        const int got = in->read (buffer.get(), wanted);
        if (got <= 0)
            break;
        // Either cap may have set the limit, so the message is chosen by comparing with the
        // declared size again.
        if (copied + got > limit)
            return juce::Result::fail ((copied + got > entry->uncompressedSize ? "entry size of " : "archive size at ") + name);
        if (! out.write (buffer.get(), (size_t) got))
            return juce::Result::fail ("cannot write " + target.getFullPathName());
        copied += got;
    }
    written += copied;
    // The stream is buffered, and a full disk may show only when the last bytes are flushed, so
    // the status is read after that.
    out.flush();
    return out.getStatus().wasOk() ? juce::Result::ok() : juce::Result::fail ("cannot write " + target.getFullPathName());
}

//==============================================================================
juce::String LoadBackupCommand::word (const char* id) const
{
    return common::UserMessageAccessor ("Words") (id);
}

// Null when the command runs without a provider of progress bars. Most steps then go on without
// showing progress, but the wait for downloads fails, as its input needs a bar.
common::ProgressBar* LoadBackupCommand::bar (const common::ProgressBarContext& context) const
{
    auto* provider = getProgressBarProvider();
    return provider != nullptr ? &provider->getProgressBar (context) : nullptr;
}

model::Command::Status LoadBackupCommand::finish()
{
    return status_ = statusFinished;
}

// Yes goes on with onYes. No ends the command as finished and not as failed, because declining is
// no error. Both run later, when the user answers.
model::Command::Status LoadBackupCommand::ask (juce::MessageBoxIconType icon, const juce::String& message, std::function<Status()> onYes)
{
    return waitForInput (gui::UserInput::okCancelAlertWindow (icon, title_, message, word ("Yes"), word ("No"), std::move (onYes), [this] { return finish(); }));
}

// Does nothing when there is no model, no parameter set or no integer parameter of that name, so
// callers need not check first.
void LoadBackupCommand::setCurrentPreset (int value)
{
    auto* model = getModel();
    if (model == nullptr || model->getParameterSet() == nullptr)
        return;
    if (auto* current = dynamic_cast<model::NumericalParameter<int>*> (model->getParameterSet()->getParameter ("preset/current").get()))
        current->setValue (value);
}

// Asks and writes nothing to the unit. Reset and LoadFile need two consents, here and in
// confirmReset; Install asks once, and its question depends on what the unit lacks and what the
// data can give.
model::Command::Status LoadBackupCommand::start()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");
    const auto& description = unit->getHardwareDescription();
    const auto product = description.name;
    const auto identifier = description.channelSerial;

    if (mode_ == Install)
    {
        const bool bankEmpty = unit->getCabinetBankManager().getSlots().empty();
        // Starts as true, so a unit that lists no presets at all counts as having none of its own.
        bool allUser = true;
        for (const auto& preset : unit->getPresetManager().getPresets())
            allUser = allUser && preset.name == "USER";

        // Only what the data can fill is offered: a question whose yes writes nothing would
        // end on a message that says the backup was loaded.
        const auto content = peekArchive (resetData_);
        // A cabinet comes from the computer: one the library holds, or is downloading for
        // the user, can be written; any other would only end the fill with an error.
        const bool fillsCabinets = bankEmpty && std::any_of (content.cabinets.begin(), content.cabinets.end(), [this] (const juce::String& name)
        {
            const auto* cabinet = library_ != nullptr ? library_->getCabinet (name) : nullptr;
            return (cabinet != nullptr && cabinet->location.get() == ecosystem::Cabinet::Location::Computer
                    && (cabinet->status.get() == ecosystem::Cabinet::Status::Ready || cabinet->status.get() == ecosystem::Cabinet::Status::Pending))
                   || ! getShippedCabinetData (name).isEmpty();
        });
        // With its cabinets in place a unit lacks presets; without, what it lacks is cabinets,
        // and presets too when none of its own is named.
        const bool fillsPresets = (! bankEmpty || allUser) && content.presets > 0;
        // With cabinets on the unit and 3 presets in the data, only presets are offered. With an
        // empty bank, one named preset on the unit and a cabinet to hand, only cabinets are.
        if (! fillsCabinets && ! fillsPresets)
        {
            logLine (common::Logger::Information, "The factory reset data hold nothing this empty unit lacks");
            return finish();
        }

        if (fillsCabinets && fillsPresets)
        {
            title_ = messages_ ("TitleCabinetsAndPresets");
            // The three answers are to fill both, to fill the cabinets alone, or to end without
            // writing.
            return waitForInput (gui::UserInput::yesNoCancelAlertWindow (
                juce::MessageBoxIconType::QuestionIcon, title_, messages_ ("EmptyCabinetAndPresets", product, identifier), messages_ ("CabinetsAndPresets"),
                messages_ ("OnlyCabinets"), word ("No"),
                [this]
                {
                    eraseUserIRs_ = false;
                    return doReset();
                },
                [this]
                {
                    eraseUserIRs_ = false;
                    restorePresets_ = false;
                    return doReset();
                },
                [this] { return finish(); }));
        }
        if (fillsCabinets)
        {
            title_ = messages_ ("TitleCabinets");
            return ask (juce::MessageBoxIconType::QuestionIcon, messages_ ("EmptyCabinets", product, identifier), [this]
                        {
                            eraseUserIRs_ = false;
                            restorePresets_ = false;
                            return doReset();
                        });
        }
        title_ = messages_ ("TitlePresets");
        return ask (juce::MessageBoxIconType::QuestionIcon, messages_ ("EmptyPresets", product, identifier), [this]
                    {
                        eraseUserIRs_ = false;
                        // With this off the unit's cabinets are neither erased nor sent, and
                        // waitForCabinets does not stop over cabinets it cannot get.
                        restoreCabinets_ = false;
                        return doReset();
                    });
    }

    title_ = messages_ (mode_ == Reset ? "ResetTitle" : "LoadTitle");
    return ask (juce::MessageBoxIconType::QuestionIcon, messages_ (mode_ == Reset ? "ConfirmReset" : "ConfirmBackupLoading", product, identifier),
                [this] { return confirmReset(); });
}

// The second consent. The unit is fetched again because it may have been unplugged while the first
// box was open; a pointer kept from start() could be stale.
model::Command::Status LoadBackupCommand::confirmReset()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");
    const auto& description = unit->getHardwareDescription();
    return ask (juce::MessageBoxIconType::QuestionIcon,
                messages_ (mode_ == Reset ? "ConfirmValidation" : "ConfirmBackupLoadingValidation", description.name, description.channelSerial),
                [this] { return doReset(); });
}

namespace
{
juce::File& systemTemporaryFolder()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised. An empty file means that no other folder was set, and P_tmpdir serves.
    static juce::File folder;
    return folder;
}
} // namespace

juce::File LoadBackupCommand::getSystemTemporaryFolder()
{
    return systemTemporaryFolder() != juce::File() ? systemTemporaryFolder() : juce::File (P_tmpdir);
}

void LoadBackupCommand::setSystemTemporaryFolder (const juce::File& folder)
{
    systemTemporaryFolder() = folder;
}

// Tries each candidate folder in turn and sets made only on success. A failure lists every folder
// tried with the system's reason.
juce::Result LoadBackupCommand::makePrivateTemporaryFolder (const juce::String& prefix, juce::File& made)
{
    // $TMPDIR may name a folder that is gone or closed to the user (kept from another
    // session, or another user's): the system's folder serves then, as for the C library.
    juce::Array<juce::File> folders;
    const auto variable = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    // An unset, empty or relative variable is passed over, since juce::File needs an absolute
    // path.
    if (juce::File::isAbsolutePath (variable))
        folders.add (juce::File (variable));
    folders.addIfNotAlreadyThere (getSystemTemporaryFolder());

    juce::StringArray failures;
    for (const auto& folder : folders)
    {
        // Made inside the temporary folder, never beside it: the folder's parent may be "/"
        // or the home, where a user cannot write, or should find nothing left.
        auto pattern = folder.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
        // mkdtemp makes the folder with mode 0700, under a name nobody had: nothing planted in
        // its place is followed.
        if (::mkdtemp (pattern.data()) != nullptr)
        {
            // mkdtemp replaced the six X in pattern with the characters it chose, so the real name
            // is read back from there.
            made = juce::File (juce::String::fromUTF8 (pattern.c_str()));
            return juce::Result::ok();
        }
        // errno is copied at once, as the calls that build the text below could change it.
        const int error = errno;
        failures.add (folder.getFullPathName() + " (" + juce::String (std::strerror (error)) + ")");
    }
    // The text must begin with noTemporaryFolder: whyNoTemporaryFolder recognises this failure by
    // that start.
    return juce::Result::fail (noTemporaryFolder + failures.joinIntoString (" nor in "));
}

// Replaces any earlier extraction. After a failure extraction_ is empty, so no later step can
// mistake a partial folder for a backup.
juce::Result LoadBackupCommand::unpackInto (juce::ZipFile& archive)
{
    removeExtraction();
    if (const auto made = makePrivateTemporaryFolder (extractionFolderPrefix, extraction_); made.failed())
        return made;
    const auto result = unpackChecked (archive, extraction_);
    if (result.failed())
        removeExtraction();
    return result;
}

void LoadBackupCommand::removeExtraction()
{
    // The member is emptied in the same step, so a second call, such as the one from the
    // destructor, does nothing.
    if (extraction_ != juce::File())
        std::exchange (extraction_, juce::File()).deleteRecursively();
}

juce::Result LoadBackupCommand::unpack (const juce::File& archiveFile)
{
    // The archive owns the stream and deletes it. The signed stream stands between the zip reader
    // and the file, whose signature doReset has validated by then.
    juce::ZipFile archive (new common::file_signing::SignedFileInputStream (archiveFile), true);
    return unpackInto (archive);
}

juce::Result LoadBackupCommand::unpack (const juce::MemoryBlock& data)
{
    // The memory is not copied, so data must stay unchanged until the unpacking is over.
    juce::ZipFile archive (new juce::MemoryInputStream (data, false), true);
    return unpackInto (archive);
}

namespace
{
/** What the user's box adds to a failed unpacking that had no temporary folder: the user can
    mend that one. */
juce::String whyNoTemporaryFolder (const juce::Result& unpacked)
{
    return unpacked.getErrorMessage().startsWith (LoadBackupCommand::noTemporaryFolder) ? ": " + unpacked.getErrorMessage() : juce::String();
}
} // namespace

// Does all that can fail without touching the unit: unpacks, opens and checks the backup, and
// takes out of it the setup, the presets and the user impulse responses to send. The steps after
// it work from these members.
model::Command::Status LoadBackupCommand::doReset()
{
    // The user said yes: the work begins, and with it the progress a fill kept back while it
    // asked.
    if (auto* model = getModel())
        ModalExecutionContext::showDeferredWindow (*model);

    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");
    // A unit that has gone is the one thing the user needs to hear of.
    if (unitIsGone())
        return anErrorOccurred ("Not connected");

    juce::File backupFolder;
    if (mode_ == LoadFile)
    {
        logLine (common::Logger::Information, "Starting loading backup file");
        // The signature is validated before anything is unpacked, so a file that fails it writes
        // nothing to the disk.
        const auto signature = common::file_signing::VelaruneSignature::validateFileSignature (backupFile_);
        if (signature.failed())
            return anErrorOccurred (signature.getErrorMessage());
        if (const auto unpacked = unpack (backupFile_); unpacked.failed())
        {
            logLine (common::Logger::Error, dravon::logPrefix ("doReset", __LINE__) + "Refused " + backupFile_.getFullPathName() + ": " + unpacked.getErrorMessage());
            return anErrorOccurred ("Failed to extract data" + whyNoTemporaryFolder (unpacked));
        }
        // A backup file has its content at the top of the archive, while factory reset data keep
        // it in a .klb folder, which is searched for below.
        backupFolder = extraction_;
        // Must be settled before waitForCabinets, which lists the banks to erase according to this
        // flag.
        if (unit->getHardwareDescription().type == 6)
            eraseUserIRs_ = false;
    }
    else
    {
        logLine (common::Logger::Information, "Starting factory reset");
        if (const auto unpacked = unpack (resetData_); unpacked.failed())
        {
            logLine (common::Logger::Error, dravon::logPrefix ("doReset", __LINE__) + "Refused factory reset data: " + unpacked.getErrorMessage());
            return anErrorOccurred ("Failed to extract the factory reset data" + whyNoTemporaryFolder (unpacked));
        }
        // Only folders at the top count, links are not followed, and the first match is used.
        for (const auto& folder : extraction_.findChildFiles (juce::File::findDirectories, false, "*.klb", juce::File::FollowSymlinks::no))
        {
            backupFolder = folder;
            break;
        }
        if (backupFolder == juce::File())
            return anErrorOccurred ("Extracted the factory reset data are empty");
    }

    backup_ = std::make_unique<DravonBackup> (backupFolder);
    if (! backup_->open())
        return anErrorOccurred ("Failed to use extracted the factory reset data are empty");

    // A backup file is always checked against the unit. Data handed over in memory are checked
    // only when checkFitness_ is set.
    if ((mode_ == LoadFile || checkFitness_) && ! backup_->isValidFor (*unit))
        return anErrorOccurred (messages_ ("InvalidDravonType", unit->getHardwareDescription().name));

    // Checked before the unit is touched: a backup that cannot be finished is not started.
    if (! backup_->hasParameters ("setup"))
        return anErrorOccurred ("Setup parameter not found");
    if (const auto* model = DravonBackup::findChild (backup_->getDetails(), "model"))
    {
        const juce::XmlElement copy (*model);
        for (auto* child : copy.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("parameters") && child->getStringAttribute ("name") == "setup")
            {
                setupParameters_ = *child;
                // The search ignores case, so the copy gets one fixed spelling. It also differs
                // from the "none" that restoreSetup tests for.
                setupParameters_.setTagName ("parameters");
                break;
            }
    }

    presetsLeftOut_.clear();
    // The names of presets that cannot be written are collected, not treated as an error here; the
    // rest is restored and done() reports them.
    presets_ = backup_->getPresets (*unit, &presetsLeftOut_);
    userIRsToSend_ = backup_->getBackedUpIRs();

    setContinuation ([this] { return waitForCabinets(); });
    return status_ = statusRunning;
}

// Runs again after every wait until no cabinet is missing or no download can bring one. Then it
// compares the unit with the backup and lists what has to be erased.
model::Command::Status LoadBackupCommand::waitForCabinets()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");

    auto cabinets = cabinetsOf (*backup_);

    if (! cabinets.second.isEmpty())
    {
        // Fetched once, so that repeated looks do not register the observer again.
        if (loader_ == nullptr)
        {
            loader_ = common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey);
            if (loader_ != nullptr)
                loader_->getEventSubject().registerObserver (&loaderActivity_);
        }
        // Only downloads on their way can bring the missing cabinets: with none queued and
        // none ended since the last look, waiting would never end.
        const bool active = loaderActive_.exchange (false);
        // Suppose no download is pending. Before the user's consent, that ends the wait at once.
        // After it, an event since the last look allows one more round, as a download that has
        // just ended may still have to show in the library; a round without any event gives up.
        if (loader_ == nullptr || (loader_->getNumberOfPendingDownloads() == 0 && ! (downloadConfirmed_ && active)))
        {
            // A restore that keeps the unit's cabinets writes none: the ones that cannot be
            // had are no reason to stop it.
            if (! restoreCabinets_)
                cabinets.second.clear();
            else if (unitIsGone())
                return anErrorOccurred ("Not connected");
            else
                return anErrorOccurred ("Missing cabinets: " + cabinets.second.joinIntoString (", "));
        }
    }

    if (! cabinets.second.isEmpty())
    {
        // The question is put once; later rounds find the flag set and go straight to waiting.
        if (! downloadConfirmed_)
            return ask (juce::MessageBoxIconType::QuestionIcon, messages_ ("ConfirmCabinetsDownload"), [this] { return downloadConfirmed(); });
        auto* overall = bar (overallProgressContextName_);
        if (overall == nullptr)
            return failed ("No progress bar");
        return waitForInput (std::make_unique<WaitForDownloadInput> (downloadWaitMs, *loader_, *overall, [this] { return waitForCabinets(); }));
    }

    if (downloadConfirmed_)
    {
        if (auto* detail = bar (detailProgressContextName_))
            detail->setEnabled (true);
        // Cleared now that nothing is missing, so that the flag again means a wait in progress.
        downloadConfirmed_ = false;
    }

    cabinetsToSend_.assign (cabinets.first.begin(), cabinets.first.end());

    const auto& slots = unit->getCabinetBankManager().getSlots();
    bool same = slots.size() == cabinetsToSend_.size();
    auto cabinet = cabinetsToSend_.begin();
    // Count, names and order must all agree. A unit with A, B matches a backup with A, B and keeps
    // its cabinets; against B, A it differs at the first slot, and then all slots are erased and
    // the whole list is sent.
    for (size_t i = 0; same && i < slots.size(); ++i, ++cabinet)
        same = slots[i].name == (*cabinet)->name.get();
    // A copy of the slots, because cabinetSlotsToDelete_ points into it while the manager's own
    // list may change. unitSlots_ must stay unchanged as long as those pointers are in use.
    unitSlots_ = slots;
    cabinetSlotsToDelete_.clear();
    if (same)
        cabinetsToSend_.clear();
    else
        for (const auto& slot : unitSlots_)
            cabinetSlotsToDelete_.push_back (&slot);

    const auto& description = unit->getHardwareDescription();
    if (description.playModes.count (dravon::Dravon::userImpulseResponse) != 0 && eraseUserIRs_)
    {
        const auto& manager = unit->getUserIRBankManager();
        for (const auto bank : description.banks)
        {
            // A bank listed already keeps its list.
            if (userIRsToDelete_.count (bank) != 0)
                continue;
            // This makes an entry even for a bank without slots; the later steps skip such empty
            // lists.
            auto& list = userIRsToDelete_[bank];
            if (manager.hasBank (bank))
                for (const auto& slot : manager.getSlots (bank))
                    list.push_back (slot.slot);
        }
    }

    if (auto* detail = bar (detailProgressContextName_))
        detail->setEnabled (false);

    return keepWhatWillBeErased();
}

// Copies to disk what the next steps erase, so this must end before startErasing. When it fails,
// nothing on the unit has changed yet.
model::Command::Status LoadBackupCommand::keepWhatWillBeErased()
{
    auto* unit = getDravon();
    if (unit == nullptr)
        return failed ("Not connected");

    // What the restore erases goes back onto the unit should a later step fail: its cabinets'
    // names (their data is on the computer) and the samples of its user impulse responses.
    std::vector<std::unique_ptr<model::Command>> commands;
    const auto kept = extraction_.getChildFile (keptFolderName);
    if (restoreCabinets_ && ! cabinetSlotsToDelete_.empty())
        commands.push_back (std::make_unique<BackupCabinetsCommand> (kept));
    auto& manager = unit->getUserIRBankManager();
    for (const auto& [bank, slots] : userIRsToDelete_)
    {
        if (slots.empty())
            continue;
        // Read again: a listing older than the unit's content would keep slots that are no
        // longer there, and reading those fails.
        if (! manager.loadBank (bank, bankReadTimeoutMs))
            return anErrorOccurred ("Cannot read the unit's user impulse responses before the restore");
        // The fresh reading may show that the bank is gone or empty; there is nothing to keep
        // then.
        if (! manager.hasBank (bank))
            continue;
        std::list<BackupDravonUserIRsCommand::Entry> entries;
        for (const auto& slot : manager.getSlots (bank))
            entries.push_back ({ slot.slot, slot.name });
        if (! entries.empty())
            commands.push_back (std::make_unique<BackupDravonUserIRsCommand> (kept, bank, entries, "Dialogs/DravonBackup/Progress"));
    }
    // With nothing to erase there is nothing to keep, and putBack will not be needed either.
    if (commands.empty())
        return startErasing();

    // The kept folder must be a backup of its own before the commands run, as they add to it and
    // putBack opens it like any other.
    if (! DravonBackup (kept).create (juce::String(), *unit))
        return anErrorOccurred ("Cannot keep the unit's content before the restore");
    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage ("Keeping the unit's content");
    return executeNextCommand<model::CommandBatch> ([this] (const Command&) { return startErasing(); }, std::move (commands));
}

model::Command::Status LoadBackupCommand::startErasing()
{
    if (restoreCabinets_ && ! cabinetSlotsToDelete_.empty())
    {
        // Set before the command starts: a deletion that fails halfway may have removed some
        // cabinets, and they must be put back too.
        cabinetsErased_ = true;
        if (auto* overall = bar (overallProgressContextName_))
            overall->putMessage ("Deleting cabinets");
        return executeNextCommand<DeleteCabinetsFromDravonCommand> ([this] (const Command&) { return cabinetsDeleted(); }, messages_,
                                                                    cabinetSlotsToDelete_);
    }
    return cabinetsDeleted();
}

// Chooses by how far the restore got. A failure while putting back is reported with what stayed
// lost; one after an erasure starts putBack; one after presets were written is reported, as no
// copy of them exists; any earlier one is left to the base class.
model::Command::Status LoadBackupCommand::sequenceCommandFailed (const Command& command)
{
    // The user hears in one box why the restore stopped and what the unit lost to it.
    if (puttingBack_)
    {
        // The put-back's batch ran its commands in order: what those that ended sent is on
        // the unit again, and only the rest is lost.
        bool cabinetsBack = false;
        size_t banksBack = 0;
        if (const auto* batch = dynamic_cast<const model::CommandBatch*> (&command))
            for (const auto& done : batch->getExecutedCommands())
            {
                cabinetsBack = cabinetsBack || dynamic_cast<const SendCabinetsToDravonCommand*> (done.get()) != nullptr;
                banksBack += dynamic_cast<const SendUserIRToDravonCommand*> (done.get()) != nullptr ? 1 : 0;
            }
        // The banks are sent in the order they were erased, those the restore kept samples of.
        std::vector<dravon::Banks> banksLost;
        {
            DravonBackup kept (extraction_.getChildFile (keptFolderName));
            const auto irs = kept.open() ? kept.getBackedUpIRs() : std::map<dravon::Banks, std::vector<DravonBackup::UserIR>>();
            for (const auto bank : erasedBanks_)
            {
                const auto found = irs.find (bank);
                // Suppose banks 1, 2 and 3 were erased, samples of all three were kept and one
                // send command ended. Bank 1 uses up that one and counts as back; 2 and 3 go to
                // the list of lost banks.
                if (found != irs.end() && ! found->second.empty() && banksBack > 0)
                    --banksBack;
                else
                    banksLost.push_back (bank);
            }
        }
        auto lost = describeLost (messages_, cabinetsErased_ ? &cabinetSlotsToDelete_ : nullptr, cabinetsBack ? &cabinetsNotPutBack_ : nullptr,
                                  banksLost, writingPresets_);
        // The put-back may have failed for a reason of its own, which is added when it differs
        // from the first failure.
        if (command.getMessage() != failure_)
            lost << " (" << command.getMessage() << ")";
        return anErrorOccurred (messages_ ("NotPutBack", failure_, lost));
    }
    if (cabinetsErased_ || ! erasedBanks_.empty())
        return putBack (command.getMessage());
    // Presets written over are kept nowhere: nothing can go back.
    if (writingPresets_)
        return anErrorOccurred (messages_ ("NotPutBack", command.getMessage(), lostToTheRestore()));
    return DravonBasedModelCommand::sequenceCommandFailed (command);
}

// Describes the loss before anything has been sent back, so all erased cabinets are named.
juce::String LoadBackupCommand::lostToTheRestore() const
{
    return describeLost (messages_, cabinetsErased_ ? &cabinetSlotsToDelete_ : nullptr, nullptr, erasedBanks_, writingPresets_);
}

model::Command::Status LoadBackupCommand::putBack (const juce::String& reason)
{
    // Set before any command starts, so that a failure of the put-back is reported by
    // sequenceCommandFailed and does not start another put-back.
    puttingBack_ = true;
    failure_ = reason;
    logLine (common::Logger::Warning, dravon::logPrefix ("putBack", __LINE__) + "Putting back what the restore erased after: " + reason);
    auto* unit = getDravon();
    DravonBackup kept (extraction_.getChildFile (keptFolderName));
    if (unit == nullptr || ! kept.open())
        return anErrorOccurred (messages_ ("NotPutBack", reason, lostToTheRestore() + " (Invalid backup details)"));
    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage ("Putting back the unit's content");
    if (auto* detail = bar (detailProgressContextName_))
        detail->setEnabled (true);

    // What the failed step left in a bank goes first; the listings are read again, as a
    // transfer cut short may have left a slot the last listing does not show.
    std::vector<std::unique_ptr<model::Command>> commands;
    if (cabinetsErased_)
    {
        auto& cabinetBank = unit->getCabinetBankManager();
        cabinetBank.loadBank (bankReadTimeoutMs);
        // Kept in a member because the delete command is given pointers to these slots and runs
        // after this method has returned.
        putBackSlots_ = cabinetBank.getSlots();
        std::list<const dravon::CabinetSlot*> current;
        for (const auto& slot : putBackSlots_)
            current.push_back (&slot);
        if (! current.empty())
            commands.push_back (std::make_unique<DeleteCabinetsFromDravonCommand> (messages_, current));
        const auto cabinets = cabinetsOf (kept);
        cabinetsNotPutBack_ = cabinets.second;
        if (! cabinets.first.empty())
            commands.push_back (std::make_unique<SendCabinetsToDravonCommand> (
                messages_, std::list<const ecosystem::Cabinet*> (cabinets.first.begin(), cabinets.first.end()), 0,
                cabinetTimeoutMs * (int) cabinets.first.size(), false));
    }
    const auto irs = kept.getBackedUpIRs();
    auto& irBanks = unit->getUserIRBankManager();
    for (const auto bank : erasedBanks_)
    {
        std::list<int> current;
        // If the bank cannot be read, no slot is listed and no deletion is queued; the kept
        // samples are still sent.
        if (irBanks.loadBank (bank, bankReadTimeoutMs))
            for (const auto& slot : irBanks.getSlots (bank))
                current.push_back (slot.slot);
        if (! current.empty())
            commands.push_back (std::make_unique<DeleteUserIRsFromDravonCommand> (bank, current, userIRDeleteTimeoutMs));
        const auto found = irs.find (bank);
        // No samples of this bank were kept, so there is nothing to send to it.
        if (found == irs.end() || found->second.empty())
            continue;
        const std::list<SendUserIRToDravonCommand::Entry> entries (found->second.begin(), found->second.end());
        // The last argument grows with the number of entries: 3 of them give 1000 + 5000 * 3 =
        // 16000.
        commands.push_back (std::make_unique<SendUserIRToDravonCommand> (common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3/SendCommand"),
                                                                         entries, SendUserIRToDravonCommand::Record, bank, 0,
                                                                         1000 + 5000 * (int) entries.size()));
    }
    // Even a complete put-back ends as an error, since the restore itself failed. The message
    // gives the first failure and adds the cabinets and presets that did not come back.
    return executeNextCommand<model::CommandBatch> ([this] (const Command&)
    {
        auto message = messages_ ("PutBack", failure_);
        if (! cabinetsNotPutBack_.isEmpty())
            message << " " << messages_ ("CabinetsNotPutBack", cabinetsNotPutBack_.joinIntoString (", "));
        if (writingPresets_)
            message << " " << messages_ ("PresetsNotPutBack");
        return anErrorOccurred (message);
    }, std::move (commands));
}

model::Command::Status LoadBackupCommand::downloadConfirmed()
{
    downloadConfirmed_ = true;
    if (auto* detail = bar (detailProgressContextName_))
        detail->setEnabled (false);
    auto* overall = bar (overallProgressContextName_);
    if (overall == nullptr || loader_ == nullptr)
        return failed ("No progress bar");
    overall->putMessage (messages_ ("DownloadingCabinets"));
    // The range is the number of downloads now pending, and each loader event moves the bar by a
    // tick.
    overall->reset (0, loader_->getNumberOfPendingDownloads());
    // Events from before the consent must not count as activity in the first look after it.
    loaderActive_ = false;
    return waitForInput (std::make_unique<WaitForDownloadInput> (downloadWaitMs, *loader_, *overall, [this] { return waitForCabinets(); }));
}

// Also reached directly from startErasing when there was no cabinet to delete.
model::Command::Status LoadBackupCommand::cabinetsDeleted()
{
    logLine (common::Logger::Information, "Cabinets deleted");
    auto* unit = getDravon();
    if (unit != nullptr && eraseUserIRs_ && unit->getHardwareDescription().playModes.count (dravon::Dravon::userImpulseResponse) != 0)
        return deleteUserIRs();
    return sendCabinets();
}

// Handles one bank per call and is its own continuation. The bank leaves the map before its
// command starts, so each call finds a shorter map and the chain ends in sendCabinets.
model::Command::Status LoadBackupCommand::deleteUserIRs()
{
    if (userIRsToDelete_.empty())
        return sendCabinets();
    const auto bank = userIRsToDelete_.begin()->first;
    // Copied, because the entry is erased from the map on the next line while the command still
    // needs the slots.
    const auto slots = userIRsToDelete_.begin()->second;
    userIRsToDelete_.erase (userIRsToDelete_.begin());

    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage ("Deleting bank " + common::UserMessageAccessor ("Common/BankNames") ("Bank" + juce::String (bank - 1)));
    if (slots.empty())
        return deleteUserIRs();
    logLine (common::Logger::Information, "Deleting user IR bank #" + juce::String (bank));
    // Noted before the deletion runs, so that a bank erased only in part is also put back. The
    // order of this list is the order in which putBack sends the banks.
    erasedBanks_.push_back (bank);
    return executeNextCommand<DeleteUserIRsFromDravonCommand> ([this] (const Command&) { return deleteUserIRs(); }, bank, slots,
                                                               userIRDeleteTimeoutMs);
}

// Goes on to the user impulse responses in every case, with or without a transfer.
model::Command::Status LoadBackupCommand::sendCabinets()
{
    if (! restoreCabinets_)
    {
        logLine (common::Logger::Information, "Cabinets not reset");
        return sendUserIRs();
    }
    if (cabinetsToSend_.empty())
    {
        logLine (common::Logger::Information, "Cabinets already available");
        return sendUserIRs();
    }
    if (auto* detail = bar (detailProgressContextName_))
        detail->setEnabled (true);
    logLine (common::Logger::Information, "Sending cabinets");
    return executeNextCommand<SendCabinetsToDravonCommand> ([this] (const Command&) { return sendUserIRs(); }, messages_, cabinetsToSend_, 0,
                                                            cabinetTimeoutMs * (int) cabinetsToSend_.size(), false);
}

model::Command::Status LoadBackupCommand::sendUserIRs()
{
    // The loop only skips banks without samples. A bank that has some leaves the method with its
    // command, which calls back here for the rest.
    while (! userIRsToSend_.empty())
    {
        const auto bank = userIRsToSend_.begin()->first;
        const auto irs = userIRsToSend_.begin()->second;
        userIRsToSend_.erase (userIRsToSend_.begin());
        if (irs.empty())
            continue;

        if (auto* detail = bar (detailProgressContextName_))
            detail->setEnabled (true);
        const std::list<SendUserIRToDravonCommand::Entry> entries (irs.begin(), irs.end());
        return executeNextCommand<SendUserIRToDravonCommand> ([this] (const Command&) { return sendUserIRs(); },
                                                              common::UserMessageAccessor ("Dialogs/FirmwareUpgrade/From4To3/SendCommand"), entries,
                                                              SendUserIRToDravonCommand::Record, bank, 0, 1000 + 5000 * (int) entries.size());
    }
    logLine (common::Logger::Information, "Presets erased");
    return sendPresets();
}

model::Command::Status LoadBackupCommand::sendPresets()
{
    if (! restorePresets_)
        return restoreSetup();
    if (presets_.empty())
    {
        logLine (common::Logger::Warning, "Cannot find any preset to restore");
        return restoreSetup();
    }
    // Going through 1 makes the final 0 a change of value even when 0 was already current.
    setCurrentPreset (1);
    setCurrentPreset (0);
    logLine (common::Logger::Information, "Sending presets");
    // From here on presets may have been written over, and no copy of them was kept, so later
    // messages have to name them as lost.
    writingPresets_ = true;
    if (auto* detail = bar (detailProgressContextName_))
        detail->setEnabled (false);
    return executeNextCommand<SendDravonPresetCommand> ([this] (const Command&) { return restoreSetup(); }, presets_, bar (overallProgressContextName_));
}

model::Command::Status LoadBackupCommand::restoreSetup()
{
    logLine (common::Logger::Information, "Restoring setup");
    // doReset names its copy "parameters", so "none" means that no setup was copied.
    if (setupParameters_.getTagName() == "none")
        return anErrorOccurred ("Setup parameter not found");

    auto* model = getModel();
    auto root = model != nullptr ? model->getParameterSet() : nullptr;
    std::shared_ptr<model::ParameterSet> setup;
    if (root != nullptr && root->hasParameterSet ("dravon-setup"))
        setup = root->getParameterSetReference (juce::String ("dravon-setup"));
    // A model without setup parameters has nothing to restore, which is no error.
    if (setup == nullptr || setup->getNumParameters() == 0)
        return refreshManager();

    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage ("Setting Setup parameters");
    // Starts as a failure, so that a backup without a parameter-set element is reported and not
    // passed over.
    juce::Result result = juce::Result::fail ("Cannot find parameter-set tag");
    if (const auto* values = DravonBackup::findChild (&setupParameters_, "parameter-set"))
        result = model::serialization::XmlReader().readParameterSet (*values, *setup);
    if (result.failed())
        return anErrorOccurred ("Cannot restore setup:" + result.getErrorMessage());
    return refreshManager();
}

model::Command::Status LoadBackupCommand::refreshManager()
{
    logLine (common::Logger::Information, "Reset done");
    setCurrentPreset (0);
    if (auto* overall = bar (overallProgressContextName_))
        overall->putMessage ("Refreshing Remote");
    // The answer comes later: this method returns the current status, and the function below
    // carries on when the names arrive. Without names the preset list stays as it was and the
    // restore still ends normally.
    sendMessage<dravon::protocol::PresetNamesQuery> (presetNamesTimeoutMs).function_ = [this] (const auto& names)
    {
        auto* unit = getDravon();
        if (unit == nullptr)
            return failed ("Not connected");
        if (names.get() != nullptr)
            unit->getPresetManager().loadPresets (*names.get());
        // Repeated after the names are loaded, so that the selection changes once more with the
        // new list in place.
        setCurrentPreset (1);
        setCurrentPreset (0);
        return done();
    };
    return status_;
}

model::Command::Status LoadBackupCommand::done()
{
    // A restore that could not write every backed-up preset is not complete: the user hears
    // which ones stayed out and why.
    if (restorePresets_ && ! presetsLeftOut_.isEmpty())
    {
        auto message = messages_ ("PresetsLeftOut");
        // The backup's entries in order, as they were read: each name left out is the next
        // entry of that name whose file the unit does not take.
        int next = 0;
        if (backup_ != nullptr)
            if (const auto* list = DravonBackup::findChild (backup_->getDetails(), "presets"))
                for (const auto* entry : list->getChildIterator())
                {
                    if (next >= presetsLeftOut_.size())
                        break;
                    const auto* nameElement = DravonBackup::findChild (entry, "name");
                    const auto name = nameElement != nullptr ? nameElement->getAllSubText() : juce::String();
                    if (! entry->getTagName().equalsIgnoreCase ("preset") || name != presetsLeftOut_[next])
                        continue;
                    // An entry without a position is looked up with -1.
                    const auto file = backup_->getPresetsFolder().getChildFile (DravonBackup::presetFileName (entry->getIntAttribute ("position", -1), name));
                    // Two entries may share a name. If "Lead" appears twice and only the second
                    // file is bad, the first gives no reason and next stays; the second gives the
                    // message line and moves next on.
                    if (const auto why = whyLeftOut (*backup_, file, getDravon(), messages_); why.isNotEmpty())
                    {
                        message << "\n" << name << ": " << why;
                        ++next;
                    }
                }
        // Whatever the entries no longer tell is said as before.
        for (; next < presetsLeftOut_.size(); ++next)
            message << "\n" << presetsLeftOut_[next] << ": " << common::UserMessageAccessor (presetFileErrorGroup) ("Message_file_invalid");
        // Ends as a failed command, although everything that could be written is on the unit.
        return anErrorOccurred (message);
    }
    endProgressDisplay();
    // A unit found empty was filled from the program's own data: no backup of the user's.
    juce::String said;
    if (mode_ == Reset)
        said = messages_ ("ResetDone");
    else if (mode_ == Install)
    {
        const auto* unit = getDravon();
        said = messages_ ("FillDone", unit != nullptr ? unit->getHardwareDescription().name : juce::String(),
                          unit != nullptr ? unit->getHardwareDescription().channelSerial : juce::String());
    }
    else
        said = messages_ ("InstallDone");
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::InfoIcon, title_, said, word ("Ok"), [this] { return finish(); }));
}

// Shows the message and fails the command only after the user has closed the box. The user sees
// the text as it is; the log gets the escaped form. The message is captured by value because the
// box outlives this call.
model::Command::Status LoadBackupCommand::anErrorOccurred (const juce::String& message)
{
    // Names from the backup (presets, cabinets) are outside text: one log line, whatever they hold.
    logLine (common::Logger::Error, "Factory reset or backup file loading error:" + common::LogRedaction::escapeOutsideText (message));
    endProgressDisplay();
    return waitForInput (gui::UserInput::messageWindow (juce::MessageBoxIconType::WarningIcon, title_, message, word ("Ok"),
                                                        [this, message] { return failedAfterTellingUser (message); }));
}
} // namespace remote
