/*
 * Tests the container format of CipheredFile: a 12-byte header followed by the scrambled payload.
 * The header holds four fixed bytes and then the length of the scrambled data as eight bytes,
 * highest first. The tests write and read containers in a temporary folder, damage them in single
 * ways, and check that a failed write leaves its target as it was. Reading reports failure only
 * through an empty block, which is why the damage cases start from a payload that is not empty.
 */
#include <VxCommon/CipheredFile.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using common::BitShiftingCiphering;
using common::CipheredFile;

namespace
{
constexpr auto mode = BitShiftingCiphering::shiftWithLeadByte;

juce::MemoryBlock textBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock readContainer (const juce::File& file)
{
    return CipheredFile::read<BitShiftingCiphering> (file, mode);
}

class CipheredFileTest : public ::testing::Test
{
protected:
    // Declared before file, whose initializer needs the folder to exist already.
    testsupport::TempFolder temp;
    juce::File file = temp.getChildFile ("features.dat");
    juce::MemoryBlock payload = textBlock ("<usage><feature name=\"Login\" count=\"3\"/></usage>");
};
} // namespace

TEST_F (CipheredFileTest, RoundTripsAndWritesTheHeader)
{
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, payload, mode));

    const auto scrambled = BitShiftingCiphering (mode).cipher (payload);
    const auto stored = readAll (file);
    // The header counts the scrambled bytes, not those of the plain payload. A length of 300,
    // which is 0x012C, would be stored as six zero bytes, then 0x01 and 0x2C.
    const auto length = (juce::uint64) scrambled.getSize();

    ASSERT_EQ (stored.getSize(), 12 + scrambled.getSize());
    const std::uint8_t expectedHeader[] { 0x13, 0x37, 0x01, 0x42,
                                          (std::uint8_t) (length >> 56), (std::uint8_t) (length >> 48),
                                          (std::uint8_t) (length >> 40), (std::uint8_t) (length >> 32),
                                          (std::uint8_t) (length >> 24), (std::uint8_t) (length >> 16),
                                          (std::uint8_t) (length >> 8), (std::uint8_t) length };
    EXPECT_EQ (juce::MemoryBlock (stored.getData(), 12), juce::MemoryBlock (expectedHeader, 12));
    EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (stored.getData()) + 12, scrambled.getSize()), scrambled);

    EXPECT_EQ (readContainer (file), payload);
}

TEST_F (CipheredFileTest, HeaderLengthIsBigEndianForLongPayloads)
{
    // 70000 is more than 65535, so the length needs a third byte and a wrong byte order would
    // show. A length of exactly 70000 would end in the bytes 01 11 70.
    juce::MemoryBlock big (70000, true);
    // A last byte other than zero lets the round trip notice a lost or altered end.
    big[big.getSize() - 1] = 1;
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, big, mode));

    const auto stored = readAll (file);
    const auto* b = static_cast<const std::uint8_t*> (stored.getData());
    const juce::uint64 declared = ((juce::uint64) b[9] << 16) | ((juce::uint64) b[10] << 8) | b[11];

    // Bytes 4 to 8 are the upper five of the eight length bytes and must be zero for a length this
    // small.
    EXPECT_EQ (b[4] | b[5] | b[6] | b[7] | b[8], 0);
    EXPECT_EQ (declared, stored.getSize() - 12);
    EXPECT_EQ (readContainer (file), big);
}

