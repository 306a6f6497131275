#pragma once

#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/SendDravonPresetCommand.h>

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/BankMessages.h>

#include <VxModel/Input.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/Timer.h>
#include <VxCommon/UserMessages.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace ecosystem
{
class Cabinet;
class CabinetLibrary;
} // namespace ecosystem

namespace remote
{
/** The input a restore waits on while cabinets are downloaded: it counts the loader's events
    on its bar and ends after one period, so that the command looks again. */
class WaitForDownloadInput : public model::edition::Input
{
public:
    WaitForDownloadInput (int periodMs, common::AsyncURILoader& loader, common::ProgressBar& bar,
                          std::function<model::Command::Status()> continuation);
    ~WaitForDownloadInput() override;

    void start() override;

private:
    void timerFired();

    common::Timer timer_;
    int period_;
    common::ProgressBar& bar_;
    common::ObserverFunction<common::AsyncURILoaderEvent> loaderObserver;
};

/** Writes a backup back onto the connected unit: its cabinets, user impulse responses,
    presets and setup parameters. Three modes:
    - LoadFile: a signed backup file the user picked;
    - Reset: factory-reset data (a zip holding one "<name>.klb" backup folder), the program's
      own for the unit's model or a file the user picked;
    - Install: the same data, for a unit found empty; the user chooses what to fill.

    Archives come from outside: every entry is checked before anything is unpacked (no links,
    no absolute names, no "..", no backslash, bounded count and sizes), into a fresh private
    folder that goes with the command. The setup parameters are checked before the unit is
    touched. Each step posts a message, runs a sub-command or asks the user; a failing
    sub-command fails the restore with its reason. What the restore is about to erase (the
    unit's cabinets, its user impulse responses) is kept first, and put back when a later step
    fails, so that a failed restore never leaves the unit emptier than it found it; the
    closing box says how it went. Message thread only. */
class LoadBackupCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    enum Mode : int
    {
        Reset = 0,
        Install = 1,
        LoadFile = 2
    };

    static const common::ProgressBarContext overallProgressContextName_;
    static const common::ProgressBarContext detailProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    static constexpr int downloadWaitMs = 500;
    static constexpr int presetNamesTimeoutMs = 20000;
    static constexpr int cabinetTimeoutMs = 30000;
    static constexpr int userIRDeleteTimeoutMs = 30000;
    static constexpr int bankReadTimeoutMs = 10000;
    /** Where, inside the extraction folder, what the restore erases is kept until it ends. */
    static constexpr const char* keptFolderName = "before-restore.klb";
    /** The texts of a preset file that cannot be read; a backed-up one says the same. */
    static constexpr const char* presetFileErrorGroup = "Dialogs/PresetManager/PresetUpdateErrorWindow";

    /** The name, less its random end, of the private folder made in the user's temporary
        folder ($TMPDIR, else /tmp) for the unpacked archive. */
    static constexpr const char* extractionFolderPrefix = "orrinet-restore-";
    /** How the failure of an unpacking that found no temporary folder to use begins; the
        user's box then says which folders and why. */
    static constexpr const char* noTemporaryFolder = "cannot create a folder in ";

    /** Makes a folder of the user's alone (mode 0700) under a new name beginning with the
        prefix: in $TMPDIR when it names a folder that can hold one, else in the system's
        temporary folder, as the C library's temporary files go. When neither can, the failure
        (beginning with noTemporaryFolder) names each folder tried and why it failed. */
    static juce::Result makePrivateTemporaryFolder (const juce::String& prefix, juce::File& made);

    /** The system's temporary folder (P_tmpdir); tests put another in its place, an empty
        file brings it back. */
    static juce::File getSystemTemporaryFolder();
    static void setSystemTemporaryFolder (const juce::File& folder);

    /** Limits of an archive taken from outside. */
    static constexpr int maxArchiveEntries = 10000;
    static constexpr juce::int64 maxArchiveBytes = 256 * 1024 * 1024;
    static constexpr juce::int64 maxEntryBytes = 64 * 1024 * 1024;
    static constexpr int copyBlockBytes = 64 * 1024;

    /** A ".vxtb" file (any letter case) is loaded as a backup file; any other file is read
        (up to maxArchiveBytes) as factory-reset data. */
    LoadBackupCommand (juce::File& file, common::UserMessageAccessor& messages);
    LoadBackupCommand (const juce::MemoryBlock& data, common::UserMessageAccessor& messages, Mode mode = Reset);
    /** Deletes the extraction folder with everything in it: the command's end, whichever it
        was (the command goes once it ended, and with its model when the program quits). */
    ~LoadBackupCommand() override;

    /** The program's factory-reset data for the unit's model ("factory_reset/<type>.klb.zip",
        "factory_reset/9-<embedded>.klb.zip"); empty when there is none. */
    static juce::MemoryBlock getFactoryResetData (const dravon::Dravon& unit);
    static juce::String getFactoryResetResourceName (const dravon::Dravon& unit);

    /** The IR data of a cabinet that ships with the program ("factory_reset/cabinets/<name>.zel",
        the cabinets the factory-reset data name), so that a factory reset needs neither an
        account nor the network; empty for any other name. */
    static juce::MemoryBlock getShippedCabinetData (const juce::String& name);

