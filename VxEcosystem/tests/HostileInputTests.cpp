// Every reader of outside input, fed what a hostile server, file or peer would send: each
// attempt must end as an ordinary failure with a log line, without a crash, a hang or a large
// allocation, and leave what the reader had before untouched.
#include "WebServiceFixture.h"

#include <VxCommon/Configuration.h>
#include <VxCommon/ProductUpdate.h>
#include <VxCommon/URILoader.h>
#include <VxCommon/UserMessages.h>
#include <VxDravonModel/PresetFile.h>
#include <VxEcosystem/Store.h>
#include <testsupport/AllocationWatch.h>
#include <testsupport/HostileInput.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <functional>

using namespace ecosystem;
using testsupport::WebReply;
namespace hostile = testsupport::hostile;

namespace
{
juce::MemoryBlock bytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// A well-formed feed with exactly one update; updateFeed relies on that count and on the product
// name to recognise it later.
const juce::String goodFeed = "<velarune-updates><software-updates><update product=\"Orrinet\" version=\"5.1.0\">"
                              "<change-log>fixes</change-log><downloads><download platform=\"linux\">"
                              "<url>https://example.com/o.deb</url><md5>abc</md5></download></downloads></update>"
                              "</software-updates></velarune-updates>";
const juce::String goodList = "<products><vxcab><name>Alpha</name></vxcab><vxcab><name>Beta</name></vxcab></products>";
const juce::String goodMessages = "<strings><group id=\"Dialogs\"><string id=\"Title\">Kept</string></group></strings>";

/** What one attempt ended with. */
struct Outcome
{
    // True when the reader refused the input. The other flag is true when the state from before
    // the attempt is still there, and it is plainly true for attempts that have no such state.
    bool failed = false;
    bool kept = false;
};

struct Row
{
    juce::String name;
    // Runs in the test loop and not while the table is built, so its log lines and allocations
    // fall to its own row.
    std::function<Outcome()> attempt;
};

class HostileInput : public ::testing::Test, protected ecosystem::testing::WebServiceFixture
{
protected:
    bool loads (const common::URIInfo& uri)
    {
        common::URILoader loader (uri);
        // With the cache off, an earlier load of the same address cannot answer in place of the
        // server.
        loader.setUseCache (false);
        return loader.open() && ! loader.isOnError();
    }

    Outcome updateFeed (const juce::String& text)
    {
        server.addRoute ("/feed.xml", WebReply::text (goodFeed));
        common::ProductUpdateChecker checker;
        checker.check (common::URIInfo (server.urlFor ("/feed.xml")));
        const auto before = checker.getLastProductUpdates().size();

        // The same address now serves the hostile text, so the checker that already holds the good
        // update has to deal with a bad refresh.
        server.addRoute ("/feed.xml", WebReply::text (text));
        checker.check (common::URIInfo (server.urlFor ("/feed.xml")));
        const auto& after = checker.getLastProductUpdates();
        // Failure is judged by a separate, stateless load of the feed, since the checker itself is
        // expected to go on showing the old update. Requiring one update before as well proves
        // that there was something to keep.
        return { common::ProductUpdateChecker::loadProductUpdates (common::URIInfo (server.urlFor ("/feed.xml"))).empty(),
                 before == 1 && after.size() == 1 && after[0].product == "Orrinet" };
    }

    Outcome store (const juce::String& list, const juce::String& details)
    {
        auto webService = std::make_unique<LegacyAPI>();
        webService->setBaseURI (common::URIInfo (server.urlFor ("/ws/")));
        DefaultStore store { std::move (webService) };
        store.browse (bytes (goodList), {});
        // Either part can be the hostile one: the "products" rows pass a bad list without details,
        // the "details" rows a good list with bad details. In both the two cabinets from the first
        // browse must remain, Alpha first.
        const bool failed = ! store.browse (bytes (list), details.isEmpty() ? juce::MemoryBlock() : bytes (details));
        return { failed, store.getCabinets().size() == 2 && store.getCabinets().front().name == "Alpha" };
    }

    Outcome serviceList (const juce::String& text)
    {
        serveServiceList (text);
        const bool failed = ! api.ensureServiceListReady();
        // No good list is loaded beforehand, so keeping the state means that the service list is
        // still not ready.
        return { failed, ! api.getServiceList().isReady() };
    }

