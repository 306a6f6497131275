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

#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/UserMessages.h>
#include <VxCommon/VxCommonLibrary.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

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

/** An XDG variable naming a folder counts only when it is an absolute path. */
juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}

constexpr const char* noteTag = "not-written-at-quit";
constexpr const char* noteFileTag = "file";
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

    // What the start found of the user's files, and what the last quit could not write, is
    // told before the window, in one box; what comes later, as it comes.
    auto& fileProblems = common::UserFileProblems::instance();
    const auto waiting = fileProblems.takeWaiting();
    auto atLastQuit = takeQuitNote();
    // A file this start finds the same fault with is told once, as it is now.
    atLastQuit.erase (std::remove_if (atLastQuit.begin(), atLastQuit.end(), [&waiting] (const auto& noted)
                                      { return std::any_of (waiting.begin(), waiting.end(), [&noted] (const auto& found)
                                                            { return found.file == noted.file; }); }),
                      atLastQuit.end());
    if (! waiting.empty() || ! atLastQuit.empty())
    {
        const auto [title, message] = describeFileProblems (waiting, atLastQuit);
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

std::pair<juce::String, juce::String> OrrinetApplication::describeFileProblems (const std::vector<common::UserFileProblems::Problem>& problems,
                                                                                const std::vector<common::UserFileProblems::Problem>& atLastQuit)
{
    const common::UserMessageAccessor texts ("Dialogs/UserFiles");
    juce::StringArray lines;
    // The command that gives back what a start through sudo left to root helps only where a
    // file could not be read or written, not for a damaged one or an unreachable keyring.
    bool access = ! atLastQuit.empty();
    for (const auto& problem : problems)
    {
        const auto file = problem.file.getFullPathName();
        switch (problem.access)
        {
            case common::UserFileProblems::Access::read:
                lines.add (texts ("CannotRead", file, problem.reason));
                access = true;
                break;
            case common::UserFileProblems::Access::write:
                lines.add (texts ("CannotWrite", file, problem.reason));
                access = true;
                break;
            case common::UserFileProblems::Access::damaged:
                lines.add (texts ("CannotUse", file, problem.reason));
                break;
            case common::UserFileProblems::Access::secret:
                lines.add (texts ("CannotReadSecret", file, problem.reason));
                break;
        }
    }
    for (const auto& problem : atLastQuit)
        lines.add (texts ("CannotWriteAtLastQuit", problem.file.getFullPathName(), problem.reason));
    if (! access)
        return { texts ("Title"), lines.joinIntoString ("\n") };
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
    // No box can come up any more: what the quit cannot write (the settings, the usage totals,
    // the log) is logged and noted for the next start to tell. A start that did not get to own
    // the user's files notes nothing.
    auto& fileProblems = common::UserFileProblems::instance();
    if (mayWriteConfiguration_ && ! handedOver_)
        fileProblems.setTeller ([this] (const std::vector<common::UserFileProblems::Problem>& problems)
        {
            const std::lock_guard<std::mutex> lock (failedAtQuitLock_);
            for (const auto& problem : problems)
                if (problem.access == common::UserFileProblems::Access::write)
                    failedAtQuit_.push_back (problem);
        });
    else
        fileProblems.setTeller (nullptr);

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

    fileProblems.setTeller (nullptr);
    writeQuitNote();
}

juce::File OrrinetApplication::getQuitNote()
{
    // Away from the data folder, whose own trouble it may be noting.
    return xdgFolder ("XDG_STATE_HOME", ".local/state").getChildFile ("Velarune").getChildFile (applicationName).getChildFile ("not-written-at-quit.xml");
}

void OrrinetApplication::writeQuitNote()
{
    std::vector<common::UserFileProblems::Problem> problems;
    {
        const std::lock_guard<std::mutex> lock (failedAtQuitLock_);
        problems.swap (failedAtQuit_);
    }
    if (problems.empty())
        return;

    juce::XmlElement note (noteTag);
    for (const auto& problem : problems)
    {
        auto* file = note.createNewChildElement (noteFileTag);
        file->setAttribute ("path", problem.file.getFullPathName());
        file->setAttribute ("reason", problem.reason);
    }
    const auto file = getQuitNote();
    const auto text = note.toString();
    const bool written = file.getParentDirectory().createDirectory().wasOk()
                         && common::replaceFileThroughTemporary (file, [&text] (juce::OutputStream& out)
                                                                 { return out.writeText (text, false, false, "\n"); });
    if (! written)
        logLine (common::Logger::Error, "shutdown", __LINE__, "Cannot note for the next start what this quit could not write: " + file.getFullPathName());
}

std::vector<common::UserFileProblems::Problem> OrrinetApplication::takeQuitNote()
{
    const auto file = getQuitNote();
    // What is no plain file there (a named pipe, a folder) is not the program's note.
    if (! common::isPlainFile (file))
        return {};

    std::vector<common::UserFileProblems::Problem> problems;
    // Only a few lines are ever written: anything larger is not the program's.
    if (const auto root = common::GuardedXml::parse (file, common::GuardedXml::Options ("note of the last quit").withMaxBytes (1 << 20));
        root != nullptr && root->hasTagName (noteTag))
        for (const auto* noted : root->getChildWithTagNameIterator (noteFileTag))
            if (const auto path = noted->getStringAttribute ("path"); juce::File::isAbsolutePath (path))
                problems.push_back ({ common::UserFileProblems::Access::write, juce::File (path), noted->getStringAttribute ("reason") });

    // Told once: the note goes once it is read.
    if (! file.deleteFile())
        logLine (common::Logger::Error, "initialise", __LINE__, "Cannot remove " + file.getFullPathName());
    return problems;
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
