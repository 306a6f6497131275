/*
 * Builds the application's shared services, publishes them in the service locator and takes them
 * down again. The configuration must be registered before initialize runs; that call then adds the
 * services in dependency order, with the ecosystem ones in a helper, and starts the firmware
 * checker last. Some services are owned by the locator, others are members that are only lent to
 * it, and the list of registered keys lets the destructor remove both kinds. In between, two
 * observers pass configuration changes to the folder settings and user status changes to the
 * store. finalize stops the background work ahead of destruction.
 */
#include <OrrinetShell/GlobalServices.h>
#include <OrrinetShell/main_flight_case/MainFlightCaseTicketCreationService.h>

#include <VxOrrinet/FeatureUsageService.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/UserIRLibrary.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxGUI/HeadUpDisplay.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/UrlLauncher.h>

#include <VxModel/ComponentModelService.h>

#include <VxCommon/Converter.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Helpdesk.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

namespace vx
{
namespace
{
// The caller passes its own function name and __LINE__, since the macro would give this helper's
// line if it were used here. A record reads like "finalize@120: text".
void logLine (common::Logger::LogType type, const char* function, int line, const juce::String& message)
{
    common::Logger::instance().log (type, juce::String (function) + "@" + juce::String (line) + ": " + message);
}

common::Configuration& getConfiguration()
{
    auto* configuration = common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration");
    // jassert only checks debug builds, so having the configuration registered is a precondition
    // in release builds, where the pointer is dereferenced as it is.
    jassert (configuration != nullptr); // the application registers it before the services
    return *configuration;
}

/** The maker's pages on the social networks: settings of the configuration's "links"
    section, the maker's pages by default. */
std::vector<common::SocialNetworkService::Entry> socialNetworkPages (const common::Configuration& configuration)
{
    auto pages = common::DefaultSocialNetworkService::makerPages();
    if (configuration.hasSection ("links"))
    {
        const auto& section = configuration.getSection ("links");
        for (auto& [name, address] : pages)
        {
            const auto configured = section.getValue<juce::String> (name, {});
            if (configured.startsWith ("https://"))
                address = configured;
        }
    }
    return pages;
}
} // namespace

GlobalServices& GlobalServices::getInstance()
{
    // The object is created on first use and without a lock, so the first call should come before
    // other threads can make one. The destructor clears the pointer, after which a further call
    // would build a new, uninitialized object.
    if (instance_ == nullptr)
        instance_ = new GlobalServices();
    return *instance_;
}

GlobalServices::GlobalServices() = default;

GlobalServices::~GlobalServices()
{
    // Its worker reads the registry (feature flags) while it logs: it ends before the
    // services go.
    if (firmwareChecker_ != nullptr)
        firmwareChecker_->stop();

    // The session and the configuration hold a plain pointer to this object, so it is withdrawn
    // while both can still be reached. The cast selects which of the two observer bases is meant.
    // A null pointer means that initialize stopped before that registration.
    if (userSession_ != nullptr)
        userSession_->unregisterObserver (static_cast<common::Observer<ecosystem::UserStatusChangedEvent>*> (this));
    if (observedConfiguration_ != nullptr)
        observedConfiguration_->getNeedUpdateSubject().unregisterObserver (
            static_cast<common::Observer<common::ConfigurationNeedUpdateEvent>*> (this));

    auto& locator = common::ServiceLocator::instance();
    // Services leave in the reverse order of their first registration, so a later one is gone
    // before those it may rely on. This runs in the destructor body, before the members are
    // destroyed, so the locator never keeps a pointer to a dead member.
    for (auto key = registeredKeys_.rbegin(); key != registeredKeys_.rend(); ++key)
        locator.unregisterService (*key);

    if (instance_ == this)
        instance_ = nullptr;
}

template <class Interface, class Implementation>
void GlobalServices::registerService (const juce::String& key, Implementation* service, bool owned)
{
    // With owned set to true the locator deletes the service; with false the caller keeps
    // ownership and must keep it alive until it is unregistered. Passing a member with true would
    // delete it twice.
    common::ServiceLocator::instance().registerServiceInstance<Interface> (key, service, owned);
    // A key is recorded only once, so replacing a service under the same key, as finalize does
    // with the URI loader, does not lead to a second unregistration or change the order of
    // removal.
    if (std::find (registeredKeys_.begin(), registeredKeys_.end(), key) == registeredKeys_.end())
        registeredKeys_.push_back (key);
}

bool GlobalServices::initializeUserMessages()
{
    // Every copy the resources hold is read: several copies must each be a "strings"
    // document and are merged, the first copy winning.
    if (userMessageLibrary_.loadFromResources())
        return true;
    logLine (common::Logger::Error, "initialize", __LINE__, "Cannot initialize user message resources");
    return false;
}

bool GlobalServices::initialize()
{
    auto& configuration = getConfiguration();

    // A false result leaves initialize early here or at the ecosystem step. What was registered up
    // to then stays in place, and the destructor removes it through the recorded keys.
    if (! initializeUserMessages())
        return false;

    registerService<model::ComponentModelService> (model::ComponentModelService::serviceKey, new model::DefaultComponentModelService(), true);
    registerService<common::UserMessageLibrary> (common::UserMessageLibrary::serviceKey, &userMessageLibrary_, false);
    registerService<common::RuntimeEnvironmentEditor> (RuntimeEnvironmentEditor::serviceKey, new RuntimeEnvironmentEditor(), true);

    auto& theme = gui::UITheme::getInstance();
    theme.initialize();
    // The skin flag is applied after the theme is initialized, and before the GUI services below
    // are registered.
    if (common::FeatureFlagCheckerAccessor::hasFeature ("Skin"))
    {
        const auto skin = common::FeatureFlagCheckerAccessor::getFeatureValue ("Skin");
        logLine (common::Logger::Information, "initialize", __LINE__, "Switching skin to '" + skin + "'");
        theme.setSkin (skin);
    }

    registerService<gui::DesktopService> (gui::DesktopService::serviceKey, new gui::DefaultDesktopService(), true);
    // Every page of the program opens through this launcher (xdg-open, https only).
    registerService<gui::UrlLauncher> (gui::UrlLauncher::serviceKey, new gui::DefaultUrlLauncher(), true);
    registerService<gui::HeadUpDisplay> (gui::HeadUpDisplay::serviceKey, new gui::DefaultHeadUpDisplay(), true);
    registerService<gui::layout::ComponentTemplateDictionary> (gui::layout::ComponentTemplateDictionary::serviceKey,
                                                               &componentTemplates_, false);
    componentTemplates_.loadFromResources();
    registerService<gui::FileSelectorService> (gui::FileSelectorService::serviceKey, &fileSelector_, false);

    configuration.getNeedUpdateSubject().registerObserver (static_cast<common::Observer<common::ConfigurationNeedUpdateEvent>*> (this));
    // Remembered right after registering, so the destructor unregisters exactly when there is
    // something to unregister.
    observedConfiguration_ = &configuration;

    for (const auto& [name, address] : socialNetworkPages (configuration))
        socialNetworks_.addSocialNetwork (name, address);
    registerService<common::SocialNetworkService> (common::SocialNetworkService::serviceKey, &socialNetworks_, false);

    // The observer only hears of later update requests, so the present folder settings are handed
    // over once by hand.
    directoriesSetting_.updateConfiguration (configuration);

    // The worker is started before the loader is published, so nobody can look up a loader that is
    // not yet running.
    uriLoader_->start();
    registerService<common::AsyncURILoader> (common::AsyncURILoader::serviceKey, uriLoader_.get(), false);

    if (! initializeEcosystemServices())
        return false;

    // The service registers its usage record under "common::feature::FeatureUsageService".
    auto* featureUsage = new remote::feature::FeatureUsageService();
    registerService<remote::feature::FeatureUsageService> (remote::feature::FeatureUsageService::serviceKey, featureUsage, true);
    // The locator owns the object, yet the raw pointer stays valid here, because the service is
    // only unregistered in finalize or the destructor.
    featureUsage->start();

    auto helpdeskSettings = common::helpdesk::HelpdeskSettings::fromConfiguration (configuration);
    // The settings are adjusted before the service is constructed from them.
    helpdeskSettings.applyDeveloperAddress();
    registerService<common::helpdesk::HelpdeskService> (common::helpdesk::HelpdeskService::serviceKey,
                                                        new common::helpdesk::VelaruneHelpdeskService (helpdeskSettings), true);
    registerService<common::AsyncURILoaderFactory> (common::AsyncURILoaderFactory::serviceKey, new common::DefaultURILoaderFactory<true>(), true);

    // Every helpdesk entry of the interface comes here: the rack's prefilled form, or the
    // web form while there is no rack.
    registerService<gui::helpdesk::TicketCreationService> (gui::helpdesk::TicketCreationService::serviceKey,
                                                           new helpdesk::MainFlightCaseTicketCreationService(), true);

    // Started once every service is registered: the registry takes no lock, and the
    // checker's thread reads it (feature flags) while the set would still be adding to it.
    if (firmwareCheckingMinutes_ >= 1)
        firmwareChecker_->start (std::chrono::minutes (firmwareCheckingMinutes_));
    return true;
}

bool GlobalServices::initializeEcosystemServices()
{
    auto& environment = common::RuntimeEnvironment::instance();

    // Follows the runtime environment's impulse folder and scans it in the background.
    registerService<ecosystem::UserIRLibrary> ("ecosystem::UserIRLibrary", new ecosystem::DefaultUserIRLibrary(), true);

    // The store, the session and the product update check all get their web service from this one
    // provider. The locator owns it, and the local pointer remains usable for the rest of this
    // method.
    auto* provider = new ecosystem::LegacyApiProvider();
    registerService<ecosystem::VelaruneWebServiceProvider> (ecosystem::VelaruneWebServiceProvider::serviceKey, provider, true);

    productUpdateChecker_.check (provider->getWebService()->getProductUpdatesURI());

    store_ = std::make_unique<ecosystem::DefaultStore> (provider->getWebService());
    registerService<ecosystem::Store> (ecosystem::DefaultStore::serviceKey, store_.get(), false);

    userSession_ = std::make_unique<ecosystem::UserSession> (provider->getWebService());
    registerService<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, userSession_.get(), false);

