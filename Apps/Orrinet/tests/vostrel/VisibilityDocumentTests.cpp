/*
 * Feeds the visibility document reader different file contents and checks what it returns and
 * logs. The two byte builders turn a text into the exact bytes of a file, the fixture's GUI
 * environment stores them at the path the reader uses, and the reader is then called without
 * arguments. Readable encodings must give the same element tree and a silent log; bad input must
 * give null and one warning. The cases of a test share one path and one log, so each replaces the
 * document of the case before it.
 */
#include "GuiTestEnvironment.h"

#include <OrrinetShell/vostrel/VisibilityDocument.h>

#include <gtest/gtest.h>

namespace
{
const juce::String rules = R"(<editor-description><parameters-constraints>)"
                           R"(<visibility type="Visibility"><target-parameter name="mockup/space"/></visibility>)"
                           R"(</parameters-constraints></editor-description>)";

// Puts the byte order mark first, then two bytes per character: '<' (0x3c) becomes 00 3c
// big-endian and 3c 00 little-endian. The cast keeps only the low 16 bits, so the text must not
// hold characters above U+FFFF.
juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
    out.writeByte ((char) (bigEndian ? 0xff : 0xfe));
    for (auto character : text)
    {
        const auto unit = (juce::uint16) character;
        out.writeByte ((char) (bigEndian ? unit >> 8 : unit & 0xff));
        out.writeByte ((char) (bigEndian ? unit & 0xff : unit >> 8));
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock utf8 (const juce::String& text, bool withMark = false)
{
    juce::MemoryOutputStream out;
    if (withMark)
        out.write ("\xef\xbb\xbf", 3);
    out.writeString (text);
    auto block = out.getMemoryBlock();
    block.setSize (block.getSize() - 1); // no terminating zero
    return block;
}

struct VisibilityDocumentTest : ::testing::Test
{
    guitest::GuiTestEnvironment gui;
};
} // namespace

TEST_F (VisibilityDocumentTest, TheDocumentIsReadAsUtf8OrUtf16WithItsMark)
{
    const std::vector<std::pair<const char*, juce::MemoryBlock>> encodings {
        { "UTF-8", utf8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + rules) },
        { "UTF-8 with its mark", utf8 (rules, true) },
        { "UTF-16 little-endian", utf16 (rules, false) },
        { "UTF-16 big-endian", utf16 (rules, true) },
    };
    for (const auto& [name, bytes] : encodings)
    {
        SCOPED_TRACE (name);
        gui.writeResource (vx::vostrel::visibilityDocumentPath, bytes);
        auto document = vx::vostrel::readVisibilityDocument();
        ASSERT_NE (document, nullptr);
        EXPECT_TRUE (document->hasTagName ("editor-description"));
        auto* target = document->getChildByName ("parameters-constraints")->getChildByName ("visibility")->getChildByName ("target-parameter");
        ASSERT_NE (target, nullptr);
        EXPECT_EQ (target->getStringAttribute ("name"), "mockup/space");
    }
    // Checked once after the loop, so a warning from any of the four encodings fails the test.
    EXPECT_TRUE (gui.getLoggedWarnings().empty());
    EXPECT_TRUE (gui.getLoggedErrors().empty());
}

TEST_F (VisibilityDocumentTest, AMissingBrokenOrUnsafeDocumentGivesNoRulesAndAWarning)
{
    // This file really exists, so the entity in the document type case has a target that could be
    // read; null shows that the document is refused as a whole.
    const auto external = gui.writeResource ("secret.xml", "<secret>kept</secret>");
    // Cutting 10 characters leaves the closing tag as "</editor-de". For the large case, each
    // "<e/>" is 4 bytes, so the division loses at most 3 bytes of the limit, and the 7 bytes of
    // "<d></d>" carry the document past it.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> documents {
        { "missing", {} },
        { "not XML", utf8 ("visibility: none") },
        { "cut short", utf8 (rules.dropLastCharacters (10)) },
        { "document type", utf8 ("<!DOCTYPE d [<!ENTITY x SYSTEM \"" + external.getFullPathName() + "\">]><d>&x;</d>") },
        { "too large", utf8 ("<d>" + juce::String::repeatedString ("<e/>", (int) vx::vostrel::maxVisibilityDocumentBytes / 4) + "</d>") },
    };
    for (const auto& [name, bytes] : documents)
    {
        SCOPED_TRACE (name);
        const auto file = gui.getResourceFolder().getChildFile (vx::vostrel::visibilityDocumentPath);
        // An empty block means no file at all, not a file of length zero.
        if (bytes.isEmpty())
            file.deleteFile();
        else
            gui.writeResource (vx::vostrel::visibilityDocumentPath, bytes);

        // Warnings pile up across the cases, so the count is compared with the one before this
        // read.
        const auto before = gui.getLoggedWarnings().size();
        EXPECT_EQ (vx::vostrel::readVisibilityDocument(), nullptr);
        const auto warnings = gui.getLoggedWarnings();
        ASSERT_EQ (warnings.size(), before + 1);
        EXPECT_TRUE (warnings.back().contains (vx::vostrel::visibilityDocumentPath)) << warnings.back();
    }
    EXPECT_TRUE (gui.getLoggedErrors().empty());
}
