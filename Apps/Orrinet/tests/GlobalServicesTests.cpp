/*
 * Starts and shuts down the shared set of services over the fixture's own folders and fake web
 * server, and checks what each phase leaves behind. Files, routes and flags that the start reads
 * are put in place before initialize. The tests then look services up by key, read the log, or
 * inspect the server's requests and the files on disk. Work done on other threads is awaited by
 * running the message loop with a condition, so the checks on its result come after that wait. The
 * last tests cover finalize: a normal shut-down, a fast one, and one after the loader's worker has
 * failed.
 */
#include "ShellFixture.h"

#include <OrrinetShell/DirectoriesSetting.h>
#include <OrrinetShell/main_flight_case/MainFlightCaseTicketCreationService.h>

#include <VxOrrinet/FeatureUsageService.h>

#include <VxEcosystem/ReferenceLibraries.h>
#include <VxEcosystem/UserIRLibrary.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxGUI/HeadUpDisplay.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/UrlLauncher.h>

#include <VxModel/ComponentModelService.h>

#include <VxCommon/CipheredFile.h>
#include <VxCommon/Converter.h>
#include <VxCommon/FeatureUsage.h>
#include <VxCommon/Helpdesk.h>
#include <VxCommon/ResourceManager.h>
#include <VxCommon/Scramblers.h>

#include <testsupport/MessageLoop.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <functional>
#include <thread>

using shelltest::ShellFixture;
using vx::GlobalServices;

namespace
{
/** Each key of the service table with a look-up through its interface. */
std::vector<std::pair<juce::String, std::function<bool()>>> serviceTable()
{
    // The null pointer just carries the interface type into the lambda and is not dereferenced.
    // The look-up runs when the returned function is called, so the answer reflects the registry
    // at that moment. The key is captured as a bare pointer, which is fine for string literals.
    const auto entry = [] (auto* typeTag, const char* key)
    {
        using T = std::remove_pointer_t<decltype (typeTag)>;
        return std::pair<juce::String, std::function<bool()>> (key, [key] { return ShellFixture::find<T> (key) != nullptr; });
    };
    // Two keys end in "FeatureUsageService", one under common and one under remote. The finalize
    // test selects both by that ending, so a new key with the same ending would join them.
    return {
        entry ((model::ComponentModelService*) nullptr, "model::ComponentModelService"),
        entry ((common::UserMessageLibrary*) nullptr, "common::UserMessageLibrary"),
        entry ((common::RuntimeEnvironmentEditor*) nullptr, "common::RuntimeEnvironmentEditor"),
        entry ((gui::DesktopService*) nullptr, "gui::DesktopService"),
        entry ((gui::UrlLauncher*) nullptr, "gui::UrlLauncher"),
        entry ((gui::HeadUpDisplay*) nullptr, "gui::HeadUpDisplay"),
        entry ((gui::layout::ComponentTemplateDictionary*) nullptr, "gui::layout::ComponentTemplateDictionary"),
        entry ((gui::FileSelectorService*) nullptr, "gui::FileSelectorService"),
        entry ((common::SocialNetworkService*) nullptr, "common::SocialNetworkService"),
        entry ((common::AsyncURILoader*) nullptr, "common::AsyncURILoader"),
        entry ((ecosystem::UserIRLibrary*) nullptr, "ecosystem::UserIRLibrary"),
        entry ((ecosystem::VelaruneWebServiceProvider*) nullptr, "ecosystem::VelaruneWebServiceProvider"),
        entry ((ecosystem::Store*) nullptr, "ecosystem::Store"),
        entry ((ecosystem::UserSession*) nullptr, "ecosystem::UserSession"),
        entry ((ecosystem::InstrumentLibrary*) nullptr, "ecosystem::InstrumentLibrary"),
        entry ((ecosystem::MicrophoneLibrary*) nullptr, "ecosystem::MicrophoneLibrary"),
        entry ((ecosystem::CabinetSizeLibrary*) nullptr, "ecosystem::CabinetSizeLibrary"),
        entry ((ecosystem::CabinetURIProvider*) nullptr, "ecosystem::CabinetURIProvider"),
        entry ((common::URIDataCache*) nullptr, "common::URIDataCache"),
        entry ((common::feature::FeatureUsageService*) nullptr, "common::feature::FeatureUsageService"),
        entry ((remote::feature::FeatureUsageService*) nullptr, "remote::feature::FeatureUsageService"),
        entry ((common::helpdesk::HelpdeskService*) nullptr, "common::helpdesk::HelpdeskService"),
        entry ((common::AsyncURILoaderFactory*) nullptr, "common::AsyncURILoaderFactory"),
        entry ((gui::helpdesk::TicketCreationService*) nullptr, "gui::helpdesk::TicketCreationService"),
    };
}

// Lists the keys that resolve right now, in table order, so two lists taken at different times can
// be compared directly.
juce::StringArray resolvingKeys()
{
    juce::StringArray keys;
    for (const auto& [key, found] : serviceTable())
        if (found())
            keys.add (key);
    return keys;
}

// A failed assertion here returns from this helper alone; the calling test records the failure and
// carries on.
void writeUsageFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryBlock bytes;
    vx::Converter::stringToBytes (text, bytes);
    ASSERT_TRUE (common::CipheredFile::write<common::BitShiftingCiphering> (file, bytes, common::BitShiftingCiphering::shiftWithLeadByte));
}

