/*
 * Checks that a resource folder written with respack::writeResourcePack can be read back unchanged
 * through common::CipheredResourceHandler. Two tests build their input in a TempFolder, while the
 * last one inspects a pack and folder whose paths come in as macros. Both content checks go
 * through the same helper, which opens the pack afresh and compares it with the folder on disk.
 */
#include "ResourcePackWriter.h"

#include <VxCommon/ResourceManager.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using testsupport::TempFolder;

namespace
{
// Returns null when initialize() fails, so callers can tell an unreadable pack from an empty one.
std::unique_ptr<common::CipheredResourceHandler> readPack (const juce::File& pack)
{
    auto handler = std::make_unique<common::CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (pack));
    return handler->initialize() ? std::move (handler) : nullptr;
}

// Every file of the folder must come back from the pack byte for byte, and nothing else.
void expectPackHoldsFolder (const juce::File& pack, const juce::File& folder)
{
    // Must stay a void function, because ASSERT_ macros return from it without a value.
    auto handler = readPack (pack);
    ASSERT_NE (handler, nullptr);

    const auto paths = respack::collectResourcePaths (folder);
    // Equal counts plus every path found below means the pack has no extra entries.
    EXPECT_EQ ((int) handler->getIndex().size(), paths.size());
    for (auto& path : paths)
    {
        juce::MemoryBlock expected;
        ASSERT_TRUE (folder.getChildFile (path).loadFileAsData (expected)) << path;
        EXPECT_TRUE (handler->resourceExists (path)) << path;
        EXPECT_TRUE (handler->getResource (path) == expected) << path;
    }
}
} // namespace

TEST (ResourcePack, RoundTripsEveryFileByteForByteAndLeavesHiddenFilesOut)
{
    TempFolder tmp;
    juce::MemoryBlock binary;
    // Only the first byte of i is stored, so on a little-endian machine the values run 0 to 255
    // and start again at i = 256, zero bytes included.
    for (int i = 0; i < 5000; ++i)
        binary.append (&i, 1);
    tmp.writeFile ("res/ui/images/logo.png", binary);
    tmp.writeFile ("res/config/usermessages.xml", "<strings><string id=\"a\">A</string></strings>");
    tmp.getChildFile ("res/empty.txt").create();
    tmp.writeFile ("res/.hidden", "no");
    tmp.writeFile ("res/.git/config", "no");

    const auto pack = tmp.getChildFile ("out/Test.dat");
    pack.getParentDirectory().createDirectory();
    ASSERT_EQ (respack::writeResourcePack (tmp.getChildFile ("res"), pack), "");

    // StringArray equality depends on order, so this also pins the sorted order and the forward
    // slashes.
    EXPECT_EQ (respack::collectResourcePaths (tmp.getChildFile ("res")),
               juce::StringArray ({ "config/usermessages.xml", "empty.txt", "ui/images/logo.png" }));
    expectPackHoldsFolder (pack, tmp.getChildFile ("res"));

    // The entries are scrambled: the XML text does not appear in clear.
    juce::MemoryBlock raw;
    pack.loadFileAsData (raw);
    EXPECT_LT (raw.toString().indexOf ("usermessages"), 0);
    EXPECT_EQ (pack.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
}

TEST (ResourcePack, AFailedRunKeepsThePreviousPack)
{
    TempFolder tmp;
    auto pack = tmp.writeFile ("Test.dat", "previous");
    // The "missing" folder is never created, so a non-empty error text is expected.
    EXPECT_NE (respack::writeResourcePack (tmp.getChildFile ("missing"), pack), "");
    EXPECT_EQ (pack.loadFileAsString(), "previous");
}

TEST (ResourcePack, TheBuildPacksOrrinetsResourceFolder)
{
    const juce::File folder (VX_ORRINET_RESOURCE_FOLDER);
    const juce::File pack (VX_ORRINET_RESOURCE_PACK);
    ASSERT_TRUE (pack.existsAsFile());
    expectPackHoldsFolder (pack, folder);
    // A named file is required too, since an empty folder and an empty pack would match with 0
    // entries each.
    EXPECT_TRUE (readPack (pack)->resourceExists ("config/usermessages.xml"));
}
