#pragma once

#include <JuceHeader.h>
#include <VxCommon/Subject.h>
#include <VxCommon/VersionNumber.h>

#include <atomic>
#include <vector>

namespace common
{
class Package;

/** Where and as what the application runs: its name and version, the maker's data and
    documents folders, the user's preset, impulse-response and backup folders, the kind of
    host and platform, the maker's fixed web pages and the initialised libraries.

    On Linux the maker's data folder is $XDG_DATA_HOME (default ~/.local/share) + "/Velarune/"
    and its documents folder the XDG documents folder (default ~/Documents) + "/Velarune/".
    Folder getters create missing folders, readable by the user only.

    A process-wide object created on first use and never destroyed. The shell fills it on the
    message thread before other threads start; afterwards it is read from any thread and the
    user folders are changed on the message thread only. */
class RuntimeEnvironment
{
public:
    /** Sent when one of the user folders changed. */
    struct ChangedEvent
    {
        RuntimeEnvironment& environment;
    };

    enum PlatformKind
    {
        platformWin32 = 1,
        platformWin64 = 2,
        platformMacOSX = 3,
        platformIOS = 4,
        platformLinux = 5
    };

    enum HostType
    {
        desktopHost = 1,
        tabletHost = 2,
        phoneHost = 3
    };

    /** The environment, created on first call. */
    static RuntimeEnvironment& instance();

    /** The environment when it was created already, else null (never creates it). */
    static RuntimeEnvironment* getInstanceWithoutCreating() noexcept;

    /** "Win32", "Win64", "MacOSX", "iOS", "Linux", or "Undefined" for any other value. */
    static juce::String getPlatformKindName (int platformKind);

    //==============================================================================
    const juce::String& getApplicationName() const noexcept { return applicationName_; }
    void setApplicationName (const juce::String& name) { applicationName_ = name; }

    /** The application's product name in the maker's product update list. */
    const juce::String& getProductIdentifier() const noexcept { return productIdentifier_; }
    void setProductIdentifier (const juce::String& identifier) { productIdentifier_ = identifier; }

    const VersionNumber& getVersion() const noexcept { return version_; }
    void setVersion (const VersionNumber& version) { version_ = version; }

    const juce::String& getVersionSuffix() const noexcept { return versionSuffix_; }
    void setVersionSuffix (const juce::String& suffix) { versionSuffix_ = suffix; }

    /** The version text, then one space and the suffix when there is one. */
    juce::String getFullVersion() const;

    /** When the program was built, as "Feb 12 2020 13:47:03". */
    juce::String getBuildDateAndTimeString() const;

    int getPlatformKind() const noexcept { return platformKind_; }
    juce::String getPlatformKindName() const { return getPlatformKindName (platformKind_); }

    /** Desktop, unless the feature flag "FakeHostType" says "tablet" or "phone" (any case). */
    int getHostType() const;

    /** Tested before developer-only behaviour (such as web addresses taken from environment
        variables); nothing in the application sets it. */
    bool isDeveloperMode() const noexcept { return developerMode_; }
    void setDeveloperMode (bool developer) noexcept { developerMode_ = developer; }

    //==============================================================================
    const juce::String& getKnowledgeBasePage() const noexcept { return knowledgeBasePage_; }
    const juce::String& getTicketPage() const noexcept { return ticketPage_; }
    const juce::String& getPasswordResetPage() const noexcept { return passwordResetPage_; }
    void setKnowledgeBasePage (const juce::String& address) { knowledgeBasePage_ = address; }
    void setTicketPage (const juce::String& address) { ticketPage_ = address; }
    void setPasswordResetPage (const juce::String& address) { passwordResetPage_ = address; }

    //==============================================================================
    /** The maker's per-user data root, ending with a separator. */
    const juce::String& getCompanyDataFolder() const noexcept { return companyDataFolder_; }

    /** The root of the user-visible folders, ending with a separator. */
    const juce::String& getCompanyDocumentsFolder() const noexcept { return companyDocumentsFolder_; }

    /** Works both roots out again from the user's folders (XDG_DATA_HOME, the XDG documents
        folder, HOME). Done at construction. */
    void locateCompanyFolders();

    /** Company data folder / application name, created when missing. */
    juce::File getApplicationDataDirectory() const;

    /** Application-data folder / name, created when missing. */
    juce::File getApplicationDataSubDirectory (const juce::String& name) const;

    /** Company data folder / name, created when missing. */
    juce::File getVelaruneDataSubDirectory (const juce::String& name) const;

    /** The user folders, created when missing. An unset folder logs an error and falls back
        to "Presets", "Impulses" or "Backups" in the company documents folder. */
    juce::File getPresetsDirectory() const;
    juce::File getImpulsesDirectory() const;
    juce::File getBackupDirectory() const;

    const juce::String& getPresetsDirectoryPath() const noexcept { return presetsFolder_; }
    const juce::String& getImpulsesDirectoryPath() const noexcept { return impulsesFolder_; }
    const juce::String& getBackupDirectoryPath() const noexcept { return backupFolder_; }

    /** Change a user folder and notify; an empty path is refused (logged), the current path
        changes nothing. The folder is created only when asked for. */
    void setPresetsDirectoryPath (const juce::String& path);
    void setImpulsesDirectoryPath (const juce::String& path);
    void setBackupDirectoryPath (const juce::String& path);

    /** Sets the three user folders at once, as the shell does at start-up, followed by one
        changed notification. */
    void setUserDirectoryPaths (const juce::String& presets, const juce::String& impulses, const juce::String& backups);

    /** The folder of that path, created with its missing parents when missing. A path naming
        a file gives an empty result; a folder that cannot be created is logged and its path
        given anyway. */
    juce::File createDirIfNotExist (const juce::String& path) const;

    Subject<ChangedEvent>& getChangedSubject() noexcept { return changedSubject_; }

    //==============================================================================
    /** Appends the package at the end of the list; a package already listed stays where it is. */
    void addPackage (const Package* package);

    /** Takes the package out of the list; an unlisted package changes nothing. */
    void removePackage (const Package* package);

    /** The initialised packages, in the order they were added. */
    const std::vector<const Package*>& getPackages() const noexcept { return packages_; }

    RuntimeEnvironment (const RuntimeEnvironment&) = delete;
    RuntimeEnvironment& operator= (const RuntimeEnvironment&) = delete;

private:
    RuntimeEnvironment();
    ~RuntimeEnvironment() = default; // never called: the environment lives until the process ends

    void setUserFolder (juce::String& folder, const juce::String& path, const char* emptyPathMessage);
    juce::File getUserFolder (const juce::String& folder, const char* defaultName, const char* unsetMessage) const;

    juce::String companyDataFolder_;
    juce::String companyDocumentsFolder_;
    juce::String applicationName_;
    juce::String productIdentifier_;
    VersionNumber version_;
    juce::String versionSuffix_;
    int platformKind_ = platformLinux;
    juce::String knowledgeBasePage_;
    juce::String ticketPage_;
    juce::String passwordResetPage_;
    juce::String presetsFolder_;
    juce::String impulsesFolder_;
    juce::String backupFolder_;
    Subject<ChangedEvent> changedSubject_;
    bool developerMode_ = false;
    std::vector<const Package*> packages_;

    static std::atomic<RuntimeEnvironment*> instance_;
};
} // namespace common