// Selects by the "opt" parameter and ignores the path, since one address can serve several
// operations. The records are copies in the order of the server's own list.
std::vector<testsupport::WebRequestRecord> requestsFor (const testsupport::FakeWebServer& server, const juce::String& operation)
{
    std::vector<testsupport::WebRequestRecord> found;
    for (const auto& request : server.getRequests())
        if (request.params["opt"] == operation)
            found.push_back (request);
    return found;
}
} // namespace

TEST (GlobalServices, InitializeRegistersEveryServiceOverTheProgramsResources)
{
    ShellFixture f;
    auto& services = GlobalServices::getInstance();
    EXPECT_EQ (&GlobalServices::getInstance(), &services) << "one set";
    ASSERT_TRUE (services.initialize());
    for (const auto& [key, found] : serviceTable())
        EXPECT_TRUE (found()) << key;
    // The look-up goes through the general interface, so the cast is what tells which
    // implementation was registered.
    EXPECT_NE (dynamic_cast<vx::helpdesk::MainFlightCaseTicketCreationService*> (
                   ShellFixture::find<gui::helpdesk::TicketCreationService> ("gui::helpdesk::TicketCreationService")),
               nullptr)
        << "the rack's ticket creation";

    // What initialize filled.
    EXPECT_TRUE (services.getUserMessages().hasString ("Dialogs/PresetDirectory/Title"));
    EXPECT_NO_THROW (ShellFixture::find<gui::layout::ComponentTemplateDictionary> ("gui::layout::ComponentTemplateDictionary")
                         ->getTemplate ("Place"))
        << "the program's templates";
    EXPECT_EQ (ShellFixture::find<common::SocialNetworkService> ("common::SocialNetworkService")->getSocialNetworkNames(),
               juce::StringArray ({ "facebook", "youtube", "twitter", "soundcloud" }));
    EXPECT_GT (ShellFixture::find<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary")->getMicrophones().size(), 0u);
    EXPECT_TRUE (f.configuration.hasSection ("Directories")) << "written at once";
    // The path is section, "properties" element, stored set, then one child for each of the three
    // folders.
    EXPECT_EQ (f.configuration.getSection ("Directories").findElement ("properties")->getFirstChildElement()->getNumChildElements(), 3);
    EXPECT_EQ (services.getUserSession()->getUserStatus(), ecosystem::UserSession::NotLoggedIn);

    // A save of the configuration writes the current folders.
    const auto presets = f.documents.getChildFile ("Elsewhere").getFullPathName();
    // The folder changes after the start, so finding it in the file shows that saving collects the
    // current value and does not repeat what the start wrote.
    common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presets);
    ASSERT_TRUE (f.configuration.save());
    EXPECT_TRUE (f.configuration.getFile().loadFileAsString().contains (presets));
}

