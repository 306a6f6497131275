#include "LogCapture.h"
#include "MemoryCredentialStore.h"

#include <VxCommon/Scramblers.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/LoginManager.h>
#include <VxEcosystem/Preferences.h>
#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace ecosystem;
using ecosystem::testing::LogCapture;
using ecosystem::testing::MemoryCredentialStore;

namespace
{
/** Signs in with what is remembered, and counts the dialogs it would have shown instead. */
struct CountingLoginManager : LoginManager
{
    LoginInfosResult inputLoginInfos() override
    {
        ++dialogs;
        return {};
    }
    void errorCallback (const UserSession::LoginResult&) override {}

    /** The login a start with the current preferences signs in as by itself (offline: no
        request leaves this computer); empty when it shows the sign-in page instead. */
    static juce::String signsInByItselfAs()
    {
        auto api = std::make_unique<LegacyAPI>();
        api->setBaseURI (common::URIInfo ("http://127.0.0.1:9/ws/"));
        UserSession session (std::move (api));
        CountingLoginManager manager;
        return manager.autoLogin (session) && manager.dialogs == 0 ? session.getLogin() : juce::String();
    }

    int dialogs = 0;
};

/** Collects what common::UserFileProblems tells, from a clean start. */
struct ToldProblems
{
    ToldProblems() { newRun(); }
    ~ToldProblems() { common::UserFileProblems::instance().reset(); }

    /** A new run of the program: nothing told yet. */
    void newRun()
    {
        common::UserFileProblems::instance().reset();
        told.clear();
        common::UserFileProblems::instance().setTeller ([this] (const auto& some) { told.insert (told.end(), some.begin(), some.end()); });
    }

    std::vector<common::UserFileProblems::Problem> told;
};

/** Bytes no run of the program wrote: the header of its scrambler, then no XML. */
constexpr char garbage[] = "\x01\x00garbage that is no XML";

int modeOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return (int) (info.st_mode & 0777);
}

class PreferencesTest : public ::testing::Test
{
protected:
    void TearDown() override { Preferences::deleteInstance(); }

    Preferences::Locations locations() const
    {
        return { temp.getChildFile ("Velarune/Licenses"), temp.getChildFile ("Velarune/Orrinet") };
    }

    std::unique_ptr<Preferences> make (std::shared_ptr<CredentialStore> store = nullptr) const
    {
        return std::make_unique<Preferences> (locations(), std::move (store));
    }

    juce::File file() const { return locations().licensesFolder.getChildFile ("userinfo.dat"); }

    /** The file's plain text, deciphered with this computer's key. */
    juce::String plainText() const
    {
        juce::MemoryBlock data;
        file().loadFileAsData (data);
        const auto plain = common::LocalCipherer().decipher (data);
        return juce::String::fromUTF8 (static_cast<const char*> (plain.getData()), (int) strnlen (static_cast<const char*> (plain.getData()), plain.getSize()));
    }

    static void remember (Preferences& preferences, const juce::String& login, const Password& password)
    {
        preferences.rememberMe.set (true);
        preferences.rememberedLogin.set (login);
        preferences.rememberedPassword.set (password);
    }

    /** A login remembered with its password in a store: the secret kept there and the
        file's bytes. */
    struct Remembered
    {
        std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
        juce::String secret;
        juce::MemoryBlock file;
    };
    Remembered rememberInAStore() const
    {
        Remembered remembered;
        {
            const auto preferences = make (remembered.store);
            remember (*preferences, "me@example.com", password);
        }
        remembered.secret = remembered.store->secret;
        EXPECT_TRUE (remembered.secret.contains (password.getMD5Form()));
        EXPECT_TRUE (file().loadFileAsData (remembered.file));
        return remembered;
    }

    using Infos = LoginManager::LoginInfosResult;

