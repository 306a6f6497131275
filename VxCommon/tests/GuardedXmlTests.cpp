/*
 * Checks the guard that inspects XML before the framework's parser result is handed out. Refusals
 * must give null, a short reason and a single log line, which LogRecorder captures. Accepted
 * documents are compared with what juce::parseXML makes of the same text, so the guard may refuse
 * input but may not change its meaning. The last tests cover limits on depth and size, and the
 * overloads for bytes and files.
 */
#include "LogRecorder.h"
#include <VxCommon/GuardedXml.h>
#include <testsupport/HostileInput.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using common::GuardedXml;

namespace
{
// The byte count leaves out the terminating zero, so the block holds the text alone.
juce::MemoryBlock utf8 (const juce::String& s) { return { s.toRawUTF8(), s.getNumBytesAsUTF8() }; }
} // namespace

TEST (GuardedXml, RefusesHostileDocumentsWithOneLogLine)
{
    for (const auto& document : testsupport::hostile::xmlDocuments ("feed"))
    {
        // A new recorder in each round, so the count below belongs to one document.
        common::LogRecorder log;
        juce::String error;
        EXPECT_EQ (GuardedXml::parse (document.text, { "the test feed" }, &error), nullptr) << document.name;
        EXPECT_TRUE (error.isNotEmpty()) << document.name;
        // Stops the test if there is no line, because the checks below index errors[0].
        ASSERT_EQ (log.errors.size(), 1u) << document.name;
        EXPECT_TRUE (log.errors[0].startsWith ("parse@")) << log.errors[0];
        // The reason handed to the caller and the one in the log must be the same text.
        EXPECT_TRUE (log.errors[0].contains ("Cannot read the test feed as XML: " + error)) << log.errors[0];
        EXPECT_LT (log.errors[0].length(), 300) << "the log line must not carry the document";
    }
}

TEST (GuardedXml, SaysWhyItRefuses)
{
    // The reason is compared as a prefix, so check may add details after it.
    struct Case { const char* text; const char* reason; };
    // Mismatched tags appear with either name as the prefix of the other, ab against a and a
    // against ab, so comparing only the length of the shorter name would be caught. An end tag cut
    // short, as in "<abc></ab", counts as a document that ends early and not as a mismatch.
    const Case cases[] = {
        { "", "empty document" },
        { "  \n ", "empty document" },
        { "<!DOCTYPE r><r/>", "document type declaration" },
        { "<r><!ENTITY e \"x\"></r>", "entity declaration" },
        { "<r><!ELEMENT r ANY></r>", "markup declaration" },
        { "<r><?pi?><a/></r>", "processing instruction inside an element" },
        { "text<r/>", "text before the root element" },
        { "<r><a></b></r>", "end tag does not match its start tag" },
        { "<r><ab></a></r>", "end tag does not match its start tag" },
        { "<r><a></ab></r>", "end tag does not match its start tag" },
        { "<r></r2>", "end tag does not match its start tag" },
        { "<r x=1/>", "attribute value without quotes" },
        { "<r x/>", "attribute without a value" },
        { "<r <a/>", "malformed start tag" },
        { "<r>< a/></r>", "start tag without a name" },
        { "<r>a & b</r>", "malformed entity reference" },
        { "<r>&amp</r>", "malformed entity reference" },
        { "<r x=\"&;\"/>", "malformed entity reference" },
        { "<r>&#xZ;</r>", "malformed character reference" },
        { "<r>&#123456789012345;</r>", "malformed character reference" },
        { "<r>&#x123456789;</r>", "malformed character reference" },
        { "<r>&#0;</r>", "reference to an invalid character" },
        { "<r>&#x110000;</r>", "reference to an invalid character" },
        { "<r>&#xD800;</r>", "reference to an invalid character" },
        { "<r x=\"1", "the document ends inside an attribute value" },
        { "<r><!-- open", "unterminated comment" },
        { "<!-- open", "unterminated comment" },
        { "<r><![CDATA[ open", "unterminated CDATA section" },
        { "<?xml version=\"1.0\"", "unterminated processing instruction" },
        { "<r></r", "the document ends inside a tag" },
        { "<abc></ab", "the document ends inside a tag" },
        { "<r><a/><", "the document ends inside a tag" },
        { "<r>&amp", "the document ends inside a reference" },
        { "<r><a x='1' y", "the document ends inside a start tag" },
    };
    // The character references sit at the edges of Unicode: 0x110000 is one past the last code
    // point 0x10FFFF, and 0xD800 is a surrogate, which is no character by itself.
    for (auto& c : cases)
        EXPECT_TRUE (GuardedXml::check (c.text).startsWith (c.reason)) << c.text << " -> " << GuardedXml::check (c.text);
}

TEST (GuardedXml, ReadsWhatTheFrameworkReadsFromOrdinaryDocuments)
{
    // Some of these are not strictly well formed, such as the unknown entity, the reference to
    // character 1 and the text after the root. The framework reads them, so the guard must let
    // them through.
    const char* const documents[] = {
        "<r/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n<r a='1' b = \"2\" >text</r >",
        "<r><![CDATA[<not> & markup]]><a/></r><?ignored after the root?><!-- trailing -->",
        "<r>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#1;&unknown;</r>",
        "<r x=\"a &amp; b &#x3C; c\" y='\"'>\r\n  <child-1 ns:attr=\"&#10;\"/>\n</r>",
        "<r>caf\xc3\xa9 <b>\xe2\x82\xac</b></r>",
        "<?xml version=\"1.0\"?><?style sheet?><r/>trailing text is never read",
    };
    for (auto* text : documents)
    {
        const auto expected = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (expected, nullptr) << text;
        const auto guarded = GuardedXml::parse (juce::String::fromUTF8 (text), { "test" });
        ASSERT_NE (guarded, nullptr) << text << ": " << GuardedXml::check (juce::String::fromUTF8 (text));
        // The false means that the order of attributes counts in the comparison too.
        EXPECT_TRUE (guarded->isEquivalentTo (expected.get(), false)) << text;
    }
}