TEST (GlobalServices, UserMessagesInSeveralPartsMergeWhenEachIsAStringsDocument)
{
    ShellFixture f;
    const auto second = f.temp.getFolder().getChildFile ("second");
    auto handler = std::make_unique<common::FolderResourceHandler> (f.gui.getResourceFolder());
    // Both folders now offer config/usermessages.xml, so the start finds the texts in two parts.
    handler->addFolder (second);
    common::ResourceManager::instance().setHandler (std::move (handler));
    const auto writeSecond = [&] (const juce::String& root)
    {
        // Creating the file first also creates its missing parent folders.
        second.getChildFile ("config/usermessages.xml").create();
        second.getChildFile ("config/usermessages.xml")
            .replaceWithText ("<" + root + "><group id=\"Extra\"><string id=\"Only\">Second part</string></group></" + root + ">");
    };

    // The second part has to be on disk before initialize, which reads and merges the texts.
    writeSecond ("strings");
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    EXPECT_EQ (services.getUserMessages().getString ("Extra/Only"), "Second part");
    EXPECT_TRUE (services.getUserMessages().hasString ("Dialogs/PresetDirectory/Title")) << "the first part's texts";
}

TEST (GlobalServices, APartRootedElsewhereFailsTheStartAndRegistersNothing)
{
    ShellFixture f;
    const auto second = f.temp.getFolder().getChildFile ("second");
    second.getChildFile ("config/usermessages.xml").create();
    // The root is "texts", unlike the first part's "strings", and this mismatch is what makes the
    // merge fail.
    second.getChildFile ("config/usermessages.xml").replaceWithText ("<texts><string id=\"A\">a</string></texts>");
    auto handler = std::make_unique<common::FolderResourceHandler> (f.gui.getResourceFolder());
    handler->addFolder (second);
    common::ResourceManager::instance().setHandler (std::move (handler));

    // The test environment has texts and a component model service of its own.
    const auto before = resolvingKeys();
    // Clearing the log lets the test expect exactly two errors: the cause first, then the start's
    // own summary.
    f.gui.clearLoggedErrors();
    EXPECT_FALSE (GlobalServices::getInstance().initialize());
    const auto errors = f.gui.getLoggedErrors();
    // Asserted, because the next lines index into the list.
    ASSERT_EQ (errors.size(), 2u);
    EXPECT_TRUE (errors[0].endsWith ("XML FormatError: tag should be 'strings' instead of texts")) << errors[0];
    EXPECT_TRUE (errors[1].endsWith ("Cannot initialize user message resources")) << errors[1];
    EXPECT_EQ (resolvingKeys(), before);
}

TEST (GlobalServices, ASingleUserMessagePartIsReadWhateverItsRoot)
{
    ShellFixture f;
    // Overwrites the sole part. With nothing to merge, the root's name is not checked, and it
    // takes no part in the look-up either: group "G" and string "A" give the key "G/A".
    f.gui.getResourceFolder().getChildFile ("config/usermessages.xml")
        .replaceWithText ("<texts><group id=\"G\"><string id=\"A\">alone</string></group></texts>");
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    EXPECT_EQ (services.getUserMessages().getString ("G/A"), "alone");
}

TEST (GlobalServices, TheUsageOfThePreviousRunIsPostedAndItsFileDeleted)
{
    ShellFixture f;
    juce::StringPairArray usage;
    // The route answers just those requests whose "opt" has this value, so other calls to the same
    // address are not taken for the upload.
    usage.set ("opt", "fsts");
    f.server.addRoute ("GET", "/ws/api.php", usage, testsupport::WebReply::text ("OK"));
    const auto file = f.applicationData().getChildFile ("features.dat");
    // Stands for what an earlier run left behind; it must exist before initialize, which starts
    // the upload.
    writeUsageFile (file, "<features-usage><product name=\"Dravon Pivar\"/></features-usage>");

    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    auto* featureUsage = ShellFixture::find<remote::feature::FeatureUsageService> ("remote::feature::FeatureUsageService");
    ASSERT_NE (featureUsage, nullptr);
    EXPECT_TRUE (featureUsage->isStarted());
    // The upload finishes after initialize has returned, so both the deletion and the request are
    // checked after this wait.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return featureUsage->isUploadFinished(); }, 15000));
    EXPECT_FALSE (file.exists());
    const auto posts = requestsFor (f.server, "fsts");
    ASSERT_EQ (posts.size(), 1u);
    // The two places are joined so that the test holds whether the data travels in the body or as
    // a parameter.
    EXPECT_TRUE ((posts[0].body.toString() + posts[0].params["data"]).contains ("Dravon Pivar"));
}

