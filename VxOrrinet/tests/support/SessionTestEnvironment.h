#pragma once

#include "GuiTestEnvironment.h"

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/FeatureUsageService.h>

#include <VxEcosystem/ReferenceLibraries.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/ASyncDravon.h>

#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/NetworkConfiguration.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/TempFolder.h>

#include <atomic>
#include <memory>
#include <string>

namespace orrinettest
{
/** Points the user's folders (XDG data, configuration and documents) into "data", "config"
    and "Documents" under root and names the application "Orrinet"; returns the documents
    folder. */
juce::File useTemporaryUserFolders (const juce::File& root);

/** Answers whether this computer is on the maker's office network as the test says. */
class FakeLocalNetworkChecker : public common::network::VelaruneLocalNetworkChecker
{
public:
    bool isOnVelaruneLocalNetwork() override { return onLocalNetwork.load(); }
    std::atomic<bool> onLocalNetwork { false };
};

/** A simulated unit plugged into the environment's bus. */
struct PluggedUnit
{
    std::shared_ptr<dravonsim::MemoryUnit> unit;
    usb::HIDDeviceInfo device;
};

/** What a test of the session library or the application stands on, undone when it goes:
    - the GUI test environment (a resource folder of its own, user messages, feature flags,
      the theme on demand, a record of logged errors and warnings, a service scope);
    - in that folder, the program's session files, unit models, texts, dialog pictures and
      factory-reset data, copied from the build's staged resources;
    - the application-data and documents folders in a temporary folder, the application
      named "Orrinet";
    - a simulated bus reached through the HID seam;
    - the fake web server behind the web service (feature flag "WebServiceUrl"), answering
      "OK" to every request unless a test routes otherwise;
    - the services the session looks up: web service provider, URI loader, user session,
      store, microphone library, office-network check (answering no) and feature usage.

    Sessions are built as the rack entry builds them (openSession). Message thread only. */
class SessionTestEnvironment
{
public:
    SessionTestEnvironment();
    ~SessionTestEnvironment();

    SessionTestEnvironment (const SessionTestEnvironment&) = delete;
    SessionTestEnvironment& operator= (const SessionTestEnvironment&) = delete;

    /** Plugs a unit of the simulator's model ("tessel", "orvel", "vostrel", ...) with this
        firmware and running state (2: firmware, 1: boot loader), sized to its model's
        dictionaries once opened. */
    PluggedUnit plug (const std::string& model, int major = 4, int minor = 22, int state = 2);

    /** Copies a file or folder of the build's staged resources (a path such as
        "ui/default/cab-preset-panel") into the environment's resource folder. */
    void copyStagedResources (const juce::String& path);

    /** From now on units are opened over a channel that refuses large transfers (a link
        that cannot carry cabinets from the computer or the store), or over the plain USB
        channel again. */
    void setLargeTransfersAllowed (bool allowed) noexcept { largeTransfersAllowed_ = allowed; }

    /** Opens the unit's device object and waits (bounded) for its loop; null on failure. */
    std::unique_ptr<dravon::ASyncDravon> openDevice (const PluggedUnit& unit);

    /** The session of a racked unit: the device attached, the connection reported, the
        generic model built. Null when the device could not be opened. */
    std::unique_ptr<remote::DravonSession> openSession (const PluggedUnit& unit);

    /** Gives the simulated memory as many values as the unit's model names, so that every
        parameter and setup the host asks for exists. */
    static void sizeToModel (dravonsim::MemoryUnit& unit, const dravon::Dravon::HardwareDescription& description);

    /** Plugs and opens in one go. */
    std::unique_ptr<remote::DravonSession> openSession (const std::string& model, int major = 4, int minor = 22);

    /** The unit last plugged. */
    const std::shared_ptr<dravonsim::MemoryUnit>& getUnit() const noexcept { return lastUnit_; }

    /** Reports the host wrote to the unit, without acknowledgements. */
    std::vector<dravonsim::Report> framesWritten (const dravonsim::MemoryUnit& unit) const;

    guitest::GuiTestEnvironment& getGui() noexcept { return gui_; }
    testsupport::FakeWebServer& getServer() noexcept { return server_; }
    FakeLocalNetworkChecker& getNetworkChecker() noexcept { return networkChecker_; }
    ecosystem::UserSession& getUserSession() noexcept { return *userSession_; }
    ecosystem::DefaultMicrophoneLibrary& getMicrophones() noexcept { return microphones_; }
    remote::feature::FeatureUsageService& getFeatureUsage() noexcept { return *featureUsage_; }
    common::DefaultAsyncURILoader& getLoader() noexcept { return loader_; }
    dravonsim::Bus& getBus() noexcept { return *bus_; }
    const testsupport::TempFolder& getTemp() const noexcept { return temp_; }

    /** The web service's requests with this "opt" value. */
    std::vector<testsupport::WebRequestRecord> requestsFor (const juce::String& operation) const;

private:
    testsupport::TempFolder temp_;
    guitest::GuiTestEnvironment gui_;
    testsupport::FakeWebServer server_;
    FakeLocalNetworkChecker networkChecker_;
    common::DefaultAsyncURILoader loader_;
    ecosystem::DefaultMicrophoneLibrary microphones_;
    std::unique_ptr<ecosystem::UserSession> userSession_;
    std::unique_ptr<ecosystem::DefaultStore> store_;
    std::unique_ptr<remote::feature::FeatureUsageService> featureUsage_;
    std::shared_ptr<dravonsim::Bus> bus_ = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend_ = std::make_shared<usb::SimulatedHIDBackend> (bus_);
    std::shared_ptr<dravonsim::MemoryUnit> lastUnit_;
    bool largeTransfersAllowed_ = true;
};
} // namespace orrinettest
