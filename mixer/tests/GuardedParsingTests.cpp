/*
 * Tests the guards placed in front of JUCE's XML and JSON parsers: which texts they refuse, what
 * they log, and that accepted texts give the result JUCE itself gives. Most XML tests go through
 * parseQuietly, which captures the standard error stream around one parse, so that the result and
 * the exact log line can be checked together. Tables of inputs drive the checks, and the limits on
 * size and nesting are probed on both sides of the boundary. File parsing is tested with real
 * files in a temporary folder.
 */
#include "HostileDocuments.h"

#include <gtest/gtest.h>
#include <mixer/GuardedJson.h>
#include <mixer/GuardedXml.h>
#include <testsupport/TempFolder.h>

using namespace mixertest;

namespace
{
constexpr juce::int64 eightMegabytes = 8 * 1024 * 1024;

/** Parses with the guard and returns the lines it wrote to the standard error stream. */
std::string parseQuietly (const juce::String& text, std::unique_ptr<juce::XmlElement>& result,
                          juce::int64 limit = eightMegabytes)
{
    // Capturing has to begin before the parse and be ended by GetCapturedStderr, since GoogleTest
    // allows only one capture of the stream at a time. Callers must therefore not have a capture
    // of their own open.
    testing::internal::CaptureStderr();
    result = GuardedXml::parse (text, "test", limit);
    return testing::internal::GetCapturedStderr();
}

juce::String nested (int depth)
{
    // The result is balanced, with one root: a depth of 2 gives <a><a></a></a>.
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (GuardedXml, HostileDocumentsEndAsFailuresWithALogLine)
{
    // Keyed by the name of the hostile document. A document added to hostileDocuments without an
    // entry here makes at() throw, which fails the test.
    const std::map<juce::String, const char*> reasons {
        { "Deep", "elements nested too deeply" },
        { "Instruction", "a processing instruction followed by text inside an element" },
        { "Cut", "the document ends inside a start tag" },
        { "Entities", "a DOCTYPE or entity declaration" },
        { "Open", "the document ends with elements left open" },
        { "Comment", "the document ends inside a comment" },
    };

    for (const auto& document : hostileDocuments())
    {
        SCOPED_TRACE (document.name);
        std::unique_ptr<juce::XmlElement> result;
        const auto log = parseQuietly (document.text, result);
        EXPECT_EQ (result, nullptr);
        // Comparing the whole text also proves that one line is written and nothing else.
        EXPECT_EQ (log, std::string ("XML refused (test): ") + reasons.at (document.name) + "\n");
    }
}

TEST (GuardedXml, RefusesWhatJuceWouldMisreadOrNotFinish)
{
    // Rows pair an input with the one reason expected for it. For character references, 1114112 is
    // 0x110000, one past the last Unicode code point, and 0 is refused as well. The
    // processing-instruction rows show that white space or a comment in between does not lift the
    // refusal, and that an entity counts as text.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        { "", "no root element" },
        { "  <!-- only a comment -->  ", "no root element" },
        { "text<a/>", "text before the root element" },
        { "<a", "the document ends inside a start tag" },
        { "<a b=\"1\"", "the document ends inside a start tag" },
        { "<a b=\"1", "the document ends inside an attribute value" },
        { "<a b=1/>", "an attribute value without quotes" },
        { "<a b/>", "an attribute without a value" },
        { "<a \"b\"/>", "a character that does not belong in a tag" },
        { "<a><b></", "the document ends inside an end tag" },
        { "<a><![CDATA[x", "the document ends inside a CDATA section" },
        { "<a><?pi", "the document ends inside a processing instruction" },
        { "<a> <?pi?> text</a>", "a processing instruction followed by text inside an element" },
        { "<a><?pi?><!-- c -->text</a>", "a processing instruction followed by text inside an element" },
        { "<a><?pi?>&amp;</a>", "a processing instruction followed by text inside an element" },
        { "<!DOCTYPE a><a/>", "a DOCTYPE or entity declaration" },
        { "<a><!ENTITY e \"x\"></a>", "a DOCTYPE or entity declaration" },
        { "<a><!ELEMENT a ANY></a>", "a markup declaration" },
        { "<a>&e;</a>", "an entity other than the predefined ones" },
        { "<a>&<b><b>;</a>", "an entity other than the predefined ones" },
        { "<a b=\"&e;\"/>", "an entity other than the predefined ones" },
        { "<a>&#x", "a malformed character reference" },
        { "<a>&#x;</a>", "a malformed character reference" },
        { "<a>&#0;</a>", "a malformed character reference" },
        { "<a>&#1114112;</a>", "a malformed character reference" },
        { "<a>&#12a;</a>", "a malformed character reference" },
        { "<a>&#x123456789;</a>", "a malformed character reference" },
        { "<>", "a tag without a name" },
        { "<a><b>text", "the document ends with elements left open" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        std::unique_ptr<juce::XmlElement> result;
        const auto log = parseQuietly (c.text, result);
        EXPECT_EQ (result, nullptr);
        EXPECT_EQ (log, std::string ("XML refused (test): ") + c.reason + "\n");
    }
}

TEST (GuardedXml, AcceptsWhatJuceReadsWholeAndGivesJucesResult)
{
    juce::XmlElement written ("presets");
    auto* preset = written.createNewChildElement ("preset");
    // The literal is split before the letters c and d because a hexadecimal escape takes in all
    // hex digits that follow it: written together, \xaf and c would be read as a single escape.
    preset->setAttribute ("name", juce::String::fromUTF8 ("Quotes \" ' & <tags> \t\r\n and \xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xe2\x9c\x93"));
    preset->addTextElement ("text & more < less > \x01");
    preset->createNewChildElement ("device")->setAttribute ("level", -12.5);

    // Covers the permitted neighbours of refused input, such as a processing instruction followed
    // by an element, or one before the root. The last row reaches the depth limit exactly: one
    // outer element plus defaultMaximumDepth - 1 nested ones.
    const juce::String cases[] = {
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<?xml version=\"1.0\"?>\n<!-- before -->\n<?pi at the top?>\n<a>\n<!-- in --><b x='1' y = \"2\" />\n</a>\n"
        "trailing text is ignored",
        "<a><?pi?><b/>text after an element</a>",
        "<a><?pi?>  <b/></a>",
        "<a><![CDATA[ <not> & a tag ]]>&#65;&#x42;&AMP;&lt;</a>",
        "< a ><b ></b ></a>",
        "<a>" + nested (GuardedXml::defaultMaximumDepth - 1) + "</a>",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substring (0, 80));
        std::unique_ptr<juce::XmlElement> result;
        const auto log = parseQuietly (text, result);
        EXPECT_EQ (log, "");
        // Must stop the test here, as the next line dereferences the result.
        ASSERT_NE (result, nullptr);
        // JUCE parses the same text unguarded, so the guard may neither change nor drop anything
        // in what it accepts.
        EXPECT_EQ (result->toString(), juce::parseXML (text)->toString());
    }

    // One level more than the limit is refused; a caller may choose its own limit.
    std::unique_ptr<juce::XmlElement> result;
    EXPECT_NE (parseQuietly ("<a>" + nested (GuardedXml::defaultMaximumDepth) + "</a>", result), "");
    EXPECT_EQ (result, nullptr);
    // Captured by hand because parseQuietly has no parameter for the depth. A nesting of 1000 with
    // a limit of 1000 passes, so the limit is inclusive.
    testing::internal::CaptureStderr();
    EXPECT_NE (GuardedXml::parse (nested (1000), "test", eightMegabytes, 1000), nullptr);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}

TEST (GuardedXml, SizeLimitIsTheCallersAndFilesAreMeasuredBeforeTheyAreRead)
{
    const juce::String document ("<a>0123456789</a>"); // 17 bytes
    std::unique_ptr<juce::XmlElement> result;
    // The size limit is inclusive too: 17 bytes pass a limit of 17 and fail one of 16.
    EXPECT_EQ (parseQuietly (document, result, 17), "");
    EXPECT_NE (result, nullptr);
    EXPECT_EQ (parseQuietly (document, result, 16), "XML refused (test): larger than 16 bytes\n");
    EXPECT_EQ (result, nullptr);

    testsupport::TempFolder temp;
    const auto file = temp.writeFile ("doc.xml", document);
    // One capture spans three calls. The first succeeds and adds nothing, so the expected text
    // holds just the lines of the second and third, each naming the file's full path.
    testing::internal::CaptureStderr();
    EXPECT_NE (GuardedXml::parseFile (file, 17), nullptr);
    EXPECT_EQ (GuardedXml::parseFile (file, 10), nullptr);
    EXPECT_EQ (GuardedXml::parseFile (temp.getChildFile ("missing.xml"), 100), nullptr);
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "XML refused (" + file.getFullPathName().toStdString() + "): larger than 10 bytes\n"
                   + "XML refused (" + temp.getChildFile ("missing.xml").getFullPathName().toStdString()
                   + "): cannot be read\n");