    /** What a user may do in a run. */
    struct Change
    {
        const char* what;
        std::function<void (Preferences&)> make;
    };
    /** What chooses nothing about the login remembered before. */
    static std::vector<Change> changesThatChooseNoLogin()
    {
        return {
            { "guest", [] (Preferences&) { LoginManager::savePreferences (Infos { 2, {}, {}, false }); } },
            { "a preference", [] (Preferences& p) { p.userIRsFolder.set ("/home/me/IRs"); } },
            { "remember off", [] (Preferences& p) { p.rememberMe.set (false); } },
        };
    }
    /** The user's own sign-ins as another account: without "remember me", then with it. */
    std::vector<Change> signIns() const
    {
        return {
            { "a sign-in not remembered", [this] (Preferences&) { LoginManager::savePreferences (Infos { 1, "other@example.com", other, false }); } },
            { "a sign-in remembered", [this] (Preferences&) { LoginManager::savePreferences (Infos { 1, "other@example.com", other, true }); } },
        };
    }
    std::vector<Change> changesOfARun() const
    {
        auto changes = changesThatChooseNoLogin();
        for (const auto& signIn : signIns())
            changes.push_back (signIn);
        return changes;
    }
    testsupport::TempFolder temp;
    const Password password = Password::fromForms ("0123456789abcdef0123456789abcdef", "fedcba9876543210");
    const Password other = Password::fromForms ("ffffeeeeddddccccbbbbaaaa99998888", "0011223344556677");
};
} // namespace

TEST_F (PreferencesTest, WithoutAFileTheDefaultsHoldAndNothingIsWritten)
{
    const auto preferences = make();
    EXPECT_FALSE (preferences->rememberMe.get());
    EXPECT_TRUE (preferences->rememberMe.isDefined());
    EXPECT_TRUE (preferences->userIRsFolder.get().isEmpty());
    EXPECT_TRUE (preferences->userIRsFolder.isDefined());
    EXPECT_FALSE (preferences->rememberedLogin.isDefined());
    EXPECT_FALSE (preferences->rememberedPassword.isDefined());
    EXPECT_FALSE (file().exists());
}

TEST_F (PreferencesTest, WrittenFileReadsBackAndIsPrivate)
{
    {
        const auto preferences = make();
        remember (*preferences, "me@example.com", password);
        preferences->userIRsFolder.set ("/home/me/IRs");
    }

    ASSERT_TRUE (file().existsAsFile());
    EXPECT_EQ (modeOf (file()), 0600);
    EXPECT_EQ (modeOf (file().getParentDirectory()), 0700);
    EXPECT_TRUE (locations().licensesFolder.findChildFiles (juce::File::findFiles, false).size() == 1); // no temporary left

    const auto text = plainText();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("name=\"rememberedPassword\" type=\"Password\" defined=\"1\"")) << text;
    EXPECT_TRUE (text.contains ("&lt;sequence size=&quot;2&quot;&gt;&lt;value&gt;0123456789abcdef0123456789abcdef&lt;/value&gt;")) << text;
    EXPECT_FALSE (file().loadFileAsString().contains ("me@example.com")); // scrambled on disk

    const auto reread = make();
    EXPECT_TRUE (reread->rememberMe.get());
    EXPECT_EQ (reread->rememberedLogin.get(), "me@example.com");
    EXPECT_TRUE (reread->rememberedPassword.isDefined());
    EXPECT_EQ (reread->rememberedPassword.get().getMD5Form(), password.getMD5Form());
    EXPECT_EQ (reread->rememberedPassword.get().getRSAForm(), password.getRSAForm());
    EXPECT_EQ (reread->userIRsFolder.get(), "/home/me/IRs");
}

TEST_F (PreferencesTest, EveryChangeRewritesTheWholeFile)
{
    const auto preferences = make();
    remember (*preferences, "me@example.com", password);
    file().deleteFile();
    preferences->rememberMe.set (true);
    const auto text = plainText();
    EXPECT_TRUE (text.contains ("me@example.com"));
    EXPECT_TRUE (text.contains (password.getMD5Form()));
    EXPECT_TRUE (text.contains ("userIRsFolder"));
}

