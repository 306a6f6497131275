#pragma once

#include <VxEcosystem/UserSession.h>

namespace ecosystem
{
/** Drives the login: silently with the remembered credentials at start-up, otherwise by asking
    the user until the login succeeds, the user chooses guest mode or gives up. The views derive
    from it and supply the dialog and the error display. */
class LoginManager
{
public:
    /** What the login dialog returns. */
    struct LoginInfosResult
    {
        int action = 0;       // 1 sign in, 2 guest, anything else give up
        juce::String email;
        Password password;
        bool remember = false;
    };

    static constexpr int signInAction = 1;
    static constexpr int guestAction = 2;

    virtual ~LoginManager() = default;

    /** Asks the user (modally) for the action, the e-mail, the password and the remember flag. */
    virtual LoginInfosResult inputLoginInfos() = 0;

    /** Shows a failed login to the user and returns once it was acknowledged. */
    virtual void errorCallback (const UserSession::LoginResult& result) = 0;

    /** Tells the user that the sign-in they asked for went offline (no connection), and
        returns once it was acknowledged. A remembered login at start-up goes offline quietly. */
    virtual void offlineCallback (const UserSession::LoginResult& result) {}

    /** Logs in with the remembered credentials when the user asked for it, else interactively.
        True when the user ends up logged in (or offline) or in guest mode. */
    bool autoLogin (UserSession& session);

    /** The interactive loop; true after a successful sign-in or guest mode. */
    bool login (UserSession& session);

    /** Success (code 1, empty message) when the session is logged in after "OK" or offline after
        a failed connection; otherwise shows the error and returns the result unchanged. */
    UserSession::LoginResult validateLogin (UserSession& session, const UserSession::LoginResult& result);

    static void logout (UserSession& session);

    /** Records the remember flag and, when it is set, the login and the password. Clearing the
        flag forgets the stored password. A sign-in is the user's own choice of what is
        remembered (Preferences::acceptSignIn()). */
    static void savePreferences (const LoginInfosResult& infos);

    /** The infos last returned by inputLoginInfos (the views prefill their dialog with it). */
    static LoginInfosResult lastInfos_;
};
} // namespace ecosystem
