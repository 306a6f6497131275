/*
 * Loads addresses through the real loader against files, a resource folder and a scripted web
 * server, and checks the data, the error texts and what reaches the log. A helper runs one
 * complete load and returns its outcome, so the tests mainly compare results. Flags, cache and
 * resource handler are process-wide, so tests that install one take it out again. The other tests
 * cover log masking, where hand-made scanners are compared with regular expressions on short
 * texts, as well as zlib inflation and the memory cache with its size limit and eviction order.
 */
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/LogRedaction.h>
#include "LogRecorder.h"
#include <VxCommon/ResourceManager.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URILoader.h>
#include <VxCommon/VxCommonLibrary.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/HostileInput.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <regex>

using namespace common;
using testsupport::FakeWebServer;
using testsupport::WebReply;

namespace
{
struct LoadResult
{
    bool opened = false;
    juce::MemoryBlock data;
    bool onError = false;
    juce::String error;
};

// Runs one load from start to end with a loader of its own. The error state is read last, because
// a reply that opens well can still fail while its body is read; `data` stays empty if opening
// fails.
LoadResult load (const URIInfo& uri, bool useCache = false, juce::int64 maxBytes = URIHandler::defaultMaxContentBytes)
{
    URILoader loader (uri);
    loader.setUseCache (useCache);
    loader.setMaxContentBytes (maxBytes);
    LoadResult r;
    r.opened = loader.open();
    if (r.opened)
        r.data = loader.loadAll();
    r.onError = loader.isOnError();
    r.error = loader.getLastError();
    return r;
}

// Flags for one test, registered as the flag service while it lives.
struct ScopedFlags
{
    // Writes the flags to a temporary file and loads them before the checker is registered, so
    // code that asks the service sees the complete set. The destructor removes the service, which
    // keeps the flags out of later tests.
    explicit ScopedFlags (const juce::String& xml)
    {
        auto file = tmp.writeFile ("flags.features", xml);
        checker->load (file);
        ServiceLocator::instance().registerServiceInstance<FeatureFlagChecker> ("common::FeatureFlagChecker", checker, true);
    }
    ~ScopedFlags() { ServiceLocator::instance().unregisterService ("common::FeatureFlagChecker"); }

    // Both members are initialised before the constructor body, which needs them.
    testsupport::TempFolder tmp;
    FileBasedFeatureFlagChecker* checker = new FileBasedFeatureFlagChecker();
};

class URILoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VxCommonLibrary::use();
        // The time-out is a static setting that one test below changes, so it is set again before
        // each test of this fixture.
        HttpHandler::setTimeoutMs (2000);
    }

    FakeWebServer server;
    testsupport::TempFolder tmp;
};
} // namespace

TEST_F (URILoading, LoadsFilesAndResources)
{
    // The blank in the file name makes the path go through escaping and back before the file is
    // opened.
    auto file = tmp.writeFile ("a b.txt", "file content");
    auto r = load (URIInfo (juce::URL (file).toString (false)));
    EXPECT_TRUE (r.opened);
    EXPECT_EQ (r.data.toString(), "file content");

    auto missing = URIInfo (juce::URL (tmp.getChildFile ("missing.txt")).toString (false));
    r = load (missing);
    EXPECT_FALSE (r.opened);
    EXPECT_EQ (r.error, "Failed to open " + missing.getURI());

    tmp.writeFile ("res/config/a.xml", "<a/>");
    tmp.getChildFile ("res/empty.txt").create();
    // Resource addresses are resolved below this folder, so "config/a.xml" means the file under
    // "res".
    ResourceManager::instance().setHandler (std::make_unique<FolderResourceHandler> (tmp.getChildFile ("res")));

    r = load (URIInfo ("resource://config/a.xml"));
    EXPECT_TRUE (r.opened);
    EXPECT_EQ (r.data.toString(), "<a/>");

    // An empty file, a missing file and a path leading out of the folder give the same error, so a
    // caller cannot tell an empty resource from an absent one.
    for (auto* path : { "empty.txt", "config/none.xml", "../x.txt" })
    {
        r = load (URIInfo (juce::String ("resource://") + path));
        EXPECT_FALSE (r.opened) << path;
        EXPECT_EQ (r.error, juce::String ("Cannot find resource ") + path) << path;
    }
    // The handler is process-wide and its folder goes away with the fixture, so it must not
    // outlive this test.
    ResourceManager::instance().setHandler (nullptr);
}