TEST_F (PreferencesTest, RememberOffStoresNoPasswordForm)
{
    auto store = std::make_shared<MemoryCredentialStore>();
    for (const auto& credentialStore : { std::shared_ptr<MemoryCredentialStore> {}, store })
    {
        SCOPED_TRACE (credentialStore != nullptr ? "secret service" : "file only");
        file().deleteFile();
        Preferences::setInstance (make (credentialStore));
        auto& preferences = Preferences::getInstance();
        remember (preferences, "me@example.com", password);
        preferences.rememberMe.set (false);
        preferences.forgetPassword();

        EXPECT_FALSE (preferences.rememberMe.get());
        EXPECT_FALSE (preferences.rememberedPassword.isDefined());
        EXPECT_EQ (preferences.rememberedLogin.get(), "me@example.com");
        EXPECT_FALSE (plainText().contains (password.getMD5Form()));
        EXPECT_FALSE (plainText().contains (password.getRSAForm()));
        EXPECT_TRUE (store->secret.isEmpty());

        Preferences::setInstance (make (credentialStore));
        EXPECT_FALSE (Preferences::getInstance().rememberedPassword.isDefined());
    }
}

TEST_F (PreferencesTest, SecretServiceKeepsThePasswordFormsOutOfTheFile)
{
    auto store = std::make_shared<MemoryCredentialStore>();
    {
        const auto preferences = make (store);
        remember (*preferences, "me@example.com", password);
    }
    EXPECT_FALSE (plainText().contains (password.getMD5Form()));
    EXPECT_TRUE (plainText().contains ("name=\"rememberedPassword\" type=\"Password\" defined=\"0\"")) << plainText();
    EXPECT_TRUE (store->secret.contains (password.getMD5Form()));

    const auto reread = make (store);
    EXPECT_TRUE (reread->rememberedPassword.isDefined());
    EXPECT_EQ (reread->rememberedPassword.get().getRSAForm(), password.getRSAForm());

    // An older file that holds the forms loads, and the forms move to the Secret Service.
    store->secret.clear();
    ASSERT_TRUE (file().deleteFile()); // written by runs that never had the Secret Service
    {
        const auto fileOnly = make();
        remember (*fileOnly, "me@example.com", password); // the file holds the forms
    }
    ASSERT_TRUE (plainText().contains (password.getMD5Form()));
    const auto migrated = make (store);
    EXPECT_EQ (migrated->rememberedPassword.get().getMD5Form(), password.getMD5Form());
    EXPECT_TRUE (store->secret.contains (password.getMD5Form()));
    EXPECT_FALSE (plainText().contains (password.getMD5Form()));

    // When the Secret Service refuses, the file keeps the forms.
    store->works = false;
    migrated->rememberMe.set (true);
    EXPECT_TRUE (plainText().contains (password.getMD5Form()));
}

TEST_F (PreferencesTest, OldPreferencesFileIsMigratedOnce)
{
    const juce::String oldText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<properties>"
                                "<property name=\"rememberMe\" type=\"bool\" defined=\"1\">1</property>"
                                "<property name=\"rememberedLogin\" type=\"vx::String\" defined=\"1\">old@example.com</property>"
                                "</properties>");
    const auto oldFile = locations().applicationDataFolder.getChildFile ("preferences.xml");
    ASSERT_TRUE (oldFile.create());
    ASSERT_TRUE (oldFile.replaceWithData (oldText.toRawUTF8(), oldText.getNumBytesAsUTF8()));

    LogCapture log;
    const auto preferences = make();
    EXPECT_TRUE (preferences->rememberMe.get());
    EXPECT_EQ (preferences->rememberedLogin.get(), "old@example.com");
    EXPECT_FALSE (oldFile.exists());
    ASSERT_TRUE (file().existsAsFile());
    EXPECT_EQ (modeOf (file()), 0600);
    EXPECT_EQ (plainText(), oldText);
    EXPECT_TRUE (log.contains ("User login information migrated"));

    // With both files, only "userinfo.dat" is read and the old file stays.
    const auto otherText = oldText.replace ("old@", "other@");
    ASSERT_TRUE (oldFile.replaceWithData (otherText.toRawUTF8(), otherText.getNumBytesAsUTF8()));
    const auto again = make();
    EXPECT_EQ (again->rememberedLogin.get(), "old@example.com");
    EXPECT_TRUE (oldFile.exists());
}

/** A file that was read but cannot be used (damaged, cut short, empty, written on another
    computer, or with another home folder) gives the defaults, and the user is told once. The
    first change writes a new one, the old kept beside it, whole. */
