/*
 * Checks the helpers that turn catalogue names and bytes into files and text, the ordering of
 * cabinet size names, and the registration of the ecosystem library. The file and byte tests call
 * free functions and write only inside a temporary folder local to the test. The comparator is
 * checked first through the numbers it reads from a name, then through the order those numbers
 * produce. The last test works on process-wide state, so anything registered earlier in the same
 * process is still there when it runs.
 */
#include <VxEcosystem/CabinetSizeNameComparator.h>
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/VxEcosystemLibrary.h>

#include <VxAudio/VxAudioLibrary.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ecosystem;
namespace cf = ecosystem::catalogue_files;

TEST (CatalogueFiles, NameComponentsThatCannotLeaveTheirFolder)
{
    struct Case { const char* name; bool safe; };
    const Case cases[] = {
        { "Alpha 4x12", true },  { "Bâtiment 2x10", true }, { "Alpha 4x12.old", true },
        { "", false },           { ".", false },            { "..", false },
        { ".hidden", false },    { "../x", false },         { "a/b", false },
        { "a\\b", false },       { "tab\tname", false },    { "line\nbreak", false },
    };
    testsupport::TempFolder temp;
    for (const auto& c : cases)
    {
        // The table holds UTF-8, and "Bâtiment" would not survive the plain char constructor of
        // juce::String, which expects ASCII.
        const juce::String name = juce::CharPointer_UTF8 (c.name);
        EXPECT_EQ (cf::isSafeNameComponent (name), c.safe) << c.name;
        juce::String reason;
        const auto child = cf::getChildForName (temp.getFolder(), name, ".cabmeta", &reason);
        if (c.safe)
        {
            // The suffix is appended and never replaces an extension: "Alpha 4x12.old" must become
            // "Alpha 4x12.old.cabmeta".
            EXPECT_EQ (child, temp.getFolder().getChildFile (name + ".cabmeta")) << c.name;
            EXPECT_TRUE (reason.isEmpty());
        }
        else
        {
            // A refusal is an empty File together with a filled reason, so callers can test the
            // one and log the other.
            EXPECT_EQ (child, juce::File()) << c.name;
            EXPECT_FALSE (reason.isEmpty()) << c.name;
        }
    }
}

TEST (CatalogueFiles, ReplacingContentLeavesNoTemporaryFileBehind)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("a.fim");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // The length is given explicitly because the third byte is zero; anything that treated the
    // data as a C string would stop after two bytes.
    const juce::MemoryBlock data ("\x01\x02\x00\x03", 4);
    ASSERT_TRUE (cf::replaceFileContent (target, data));

    juce::MemoryBlock read;
    ASSERT_TRUE (target.loadFileAsData (read));
    EXPECT_EQ (read, data);
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                           | juce::File::ignoreHiddenFiles, "*"), 1);
    // The count above skips hidden entries. This one includes them, so a leftover temporary file
    // with a hidden name is caught too.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // A folder in the way and a missing parent both fail without creating anything.
    EXPECT_FALSE (cf::replaceFileContent (temp.getFolder(), data));
    EXPECT_FALSE (cf::replaceFileContent (temp.getChildFile ("missing/b.fim"), data));
    EXPECT_FALSE (temp.getChildFile ("missing").exists());
}

TEST (CatalogueFiles, ZlibRoundTripAndRejectedStreams)
{
    const auto original = cf::bytesWithTerminator ("<DravonCab Version=\"2\"/>");
    const auto compressed = cf::deflateZlib (original);
    // Two header bytes and a four-byte Adler-32 trailer are the least a zlib stream can have, and
    // the check also guards the index below.
    ASSERT_GE (compressed.getSize(), 6u);
    EXPECT_EQ ((juce::uint8) compressed[0], 0x78); // zlib header, deflate with a 32 KiB window

    juce::MemoryBlock inflated;
    ASSERT_TRUE (cf::inflateZlib (compressed, inflated));
    EXPECT_EQ (inflated, original);
    EXPECT_EQ (cf::textFromBytes (inflated), "<DravonCab Version=\"2\"/>");

    // The block still holds the text inflated above, so finding it empty afterwards proves that a
    // failure clears the output.
    EXPECT_FALSE (cf::inflateZlib (juce::MemoryBlock ("not zlib at all", 15), inflated));
    EXPECT_TRUE (inflated.isEmpty());
    // Empty input counts as a failure, not as a successful empty result.
    EXPECT_FALSE (cf::inflateZlib ({}, inflated));

    // A stream that inflates beyond the limit is refused rather than held in memory.
    juce::MemoryBlock big (100000, true);
    EXPECT_FALSE (cf::inflateZlib (cf::deflateZlib (big), inflated, 50000));
    EXPECT_TRUE (inflated.isEmpty());
    // The limit applies to the inflated size and is inclusive: 100000 bytes pass a limit of 100000
    // and fail one of 50000, although the zeros compress to far less than either.
    EXPECT_TRUE (cf::inflateZlib (cf::deflateZlib (big), inflated, 100000));
    EXPECT_EQ (inflated.getSize(), 100000u);
}

