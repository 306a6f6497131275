/*
 * Holds the process-wide facts about the running program: version texts, support pages, host type,
 * registered packages and the folders for its data and documents. The base folders are worked out
 * once, in the constructor, from the XDG settings with fallbacks below the home folder. Folder
 * getters create what is missing when they are called, so merely setting a path touches no disk.
 * Changes of the user folders are announced through changedSubject_ after the new paths are
 * stored.
 */
#include <VxCommon/RuntimeEnvironment.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace common
{
namespace
{
    // Deployment settings: only the page paths are fixed.
    constexpr const char* defaultKnowledgeBasePage = "https://support.velarune.com/knowledgebase.php?";
    constexpr const char* defaultTicketPage = "https://support.velarune.com/index.php?a=add";
    constexpr const char* defaultPasswordResetPage = "https://www.velarune.com/mot-de-passe-oublie";

    constexpr const char* companyFolderName = "Velarune";

    juce::File homeFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    /** An XDG variable naming a folder counts only when it is an absolute path. */
    juce::File xdgFolder (const char* variable, const juce::String& fallbackBelowHome)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
        if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
            return juce::File (value);
        return homeFolder().getChildFile (fallbackBelowHome);
    }

    /** XDG_DOCUMENTS_DIR of the user-dirs.dirs file, else ~/Documents. */
    juce::File documentsFolder()
    {
        juce::StringArray lines;
        // Read at every start: a named pipe in its place would hold the start for ever.
        if (const auto file = xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("user-dirs.dirs"); isPlainFile (file))
            file.readLines (lines);
        // The first line giving an absolute path wins; a relative one is passed over and the
        // search goes on.
        for (const auto& raw : lines)
        {
            const auto line = raw.trim();
            if (! line.startsWith ("XDG_DOCUMENTS_DIR="))
                continue;
            // With a home of /home/me, the quoted text "$HOME/Docs" becomes /home/me/Docs. The
            // quotes go first, so that the result can pass as an absolute path.
            const auto path = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted().replace ("$HOME", homeFolder().getFullPathName());
            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        }
        return homeFolder().getChildFile ("Documents");
    }

    // The closing separator lets callers append a folder name directly, as
    // getApplicationDataDirectory and getUserFolder do.
    juce::String withSeparator (const juce::File& folder)
    {
        return folder.getFullPathName() + juce::File::getSeparatorString();
    }

    juce::File toFile (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    void logError (const juce::String& message) { Logger::instance().log (Logger::Error, message); }

    /** Creates the folder and its missing parents, each readable by the user only; folders
        that exist already are left as they are. Returns the error text, empty on success. */
    juce::String createFolderTree (const juce::File& folder)
    {
        if (folder.isDirectory())
            return {};

        const auto parent = folder.getParentDirectory();
        // The root is its own parent, which ends the climb. Parents are created first because
        // mkdir makes only the last folder of a path.
        if (parent != folder)
        {
            const auto error = createFolderTree (parent);
            if (error.isNotEmpty())
                return error;
        }

        // Another process may create the folder between the check above and this call, so EEXIST
        // is no error by itself. The last line then makes sure that what exists is a folder, not a
        // file of that name.
        if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) != 0 && errno != EEXIST)
            return std::strerror (errno);
        return folder.isDirectory() ? juce::String() : juce::String (std::strerror (ENOTDIR));
    }
} // namespace

std::atomic<RuntimeEnvironment*> RuntimeEnvironment::instance_ { nullptr };

// The first call creates the object, and threads arriving meanwhile wait for it. Nothing run by
// the constructor may call instance(), since it would wait for itself. The object is never
// deleted.
RuntimeEnvironment& RuntimeEnvironment::instance()
{
    static std::once_flag created;
    std::call_once (created, [] { instance_.store (new RuntimeEnvironment()); });
    return *instance_.load();
}

// Null until the constructor has finished, as the pointer is stored only afterwards; callers have
// to check.
RuntimeEnvironment* RuntimeEnvironment::getInstanceWithoutCreating() noexcept
{
    return instance_.load();
}

RuntimeEnvironment::RuntimeEnvironment()
    : version_ (-1, 0, 0),
      knowledgeBasePage_ (defaultKnowledgeBasePage),
      ticketPage_ (defaultTicketPage),
      passwordResetPage_ (defaultPasswordResetPage)
{
    locateCompanyFolders();
}

juce::String RuntimeEnvironment::getPlatformKindName (int platformKind)
{
    switch (platformKind)
    {
        case platformWin32: return "Win32";
        case platformWin64: return "Win64";
        case platformMacOSX: return "MacOSX";
        case platformIOS: return "iOS";
        case platformLinux: return "Linux";
        default: return "Undefined";
    }
}

void RuntimeEnvironment::locateCompanyFolders()
{
    companyDataFolder_ = withSeparator (xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile (companyFolderName));
    companyDocumentsFolder_ = withSeparator (documentsFolder().getChildFile (companyFolderName));
}

juce::String RuntimeEnvironment::getFullVersion() const
{
    auto text = version_.toString();
    if (versionSuffix_.isNotEmpty())
        text << " " << versionSuffix_;
    return text;
}

