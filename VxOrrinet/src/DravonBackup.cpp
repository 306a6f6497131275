/*
 * Describes a backup folder through an XML details file and turns its entries into presets, user
 * IR files and cabinets that can be sent to a unit. create() or open() has to come first, because
 * both fill details_, the tree that the other methods search or extend. Changes to that tree reach
 * the disk only through save(). Lookups accept missing sections and then yield nothing, so a
 * backup may hold only some kinds of content. Signing a packed backup stands apart and works on a
 * file alone.
 */
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/CabinetIRData.h>

#include <VxOrrinet/SafeFileName.h>
#include <VxOrrinet/SendComputerPresetCommands.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/UserSession.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/SignedFile.h>

namespace remote
{
const juce::String DravonBackup::detailsFileName { "BackupDetails.xml" };
const juce::String DravonBackup::presetsFolderName { "Presets" };
const juce::String DravonBackup::userIRsFolderName { "UserIRs" };

namespace
{
// A missing element reads as empty text, so the result of findChild() can be passed on unchecked.
juce::String textOf (const juce::XmlElement* element)
{
    return element != nullptr ? element->getAllSubText() : juce::String();
}

// Returns the new child, owned by the parent, so that create() can add attributes to it.
juce::XmlElement& addTextElement (juce::XmlElement& parent, const juce::String& name, const juce::String& text)
{
    auto* child = parent.createNewChildElement (name);
    child->addTextElement (text);
    return *child;
}

// Visits the direct children whose tag matches, ignoring case. A null parent has no children to
// visit, which lets callers pass a section that may not exist.
template <typename Function>
void forEachChildNamed (const juce::XmlElement* parent, const juce::String& name, Function&& function)
{
    if (parent == nullptr)
        return;
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            function (*child);
}
} // namespace

DravonBackup::DravonBackup (const juce::File& folder) : folder_ (folder)
{
}

// Returns the first match, ignoring case, or null, also for a null parent. The pointer leads into
// the tree it was given and dangles once create() or open() replaces details_.
juce::XmlElement* DravonBackup::findChild (const juce::XmlElement* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// Requires a details_ tree from create() or open(); the assertion checks this in debug builds
// only.
juce::XmlElement& DravonBackup::getOrCreateSection (const juce::String& name)
{
    jassert (details_ != nullptr);
    if (auto* found = findChild (details_.get(), name))
        return *found;
    return *details_->createNewChildElement (name);
}

// Hashes the two texts joined without a separator, so ("ab", "c") and ("a", "bc") give the same 32
// hex digits. With the date as first text, the same serial number or login gets a different id in
// backups of different dates.
juce::String DravonBackup::encodeId (const juce::String& first, const juce::String& second) const
{
    return juce::MD5 ((first + second).toUTF8()).toHexString();
}

bool DravonBackup::create (const ecosystem::UserSession& session, const dravon::Dravon& unit)
{
    return create (session.getLogin(), unit);
}

// Replaces the details file with one that holds only a header; presets, cabinets and user IRs are
// recorded later. An old file that cannot be deleted makes it fail before anything is changed.
bool DravonBackup::create (const juce::String& login, const dravon::Dravon& unit)
{
    const auto file = getDetailsFile();
    if (file.existsAsFile() && ! file.deleteFile())
        return false;

    const auto& description = unit.getHardwareDescription();
    details_ = std::make_unique<juce::XmlElement> ("dravon-backup");
    // Formatted once, because the stored date and the text hashed into both ids must be the same.
    const auto date = juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M:%S");

    auto* header = details_->createNewChildElement ("header");
    // open() refuses a header whose version is not 1 or whose date or firmware is missing or
    // empty, so changes to these fields have to be made in both places.
    addTextElement (*header, "version", "1");
    addTextElement (*header, "date", date);
    auto& product = addTextElement (*header, "product", description.name);
    product.setAttribute ("type", description.type);
    // isValidFor() compares the sub-type under the same condition, type 9, so both tests must
    // change together.
    if (description.type == 9)
        product.setAttribute ("sub-type", description.embeddedProductType);
    addTextElement (*header, "backup-type", "dravon");
    addTextElement (*header, "dravon-id", encodeId (date, description.serialNumber));
    addTextElement (*header, "user-id", encodeId (date, login));
    addTextElement (*header, "firmware", description.firmwareVersion.toString());

    valid_ = save();
    return valid_;
}

bool DravonBackup::save() const
{
    if (details_ == nullptr)
        return false;
    if (! folder_.isDirectory() && ! folder_.createDirectory().wasOk())
        return false;
    // Written beside the details file and renamed over it.
    return details_->writeTo (getDetailsFile(), {});
}

// True only if the file parses and its header has a date, a firmware and version 1. It says
// nothing about whether the unit fits; isValidFor() decides that.
bool DravonBackup::open()
{
    const auto file = getDetailsFile();
    if (! file.existsAsFile())
        return false;

    // Limits the size of the details file that is accepted; a null result covers text that cannot
    // be parsed as well.
    details_ = common::GuardedXml::parse (file, common::GuardedXml::Options (file.getFullPathName()).withMaxBytes (maxDetailsBytes));
    if (details_ == nullptr)
        return false;

    auto* header = findChild (details_.get(), "header");
    if (header == nullptr)
    {
        // The empty header is added to the tree in memory only; the file stays as it was.
        details_->createNewChildElement ("header");
        return false;
    }
    const auto* date = findChild (header, "date");
    const auto* version = findChild (header, "version");
    const auto* firmware = findChild (header, "firmware");
    // getIntValue() reads leading digits, so "1" passes, "2" is refused, and text without digits
    // reads as 0 and is refused too.
    if (date == nullptr || version == nullptr || firmware == nullptr || textOf (date).isEmpty() || textOf (firmware).isEmpty()
        || textOf (version).getIntValue() != 1)
        return false;

    valid_ = true;
    return true;
}

// Changes the tree in memory only, so save() must follow. Existing entries are not searched:
// adding the same slot twice records it twice.
void DravonBackup::addCabinet (const dravon::CabinetSlot& slot)
{
    auto* cabinet = getOrCreateSection ("cabinets").createNewChildElement ("cabinet");
    cabinet->setAttribute ("slot", slot.slot);
    addTextElement (*cabinet, "name", slot.name);
}

// Accepts the backup if type, and for type 9 also sub-type, match the unit and the backup's
// firmware is not newer than the unit's. An equal version passes.
bool DravonBackup::isValidFor (const dravon::Dravon& unit) const
{
    const auto* header = findChild (details_.get(), "header");
    if (header == nullptr)
        return false;
    const auto* product = findChild (header, "product");
    // A header without a product is accepted right here, before type and firmware are compared.
    if (product == nullptr)
        return true;

    const auto& description = unit.getHardwareDescription();
    if (product->getIntAttribute ("type", 0) != description.type)
        return false;
    if (description.type == 9 && product->getIntAttribute ("sub-type", 0) != description.embeddedProductType)
        return false;

    // A text that is no version reads as -1.-1.-1, older than any unit.
    const auto backupVersion = common::VersionNumber::fromString (textOf (findChild (header, "firmware"))).second;
    const auto& unitVersion = description.firmwareVersion;
    if (backupVersion.getComparisonKey() > unitVersion.getComparisonKey())
    {
        common::Logger::instance().log (common::Logger::Warning, dravon::logPrefix ("isValidFor", __LINE__)
                                                                     + "Backup cannot be loaded because version number " + backupVersion.toFirmwareString()
                                                                     + " is greated than Dravon firmware version " + unitVersion.toFirmwareString());
        return false;
    }
    return true;
}

bool DravonBackup::hasParameters (const juce::String& name) const
{
    // The visitor cannot stop early, so an earlier hit is kept through the remaining elements.
    // Tags match in any case, but the name must match exactly.
    bool found = false;
    forEachChildNamed (findChild (details_.get(), "model"), "parameters", [&] (const juce::XmlElement& parameters)
                       { found = found || parameters.getStringAttribute ("name") == name; });
    return found;
}

// Position 7 with the name Clean gives "007-Clean" plus the extension, as long as the name needs
// no change to be a file name. Positions above 999 keep all their digits. getPresets() rebuilds
// the name with this method, so a change here would lose the files of existing backups.
juce::String DravonBackup::presetFileName (int position, const juce::String& name)
{
    return juce::String (position).paddedLeft ('0', 3) + "-" + SafeFileName::part (name) + dravonmodel::PresetFile::fileExtension;
}

// A "file" attribute wins and is used without adding an extension; otherwise the name of the IR is
// taken with ".kib" appended.
juce::String DravonBackup::userIRFileName (const juce::XmlElement& ir)
{
    if (ir.hasAttribute ("file"))
        return SafeFileName::part (ir.getStringAttribute ("file"));
    return SafeFileName::part (textOf (findChild (&ir, "name"))) + ".kib";
}

// Returns the presets that can be read for this unit, in the order of the details file. The others
// are skipped, and their names go to leftOut if the caller passed one.
std::list<SendDravonPresetCommand::Preset> DravonBackup::getPresets (const dravon::Dravon& unit, juce::StringArray* leftOut) const
{
    std::list<SendDravonPresetCommand::Preset> presets;
    const auto folder = getPresetsFolder();
    forEachChildNamed (findChild (details_.get(), "presets"), "preset", [&] (const juce::XmlElement& entry)
    {
        // A missing position becomes -1, which yields a file name starting with "0-1-".
        const int position = entry.getIntAttribute ("position", -1);
        const auto name = textOf (findChild (&entry, "name"));
        const auto file = folder.getChildFile (presetFileName (position, name));
        // Read as any preset file is for this unit: one that lacks instances the unit plays
        // at once is refused, never completed with copies of its first.
        const auto reader = SafeFileName::isInside (file, folder_) ? readPresetFile (file, unit.getHardwareDescription()) : nullptr;
        if (reader == nullptr)
        {
            if (leftOut != nullptr)
                leftOut->add (name);
            return;
        }

        SendDravonPresetCommand::Preset preset;
        preset.position = position;
        preset.description = reader->getDescription();
        // The name in the details file replaces the one stored in the preset file, and the
        // firmware major is set to that of the receiving unit.
        preset.description.descriptor.name = name;
        preset.description.firmwareMajor = unit.getHardwareDescription().firmwareVersion.getMajor();
        presets.push_back (std::move (preset));
    });
    return presets;
}

// Calls the function for each child of the section, whatever its tag, unlike the lookups that
// filter by name.
void DravonBackup::forEachUserIR (const std::function<void (const juce::XmlElement&)>& function) const
{
    if (const auto* irs = findChild (details_.get(), "user-irs"))
        for (auto* child : irs->getChildIterator())
            function (*child);
}

// Groups the IRs by bank and keeps the order of the details file within each; the defragmentation
// sends them back in that order. Banks without records are absent from the map.
std::map<dravon::Banks, std::vector<DravonBackup::UserIR>> DravonBackup::getBackedUpIRs() const
{
    std::map<dravon::Banks, std::vector<UserIR>> irs;
    const auto folder = getUserIRsFolder();
    forEachUserIR ([&] (const juce::XmlElement& ir)
    {
        // Banks are stored one lower than they are used: a stored 0 means bank 1. A missing
        // attribute reads as -1 and so ends up as bank 0.
        const auto bank = (dravon::Banks) (ir.getIntAttribute ("bank", -1) + 1);
        const auto file = folder.getChildFile (userIRFileName (ir));
        // A record outside the folder reads as missing.
        irs[bank].emplace_back (textOf (findChild (&ir, "name")), SafeFileName::isInside (file, folder_) ? file.getFullPathName() : juce::String());
    });
    return irs;
}

namespace
{
/** Whether the cabinet can be sent from this computer. One the unit holds is listed as the
    unit's, yet its files stay here: a backup of the unit names exactly those, and restoring it
    must not find them missing. Its IR data has to be here too, since the restore may erase the
    unit's copy before it sends this one. */
bool isOnThisComputer (const ecosystem::Cabinet& cabinet)
{
    if (cabinet.status.get() != ecosystem::CabinetStatus::Ready)
        return false;
    // Read once, so that both tests below judge the same value.
    const auto location = cabinet.location.get();
    if (location == ecosystem::CabinetLocation::Computer)
        return true;
    return location == ecosystem::CabinetLocation::Hardware && cabinet_ir_data::locate (cabinet).file.existsAsFile();
}
} // namespace

std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> DravonBackup::getBackedupCabinets (const ecosystem::CabinetLibrary& library) const
{
    return getBackedupCabinets (library, nullptr);
}

// Returns the cabinets found, in the order of the details file, and the names for which none was
// found. Each entry lands in exactly one of the two lists.
std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> DravonBackup::getBackedupCabinets (const ecosystem::CabinetLibrary& library,
                                                                                                  const CabinetSource& otherwise) const
{
    std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> result;
    forEachChildNamed (findChild (details_.get(), "cabinets"), "cabinet", [&] (const juce::XmlElement& entry)
    {
        const auto name = textOf (findChild (&entry, "name"));
        auto* cabinet = library.getCabinet (name);
        // The other source is asked also when the library knows the cabinet but cannot send it
        // from this computer. Its answer is taken without the isOnThisComputer() test.
        if (cabinet == nullptr || ! isOnThisComputer (*cabinet))
            cabinet = otherwise ? otherwise (name) : nullptr;
        if (cabinet != nullptr)
            result.first.push_back (cabinet);
        else
            result.second.add (name);
    });
    return result;
}

// Adds the signature trailer to the end of a packed backup. A failed write can leave part of the
// trailer behind, so the caller has to discard the file when the result is a failure, as
// backupEnded() does.
juce::Result DravonBackup::appendChecksumTrailer (const juce::File& packedFile)
{
    using common::file_signing::VelaruneSignature;
    const auto path = packedFile.getFullPathName();
    if (! packedFile.existsAsFile() || packedFile.getSize() <= 0)
        return juce::Result::fail (path + " is empty or does not exist");
    // Stops a second trailer from being put after the first.
    if (VelaruneSignature::validateFileSignature (packedFile).wasOk())
        return juce::Result::fail (path + " is already signed");

    // Length and digest must be taken before the write, so that they cover the packed content
    // without the trailer. For a file of 1000 bytes the length is 1000 and the trailer starts at
    // offset 1000.
    const auto length = (juce::uint64) packedFile.getSize();
    const juce::MD5 digest (packedFile);
    const auto trailer = VelaruneSignature::createTrailer (digest, length);

    // Opening an existing file this way puts the position at its end, so the write appends instead
    // of overwriting the content.
    juce::FileOutputStream out (packedFile);
    if (! out.openedOk())
        return juce::Result::fail (path + " cannot be opened in write mode");
    if (! out.write (trailer.getData(), trailer.getSize()))
        return juce::Result::fail ("Faile to write signature in " + path);
    // The stream buffers its data, so a full disk may show only here; the status is checked after
    // the flush for that reason.
    out.flush();
    if (out.getStatus().failed())
        return juce::Result::fail ("Faile to write signature in " + path);
    return juce::Result::ok();
}
} // namespace remote
