/*
 * Tests a user session's login against a fake web server that runs inside the test. Password
 * encrypts the clear text with the public key the fixture installs, the session sends login and
 * encrypted form through a LegacyAPI, and the reply text decides the result code, the user status
 * and whether the credentials are kept. The tests look at both ends: the request the server
 * recorded, and the session, its status event and the log.
 */
#include "WebServiceFixture.h"
#include "TestRsaKey.h"

#include <VxEcosystem/UserSession.h>

#include <gtest/gtest.h>

using namespace ecosystem;
using ecosystem::testing::LogCapture;

namespace
{
class UserSessionTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the public
    // key installed.
    void SetUp() override
    {
        VxCommonLibrary::use();
        ASSERT_TRUE (PasswordSettings::setPublicKey (key.publicSpkiDer()));
    }
    // The key is held statically by PasswordSettings, so it is cleared to keep it from reaching a
    // later test.
    void TearDown() override { PasswordSettings::clearPublicKey(); }

    std::unique_ptr<VelaruneWebService> serviceAt (const juce::String& base)
    {
        auto api = std::make_unique<LegacyAPI>();
        api->setBaseURI (common::URIInfo (base));
        return api;
    }

    // The route names only opt=clp, yet it also answers login requests that carry further
    // parameters such as login and pwdR.
    void reply (const testsupport::WebReply& answer)
    {
        juce::StringPairArray query;
        query.set ("opt", "clp");
        server.addRoute ("GET", "/ws/api.php", query, answer);
    }

    ecosystem::testing::TestRsaKey key;
    testsupport::FakeWebServer server;
};

// Records the events of one session. The callback captures this, so a counter must stay at its
// address while it observes.
struct EventCounter
{
    explicit EventCounter (UserSession& session)
        : observer (session, [this] (const UserStatusChangedEvent& event)
                    {
                        ++count;
                        lastStatus = event.session->getUserStatus();
                    })
    {
    }
    int count = 0;
    int lastStatus = -1;
    // Declared last so that the counters are initialised before the subscription starts and
    // outlive it on destruction.
    common::ObserverFunction<UserStatusChangedEvent> observer;
};
} // namespace

TEST_F (UserSessionTest, LoginSendsTheEscapedLoginAndTheRsaFormThatTheServerDecrypts)
{
    juce::String decrypted;
    juce::StringPairArray query;
    query.set ("opt", "clp");
    server.addRoute ("GET", "/ws/api.php", query, [&] (const testsupport::WebRequestRecord& request)
                     {
                         decrypted = key.decryptToString (request.params["pwdR"]);
                         return testsupport::WebReply::text ("OK");
                     });

    UserSession session (serviceAt (server.urlFor ("/ws/")));
    // A space, a plus sign and a two-byte UTF-8 character show that the text survives encryption
    // and transport unchanged.
    const juce::String clear (juce::CharPointer_UTF8 ("pa ss+w\xc3\xb6rd"));
    const Password password (clear);
    const auto result = session.login ("a b+c", password);

    ASSERT_EQ (server.getRequestCount(), 1);
    const auto request = server.getRequests().front();
    EXPECT_EQ (request.path, "/ws/api.php");
    // In the login the space becomes %20 and the plus %2B; a bare plus could be read back as a
    // space. The RSA form appears in the query as it is, without escaping.
    EXPECT_EQ (request.query, "device=remote&ver=5.0.0&opt=clp&login=a%20b%2Bc&pwdR=" + password.getRSAForm());
    EXPECT_EQ (password.getRSAForm().length(), 128);
    EXPECT_EQ (decrypted, clear);

    EXPECT_EQ (result.code, 1);
    EXPECT_EQ (result.message, "Login success");
    EXPECT_EQ (session.getUserStatus(), UserSession::LoggedIn);
    EXPECT_EQ (session.getLogin(), "a b+c");
    EXPECT_EQ (session.getPassword(), password);
    EXPECT_EQ (session.getPassword().getRSAForm(), password.getRSAForm());

    // The session's credentials reach the store's requests through the context it installs.
    ASSERT_NE (session.getContextWebService(), nullptr);
    ASSERT_NE (session.getContextWebService()->getContext(), nullptr);
    EXPECT_EQ (session.getContextWebService()->getContext()->session, &session);
}

