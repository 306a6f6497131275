/*
 * Fills the main window's menu and carries out its entries: quitting, signing in and out, choosing
 * folders, opening web pages, creating tickets, saving the log and showing the about box. Each
 * entry pairs a translated text with an action and a state callback. The actions keep no service
 * of their own; they look up the session, ticket service or environment when clicked. Dialogs that
 * need a parent open over the owner window, which must therefore outlive the menu. Saving the log
 * is the delicate part, as it copies a file that other threads may be writing.
 */
#include <OrrinetShell/FolderChoosers.h>
#include <OrrinetShell/MainMenu.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/UserIRManager.h>

#include <VxEcosystemGUI/LoginManager.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/UserSession.h>

#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogFrames.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <thread>
#include <tuple>

namespace vx
{
namespace
{
    ecosystem::UserSession* userSession()
    {
        // The result may be null, so callers test it and treat a missing session as nobody being
        // signed in.
        return common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    }

    /** The user's desktop, or the home folder on a system without one. */
    juce::File desktopFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    bool copyFileThroughTemporary (const juce::File& source, const juce::File& target)
    {
        juce::FileInputStream in (source);
        if (! in.openedOk())
            return false;
        return common::replaceFileThroughTemporary (target, [&in] (juce::OutputStream& out)
        {
            const auto size = in.getTotalLength();
            // Passing -1 copies up to the end of the source, and the count must equal the length
            // read beforehand. A short write therefore counts as failure, and so does a source
            // that grows meanwhile, which is why copyLog holds writers back.
            return out.writeFromInputStream (in, -1) == size;
        });
    }
} // namespace

MainMenu::MainMenu (juce::Component& ownerWindow) : owner_ (ownerWindow)
{
}

MainMenu::~MainMenu()
{
    *alive_ = false;
}

void MainMenu::initializeMenu()
{
    const common::UserMessageAccessor texts (messageGroup);
    // An empty callback stands for an entry without a state of its own. Login and Logout supply
    // real ones with opposite first values, worked out from the session each time they are called.
    const auto always = std::function<std::tuple<bool, bool>()>();

    addMenuItem ({ texts ("File"), { { texts ("Quit"), [] { quit(); }, always } } });

    addMenuItem ({ texts ("User"),
                   { { texts ("Login"), [this] { login(); }, [] { return std::make_tuple (! isUserLogged(), false); } },
                     { texts ("Logout"), [this] { logout(); }, [] { return std::make_tuple (isUserLogged(), false); } },
                     { {}, {}, always },
                     { texts ("GoToMyAccount"), [] { openAccountPage(); }, always } } });

    addMenuItem ({ texts ("Folder"),
                   { { texts ("Preset"), [] { PresetManager::changePresetDirectory(); }, always },
                     { texts ("Impulse"), [] { UserIRManager::changeIRDirectory(); }, always },
                     { texts ("Backup"), [] { chooseBackupFolder(); }, always } } });

    addMenuItem ({ texts ("Help"),
                   { { texts ("KB"), [] { openKnowledgeBase(); }, always },
                     { texts ("CreateTicket"), [] { createTicket(); }, always },
                     { texts ("SaveLogs/Menu"), [this] { saveLogs(); }, always },
                     { {}, {}, always },
                     { texts ("WebSite"), [] { openStore(); }, always },
                     { {}, {}, always },
                     { texts ("About"), [this] { showAbout(); }, always } } });
}

//==============================================================================
bool MainMenu::isUserLogged()
{
    const auto* session = userSession();
    // Only the LoggedIn status counts; any other status, or no session, makes this false, and
    // Login is then the entry whose first value is true.
    return session != nullptr && session->getUserStatus() == ecosystem::UserSession::LoggedIn;
}

void MainMenu::quit()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void MainMenu::login()
{
    auto* session = userSession();
    if (session == nullptr)
        return;
    // Its dialogs open over the window whose menu asked for them.
    ecosystemgui::LoginManager manager (loginResourceFolder, &owner_);
    manager.login (*session);
}

void MainMenu::logout()
{
    // Signing out asks nothing: no dialog, so no account views are needed.
    if (auto* session = userSession())
        ecosystem::LoginManager::logout (*session);
}

void MainMenu::openAccountPage()
{
    const auto webService = ecosystem::createWebService();
    gui::UrlLauncher::open (webService->getUserAccountURI().getURI());
}

void MainMenu::chooseBackupFolder()
{
    auto& environment = common::RuntimeEnvironment::instance();
    // The shared chooser shows the dialog, calls this setter only if the user accepts, and then
    // saves the configuration.
    chooseUserFolder ("Dialogs/BackupDirectory", environment.getBackupDirectory(),
                      [&environment] (const juce::String& path) { environment.setBackupDirectoryPath (path); });
}

void MainMenu::openKnowledgeBase()
{
    gui::UrlLauncher::open (common::RuntimeEnvironment::instance().getKnowledgeBasePage());
}

void MainMenu::createTicket()
{
    // The rack registers the service that opens the ticket form.
    auto* service = common::ServiceLocator::instance().getServiceInstance<gui::helpdesk::TicketCreationService> (
        gui::helpdesk::TicketCreationService::serviceKey);
    if (service != nullptr)
        service->createTicket (nullptr);
}

juce::String MainMenu::getStorePage()
{
    return ecosystem::LegacyAPI::defaultStoreURI;
}

void MainMenu::openStore()
{
    gui::UrlLauncher::open (getStorePage());
}

bool MainMenu::copyLog (const juce::File& target)
{
    auto& logger = common::Logger::instance();
    const juce::File source (logger.getFilePath());
    // Without an absolute path to an existing log file there is nothing to copy, and no record is
    // written either.
    if (! juce::File::isAbsolutePath (logger.getFilePath()) || ! source.existsAsFile())
        return false;

    // The logger tells its observers of a record while it still holds its lock: the copy is
    // made from inside the notice of a record of this thread, so writers of other threads
    // wait until it is done.
    const auto thisThread = std::this_thread::get_id();
    // copied stays false unless the notice arrives and the copy succeeds, so a record that never
    // reaches the observer is reported as a failure.
    bool copying = false, copied = false;
    common::ObserverFunction<common::Logger::Event> copier ([&] (const common::Logger::Event&)
    {
        // The thread test ignores records that other threads log while the observer is registered.
        // The flag is never reset, so a record logged by this thread during the copy cannot start
        // a second one inside the first.
        if (copying || std::this_thread::get_id() != thisThread)
            return;
        copying = true;
        copied = copyFileThroughTemporary (source, target);
    });
    logger.registerObserver (&copier);
    // This record exists to trigger the notice: the copy runs inside this call and is finished
    // when it returns.
    logger.log (common::Logger::Information, "Saving a copy of the log file");
    // The observer is a local object whose lambda refers to local variables, so it must be
    // withdrawn before the method returns.
    logger.unregisterObserver (&copier);
    return copied;
}

void MainMenu::saveLogs()
{
    const common::UserMessageAccessor texts (saveLogsGroup);
    juce::FileChooser chooser (texts ("Menu"), desktopFolder().getChildFile (logFileName),
                               "*.log", false);
    // The dialog runs a modal loop in which this menu may be destroyed. The local copy of the
    // handle survives that, and the destructor sets the shared flag to false.
    const auto alive = alive_;
    // The flag is tested as soon as the dialog returns, before owner_ is touched. Passing true
    // makes the chooser ask before an existing file is overwritten.
    if (! chooser.browseForFileToSave (true) || ! *alive)
        return;

    const auto target = chooser.getResult();
    // An empty result skips the copy and leads to the error message, like a copy that failed.
    const bool saved = target != juce::File() && copyLog (target);
    juce::AlertWindow::showMessageBox (saved ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                                       texts (saved ? "SuccessTitle" : "ErrorTitle"),
                                       texts (saved ? "Success" : "Error", target.getFullPathName()), texts ("Button"), &owner_);
}

void MainMenu::showAbout()
{
    const auto& environment = common::RuntimeEnvironment::instance();
    const common::UserMessageAccessor about ("Dialogs/About");
    const auto message = about ("Message1", environment.getApplicationName(), environment.getFullVersion(),
                                environment.getBuildDateAndTimeString())
                         + "\n" + about ("Message2");
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, environment.getApplicationName(), message,
                                       common::UserMessageAccessor ("Words") ("Ok"), &owner_);
}
} // namespace vx