TEST (GlobalServices, WithoutAUsageFileNothingIsPostedOrLogged)
{
    ShellFixture f;
    ASSERT_TRUE (GlobalServices::getInstance().initialize());
    auto* featureUsage = ShellFixture::find<remote::feature::FeatureUsageService> ("remote::feature::FeatureUsageService");
    EXPECT_TRUE (featureUsage->isStarted()) << "enabled all the same";
    EXPECT_TRUE (requestsFor (f.server, "fsts").empty());
    // Other warnings are allowed; a missing usage file must simply not be reported as a failure.
    for (const auto& warning : f.gui.getLoggedWarnings())
        EXPECT_FALSE (warning.contains ("Failed")) << warning;
}

TEST (GlobalServices, AnEarlierMicrophoneCopyMovesIntoTheCabinetsFolder)
{
    ShellFixture f;
    const auto old = f.applicationData().getChildFile ("microphones.dat");
    // The content is arbitrary, because the test looks at where the file ends up and not at what
    // it holds.
    ASSERT_TRUE (old.replaceWithText ("an earlier copy"));
    ASSERT_TRUE (GlobalServices::getInstance().initialize());
    const auto moved = common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets").getChildFile ("microphones.dat");
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (moved.existsAsFile());
}

TEST (GlobalServices, TheFirmwareCheckingPeriodComesFromItsFlag)
{
    ShellFixture f;
    const juce::String flag = GlobalServices::firmwareFrequencyFlag;
    // Without the flag the period is 720 minutes, and asking for it logs nothing.
    EXPECT_EQ (GlobalServices::firmwareCheckingPeriod(), 720);
    EXPECT_TRUE (f.gui.getLoggedWarnings().empty()) << "nothing without the flag";

    // Zero and negative values switch checking off and come back unchanged, so "-4" gives -4. Text
    // that is not a number falls back to the default, so "abc" gives 720. A positive number is
    // used as it is, so "15" gives 15.
    const struct { const char* value; int period; const char* message; } cases[] = {
        { "0", 0, " feature flag detected, new firmwares checking disabled" },
        { "-4", -4, " feature flag detected, new firmwares checking disabled" },
        { "abc", 720, " feature flag detected, new firmwares checked every 720mn" },
        { "15", 15, " feature flag detected, new firmwares checked every 15mn" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        f.gui.getFeatureFlags().set (flag, c.value);
        EXPECT_EQ (GlobalServices::firmwareCheckingPeriod(), c.period);
        // Warnings pile up over the cases, so the last one belongs to the current value.
        const auto warnings = f.gui.getLoggedWarnings();
        ASSERT_FALSE (warnings.empty());
        EXPECT_TRUE (warnings.back().endsWith (flag + c.message)) << warnings.back();
    }

    // Checking off does not stop the start; the checker exists without a thread, and the
    // shut-down does not wait for one.
    f.gui.getFeatureFlags().set (flag, "0");
    auto& services = GlobalServices::getInstance();
    EXPECT_TRUE (services.initialize());
    auto* checker = services.getFirmwarePackageUpdateChecker();
    ASSERT_NE (checker, nullptr);
    EXPECT_FALSE (checker->isStarted());
    EXPECT_EQ (checker->getFirmwareFolder(), f.applicationData().getChildFile ("Firmware"));
    services.finalize();
    EXPECT_FALSE (checker->isStarted());
    // An active checker would have asked the same address for its feed and raised this count.
    EXPECT_EQ (f.server.getRequestCount ("/ws/update.php"), 1) << "only the product update check";
}

TEST (GlobalServices, AFirmwarePeriodOf15ReadsTheFeedAtOnceAndStoresItsPackages)
{
    ShellFixture f;
    using Builder = dravon::FirmwarePackageBuilder;
    // The metadata names m.bin, the part stored under that same name in the zip below.
    const auto metadata = Builder::makeMetadata (7, -1, { { "main", "m.bin" } });
    const auto package = Builder::makeCiphered (Builder::makeZip (
        { { "firmware.xml", juce::MemoryBlock (metadata.toRawUTF8(), metadata.getNumBytesAsUTF8()) },
          { "m.bin", Builder::makePartFile (7, { 4, 5 }, juce::MemoryBlock (64, true)) } }));
    f.server.addRoute ("/files/Dravon_Pivar_v4_5.vxfc", testsupport::WebReply::bytes (package));
    // The feed ties the pieces together: its link leads to the route above, and its checksum is
    // computed from the very bytes that route serves. If the package changes, the checksum follows
    // by itself.
    f.server.addRoute ("/ws/update.php", testsupport::WebReply::text (
        "<velarune-updates><firmware-updates><update product=\"Dravon\" version=\"4.5.0\"><change-log>-</change-log><downloads>"
        "<download platform=\"firmware\"><url>" + f.server.urlFor ("/files/Dravon_Pivar_v4_5.vxfc") + "</url><md5>"
        + juce::MD5 (package).toHexString() + "</md5><filename>Dravon_Pivar_v4_5.vxfc</filename></download>"
        "</downloads></update></firmware-updates></velarune-updates>"));
    // Has to be set before initialize, which starts the checker with this period.
    f.gui.getFeatureFlags().set (GlobalServices::firmwareFrequencyFlag, "15");

    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    auto* checker = services.getFirmwarePackageUpdateChecker();
    ASSERT_NE (checker, nullptr);
    EXPECT_TRUE (checker->isStarted());
    EXPECT_EQ (checker->getPeriod(), std::chrono::minutes (15));
    const auto stored = f.applicationData().getChildFile ("Firmware/Dravon_Pivar_v4_5.vxfc");
    // The wait is limited to 20 seconds, far less than the 15-minute period, so the download can
    // come only from a check made at the start.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return checker->getDownloadedFiles().size() == 1; }, 20000));
    EXPECT_EQ (stored.getSize(), (juce::int64) package.getSize());

    services.finalize();
    // The pointer is still used after finalize: the shut-down stops the checker but does not
    // destroy it.
    EXPECT_FALSE (checker->isStarted()) << "stopped by the shut-down";
}

TEST (GlobalServices, AGuestGetsTheStoreListWithoutDetailsAndALogoutEmptiesIt)
{
    ShellFixture f;
    // Two cabinets are enough to check both the number and the order of the list.
    f.server.addRoute ("/files/products.xml", testsupport::WebReply::text ("<products>"
                                                                           "<vxcab><name>Alpha 4x12</name></vxcab>"
                                                                           "<vxcab><name>Beta 2x12</name></vxcab>"
                                                                           "</products>"));
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    auto& session = *services.getUserSession();
    auto& store = *services.getStore();
    EXPECT_TRUE (store.getCabinets().empty());

    session.setUserStatus (ecosystem::UserSession::Guest);
    // Setting the status is followed by a separate call that tells the observers. The store reacts
    // within that call, which is why the list can be checked below without running the message
    // loop.
    session.publishStatusChange();
    const auto* context = store.getWebService().getContext();
    // Asserted, because the context is dereferenced next.
    ASSERT_NE (context, nullptr);
    EXPECT_EQ (context->kind, 2) << "the store's context";
    EXPECT_EQ (context->session, &session);
    ASSERT_EQ (store.getCabinets().size(), 2u);
    EXPECT_EQ (store.getCabinets().front().name, "Alpha 4x12");
    EXPECT_TRUE (requestsFor (f.server, "glcb").empty()) << "no product details for a guest";

    session.setUserStatus (ecosystem::UserSession::NotLoggedIn);
    session.publishStatusChange();
    // The same two steps with the logged-out status clear the list, again without a wait.
    EXPECT_TRUE (store.getCabinets().empty());
}

TEST (GlobalServices, FinalizeWritesTheUsageWithdrawsItsServiceAndStopsTheLoader)
{
    ShellFixture f;
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    // Kept to compare addresses after the shut-down; it must not be dereferenced then, since that
    // loader no longer exists.
    auto* loader = services.getURILoader();
    const auto file = f.applicationData().getChildFile ("features.dat");
    // Makes sure that the file found later was written by finalize.
    ASSERT_FALSE (file.exists());

    auto* checker = services.getFirmwarePackageUpdateChecker();
    ASSERT_NE (checker, nullptr);
    EXPECT_TRUE (checker->isStarted());
    // No flag is set here, so this is the default period.
    EXPECT_EQ (checker->getPeriod(), std::chrono::minutes (720));

    services.finalize();
    EXPECT_FALSE (checker->isStarted());
    EXPECT_TRUE (file.existsAsFile());
    // The expected result is reversed for the two feature usage keys: they must no longer resolve,
    // while all the others still do.
    for (const auto& [key, found] : serviceTable())
        EXPECT_EQ (found(), ! key.endsWith ("FeatureUsageService")) << key;
    EXPECT_NE (services.getURILoader(), loader) << "the running loader is gone";
    EXPECT_EQ (ShellFixture::find<common::AsyncURILoader> ("common::AsyncURILoader"), services.getURILoader())
        << "a loader without a worker stays registered";
}

TEST (GlobalServices, AFastShutdownLeavesTheLoaderRunning)
{
    ShellFixture f;
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());
    auto* loader = services.getURILoader();
    // Set after the start, so it is finalize that reads it. The usage is still written and its
    // service still withdrawn; what the flag skips is stopping the loader and the firmware
    // checker.
    f.gui.getFeatureFlags().set ("FastShutdown");

    services.finalize();
    EXPECT_TRUE (f.applicationData().getChildFile ("features.dat").existsAsFile());
    EXPECT_EQ (ShellFixture::find<remote::feature::FeatureUsageService> ("remote::feature::FeatureUsageService"), nullptr);
    EXPECT_TRUE (ShellFixture::logged (f.gui.getLoggedWarnings(), "Fast shutdown feature flag detected: services not properly stopped"));
    // Compare the normal shut-down, where a different loader takes this one's place.
    EXPECT_EQ (services.getURILoader(), loader);
    EXPECT_EQ (ShellFixture::find<common::AsyncURILoader> ("common::AsyncURILoader"), loader);
    EXPECT_TRUE (services.getFirmwarePackageUpdateChecker()->isStarted()) << "left running";
}