    // The library is a singleton that manages its own lifetime, so the locator must not own it.
    registerService<ecosystem::InstrumentLibrary> ("ecosystem::InstrumentLibrary", &ecosystem::DefaultInstrumentLibrary::getInstance(), false);

    // Registered after both the store and the session exist, so a status change has a store to go
    // to. The destructor relies on userSession_ being set to undo this.
    userSession_->registerObserver (static_cast<common::Observer<ecosystem::UserStatusChangedEvent>*> (this));

    const ecosystem::ReferenceLibrariesStartup references {
        [] (const juce::String& path) { return common::ResourceManager::instance().getResource (path); },
        environment.getApplicationDataDirectory(), environment.getVelaruneDataSubDirectory ("Cabinets")
    };
    // The microphone and cabinet size libraries are published only once their set-up has
    // succeeded, so a lookup cannot find a half-prepared one. A failure ends the start-up before
    // the firmware checker exists, which is why finalize and the destructor test that pointer.
    if (! references.initializeMicrophonesLibrary (microphones_, microphonesUpdater_))
        return false;
    registerService<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary", &microphones_, false);

    if (! references.initializeCabinetSizesLibrary (cabinetSizes_, cabinetSizesUpdater_))
        return false;
    registerService<ecosystem::CabinetSizeLibrary> ("ecosystem::CabinetSizeLibrary", &cabinetSizes_, false);

