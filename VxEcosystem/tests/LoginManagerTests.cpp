/*
 * Drives LoginManager through sign-in, offline start, guest mode and logout without a real dialog.
 * ScriptedLoginManager takes the user's answers from a queue, a local server accepts one password,
 * and the session sends its request there or to an address where nothing listens any more.
 * Preferences are a process-wide instance placed in a temporary folder, so SetUp must install them
 * before a login reads or saves anything. The tests then compare the session's status, the number
 * of dialogs, the callbacks and the saved preferences.
 */
#include "WebServiceFixture.h"

#include <VxEcosystem/LoginManager.h>
#include <VxEcosystem/Preferences.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace ecosystem;

namespace
{
/** A login manager whose dialog answers from a script and records the errors shown. */
class ScriptedLoginManager : public LoginManager
{
public:
    // An empty script gives a default result, which stands for a closed dialog. That also ends the
    // loop of asking again after a failure, so a test whose script runs out does not hang.
    LoginInfosResult inputLoginInfos() override
    {
        ++dialogs;
        if (script.empty())
            return {};
        auto next = script.front();
        script.pop_front();
        return next;
    }

    void errorCallback (const UserSession::LoginResult& result) override { errors.push_back (result.code); }
    void offlineCallback (const UserSession::LoginResult& result) override { offline.push_back (result.code); }

    std::deque<LoginInfosResult> script;
    std::vector<int> errors;
    std::vector<int> offline;
    int dialogs = 0;
};

class LoginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VxCommonLibrary::use();
        Preferences::setInstance (std::make_unique<Preferences> (
            Preferences::Locations { temp.getChildFile ("Licenses"), temp.getChildFile ("App") }, nullptr));
        juce::StringPairArray query;
        query.set ("opt", "clp");
        // The answer depends on the password form alone: "good" is accepted, and anything else
        // gets the text of a refusal, which is a reply from the server and not a lost connection.
        server.addRoute ("GET", "/ws/api.php", query, [] (const testsupport::WebRequestRecord& request)
                         { return testsupport::WebReply::text (request.params["pwdR"] == "good" ? "OK" : "Wrong e-mail or password"); });
    }
    void TearDown() override { Preferences::deleteInstance(); }

    std::unique_ptr<UserSession> sessionAt (const juce::String& base)
    {
        auto api = std::make_unique<LegacyAPI>();
        api->setBaseURI (common::URIInfo (base));
        auto session = std::make_unique<UserSession> (std::move (api));
        // Status changes are counted from here on, after the session has been built, so creating
        // it does not add to the number.
        observer.emplace (*session, [this] (const UserStatusChangedEvent&) { ++events; });
        return session;
    }

    static void rememberLogin (bool remember)
    {
        LoginManager::savePreferences ({ 1, "me@example.com", Password::fromForms ("md5", "good"), true });
        // Must follow savePreferences, which stores the switch from the login data as true.
        // Setting it afterwards allows the case where the credentials are saved but must not be
        // used.
        Preferences::getInstance().rememberMe.set (remember);
    }

    testsupport::TempFolder temp;
    testsupport::FakeWebServer server;
    std::optional<common::ObserverFunction<UserStatusChangedEvent>> observer;
    int events = 0;
};

// The first value tells the dialog's outcome, 1 for a sign-in here and 2 for guest mode further
// down. The last one asks for the login to be remembered.
const LoginManager::LoginInfosResult goodSignIn { 1, "me@example.com", Password::fromForms ("md5", "good"), true };
const LoginManager::LoginInfosResult badSignIn { 1, "me@example.com", Password::fromForms ("md5", "bad"), true };
} // namespace

TEST_F (LoginManagerTest, AutoLoginWithRememberedCredentialsNeedsNoDialog)
{
    rememberLogin (true);
    auto session = sessionAt (server.urlFor ("/ws/"));
    ScriptedLoginManager manager;
    EXPECT_TRUE (manager.autoLogin (*session));
    EXPECT_EQ (manager.dialogs, 0);
    EXPECT_EQ (session->getUserStatus(), UserSession::LoggedIn);
    EXPECT_EQ (session->getLogin(), "me@example.com");
}

