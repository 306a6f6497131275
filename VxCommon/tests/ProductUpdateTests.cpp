/*
 * Checks the path of an update feed from the web to a list of product updates. Small helpers build
 * the XML, a local fake server delivers it, and ProductUpdateChecker either loads it through
 * check() or parses text directly through parseProductUpdates(). The central rule is all or
 * nothing: one bad software entry, or a bad version in either section, leaves the list empty.
 * Firmware entries are treated more leniently when it comes to their downloads. Texts are inserted
 * into the XML as they are, so a test can leave out, misspell or break any part of it.
 */
#include <VxCommon/Logger.h>
#include <VxCommon/ProductUpdate.h>
#include <VxCommon/URIHandlers.h>
#include <VxCommon/VxCommonLibrary.h>
#include <testsupport/FakeWebServer.h>

#include "LogRecorder.h"

#include <gtest/gtest.h>

using common::ProductUpdate;
using common::ProductUpdateChecker;
using testsupport::WebReply;

namespace
{
// The text in extra lands behind the md5 tag, inside the download element, which is how a test
// adds a file name.
juce::String download (const juce::String& platform, const juce::String& url, const juce::String& md5 = "abc",
                       const juce::String& extra = {})
{
    return "<download platform=\"" + platform + "\"><url>" + url + "</url><md5>" + md5 + "</md5>" + extra + "</download>";
}

// The attributes are passed as raw text so that a case can omit or misspell one. An empty
// changeLog removes the whole tag and not just its content.
juce::String update (const juce::String& attributes, const juce::String& downloads, const juce::String& changeLog = "<change-log>fixes</change-log>")
{
    return "<update " + attributes + ">" + changeLog + "<downloads>" + downloads + "</downloads></update>";
}

// Both section tags are written even when they are empty, so an empty argument tests an empty
// section and not a missing one.
juce::String document (const juce::String& software, const juce::String& firmware = {})
{
    return "<velarune-updates><software-updates>" + software + "</software-updates><firmware-updates>" + firmware
           + "</firmware-updates></velarune-updates>";
}

/** The error text of a document that fails, or "ok". */
juce::String errorOf (const juce::String& text)
{
    // Starts with an empty list and error, then checks for every document passed in that success
    // leaves no error text and failure leaves no updates.
    std::vector<ProductUpdate> updates;
    juce::String error;
    const auto ok = ProductUpdateChecker::parseProductUpdates (text, updates, error);
    if (ok)
        EXPECT_TRUE (error.isEmpty());
    else
        EXPECT_TRUE (updates.empty());
    return ok ? juce::String ("ok") : error;
}

// The test framework builds a new fixture for each test, so every test has its own server with no
// routes and a request count of zero.
class ProductUpdateChecking : public ::testing::Test
{
protected:
    // The library is brought up before any request is made, and the timeout of five seconds bounds
    // how long a test can hang on an unanswered one.
    void SetUp() override
    {
        VxCommonLibrary::use();
        common::HttpHandler::setTimeoutMs (5000);
    }

    testsupport::FakeWebServer server;
};
} // namespace