TEST_F (PreferencesTest, ADamagedFileIsToldOnceAndKeptAsideWhenANewOneIsWritten)
{
    {
        const auto preferences = make();
        remember (*preferences, "me@example.com", password);
    }
    juce::MemoryBlock whole;
    ASSERT_TRUE (file().loadFileAsData (whole));

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Case cases[] = {
        { "empty", {} },
        { "one byte", juce::MemoryBlock ("\x01", 1) },
        { "the header alone", juce::MemoryBlock ("\x01\x00", 2) },
        { "garbage", juce::MemoryBlock (garbage, sizeof (garbage) - 1) },
        { "cut short", juce::MemoryBlock (whole.getData(), whole.getSize() / 2) },
        { "another computer's", common::LocalCipherer ("another computer").cipher (juce::MemoryBlock ("<properties/>", 14)) },
    };
    ToldProblems problems;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        problems.newRun();
        ASSERT_TRUE (locations().licensesFolder.deleteRecursively());
        ASSERT_TRUE (locations().licensesFolder.createDirectory());
        // An empty block would delete the file.
        ASSERT_TRUE (c.data.isEmpty() ? file().create().wasOk() : file().replaceWithData (c.data.getData(), c.data.getSize()));
        const auto preferences = make();
        EXPECT_FALSE (preferences->rememberMe.get());
        EXPECT_FALSE (preferences->rememberedLogin.isDefined());
        ASSERT_EQ (problems.told.size(), 1u);
        EXPECT_EQ (problems.told[0].access, common::UserFileProblems::Access::damaged);
        EXPECT_EQ (problems.told[0].file, file());
        const auto aside = file().getSiblingFile ("userinfo.dat.damaged");
        EXPECT_TRUE (problems.told[0].reason.contains (aside.getFileName())) << problems.told[0].reason;

        preferences->userIRsFolder.set ("/home/me/IRs");
        preferences->rememberMe.set (false);
        EXPECT_TRUE (plainText().startsWith ("<?xml")) << "a new file";
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (kept, c.data) << "the damaged one, whole";
        EXPECT_EQ (problems.told.size(), 1u) << "once";
    }

    // A second damaged file does not take the place of the first one kept.
    problems.newRun();
    const auto first = file().getSiblingFile ("userinfo.dat.damaged");
    ASSERT_TRUE (file().replaceWithData (garbage, sizeof (garbage) - 1));
    make()->rememberMe.set (false);
    juce::MemoryBlock stillFirst;
    EXPECT_TRUE (first.loadFileAsData (stillFirst));
    EXPECT_EQ (stillFirst, cases[std::size (cases) - 1].data);
    EXPECT_EQ (locations().licensesFolder.findChildFiles (juce::File::findFiles, false, "*damaged*").size(), 2);
    ASSERT_EQ (problems.told.size(), 1u);
    EXPECT_TRUE (problems.told[0].reason.contains ("userinfo.dat.damaged2")) << problems.told[0].reason;
}

/** A remembered login left to root by a start through sudo (a file closed to this user stands
    for it: root reads any file) is not replaced by the next change: what it holds would be
    lost. The user is told once, naming it and why; a folder the file cannot be written in is
    told when a change is to be written. */
TEST_F (PreferencesTest, AFileThatCannotBeReadIsNotReplacedAndAFailedWriteIsTold)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and writes any file";
    auto& problems = common::UserFileProblems::instance();
    problems.reset();
    std::vector<common::UserFileProblems::Problem> told;
    problems.setTeller ([&told] (const auto& some) { told.insert (told.end(), some.begin(), some.end()); });

    {
        const auto preferences = make();
        remember (*preferences, "me@example.com", password);
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (file().loadFileAsData (before));
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0), 0);
    {
        const auto preferences = make();
        EXPECT_FALSE (preferences->rememberedLogin.isDefined());
        preferences->rememberedLogin.set ("other@example.com");
        preferences->rememberMe.set (false);
    }
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock after;
    EXPECT_TRUE (file().loadFileAsData (after));
    EXPECT_EQ (after, before) << "the remembered login stays";
    EXPECT_EQ (make()->rememberedLogin.get(), "me@example.com");
    ASSERT_EQ (told.size(), 1u) << "once";
    EXPECT_EQ (told[0].file, file());
    EXPECT_EQ (told[0].access, common::UserFileProblems::Access::read);
    EXPECT_EQ (told[0].reason, "Permission denied");

    // Another run, with no file and a folder above it that is closed to writing (the file's
    // own folder would be opened again, being this user's).
    problems.reset();
    problems.setTeller ([&told] (const auto& some) { told.insert (told.end(), some.begin(), some.end()); });
    ASSERT_TRUE (locations().licensesFolder.deleteRecursively());
    const auto folder = locations().licensesFolder.getParentDirectory();
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);
    {
        const auto preferences = make();
        preferences->rememberedLogin.set ("other@example.com");
        preferences->rememberMe.set (false);
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    ASSERT_EQ (told.size(), 2u) << "once";
    EXPECT_EQ (told[1].access, common::UserFileProblems::Access::write);
    EXPECT_EQ (told[1].reason, "Permission denied in the folder " + folder.getFullPathName());
    problems.reset();
}

