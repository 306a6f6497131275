/*
 * Checks the background thread that asks a web feed for firmware packages and stores the
 * acceptable ones in a folder. The fixture puts a local web server behind the web service, so feed
 * and packages both come from the test. Some tests go through start() and stop() and wait for log
 * lines; others hand parsed entries to update() and look at its result directly. A download that
 * fails is logged and the pass goes on, while an entry of the wrong shape or a folder that cannot
 * be made fails the pass. Log, request counts and folder contents are the evidence.
 */
#include "GuiTestEnvironment.h"

#include "../../VxEcosystem/tests/LogCapture.h"

#include <VxOrrinet/FirmwarePackageUpdateChecker.h>
#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxEcosystem/LegacyAPI.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using remote::FirmwarePackageUpdateChecker;
using Builder = dravon::FirmwarePackageBuilder;
using namespace std::chrono_literals;

namespace
{
/** A one-part Pivar package at this version; the seed varies its bytes. */
juce::MemoryBlock packageBytes (common::VersionNumber version, bool ciphered, int seed = 1)
{
    juce::MemoryBlock payload (200);
    // Byte i is the seed plus 13 times i, cut to one char: 1, 14, 27 for seed 1. Another seed thus
    // gives another checksum at the same version.
    for (size_t i = 0; i < payload.getSize(); ++i)
        payload[i] = (char) (seed + (int) i * 13);
    // The metadata refers to its part by file name, so the zip entry below has to be called
    // "main.bin" too.
    const auto metadata = Builder::makeMetadata (7, -1, { { "main", "main.bin" } });
    const auto zip = Builder::makeZip ({ { "firmware.xml", juce::MemoryBlock (metadata.toRawUTF8(), metadata.getNumBytesAsUTF8()) },
                                         { "main.bin", Builder::makePartFile (7, version, payload) } });
    // Both forms hold the same zip. The tests name the ciphered one ".vxfc" and the plain one
    // ".vxf".
    return ciphered ? Builder::makeCiphered (zip) : zip;
}

juce::String md5Of (const juce::MemoryBlock& data)
{
    // The digits come out in lower case, which the upper-case checksum case further down relies
    // on.
    return juce::MD5 (data).toHexString();
}

// Filled by position as url, md5, filename, so the order of the fields matters. The platform comes
// last and can be left out, because "firmware" is the one the checker asks for.
struct Offer
{
    juce::String url;
    juce::String md5;
    juce::String filename;
    juce::String platform = "firmware";
};

/** A feed document with one firmware entry per list of downloads, after one software entry. */
juce::String feedDocument (const std::vector<std::vector<Offer>>& entries)
{
    // Values go into the XML unescaped, so an offer must hold no ampersand or angle bracket.
    const auto downloadsOf = [] (const std::vector<Offer>& offers)
    {
        juce::String text;
        for (const auto& offer : offers)
            text << "<download platform=\"" << offer.platform << "\"><url>" << offer.url << "</url><md5>" << offer.md5
                 << "</md5><filename>" << offer.filename << "</filename></download>";
        return text;
    };
    // The software entry has two downloads and none for "firmware". If the checker applied its
    // rule of one firmware download to it, every pass with this feed would fail.
    juce::String text ("<velarune-updates><software-updates><update product=\"Orrinet\" version=\"9.0.0\">"
                       "<change-log>-</change-log><downloads><download platform=\"linux\"><url>https://127.0.0.1/a</url>"
                       "<md5>0</md5><filename>a.vxfc</filename></download><download platform=\"mac\">"
                       "<url>https://127.0.0.1/b</url><md5>0</md5><filename>b.vxfc</filename></download></downloads>"
                       "</update></software-updates><firmware-updates>");
    // An empty list leaves a valid feed that offers no firmware at all.
    for (const auto& offers : entries)
        text << "<update product=\"Dravon\" version=\"4.5.0\"><change-log>-</change-log><downloads>" << downloadsOf (offers)
             << "</downloads></update>";
    return text + "</firmware-updates></velarune-updates>";
}

/** A firmware folder in a temporary folder, the fake web server behind the web service
    ("/ws/update.php" is the feed) and a record of the log. */
struct CheckerFixture
{
    CheckerFixture()
    {
        VxOrrinetLibrary::use();
        // The service builds its addresses on this flag, so a request for the feed ends at
        // "/ws/update.php" of the local server.
        gui.getFeatureFlags().set ("WebServiceUrl", server.urlFor ("/ws/"));
        common::ServiceLocator::instance().registerServiceInstance<ecosystem::VelaruneWebServiceProvider> (
            ecosystem::VelaruneWebServiceProvider::serviceKey, new ecosystem::LegacyApiProvider(), true);
    }