TEST_F (URILoading, HttpStatusesAndBrokenRepliesGiveTheirErrorTexts)
{
    server.addRoute ("/ok", WebReply::text ("hello"));
    server.addRoute ("/missing", WebReply::text ("nope", 404).withHeader ("X-Reason", "gone").withHeader ("Set-Cookie", "session=abc123"));
    server.addRoute ("/empty", WebReply::withStatus (204));
    auto shortReply = WebReply::text ("abc");
    // The reply promises 10 bytes and delivers 3, which looks like a connection that breaks off in
    // the middle.
    shortReply.announcedLength = 10;
    server.addRoute ("/short", shortReply);

    auto r = load (URIInfo (server.urlFor ("/ok")));
    EXPECT_TRUE (r.opened);
    EXPECT_FALSE (r.onError);
    EXPECT_EQ (r.data.toString(), "hello");

    const auto missing = server.urlFor ("/missing");
    r = load (URIInfo (missing));
    EXPECT_FALSE (r.opened);
    // The error text lists the reply's headers to help with diagnosis, but the cookie header has
    // to be missing, both its name and its value.
    EXPECT_TRUE (r.error.startsWith ("HTTP error [404] on " + missing + "\n   Header:\n")) << r.error;
    EXPECT_TRUE (r.error.contains ("\n     -  X-Reason: gone")) << r.error;
    EXPECT_FALSE (r.error.containsIgnoreCase ("cookie")) << r.error;
    EXPECT_FALSE (r.error.contains ("abc123")) << r.error;

    r = load (URIInfo (server.urlFor ("/empty")));
    // A 204 reply is a success in HTTP, but the loader treats it as an error.
    EXPECT_FALSE (r.opened);
    EXPECT_TRUE (r.error.startsWith ("HTTP error [204] on ")) << r.error;

    const auto shortUrl = server.urlFor ("/short");
    r = load (URIInfo (shortUrl));
    // The status is good, so opening succeeds and the failure shows up while reading. The 3 bytes
    // that did arrive are dropped, and the caller gets an empty block, not a partial one.
    EXPECT_TRUE (r.opened);
    EXPECT_TRUE (r.data.isEmpty());
    EXPECT_TRUE (r.onError);
    EXPECT_EQ (r.error, "Failed to read " + shortUrl + " 3/10 bytes read");

    // Starting and stopping a second server yields an address on which nothing listens any more,
    // so the connection is refused without a wait.
    const auto refusedUrl = [] {
        FakeWebServer closed;
        auto url = closed.urlFor ("/x");
        closed.stop();
        return url;
    }();
    r = load (URIInfo (refusedUrl));
    EXPECT_FALSE (r.opened);
    EXPECT_EQ (r.error, "Failed to connect " + refusedUrl);
}

TEST_F (URILoading, AStalledServerFailsWithinTheTimeOut)
{
    // Shorter than the fixture's 2000 ms and far below the scripted delay of 60000 ms. The error
    // text is the same as for a refused connection.
    HttpHandler::setTimeoutMs (1000);
    server.addRoute ("/stall", WebReply::text ("late").withDelay (60000));
    auto r = load (URIInfo (server.urlFor ("/stall")));
    EXPECT_FALSE (r.opened);
    EXPECT_EQ (r.error, "Failed to connect " + server.urlFor ("/stall"));
    server.stop(); // ends the scripted wait
}

