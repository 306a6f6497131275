/*
 * Exercises the firmware update path: finding a release in a JSON feed, downloading its image,
 * checking the MD5, storing the file and checking it again before flashing. A fake web server and
 * a temporary folder stand in for the outside world, and SetUp() points the updater at that
 * server. A test adds routes for the feed and the image, calls MarquenUpdate, and judges the
 * returned path or version, the files left on disk and the text captured from stderr. Failures
 * show as an empty string, a void value or false. The feed address and size limits are static
 * settings, so TearDown() puts the defaults back for the next test.
 */
#include "PipeWatch.h"

#include <gtest/gtest.h>
#include <mixer/MarquenUpdate.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/TempFolder.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
using testsupport::WebReply;

// The content depends only on size and seed, so a test can make the same image again. Seed 1
// starts 1, 14, 27 and seed 2 starts 2, 15, 28: equal in length but with different checksums.
juce::MemoryBlock imageBytes (int size, int seed = 1)
{
    juce::MemoryBlock m ((size_t) size);
    for (int i = 0; i < size; ++i)
        static_cast<uint8_t*> (m.getData())[i] = (uint8_t) (i * 13 + seed);
    return m;
}

// The digits come out in lower case, the one form of checksum the updater accepts.
juce::String md5Of (const juce::MemoryBlock& m) { return juce::MD5 (m).toHexString(); }

/** A feed with one release of the "lyrel" product's "firmware" component. */
juce::String feedWith (const juce::String& url, const juce::String& checksum, const juce::String& product = "lyrel")
{
    // The arguments are pasted in without JSON escaping, so a caller must escape them itself. A
    // C++ "\\n" in the checksum, for instance, reaches the parser as the escape \n and turns into
    // a real line break there.
    return "{ \"products\": [ { \"name\": \"" + product + "\", \"components\": [ { \"name\": \"firmware\", "
           "\"latest_release\": { \"version\": \"1.4.0\", \"device_release_number\": 260, \"checksum\": \""
           + checksum + "\", \"binary\": { \"url\": \"" + url + "\" } } } ] } ] }";
}

class MarquenUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override { MarquenUpdate::setUpdateServerURL (server.urlFor ("/products.json")); }

    // Runs after a failed assertion too, so a test may change the address or limits without
    // restoring them itself.
    void TearDown() override
    {
        MarquenUpdate::setUpdateServerURL (MarquenUpdate::defaultUpdateServerURL);
        MarquenUpdate::setSizeLimits (MarquenUpdate::defaultMaxFeedBytes, MarquenUpdate::defaultMaxImageBytes);
    }

    // May be called repeatedly in one test; the tests count on the newest reply for the path
    // taking over.
    void serveFeed (const juce::String& json) { server.addRoute ("/products.json", WebReply::text (json)); }

    /** Serves an image at `path` and a feed naming `urlText` (relative to the server) with the checksum. */
    void serveRelease (const juce::String& path, const juce::String& urlText, const juce::MemoryBlock& image,
                       const juce::String& checksum)
    {
        // The server matches the decoded path while the feed carries the address as written, which
        // is why there are two arguments: "/images/new image.bin" is served for
        // "/images/new%20image.bin".
        server.addRoute (path, WebReply::bytes (image));
        serveFeed (feedWith (server.urlFor (urlText), checksum));
    }

    juce::String download() { return downloadInto (folder.getFolder().getFullPathName() + "/"); }

    // Swallows what the updater logs, so expected failures don't clutter the test output.
    // GoogleTest allows one stderr capture at a time, so a test that is already capturing must
    // call downloadLatestVersion() directly.
    juce::String downloadInto (const juce::String& target)
    {
        testing::internal::CaptureStderr();
        auto path = MarquenUpdate::downloadLatestVersion ("lyrel", "firmware", target);
        testing::internal::GetCapturedStderr();
        return path;
    }

    testsupport::FakeWebServer server;
    testsupport::TempFolder folder;
};
} // namespace