TEST_F (UserSessionTest, EachServerReplyGivesItsStatus)
{
    struct Case
    {
        juce::String reply;
        int code;
        const char* message;
        int status;
    };
    // Codes tell apart replies that share a message: a wrong password gives 0 and an unregistered
    // account 2, both with the same text. Matching is exact, so "ok" and "OK\n" count as unknown
    // replies, which log the user in.
    const Case cases[] = {
        { "OK", 1, "Login success", UserSession::LoggedIn },
        { "Wrong e-mail or password", 0, "Wrong e-mail or password", UserSession::NotLoggedIn },
        { "Invalid email! Make sure you use the correct lowercase and uppercase letters.", 0, "Wrong e-mail or password", UserSession::NotLoggedIn },
        { "Account not registered", 2, "Wrong e-mail or password", UserSession::NotLoggedIn },
        { "Account not activated", 3, "Registration Pending", UserSession::NotLoggedIn },
        { "black", 5, "User banned", UserSession::Banned },
        { "invalid", 4, "Server connection failed", UserSession::NotLoggedIn },
        { "-1", 4, "Server connection failed", UserSession::NotLoggedIn },
        { "ok", 1, "", UserSession::LoggedIn },        // no match: success
        { "OK\n", 1, "", UserSession::LoggedIn },      // line end: no match, success
        { "Welcome", 1, "", UserSession::LoggedIn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply.toStdString());
        // Removes the route of the previous case, so that only the current reply can answer.
        server.clearRoutes();
        reply (testsupport::WebReply::text (c.reply));

        LogCapture log;
        UserSession session (serviceAt (server.urlFor ("/ws/")));
        EventCounter events (session);
        const auto result = session.login ("user@example.com", Password ("password1"));

        EXPECT_EQ (result.code, c.code);
        // The empty messages in the table stand for successes whose text is not checked.
        if (c.code != 1)
        {
            EXPECT_EQ (result.message, c.message);
        }
        EXPECT_EQ (session.getUserStatus(), c.status);
        EXPECT_EQ (events.count, 1);
        EXPECT_EQ (events.lastStatus, c.status);

        // Only code 1 keeps the credentials; a banned user loses them like any refused one.
        const bool kept = c.code == 1;
        EXPECT_EQ (session.getLogin(), kept ? juce::String ("user@example.com") : juce::String());
        EXPECT_EQ (session.getPassword().isValid(), kept);
        // For the rows with an empty message this looks for the bare prefix, so a success must log
        // no such line at all.
        EXPECT_EQ (log.contains ("login@116: " + juce::String (c.message)), c.code != 1);
        EXPECT_FALSE (log.contains ("user@example.com"));
        // The address travels in the request with @ written as %40, so the log is searched for
        // that spelling too.
        EXPECT_FALSE (log.contains ("user%40example.com"));
    }
}

TEST_F (UserSessionTest, ServerDownOrEmptyReplyLeavesTheUserOfflineWithTheCredentials)
{
    juce::String deadBase;
    {
        // The inner block destroys this server before its address is used, so a login there finds
        // it gone.
        testsupport::FakeWebServer dead;
        deadBase = dead.urlFor ("/ws/");
    }

    reply (testsupport::WebReply::text (""));
    const juce::String bases[] = { deadBase, server.urlFor ("/ws/") };
    for (const auto& base : bases)
    {
        SCOPED_TRACE (base.toStdString());
        LogCapture log;
        UserSession session (serviceAt (base));
        EventCounter events (session);
        const Password password ("password1");
        const auto result = session.login ("user@example.com", password);

        EXPECT_EQ (result.code, 6);
        EXPECT_EQ (result.message, "No internet connection.");
        EXPECT_EQ (session.getUserStatus(), UserSession::Offline);
        // Unlike a refusal, an unreachable server or an empty reply keeps login and password in
        // the session.
        EXPECT_EQ (session.getLogin(), "user@example.com");
        EXPECT_EQ (session.getPassword(), password);
        EXPECT_EQ (events.count, 1);
        EXPECT_TRUE (log.contains ("login@116: No internet connection."));
        EXPECT_FALSE (log.contains (password.getRSAForm()));
    }
}

TEST_F (UserSessionTest, AShortPasswordStillSendsARequestWithAnEmptyForm)
{
    reply (testsupport::WebReply::text ("Wrong e-mail or password"));
    UserSession session (serviceAt (server.urlFor ("/ws/")));
    LogCapture log;
    session.login ("u", Password ("abcd"));
    ASSERT_EQ (server.getRequestCount(), 1);
    // The address ends with "pwdR="; on the wire the HTTP layer writes an empty value without "=".
    const auto request = server.getRequests().front();
    EXPECT_TRUE (request.query.startsWith ("device=remote&ver=5.0.0&opt=clp&login=u&pwdR")) << request.query;
    // Checked separately from the value, since looking up an absent key would give an empty string
    // as well.
    EXPECT_TRUE (request.params.containsKey ("pwdR"));
    EXPECT_EQ (request.params["pwdR"], "");
    EXPECT_TRUE (log.contains ("login@116: Wrong e-mail or password"));
}
