/*
 * Checks the shared runtime environment: the folders it derives from HOME and the XDG variables,
 * the user's own folders, version texts, host type and the configuration file stored under its
 * data folder. The fixture points the variables into a temporary folder and then calls
 * locateCompanyFolders(); a test that changes a variable or user-dirs.dirs has to call it again
 * before asking for a folder. LogRecorder collects the messages, which are compared as text. The
 * tests at the end, for file extensions and e-mail addresses, need none of this state.
 */
#include <VxCommon/Configuration.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/StringValidator.h>
#include <VxCommon/WellKnownFileExtension.h>

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include "LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

// Inside the namespace, its names win over the framework's of the same name.
namespace common
{

namespace
{
// Counts the events and ignores their content, so a test can tell one notification from several
// and from none.
struct ChangeCounter : public Observer<RuntimeEnvironment::ChangedEvent>
{
    observer::ObserveResult observe (const RuntimeEnvironment::ChangedEvent&) override
    {
        ++count;
        return {};
    }
    int count = 0;
};

/** Sets an environment variable for the test and puts the former value back. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const juce::String& value) : name_ (name)
    {
        // The old value is copied before setenv() is called, since the pointer from getenv() may
        // no longer be valid afterwards.
        if (const char* old = std::getenv (name))
            old_ = juce::String (juce::CharPointer_UTF8 (old)), hadValue_ = true;
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironmentVariable()
    {
        // A variable that was set but empty is put back as empty, and one that did not exist is
        // removed; old_ alone could not tell the two apart.
        if (hadValue_)
            ::setenv (name_, old_.toRawUTF8(), 1);
        else
            ::unsetenv (name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    juce::String old_;
    bool hadValue_ = false;
};

int modeOf (const juce::File& folder)
{
    // Zeroed first, so that a failed stat() gives mode 0, which none of the tests expects, instead
    // of a random number.
    struct stat info {};
    ::stat (folder.getFullPathName().toRawUTF8(), &info);
    // The mask keeps the nine permission bits and drops the file type, so a private folder gives
    // exactly 0700.
    return (int) (info.st_mode & 0777);
}

/** Points HOME and the XDG folders at a temporary folder and gives the environment a fresh
    state; everything is put back afterwards, as the environment lives for the whole run. */
class RuntimeEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variables are held in optionals so that TearDown can restore them at a chosen
        // moment, before the folders are located again, and not only when the fixture is
        // destroyed.
        home_.emplace ("HOME", temp_.getChildFile ("home").getFullPathName());
        dataHome_.emplace ("XDG_DATA_HOME", temp_.getChildFile ("data").getFullPathName());
        configHome_.emplace ("XDG_CONFIG_HOME", temp_.getChildFile ("config").getFullPathName());

        // The current values are read before the calls below overwrite them.
        saved_.name = env().getApplicationName();
        saved_.version = env().getVersion();
        saved_.suffix = env().getVersionSuffix();
        saved_.presets = env().getPresetsDirectoryPath();
        saved_.impulses = env().getImpulsesDirectoryPath();
        saved_.backups = env().getBackupDirectoryPath();
        // Three empty paths mean that the user has chosen nothing. The single setters refuse an
        // empty path, so this call is the way to get back to that state.
        env().setUserDirectoryPaths ({}, {}, {});
        env().setApplicationName ("Orrinet");
        env().setVersion (VersionNumber (5, 1, 2));
        env().setVersionSuffix ({});
        // Comes after the variables are redirected, so that the company folders lie in the
        // temporary folder and not in the real home.
        env().locateCompanyFolders();
    }

    void TearDown() override
    {
        env().setApplicationName (saved_.name);
        env().setVersion (saved_.version);
        env().setVersionSuffix (saved_.suffix);
        env().setUserDirectoryPaths (saved_.presets, saved_.impulses, saved_.backups);
        // The variables go back before the folders are located again; the other way round the
        // environment would keep paths into a temporary folder for the tests that follow.
        configHome_.reset();
        dataHome_.reset();
        home_.reset();
        env().locateCompanyFolders();
    }

    static RuntimeEnvironment& env() { return RuntimeEnvironment::instance(); }

