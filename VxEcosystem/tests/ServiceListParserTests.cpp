/*
 * Feeds small service lists to the parser and checks the verdict, the logged reason and the
 * addresses it stores. The helpers wrap server and uri entries in their parent elements, so each
 * case can put a faulty entry in front of an otherwise complete set. The first test covers
 * acceptance and rejection through a table; the second looks at which addresses remain after a
 * repeated entry and after a failed parse.
 */
#include "WebServiceFixture.h"

#include <VxEcosystem/ServiceListParser.h>

#include <gtest/gtest.h>

using ecosystem::ServiceListParser;
using ecosystem::testing::LogCapture;

namespace
{
juce::String servers (const juce::String& inner) { return "<servers>" + inner + "</servers>"; }
juce::String uris (const juce::String& inner) { return "<uris>" + inner + "</uris>"; }

// A complete set of servers. Cases place a variant in front of it, which works because the first
// entry with a given type decides.
const juce::String allServers ("<server type=\"cabinet-info\">https://s/info/</server>"
                               "<server type=\"fill-cart\">https://s/cart</server>"
                               "<server type=\"license-cabinet\">https://s/bought/</server>"
                               "<server type=\"preview-cabinet\">https://s/preview/</server>");
// The matching set of files. Only features.xml may have an empty address, as the table below
// shows.
const juce::String allUris ("<uri file=\"cabinet_sizes.xml\">https://s/sizes.xml</uri>"
                            "<uri file=\"features.xml\">https://s/features.xml</uri>"
                            "<uri file=\"mics.dat\">https://s/mics.dat</uri>"
                            "<uri file=\"products.xml\">https://s/products.xml</uri>");
} // namespace

TEST (ServiceListParserTest, AcceptsAndRejectsAsSpecified)
{
    // One row of the table: a document, the expected verdict and the expected log text.
    struct Case
    {
        const char* name;
        juce::String xml;
        bool ready;
        // An empty string means that nothing at all may be logged. Otherwise the function name and
        // the number after the @ sign belong to the expected text, so a change to either in the
        // parser's message fails the row.
        const char* logged;
    };

    // Child element names ignore case, but the root must be exactly "services". An entry is found
    // by its type or file attribute first and its tag is checked afterwards, so a leading "srv"
    // with type fill-cart fails even though a correct server follows. A server holding a single
    // space counts as undefined. In the last row the empty features.xml passes, and products.xml
    // is what gets reported.
    const Case cases[] = {
        { "complete", "<services>" + servers (allServers) + uris (allUris) + "</services>", true, "" },
        { "capital children", "<services><SERVERS>" + allServers + "</SERVERS><Uris>" + allUris + "</Uris></services>", true, "" },
        { "capital root", "<Services>" + servers (allServers) + uris (allUris) + "</Services>", false, "parse@31: Invalid service list" },
        { "no servers", "<services>" + uris (allUris) + "</services>", false, "parse@38: Servers missing" },
        { "no uris", "<services>" + servers (allServers) + "</services>", false, "parse@47: URIs missing" },
        { "fill-cart not in server tag",
          "<services>" + servers ("<srv type=\"fill-cart\">https://s/x</srv>" + allServers) + uris (allUris) + "</services>", false,
          "parseServers@77: Server fill-cart not in server tag" },
        { "license-cabinet missing",
          "<services>" + servers ("<server type=\"cabinet-info\">https://s/i</server><server type=\"fill-cart\">https://s/c</server>"
                                  "<server type=\"preview-cabinet\">https://s/p</server>")
              + uris (allUris) + "</services>",
          false, "parseServers@72: Server license-cabinet missing" },
        { "empty server",
          "<services>" + servers ("<server type=\"cabinet-info\"> </server>" + allServers) + uris (allUris) + "</services>", false,
          "parseServers@83: Server cabinet-info not properly defined" },
        { "empty features",
          "<services>" + servers (allServers) + uris ("<uri file=\"features.xml\"></uri>" + allUris) + "</services>", true, "" },
        { "empty mics",
          "<services>" + servers (allServers) + uris ("<uri file=\"mics.dat\"></uri>" + allUris) + "</services>", false,
          "parseURIs@116: URI mics.dat cannot be empty" },
        { "mics not in uri tag",
          "<services>" + servers (allServers) + uris ("<url file=\"mics.dat\">https://s/m</url>" + allUris) + "</services>", false,
          "parseURIs@109: URI mics.dat not in uri tag" },
        { "products missing",
          "<services>" + servers (allServers)
              + uris ("<uri file=\"cabinet_sizes.xml\">https://s/a</uri><uri file=\"features.xml\"/><uri file=\"mics.dat\">https://s/m</uri>")
              + "</services>",
          false, "parseURIs@104: URI products.xml missing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Created anew for each row, so a message from an earlier row cannot satisfy or spoil this
        // one.
        LogCapture log;
        const auto root = juce::parseXML (c.xml);
        // Guards the dereference below. A failed ASSERT leaves the whole test, so the remaining
        // rows would not run.
        ASSERT_NE (root, nullptr);
        ServiceListParser parser;
        EXPECT_EQ (parser.parse (*root), c.ready);
        // The stored state must agree with the value parse returned, since callers may ask for it
        // later.
        EXPECT_EQ (parser.isReady(), c.ready);
        if (*c.logged != 0)
            EXPECT_TRUE (log.contains (c.logged)) << log.all();
        else
            EXPECT_TRUE (log.lines().isEmpty()) << log.all();
    }
}

TEST (ServiceListParserTest, FirstCandidateCountsAndPartialFailuresKeepTheirAddresses)
{
    const auto doubled = juce::parseXML ("<services>" + servers ("<server type=\"cabinet-info\">https://first/</server>" + allServers)
                                         + uris (allUris) + "</services>");
    ServiceListParser parser;
    ASSERT_TRUE (parser.parse (*doubled));
    // The earlier address wins and the later one is not used to overwrite it.
    EXPECT_EQ (parser.cabinetInfoServer.getURI(), "https://first/");
    EXPECT_EQ (parser.fillCartServer.getURI(), "https://s/cart");
    // The type "license-cabinet" in the document fills boughtCabinetServer; the names differ, so
    // keep the two in step when editing either.
    EXPECT_EQ (parser.boughtCabinetServer.getURI(), "https://s/bought/");
    EXPECT_EQ (parser.previewCabinetServer.getURI(), "https://s/preview/");
    EXPECT_EQ (parser.cabinetSizesFile.getURI(), "https://s/sizes.xml");
    EXPECT_EQ (parser.featuresFile.getURI(), "https://s/features.xml");
    EXPECT_EQ (parser.microphonesFile.getURI(), "https://s/mics.dat");
    EXPECT_EQ (parser.productsFile.getURI(), "https://s/products.xml");

    // Without "license-cabinet": the two servers before it are assigned, the list is not ready.
    const auto partial = juce::parseXML ("<services><servers><server type=\"cabinet-info\">https://i/</server>"
                                         "<server type=\"fill-cart\">https://c/</server></servers></services>");
    ServiceListParser second;
    // Addresses are assigned one after another and are not taken back on failure. A filled address
    // therefore proves nothing about the list as a whole, and callers have to rely on isReady or
    // the result of parse.
    EXPECT_FALSE (second.parse (*partial));
    EXPECT_EQ (second.cabinetInfoServer.getURI(), "https://i/");
    EXPECT_EQ (second.fillCartServer.getURI(), "https://c/");
    EXPECT_FALSE (second.isReady());
}