    Outcome configuration (const juce::String& text)
    {
        const auto file = temp.writeFile ("app.config", text);
        common::ConfigurationFile configuration ("remote");
        configuration.load (file);
        // Failure shows as a configuration without sections. The text comparison makes sure that
        // loading did not rewrite the file.
        return { configuration.getSections().empty(), file.loadFileAsString() == text };
    }

    Outcome userMessages (const juce::String& text)
    {
        common::DefaultUserMessageLibrary library;
        library.load ({ bytes (goodMessages) });
        // The library already holds a good string, and the refused load must neither remove nor
        // replace it.
        const bool failed = ! library.load ({ bytes (text) });
        return { failed, library.getString ("Dialogs/Title") == "Kept" };
    }

    Outcome presetFile (const juce::String& text)
    {
        const auto file = temp.writeFile ("hostile.kop", text);
        std::unique_ptr<juce::XmlElement> root;
        // A failed result is not enough; the caller's pointer must stay null, so no half-read
        // document gets out.
        const bool failed = dravonmodel::PresetFile::load (file, root).failed() && root == nullptr;
        return { failed, file.loadFileAsString() == text };
    }

    std::vector<Row> rows()
    {
        // The lambdas below copy the token because they run after this function has returned.
        const auto token = hostile::longToken();
        std::vector<Row> table {
            { "404 reply with a 60,000-character header value",
              [this, token]
              {
                  // The 404 makes the load fail in any case; what the row tests is that handling
                  // and logging the reply copes with the long header.
                  server.addRoute ("/long-header", WebReply::withStatus (404).withHeader ("X-Long", token));
                  return Outcome { ! loads (common::URIInfo (server.urlFor ("/long-header"))), true };
              } },
            { "failed load of an address with a 60,000-character query",
              [this, token] { return Outcome { ! loads (common::URIInfo (server.urlFor ("/missing?pwd=" + token))), true }; } },
            { "external address with a 60,000-character scheme",
              [this, token] { return Outcome { ! loads (common::URIInfo::external (token + "://127.0.0.1/x")), true }; } },
        };

        // The tag is passed to the document generator, so each reader gets hostile documents made
        // for the root element listed beside it.
        const std::pair<const char*, std::function<Outcome (const juce::String&)>> readers[] = {
            { "velarune-updates", [this] (const juce::String& t) { return updateFeed (t); } },
            { "products", [this] (const juce::String& t) { return store (t, {}); } },
            { "details", [this] (const juce::String& t) { return store (goodList, t); } },
            { "services", [this] (const juce::String& t) { return serviceList (t); } },
            { "remote", [this] (const juce::String& t) { return configuration (t); } },
            { "strings", [this] (const juce::String& t) { return userMessages (t); } },
            { "KOP", [this] (const juce::String& t) { return presetFile (t); } },
        };
        // Reader and text are copied into each row, because the array and the generated documents
        // are gone by the time it runs.
        for (const auto& [rootTag, reader] : readers)
            for (const auto& document : hostile::xmlDocuments (rootTag))
                table.push_back ({ juce::String (rootTag) + ": " + document.name,
                                   [reader = reader, text = document.text] { return reader (text); } });
        return table;
    }

    testsupport::TempFolder temp;
};
} // namespace

TEST_F (HostileInput, EveryReaderFailsCleanlyAndKeepsWhatItHad)
{
    for (const auto& row : rows())
    {
        // Log and watch are new for each row, so one attempt's lines or allocations cannot count
        // for another.
        ecosystem::testing::LogCapture log;
        testsupport::AllocationWatch watch;
        const auto outcome = row.attempt();

        EXPECT_TRUE (outcome.failed) << row.name;
        EXPECT_TRUE (outcome.kept) << row.name;
        EXPECT_FALSE (log.lines().isEmpty()) << row.name << ": no log line";
        if (testsupport::AllocationWatch::isAvailable())
        {
            // The bound is on the largest single allocation, not the total: a size claimed by the
            // input must not become a buffer of 8 MiB or more. Builds without the watch skip it.
            EXPECT_LT (watch.getLargest(), (size_t) 8 * 1024 * 1024) << row.name;
        }
    }
}