TEST_F (MarquenUpdateTest, FeedLookupMatchesProductAnyCaseAndComponentAsTheFeedLowerCasesIt)
{
    // The search has to pass over several near misses. The first product matches, but its releases
    // are a string and a number, not objects, and the second has no components. Only the third,
    // "LYREL", holds usable releases. The last product has no name at all.
    serveFeed (R"({ "products": [
        { "name": "Lyrel", "components": [ { "name": "firmware", "latest_release": "1.0" },
                                           { "name": "firmware", "latest_release": 7 } ] },
        { "name": "lyrel" },
        { "name": "LYREL", "components": [ { "name": "DSP", "latest_release": { "version": "0.9" } },
                                           { "name": "FirmWare", "latest_release": { "version": "2.0.1", "device_release_number": 260 } } ] },
        { "components": [ { "name": "boot", "latest_release": { "version": "nameless" } } ] }
    ] })");

    struct Case
    {
        const char* product;
        const char* component;
        const char* version;
    };
    // The feed's component name is lower-cased and then compared with the argument as given. So
    // "dsp" finds "DSP" and "firmware" finds "FirmWare", but the argument "FirmWare" can't equal
    // any lower-cased name.
    const Case cases[] = {
        { "lyrel", "firmware", "2.0.1" },  // skips the string and number releases and the product without components
        { "LyReL", "firmware", "2.0.1" },
        { "lyrel", "FirmWare", "" },       // an argument with capitals never matches
        { "lyrel", "dsp", "0.9" },
        { "zo", "firmware", "" },
        { "Not Present", "boot", "nameless" }, // a product without a name reads as "not present"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.product) + "/" + c.component);
        EXPECT_EQ (MarquenUpdate::getLatestVersionString (c.product, c.component), juce::String (c.version));
    }

    const auto release = MarquenUpdate::findLatestRelease ("lyrel", "firmware");
    ASSERT_TRUE (release.isObject());
    EXPECT_EQ ((int) release.getProperty ("device_release_number", {}), 260);
    // Six table rows and the one findLatestRelease() call make seven requests, which leaves no
    // room for a cached feed.
    EXPECT_EQ (server.getRequestCount ("/products.json"), (int) std::size (cases) + 1) << "the feed is read afresh each time";
}

TEST_F (MarquenUpdateTest, UnusableFeedsGiveNoRelease)
{
    // Covers an empty body, text that is not JSON, a root that is not an object, products of the
    // wrong type, entries that are not objects, an HTTP error and a connection closed without a
    // reply.
    const WebReply replies[] = { WebReply::text (""), WebReply::text ("not json"), WebReply::text ("[ 1, 2 ]"),
                                 WebReply::text ("{ \"products\": {} }"), WebReply::text ("{ \"products\": [ 1, \"x\" ] }"),
                                 WebReply::withStatus (404), WebReply::closed() };
    for (const auto& reply : replies)
    {
        server.clearRoutes();
        server.addRoute ("/products.json", reply);
        // The three entry points report the same failure in their own way: a void value, an empty
        // version and an empty path.
        EXPECT_TRUE (MarquenUpdate::findLatestRelease ("lyrel", "firmware").isVoid());
        EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "");
        EXPECT_EQ (download(), "");
    }
}