TEST_F (CipheredFileTest, MalformedContainersReadAsEmpty)
{
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, payload, mode));
    const auto good = readAll (file);

    // Each case damages one thing in a valid container and says whether it must still be readable.
    // Byte 2 is the version, where 0 is accepted as well as 1, and byte 3 the kind. The length has
    // to match exactly: one byte more is refused just like one byte fewer.
    struct Case { const char* what; std::function<void (juce::MemoryBlock&)> damage; bool readable; };
    const Case cases[] {
        { "version 0 is accepted", [] (juce::MemoryBlock& b) { b[2] = 0x00; }, true },
        { "version 2", [] (juce::MemoryBlock& b) { b[2] = 0x02; }, false },
        { "first signature byte", [] (juce::MemoryBlock& b) { b[0] = 0x14; }, false },
        { "second signature byte", [] (juce::MemoryBlock& b) { b[1] = 0x38; }, false },
        { "kind byte", [] (juce::MemoryBlock& b) { b[3] = 0x43; }, false },
        { "one byte too many", [] (juce::MemoryBlock& b) { b.append ("x", 1); }, false },
        { "one byte missing", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 1); }, false },
        { "only the signature", [] (juce::MemoryBlock& b) { b.setSize (2); }, false },
        { "empty file", [] (juce::MemoryBlock& b) { b.reset(); }, false },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case, so that damage does not add up.
        auto damaged = good;
        c.damage (damaged);
        ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

        if (c.readable)
            EXPECT_EQ (readContainer (file), payload) << c.what;
        else
            EXPECT_EQ (readContainer (file).getSize(), 0u) << c.what;
    }
}

TEST_F (CipheredFileTest, ShortOrZeroLengthFieldGivesAnEmptyPayload)
{
    // Ends after three of the eight length bytes, while the array below has a complete length of
    // zero.
    const std::uint8_t truncatedLength[] { 0x13, 0x37, 0x01, 0x42, 0x00, 0x00, 0x00 };
    const std::uint8_t zeroLength[] { 0x13, 0x37, 0x01, 0x42, 0, 0, 0, 0, 0, 0, 0, 0 };

    for (auto block : { juce::MemoryBlock (truncatedLength, sizeof (truncatedLength)),
                        juce::MemoryBlock (zeroLength, sizeof (zeroLength)) })
    {
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        // Starts with old content to show that readScrambled empties its output. It also returns
        // true here, so such a file counts as read, only without a payload.
        juce::MemoryBlock scrambled ("stale", 5);
        EXPECT_TRUE (CipheredFile::readScrambled (file, scrambled));
        EXPECT_EQ (scrambled.getSize(), 0u);
        EXPECT_EQ (readContainer (file).getSize(), 0u);
    }

    // An empty payload is written as such a file.
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, juce::MemoryBlock(), mode));
    EXPECT_EQ (readAll (file), juce::MemoryBlock (zeroLength, sizeof (zeroLength)));
}

TEST_F (CipheredFileTest, ShortPayloadReplacesALongerFileWholly)
{
    juce::MemoryBlock longPayload (5000);
    longPayload.fillWith (0x5a);
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, longPayload, mode));

    const auto shortPayload = textBlock ("ok");
    // Had the end of the 5000-byte payload stayed behind, the file would be longer than its header
    // declares and would read as empty.
    ASSERT_TRUE (CipheredFile::write<BitShiftingCiphering> (file, shortPayload, mode));

    EXPECT_EQ (readContainer (file), shortPayload);
    EXPECT_EQ (file.getSize(), 12 + BitShiftingCiphering (mode).cipher (shortPayload).getSize());

    // No temporary file is left beside the container.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                       | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counts hidden files too, which the check above ignores, so a hidden temporary file would be
    // noticed.
    EXPECT_EQ (temp.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F (CipheredFileTest, UnwritableTargetFailsAndLeavesTheOldFile)
{
    // The parent folders do not exist, and write fails rather than creating them.
    EXPECT_FALSE (CipheredFile::write<BitShiftingCiphering> (temp.getChildFile ("missing/folder/x.dat"), payload, mode));

    // A folder in the target's place must make the write fail and still be there afterwards;
    // reading it gives an empty block, as does a file that does not exist.
    const auto folderTarget = temp.getChildFile ("a-folder");
    ASSERT_TRUE (folderTarget.createDirectory());
    EXPECT_FALSE (CipheredFile::write<BitShiftingCiphering> (folderTarget, payload, mode));
    EXPECT_TRUE (folderTarget.isDirectory());
    EXPECT_EQ (readContainer (folderTarget).getSize(), 0u);

    EXPECT_EQ (readContainer (temp.getChildFile ("nothing-here.dat")).getSize(), 0u);
}
