#pragma once

#include <VxOrrinet/SendDravonPresetCommand.h>

#include <VxDravonHardware/BankMessages.h>
#include <VxDravonHardware/Dravon.h>

#include <JuceHeader.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ecosystem
{
class Cabinet;
class CabinetLibrary;
class UserSession;
} // namespace ecosystem

namespace remote
{
/** The details of one backup work folder: "BackupDetails.xml" beside the folders "Presets"
    (one ".kop" per preset) and "UserIRs" (one KIB record per impulse response). It writes the
    header of a new backup, records the unit's cabinets, saves and reopens the details, tells
    whether a backup fits a unit and lists what it holds for the commands that write it back.

    The details may come from a backup someone shared: they are read with a size limit, every
    name that becomes a file name goes through SafeFileName, and the files listed must lie
    inside the work folder. Message thread only. */
class DravonBackup
{
public:
    static const juce::String detailsFileName;   // "BackupDetails.xml"
    static const juce::String presetsFolderName; // "Presets"
    static const juce::String userIRsFolderName; // "UserIRs"

    /** Far more than the details of the largest unit; anything larger is not a backup. */
    static constexpr juce::int64 maxDetailsBytes = 8 * 1024 * 1024;

    /** A backed-up impulse response: its name and the full path of its record file (empty when
        the record would lie outside the work folder). */
    using UserIR = std::pair<juce::String, juce::String>;

    explicit DravonBackup (const juce::File& folder);

    /** Starts a new backup of the unit in the folder: a fresh header, saved. */
    bool create (const ecosystem::UserSession& session, const dravon::Dravon& unit);
    /** The same, with the login the user id is made of. */
    bool create (const juce::String& login, const dravon::Dravon& unit);

    /** Loads the details and checks their header (version 1, a date and a firmware). */
    bool open();

    /** Writes the details beside the details file and renames them over it. */
    bool save() const;

    void addCabinet (const dravon::CabinetSlot& slot);

    /** Whether the backup may be written back to this unit: same type (and sub-type on type 9)
        and a firmware not newer than the unit's. A backup without "product" fits every unit. */
    bool isValidFor (const dravon::Dravon& unit) const;

    bool hasParameters (const juce::String& name) const;

    /** The backed-up presets in the order of the details, read from their files for the unit;
        an entry whose file is missing, unreadable, refused or outside the folder is left out,
        and its name goes to @p leftOut when one is given. */
    std::list<SendDravonPresetCommand::Preset> getPresets (const dravon::Dravon& unit, juce::StringArray* leftOut = nullptr) const;

    /** Calls the function with every child of "user-irs", in document order. */
    void forEachUserIR (const std::function<void (const juce::XmlElement&)>& function) const;

    /** The backed-up impulse responses per bank; records are not opened here. */
    std::map<dravon::Banks, std::vector<UserIR>> getBackedUpIRs() const;

    /** The cabinets the backup names that the library holds on the computer, ready (one the
        unit holds counts when its IR data is on the computer too); and the names of the others. */
    std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> getBackedupCabinets (const ecosystem::CabinetLibrary& library) const;

    /** The same, where a cabinet the library cannot give is asked of elsewhere (the cabinets
        that ship with the program); null from there counts it as missing. The order stays
        the backup's. */
    using CabinetSource = std::function<ecosystem::Cabinet* (const juce::String& name)>;
    std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> getBackedupCabinets (const ecosystem::CabinetLibrary& library,
                                                                                          const CabinetSource& otherwise) const;

    /** The MD5 digest of the two texts joined, as 32 lower-case hexadecimal digits. */
    juce::String encodeId (const juce::String& first, const juce::String& second) const;

    //==============================================================================
    /** The root element, for the backup commands that add theirs; null before create or open. */
    juce::XmlElement* getDetails() const noexcept { return details_.get(); }
    /** The root's child of that name (any letter case), created when missing. */
    juce::XmlElement& getOrCreateSection (const juce::String& name);

    bool isValid() const noexcept { return valid_; }
    const juce::File& getFolder() const noexcept { return folder_; }
    juce::File getDetailsFile() const { return folder_.getChildFile (detailsFileName); }
    juce::File getPresetsFolder() const { return folder_.getChildFile (presetsFolderName); }
    juce::File getUserIRsFolder() const { return folder_.getChildFile (userIRsFolderName); }

    /** "007-Lead.kop": the position on at least three digits, "-", the name made safe. */
    static juce::String presetFileName (int position, const juce::String& name);

    /** The record file an "ir" element names: its "file" attribute when present, else the
        name followed by ".kib", made safe either way. */
    static juce::String userIRFileName (const juce::XmlElement& ir);

    /** The first child of that name, compared without regard to case. */
    static juce::XmlElement* findChild (const juce::XmlElement* parent, const juce::String& name);

    //==============================================================================
    /** Appends the checksum trailer to a packed backup file (MD5 digest and sums of the
        payload, common::file_signing::VelaruneSignature). It detects damage, and proves
        nothing about who made the file. Fails, naming the file, when it is empty or missing,
        already carries a valid trailer, or cannot be appended to. */
    static juce::Result appendChecksumTrailer (const juce::File& packedFile);

private:
    juce::File folder_;
    std::unique_ptr<juce::XmlElement> details_;
    bool valid_ = false;
};
} // namespace remote