    /** What a factory-reset archive holds, read from the details of its first "*.klb"
        folder without unpacking anything; nothing for data that cannot be read. */
    struct ArchiveContent
    {
        juce::StringArray cabinets;
        int presets = 0;
    };
    static ArchiveContent peekArchive (const juce::MemoryBlock& data);

    /** Unpacks the archive into the folder once every entry passed the checks; the folder is
        made private (0700). Fails without writing anything when an entry is refused. An entry
        that inflates past its declared size, or the archive past maxArchiveBytes, fails the
        unpacking before the excess is written, and the folder goes. A failure is told to
        whenFailed, when given, while what was written is still on the disk. */
    static juce::Result unpackChecked (juce::ZipFile& archive, const juce::File& folder,
                                       const std::function<void (const juce::Result&)>& whenFailed = nullptr);

    /** Where the backed-up cabinets are looked up; the launcher gives the session's library.
        Without one every cabinet counts as missing. */
    void setCabinetLibrary (const ecosystem::CabinetLibrary* library) noexcept { library_ = library; }

    Status start() override;
    bool canReplace (const Command&) const override { return false; }
    /** Once the restore erased something from the unit, a failing step puts back what it
        erased before the restore ends failed; what could not be put back is told with the
        cause in one box, the presets it was writing over among it. Before, it only ends failed. */
    Status sequenceCommandFailed (const Command& command) override;

    Mode getMode() const noexcept { return mode_; }
    const juce::String& getTitle() const noexcept { return title_; }

private:
    Status confirmReset();
    Status doReset();
    Status waitForCabinets();
    Status keepWhatWillBeErased();
    Status startErasing();
    Status putBack (const juce::String& reason);
    /** What the unit lost to the restore so far, for the user: the cabinets and impulse-response
        banks it erased, the presets it began to write over; empty when nothing. */
    juce::String lostToTheRestore() const;
    Status downloadConfirmed();
    Status cabinetsDeleted();
    Status deleteUserIRs();
    Status sendCabinets();
    Status sendUserIRs();
    Status sendPresets();
    Status restoreSetup();
    Status refreshManager();
    Status done();
    Status anErrorOccurred (const juce::String& message);
    Status finish();

    Status ask (juce::MessageBoxIconType icon, const juce::String& message, std::function<Status()> onYes);
    juce::Result unpack (const juce::File& archiveFile);
    juce::Result unpack (const juce::MemoryBlock& data);
    juce::Result unpackInto (juce::ZipFile& archive);
    void removeExtraction();
    static juce::Result unpackEntry (juce::ZipFile& archive, int index, const juce::File& folder, juce::int64& written);
    juce::String word (const char* id) const;
    common::ProgressBar* bar (const common::ProgressBarContext& context) const;
    void setCurrentPreset (int value);
    void watchLoader();
    /** Whether the unit has gone: nothing can be written to it, whatever else is missing. */
    bool unitIsGone() const;
    /** A cabinet that ships with the program, its IR data put beside the unpacked backup;
        null when there is no such cabinet. */
    ecosystem::Cabinet* shippedCabinet (const juce::String& name);
    std::pair<std::vector<ecosystem::Cabinet*>, juce::StringArray> cabinetsOf (const DravonBackup& backup);

    juce::MemoryBlock resetData_;
    /** The private folder the archive was unpacked into; none before. */
    juce::File extraction_;
    std::list<const ecosystem::Cabinet*> cabinetsToSend_;
    std::list<SendDravonPresetCommand::Preset> presets_;
    common::UserMessageAccessor messages_;
    bool eraseUserIRs_ = true;
    bool restorePresets_ = true;
    bool restoreCabinets_ = true;
    std::map<dravon::Banks, std::list<int>> userIRsToDelete_;
    juce::XmlElement setupParameters_ { "none" };
    Mode mode_ = Reset;
    juce::String title_;
    std::unique_ptr<DravonBackup> backup_;
    bool downloadConfirmed_ = false;
    juce::File backupFile_;
    std::map<dravon::Banks, std::vector<DravonBackup::UserIR>> userIRsToSend_;
    std::list<const dravon::CabinetSlot*> cabinetSlotsToDelete_;
    std::vector<dravon::CabinetSlot> unitSlots_;
    const ecosystem::CabinetLibrary* library_ = nullptr;
    common::AsyncURILoader* loader_ = nullptr;
    bool checkFitness_ = false;
    common::ObserverFunction<common::AsyncURILoaderEvent> loaderActivity_;
    std::atomic<bool> loaderActive_ { false };
    bool cabinetsErased_ = false;
    std::vector<dravon::Banks> erasedBanks_;
    bool puttingBack_ = false;
    bool writingPresets_ = false;
    juce::String failure_;
    std::vector<dravon::CabinetSlot> putBackSlots_;
    juce::StringArray cabinetsNotPutBack_;
    /** The backed-up presets whose files could not be read for the unit. */
    juce::StringArray presetsLeftOut_;
    std::vector<std::unique_ptr<ecosystem::Cabinet>> shippedCabinets_;
};
} // namespace remote