/** A named pipe where the remembered login is read from, "userinfo.dat" or the older
    "preferences.xml": never opened (the start would wait on it for ever). The one at
    "userinfo.dat" is told as a file that cannot be read, once, and left as it is by the
    changes of the run; the one at "preferences.xml" is no file to migrate. */
TEST_F (PreferencesTest, ANamedPipeInThePlaceOfEitherFileIsNeverOpened)
{
    ToldProblems problems;
    {
        const testsupport::NamedPipe pipe (file());
        {
            const auto preferences = make();
            EXPECT_FALSE (preferences->rememberedLogin.isDefined());
            remember (*preferences, "me@example.com", password);
        }
        EXPECT_EQ (pipe.getReadersLetGo(), 0);
        EXPECT_TRUE (pipe.isStillThere()) << "not replaced";
        ASSERT_EQ (problems.told.size(), 1u);
        EXPECT_EQ (problems.told[0].file, file());
        EXPECT_EQ (problems.told[0].access, common::UserFileProblems::Access::read);
        EXPECT_EQ (problems.told[0].reason, "it is a named pipe, not a file");
        ASSERT_TRUE (file().deleteFile());
    }

    problems.newRun();
    const testsupport::NamedPipe old (locations().applicationDataFolder.getChildFile (Preferences::oldFileName));
    const auto preferences = make();
    EXPECT_FALSE (preferences->rememberedLogin.isDefined());
    EXPECT_FALSE (file().exists()) << "nothing migrated";
    EXPECT_EQ (old.getReadersLetGo(), 0);
    EXPECT_TRUE (old.isStillThere());
}

/** A remembered login whose password the Secret Service keeps, in a file left to root by a
    start through sudo (a file closed to this user stands for it). A run that cannot read the
    file does not know what it names: none of its changes may remove or replace the password
    kept for it, so the run after the file is given back logs in as before. Only the user's own
    sign-out or forget removes it. */
TEST_F (PreferencesTest, AFileThatCannotBeReadKeepsThePasswordItNamesUntilTheUserSignsOut)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    VxCommonLibrary::use();
    auto& problems = common::UserFileProblems::instance();
    const auto remembered = rememberInAStore();
    const auto& store = remembered.store;
    const auto& secret = remembered.secret;
    const auto& before = remembered.file;
    const auto changes = changesOfARun();
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0), 0);
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        problems.reset();
        Preferences::setInstance (make (store));
        change.make (Preferences::getInstance());
        Preferences::deleteInstance();
        EXPECT_EQ (store->secret, secret);
    }
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock after;
    EXPECT_TRUE (file().loadFileAsData (after));
    EXPECT_EQ (after, before);
    {
        const auto reread = make (store);
        EXPECT_TRUE (reread->rememberMe.get());
        EXPECT_EQ (reread->rememberedLogin.get(), "me@example.com");
        ASSERT_TRUE (reread->rememberedPassword.isDefined()) << "the user need not sign in again";
        EXPECT_EQ (reread->rememberedPassword.get().getMD5Form(), password.getMD5Form());
        EXPECT_EQ (reread->rememberedPassword.get().getRSAForm(), password.getRSAForm());
    }

    // The user's own sign-out or forget, while the file still cannot be read, removes it.
    const Change removals[] = {
        { "sign-out", [] (Preferences&)
          {
              UserSession session (std::make_unique<LegacyAPI>());
              session.setUserStatus (UserSession::LoggedIn);
              LoginManager::logout (session);
          } },
        { "sign-out after a sign-in remembered", [&] (Preferences&)
          {
              LoginManager::savePreferences (Infos { 1, "other@example.com", other, true });
              UserSession session (std::make_unique<LegacyAPI>());
              session.setUserStatus (UserSession::LoggedIn);
              LoginManager::logout (session);
          } },
        { "forget", [] (Preferences& p) { p.forgetPassword(); } },
    };
    for (const auto& removal : removals)
    {
        SCOPED_TRACE (removal.what);
        store->secret = secret;
        ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0), 0);
        problems.reset();
        Preferences::setInstance (make (store));
        removal.make (Preferences::getInstance());
        Preferences::deleteInstance();
        EXPECT_TRUE (store->secret.isEmpty());
        ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0600), 0);
        juce::MemoryBlock kept;
        EXPECT_TRUE (file().loadFileAsData (kept));
        EXPECT_EQ (kept, before) << "the file is still not replaced";
    }
    problems.reset();
}

