/*
 * Builds the surroundings a session test needs: staged resources, temporary user folders, a
 * simulated USB backend, a local web server and the services the program looks up through the
 * global locator. A test plugs a simulated unit, then opens a device or a whole session on it, and
 * later inspects the reports the unit received or the web requests made. Much of this state is
 * global to the process, so the constructor's order matters and the destructor takes services down
 * before the objects behind them. Failures while plugging or opening are recorded as test failures
 * and come back as empty results.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxDravonHardware/Notifier.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>
#include <VxUSB/USBChannel.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>

#include <ForwardingChannel.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orrinettest
{
namespace
{
const juce::File stagedResources { VX_ORRINET_RESOURCE_FOLDER };

// Keeps the relative path, so "ui/default/dialogs" ends up at the same place below the root. A
// failed assertion leaves only this function: the caller carries on with the failure recorded.
void copyStaged (const juce::String& path, const juce::File& root)
{
    const auto source = stagedResources.getChildFile (path);
    const auto target = root.getChildFile (path);
    if (source.isDirectory())
    {
        target.createDirectory();
        ASSERT_TRUE (source.copyDirectoryTo (target)) << path;
    }
    else
    {
        target.getParentDirectory().createDirectory();
        ASSERT_TRUE (source.copyFileTo (target)) << path;
    }
}

/** The unit's USB channel seen as a link that cannot take large transfers; everything else
    goes through unchanged. */
class NarrowChannel final : public common::testing::ForwardingChannel
{
public:
    using ForwardingChannel::ForwardingChannel;

    bool allowLargeTransfers() const override { return false; }
};
} // namespace

// Returns the documents folder. The environment variables apply to the whole process, and the
// final 1 replaces an earlier value, so each new environment points them at its own folders.
// Locating the company folders comes last, once the directories, the variables and the application
// name are in place.
juce::File useTemporaryUserFolders (const juce::File& root)
{
    const auto data = root.getChildFile ("data");
    const auto config = root.getChildFile ("config");
    const auto documents = root.getChildFile ("Documents");
    data.createDirectory();
    config.createDirectory();
    documents.createDirectory();
    config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + documents.getFullPathName() + "\"\n");
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    auto& environment = common::RuntimeEnvironment::instance();
    environment.setApplicationName ("Orrinet");
    environment.locateCompanyFolders();
    return documents;
}

SessionTestEnvironment::SessionTestEnvironment()
{
    VxOrrinetLibrary::use();
    VxDravonHardwareLibrary::use();

    // The program's own resources, as the pack holds them.
    const auto& root = gui_.getResourceFolder();
    copyStaged ("config", root);
    copyStaged ("ui/default/dialogs", root);
    copyStaged ("audio", root);
    copyStaged ("factory_reset", root);
    // Reads the file that copying "config" has just put under the resource folder, so it cannot
    // move above those copies.
    gui_.setUserMessages (root.getChildFile ("config/usermessages.xml").loadFileAsString());

    useTemporaryUserFolders (temp_.getFolder());

    usb::HIDBackend::setInstance (backend_);

    server_.setDefaultReply (testsupport::WebReply::text ("OK"));
    // Web requests are directed to the local server before the web service provider and the user
    // session are created.
    gui_.getFeatureFlags().set ("WebServiceUrl", server_.urlFor ("/ws/"));

    auto& locator = common::ServiceLocator::instance();
    locator.registerServiceInstance<common::network::VelaruneLocalNetworkChecker> (
        common::network::VelaruneLocalNetworkChecker::serviceKey, &networkChecker_, false);
    // The final true goes with the provider created here by new; the services registered with
    // false are objects this class holds and destroys itself.
    locator.registerServiceInstance<ecosystem::VelaruneWebServiceProvider> (ecosystem::VelaruneWebServiceProvider::serviceKey,
                                                                            new ecosystem::LegacyApiProvider(), true);
    loader_.start();
    locator.registerServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey, &loader_, false);
    locator.registerServiceInstance<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary", &microphones_, false);

    userSession_ = std::make_unique<ecosystem::UserSession>();
    locator.registerServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, userSession_.get(), false);
    store_ = std::make_unique<ecosystem::DefaultStore>();
    locator.registerServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey, store_.get(), false);

    featureUsage_ = std::make_unique<remote::feature::FeatureUsageService>();
    locator.registerServiceInstance<remote::feature::FeatureUsageService> (remote::feature::FeatureUsageService::serviceKey,
                                                                           featureUsage_.get(), false);
}

SessionTestEnvironment::~SessionTestEnvironment()
{
    // Goes in the reverse order of creation for feature usage, store and user session. Each is
    // unregistered before it is destroyed, so the locator cannot hand out a pointer to a deleted
    // object.
    auto& locator = common::ServiceLocator::instance();
    locator.unregisterService (remote::feature::FeatureUsageService::serviceKey);
    featureUsage_.reset();
    locator.unregisterService (ecosystem::DefaultStore::serviceKey);
    store_.reset();
    locator.unregisterService (ecosystem::UserSession::serviceKey);
    userSession_.reset();
    locator.unregisterService (common::AsyncURILoader::serviceKey);
    locator.unregisterService (common::network::VelaruneLocalNetworkChecker::serviceKey);
    // Messages still queued are delivered now, while the members they may refer to and the
    // simulated backend still exist.
    testsupport::drainMessageQueue();
    usb::HIDBackend::setInstance (nullptr);
}