TEST (GuardedXml, ReadsBackEverythingTheFrameworkWrites)
{
    // Texts and attribute values with every character class the writer escapes.
    juce::Random random (31);
    const juce::String alphabet = juce::String::fromUTF8 ("ab <>&\"'\t\n\r;#x\x01\x1f\xc3\xa9\xe2\x82\xac]]>--?!");
    auto randomText = [&]
    {
        juce::String s;
        // nextInt (12) yields 0 to 11, so empty texts occur as well.
        for (int i = random.nextInt (12); --i >= 0;)
            s += alphabet[random.nextInt (alphabet.length())];
        return s;
    };

    for (int round = 0; round < 200; ++round)
    {
        juce::XmlElement root ("root");
        auto* parent = &root;
        for (int i = random.nextInt (20); --i >= 0;)
        {
            auto* child = parent->createNewChildElement ("e" + juce::String (i));
            child->setAttribute ("v", randomText());
            child->addTextElement (randomText());
            // About half the time the new child becomes the parent of the next, which mixes
            // siblings with nesting. With at most 19 children the tree is no more than 20 elements
            // deep, root included.
            parent = random.nextBool() ? child : parent;
        }

        const auto text = root.toString();
        const auto read = GuardedXml::parse (text, { "written" });
        ASSERT_NE (read, nullptr) << text << ": " << GuardedXml::check (text);
        // Compared with the framework's own reading of the text and not with root, so anything
        // that a write and read by the framework changes is not held against the guard.
        EXPECT_TRUE (read->isEquivalentTo (juce::parseXML (text).get(), false)) << text;
    }
}

TEST (GuardedXml, KeepsToTheDepthAndSizeLimits)
{
    // nested (2) gives "<a><a></a></a>". The root counts as level 1, so a limit of 3 accepts
    // nested (3) and refuses nested (4).
    auto nested = [] (int depth) { return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth); };

    EXPECT_NE (GuardedXml::parse (nested (GuardedXml::defaultMaxDepth), { "deep" }), nullptr);
    EXPECT_EQ (GuardedXml::parse (nested (GuardedXml::defaultMaxDepth + 1), { "deep" }), nullptr);
    EXPECT_NE (GuardedXml::parse (nested (3), GuardedXml::Options ("deep").withMaxDepth (3)), nullptr);
    EXPECT_EQ (GuardedXml::parse (nested (4), GuardedXml::Options ("deep").withMaxDepth (3)), nullptr);

    const juce::String small = "<r>0123456789</r>"; // 17 bytes
    juce::String error;
    // The limit is inclusive: 17 bytes pass a limit of 17 and fail one of 16.
    EXPECT_NE (GuardedXml::parse (small, GuardedXml::Options ("small").withMaxBytes (17)), nullptr);
    EXPECT_EQ (GuardedXml::parse (small, GuardedXml::Options ("small").withMaxBytes (16), &error), nullptr);
    EXPECT_EQ (error, "larger than 16 bytes");
    // The overload for raw bytes must keep to the same limit and give the same reason.
    EXPECT_EQ (GuardedXml::parse (utf8 (small), GuardedXml::Options ("small").withMaxBytes (16), &error), nullptr);
    EXPECT_EQ (error, "larger than 16 bytes");
}

TEST (GuardedXml, DecodesBytesAndReadsFilesWithinTheirLimit)
{
    const juce::String text = juce::String::fromUTF8 ("<r a=\"\xc3\xa9\"/>");

    juce::MemoryOutputStream utf16;
    // writeShort puts the low byte first, so this mark comes out as FF FE and announces
    // little-endian UTF-16. The characters of the text each fit one 16-bit unit, so no surrogate
    // pairs are needed.
    utf16.writeShort ((short) 0xfeff);
    for (auto c : text)
        utf16.writeShort ((short) c);
    // The three-byte UTF-8 mark must be skipped and not taken for text before the root element.
    juce::MemoryBlock bom ("\xef\xbb\xbf", 3);
    bom.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (const auto& bytes : { utf8 (text), bom, utf16.getMemoryBlock() })
    {
        const auto root = GuardedXml::parse (bytes, { "bytes" });
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9"));
    }

    testsupport::TempFolder folder;
    const auto file = folder.writeFile ("doc.xml", text);
    // No source name is given here. The log check further down shows that a file is then named by
    // its full path.
    EXPECT_NE (GuardedXml::parse (file, {}), nullptr);

    common::LogRecorder log;
    juce::String error;
    EXPECT_EQ (GuardedXml::parse (file, GuardedXml::Options().withMaxBytes (5), &error), nullptr);
    EXPECT_EQ (error, "larger than 5 bytes");
    EXPECT_EQ (GuardedXml::parse (folder.getChildFile ("missing.xml"), {}, &error), nullptr);
    EXPECT_EQ (error, "no such file");
    // One line for each of the two refusals; the second, at index 1, belongs to the file that does
    // not exist.
    ASSERT_EQ (log.errors.size(), 2u);
    EXPECT_TRUE (log.errors[1].contains (folder.getChildFile ("missing.xml").getFullPathName())) << log.errors[1];

    EXPECT_EQ (GuardedXml::parse (juce::String ("<r>"), GuardedXml::Options ("quiet").withoutLog(), &error), nullptr);
    // The count stays at 2 because withoutLog suppresses the line, while the call still returns
    // null.
    EXPECT_EQ (log.errors.size(), 2u);
}