    cabinetURIProvider_ = std::make_unique<ecosystem::DefaultCabinetURIProvider> (environment.getVelaruneDataSubDirectory ("Cabinets"));
    registerService<ecosystem::CabinetURIProvider> ("ecosystem::CabinetURIProvider", cabinetURIProvider_.get(), false);

    uriDataCache_ = std::make_unique<common::MemoryURIDataCache>();
    // The capacity is set before the cache is registered, so no user can fill it under another
    // limit.
    uriDataCache_->setCapacity (common::URIDataCache::defaultCapacity);
    registerService<common::URIDataCache> (common::URIDataCache::serviceKey, uriDataCache_.get(), false);

    // Its thread starts at the end of initialize, unless the period is below 1.
    firmwareChecker_ = std::make_unique<remote::FirmwarePackageUpdateChecker> (environment.getApplicationDataSubDirectory ("Firmware"));
    // Only the period is stored here. A value below 1 later keeps initialize from starting the
    // checker.
    firmwareCheckingMinutes_ = firmwareCheckingPeriod();
    return true;
}

int GlobalServices::firmwareCheckingPeriod()
{
    // Without the flag the default period applies and nothing is logged. With it, "30" gives 30
    // minutes, "abc" cannot be converted and falls back to the default, and "0" or "-5" is
    // returned as it is and disables the check.
    if (! common::FeatureFlagCheckerAccessor::hasFeature (firmwareFrequencyFlag))
        return defaultFirmwareCheckingMinutes;

    bool ok = false;
    auto period = vx::Converter::stringToInt (common::FeatureFlagCheckerAccessor::getFeatureValue (firmwareFrequencyFlag), ok);
    if (! ok)
        period = defaultFirmwareCheckingMinutes;

    if (period < 1)
        logLine (common::Logger::Warning, "initializeEcosystemServices", __LINE__,
                 juce::String (firmwareFrequencyFlag) + " feature flag detected, new firmwares checking disabled");
    else
        logLine (common::Logger::Warning, "initializeEcosystemServices", __LINE__,
                 juce::String (firmwareFrequencyFlag) + " feature flag detected, new firmwares checked every " + juce::String (period) + "mn");
    return period;
}