// An unknown model gives a result without a unit, which openDevice() turns into an empty pointer.
// The version and state are cut to one byte each, so they must lie between 0 and 255.
PluggedUnit SessionTestEnvironment::plug (const std::string& model, int major, int minor, int state)
{
    PluggedUnit plugged;
    plugged.unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus_->plugProtocolModel (model));
    if (plugged.unit == nullptr)
    {
        ADD_FAILURE() << "no simulated model " << model;
        return plugged;
    }
    auto identity = plugged.unit->getIdentity();
    identity.firmwareMajor = (std::uint8_t) major;
    identity.firmwareMinor = (std::uint8_t) minor;
    identity.state = (std::uint8_t) state;
    plugged.unit->setIdentity (identity);

    // The serial number links the simulated unit to its entry in the backend's device list;
    // openDevice() needs that entry to build the USB channel.
    for (const auto& device : backend_->enumerate (0, 0))
        if (device.serialNumber == juce::String (plugged.unit->getSerialNumber()))
            plugged.device = device;
    lastUnit_ = plugged.unit;
    return plugged;
}

void SessionTestEnvironment::copyStagedResources (const juce::String& path)
{
    copyStaged (path, gui_.getResourceFolder());
}

// Returns an empty pointer without a further failure if there is no unit, since plug() has already
// recorded one. The wait runs the message loop for at most five seconds, and the hardware
// description is used only once the device is connected.
std::unique_ptr<dravon::ASyncDravon> SessionTestEnvironment::openDevice (const PluggedUnit& unit)
{
    if (unit.unit == nullptr)
        return {};
    std::unique_ptr<common::CommunicationChannel> channel = std::make_unique<usb::USBChannel> (unit.device);
    // The wrapper takes over the real channel and changes only its answer about large transfers,
    // which lets tests exercise a link without them.
    if (! largeTransfersAllowed_)
        channel = std::make_unique<NarrowChannel> (std::move (channel));
    auto device = std::make_unique<dravon::ASyncDravon> (std::move (channel), dravon::async::MessageManagerNotifierBuilder());
    if (! testsupport::runMessageLoopUntil ([&] { return device->isConnected(); }, 5000))
    {
        ADD_FAILURE() << "the unit's loop did not come up";
        return {};
    }

    sizeToModel (*unit.unit, device->getHardwareDescription());
    return device;
}

// The counts are the highest index plus one, not the number of names: indices 0, 1 and 5 give 6. A
// missing or empty dictionary gives -1 + 1 = 0.
void SessionTestEnvironment::sizeToModel (dravonsim::MemoryUnit& unit, const dravon::Dravon::HardwareDescription& description)
{
    const auto highest = [] (const auto* dictionary)
    {
        int result = -1;
        if (dictionary != nullptr)
            for (const auto& entry : dictionary->getNamesWithIndices())
                result = std::max (result, entry.second);
        return result;
    };
    unit.setParameterCount (highest (description.parameterDictionary) + 1);
    unit.setSetupCount (highest (description.setupDictionary) + 1);
}

std::unique_ptr<remote::DravonSession> SessionTestEnvironment::openSession (const PluggedUnit& unit)
{
    auto device = openDevice (unit);
    if (device == nullptr)
        return {};
    auto session = std::make_unique<remote::DravonSession>();
    // The session takes ownership of the device here; the connection report and the model's
    // initialisation follow, as both belong to a session that has its device.
    session->attachDravon (std::move (device));
    session->reportConnection();
    session->initializeDravonModel ({});
    return session;
}

std::unique_ptr<remote::DravonSession> SessionTestEnvironment::openSession (const std::string& model, int major, int minor)
{
    return openSession (plug (model, major, minor));
}

// Returns copies in the order the unit lists them, leaving out reports that start with 0x7E. Tests
// that count or compare frames therefore do not see those.
std::vector<dravonsim::Report> SessionTestEnvironment::framesWritten (const dravonsim::MemoryUnit& unit) const
{
    std::vector<dravonsim::Report> frames;
    for (const auto& report : unit.getWrittenReports())
        if (report[0] != 0x7E)
            frames.push_back (report);
    return frames;
}

// Selects the recorded requests by their "opt" parameter, which must equal the operation exactly.
std::vector<testsupport::WebRequestRecord> SessionTestEnvironment::requestsFor (const juce::String& operation) const
{
    std::vector<testsupport::WebRequestRecord> found;
    for (const auto& request : server_.getRequests())
        if (request.params["opt"] == operation)
            found.push_back (request);
    return found;
}
} // namespace orrinettest
