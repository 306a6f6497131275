/*
 * Logs a user in over the web service and keeps the outcome as session state. login() wipes the
 * old credentials, sends the request, turns the reply text into a code and message, derives the
 * user status from the code, and stores the new credentials if the outcome allows it. It then
 * rebuilds the service that reads credentials through this session and tells the observers last.
 */
#include <VxEcosystem/UserSession.h>

#include "LogLine.h"

#include <VxCommon/Logger.h>
#include <VxCommon/URILoader.h>
#include <VxEcosystem/LegacyAPI.h>

namespace ecosystem
{
namespace
{
struct ReplyVerdict
{
    const char* reply;
    int code;
    const char* message;
};

// Compared exactly, case and line ends included; a reply matching none counts as success.
const ReplyVerdict replyTable[] = {
    { "OK", 1, "Login success" },
    { "Wrong e-mail or password", 0, "Wrong e-mail or password" },
    { "Invalid email! Make sure you use the correct lowercase and uppercase letters.", 0, "Wrong e-mail or password" },
    { "Account not registered", 2, "Wrong e-mail or password" },
    { "Account not activated", 3, "Registration Pending" },
    { "black", 5, "User banned" },
    { "invalid", 4, "Server connection failed" },
    { "-1", 4, "Server connection failed" },
};

// Lies outside the codes 0 to 5 of replyTable, so a missing reply can't be mistaken for a verdict
// from the server.
constexpr int noConnectionCode = 6;
} // namespace

UserSession::UserSession() : UserSession (createWebService())
{
}

UserSession::UserSession (std::unique_ptr<VelaruneWebService> webService)
    : webService_ (std::move (webService))
{
    jassert (webService_ != nullptr);
}

UserSession::~UserSession() = default;

void UserSession::clearCredentials()
{
    login_.clear();
    password_ = Password();
}

void UserSession::publishStatusChange()
{
    notifyObservers (UserStatusChangedEvent { this });
}

UserSession::LoginResult UserSession::login (const juce::String& login, const Password& password)
{
    clearCredentials();

    LoginResult result;
    const auto uri = webService_->getLoginURI (login, password.getRSAForm());

    common::URILoader loader (uri);
    loader.setMaxContentBytes (maxReplyBytes);
    juce::MemoryBlock reply;
    if (loader.open())
        reply = loader.loadAll();

    if (reply.isEmpty())
    {
        result = { noConnectionCode, "No internet connection." };
    }
    else
    {
        const auto text = reply.toString();
        result = { 1, {} };
        for (const auto& verdict : replyTable)
        {
            if (text == verdict.reply)
            {
                result = { verdict.code, verdict.message };
                break;
            }
        }
    }

    // Codes 0, 2, 3 and 4 differ in their messages but share NotLoggedIn.
    switch (result.code)
    {
        case noConnectionCode: userStatus_ = Offline; break;
        case 1: userStatus_ = LoggedIn; break;
        case 5: userStatus_ = Banned; break;
        default: userStatus_ = NotLoggedIn; break;
    }

    // A refusal leaves the credentials cleared, as at the top of login(). Without a connection the
    // typed ones are kept, though no server has confirmed them.
    if (result.code == 1 || result.code == noConnectionCode)
    {
        login_ = login;
        password_ = password;
    }

    if (result.code != 1)
        logError ("login", 116, result.message);

    // The store and the other users of the session's credentials read them through this context.
    contextWebService_ = createWebService();
    // The context holds a raw pointer to this session, so the session must stay at its address
    // while the service is in use.
    contextWebService_->setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, this }));

    // Comes last so that observers who read the session find the new status, credentials and
    // context together.
    publishStatusChange();
    return result;
}
} // namespace ecosystem
