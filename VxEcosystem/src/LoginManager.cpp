#include <VxEcosystem/LoginManager.h>

#include <VxEcosystem/Preferences.h>

namespace ecosystem
{
LoginManager::LoginInfosResult LoginManager::lastInfos_;

UserSession::LoginResult LoginManager::validateLogin (UserSession& session, const UserSession::LoginResult& result)
{
    const auto status = session.getUserStatus();
    // Offline counts as success: the user works on with the credentials kept.
    if ((status == UserSession::LoggedIn && result.code == 1) || (status == UserSession::Offline && result.code == 6))
        return { 1, {} };

    errorCallback (result);
    return result;
}

bool LoginManager::autoLogin (UserSession& session)
{
    auto& preferences = Preferences::getInstance();
    const bool remembered = preferences.rememberMe.isDefined() && preferences.rememberMe.get()
                            && preferences.rememberedLogin.isDefined()
                            && preferences.rememberedPassword.isDefined();

    if (remembered)
    {
        const auto result = session.login (preferences.rememberedLogin.get(), preferences.rememberedPassword.get());
        if (validateLogin (session, result).code == 1)
            return true;
    }
    return login (session);
}

bool LoginManager::login (UserSession& session)
{
    bool success = false;
    for (;;)
    {
        lastInfos_ = inputLoginInfos();

        if (lastInfos_.action == signInAction)
        {
            const auto result = session.login (lastInfos_.email, lastInfos_.password);
            if (validateLogin (session, result).code == 1)
            {
                // Accepted, but the user who just signed in must hear that nothing was checked.
                if (session.getUserStatus() == UserSession::Offline)
                    offlineCallback (result);
                success = true;
                break;
            }
            continue; // the error was shown; ask again
        }

        if (lastInfos_.action == guestAction)
        {
            session.setUserStatus (UserSession::Guest);
            session.clearCredentials();
            session.publishStatusChange();
            success = session.getUserStatus() == UserSession::Guest;
        }
        break;
    }

    if (success)
        savePreferences (lastInfos_);
    return success;
}

void LoginManager::logout (UserSession& session)
{
    const auto previous = session.getUserStatus();
    if (previous == UserSession::NotLoggedIn)
        return;

    session.setUserStatus (UserSession::NotLoggedIn);
    session.publishStatusChange();

    if (previous == UserSession::LoggedIn || previous == UserSession::Offline)
    {
        savePreferences ({});
        // Signing out forgets the password also where this run could not see it: kept for a
        // remembered login whose file could not be read.
        Preferences::getInstance().forgetPassword();
    }
}

void LoginManager::savePreferences (const LoginInfosResult& infos)
{
    auto& preferences = Preferences::getInstance();
    if (infos.action == signInAction)
        preferences.acceptSignIn();
    preferences.rememberMe.set (infos.remember);

    if (infos.remember)
    {
        preferences.rememberedLogin.set (infos.email);
        preferences.rememberedPassword.set (infos.password);
    }
    else if (preferences.rememberedPassword.isDefined())
    {
        // Without "remember" the password forms are not kept anywhere.
        preferences.forgetPassword();
    }
}
} // namespace ecosystem