TEST (GlobalServices, AnExceptionThatEndedTheLoadersWorkerIsLoggedAndTheShutDownGoesOn)
{
    ShellFixture f;
    auto& services = GlobalServices::getInstance();
    ASSERT_TRUE (services.initialize());

    // A log observer that breaks on the worker's lines: the worker's own handler logs the
    // first failure, and the second one leaves the worker.
    const auto testThread = std::this_thread::get_id();
    common::ObserverFunction<common::Logger::Event> breaking ([testThread] (const common::Logger::Event& event)
    {
        // The first text is the refusal of the address, the second the worker's report of the
        // exception which that refusal's log line set off.
        if (std::this_thread::get_id() != testThread
            && (event.message.contains ("Address not allowed") || event.message.contains ("Exception in uri loader")))
            throw std::runtime_error ("log observer broke");
    });
    common::Logger::instance().registerObserver (&breaking);
    // A request needs somebody to report to; this observer does nothing with the result.
    struct Ignore : common::Observer<common::URILoadedEvent>
    {
        common::observer::ObserveResult observe (const common::URILoadedEvent&) override { return {}; }
    } ignore;
    // The refused address is the trigger: it makes the worker log the first of the two lines.
    services.getURILoader()->request (common::URIInfo::external ("http://example.com/refused"), &ignore);
    // Once this line is in the log, the observer has had its second chance to throw.
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return ShellFixture::logged (f.gui.getLoggedErrors(), "Exception in uri loader:log observer broke"); }));
    // The observer lives on the stack, so it must be withdrawn before the test ends.
    common::Logger::instance().unregisterObserver (&breaking);

    // With the earlier errors gone, the message expected below can come only from what is logged
    // from here on.
    f.gui.clearLoggedErrors();
    // The worker's exception is reported as an error and not passed on to the caller, and the
    // steps after it still run, as the stopped checker shows.
    EXPECT_NO_THROW (services.finalize());
    EXPECT_TRUE (ShellFixture::logged (f.gui.getLoggedErrors(), "The URI loader's worker ended on an exception: log observer broke"));
    EXPECT_FALSE (services.getFirmwarePackageUpdateChecker()->isStarted()) << "the shut-down went on";
}
