#pragma once

#include <OrrinetShell/DirectoriesSetting.h>

#include <VxOrrinet/FirmwarePackageUpdateChecker.h>

#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/ReferenceLibraries.h>
#include <VxEcosystem/ReferenceLibraryUpdaters.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/UserSession.h>

#include <VxGUI/desktop/FileBrowsing.h>
#include <VxGUI/layout/ComponentTemplate.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/Configuration.h>
#include <VxCommon/Observer.h>
#include <VxCommon/ProductUpdate.h>
#include <VxCommon/SocialNetworks.h>
#include <VxCommon/URILoader.h>
#include <VxCommon/UserMessages.h>

#include <memory>
#include <vector>

namespace vx
{
/** The program's application-wide services: the one object that holds those without another
    owner, creates the others and registers every one in the service locator under its
    interface's name. The application creates it on first use, runs initialize() once at
    start-up and finalize() once at shut-down; it never deletes it (tests do, which withdraws
    everything it registered).

    Message thread only. */
class GlobalServices : public common::Observer<common::ConfigurationNeedUpdateEvent>,
                       public common::Observer<ecosystem::UserStatusChangedEvent>
{
public:
    static constexpr const char* userMessagesUri = "resource://config/usermessages.xml";
    static constexpr const char* firmwareFrequencyFlag = "FirmwareServerUpdatesChekingFrequency";
    static constexpr const char* fastShutdownFlag = "FastShutdown";
    static constexpr int defaultFirmwareCheckingMinutes = 720;

    /** The one set, created on first call. */
    static GlobalServices& getInstance();
    /** The set when it exists, else null. */
    static GlobalServices* getInstanceWithoutCreating() noexcept { return instance_; }

    /** Withdraws every service it registered (deleting those the locator owns), then its
        members go. Only tests delete the set. */
    ~GlobalServices() override;

    GlobalServices (const GlobalServices&) = delete;
    GlobalServices& operator= (const GlobalServices&) = delete;

    /** Creates and registers the services. Needs "common::Configuration" registered. False
        when the user messages cannot be loaded (nothing is registered then) or the online
        services cannot be set up (the later services are then missing). */
    bool initialize();

    /** Writes the feature usage back and withdraws its service; unless "FastShutdown" is set,
        stops the asynchronous URI loader's worker (requests still queued are dropped; an
        exception that had ended the worker is logged) and the firmware package update
        checker's thread (waiting for a running check). */
    void finalize();

    DirectoriesSetting& getDirectoriesSetting() noexcept { return directoriesSetting_; }
    common::ProductUpdateChecker& getProductUpdateChecker() noexcept { return productUpdateChecker_; }
    /** Made over the application data's "Firmware" folder by initialize(); null before. */
    remote::FirmwarePackageUpdateChecker* getFirmwarePackageUpdateChecker() const noexcept { return firmwareChecker_.get(); }
    common::DefaultUserMessageLibrary& getUserMessages() noexcept { return userMessageLibrary_; }
    /** After finalize(), a loader without a worker. */
    common::DefaultAsyncURILoader* getURILoader() const noexcept { return uriLoader_.get(); }
    ecosystem::DefaultStore* getStore() const noexcept { return store_.get(); }
    ecosystem::UserSession* getUserSession() const noexcept { return userSession_.get(); }

    /** The firmware feed's checking period in minutes from the feature flag (720 without it
        or when it is not a number); logs when the flag is set. Below 1: checking is off. */
    static int firmwareCheckingPeriod();

    common::observer::ObserveResult observe (const common::ConfigurationNeedUpdateEvent& event) override;
    /** Fills the store for a logged-in user or a guest, empties it for anyone else. */
    common::observer::ObserveResult observe (const ecosystem::UserStatusChangedEvent& event) override;

private:
    GlobalServices();

    bool initializeUserMessages();
    bool initializeEcosystemServices();
    void loadComponentTemplates();

    /** Registers under the key and remembers the key for the destructor. */
    template <class Interface, class Implementation>
    void registerService (const juce::String& key, Implementation* service, bool owned);

    static inline GlobalServices* instance_ = nullptr;

    common::DefaultUserMessageLibrary userMessageLibrary_;
    DirectoriesSetting directoriesSetting_;
    common::DefaultSocialNetworkService socialNetworks_;
    std::unique_ptr<ecosystem::UserSession> userSession_;
    // Shut-down ends its worker by deleting it, after putting a loader without a worker in
    // its place.
    std::unique_ptr<common::DefaultAsyncURILoader> uriLoader_ = std::make_unique<common::DefaultAsyncURILoader>();
    gui::ComputerFileSelectorService fileSelector_;
    ecosystem::DefaultCabinetSizeLibrary cabinetSizes_;
    ecosystem::DefaultCabinetSizeLibraryUpdater cabinetSizesUpdater_ { cabinetSizes_ };
    ecosystem::DefaultMicrophoneLibrary microphones_;
    ecosystem::DefaultMicrophoneLibraryUpdater microphonesUpdater_ { microphones_ };
    // Its folder is known only once the online services are set up.
    std::unique_ptr<ecosystem::DefaultCabinetURIProvider> cabinetURIProvider_;
    std::unique_ptr<common::MemoryURIDataCache> uriDataCache_;
    std::unique_ptr<ecosystem::DefaultStore> store_;
    common::ProductUpdateChecker productUpdateChecker_;
    std::unique_ptr<remote::FirmwarePackageUpdateChecker> firmwareChecker_;
    int firmwareCheckingMinutes_ = 0;
    gui::layout::DefaultComponentTemplateDictionary componentTemplates_;

    common::Configuration* observedConfiguration_ = nullptr;
    std::vector<juce::String> registeredKeys_;
};
} // namespace vx