/** A remembered login whose password the keyring keeps, at a start that cannot ask the keyring
    (no keyring daemon, a keyring left locked, or no session bus at all): that is no "no
    password". As for a file that cannot be read, nothing that holds the login is removed or
    rewritten in that run by what chooses nothing about it (the sign-in page still has the
    e-mail), and the user is told once why; the next start that can ask the keyring signs in
    by itself. A keyring that answers it has none is taken at its word, as before. */
TEST_F (PreferencesTest, AKeyringThatCannotBeAskedLeavesTheRememberedLoginForTheNextStartAndIsToldOnce)
{
    VxCommonLibrary::use();
    const auto remembered = rememberInAStore();
    const auto& store = remembered.store;
    const auto& secret = remembered.secret;
    const auto& before = remembered.file;
    const auto changes = changesThatChooseNoLogin();
    auto unreachable = std::make_shared<MemoryCredentialStore>();
    unreachable->unreachable = "Could not connect: No such file or directory";
    struct Run
    {
        const char* what;
        std::shared_ptr<CredentialStore> store;
        const char* why;
    };
    const Run runs[] = {
        { "a keyring that cannot be asked", unreachable, "Could not connect: No such file or directory" },
        { "no session bus", nullptr, "no session bus" },
    };
    ToldProblems problems;
    for (const auto& run : runs)
    {
        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (run.what) + ", " + change.what);
            problems.newRun();
            Preferences::setInstance (make (run.store));
            auto& preferences = Preferences::getInstance();
            EXPECT_TRUE (preferences.rememberMe.get());
            EXPECT_EQ (preferences.rememberedLogin.get(), "me@example.com") << "the e-mail the sign-in page shows";
            EXPECT_FALSE (preferences.rememberedPassword.isDefined());
            change.make (preferences);
            Preferences::deleteInstance();

            ASSERT_EQ (problems.told.size(), 1u) << "once";
            EXPECT_EQ (problems.told[0].access, common::UserFileProblems::Access::secret);
            EXPECT_EQ (problems.told[0].file, file());
            EXPECT_TRUE (problems.told[0].reason.contains (run.why)) << problems.told[0].reason;
            EXPECT_FALSE (problems.told[0].reason.contains (password.getMD5Form()));
            EXPECT_EQ (store->secret, secret) << "nothing removed from the keyring";
            juce::MemoryBlock after;
            EXPECT_TRUE (file().loadFileAsData (after));
            EXPECT_EQ (after, before) << "the file is not rewritten";
        }
    }

    problems.newRun();
    Preferences::setInstance (make (store));
    EXPECT_EQ (CountingLoginManager::signsInByItselfAs(), "me@example.com") << "the next start with the keyring";
    EXPECT_TRUE (problems.told.empty());

    // The user's own sign-out in such a run is kept: the keyring cannot be told, the file can.
    problems.newRun();
    Preferences::setInstance (make (unreachable));
    LoginManager::savePreferences (Infos { 1, "me@example.com", password, true });
    {
        UserSession session (std::make_unique<LegacyAPI>());
        session.setUserStatus (UserSession::LoggedIn);
        LoginManager::logout (session);
    }
    Preferences::setInstance (make (store));
    EXPECT_FALSE (Preferences::getInstance().rememberMe.get()) << "signed out";
    EXPECT_EQ (CountingLoginManager::signsInByItselfAs(), juce::String());

    // A keyring that answers it keeps no password: the run goes on as without one, and writes.
    LoginManager::savePreferences (Infos { 1, "me@example.com", password, true });
    store->secret.clear();
    problems.newRun();
    Preferences::setInstance (make (store));
    EXPECT_TRUE (Preferences::getInstance().rememberMe.get());
    EXPECT_FALSE (Preferences::getInstance().rememberedPassword.isDefined());
    LoginManager::savePreferences (Infos { 2, {}, {}, false });
    Preferences::deleteInstance();
    EXPECT_TRUE (problems.told.empty());
    EXPECT_FALSE (make (store)->rememberMe.get()) << "rewritten";
}

