// The catalogue's services wired together as the application registers them at start-up:
// the web-service provider, the user session, the asynchronous loader and the reference
// libraries, all reaching the fake web service.

#include "CatalogueFixtures.h"
#include "WebServiceFixture.h"

#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/ReferenceLibraryUpdaters.h>
#include <VxEcosystem/UserSession.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Scramblers.h>
#include <VxCommon/ServiceLocator.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace ecosystem;
using namespace catalogue_test;

namespace
{
const juce::MemoryBlock frontPicture = bytes ("\x89PNG front");
// Compared byte for byte with the file written at the end of the download test, so it includes
// bytes that aren't printable text.
const juce::MemoryBlock zelData = bytes ("\x01\x02\x03zel of the box");

// Gives the UTF-8 bytes without a terminating zero, since the length leaves it out.
juce::MemoryBlock textBytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The folder of a login's IR data, computed here from its definition. */
juce::String digestOf (const juce::String& login)
{
    const auto lower = login.toLowerCase();
    return juce::MD5 (lower.toRawUTF8(), lower.getNumBytesAsUTF8()).toHexString();
}

// Counts the notifications, so a test can tell one update from two.
struct UpdateCounter : common::Observer<CabinetLibrary::LibraryUpdatedEvent>
{
    common::observer::ObserveResult observe (const CabinetLibrary::LibraryUpdatedEvent&) override
    {
        ++count;
        return {};
    }
    int count = 0;
};

/** The services as the application registers them, in a scope of their own, with the web
    service moved to the fake server by the feature flag the application honours. */
class ApplicationServices : public ::testing::Test
{
protected:
    // The order matters. The flags must be registered before the session is made, because the
    // UserSession constructor already creates its web service and the flag decides which server
    // that service talks to.
    void SetUp() override
    {
        VxCommonLibrary::use();
        serveWebService();

        auto& locator = common::ServiceLocator::instance();
        // Keeps the registrations below in a scope that TearDown() removes as a whole, so they
        // don't reach other tests.
        locator.pushScope();
        const auto features = temp.writeFile ("app.features", "<features><feature name=\"WebServiceUrl\">"
                                                                  + server.urlFor ("/ws/") + "</feature></features>");
        ASSERT_TRUE (flags.load (features)) << flags.getLastError();
        locator.registerServiceInstance<common::FeatureFlagChecker> (common::FeatureFlagCheckerAccessor::serviceKey, &flags, false);

        loader.start();
        locator.registerServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey, &loader, false);
        locator.registerServiceInstance<VelaruneWebServiceProvider> (VelaruneWebServiceProvider::serviceKey,
                                                                     new LegacyApiProvider(), true);
        // Built here rather than as a plain member, which would be constructed before SetUp() had
        // registered the flags.
        session = std::make_unique<UserSession>();
        locator.registerServiceInstance<UserSession> (UserSession::serviceKey, session.get(), false);

        cabinetsFolder = temp.getChildFile ("Cabinets");
        ASSERT_TRUE (cabinetsFolder.createDirectory());
    }

    // Runs before the members are destroyed, so the locator gives up its pointers to flags, loader
    // and session while they are still valid.
    void TearDown() override { common::ServiceLocator::instance().popScope(); }

    // Both api.php routes share one path and are told apart by opt. The service list is built from
    // the fake server's own address, so the addresses the services learn from it lead back here.
    void serveWebService()
    {
        const auto base = server.urlFor ("/ws");
        juce::StringPairArray services;
        services.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", services, testsupport::WebReply::text (ecosystem::testing::serviceListXml (base)));
        juce::StringPairArray login;
        login.set ("opt", "clp");
        server.addRoute ("GET", "/ws/api.php", login, testsupport::WebReply::text ("OK"));

        // The microphone list is served ciphered and the size list as plain XML, matching what
        // each updater has to read. Their entries, 30 and 7, don't occur in the built-in lists of
        // startup(), so finding them proves that the download was used.
        const auto microphones = textBytes ("<micList><mic Id=\"30\" Name=\"New\" Alias=\"NEW\" Type=\"1\"/></micList>");
        server.addRoute ("/ws/files/mics.dat", testsupport::WebReply::bytes (
                                                   common::BitShiftingCiphering (common::BitShiftingCiphering::plainShift).cipher (microphones)));
        server.addRoute ("/ws/files/cabinet_sizes.xml",
                         testsupport::WebReply::text ("<cabinet-sizes><cabinet-size id=\"7\" name=\"8x10\"/></cabinet-sizes>"));

        // Each download carries one part of the cabinet: this one the description and a picture,
        // the next one the Zel data alone. Both are needed before the cabinet is complete.
        server.addRoute ("/ws/info/Box.infocab",
                         testsupport::WebReply::bytes (compressDocument (
                             "<DravonCab Version=\"2\" Instrument=\"1\"><CabDsc>A box</CabDsc><Image Data=\"" + hexOf (frontPicture)
                             + "\"/></DravonCab>")));
        server.addRoute ("/ws/bought/Box.zel", testsupport::WebReply::bytes (compressDocument (
                                                   "<DravonCab Version=\"2\"><Zel Data=\"" + hexOf (zelData) + "\"/></DravonCab>")));
    }

