#pragma once

#include <VxCommon/Subject.h>
#include <VxEcosystem/Password.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <JuceHeader.h>

#include <memory>

namespace ecosystem
{
class UserSession;

/** Published by the session after every change of its user status; observers read the new
    status from the session. */
struct UserStatusChangedEvent
{
    UserSession* session = nullptr;
};

/** The account state of the whole application: the user status, the login (the e-mail
    address as typed) and the password of the current user. One per application, registered
    as "ecosystem::UserSession"; the session is itself the subject of status changes. */
class UserSession : public common::Subject<UserStatusChangedEvent>
{
public:
    static constexpr const char* serviceKey = "ecosystem::UserSession";

    enum UserStatus : int
    {
        NotLoggedIn = 0,
        LoggedIn = 1,
        Guest = 2,
        Banned = 3,
        Offline = 4
    };

    /** The verdict of one login request. Codes: 0 wrong credentials, 1 success, 2 account not
        registered, 3 registration pending, 4 server failure, 5 banned, 6 no connection. */
    struct LoginResult
    {
        int code = 4;
        juce::String message { "Unknown Error" };
    };

    /** Takes its web service from the "ecosystem::VelaruneWebServiceProvider" service, or makes
        a LegacyAPI when none is registered. */
    UserSession();

    explicit UserSession (std::unique_ptr<VelaruneWebService> webService);
    ~UserSession();

    UserSession (const UserSession&) = delete;
    UserSession& operator= (const UserSession&) = delete;

    /** Sends one login request synchronously, sets the status from the reply, keeps the login
        and the password after a success or when the server could not be reached, and publishes
        the status change. */
    LoginResult login (const juce::String& login, const Password& password);

    int getUserStatus() const noexcept { return userStatus_; }
    const juce::String& getLogin() const noexcept { return login_; }
    const Password& getPassword() const noexcept { return password_; }

    /** Used by the login manager for guest mode and logout; publishes nothing. */
    void setUserStatus (int status) noexcept { userStatus_ = status; }
    void clearCredentials();

    void publishStatusChange();

    /** The web service of the login request. */
    VelaruneWebService& getWebService() noexcept { return *webService_; }

    /** A web service carrying this session as its context, installed at the end of each login. */
    VelaruneWebService* getContextWebService() noexcept { return contextWebService_.get(); }

    /** The largest login reply accepted. */
    static constexpr size_t maxReplyBytes = 64 * 1024;

private:
    std::unique_ptr<VelaruneWebService> webService_;
    std::unique_ptr<VelaruneWebService> contextWebService_;
    int userStatus_ = NotLoggedIn;
    juce::String login_;
    Password password_;
};
} // namespace ecosystem