/** A sign-in the user makes in a run whose keyring cannot be asked is the user's own choice of
    what is remembered, and it is kept: while the keyring cannot take the password forms, the
    file does, scrambled and readable by the user alone. The next start follows the choice,
    with the keyring back or not: by itself as the account signed in with "remember me", with
    the sign-in page after one without, never as the login remembered before. Nothing is told
    but the start's one problem. */
TEST_F (PreferencesTest, ASignInWhileTheKeyringCannotBeAskedIsKeptForTheNextStart)
{
    VxCommonLibrary::use();
    auto unreachable = std::make_shared<MemoryCredentialStore>();
    unreachable->unreachable = "Could not connect: No such file or directory";
    struct Run
    {
        const char* what;
        std::shared_ptr<CredentialStore> store;
    };
    const Run runs[] = { { "a keyring that cannot be asked", unreachable }, { "no session bus", nullptr } };
    ToldProblems problems;
    for (const auto& run : runs)
    {
        for (const bool remember : { true, false })
        {
            for (const bool keyringBack : { true, false })
            {
                SCOPED_TRACE (juce::String (run.what) + (remember ? ", remembered" : ", not remembered")
                              + (keyringBack ? ", the keyring back" : ", the keyring still out"));
                file().deleteFile();
                const auto remembered = rememberInAStore();
                problems.newRun();
                Preferences::setInstance (make (run.store));
                LoginManager::savePreferences (Infos { 1, "other@example.com", other, remember });
                Preferences::deleteInstance();
                EXPECT_EQ (problems.told.size(), 1u) << "the start's own, once";
                EXPECT_EQ (modeOf (file()), 0600);
                const auto onDisk = file().loadFileAsString();
                EXPECT_FALSE (onDisk.contains ("other@example.com") || onDisk.contains (other.getMD5Form()) || onDisk.contains (other.getRSAForm()))
                    << "scrambled";

                problems.newRun();
                Preferences::setInstance (make (keyringBack ? remembered.store : run.store));
                EXPECT_EQ (CountingLoginManager::signsInByItselfAs(), juce::String (remember ? "other@example.com" : ""));
                EXPECT_TRUE (problems.told.empty());
                if (remember && keyringBack)
                {
                    EXPECT_TRUE (remembered.store->secret.contains (other.getMD5Form())) << "moved to the keyring";
                    EXPECT_FALSE (plainText().contains (other.getMD5Form()));
                }
                Preferences::deleteInstance();
            }
        }
    }
}

/** A start that finds "userinfo.dat" damaged (told, kept aside) knows neither the login it
    named nor the password the keyring keeps for it. What the user does there that chooses
    nothing about that login (a preference, going on as guest) leaves the password in the
    keyring. The user's own sign-out, or a sign-in without "remember me", removes it; a sign-in
    remembered replaces it. */