void GlobalServices::finalize()
{
    auto& locator = common::ServiceLocator::instance();
    // Feature usage is stopped before the fast shutdown test, so it is ended properly on both
    // paths. A missing service, as after a failed start-up or a second call, is simply skipped.
    if (auto* featureUsage = locator.getServiceInstance<remote::feature::FeatureUsageService> (remote::feature::FeatureUsageService::serviceKey))
    {
        featureUsage->stop();
        // The locator owns it: this deletes it, waiting for an upload still running.
        locator.unregisterService (remote::feature::FeatureUsageService::serviceKey);
        // The service has already left the locator, so its key is taken off the list too;
        // otherwise the destructor would unregister it a second time.
        registeredKeys_.erase (std::remove (registeredKeys_.begin(), registeredKeys_.end(),
                                            juce::String (remote::feature::FeatureUsageService::serviceKey)),
                               registeredKeys_.end());
    }

    // The fast path skips the waits for the URI loader and the firmware checker. The destructor
    // still stops the checker when it runs.
    if (common::FeatureFlagCheckerAccessor::hasFeature (fastShutdownFlag))
    {
        logLine (common::Logger::Warning, "finalize", __LINE__, "Fast shutdown feature flag detected: services not properly stopped");
        return;
    }

    // The loader's worker ends with the loader: a loader without a worker takes its place,
    // so the service stays registered, as every other one does, but serves no more requests.
    if (uriLoader_ != nullptr)
    {
        auto stopped = std::make_unique<common::DefaultAsyncURILoader>();
        // The replacement is registered before the old loader is stopped, so later lookups already
        // get the new one. After the swap the member owns the replacement, and the local variable,
        // despite having held the new loader until then, holds the old one to be stopped.
        registerService<common::AsyncURILoader> (common::AsyncURILoader::serviceKey, stopped.get(), false);
        std::swap (uriLoader_, stopped);
        // Waits for the request being run and drops the queued ones. A worker that ended on
        // an exception must not end the shut-down with it.
        try
        {
            stopped->stop();
        }
        catch (const std::exception& e)
        {
            logLine (common::Logger::Error, "finalize", __LINE__, juce::String ("The URI loader's worker ended on an exception: ") + e.what());
        }
        stopped.reset();
    }

    // A checker that was never started has no thread to wait for.
    if (firmwareChecker_ != nullptr)
        firmwareChecker_->stop();
}

common::observer::ObserveResult GlobalServices::observe (const common::ConfigurationNeedUpdateEvent& event)
{
    directoriesSetting_.updateConfiguration (event.configuration);
    return {};
}

common::observer::ObserveResult GlobalServices::observe (const ecosystem::UserStatusChangedEvent& event)
{
    // Both pointers are tested because an event may carry no session, and the store is created
    // separately from the observer registration.
    if (store_ != nullptr && event.session != nullptr)
        store_->update (*event.session);
    return {};
}
} // namespace vx