    // Replaces the application's resources with two tiny lists, chosen by the end of the requested
    // path: microphones.xml gives the microphone list, and other paths give the sizes.
    ReferenceLibrariesStartup startup() const
    {
        ReferenceLibrariesStartup result;
        result.cabinetsFolder = cabinetsFolder;
        result.loadResource = [] (const juce::String& path)
        {
            return textBytes (path.endsWith ("microphones.xml")
                                  ? "<micList><mic Id=\"0\" Name=\"Dynamic 57\" Alias=\"SM57\" Type=\"1\"/></micList>"
                                  : "<cabinet-sizes><cabinet-size id=\"0\" name=\"4x12\"/></cabinet-sizes>");
        };
        return result;
    }

    // Members are destroyed in reverse order, so the session goes before the loader, and the
    // loader before the server it sends its requests to.
    testsupport::FakeWebServer server;
    testsupport::TempFolder temp;
    common::FileBasedFeatureFlagChecker flags;
    common::DefaultAsyncURILoader loader;
    std::unique_ptr<UserSession> session;
    juce::File cabinetsFolder;
};
} // namespace

TEST_F (ApplicationServices, ReferenceLibrariesTakeTheirListsFromTheRegisteredWebService)
{
    DefaultMicrophoneLibrary microphones;
    DefaultMicrophoneLibraryUpdater microphonesUpdater (microphones);
    DefaultCabinetSizeLibrary sizes;
    DefaultCabinetSizeLibraryUpdater sizesUpdater (sizes);

    // Installed before the libraries start up, so that the check at the end covers their whole
    // initialisation.
    LogRecorder log;
    ASSERT_TRUE (startup().initializeMicrophonesLibrary (microphones, microphonesUpdater));
    ASSERT_TRUE (startup().initializeCabinetSizesLibrary (sizes, sizesUpdater));

    // Neither updater was given an address, so these come from the service list of the registered
    // web service.
    EXPECT_EQ (microphonesUpdater.getRemoteAddress(), server.urlFor ("/ws/files/mics.dat"));
    EXPECT_EQ (sizesUpdater.getRemoteAddress(), server.urlFor ("/ws/files/cabinet_sizes.xml"));
    // One request each shows that start-up doesn't fetch a list twice.
    EXPECT_EQ (server.getRequestCount ("/ws/files/mics.dat"), 1);
    EXPECT_EQ (server.getRequestCount ("/ws/files/cabinet_sizes.xml"), 1);
    ASSERT_NE (microphones.getMicrophoneWithAlias ("NEW"), nullptr);
    // The built-in entry is still there beside the downloaded one, so the server's list adds to
    // the resource's list and doesn't replace it.
    EXPECT_NE (microphones.getMicrophoneWithAlias ("SM57"), nullptr);
    ASSERT_NE (sizes.getCabinetSizeWithId (EntryId (7)), nullptr);
    EXPECT_EQ (sizes.getCabinetSizeWithId (EntryId (7))->name.get(), "8x10");
    EXPECT_FALSE (log.contains (common::Logger::Warning, "WebServiceProvider not initialized"));
}