TEST_F (URILoading, PostDataGoesInTheDataFormParameter)
{
    // The route answers POST requests, so a request sent as GET would not get "posted" back.
    server.addRoute ("POST", "/form", {}, WebReply::text ("posted"));

    URIInfo withData (server.urlFor ("/form"));
    withData.setPostData ("{\"a\":1}");
    EXPECT_EQ (load (withData).data.toString(), "posted");

    URIInfo emptyData (server.urlFor ("/form"));
    // Empty post data is still defined, so it must produce a POST and not fall back to a GET.
    emptyData.setPostData ("");
    EXPECT_EQ (load (emptyData).data.toString(), "posted");

    auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].params["data"], "{\"a\":1}");
    EXPECT_EQ (requests[1].method, "POST");
    // Looking up a missing key also gives an empty string, so the key's presence is checked
    // separately.
    EXPECT_TRUE (requests[1].params.containsKey ("data"));
    EXPECT_EQ (requests[1].params["data"], "");
}

TEST_F (URILoading, AGetSendsItsQueryTextUnchanged)
{
    server.addRoute ("/api.php", WebReply::text ("ok"));
    // The doubled ampersand, the empty values and the escapes would be lost or changed if the
    // query were split into parameters and put together again.
    for (const juce::String query : { "opt=clp&login=a%20b%2Bc&pwdR=", "a=1&&b=&c" })
    {
        EXPECT_EQ (load (URIInfo (server.urlFor ("/api.php?" + query))).data.toString(), "ok");
        const auto requests = server.getRequests();
        ASSERT_FALSE (requests.empty());
        // The server keeps the requests of both rounds, so the latest one is at the back.
        EXPECT_EQ (requests.back().query, query);
    }
}

TEST_F (URILoading, TheOneCallReadFlagSkipsTheStatusCheck)
{
    // With this flag on, the body of the 404 reply is returned as data; without it, the same
    // status makes opening fail, as tested above.
    ScopedFlags flags ("<features><feature name=\"UseURLForDownload\"/></features>");
    server.addRoute ("/missing", WebReply::text ("error page", 404));
    auto r = load (URIInfo (server.urlFor ("/missing")));
    EXPECT_TRUE (r.opened);
    EXPECT_EQ (r.data.toString(), "error page");
}

TEST_F (URILoading, RepliesOverTheCallersLimitFail)
{
    server.addRoute ("/big", WebReply::text (juce::String::repeatedString ("x", 1000)));
    // The limit is inclusive: 1000 bytes pass a limit of 1000, while a limit of 999 fails the load
    // and returns no data at all.
    EXPECT_EQ (load (URIInfo (server.urlFor ("/big")), false, 1000).data.getSize(), 1000u);
    auto r = load (URIInfo (server.urlFor ("/big")), false, 999);
    EXPECT_TRUE (r.data.isEmpty());
    EXPECT_TRUE (r.onError);
    EXPECT_TRUE (r.error.contains ("more than 999 bytes")) << r.error;
}

TEST_F (URILoading, AFailedLoadLogsNoCredential)
{
    ScopedFlags flags ("<features><feature name=\"DisableLogCiphering\"/></features>"); // the log shows its secret part in clear
    server.addRoute ("/login", WebReply::text ("denied", 403));
    common::LogRecorder log;

    // The checks below look for the part in front of the escape, so they would find a leaked value
    // in its escaped form as well as decoded.
    const auto url = server.urlFor ("/login?login=alice%40example.com&pwdR=s3cr%26t&lang=en");
    auto r = load (URIInfo (url));
    EXPECT_FALSE (r.opened);

    // Stops the test if the count is wrong, since the first entry is read next. It also shows that
    // one failure is logged once.
    ASSERT_EQ (log.errors.size(), 1u);
    for (auto& text : { log.errors[0], r.error })
    {
        EXPECT_FALSE (text.contains ("alice")) << text;
        EXPECT_FALSE (text.contains ("s3cr")) << text;
    }
    // The error text keeps the request's parameters, masked; the log names the address alone.
    EXPECT_TRUE (r.error.contains ("login=***&pwdR=***&lang=en")) << r.error;
    EXPECT_TRUE (log.errors[0].contains (server.urlFor ("/login"))) << log.errors[0];
    EXPECT_FALSE (log.errors[0].contains (server.urlFor ("/login") + "?")) << log.errors[0];
}