    // The locator is shared by the whole process, so the provider must not stay behind for later
    // tests. One test takes it out itself, so this call can also meet a key that is already gone.
    ~CheckerFixture() { common::ServiceLocator::instance().unregisterService (ecosystem::VelaruneWebServiceProvider::serviceKey); }

    /** Serves the package at "/files/<name>" and returns its offer. */
    Offer serve (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // Tests serve one name several times with other bytes and count on the last call. The
        // checksum is that of the served bytes, so an offer is right as returned, and a test
        // spoils one field to make it wrong.
        server.addRoute ("/files/" + name, testsupport::WebReply::bytes (bytes));
        return { server.urlFor ("/files/" + name), md5Of (bytes), name };
    }

    void serveFeed (const std::vector<std::vector<Offer>>& entries)
    {
        server.addRoute ("/ws/update.php", testsupport::WebReply::text (feedDocument (entries)));
    }

    /** The entries of a feed document, as the checker's thread gets them. */
    static std::vector<common::ProductUpdate> entriesOf (const std::vector<std::vector<Offer>>& entries)
    {
        // Goes through the real parser, so the list also carries the software entry from the front
        // of the feed, which update() has to pass over.
        std::vector<common::ProductUpdate> updates;
        juce::String error;
        EXPECT_TRUE (common::ProductUpdateChecker::parseProductUpdates (feedDocument (entries), updates, error)) << error;
        return updates;
    }

    bool waitForLog (const juce::String& text) const
    {
        // The awaited lines are written on the checker's thread. The message loop runs meanwhile,
        // and after 20 s the wait gives up with false.
        return testsupport::runMessageLoopUntil ([&] { return log.contains (text); }, 20000);
    }