TEST_F (LoginManagerTest, AutoLoginWithTheServerDownWorksOffline)
{
    rememberLogin (true);
    juce::String deadBase;
    {
        // The server exists just long enough to hand out its address. Once the block ends nothing
        // answers there, which gives a real connection failure.
        testsupport::FakeWebServer dead;
        deadBase = dead.urlFor ("/ws/");
    }
    auto session = sessionAt (deadBase);
    ScriptedLoginManager manager;
    EXPECT_TRUE (manager.autoLogin (*session));
    EXPECT_EQ (manager.dialogs, 0);
    EXPECT_TRUE (manager.errors.empty());
    EXPECT_TRUE (manager.offline.empty()) << "a start without a connection is quiet";
    EXPECT_EQ (session->getUserStatus(), UserSession::Offline);
    EXPECT_EQ (session->getLogin(), "me@example.com");
    // The credentials stay in the session although no server has confirmed them.
    EXPECT_EQ (session->getPassword().getRSAForm(), "good");
}

TEST_F (LoginManagerTest, ASignInWithTheServerDownWorksOfflineAndSaysSo)
{
    juce::String deadBase;
    {
        testsupport::FakeWebServer dead;
        deadBase = dead.urlFor ("/ws/");
    }
    auto session = sessionAt (deadBase);
    ScriptedLoginManager manager;
    manager.script = { goodSignIn };
    EXPECT_TRUE (manager.login (*session));
    EXPECT_EQ (session->getUserStatus(), UserSession::Offline);
    EXPECT_TRUE (manager.errors.empty());
    // Unlike the automatic start, a sign-in the user asked for reports the lost connection,
    // through the offline callback and not as an error. It still counts as a success, so the
    // dialog is not shown again.
    EXPECT_EQ (manager.offline, std::vector<int> { 6 }) << "told once, with the no-connection result";
    EXPECT_EQ (manager.dialogs, 1);
}

TEST_F (LoginManagerTest, AutoLoginWithoutRememberMeAsksAtOnce)
{
    rememberLogin (false);
    auto session = sessionAt (server.urlFor ("/ws/"));
    ScriptedLoginManager manager; // the dialog is closed: give up
    EXPECT_FALSE (manager.autoLogin (*session));
    EXPECT_EQ (manager.dialogs, 1);
    // The saved credentials are still there, so the absence of any request shows that the switch
    // alone keeps them from being tried.
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST_F (LoginManagerTest, FailedAttemptShowsTheErrorAndAsksAgain)
{
    auto session = sessionAt (server.urlFor ("/ws/"));
    ScriptedLoginManager manager;
    manager.script = { badSignIn, goodSignIn };
    EXPECT_TRUE (manager.login (*session));
    EXPECT_EQ (manager.dialogs, 2);
    // The refused password produces one error with code 0, and the second dialog then supplies the
    // good one.
    EXPECT_EQ (manager.errors, std::vector<int> { 0 });
    EXPECT_EQ (session->getUserStatus(), UserSession::LoggedIn);
    EXPECT_EQ (LoginManager::lastInfos_.email, "me@example.com");

    auto& preferences = Preferences::getInstance();
    EXPECT_TRUE (preferences.rememberMe.get());
    EXPECT_EQ (preferences.rememberedLogin.get(), "me@example.com");
    // Both scripted answers use the same e-mail, so the password is what shows that the successful
    // attempt was the one saved.
    EXPECT_EQ (preferences.rememberedPassword.get().getRSAForm(), "good");
}

TEST_F (LoginManagerTest, GuestModeAndLogout)
{
    rememberLogin (true);
    auto session = sessionAt (server.urlFor ("/ws/"));
    ScriptedLoginManager manager;
    manager.script = { { 2, {}, {}, false } };
    EXPECT_TRUE (manager.login (*session));
    EXPECT_EQ (session->getUserStatus(), UserSession::Guest);
    EXPECT_EQ (events, 1);
    // It was true at the start of the test, so the false in the guest's answer must have
    // overwritten it.
    EXPECT_FALSE (Preferences::getInstance().rememberMe.get()); // the guest's infos were saved

    // Logout from guest publishes but saves nothing.
    Preferences::getInstance().rememberMe.set (true);
    LoginManager::logout (*session);
    EXPECT_EQ (session->getUserStatus(), UserSession::NotLoggedIn);
    EXPECT_EQ (events, 2);
    EXPECT_TRUE (Preferences::getInstance().rememberMe.get());

    // Nothing to do when nobody is logged in.
    LoginManager::logout (*session);
    // No status change means no event, so the count stays at 2 after the guest login and its
    // logout. The login and logout that follow bring it to 4.
    EXPECT_EQ (events, 2);

    // Logout from a login switches "rememberMe" off and forgets the password.
    manager.script = { goodSignIn };
    ASSERT_TRUE (manager.login (*session));
    LoginManager::logout (*session);
    EXPECT_EQ (events, 4);
    EXPECT_FALSE (Preferences::getInstance().rememberMe.get());
    EXPECT_FALSE (Preferences::getInstance().rememberedPassword.isDefined());
}