TEST (LogRedaction, MasksCredentialAndPersonalValuesOnly)
{
    struct Case { const char* in; const char* out; };
    // An empty value stays as it is, since there is nothing to hide. A value ends at a blank, so
    // "pass=x y" becomes "pass=*** y". User information in front of the host is replaced as a
    // whole, name and password together.
    const Case cases[] = {
        { "http://h/a?login=bob&pwdR=x1&v=2", "http://h/a?login=***&pwdR=***&v=2" },
        { "https://u:pw@h/p", "https://***@h/p" },
        { "data=1&password=p&email=a%40b.c&token=t&lang=fr", "data=1&password=***&email=***&token=***&lang=fr" },
        { "Failed to connect http://h/?pass=x y", "Failed to connect http://h/?pass=*** y" },
        { "no secrets here", "no secrets here" },
        { "http://h/p?q=&pwd=", "http://h/p?q=&pwd=" },
    };
    for (auto& c : cases)
        EXPECT_EQ (LogRedaction::redact (c.in), c.out) << c.in;

    // Header names are compared without regard to case, as HTTP requires.
    EXPECT_TRUE (LogRedaction::isSensitiveHeader ("Set-Cookie"));
    EXPECT_TRUE (LogRedaction::isSensitiveHeader ("authorization"));
    EXPECT_FALSE (LogRedaction::isSensitiveHeader ("Content-Type"));
}

// Cutting queries and masking are two steps that work together. The cut removes parameters but
// keeps user information, so masking has to follow it to hide a name and password in front of the
// host.
TEST (LogRedaction, AddressesLoseTheirQueryAndFragmentWhereverTheyStandInAText)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        // A page's own parameters say who opened it.
        { "https://help.example/ticket.php?track=ABC-DEF&e=ada%40example.com", "https://help.example/ticket.php" },
        { "https://kb.example/knowledgebase.php?", "https://kb.example/knowledgebase.php" },
        { "https://h/p#section", "https://h/p" },
        { "https://h/p?a=1#b", "https://h/p" },
        { "https://h/p/#b?c", "https://h/p/" },
        { "https://h/p", "https://h/p" },
        { "file:///tmp/a?b", "file:///tmp/a" },
        // Inside a sentence only the address is cut, up to its end.
        { "Failed to connect https://h/api.php?login=x&pwdR=y", "Failed to connect https://h/api.php" },
        { "HTTP error [500] on https://h/s.php?e=a%40b\n   Header:", "HTTP error [500] on https://h/s.php\n   Header:" },
        { "Open it at this address: https://h/t?e=a%40b, or not", "Open it at this address: https://h/t or not" },
        { "'https://h/p?x=1' and \"http://g/q#f\" <https://i/r?s>", "'https://h/p' and \"http://g/q\" <https://i/r>" },
        { "https://a/?x https://b/?y", "https://a/ https://b/" },
        // What is not an address is left alone.
        { "done? a=b #1", "done? a=b #1" },
        { "https://h/p then?x=1", "https://h/p then?x=1" },
        { "://h/p?x=1", "://h/p?x=1" },
        { "1://h/p?x=1", "1://h/p?x=1" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::withoutQueries (c.in), c.out) << c.in;

    // Outside text of any length goes through in one pass.
    const auto token = testsupport::hostile::longToken ('z');
    // The long token stands in the scheme, the path and the query, so each part of the scan meets
    // it. Just the query is dropped, and " end" must survive behind it.
    EXPECT_EQ (LogRedaction::withoutQueries ("a" + token + "://h/" + token + "?" + token + " end"), "a" + token + "://h/" + token + " end");
    // Comparing inside EXPECT_TRUE keeps the 160000 characters of input out of a failure message.
    EXPECT_TRUE (LogRedaction::withoutQueries (juce::String::repeatedString ("a://h?x ", 20000)) == juce::String::repeatedString ("a://h ", 20000));

    // A credential in the user information is still masked by redact, which comes after.
    EXPECT_EQ (LogRedaction::redact (LogRedaction::withoutQueries ("https://u:pw@h/p?e=x")), "https://***@h/p");
}

