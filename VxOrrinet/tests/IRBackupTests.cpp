/*
 * Checks the binary record in which one impulse response is backed up, by writing it with
 * IRBackupWriter and reading it back with IRBackupReader. The two helpers do this in memory, and
 * the tests then alter or shorten the bytes between the two steps. This pins down the layout, what
 * the reader overlooks and what it must refuse.
 */
#include <VxOrrinet/IRBackup.h>

#include <gtest/gtest.h>

namespace
{
using remote::IRBackupReader;
using remote::IRBackupWriter;
using Result = dravon::protocol::UploadAudioDataCommand::Result;

juce::MemoryBlock record (const std::vector<juce::int32>& samples, int bank, int slot, const juce::String& name)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (IRBackupWriter::writeToStream (&out, samples, bank, slot, name));
    return out.getMemoryBlock();
}

bool readBack (const juce::MemoryBlock& bytes, Result& result)
{
    // The stream refers to the caller's bytes without copying them, which is enough because
    // reading ends before this function returns.
    juce::MemoryInputStream in (bytes, false);
    return IRBackupReader::read (&in, result);
}

TEST (IRBackup, ARecordIsWrittenByteForByte)
{
    const auto bytes = record ({ 1, -2 }, 3, 5, "A");
    // 16 bytes of magic, version, bank and slot, 2 for "A" and its zero, 8 for the count and 2 x 4
    // for the samples make 34.
    ASSERT_EQ (bytes.getSize(), 34u);
    const juce::uint8 expected[] = { 0x4B, 0x49, 0x42, 0x00, 0x01, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 'A', 0,
                                     2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF };
    EXPECT_EQ (bytes, juce::MemoryBlock (expected, sizeof (expected)));

    Result result;
    ASSERT_TRUE (readBack (bytes, result));
    EXPECT_EQ (result.bank, 3);
    EXPECT_EQ (result.slot, 5);
    EXPECT_EQ (result.name, "A");
    EXPECT_EQ (result.samples, (std::vector<juce::int32> { 1, -2 }));
    EXPECT_FALSE (IRBackupWriter::writeToStream (nullptr, {}, 1, 1, "A"));
    EXPECT_FALSE (IRBackupReader::read (nullptr, result));
}

TEST (IRBackup, TheReaderIsTolerantWhereItMayBe)
{
    const juce::String name (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x86\x92 Hall"));
    auto bytes = record ({ 7 }, 1, 2, name);
    // Version 7 reads like version 1; bytes after the last sample are not looked at.
    static_cast<juce::uint8*> (bytes.getData())[4] = 7;
    bytes.append ("tail", 4);
    Result result;
    ASSERT_TRUE (readBack (bytes, result));
    EXPECT_EQ (result.name, name);
    EXPECT_EQ (result.samples, std::vector<juce::int32> { 7 });

    Result empty;
    // Samples left from earlier use must be replaced, even by a record that holds none.
    empty.samples = { 9, 9 };
    ASSERT_TRUE (readBack (record ({}, 1, 0, "Z"), empty));
    EXPECT_TRUE (empty.samples.empty());
}

TEST (IRBackup, DamagedRecordsAreRefused)
{
    const auto whole = record ({ 10, 20, 30 }, 2, 4, "Name");
    const auto cut = [&] (size_t length) { return juce::MemoryBlock (whole.getData(), length); };
    // The fixed part takes 16 bytes, and "Name" with its closing zero takes 5.
    const size_t nameEnd = 16 + 5;
    // The whole record has 21 + 8 + 3 x 4 = 41 bytes. The cuts therefore end at 8, 21, 24 and 39,
    // the last one leaving half of the third sample.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "lower-case magic", [&] { auto b = whole; static_cast<char*> (b.getData())[0] = 'k'; return b; }() },
        { "empty", {} },
        { "cut after the version", cut (8) },
        { "cut after the name", cut (nameEnd) },
        { "cut inside the count", cut (nameEnd + 3) },
        { "cut before the last sample", cut (whole.getSize() - 2) },
    };
    for (const auto& c : cases)
    {
        Result result;
        EXPECT_FALSE (readBack (c.bytes, result)) << c.what;
    }
}

TEST (IRBackup, AnImplausibleCountIsRefusedBeforeAnythingIsSized)
{
    auto bytes = record ({}, 1, 1, "Big");
    // With no samples, the 8-byte count is the end of the record.
    const auto countAt = bytes.getSize() - 8;
    const juce::uint64 huge = (juce::uint64) 1 << 40;
    // Written lowest byte first, so 2^40 sets only the byte at index 5 to 1. At 4 bytes a sample,
    // that count would claim 4 TiB.
    for (int i = 0; i < 8; ++i)
        static_cast<juce::uint8*> (bytes.getData())[countAt + (size_t) i] = (juce::uint8) (huge >> (8 * i));
    Result result;
    EXPECT_FALSE (readBack (bytes, result));
    EXPECT_TRUE (result.samples.empty());
}
} // namespace
