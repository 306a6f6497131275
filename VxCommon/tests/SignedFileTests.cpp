/*
 * Checks the validation, writing and reading of files that end in a 41-byte signature trailer. A
 * helper builds that trailer byte by byte, and the tests use it in two ways: as input to the
 * validator, whole or with one byte altered, and as the expected result for the trailer the
 * library creates. The stream test then confirms that a reader sees the payload only. The error
 * text tells apart a file with no room for a trailer, a faulty trailer and a payload that does not
 * match.
 */
#include <VxCommon/SignedFile.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using common::file_signing::SignedFileInputStream;
using common::file_signing::VelaruneSignature;

namespace
{
/** A payload followed by a trailer laid out byte by byte as the backup writer writes it. */
juce::MemoryBlock signedBytes (const juce::MemoryBlock& payload)
{
    const juce::MD5 md5 (payload);
    const auto* digest = md5.getChecksumDataArray();
    const juce::uint64 length = payload.getSize();

    juce::uint8 trailer[41] = {};
    const auto& marker = VelaruneSignature::signatureMarker;
    for (int i = 0; i < 4; ++i)
        trailer[i] = marker[(size_t) i];
    for (int i = 0; i < 4; ++i)
        trailer[4 + i] = digest[i];
    // Masks the marker and the first four digest bytes with the payload length, low byte first.
    // For 1000 = 0x3e8 byte 0 is XORed with 0xe8 and byte 1 with 0x03; the other six stay as they
    // are.
    for (int i = 0; i < 8; ++i)
        trailer[i] ^= (juce::uint8) ((length >> (8 * i)) & 0xff);
    for (int i = 0; i < 12; ++i)
        trailer[8 + i] = digest[4 + i];
    trailer[20] = 0xAA; // free for the writer; never read
    // s1 is the sum of the digest bytes and s2 the sum of the running totals, so s2 also depends
    // on their order. At most they reach 4080 and 34680, far from overflowing.
    juce::uint64 s1 = 0, s2 = 0;
    for (int k = 0; k < 16; ++k)
    {
        s1 += digest[k];
        s2 += s1;
    }
    for (int i = 0; i < 8; ++i)
    {
        trailer[24 + i] = (juce::uint8) (s1 >> (8 * i));
        trailer[32 + i] = (juce::uint8) (s2 >> (8 * i));
    }
    trailer[40] = 1;

    juce::MemoryBlock file (payload);
    file.append (trailer, sizeof (trailer));
    return file;
}

juce::MemoryBlock payloadOf (int size)
{
    juce::MemoryBlock payload ((size_t) size);
    for (int i = 0; i < size; ++i)
        payload[i] = (char) (i * 7 + 3);
    return payload;
}
} // namespace

TEST (SignedFile, ValidatesTheTrailerWithDistinctMessages)
{
    testsupport::TempFolder temp;
    const auto path = [&] (const char* name) { return temp.getChildFile (name).getFullPathName(); };

    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        juce::String message; // empty: valid
    };

    // The payload takes offsets 0 to 99, so trailer byte n lies at 100 + n: 140 is the version,
    // 100 the first marker byte and 121 one of the free bytes.
    auto flippedPayload = signedBytes (payloadOf (100));
    flippedPayload[50] ^= 0x01;
    auto flippedDigest = signedBytes (payloadOf (100));
    flippedDigest[100 + 10] ^= 0x01; // digest byte 6, outside the masked block
    auto flippedMaskedDigest = signedBytes (payloadOf (100));
    flippedMaskedDigest[100 + 5] ^= 0x01; // digest byte 1, inside the masked block
    auto version2 = signedBytes (payloadOf (100));
    version2[140] = 2;
    auto wrongMarker = signedBytes (payloadOf (100));
    wrongMarker[100] ^= 0x40;
    auto freeBytes = signedBytes (payloadOf (100));
    freeBytes[121] = 0x55;

    std::vector<Case> cases;
    cases.push_back ({ "empty-payload", signedBytes ({}), {} });
    cases.push_back ({ "payload", signedBytes (payloadOf (1000)), {} });
    cases.push_back ({ "free-bytes", freeBytes, {} });
    // One byte less than a trailer, so there is nothing to validate and the file counts as
    // unsigned.
    cases.push_back ({ "forty", payloadOf (40), path ("forty") + " is not a signed file" });
    // Here the trailer still agrees with itself and only the payload's MD5 differs. A flipped
    // digest byte no longer fits the two sums, so the signature is reported instead.
    cases.push_back ({ "flipped-payload", flippedPayload, path ("flipped-payload") + " is corrupted" });
    cases.push_back ({ "flipped-digest", flippedDigest, "Signature of " + path ("flipped-digest") + " is not valid" });
    cases.push_back ({ "flipped-masked", flippedMaskedDigest, "Signature of " + path ("flipped-masked") + " is not valid" });
    cases.push_back ({ "version2", version2, "Signature of " + path ("version2") + " is not valid" });
    cases.push_back ({ "marker", wrongMarker, "Signature of " + path ("marker") + " is not valid" });

    for (const auto& c : cases)
    {
        const auto file = temp.writeFile (c.name, c.content);
        const auto result = VelaruneSignature::validateFileSignature (file);
        EXPECT_EQ (result.wasOk(), c.message.isEmpty()) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (result.getErrorMessage(), c.message) << c.name;
    }

    EXPECT_EQ (VelaruneSignature::validateFileSignature (temp.getChildFile ("missing")).getErrorMessage(),
               path ("missing") + " is not a signed file");
    EXPECT_EQ (VelaruneSignature::validateFileSignature (temp.getFolder()).getErrorMessage(),
               temp.getFolder().getFullPathName() + " is not a signed file");
}

TEST (SignedFile, TheWritersTrailerMatchesTheLayout)
{
    for (const int size : { 0, 1, 255, 1000 })
    {
        const auto payload = payloadOf (size);
        juce::MemoryBlock written (payload);
        written.append (VelaruneSignature::createTrailer (juce::MD5 (payload), (juce::uint64) size).getData(), 41);

        auto expected = signedBytes (payload);
        // The helper puts 0xAA here to show that validation ignores it; the other three free bytes
        // are zero already.
        expected[size + 20] = 0; // the writer leaves the free bytes zero
        EXPECT_EQ (written, expected) << size;
    }
}

TEST (SignedFile, TheStreamEndsBeforeTheTrailer)
{
    testsupport::TempFolder temp;
    const auto payload = payloadOf (1000);
    const auto file = temp.writeFile ("signed", signedBytes (payload));
    ASSERT_EQ (file.getSize(), 1041);

    SignedFileInputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_EQ (stream.getTotalLength(), 1000);
    juce::MemoryBlock read;
    stream.readIntoMemoryBlock (read);
    EXPECT_EQ (read, payload);
    EXPECT_TRUE (stream.isExhausted());

    const auto tiny = temp.writeFile ("tiny", payloadOf (10));
    // Ten bytes cannot hold a trailer; the length must come out as 0, not as 10 - 41 = -31.
    EXPECT_EQ (SignedFileInputStream (tiny).getTotalLength(), 0);
}