TEST_F (PreferencesTest, ADamagedFileLeavesThePasswordInTheKeyringUntilTheUserChoosesOtherwise)
{
    VxCommonLibrary::use();
    const auto remembered = rememberInAStore();
    const auto& store = remembered.store;
    const auto& secret = remembered.secret;
    ToldProblems problems;
    const auto damagedRun = [&] (const Change& change)
    {
        store->secret = secret;
        ASSERT_TRUE (file().replaceWithData (garbage, sizeof (garbage) - 1));
        problems.newRun();
        Preferences::setInstance (make (store));
        change.make (Preferences::getInstance());
        Preferences::deleteInstance();
        ASSERT_EQ (problems.told.size(), 1u);
        EXPECT_EQ (problems.told[0].access, common::UserFileProblems::Access::damaged);
        EXPECT_TRUE (plainText().startsWith ("<?xml")) << "a new file";
    };
    for (const auto& change : changesThatChooseNoLogin())
    {
        SCOPED_TRACE (change.what);
        damagedRun (change);
        EXPECT_EQ (store->secret, secret);
    }

    const auto signOut = [] (Preferences&)
    {
        UserSession session (std::make_unique<LegacyAPI>());
        session.setUserStatus (UserSession::LoggedIn);
        LoginManager::logout (session);
    };
    const auto signIns = this->signIns();
    const auto& notRemembered = signIns[0];
    const auto& signInRemembered = signIns[1];
    const Change removals[] = {
        { "sign-out", signOut },
        notRemembered,
        { "sign-out after a sign-in remembered", [&] (Preferences& p)
          {
              signInRemembered.make (p);
              signOut (p);
          } },
    };
    for (const auto& removal : removals)
    {
        SCOPED_TRACE (removal.what);
        damagedRun (removal);
        EXPECT_TRUE (store->secret.isEmpty());
    }

    damagedRun (signInRemembered);
    EXPECT_TRUE (store->secret.contains (other.getMD5Form()));
    Preferences::setInstance (make (store));
    EXPECT_EQ (CountingLoginManager::signsInByItselfAs(), "other@example.com");
}

/** The desktop's Secret Service through a session bus that is not there: a failure, with the
    reason, never "no secret"; nothing can be kept there. */
TEST (SecretServiceCredentialStoreTest, ABusThatIsNotThereIsAFailureWithItsReason)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
    const bool had = std::getenv ("DBUS_SESSION_BUS_ADDRESS") != nullptr;
    ::setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    const auto store = CredentialStore::createSecretServiceStore();
    ASSERT_NE (store, nullptr);
    const auto found = store->lookup();
    EXPECT_TRUE (found.secret.isEmpty());
    EXPECT_TRUE (found.failure.isNotEmpty());
    EXPECT_FALSE (store->store ("<sequence/>"));
    store->remove();
    if (had)
        ::setenv ("DBUS_SESSION_BUS_ADDRESS", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
}

TEST (PasswordTextFormTest, WritesAndReadsTheSequence)
{
    using Stringifier = common::PropertyStringifier<Password>;
    EXPECT_EQ (Stringifier::toString (Password()), "<sequence size=\"2\"><value></value><value></value></sequence>");
    EXPECT_EQ (Stringifier::toString (Password::fromForms ("ab", "cd")), "<sequence size=\"2\"><value>ab</value><value>cd</value></sequence>");

    struct Case
    {
        const char* text;
        bool read;
        const char* md5;
        const char* rsa;
    };
    const Case cases[] = {
        { "<sequence size=\"2\"><value>ab</value><value>cd</value></sequence>", true, "ab", "cd" },
        { "<list><VALUE>ab</VALUE><other>x</other><value>cd</value></list>", true, "ab", "cd" }, // any root, any case
        { "<sequence><value>ab</value><value>cd</value><value>ef</value></sequence>", true, "ab", "cd" },
        { "<sequence size=\"2\"><value>ab</value></sequence>", false, "keep", "this" },            // too few: unchanged
        { "not xml", false, "keep", "this" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto value = Password::fromForms ("keep", "this");
        EXPECT_EQ (Stringifier::fromString (c.text, value), c.read);
        EXPECT_EQ (value.getMD5Form(), c.md5);
        EXPECT_EQ (value.getRSAForm(), c.rsa);
    }
}

TEST (PreferencesWithoutFoldersTest, ReadsAndWritesNothing)
{
    LogCapture log;
    Preferences preferences (Preferences::Locations {}, nullptr);
    preferences.rememberMe.set (true);
    EXPECT_TRUE (preferences.rememberMe.get());
    EXPECT_TRUE (log.contains ("No folder for userinfo.dat"));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("userinfo.dat").exists());
}