namespace
{
/** The masking rules written as regular expressions: what the scanners must give on short
    texts, where a recursive matcher is safe. */
juce::String redactWithRegularExpressions (const juce::String& text)
{
    auto s = text.toStdString();
    // The first group keeps the scheme. The part before the @ may not contain a slash, a question
    // mark or a hash, so an @ further on in the path or query is not taken for user information.
    static const std::regex userInfo (R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/@\s?#]*@)");
    s = std::regex_replace (s, userInfo, "$1***@");

    // A pair is a separator or the start of the text, then a name, an equals sign and a value that
    // may be empty. In "?pwd=x1&v=2" the first match is "?pwd=x1"; the "&" is left over and serves
    // as the separator of "v=2".
    static const std::regex pair (R"(([?&;\s"'(,{]|^)([^=&;?\s"'#/]+)=([^&;\s"'#]*))");
    std::string out;
    auto begin = s.cbegin();
    for (std::sregex_iterator it (s.cbegin(), s.cend(), pair), end; it != end; ++it)
    {
        const auto& m = *it;
        // Copies the text between the previous match and this one unchanged.
        out.append (begin, m[0].first);
        out.append (m[1].str());
        out.append (m[2].str());
        out.append ("=");
        // The name is decoded before it is judged, so writing it with escapes does not get its
        // value past the mask. The output keeps the name as it was written.
        const auto name = juce::URL::removeEscapeChars (juce::String::fromUTF8 (m[2].str().c_str()));
        out.append (LogRedaction::isSensitiveParameter (name) && m[3].length() > 0 ? std::string ("***") : m[3].str());
        begin = m[0].second;
    }
    // Adds what follows the last match, or the whole text if there was none.
    out.append (begin, s.cend());
    return juce::String::fromUTF8 (out.c_str());
}
} // namespace

TEST (LogRedaction, GivesWhatTheRulesSayOnAnyShortText)
{
    // Fragments that make and break pairs and user information, joined at random.
    const char* const pieces[] = { "pwd", "pass", "login", "v", "x1", "=", "&", "?", ";", " ", "\"", "'", "(", ",", "{",
                                   "#", "/", "://", "@", ":", "http", "1a", "%40", "\xc3\xa9", "=&", "==" };
    // A fixed seed gives the same 20000 texts on each run, so a difference found once can be found
    // again.
    juce::Random random (2024);
    for (int round = 0; round < 20000; ++round)
    {
        juce::String text;
        // Joins 1 to 10 pieces, which keeps the texts short enough for the regular expressions.
        for (int i = 1 + random.nextInt (10); --i >= 0;)
            text += juce::String::fromUTF8 (pieces[random.nextInt ((int) std::size (pieces))]);
        // ASSERT ends the test at the first difference, where EXPECT could report thousands of
        // related ones.
        ASSERT_EQ (LogRedaction::redact (text), redactWithRegularExpressions (text)) << text;
    }
}

TEST (LogRedaction, LongTokensAreMaskedInOnePass)
{
    const auto token = testsupport::hostile::longToken ('z');
    struct Case { juce::String in, out; };
    // The expected texts are written out, because the regular expressions are meant for short
    // input. The first rows put a long token in a value, a user name, a scheme and plain text. The
    // rows of repeated "(", "a=" and "://" offer a possible start again and again, which would be
    // slow in a scanner that went back each time.
    const Case cases[] = {
        { "http://h/p?pwd=" + token + "&v=1", "http://h/p?pwd=***&v=1" },
        { "http://h/p?v=" + token, "http://h/p?v=" + token },
        { "https://" + token + "@h/", "https://***@h/" },
        { token + "://u@h", token + "://***@h" },
        { "X-Long: " + token, "X-Long: " + token },
        { juce::String::repeatedString ("(", 60000) + "=x", juce::String::repeatedString ("(", 60000) + "=x" },
        { juce::String::repeatedString ("a=", 30000), juce::String::repeatedString ("a=", 30000) },
        { juce::String::repeatedString ("://", 20000) + "u@h", juce::String::repeatedString ("://", 20000) + "u@h" },
    };
    for (auto& c : cases)
        EXPECT_EQ (LogRedaction::redact (c.in), c.out) << c.in.substring (0, 40);
}

TEST_F (URILoading, EmptyAddressesUnknownSchemesAndRefusedExternalAddresses)
{
    // An empty address and a scheme nobody handles fail without an error text, unlike a file that
    // is missing or a server that refuses.
    EXPECT_FALSE (load (URIInfo()).opened);
    EXPECT_EQ (load (URIInfo()).error, "");
    EXPECT_FALSE (load (URIInfo ("gopher://h/x")).opened);
    EXPECT_EQ (load (URIInfo ("gopher://h/x")).error, "");

    auto secret = tmp.writeFile ("secret.txt", "secret");
    // Being marked external is what gets these addresses refused. The error has a text of its own,
    // so a refusal can be told from a failed connection.
    for (auto* text : { "resource://config/usermessages.xml", "http://example.invalid/x", "ftp://h/x" })
    {
        auto r = load (URIInfo::external (text));
        EXPECT_FALSE (r.opened) << text;
        EXPECT_TRUE (r.error.startsWith ("Address not allowed ")) << text;
    }
    // The file exists and can be read, so the refusal comes from the external mark and not from a
    // missing file.
    EXPECT_FALSE (load (URIInfo::external (juce::URL (secret).toString (false))).opened);

    server.addRoute ("/feed", WebReply::text ("feed"));
    EXPECT_EQ (load (URIInfo::external (server.urlFor ("/feed"))).data.toString(), "feed");
    // These two differ in their scheme alone: https is allowed and plain http is not. The test
    // server's own address is accepted, as the load above shows.
    EXPECT_TRUE (URILoader::isAllowedExternalAddress (URIInfo ("https://updates.example.com/x")));
    EXPECT_FALSE (URILoader::isAllowedExternalAddress (URIInfo ("http://updates.example.com/x")));
}

TEST (ZipHandler, InflatesZlibDataOnly)
{
    const juce::String text = juce::String::repeatedString ("compress me ", 100);
    juce::MemoryOutputStream packed;
    {
        // The inner block ends the compressor, whose destructor writes the remaining compressed
        // bytes, before `packed` is read.
        juce::GZIPCompressorOutputStream zip (packed, 9);
        zip.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // One byte is already in the block to show that inflated data is appended: 1 + 1200 bytes are
    // expected, not 1200.
    juce::MemoryBlock out ("x", 1);
    ASSERT_TRUE (ZipHandler::uncompress (packed.getMemoryBlock(), out));
    EXPECT_EQ (out.getSize(), 1 + text.getNumBytesAsUTF8());

    // Empty input and text that is not zlib data both fail, and the output block keeps what it
    // held before.
    for (auto& bad : { juce::MemoryBlock(), juce::MemoryBlock ("not zlib at all", 15) })
    {
        juce::MemoryBlock untouched ("keep", 4);
        EXPECT_FALSE (ZipHandler::uncompress (bad, untouched));
        EXPECT_EQ (untouched.toString(), "keep");
    }
}

//==============================================================================
TEST (MemoryURIDataCache, HoldsFiftyMebibytesAndNotOneByteMore)
{
    MemoryURIDataCache cache;
    // 50 × 1024 × 1024 = 52428800 bytes.
    EXPECT_EQ (cache.getCapacity(), 52428800u);

    // An entry exactly as large as the capacity still fits, while the one below, a single byte
    // larger, is not stored.
    cache.setData (URIInfo ("http://h/exact"), juce::MemoryBlock ((size_t) 52428800, true));
    EXPECT_TRUE (cache.hasData (URIInfo ("http://h/exact")));
    EXPECT_EQ (cache.getSize(), 52428800u);

    cache.setData (URIInfo ("http://h/over"), juce::MemoryBlock ((size_t) 52428801, true));
    EXPECT_FALSE (cache.hasData (URIInfo ("http://h/over")));
    EXPECT_LE (cache.getSize(), 52428800u);
}

TEST_F (URILoading, TheLoaderCachesWebRepliesUpToTheCapacityOnly)
{
    // The pointer is kept after registration so that the test can look inside the cache the loader
    // uses.
    auto* cache = new MemoryURIDataCache();
    cache->setCapacity (1000); // the rule is the same at 50 MiB; a small reply keeps the test quick
    ServiceLocator::instance().registerServiceInstance<URIDataCache> ("common::URIDataCache", cache, true);

    server.addRoute ("/exact", WebReply::bytes (juce::MemoryBlock (1000, true)));
    server.addRoute ("/over", WebReply::bytes (juce::MemoryBlock (1001, true)));
    server.addRoute ("/empty", WebReply::text (""));

    EXPECT_EQ (load (URIInfo (server.urlFor ("/exact")), true).data.getSize(), 1000u);
    EXPECT_TRUE (cache->hasData (URIInfo (server.urlFor ("/exact"))));
    EXPECT_EQ (cache->getSize(), 1000u);

    // A reply too large for the cache still reaches the caller in full; it is just not stored.
    EXPECT_EQ (load (URIInfo (server.urlFor ("/over")), true).data.getSize(), 1001u);
    EXPECT_FALSE (cache->hasData (URIInfo (server.urlFor ("/over"))));
    EXPECT_TRUE (cache->hasData (URIInfo (server.urlFor ("/exact")))); // nothing was evicted for it

    load (URIInfo (server.urlFor ("/empty")), true);
    // An empty reply leaves no entry behind, so a later load would ask the server again.
    EXPECT_FALSE (cache->hasData (URIInfo (server.urlFor ("/empty"))));

    // A hit is served without asking the server again; without caching the server is asked.
    EXPECT_EQ (load (URIInfo (server.urlFor ("/exact")), true).data.getSize(), 1000u);
    // Two cached loads have been made by now, but the server saw one request.
    EXPECT_EQ (server.getRequestCount ("/exact"), 1);
    load (URIInfo (server.urlFor ("/exact")), false);
    EXPECT_EQ (server.getRequestCount ("/exact"), 2);

    // Files and resources are never cached.
    auto file = tmp.writeFile ("f.txt", "file");
    tmp.writeFile ("res/r.txt", "res");
    ResourceManager::instance().setHandler (std::make_unique<FolderResourceHandler> (tmp.getChildFile ("res")));
    // Starting from an empty cache makes the size of 0 below prove that neither of the next two
    // loads stored anything, although both ask for caching.
    cache->clear();
    EXPECT_EQ (load (URIInfo (juce::URL (file).toString (false)), true).data.toString(), "file");
    EXPECT_EQ (load (URIInfo ("resource://r.txt"), true).data.toString(), "res");
    EXPECT_EQ (cache->getSize(), 0u);
    EXPECT_TRUE (cache->getRecency().empty());

    // Both the handler and the cache are process-wide and would otherwise serve later tests.
    ResourceManager::instance().setHandler (nullptr);
    ServiceLocator::instance().unregisterService ("common::URIDataCache");
}

TEST (MemoryURIDataCache, EvictsTheLeastRecentlyUsedAndSharesEntriesAcrossPostData)
{
    MemoryURIDataCache cache;
    cache.setCapacity (10);
    auto block = [] (size_t n) { return juce::MemoryBlock (n, true); };

    cache.setData (URIInfo ("http://h/a"), block (4));
    cache.setData (URIInfo ("http://h/b"), block (4));
    cache.getData (URIInfo ("http://h/a")); // a becomes the most recently used
    // Storing counts as the first use and the read above as the second.
    EXPECT_EQ (cache.getUseCount (URIInfo ("http://h/a")), 2);

    cache.setData (URIInfo ("http://h/c"), block (4)); // 12 > 10: b goes
    EXPECT_TRUE (cache.hasData (URIInfo ("http://h/a")));
    EXPECT_FALSE (cache.hasData (URIInfo ("http://h/b")));
    // The most recently used address stands at the front, so eviction takes from the back.
    EXPECT_EQ (cache.getRecency(), (std::list<juce::String> { "http://h/c", "http://h/a" }));

    URIInfo posted ("http://h/a");
    posted.setPostData ("other");
    // Entries are found by the address text alone, so a request with post data shares the entry of
    // the one without.
    EXPECT_TRUE (cache.hasData (posted));
    cache.setData (posted, block (2)); // replaces a's data, resets its count, makes it first
    EXPECT_EQ (cache.getUseCount (URIInfo ("http://h/a")), 1);
    EXPECT_EQ (cache.getData (URIInfo ("http://h/a")).getSize(), 2u);
    EXPECT_EQ (cache.getRecency().front(), "http://h/a");
    // The old 4 bytes of a are subtracted when it is replaced: 4 for c plus 2 for a gives 6.
    EXPECT_EQ (cache.getSize(), 6u);

    cache.setCapacity (3); // lowering the capacity evicts at once
    // 6 bytes exceed 3, so c with its 4 bytes goes from the back and a with 2 bytes stays.
    EXPECT_EQ (cache.getRecency(), (std::list<juce::String> { "http://h/a" }));

    cache.clear();
    EXPECT_EQ (cache.getSize(), 0u);
    // Storing after clear() shows that the order list was emptied together with the data; a
    // leftover address would appear in the comparison below.
    cache.setData (URIInfo ("http://h/z"), block (1));
    EXPECT_EQ (cache.getRecency(), (std::list<juce::String> { "http://h/z" }));
}

TEST (LogRedaction, OutsideTextsCannotBreakALogLine)
{
    using common::LogRedaction;
    struct Case
    {
        juce::String in, out;
    } cases[] = {
        { "Room.wav", "Room.wav" },
        { juce::CharPointer_UTF8 ("Salle \xc3\xa9t\xc3\xa9.wav"), juce::CharPointer_UTF8 ("Salle \xc3\xa9t\xc3\xa9.wav") },
        { "a\nb\r\tc", "a\\nb\\r\\tc" },
        { "evil\n01/01/2026 00:00:00: [Error]: forged", "evil\\n01/01/2026 00:00:00: [Error]: forged" },
        { juce::String ("x") + juce::String::charToString (0x1b) + "[31m", "x\\x1b[31m" },
        { juce::String ("y") + juce::String::charToString (0x7f), "y\\x7f" },
        { juce::String ("z") + juce::String::charToString (0x85) + juce::String::charToString (0x2028), "z\\u{0085}\\u{2028}" },
        { "C:\\irs\\a.wav", "C:\\\\irs\\\\a.wav" },
    };
    // The expected text is printed on failure, because the input could itself contain line breaks
    // or terminal codes.
    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::escapeOutsideText (c.in), c.out) << c.out;
}