// The moment this source file was compiled, so a build that does not recompile it keeps the old
// text.
juce::String RuntimeEnvironment::getBuildDateAndTimeString() const { return __DATE__ " " __TIME__; }

// Desktop unless the FakeHostType feature names a tablet or phone, in any case of letters; an
// unknown value also gives desktop.
int RuntimeEnvironment::getHostType() const
{
    if (! FeatureFlagCheckerAccessor::hasFeature ("FakeHostType"))
        return desktopHost;

    const auto& value = FeatureFlagCheckerAccessor::getFeatureValue ("FakeHostType");
    if (value.equalsIgnoreCase ("tablet"))
        return tabletHost;
    if (value.equalsIgnoreCase ("phone"))
        return phoneHost;
    return desktopHost;
}

//==============================================================================
juce::File RuntimeEnvironment::createDirIfNotExist (const juce::String& path) const
{
    const auto folder = toFile (path);
    if (folder.existsAsFile())
    {
        logError ("createDirIfNotExist@123: " + path + " is a file !!!");
        return {};
    }

    const auto error = createFolderTree (folder);
    if (error.isNotEmpty())
        logError ("createDirIfNotExist@129: Fail to create " + path + " directory:" + error);
    return folder;
}

juce::File RuntimeEnvironment::getApplicationDataDirectory() const
{
    return createDirIfNotExist (companyDataFolder_ + applicationName_);
}

juce::File RuntimeEnvironment::getApplicationDataSubDirectory (const juce::String& name) const
{
    const auto parent = getApplicationDataDirectory();
    if (parent == juce::File())
        return {}; // never a folder of that name relative to wherever the process runs
    return createDirIfNotExist (parent.getChildFile (name).getFullPathName());
}

juce::File RuntimeEnvironment::getVelaruneDataSubDirectory (const juce::String& name) const
{
    return createDirIfNotExist (toFile (companyDataFolder_).getChildFile (name).getFullPathName());
}

// An unset folder is logged at every call and replaced by the default below the documents folder.
// The default is not stored, so the setting stays unset.
juce::File RuntimeEnvironment::getUserFolder (const juce::String& folder, const char* defaultName, const char* unsetMessage) const
{
    if (folder.isNotEmpty())
        return createDirIfNotExist (folder);

    logError (unsetMessage);
    return createDirIfNotExist (companyDocumentsFolder_ + defaultName);
}

juce::File RuntimeEnvironment::getPresetsDirectory() const
{
    return getUserFolder (presetsFolder_, "Presets", "getPresetsDirectory@176: invalid preset Directory");
}

juce::File RuntimeEnvironment::getImpulsesDirectory() const
{
    return getUserFolder (impulsesFolder_, "Impulses", "getImpulsesDirectory@163: invalid impulse Directory");
}

juce::File RuntimeEnvironment::getBackupDirectory() const
{
    return getUserFolder (backupFolder_, "Backups", "getBackupDirectory@183: invalid backup Directory");
}

// The reference is one of the three folder members. An empty path is logged and the old one kept,
// and an unchanged path sends no event. Observers are told after the assignment, so they read the
// new path.
void RuntimeEnvironment::setUserFolder (juce::String& folder, const juce::String& path, const char* emptyPathMessage)
{
    if (path.isEmpty())
    {
        logError (emptyPathMessage);
        return;
    }
    if (path == folder)
        return;

    folder = path;
    changedSubject_.notifyObservers (ChangedEvent { *this });
}

void RuntimeEnvironment::setPresetsDirectoryPath (const juce::String& path)
{
    setUserFolder (presetsFolder_, path, "setPresetsDirectoryPath@320: invalid preset Directory");
}

void RuntimeEnvironment::setImpulsesDirectoryPath (const juce::String& path)
{
    setUserFolder (impulsesFolder_, path, "setImpulsesDirectoryPath@308: invalid impulse Directory");
}

void RuntimeEnvironment::setBackupDirectoryPath (const juce::String& path)
{
    setUserFolder (backupFolder_, path, "setBackupDirectoryPath@213: invalid backup Directory");
}

// Stores all three before one single event, so observers never see a mix of old and new. Unlike
// the single setters it accepts empty paths, which send the getters to their defaults, and it
// notifies even when nothing differs.
void RuntimeEnvironment::setUserDirectoryPaths (const juce::String& presets, const juce::String& impulses, const juce::String& backups)
{
    presetsFolder_ = presets;
    impulsesFolder_ = impulses;
    backupFolder_ = backups;
    changedSubject_.notifyObservers (ChangedEvent { *this });
}

//==============================================================================
void RuntimeEnvironment::addPackage (const Package* package)
{
    if (package == nullptr || std::find (packages_.begin(), packages_.end(), package) != packages_.end())
        return;
    packages_.push_back (package);
}

// The remaining packages keep their order, and removing one that was never added does nothing.
void RuntimeEnvironment::removePackage (const Package* package)
{
    packages_.erase (std::remove (packages_.begin(), packages_.end(), package), packages_.end());
}
} // namespace common