    juce::StringArray folderNames() const
    {
        juce::StringArray names;
        // Files and folders are both listed, so a temporary left behind would show. Sorting makes
        // the result independent of the order in which the system lists them.
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    // Comes before the folder member, which is computed from it. Members are destroyed in reverse
    // order, so the temporary folder is the last to go.
    testsupport::TempFolder temp;
    guitest::GuiTestEnvironment gui;
    testsupport::FakeWebServer server;
    ecosystem::testing::LogCapture log;
    // Only a path at first: a pass of the checker or a test creates the folder.
    juce::File folder = temp.getFolder().getChildFile ("Firmware");
};

const juce::String failedDownload = "Update download failed:";
} // namespace

TEST (FirmwarePackageUpdateChecker, AnOfferedPackageIsDownloadedCheckedStoredAndLogged)
{
    CheckerFixture f;
    const auto ciphered = packageBytes ({ 4, 5 }, true);
    const auto plain = packageBytes ({ 4, 5 }, false);
    f.serveFeed ({ { f.serve ("Dravon_Tessel_v4_5.vxfc", ciphered) }, { f.serve ("Dravon_Pivar_v4_5.vxf", plain) } });

    FirmwarePackageUpdateChecker checker (f.folder);
    EXPECT_FALSE (checker.isStarted());
    // With a period this long the test sees the pass made at the start and no other.
    checker.start (15min);
    EXPECT_TRUE (checker.isStarted());
    // The names are logged in feed order, so the line of the second package means that both were
    // stored.
    ASSERT_TRUE (f.waitForLog (" - Dravon_Pivar_v4_5.vxf"));
    checker.stop();
    EXPECT_FALSE (checker.isStarted());

    // Sorted by name, so Pivar comes before Tessel here, although the feed has them the other way
    // round.
    EXPECT_EQ (f.folderNames(), juce::StringArray ({ "Dravon_Pivar_v4_5.vxf", "Dravon_Tessel_v4_5.vxfc" })) << "no temporary left";
    juce::MemoryBlock stored;
    ASSERT_TRUE (f.folder.getChildFile ("Dravon_Tessel_v4_5.vxfc").loadFileAsData (stored));
    EXPECT_EQ (stored, ciphered);
    EXPECT_EQ (checker.getDownloadedFiles().size(), 2u);

    const auto lines = f.log.lines();
    int header = -1;
    // Other lines may come before the header, so it is searched for, and the loop ends at the
    // first hit. The two names must follow it directly.
    for (int i = 0; i < lines.size() && header < 0; ++i)
        if (lines[i].startsWith ("run@") && lines[i].endsWith (": New firmware files downloaded:"))
            header = i;
    ASSERT_GE (header, 0) << f.log.all();
    ASSERT_LT (header + 2, lines.size());
    EXPECT_TRUE (lines[header + 1].endsWith (":  - Dravon_Tessel_v4_5.vxfc")) << lines[header + 1];
    EXPECT_TRUE (lines[header + 2].endsWith (":  - Dravon_Pivar_v4_5.vxf")) << lines[header + 2];

    // The feed is asked before any package, so it is the first request the server recorded.
    const auto feed = f.server.getRequests().front();
    EXPECT_EQ (feed.path, "/ws/update.php");
    EXPECT_EQ (feed.params["device"], "remote");
    EXPECT_EQ (feed.params["ver"], "5.0.0");
}

TEST (FirmwarePackageUpdateChecker, ChecksAtStartAndEachPeriodUntilStopped)
{
    CheckerFixture f;
    f.serveFeed ({});
    FirmwarePackageUpdateChecker checker (f.folder);

    // A long period: one check, then the thread waits, and a stop ends that wait.
    checker.start (60min);
    ASSERT_TRUE (f.server.waitForRequests (1));
    checker.start (1ms);
    EXPECT_EQ (checker.getPeriod(), 60min) << "a second start does nothing";
    checker.stop();
    EXPECT_FALSE (checker.isStarted());
    EXPECT_EQ (f.server.getRequestCount ("/ws/update.php"), 1);
    // The feed offered nothing, so the folder does not depend on there being a download.
    EXPECT_TRUE (f.folder.isDirectory()) << "made by the pass";

    // A short period: checks again, and a start after a stop runs a new thread.
    checker.start (150ms);
    ASSERT_TRUE (f.server.waitForRequests (3));
    checker.stop();
    const auto count = f.server.getRequestCount ("/ws/update.php");
    // 400 ms is more than two periods of 150 ms, so a thread that was still running would have
    // asked again.
    testsupport::runMessageLoopFor (400);
    EXPECT_EQ (f.server.getRequestCount ("/ws/update.php"), count) << "no check after the stop";
}

TEST (FirmwarePackageUpdateChecker, WithoutAWebServiceTheThreadLogsAndEnds)
{
    CheckerFixture f;
    // Done before the start, so the thread meets the lack of a provider at its first look.
    common::ServiceLocator::instance().unregisterService (ecosystem::VelaruneWebServiceProvider::serviceKey);
    FirmwarePackageUpdateChecker checker (f.folder);
    checker.start (15min);
    ASSERT_TRUE (f.waitForLog ("Web service not found"));
    // The thread may have ended by itself by now; stop() has to cope with that as well.
    checker.stop();
    EXPECT_EQ (f.server.getRequestCount(), 0);
    EXPECT_TRUE (f.gui.getLoggedErrors().back().startsWith ("run@"));
}

TEST (FirmwarePackageUpdateChecker, AnEntryWithOtherThanOneFirmwareDownloadStopsThePass)
{
    CheckerFixture f;
    // Different seeds give the three files different bytes and checksums.
    const auto first = f.serve ("first.vxfc", packageBytes ({ 4, 5 }, true, 1));
    const auto second = f.serve ("second.vxfc", packageBytes ({ 4, 5 }, true, 2));
    const auto third = f.serve ("third.vxfc", packageBytes ({ 4, 5 }, true, 3));
    const juce::String reason = "Firmware update should contain only one download of type 'firmware'";

    // Through the thread: the failure is logged with its reason enciphered.
    f.serveFeed ({ { first }, { second, second }, { third } });
    FirmwarePackageUpdateChecker checker (f.folder);
    checker.start (15min);
    // The expected text is built with the logger's own function, which works because equal text is
    // enciphered to equal output.
    ASSERT_TRUE (f.waitForLog ("Failed to get firmware update:" + common::Logger::protectSecret (reason))) << f.log.all();
    checker.stop();
    EXPECT_EQ (f.folderNames(), juce::StringArray ({ "first.vxfc" })) << "earlier entries stay written";
    EXPECT_EQ (f.server.getRequestCount ("/files/third.vxfc"), 0) << "later entries are not fetched";
    // The list of new files is logged for a completed pass only, even though the first file was
    // stored.
    EXPECT_FALSE (f.log.contains ("New firmware files downloaded:"));

    // A single download for another platform is refused the same way; software entries never count.
    auto other = third;
    // The count of downloads is right here, and only the platform is wrong.
    other.platform = "linux";
    const auto result = checker.update (CheckerFixture::entriesOf ({ { other } }));
    ASSERT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), reason);
    // The software entry is the only one left, and it must not make the pass fail.
    EXPECT_TRUE (checker.update (CheckerFixture::entriesOf ({})).wasOk());
}