TEST_F (ProductUpdateChecking, AFeedWithSoftwareAndFirmwareParsesIntoBoth)
{
    // Mixes upper and lower case in tag names and puts spaces around values, to show that tags
    // match in any case and that names, addresses and checksums are trimmed.
    const auto feed = "<?xml version=\"1.0\"?>\n<velarune-updates>\n"
                      "  <Software-Updates>\n"
                      "    <UPDATE product=\" Orrinet \" version=\"2.4\">\n"
                      "      <Change-Log>\n  - faster\n</Change-Log>\n"
                      "      <downloads>\n"
                      + download (" linux ", " https://dl.example.com/orrinet.deb ", " 0123abcd ", "<FileName> orrinet.deb </FileName>")
                      + download ("mac", "https://dl.example.com/orrinet.dmg")
                      + "      </downloads>\n    </UPDATE>\n  </Software-Updates>\n"
                        "  <firmware-updates>"
                      + update ("product=\"Orvel\" version=\"1.2.3.4\"", download ("any", "https://dl.example.com/orvel.bin"))
                      + "</firmware-updates>\n</velarune-updates>\n";
    server.addRoute ("/updates.xml", WebReply::text (feed));

    ProductUpdateChecker checker;
    EXPECT_TRUE (checker.getLastProductUpdates().empty());
    checker.check (common::URIInfo (server.urlFor ("/updates.xml")));
    // Read straight after check() returns, with no waiting: the load has finished by then.
    const auto& updates = checker.getLastProductUpdates();
    EXPECT_EQ (&checker.getLastProductUpdates(), &updates);
    // Asking for the list several times must not fetch the feed again; one check makes one
    // request.
    EXPECT_EQ (server.getRequestCount(), 1);

    ASSERT_EQ (updates.size(), 2u);
    const auto& software = updates[0];
    EXPECT_EQ (software.product, "Orrinet");
    // A missing third part counts as zero: "2.4" equals 2.4.0.
    EXPECT_EQ (software.version, common::VersionNumber (2, 4, 0));
    EXPECT_TRUE (software.version.isValid());
    EXPECT_EQ (software.kind, ProductUpdate::softwareKind);
    // Unlike the other texts, the change log keeps its line breaks and indentation.
    EXPECT_EQ (software.changeLog, "\n  - faster\n");
    ASSERT_EQ (software.downloads.size(), 2u);
    EXPECT_EQ (software.downloads[0].platform, "linux");
    EXPECT_EQ (software.downloads[0].url.getURI(), "https://dl.example.com/orrinet.deb");
    EXPECT_EQ (software.downloads[0].md5, "0123abcd");
    EXPECT_EQ (software.downloads[0].filename, "orrinet.deb");
    // The file name is optional; without the tag it is empty and the download is still kept.
    EXPECT_EQ (software.downloads[1].filename, "");

    const auto& firmware = updates[1];
    EXPECT_EQ (firmware.product, "Orvel");
    EXPECT_EQ (firmware.version, common::VersionNumber (1, 2, 3));
    EXPECT_EQ (firmware.kind, ProductUpdate::firmwareKind);
    ASSERT_EQ (firmware.downloads.size(), 1u);
}

TEST_F (ProductUpdateChecking, ASoftwareUpdateWithoutDownloadsEmptiesTheListAndLogsTheError)
{
    // Neither entry has a download. The firmware one would be allowed, so it is the software one
    // that makes the document fail.
    server.addRoute ("/updates.xml", WebReply::text (document (update ("product=\"Orrinet\" version=\"2.4\"", ""),
                                                               update ("product=\"Orvel\" version=\"1.2\"", ""))));
    // Must exist before check() runs in order to catch the error logged there.
    common::LogRecorder log;
    ProductUpdateChecker checker;
    const auto uri = server.urlFor ("/updates.xml");
    checker.check (common::URIInfo (uri));
    EXPECT_TRUE (checker.getLastProductUpdates().empty());

    ASSERT_EQ (log.errors.size(), 1u);
    // The address goes through protectSecret() together with the text that follows it, so the
    // expected line has to be built the same way instead of being written out.
    EXPECT_EQ (log.errors[0], "loadProductUpdates@30: Fail to parse file from:" + common::Logger::protectSecret (uri + ": )"));
}