    // A file in UTF-16 with its byte-order mark is read as JUCE reads it.
    const auto utf16 = temp.getChildFile ("utf16.xml");
    {
        // The inner scope closes the stream, so the text is on disk before the file is parsed.
        juce::FileOutputStream out (utf16);
        out.writeText (juce::String::fromUTF8 ("<a b=\"\xc3\x9c\"/>"), true, true, nullptr);
    }
    auto parsed = GuardedXml::parseFile (utf16, 1000);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("b"), juce::String (juce::CharPointer_UTF8 ("\xc3\x9c")));
}

TEST (GuardedJson, DeepNestingIsRefusedBeforeJuceRecursesIntoIt)
{
    // Counts nesting on both sides of the limit of 256. In the row with brackets inside strings
    // only the outer array counts: the 2000 brackets in the first string, the one after an escaped
    // quote and those in the single-quoted string must be passed over.
    const struct
    {
        const char* name;
        juce::String text;
        bool accepted;
    } cases[] = {
        { "100,000 arrays", juce::String::repeatedString ("[", 100000), false },
        { "100,000 objects", "{\"a\":" + juce::String::repeatedString ("{\"a\":", 100000), false },
        { "the limit", juce::String::repeatedString ("[", 256) + juce::String::repeatedString ("]", 256), true },
        { "one past the limit", juce::String::repeatedString ("[", 257) + juce::String::repeatedString ("]", 257), false },
        { "brackets inside strings", "[\"" + juce::String::repeatedString ("[{", 1000) + "\\\"[\", '[[']", true },
        { "an ordinary feed", "{ \"products\": [ { \"name\": \"lyrel\", \"components\": [] } ] }", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts with a value so that a void result after a refusal shows that parse cleared it,
        // rather than that it was never set.
        juce::var result ("previous");
        testing::internal::CaptureStderr();
        const auto parsed = GuardedJson::parse (c.text, "feed", result);
        const auto log = testing::internal::GetCapturedStderr();
        EXPECT_EQ (parsed.wasOk(), c.accepted);
        // Logging and refusal go together: accepted text leaves the log empty, refused text does
        // not.
        EXPECT_EQ (log.empty(), c.accepted) << log;
        if (! c.accepted)
        {
            EXPECT_TRUE (result.isVoid());
        }
    }

    juce::var result;
    testing::internal::CaptureStderr();
    EXPECT_TRUE (GuardedJson::parse (juce::String::repeatedString ("[", 300), "feed", result).failed());
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "JSON refused (feed): nested more than 256 deep\n");
}