TEST (FirmwarePackageUpdateChecker, FailedDownloadsAreLoggedAndThePassGoesOn)
{
    CheckerFixture f;
    // Read in clear, so that reasons ending in the loader's own text can be matched by prefix.
    f.gui.getFeatureFlags().set ("DisableLogCiphering");
    const auto bytes = packageBytes ({ 4, 5 }, true);
    const auto upper = md5Of (bytes).toUpperCase();
    const auto good = f.serve ("good.vxfc", bytes);
    juce::MemoryBlock noise (300);
    // 300 equal bytes are no package, but serve() gives them a correct checksum, so it is the
    // package check that refuses them and not the comparison of sums.
    noise.fillWith (7);
    f.server.addRoute ("/files/huge.vxfc", [&] {
        auto reply = testsupport::WebReply::bytes (bytes);
        // One byte above the limit, in the announced length only. The body stays small, so the
        // refusal has to come from the announcement.
        reply.announcedLength = FirmwarePackageUpdateChecker::maxDownloadBytes + 1;
        return reply;
    }());

    struct Case
    {
        Offer offer;
        juce::String error; // the start of what is logged after "Update download failed:"
    };
    const auto url = [&] (const char* name) { return f.server.urlFor (juce::String ("/files/") + name); };
    // The five cases with a bad or empty name use the good address and checksum, so the name alone
    // is at fault. The first case has the right sum in capitals, which must not match: the
    // comparison heeds case.
    const std::vector<Case> cases {
        { { good.url, upper, "upper.vxfc" }, "Invalid MD5 for " + good.url + ": " + md5Of (bytes) + ", expected:" + upper },
        { { good.url, good.md5, "../x.vxfc" }, "Download " + good.url + " has an invalid filename: ../x.vxfc" },
        { { good.url, good.md5, "a/b.vxfc" }, "Download " + good.url + " has an invalid filename: a/b.vxfc" },
        { { good.url, good.md5, "a.zip" }, "Download " + good.url + " has an invalid filename: a.zip" },
        { { good.url, good.md5, ".vxfc" }, "Download " + good.url + " has an invalid filename: .vxfc" },
        { { good.url, good.md5, "" }, "Download " + good.url + " does not have a filename" },
        { f.serve ("noise.vxfc", noise), url ("noise.vxfc") + " is not a valid firmware package" },
        { { url ("missing.vxfc"), good.md5, "missing.vxfc" }, "Failed to open " + url ("missing.vxfc") + ": " },
        { { url ("huge.vxfc"), good.md5, "huge.vxfc" }, "Failed to load " + url ("huge.vxfc") },
    };

    FirmwarePackageUpdateChecker checker (f.folder);
    // Each of the nine cases fetches good.vxfc once as its second entry, and the upper-case case
    // fetches it once more under its own name. That makes ten requests, since a refused name is
    // turned down before anything is fetched.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        EXPECT_TRUE (checker.update (CheckerFixture::entriesOf ({ { c.offer }, { good } })).wasOk());
        EXPECT_TRUE (f.log.contains (failedDownload + "DisabledLogCiphering[[" + c.error)) << f.log.all();
        EXPECT_EQ (f.folderNames(), juce::StringArray ({ "good.vxfc" })) << "only the good one is stored";
        // A stored file with the feed's checksum is not fetched again, so without this deletion
        // the later cases would skip the good download and the count below would be too low.
        f.folder.getChildFile ("good.vxfc").deleteFile();
    }

    // Refused names never reach the network.
    EXPECT_EQ (f.server.getRequestCount ("/files/good.vxfc"), (int) cases.size() + 1) << "the upper-case check and each good one";
}

TEST (FirmwarePackageUpdateChecker, OnlyHttpsOrThisComputerIsDownloadedFrom)
{
    CheckerFixture f;
    FirmwarePackageUpdateChecker checker (f.folder);
    // Letters, digits, underscores, dashes and inner dots are accepted, as long as the name ends
    // in one of the two extensions.
    EXPECT_TRUE (FirmwarePackageUpdateChecker::isAcceptedFileName ("Dravon_Tessel-v4.5_b2.vxfc"));
    EXPECT_TRUE (FirmwarePackageUpdateChecker::isAcceptedFileName ("p.vxf"));
    // Covers an extension in capitals, one that is not at the end or runs on, a space, both kinds
    // of slash and a letter outside ASCII.
    for (const auto* name : { "p.VXFC", "p.vxfc.exe", "p q.vxfc", "p\\q.vxfc", "/tmp/p.vxfc", "p.vxfcc", "é.vxfc" })
        EXPECT_FALSE (FirmwarePackageUpdateChecker::isAcceptedFileName (name)) << name;

    common::ProductUpdate entry;
    entry.kind = common::ProductUpdate::firmwareKind;
    // Plain http to another host, which breaks the rule on both counts. The entry is built by hand
    // and does not pass through the feed parser.
    entry.downloads.push_back ({ "firmware", common::URIInfo::external ("http://example.com/p.vxfc"), "0", "p.vxfc" });
    // A refused address is treated like any failed download: it is logged, nothing is stored and
    // the pass still succeeds.
    EXPECT_TRUE (checker.update ({ entry }).wasOk());
    EXPECT_TRUE (f.log.contains (failedDownload)) << f.log.all();
    EXPECT_FALSE (f.folder.getChildFile ("p.vxfc").exists());
}