TEST_F (ProductUpdateChecking, OneBadEntryDiscardsTheDocument)
{
    const auto good = download ("linux", "https://dl.example.com/a");
    const auto bad = download ("", "https://dl.example.com/a");
    // Wraps one version text in an otherwise valid document, so that only the version can cause a
    // failure.
    const auto versioned = [&] (const char* version) { return document (update (juce::String ("product=\"P\" version=\"") + version + "\"", good)); };

    // An empty error stands for any failure, used where the wording comes from the XML reader.
    struct Case { juce::String text; juce::String error; };
    // The version cases separate two errors: "7" has too few parts, while "1..2", "1.-1" and "1.x"
    // have enough parts but one that is no plain number. The pair Product and product shows that
    // attribute names, unlike tags, must match in case.
    const Case cases[] = {
        { versioned ("1.2"), "ok" },
        { versioned ("1.2.3.4"), "ok" },
        { versioned ("7"), "Invalid version number:7" },
        { versioned ("1..2"), "Invalid version number value:1..2" },
        { versioned ("1.-1"), "Invalid version number value:1.-1" },
        { versioned ("1.x"), "Invalid version number value:1.x" },
        { document (update ("product=\"P\"", good)), "Software update should contain product and version attribute" },
        { document (update ("Product=\"P\" version=\"1.0\"", good)), "Software update should contain product and version attribute" },
        { document (update ("product=\"P\" version=\"1.0\"", good, "")), "change-log tag not found" },
        { document ("<update product=\"P\" version=\"1.0\"><change-log/></update>"), "downloads tag not found in sofware update" },
        { document (update ("product=\"P\" version=\"1.0\"", good + bad)), "download tag should contain a platform attribute & url and md5 tag" },
        { document (update ("product=\"P\" version=\"1.0\"", "<download platform=\"x\"><url>https://a</url></download>")),
          "download tag should contain a platform attribute & url and md5 tag" },
        { document (update ("product=\"P\" version=\"1.0\"", download ("linux", "http://dl.example.com/a"))),
          "download url should be an https address: http://dl.example.com/a" },
        { document ({}, update ("product=\"F\" version=\"x\"", good)), "Invalid version number:x" },
        { "<Velarune-Updates/>", "Invalid XML format" },
        { "<velarune-updates><software-updates>", "" }, // malformed: the reader's reason
        { "", "" },
        { "<velarune-updates/>", "ok" },
        { document ({}, {}), "ok" },
    };
    for (const auto& c : cases)
    {
        const auto error = errorOf (c.text);
        if (c.error.isEmpty())
            EXPECT_NE (error, "ok") << c.text;
        else
            EXPECT_EQ (error, c.error) << c.text;
    }

    // The table would accept an empty error for malformed text, because it only compares it with
    // "ok". Here the reader must really give a reason.
    std::vector<ProductUpdate> updates;
    juce::String error;
    EXPECT_FALSE (ProductUpdateChecker::parseProductUpdates ("<velarune-updates><software-updates>", updates, error));
    EXPECT_TRUE (error.isNotEmpty());
}

TEST_F (ProductUpdateChecking, AFirmwareUpdateWithoutDownloadsIsKept)
{
    // The download of F has an empty platform, which in a software entry would discard the
    // document. In firmware it is merely dropped, so F stays with no downloads, as does G, which
    // never had one.
    const auto text = document (update ("product=\"S\" version=\"3.0\"", download ("linux", "https://dl.example.com/s")),
                                update ("product=\"F\" version=\"1.0\"", download ("", "https://dl.example.com/f"))
                                    + update ("product=\"G\" version=\"2.0\"", ""));
    std::vector<ProductUpdate> updates;
    juce::String error;
    ASSERT_TRUE (ProductUpdateChecker::parseProductUpdates (text, updates, error));
    // Software comes first in the list, so S is at 0 and the firmware entries follow at 1 and 2.
    ASSERT_EQ (updates.size(), 3u);
    EXPECT_EQ (updates[1].product, "F");
    EXPECT_TRUE (updates[1].downloads.empty());
    EXPECT_TRUE (updates[2].downloads.empty());
    EXPECT_EQ (error, "");
}

TEST_F (ProductUpdateChecking, AFailedLoadGivesAnEmptyList)
{
    // The reply has a body, so it is the status 404 and not missing text that makes the load fail.
    server.addRoute ("/missing.xml", WebReply::text ("gone", 404));
    ProductUpdateChecker checker;
    checker.check (common::URIInfo (server.urlFor ("/missing.xml")));
    EXPECT_TRUE (checker.getLastProductUpdates().empty());

    // The same checker is used again: an earlier failure does not stop a later check from filling
    // the list.
    server.addRoute ("/updates.xml", WebReply::text (document (update ("product=\"P\" version=\"1.0\"", download ("l", "https://a/b")))));
    checker.check (common::URIInfo (server.urlFor ("/updates.xml")));
    EXPECT_EQ (checker.getLastProductUpdates().size(), 1u);
}