TEST (CatalogueFiles, TextOfBytesAndLogCuts)
{
    const juce::String utf16Source = juce::CharPointer_UTF8 ("<a>é</a>");
    juce::MemoryOutputStream utf16;
    // FF FE is the little-endian byte order mark, and writeShort also writes the low byte first,
    // so é follows as E9 00. One short per character is enough because none of them lies above
    // U+FFFF.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto p = utf16Source.getCharPointer(); ! p.isEmpty(); ++p)
        utf16.writeShort ((short) *p);
    EXPECT_EQ (cf::textFromBytes (utf16.getMemoryBlock()), utf16Source);

    EXPECT_EQ (cf::cutForLog ("short"), "short");
    const auto longText = juce::String::repeatedString ("x", 5000);
    // The first 512 characters must survive, which leaves fewer than 88 for whatever marks the
    // cut.
    EXPECT_LT (cf::cutForLog (longText).length(), 600);
    EXPECT_TRUE (cf::cutForLog (longText).startsWith (juce::String::repeatedString ("x", 512)));

    // Letter case must not change the digest, which is the MD5 of the lower-case login's UTF-8
    // bytes written as 32 hex digits.
    EXPECT_EQ (cf::loginDigest ("User@Example.com"), cf::loginDigest ("user@example.com"));
    EXPECT_EQ (cf::loginDigest ("user@example.com"), juce::MD5 (juce::String ("user@example.com").toUTF8()).toHexString());
    EXPECT_EQ (cf::loginDigest ("a").length(), 32);
}

TEST (CabinetSizeNameComparator, NumbersOfSizeNames)
{
    struct Case { const char* name; int first; int second; };
    // Only a lower-case x separates the numbers, and text after them is ignored. A missing second
    // number voids both, so "4x" gives 0 and 0, while a missing first one keeps the second, so
    // "x12" gives 0 and 12.
    const Case cases[] = {
        { "4x12", 4, 12 }, { "2x10 Open", 2, 10 }, { "Combo", 0, 0 }, { "4x", 0, 0 },
        { "x12", 0, 12 },  { "4X12", 0, 0 },       { "10x10", 10, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CabinetSizeNameComparator::getNumbers (c.name), std::make_pair (c.first, c.second)) << c.name;
}

TEST (CabinetSizeNameComparator, SortsByNumbersThenText)
{
    // Names whose first number is 0 go last, ordered by text. In the third case "4X12" precedes
    // "4x" because X sorts before x in ASCII. In the second, "10x10" follows "4x12", which a plain
    // text sort would reverse.
    const std::vector<std::pair<std::vector<juce::String>, std::vector<juce::String>>> cases = {
        { { "Combo", "4x12", "2x10", "1x12", "4x10", "2x12" }, { "1x12", "2x10", "2x12", "4x10", "4x12", "Combo" } },
        { { "4x12", "1x12", "Combo", "2x10", "10x10" }, { "1x12", "2x10", "4x12", "10x10", "Combo" } },
        { { "4X12", "x12", "Combo", "1x15", "4x" }, { "1x15", "4X12", "4x", "Combo", "x12" } },
    };
    for (const auto& [input, expected] : cases)
    {
        auto sorted = input;
        std::stable_sort (sorted.begin(), sorted.end(), CabinetSizeNameComparator::before);
        EXPECT_EQ (sorted, expected);
    }
    // Zero is expected for identical text. The pairs below differ only after equal numbers and
    // give a positive result both ways round, so a positive value alone does not mean "comes
    // after".
    EXPECT_EQ (CabinetSizeNameComparator ("4x12").compare ("4x12"), 0);
    // Equal numbers never put one name before the other.
    EXPECT_GT (CabinetSizeNameComparator ("2x12").compare ("2x12 Open"), 0);
    EXPECT_GT (CabinetSizeNameComparator ("2x12 Open").compare ("2x12"), 0);
}

TEST (VxEcosystemLibrary, RegistersOncePerProcess)
{
    VxEcosystemLibrary::use();
    VxEcosystemLibrary::use();
    ASSERT_NE (VxEcosystemInitializer::instance_, nullptr);
    EXPECT_EQ (VxEcosystemInitializer::instance_->getName(), "VxEcosystem");
    const auto& packages = common::RuntimeEnvironment::instance().getPackages();
    EXPECT_EQ (std::count (packages.begin(), packages.end(), VxEcosystemInitializer::instance_), 1);

    // The library lists itself before the libraries it brings up.
    const auto position = [&packages] (const juce::String& name) {
        return std::find_if (packages.begin(), packages.end(), [&name] (const common::Package* p) { return p->getName() == name; });
    };
    // Without this check a missing package would sit at end(), and the distance comparison below
    // would pass for the wrong reason.
    ASSERT_NE (position ("VxCommon"), packages.end());
    EXPECT_LT (std::distance (packages.begin(), position ("VxEcosystem")), std::distance (packages.begin(), position ("VxCommon")));

    // The impulse-response conversions need the signal-processing library.
    ASSERT_NE (position ("VxAudio"), packages.end());
    ASSERT_NE (VxAudioInitializer::instance_, nullptr);
    EXPECT_TRUE (VxAudioInitializer::instance_->isInitialized());
}
