#include <OrrinetShell/OrrinetApplication.h>

#include <OrrinetShell/GlobalServices.h>
#include <OrrinetShell/RunningEnvironment.h>

#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxEcosystem/Preferences.h>

#include <VxGUI/ResourceManagerInitializer.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/VxGUILibrary.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/UserMessages.h>
#include <VxCommon/VxCommonLibrary.h>

#include <pwd.h>
#include <unistd.h>

namespace
{
void logLine (common::Logger::LogType type, const char* function, int line, const juce::String& message)
{
    common::Logger::instance().log (type, juce::String (function) + "@" + juce::String (line) + ": " + message);
}

void inform (const juce::String& message)
{
    common::Logger::instance().log (common::Logger::Information, message);
}

constexpr const char* configurationKey = "common::Configuration";
constexpr const char* fallbackServiceKey = "gui::ResourceLoaderFallbackService";

/** A warning box of the start, waited on. The framework's default look is not the program's
    before the main window sets it, and its alert draws the sign over the box's corner: the
    box is made by the program's own look. */
void showStartBox (const juce::String& title, const juce::String& message)
{
    auto* lookAndFeel = gui::UITheme::getInstance().getLookAndFeel();
    if (lookAndFeel == nullptr)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
        return;
    }
    const std::unique_ptr<juce::AlertWindow> box (lookAndFeel->createAlertWindow (
        title, message, common::UserMessageAccessor ("Words") ("Ok"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    if (box != nullptr)
        box->runModalLoop();
}
} // namespace

OrrinetApplication::OrrinetApplication (const juce::File& executable)
    : executable_ (executable), postInstaller_ (remote::PostInstaller::findSourceFolder (executable))
{
    VxCommonLibrary::use();
    VxDravonHardwareLibrary::use();
    VxGUILibrary::use();
    VxOrrinetLibrary::use();

    preferences_ = std::make_unique<vx::UserPreference>();

    initializeRunningEnvironment();
    locateResources();
    // Last: no flag may change what came before.
    readFeatureFlags();
}

OrrinetApplication::~OrrinetApplication()
{
    // The locator only borrowed these: it must not keep them past their owner.
    auto& locator = common::ServiceLocator::instance();
    if (locator.getServiceInstance<common::Configuration> (configurationKey) == &configuration_)
        locator.unregisterService (configurationKey);
    if (locator.getServiceInstance<gui::ResourceLoaderFallbackService> (fallbackServiceKey) == &fallbackService_)
        locator.unregisterService (fallbackServiceKey);
    if (locator.getServiceInstance<common::FeatureFlagChecker> (common::FeatureFlagCheckerAccessor::serviceKey) == &featureFlags_)
        locator.unregisterService (common::FeatureFlagCheckerAccessor::serviceKey);

    preferences_.reset();
    // The window goes before the rest when shutdown() did not run (a test, or a failed start).
    mainWindow_.reset();
}

OrrinetApplication* OrrinetApplication::getApp()
{
    return dynamic_cast<OrrinetApplication*> (juce::JUCEApplication::getInstance());
}

void OrrinetApplication::initializeRunningEnvironment()
{
    vx::initializeRunningEnvironment (configuration_, postInstaller_);
}

bool OrrinetApplication::isPackInBuildTree (const juce::File& pack, const juce::File& executable)
{
    if (pack == juce::File())
        return false;
    const auto programFolder = executable.getParentDirectory();
    const auto folder = pack.getParentDirectory();
    // An installed program's pack lies beside it or in its "share" folder: it never counts,
    // whatever lies around it.
    if (folder == programFolder || folder == programFolder.getParentDirectory().getChildFile ("share").getChildFile ("orrinet"))
        return false;
    return folder == common::ResourceManager::findBuildTree (applicationName, executable);
}

void OrrinetApplication::locateResources()
{
    resourcesFound_ = gui::ResourceManagerInitializer::initialize (applicationName, executable_);
    // Web addresses from the environment serve developers only: a program run from its build
    // tree. An installed program never takes them.
    common::RuntimeEnvironment::instance().setDeveloperMode (
        resourcesFound_ && isPackInBuildTree (common::ResourceManager::locatePackFile (applicationName, executable_), executable_));
    if (! resourcesFound_)
        return;

    fallbackService_.addStrategy<gui::FolderForTypeFallbackStrategy> ("common/fonts", std::list<juce::String> { "ttf", "otf" });
    fallbackService_.addStrategy<gui::FolderForTypeFallbackStrategy> ("common/images", std::list<juce::String> { "png", "jpeg", "jpg" });
    common::ServiceLocator::instance().registerServiceInstance<gui::ResourceLoaderFallbackService> (fallbackServiceKey, &fallbackService_, false);
}

void OrrinetApplication::readFeatureFlags()
{
    const auto file = common::FileBasedFeatureFlagChecker::locateFeaturesFile (
        executable_, common::RuntimeEnvironment::instance().getApplicationDataDirectory());
    if (featureFlags_.load (file))
        common::ServiceLocator::instance().registerServiceInstance<common::FeatureFlagChecker> (common::FeatureFlagCheckerAccessor::serviceKey,
                                                                                             &featureFlags_, false);
}

void OrrinetApplication::initialise (const juce::String&)
{
    // One Orrinet per user: a later start hands its command line over and ends.
    if (singleInstance_ == nullptr)
        singleInstance_ = std::make_unique<vx::SingleInstance>();
    const auto role = singleInstance_->start (getCommandLineParameters(),
                                              [this] (const juce::String& text) { anotherInstanceStarted (text); });
    if (role == vx::SingleInstance::Role::second)
    {
        // The log is the running program's: this start says once what it did, and no more.
        handedOver_ = true;
        inform (handedOverLine);
        singleInstance_.reset();
        systemRequestedQuit();
        return;
    }

    if (applicationLock_ == nullptr)
        applicationLock_ = std::make_unique<vx::ApplicationLock> (singleInstance_->getFolder());
    if (! applicationLock_->tryEnter())
    {
        logLine (common::Logger::Error, "initialise", __LINE__, "An old version is already running.");
        systemRequestedQuit();
        return;
    }
    mayWriteConfiguration_ = true;

    vx::GlobalServices::getInstance().initialize();

    postInstaller_.run (common::ServiceLocator::instance().getServiceInstance<common::Configuration> (configurationKey));

    configuration_.getNeedUpdateSubject().registerObserver (preferences_.get());
    preferences_->load (configuration_);

    gui::UITheme::getInstance().initialize();

    // The remembered login is read now, not at the login: a file of it that cannot be read is
    // told in the start's one box, not in a second one over the login.
    ecosystem::Preferences::getInstance();

    tellIfRunningAlone();

    // What the start found of the user's files is told before the window, in one box; what
    // comes later, as it comes.
    auto& fileProblems = common::UserFileProblems::instance();
    if (const auto waiting = fileProblems.takeWaiting(); ! waiting.empty())
    {
        const auto [title, message] = describeFileProblems (waiting);
        showStartBox (title, message);
    }
    fileProblems.setTeller ([] (const std::vector<common::UserFileProblems::Problem>& problems)
    {
        juce::MessageManager::callAsync ([problems]
        {
            const auto [title, message] = describeFileProblems (problems);
            gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, nullptr, nullptr);
        });
    });

    if (postInstaller_.isInstallDone())
    {
        auto& environment = common::RuntimeEnvironment::instance();
        auto title = environment.getApplicationName() + " " + environment.getVersion().toString();
        if (environment.getVersionSuffix().isNotEmpty())
            title << " " << environment.getVersionSuffix();
        mainWindow_.reset();
        mainWindow_ = std::make_unique<MainWindow> (title);
        return;
    }

    const common::UserMessageAccessor texts ("Dialogs/Install/Error");
    showStartBox (texts ("Title"), texts ("Message"));
    systemRequestedQuit();
}

std::pair<juce::String, juce::String> OrrinetApplication::describeFileProblems (const std::vector<common::UserFileProblems::Problem>& problems)
{
    const common::UserMessageAccessor texts ("Dialogs/UserFiles");
    juce::StringArray lines;
    for (const auto& problem : problems)
        lines.add (texts (problem.access == common::UserFileProblems::Access::read ? "CannotRead" : "CannotWrite",
                          problem.file.getFullPathName(), problem.reason));
    const auto* account = ::getpwuid (::geteuid());
    return { texts ("Title"), texts ("Message", lines.joinIntoString ("\n"), account != nullptr ? juce::String (account->pw_name) : "$USER") };
}

void OrrinetApplication::tellIfRunningAlone()
{
    // Without the meeting place a second start would run beside this one, on the same files:
    // the user hears of it, and why, and this start goes on.
    auto problem = singleInstance_ != nullptr && singleInstance_->getRole() == vx::SingleInstance::Role::unavailable
                       ? singleInstance_->getProblem()
                       : vx::SingleInstance::Problem {};
    if (problem.reason.isEmpty() && applicationLock_ != nullptr)
        problem = applicationLock_->getProblem();
    if (problem.reason.isEmpty())
        return;

    const common::UserMessageAccessor texts ("Dialogs/Instance/Alone");
    showStartBox (texts ("Title"), texts ("Message", problem.place.getFullPathName(), problem.reason));
}

void OrrinetApplication::shutdown()
{
    // Problems found from here on are logged only: no box can come up any more.
    common::UserFileProblems::instance().setTeller (nullptr);

    // A start that handed over made nothing to stop; shut-down lines here would read, in the
    // running program's log, as if that one had quit.
    if (handedOver_)
        return;

    inform ("Entering: Application shutdown");

    inform ("Saving configuration");
    // A start that met a running instance or a held lock leaves that one's configuration be.
    if (mayWriteConfiguration_ && ! configuration_.save())
        logLine (common::Logger::Error, "shutdown", __LINE__, "Cannot save application configuration");

    inform ("Cleaning UI");
    mainWindow_.reset();

    inform ("Stopping services");
    // Only services this start made are stopped: a start stopped early made none.
    if (auto* services = vx::GlobalServices::getInstanceWithoutCreating())
        services->finalize();

    singleInstance_.reset();
    inform ("Leaving: Application shutdown");
}

void OrrinetApplication::anotherInstanceStarted (const juce::String&)
{
    inform ("Another instance tried to startup. Going to front...");
    if (mainWindow_ != nullptr && mainWindow_->isVisible())
        mainWindow_->toFront (true);
}

void OrrinetApplication::systemRequestedQuit()
{
    quit();
}

const common::ProductUpdate::Download* OrrinetApplication::findSoftwareUpdateOffer (const std::vector<common::ProductUpdate>& updates,
                                                                                   const common::ProductUpdate** update)
{
    const auto& environment = common::RuntimeEnvironment::instance();
    const auto running = environment.getVersion().getComparisonKey();
    const auto platform = environment.getPlatformKindName();

    for (const auto& candidate : updates)
    {
        if (candidate.kind != common::ProductUpdate::softwareKind || candidate.product != environment.getProductIdentifier()
            || candidate.version.getComparisonKey() <= running)
            continue;

        // Only the first newer release counts: an older build without this platform's
        // download must not send the user to an even older one.
        for (const auto& download : candidate.downloads)
            if (download.platform == platform && download.url.getURI().startsWithIgnoreCase ("https://"))
            {
                if (update != nullptr)
                    *update = &candidate;
                return &download;
            }
        return nullptr;
    }
    return nullptr;
}