TEST (FirmwarePackageUpdateChecker, AStoredPackageIsKeptWhenItHasTheFeedsSumOrAHigherVersion)
{
    CheckerFixture f;
    const auto stored = packageBytes ({ 4, 5 }, true, 1);
    const auto target = f.folder.getChildFile ("p.vxfc");
    const auto store = [&] (const juce::MemoryBlock& bytes)
    {
        // No pass may have run yet, so the folder has to be made here before the file can be
        // written.
        f.folder.createDirectory();
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
    };
    FirmwarePackageUpdateChecker checker (f.folder);

    // The feed's sum: nothing is fetched.
    store (stored);
    const auto same = f.serve ("p.vxfc", stored);
    EXPECT_TRUE (checker.update (CheckerFixture::entriesOf ({ { same } })).wasOk());
    // The checksum is compared with the file on disk before any request for the package.
    EXPECT_EQ (f.server.getRequestCount ("/files/p.vxfc"), 0);
    EXPECT_TRUE (checker.getDownloadedFiles().empty());

    // A lower version is not stored, an equal or higher one replaces the file.
    const struct
    {
        common::VersionNumber offered;
        bool replaced;
    } cases[] = { { { 4, 3 }, false }, { { 4, 5 }, true }, { { 4, 6 }, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offered.toString());
        store (stored);
        // All cases log about the same path, so only the lines added after this point may be
        // searched.
        const auto logged = f.log.lines().size();
        // Seed 9 and the plain form make the bytes differ from the stored ones even at version
        // 4.5. Otherwise equal checksums would end the case before the versions are compared.
        const auto bytes = packageBytes (c.offered, false, 9);
        const auto offer = f.serve ("p.vxfc", bytes);
        EXPECT_TRUE (checker.update (CheckerFixture::entriesOf ({ { offer } })).wasOk());
        juce::MemoryBlock now;
        ASSERT_TRUE (target.loadFileAsData (now));
        EXPECT_EQ (now == bytes, c.replaced);
        // The list covers the latest pass only: after 4.5 and then 4.6 were stored it still holds
        // one file, not two.
        EXPECT_EQ (checker.getDownloadedFiles().size(), c.replaced ? 1u : 0u);
        auto newLines = f.log.lines();
        newLines.removeRange (0, logged);
        EXPECT_EQ (newLines.joinIntoString ("\n").contains (target.getFullPathName() + " not updated because its version number is greater than the server one:"
                                   + common::Logger::protectSecret (offer.url)),
                   ! c.replaced);
    }

    // A stored file that is no package is left alone.
    store (juce::MemoryBlock (64, true));
    // The offer is valid and of a higher version, but the stored bytes yield no version to compare
    // it with. That counts as a failed download, and the file keeps its 64 bytes.
    const auto offer = f.serve ("p.vxfc", packageBytes ({ 4, 6 }, true, 4));
    EXPECT_TRUE (checker.update (CheckerFixture::entriesOf ({ { offer } })).wasOk());
    EXPECT_EQ (target.getSize(), 64);
    EXPECT_TRUE (f.log.contains (failedDownload + common::Logger::protectSecret (target.getFullPathName() + " is not a valid firmware package")));
}

TEST (FirmwarePackageUpdateChecker, AFolderThatCannotBeMadeFailsThePass)
{
    CheckerFixture f;
    // A plain file stands where the parent folder should be, so creating the folder fails whatever
    // rights the user has.
    const auto blocker = f.temp.getFolder().getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    FirmwarePackageUpdateChecker checker (blocker.getChildFile ("Firmware"));
    // Even without entries the pass fails, because the folder is made before any entry is looked
    // at.
    const auto result = checker.update ({});
    ASSERT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Cannot create " + blocker.getChildFile ("Firmware").getFullPathName());
}