TEST_F (MarquenUpdateTest, HostileFeedsAndAddressesEndAsFailuresWithALogLine)
{
    const auto longText = juce::String::repeatedString ("a", 60000);
    const auto feedAddress = server.urlFor ("/products.json");
    const struct
    {
        const char* name;
        juce::String address;
        WebReply reply;
        // Compared with the start of the log only, so the rest of a line may vary with the
        // address.
        const char* logged;
    } cases[] = {
        { "100,000-deep feed", feedAddress, WebReply::text ("{ \"products\": " + juce::String::repeatedString ("[", 100000)),
          "JSON refused (firmware feed): nested more than 256 deep\n" },
        { "60,000-character redirect header", feedAddress,
          WebReply::withStatus (302).withHeader ("Location", "/" + longText), "Firmware update: " },
        { "60,000-character query", server.urlFor ("/products.json?q=" + longText), WebReply::text (feedWith ("x", "y")),
          "Firmware update: " },
        { "60,000-character scheme", longText + "://127.0.0.1/products.json", WebReply::text (feedWith ("x", "y")),
          "Firmware update: address refused: " },
    };

    // The limits under test are nesting depth and text length. 100,000 open brackets must be
    // turned down at depth 256 instead of being followed down, and the 60,000-character addresses
    // must end in a plain failure.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRoutes();
        server.addRoute ("/products.json", c.reply);
        MarquenUpdate::setUpdateServerURL (c.address);

        testing::internal::CaptureStderr();
        EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "");
        const auto log = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with check.
        EXPECT_EQ (log.rfind (c.logged, 0), 0u) << log.substr (0, 300);
        EXPECT_LT (log.size(), 1000u) << "addresses are cut short in the log";
    }
}