TEST_F (ApplicationServices, ALoggedInUsersCabinetDownloadLandsInTheUsersFolderAndUpdatesTheLibrary)
{
    // Mixed case on purpose: the folder is expected under the digest of the lower-case login.
    const juce::String login ("Someone@Example.com");
    ASSERT_EQ (session->login (login, Password ("secret")).code, 1);
    ASSERT_EQ (session->getUserStatus(), UserSession::LoggedIn);

    // No user source is given: the library asks the registered session.
    DefaultCabinetLibrary library;
    // The user has to be logged in by this point, because the library settles its Zel folder while
    // it initialises.
    ASSERT_TRUE (library.initialize (cabinetsFolder));
    const auto userFolder = cabinetsFolder.getChildFile (digestOf (login));
    EXPECT_EQ (library.getZelFolder(), userFolder);
    EXPECT_TRUE (userFolder.isDirectory());

    UpdateCounter updates;
    library.getLibraryUpdatedEventSubject().registerObserver (&updates);

    // What the store synchronisation does for a bought cabinet: note both downloads as
    // pending, and have the application's loader report them to the library.
    auto* box = library.createEmptyCabinet ("Box");
    const auto infoAddress = server.urlFor ("/ws/info/Box.infocab");
    const auto zelAddress = server.urlFor ("/ws/bought/Box.zel");
    // Both downloads are noted before either is requested. If the first could finish while it was
    // the only one pending, the library would take the cabinet as complete and send an update too
    // early.
    library.addPendingDownload (infoAddress, *box);
    library.addPendingDownload (zelAddress, *box);
    // Fetched through the locator, as other code would do it, to show that the registered loader
    // can be found and works.
    auto* applicationLoader = common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey);
    ASSERT_NE (applicationLoader, nullptr);
    applicationLoader->request (common::URIInfo (infoAddress), &library);
    applicationLoader->request (common::URIInfo (zelAddress), &library);

    // The results arrive through the message loop, so the test has to run it; simply waiting would
    // never let the count rise.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return updates.count > 0; }));
    // Handles the messages still queued, so that a second, unwanted update would be counted before
    // the next check.
    testsupport::drainMessageQueue();
    EXPECT_EQ (updates.count, 1); // once, after the second download

    EXPECT_EQ (box->status.get(), Cabinet::Status::Ready);
    // Nothing is left pending, so both addresses were matched to the cabinet when their downloads
    // ended.
    EXPECT_EQ (library.getPendingDownloadCount (*box), 0);
    const auto zelFile = userFolder.getChildFile ("Box.zel");
    juce::MemoryBlock written;
    ASSERT_TRUE (zelFile.loadFileAsData (written));
    EXPECT_EQ (written, zelData);
    EXPECT_EQ (box->zelUri.get().getURI(), "file://" + zelFile.getFullPathName());
    // The Zel file belongs to the user's folder and must not turn up in the shared one, where the
    // metadata and pictures go.
    EXPECT_FALSE (cabinetsFolder.getChildFile ("Box.zel").exists());
    // A file with each of these extensions is expected, although the infocab held a single Image
    // element.
    for (const auto* extension : { ".cabmeta", ".fim", ".bim", ".tim", ".cim" })
        EXPECT_TRUE (cabinetsFolder.getChildFile (juce::String ("Box") + extension).existsAsFile()) << extension;

    // The counter is declared after the library and so is destroyed first; without this call the
    // library would keep a pointer to it.
    library.getLibraryUpdatedEventSubject().unregisterObserver (&updates);
}

TEST_F (ApplicationServices, OnlyALoggedInOrOfflineSessionGivesAUserFolder)
{
    // One login supplies the credentials for all the cases; after that just the status changes, so
    // the status alone decides the outcome.
    ASSERT_EQ (session->login ("someone@example.com", Password ("secret")).code, 1);
    struct Case
    {
        int status;
        bool hasFolder;
    };
    // Offline gets the folder too, so a user without a connection can still reach downloaded
    // cabinets.
    for (const auto& c : { Case { UserSession::LoggedIn, true }, Case { UserSession::Offline, true },
                           Case { UserSession::NotLoggedIn, false }, Case { UserSession::Guest, false },
                           Case { UserSession::Banned, false } })
    {
        session->setUserStatus (c.status);
        // A new library for each status, because the folder is chosen in initialize().
        DefaultCabinetLibrary library;
        ASSERT_TRUE (library.initialize (cabinetsFolder));
        EXPECT_EQ (library.getZelFolder() == cabinetsFolder.getChildFile (digestOf ("someone@example.com")), c.hasFolder)
            << "status " << c.status;
        // The line above shows whether the folder is the user's; this one adds that a status
        // without a folder gives an empty File and not some other path.
        EXPECT_EQ (library.getZelFolder() == juce::File(), ! c.hasFolder) << "status " << c.status;
    }

    // Without a registered session nobody is logged in.
    common::ServiceLocator::instance().unregisterService (UserSession::serviceKey);
    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (cabinetsFolder));
    EXPECT_EQ (library.getZelFolder(), juce::File());
}