    testsupport::TempFolder temp_;
    std::optional<ScopedEnvironmentVariable> home_, dataHome_, configHome_;

    struct
    {
        juce::String name, suffix, presets, impulses, backups;
        VersionNumber version;
    } saved_;
};
} // namespace

TEST_F (RuntimeEnvironmentTest, FoldersFollowXdgAndAreCreatedPrivate)
{
    // The company folders are texts with a slash at the end, unlike the File objects of the calls
    // below.
    EXPECT_EQ (env().getCompanyDataFolder(), temp_.getChildFile ("data/Velarune").getFullPathName() + "/");
    EXPECT_EQ (env().getCompanyDocumentsFolder(), temp_.getChildFile ("home/Documents/Velarune").getFullPathName() + "/");

    const auto appData = env().getApplicationDataDirectory();
    EXPECT_EQ (appData, temp_.getChildFile ("data/Velarune/Orrinet"));
    EXPECT_TRUE (appData.isDirectory());
    EXPECT_EQ (modeOf (appData), 0700);
    // The parent was created along the way and must be as private as the folder that was asked
    // for.
    EXPECT_EQ (modeOf (appData.getParentDirectory()), 0700);

    const auto firmware = env().getApplicationDataSubDirectory ("Firmware");
    EXPECT_EQ (firmware, appData.getChildFile ("Firmware"));
    EXPECT_TRUE (firmware.isDirectory());

    const auto cabinets = env().getVelaruneDataSubDirectory ("Cabinets");
    EXPECT_EQ (cabinets, temp_.getChildFile ("data/Velarune/Cabinets"));
    EXPECT_EQ (modeOf (cabinets), 0700);

    // a folder that already exists keeps its mode
    const auto shared = temp_.getChildFile ("shared");
    // The mode is set explicitly afterwards, because the one createDirectory() gives depends on
    // the umask of the run.
    ASSERT_TRUE (shared.createDirectory());
    ::chmod (shared.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (env().createDirIfNotExist (shared.getFullPathName()), shared);
    EXPECT_EQ (modeOf (shared), 0755);
}

TEST_F (RuntimeEnvironmentTest, XdgFallbacksAndDocumentsFromUserDirs)
{
    {
        // The XDG rules accept only absolute paths, so a relative value counts as if there were
        // none and the default under HOME applies.
        ScopedEnvironmentVariable relative ("XDG_DATA_HOME", "relative/path");
        env().locateCompanyFolders();
        EXPECT_EQ (env().getCompanyDataFolder(), temp_.getChildFile ("home/.local/share/Velarune").getFullPathName() + "/");
    }
    {
        // The variable is set to an empty text here, not removed; that too selects the default.
        ScopedEnvironmentVariable unset ("XDG_DATA_HOME", "");
        env().locateCompanyFolders();
        EXPECT_EQ (env().getCompanyDataFolder(), temp_.getChildFile ("home/.local/share/Velarune").getFullPathName() + "/");
    }

    // The file is looked for in XDG_CONFIG_HOME. The comment and the desktop line must be passed
    // over, and $HOME in the value stands for the redirected home folder, so the documents end up
    // under home/Docs.
    temp_.writeFile ("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    env().locateCompanyFolders();
    EXPECT_EQ (env().getCompanyDocumentsFolder(), temp_.getChildFile ("home/Docs/Velarune").getFullPathName() + "/");
}

/** A named pipe in the place of user-dirs.dirs is not opened (the start would wait on it for
    ever): the documents are in ~/Documents, as without the file. */
TEST_F (RuntimeEnvironmentTest, ANamedPipeForUserDirsIsNotOpenedAndTheDocumentsAreInTheHomeFolder)
{
    const testsupport::NamedPipe pipe (temp_.getChildFile ("config/user-dirs.dirs"));
    env().locateCompanyFolders();
    EXPECT_EQ (env().getCompanyDocumentsFolder(), temp_.getChildFile ("home/Documents/Velarune").getFullPathName() + "/");
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
}

TEST_F (RuntimeEnvironmentTest, CreateDirIfNotExistHandlesFilesAndFailures)
{
    LogRecorder log;
    const auto file = temp_.writeFile ("plain.txt", "data");
    // A file in the place of the folder gives an empty File, and its content stays untouched.
    EXPECT_EQ (env().createDirIfNotExist (file.getFullPathName()), juce::File());
    EXPECT_EQ (file.loadFileAsString(), "data");
    ASSERT_EQ (log.errors.size(), 1u);
    // The function name and the number after the @ are part of the text compared here and in the
    // other log checks, so a change to either in a message has to be made here too.
    EXPECT_EQ (log.errors[0], "createDirIfNotExist@123: " + file.getFullPathName() + " is a file !!!");

    const auto below = file.getChildFile ("sub");
    // When creation fails the path is returned although no folder is there, unlike in the case
    // above; the log entry is what shows the failure.
    EXPECT_EQ (env().createDirIfNotExist (below.getFullPathName()), below);
    ASSERT_EQ (log.errors.size(), 2u);
    EXPECT_TRUE (log.errors[1].startsWith ("createDirIfNotExist@129: Fail to create " + below.getFullPathName() + " directory:"));
    // The message must be longer than its fixed part, which means a reason follows the colon. The
    // reason itself is not compared, as its wording is the system's.
    EXPECT_GT (log.errors[1].length(), (int) juce::String ("createDirIfNotExist@129: Fail to create " + below.getFullPathName() + " directory:").length());

    // an application-data "folder" that is a file gives no sub-folder anywhere else
    temp_.writeFile ("data/Velarune/Blocked", "not a folder");
    env().setApplicationName ("Blocked");
    EXPECT_EQ (env().getApplicationDataSubDirectory ("Firmware"), juce::File());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Firmware").exists());
    env().setApplicationName ("Orrinet");
    // Drops whatever the blocked folder logged, so that the count of 2 at the end shows that
    // creating the nested folders logged nothing.
    log.errors.resize (2);

    const auto deep = temp_.getChildFile ("a/b/c");
    EXPECT_EQ (env().createDirIfNotExist (deep.getFullPathName()), deep);
    EXPECT_TRUE (deep.isDirectory());
    EXPECT_EQ (log.errors.size(), 2u);
}

TEST_F (RuntimeEnvironmentTest, UserFoldersFallBackAndNotifyOnChange)
{
    LogRecorder log;
    ChangeCounter changes;
    // The subject belongs to the shared environment and outlives this local observer, hence the
    // unregisterObserver() at the end of the test.
    env().getChangedSubject().registerObserver (&changes);

    // Holds pointers to the getter and the setter, so that the three user folders go through the
    // same checks and differ only in name and messages.
    struct Case
    {
        juce::File (RuntimeEnvironment::*get)() const;
        void (RuntimeEnvironment::*set) (const juce::String&);
        const char* defaultName;
        const char* getterError;
        const char* setterError;
    };
    const Case cases[] = {
        { &RuntimeEnvironment::getPresetsDirectory, &RuntimeEnvironment::setPresetsDirectoryPath, "Presets",
          "getPresetsDirectory@176: invalid preset Directory", "setPresetsDirectoryPath@320: invalid preset Directory" },
        { &RuntimeEnvironment::getImpulsesDirectory, &RuntimeEnvironment::setImpulsesDirectoryPath, "Impulses",
          "getImpulsesDirectory@163: invalid impulse Directory", "setImpulsesDirectoryPath@308: invalid impulse Directory" },
        { &RuntimeEnvironment::getBackupDirectory, &RuntimeEnvironment::setBackupDirectoryPath, "Backups",
          "getBackupDirectory@183: invalid backup Directory", "setBackupDirectoryPath@213: invalid backup Directory" },
    };

    for (const auto& c : cases)
    {
        // Log and counter start afresh for each folder, since the checks below expect exact
        // numbers.
        log.errors.clear();
        changes.count = 0;

        // unset: logged at every call, default under the documents root, created
        const auto fallback = (env().*c.get)();
        EXPECT_EQ (fallback, temp_.getChildFile ("home/Documents/Velarune").getChildFile (c.defaultName));
        EXPECT_TRUE (fallback.isDirectory());
        (env().*c.get)();
        // Two calls give two entries: the fallback is not stored as the chosen folder, so the next
        // call finds none either.
        EXPECT_EQ (log.errors, (std::vector<juce::String> { c.getterError, c.getterError }));

        const auto chosen = temp_.getChildFile ("chosen").getChildFile (c.defaultName);
        (env().*c.set) (chosen.getFullPathName());
        EXPECT_EQ (changes.count, 1);
        EXPECT_FALSE (chosen.exists()) << "created only when asked for";
        (env().*c.set) (chosen.getFullPathName());
        EXPECT_EQ (changes.count, 1) << "the same path changes nothing";

        log.errors.clear();
        (env().*c.set) ({});
        // An empty path is refused with a log entry and without an event, and the earlier choice
        // stays. The getter then returns that folder and creates it, which the setter had left
        // undone.
        EXPECT_EQ (log.errors, std::vector<juce::String> { c.setterError });
        EXPECT_EQ (changes.count, 1);
        EXPECT_EQ ((env().*c.get)(), chosen);
        EXPECT_TRUE (chosen.isDirectory());
    }

    changes.count = 0;
    env().setUserDirectoryPaths ("/p", "/i", "/b");
    // Three paths changed in one call give one event, not three.
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (env().getImpulsesDirectoryPath(), "/i");
    env().getChangedSubject().unregisterObserver (&changes);
}

TEST_F (RuntimeEnvironmentTest, VersionTextsAndPlatform)
{
    EXPECT_EQ (env().getFullVersion(), "5.1.2");
    env().setVersionSuffix ("beta 3");
    EXPECT_EQ (env().getFullVersion(), "5.1.2 beta 3");

    EXPECT_EQ (env().getPlatformKind(), RuntimeEnvironment::platformLinux);
    EXPECT_EQ (env().getPlatformKindName(), "Linux");
    // The numbers 0 and 6 lie just outside the known range of 1 to 5 and must give a name all the
    // same.
    const std::pair<int, const char*> names[] = { { 1, "Win32" }, { 2, "Win64" }, { 3, "MacOSX" }, { 4, "iOS" },
                                                  { 5, "Linux" }, { 0, "Undefined" }, { 6, "Undefined" } };
    for (const auto& [kind, name] : names)
        EXPECT_EQ (RuntimeEnvironment::getPlatformKindName (kind), name);

    // "Feb 12 2020 13:47:03"
    const auto built = env().getBuildDateAndTimeString();
    // The date takes 11 characters, the space 1 and the time 8, which makes 20. A question mark
    // also matches a space, so a one-digit day padded as in "Feb  2 2020" fits as well.
    EXPECT_EQ (built.length(), 20);
    EXPECT_TRUE (built.matchesWildcard ("??? ?? ???? ??:??:??", false)) << built;

    EXPECT_TRUE (env().getKnowledgeBasePage().endsWith ("/knowledgebase.php?")) << "the page, with no query";
    EXPECT_TRUE (env().getTicketPage().endsWith ("/index.php?a=add"));
    EXPECT_TRUE (env().getPasswordResetPage().endsWith ("/mot-de-passe-oublie"));
    EXPECT_TRUE (env().getKnowledgeBasePage().startsWith ("https://"));
    EXPECT_FALSE (env().isDeveloperMode());
}

TEST_F (RuntimeEnvironmentTest, HostTypeFollowsTheFakeHostTypeFlag)
{
    EXPECT_EQ (env().getHostType(), RuntimeEnvironment::desktopHost);

    // Upper and lower case make no difference, as "TABLET" and "tablet" both give 2. A value that
    // is not recognised, such as "tv", gives the same result as an empty one.
    const std::pair<const char*, int> cases[] = { { "TABLET", 2 }, { "tablet", 2 }, { "Phone", 3 }, { "tv", 1 }, { "", 1 } };
    for (const auto& [value, expected] : cases)
    {
        FileBasedFeatureFlagChecker flags;
        ASSERT_TRUE (flags.load (temp_.writeFile ("flags.features", juce::String ("<features><feature name=\"FakeHostType\">") + value
                                                                        + "</feature></features>")));
        // The locator gets the address of a local object, so the service has to be unregistered
        // before the end of this pass, when flags is destroyed.
        ServiceLocator::instance().registerServiceInstance<FeatureFlagChecker> ("common::FeatureFlagChecker", &flags, false);
        EXPECT_EQ (env().getHostType(), expected) << value;
        ServiceLocator::instance().unregisterService ("common::FeatureFlagChecker");
    }
}

TEST_F (RuntimeEnvironmentTest, AppConfigInTemporaryXdgFoldersRoundTripsAndRefusesNewerVersions)
{
    const auto file = env().getApplicationDataDirectory().getChildFile ("app.config");
    {
        // Each step has its own ConfigurationFile in its own block, so the second can know the
        // value only from the file on disk.
        ConfigurationFile config ("remote");
        config.load (file);
        config.getSection ("PostInstaller").getElement ("version").addTextElement ("5.1.2");
        ASSERT_TRUE (config.save());
    }
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file, temp_.getChildFile ("data/Velarune/Orrinet/app.config"));
    const auto written = file.loadFileAsString();

    {
        ConfigurationFile config ("remote");
        config.load (file);
        EXPECT_EQ (config.getSection ("PostInstaller").getValue<juce::String> ("version", {}), "5.1.2");
        ASSERT_TRUE (config.save());
        // Saving what was just loaded must reproduce the same text, so that repeated starts do not
        // alter the file.
        EXPECT_EQ (file.loadFileAsString(), written);
    }

    // The file was saved while the environment was at 5.1.2. Going back to 5.1.1 makes it newer
    // than the program, and load() must then leave the configuration without its sections and log
    // a warning.
    env().setVersion (VersionNumber (5, 1, 1));
    // Created only now, so that it holds the warning of the refused load and nothing from the
    // steps before.
    LogRecorder log;
    ConfigurationFile config ("remote");
    config.load (file);
    EXPECT_FALSE (config.hasSection ("PostInstaller"));
    EXPECT_EQ (log.warnings,
               std::vector<juce::String> { "fromXml@117: The configuration has been saved using a greater version number (5.1.2 > 5.1.1)" });
}

TEST (WellKnownFileExtension, FormsOfTheExtension)
{
    // The table gives the bare extension; the form with a dot and the wildcard are derived from it
    // in the loop, for example "kfu", ".kfu" and "*.kfu".
    const std::pair<const vx::WellKnownFileExtension*, const char*> cases[] = {
        { &vx::public_file_extension::DravonBackup, "vxtb" },
        { &vx::public_file_extension::CipheredFirmwarePackage, "vxfc" },
        { &vx::private_file_extension::FirmwarePackage, "vxf" },
        { &vx::private_file_extension::FirmwareKFU, "kfu" },
    };
    for (const auto& [extension, text] : cases)
    {
        EXPECT_EQ (extension->getExtension(), text);
        EXPECT_EQ (extension->getDottedExtension(), juce::String (".") + text);
        EXPECT_EQ (extension->getWildcard(), juce::String ("*.") + text);
    }
}

TEST (StringValidator, EmailAddresses)
{
    // The accepted and refused texts mark the limits in pairs: the last part of the domain needs
    // two letters, so ".cd" passes and ".c" does not; a space is allowed inside a quoted name but
    // not in a plain one; the domain needs a dot. The space at the end of one address shows that
    // the whole text must match, not just a part of it.
    const std::pair<const char*, bool> cases[] = {
        { "first.last@example.co", true },
        { "a@b.cd", true },
        { "\"quoted name\"@example.com", true },
        { "user@mail.example.org", true },
        { "first.last@example.c", false },
        { "first last@example.com", false },
        { "user@localhost", false },
        { "user.@example.com", false },
        { "@example.com", false },
        { "user@@example.com", false },
        { "user@example.com ", false },
        { "", false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (StringValidator::isValidEmailAddress (text), valid) << text;

    // far longer than any address: refused at once rather than matched
    EXPECT_FALSE (StringValidator::isValidEmailAddress (juce::String::repeatedString ("a", 200000) + "@example.com"));
    // The quoted form is tried at the same length, because a quoted name follows different rules
    // from a plain one, and refusing one quickly says nothing about the other.
    EXPECT_FALSE (StringValidator::isValidEmailAddress ("\"" + juce::String::repeatedString ("a", 200000) + "\"@example.com"));
}
} // namespace common