TEST_F (MarquenUpdateTest, DownloadStoresTheVerifiedImageReplacingAnEarlierFile)
{
    const auto image = imageBytes (3000);
    serveRelease ("/images/lyrel-1.4.0.bin", "/images/lyrel-1.4.0.bin", image, md5Of (image));
    // An existing file of the same name must be replaced and must not make the download fail or
    // change the stored name.
    folder.writeFile ("lyrel-1.4.0.bin", "an older image");

    const auto path = download();
    EXPECT_EQ (path, folder.getChildFile ("lyrel-1.4.0.bin").getFullPathName());
    juce::MemoryBlock stored;
    ASSERT_TRUE (juce::File (path).loadFileAsData (stored));
    EXPECT_EQ (stored, image);
    EXPECT_EQ (md5Of (stored), md5Of (image));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden files count here, so a temporary file with a leading dot would be noticed although
    // the count above skips it.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (MarquenUpdateTest, DownloadFailuresGiveNoPathAndStoreNothing)
{
    const auto image = imageBytes (500);
    const auto url = server.urlFor ("/images/fw.bin");
    // The image is available throughout, so nearly every row can fail only because of its feed.
    // The last row names an address that has no route.
    server.addRoute ("/images/fw.bin", WebReply::bytes (image));

    struct Case
    {
        const char* name;
        juce::String feed;
    };
    // The upper-case row carries the right digest and is still refused, as the comparison is
    // case-sensitive. The mismatch row uses an image of equal size, so only the checksum can tell
    // the two apart.
    const Case cases[] = {
        { "upper-case checksum", feedWith (url, md5Of (image).toUpperCase()) },
        { "missing product", feedWith (url, md5Of (image), "zo") },
        { "checksum mismatch", feedWith (url, md5Of (imageBytes (500, 2))) },
        { "missing checksum", R"({ "products": [ { "name": "lyrel", "components": [ { "name": "firmware", "latest_release": { "binary": { "url": ")" + url + R"(" } } } ] } ] })" },
        { "address not a string", R"({ "products": [ { "name": "lyrel", "components": [ { "name": "firmware", "latest_release": { "checksum": "x", "binary": { "url": 5 } } } ] } ] })" },
        { "image not found", feedWith (server.urlFor ("/images/none.bin"), md5Of (image)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.addRoute ("/products.json", WebReply::text (c.feed));
        EXPECT_EQ (download(), "");
    }

    // An image above the size limit is refused too.
    serveFeed (feedWith (url, md5Of (image)));
    // The limit is inclusive: the 500-byte image is refused at 499 and accepted at 500.
    MarquenUpdate::setSizeLimits (MarquenUpdate::defaultMaxFeedBytes, 499);
    EXPECT_EQ (download(), "");
    MarquenUpdate::setSizeLimits (MarquenUpdate::defaultMaxFeedBytes, 500);
    EXPECT_NE (download(), "");
    // The successful download has to go before the count below, which expects an empty folder,
    // directories and hidden files included.
    folder.getChildFile ("fw.bin").deleteFile();

    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST_F (MarquenUpdateTest, AnImageRefusedForItsChecksumIsLogged)
{
    const auto image = imageBytes (500);
    const auto url = server.urlFor ("/images/fw.bin");
    server.addRoute ("/images/fw.bin", WebReply::bytes (image));
    const auto other = md5Of (imageBytes (500, 2));

    struct Case
    {
        const char* name;
        juce::String feed;
        juce::String announced; // as the line shows it; empty: no line
    };
    // The log tells three cases apart: a well-formed but different MD5 is shown as it is, any
    // other text is replaced by a fixed phrase, and an absent checksum reads "none".
    const Case cases[] = {
        { "another image's checksum", feedWith (url, other), other },
        { "upper-case checksum", feedWith (url, md5Of (image).toUpperCase()), "not a lower-case MD5" },
        { "a line break in it", feedWith (url, other + "\\nLyrel: forged"), "not a lower-case MD5" },
        { "missing checksum", R"({ "products": [ { "name": "lyrel", "components": [ { "name": "firmware", "latest_release": { "binary": { "url": ")" + url + R"(" } } } ] } ] })", "none" },
        { "the right checksum", feedWith (url, md5Of (image)), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A file stored by an earlier run must not be mistaken for the result of this one.
        folder.getChildFile ("fw.bin").deleteFile();
        serveFeed (c.feed);
        testing::internal::CaptureStderr();
        // Called directly because downloadInto() would throw away the log that is examined here.
        const auto path = MarquenUpdate::downloadLatestVersion ("lyrel", "firmware", folder.getFolder().getFullPathName());
        const juce::String log (testing::internal::GetCapturedStderr());
        // An empty announcement marks the good row: the image is stored and the log does not
        // mention a checksum.
        if (c.announced.isEmpty())
        {
            EXPECT_NE (path, "");
            EXPECT_FALSE (log.contains ("checksum")) << log;
            continue;
        }
        EXPECT_EQ (path, "");
        // Cutting at the first line end means both checksums must stand on the same line as the
        // mismatch. A line break let through from the feed would split them and fail the check.
        const auto line = log.fromFirstOccurrenceOf ("checksum mismatch", true, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (log.contains ("Firmware update: " + url + ": checksum mismatch")) << log;
        EXPECT_TRUE (line.contains ("announced: " + c.announced + ", image: " + md5Of (image))) << log;
        EXPECT_FALSE (log.contains ("forged")) << "the server's text stays out of the log";
    }
}

TEST_F (MarquenUpdateTest, StoredNameIsTheDecodedLastSegmentKeptInsideTheFolder)
{
    const auto image = imageBytes (100);
    struct Case
    {
        const char* feedAddress;   // as the feed gives it, relative to the server
        const char* servedPath;    // what the server sees, decoded
        const char* storedName;
    };
    // The name is taken after decoding, so "x/..%2F..%2Fescape.bin" becomes "x/../../escape.bin"
    // and leaves just "escape.bin". A last segment of ".." is no usable file name and gives
    // "firmware.bin" instead. A plus sign stays a plus sign, and the query is not part of the
    // name.
    const Case cases[] = {
        { "/images/new%20image.bin", "/images/new image.bin", "new image.bin" },
        { "/images/with space.bin", "/images/with space.bin", "with space.bin" },
        { "/images/a+b.bin", "/images/a+b.bin", "a+b.bin" },
        { "/images/x/..%2F..%2Fescape.bin", "/images/x/../../escape.bin", "escape.bin" },
        { "/images/%2E%2E", "/images/..", "firmware.bin" },
        { "/images/fw.bin?version=2", "/images/fw.bin", "fw.bin" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feedAddress);
        server.clearRoutes();
        server.clearRequests();
        serveRelease (c.servedPath, c.feedAddress, image, md5Of (image));

        const auto path = download();
        EXPECT_EQ (path, folder.getChildFile (c.storedName).getFullPathName());
        // Checked apart from the name, since what matters most is that no address can place a file
        // outside the target folder.
        EXPECT_TRUE (juce::File (path).isAChildOf (folder.getFolder()));
        EXPECT_TRUE (juce::File (path).existsAsFile());
        juce::File (path).deleteFile();
    }
}

TEST_F (MarquenUpdateTest, DefaultFolderIsThePrivateUserCache)
{
    // Does not exist yet, so the updater has to create the whole chain of folders itself.
    const auto cache = folder.getChildFile ("cache");
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    ::setenv ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);

    const auto image = imageBytes (64);
    serveRelease ("/images/new image.bin", "/images/new%20image.bin", image, md5Of (image));
    // An empty target selects the default folder, which is looked up under XDG_CACHE_HOME.
    const auto path = downloadInto ({});

    // The environment is shared by the whole process, so it is put back before the assertions, one
    // of which can end the test early. An empty earlier value is treated as unset.
    if (previous.isEmpty())
        ::unsetenv ("XDG_CACHE_HOME");
    else
        ::setenv ("XDG_CACHE_HOME", previous.toRawUTF8(), 1);

    const auto expectedFolder = cache.getChildFile ("Marquen/Zo/Update");
    EXPECT_EQ (path, expectedFolder.getChildFile ("new image.bin").getFullPathName());
    // Checks Update, Zo and Marquen in turn. Creating only the innermost folder with mode 0700
    // would leave its parents open to whatever the umask allows.
    for (auto f : { expectedFolder, expectedFolder.getParentDirectory(), expectedFolder.getParentDirectory().getParentDirectory() })
    {
        struct stat info {};
        ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << f.getFullPathName();
    }
}

TEST_F (MarquenUpdateTest, UnwritableOrRelativeFolderGivesNoPath)
{
    const auto image = imageBytes (64);
    serveRelease ("/fw.bin", "/fw.bin", image, md5Of (image));

    // A plain file where the folder should be can't be turned into a directory, so storing fails
    // whatever rights the test runs with.
    const auto blocker = folder.writeFile ("plain-file", "not a folder");
    EXPECT_EQ (downloadInto (blocker.getFullPathName() + "/"), "");
    EXPECT_EQ (downloadInto ("relative/folder/"), "");
}

TEST_F (MarquenUpdateTest, AddressRulesAcceptHttpsAndLocalAddressesOnlyForLocalFeeds)
{
    const juce::URL remoteFeed ("https://update.example.com/products.json");
    const juce::URL loopbackFeed ("http://127.0.0.1:8080/products.json");
    const juce::URL fileFeed ("file:///tmp/products.json");

    struct Case
    {
        const char* address;
        const juce::URL* feed;
        bool isImage;
        bool allowed;
    };
    // With isImage false the address is the feed's own, and plain http passes only for this
    // machine. With isImage true the feed's origin decides: a remote feed may name https images
    // only, while a loopback or file feed may also name file and plain http images, even on
    // another host.
    const Case cases[] = {
        { "https://update.example.com/products.json", &remoteFeed, false, true },
        { "http://update.example.com/products.json", &remoteFeed, false, false },
        { "http://127.0.0.1:8080/products.json", &loopbackFeed, false, true },
        { "http://localhost/products.json", &loopbackFeed, false, true },
        { "file:///tmp/products.json", &fileFeed, false, true },
        { "ftp://update.example.com/products.json", &remoteFeed, false, false },
        { "https://cdn.example.com/fw.bin", &remoteFeed, true, true },
        { "http://cdn.example.com/fw.bin", &remoteFeed, true, false },
        { "file:///tmp/fw.bin", &remoteFeed, true, false },
        { "http://127.0.0.1:8080/fw.bin", &loopbackFeed, true, true },
        { "file:///tmp/fw.bin", &loopbackFeed, true, true },
        { "file:///tmp/fw.bin", &fileFeed, true, true },
        { "http://cdn.example.com/fw.bin", &fileFeed, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (MarquenUpdate::isAddressAllowed (juce::URL (c.address), *c.feed, c.isImage), c.allowed);
    }

    // A plain-http feed elsewhere than on this machine is never asked.
    MarquenUpdate::setUpdateServerURL ("http://update.example.invalid/products.json");
    testing::internal::CaptureStderr();
    EXPECT_TRUE (MarquenUpdate::findLatestRelease ("lyrel", "firmware").isVoid());
    // The .invalid domain can't resolve, so an attempted connection would fail as well. The log
    // text is what shows that the address was turned down by the rules.
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("address refused"), std::string::npos);
}

TEST_F (MarquenUpdateTest, RedirectsAreFollowedButNeverToALocalFile)
{
    const auto image = imageBytes (64);
    server.addRoute ("/fw.bin", WebReply::bytes (image));
    // The Location is relative and must be resolved against the feed's own address.
    server.addRoute ("/products.json", WebReply::withStatus (302).withHeader ("Location", "/feeds/current.json"));
    server.addRoute ("/feeds/current.json", WebReply::text (feedWith (server.urlFor ("/fw.bin"), md5Of (image))));
    EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "1.4.0");

    // The file holds a perfectly usable feed, so an empty version can only mean that the redirect
    // was not followed. A file address would be accepted as a feed if set directly, but not when a
    // server points to it.
    const auto local = folder.writeFile ("products.json", feedWith (server.urlFor ("/fw.bin"), md5Of (image)));
    server.addRoute ("/products.json", WebReply::withStatus (302).withHeader ("Location", juce::URL (local).toString (false)));
    testing::internal::CaptureStderr();
    EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "");
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("address refused"), std::string::npos);
}

TEST_F (MarquenUpdateTest, FileFeedAndFileImageAreReadLocally)
{
    const auto image = imageBytes (200);
    const auto imageFile = folder.writeFile ("source/image one.bin", image);
    // The space in the file name is escaped in the URL, so the stored name below also shows that
    // file addresses are decoded.
    const auto feedFile = folder.writeFile ("products.json", feedWith (juce::URL (imageFile).toString (false), md5Of (image)));
    MarquenUpdate::setUpdateServerURL (juce::URL (feedFile).toString (false));

    EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "1.4.0");
    // The store folder does not exist beforehand and is created by the download.
    const auto path = downloadInto (folder.getChildFile ("store").getFullPathName() + "/");
    EXPECT_EQ (path, folder.getChildFile ("store/image one.bin").getFullPathName());
}

// Opening a pipe for reading blocks until someone opens the other end, so an updater that merely
// opened the path could hang for good. The test puts a pipe in each place where a file is
// expected: the feed, the image, the stored file and the file to flash.
TEST_F (MarquenUpdateTest, APipeNamedAsTheFeedTheImageOrTheFileToFlashIsNeverWaitedOnAndALinkIsRead)
{
    mixertest::PipeWatch pipes;
    const auto pipedFeed = folder.getChildFile ("piped/products.json");
    const auto pipedImage = folder.getChildFile ("piped/image.bin");
    const auto storedPlace = folder.getChildFile ("store/image.bin");
    for (const auto& pipe : { pipedFeed, pipedImage, storedPlace })
        ASSERT_TRUE (pipes.make (pipe));
    const auto image = imageBytes (200);
    const auto imageFile = folder.writeFile ("source/image.bin", image);

    // One capture spans the steps up to the log check, so the downloads below call
    // downloadLatestVersion() directly instead of download(), which starts a capture of its own.
    testing::internal::CaptureStderr();
    MarquenUpdate::setUpdateServerURL (juce::URL (pipedFeed).toString (false));
    EXPECT_EQ (MarquenUpdate::getLatestVersionString ("lyrel", "firmware"), "") << "a pipe is no feed";

    // A feed naming a pipe as its image, then one whose image's place in the store is a pipe.
    const auto feedFile = folder.getChildFile ("products.json");
    ASSERT_TRUE (feedFile.replaceWithText (feedWith (juce::URL (pipedImage).toString (false), md5Of (image))));
    MarquenUpdate::setUpdateServerURL (juce::URL (feedFile).toString (false));
    EXPECT_EQ (MarquenUpdate::downloadLatestVersion ("lyrel", "firmware", folder.getFolder().getFullPathName() + "/other/"), "");
    ASSERT_TRUE (feedFile.replaceWithText (feedWith (juce::URL (imageFile).toString (false), md5Of (image))));
    // Feed and image are both good this time, so the only obstacle is the pipe at the destination.
    EXPECT_EQ (MarquenUpdate::downloadLatestVersion ("lyrel", "firmware", storedPlace.getParentDirectory().getFullPathName() + "/"), "")
        << "the pipe in the store is not replaced";

    juce::MemoryBlock loaded;
    EXPECT_FALSE (MarquenUpdate::loadImageForFlashing (pipedImage, loaded));
    EXPECT_TRUE (loaded.isEmpty());
    const auto log = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (log.contains (pipedImage.getFullPathName() + ": a named pipe, not a file")) << log;

    EXPECT_FALSE (pipes.someoneWaited()) << "something opened a pipe and waited on it";
    EXPECT_FALSE (folder.getChildFile ("other/image.bin").exists());
    for (const auto& pipe : { pipedFeed, pipedImage, storedPlace })
    {
        // lstat looks at the entry itself, without following a link, so this proves the pipes are
        // still there and were not replaced by files.
        struct stat st {};
        EXPECT_TRUE (::lstat (pipe.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode)) << pipe.getFullPathName();
    }

    // A link to a plain file is read as the file itself.
    const auto link = folder.getChildFile ("linked.bin");
    // The refusal is aimed at pipes, not at everything other than a plain file, so a link must
    // still lead to its target's bytes.
    ASSERT_TRUE (imageFile.createSymbolicLink (link, false));
    EXPECT_TRUE (MarquenUpdate::loadImageForFlashing (link, loaded));
    EXPECT_EQ (loaded, image);
}

TEST_F (MarquenUpdateTest, ImageIsCheckedAgainWhenLoadedForFlashing)
{
    const auto image = imageBytes (1000);
    serveRelease ("/fw.bin", "/fw.bin", image, md5Of (image));
    const auto path = download();
    ASSERT_NE (path, "");

    juce::MemoryBlock loaded;
    // Only the file is passed in, so the checksum it has to meet is one remembered from the
    // download.
    EXPECT_TRUE (MarquenUpdate::loadImageForFlashing (juce::File (path), loaded));
    EXPECT_EQ (loaded, image);

    // The replacement has the same length, so the size gives nothing away and only the checksum
    // can reveal the change.
    juce::File (path).replaceWithData (imageBytes (1000, 9).getData(), 1000);
    testing::internal::CaptureStderr();
    EXPECT_FALSE (MarquenUpdate::loadImageForFlashing (juce::File (path), loaded));
    testing::internal::GetCapturedStderr();
    // The block still held the good image from the first load. It must be emptied on failure, or a
    // caller that ignored the result could flash old data.
    EXPECT_TRUE (loaded.isEmpty());

    // A file of the user's own has no checksum to meet; missing and empty files are refused.
    const auto own = folder.writeFile ("own.bin", imageBytes (10));
    EXPECT_TRUE (MarquenUpdate::loadImageForFlashing (own, loaded));
    EXPECT_EQ (loaded.getSize(), 10u);
    EXPECT_FALSE (MarquenUpdate::loadImageForFlashing (folder.getChildFile ("missing.bin"), loaded));
    EXPECT_FALSE (MarquenUpdate::loadImageForFlashing (folder.writeFile ("empty.bin", juce::MemoryBlock()), loaded));
}
