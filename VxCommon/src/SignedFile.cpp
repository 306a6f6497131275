/*
 * Builds and checks the trailer that follows a file's payload and holds a marker, the payload's
 * MD5, two sums over that digest and a version. The check compares the small trailer first and
 * hashes the payload only if marker, sums and version agree, so a foreign file is turned down
 * without being read through. Both sides use the same mask and sums, so a change of layout has to
 * be made in both.
 */
#include <VxCommon/SignedFile.h>

#include <VxCommon/PlainFile.h>

#include <algorithm>
#include <cstring>

namespace common::file_signing
{
namespace
{
constexpr int maskedBytes = 8;

// XORs bytes 0 to 7 with the length, lowest byte first; a second call with the same length undoes
// it. A length of 0x0102 changes byte 0 by 0x02 and byte 1 by 0x01.
void maskWithLength (juce::uint8* bytes, juce::uint64 length)
{
    for (int i = 0; i < maskedBytes; ++i)
        bytes[i] ^= static_cast<juce::uint8> (length >> (8 * i));
}

void writeLittleEndian64 (juce::uint8* bytes, juce::uint64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<juce::uint8> (value >> (8 * i));
}

struct CheckSums
{
    juce::uint64 s1 = 0;
    juce::uint64 s2 = 0;
};

// s1 ignores the order of the bytes, s2 does not: after the bytes 1, 2 they are 3 and 4, after 2,
// 1 they are 3 and 5.
CheckSums checkSumsOf (const juce::uint8* digest)
{
    CheckSums sums;
    for (int k = 0; k < 16; ++k)
    {
        sums.s1 += digest[k];
        sums.s2 += sums.s1;
    }
    return sums;
}
} // namespace

juce::Result VelaruneSignature::validateFileSignature (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (const auto why = whyNeitherFileNorFolder (file); why.isNotEmpty())
        return juce::Result::fail (path + " cannot be read: " + why);
    // Without the size test the subtraction below could go negative and turn into a huge unsigned
    // length. A file of exactly the trailer's size passes, with an empty payload.
    if (! file.existsAsFile() || file.getSize() < trailerSize)
        return juce::Result::fail (path + " is not a signed file");

    const auto payloadLength = static_cast<juce::uint64> (file.getSize() - trailerSize);
    juce::FileInputStream stream (file);
    if (stream.failedToOpen() || ! stream.setPosition (static_cast<juce::int64> (payloadLength)))
        return juce::Result::fail (path + " cannot be opened");

    juce::uint8 trailer[trailerSize] = {};
    if (stream.read (trailer, trailerSize - 1) != trailerSize - 1 || stream.read (trailer + trailerSize - 1, 1) != 1)
        return juce::Result::fail ("Faile to read internal data " + path);

    // Has to precede the copying, as the first four digest bytes lie under the mask.
    maskWithLength (trailer, payloadLength);

    juce::uint8 storedDigest[16];
    std::memcpy (storedDigest, trailer + 4, 4);
    std::memcpy (storedDigest + 4, trailer + 8, 12);
    const auto sums = checkSumsOf (storedDigest);

    if (trailer[trailerSize - 1] != trailerVersion
        || std::memcmp (trailer, signatureMarker.data(), signatureMarker.size()) != 0
        || sums.s1 != juce::ByteOrder::littleEndianInt64 (trailer + 24)
        || sums.s2 != juce::ByteOrder::littleEndianInt64 (trailer + 32))
        return juce::Result::fail ("Signature of " + path + " is not valid");

    if (! stream.setPosition (0))
        return juce::Result::fail (path + " cannot be opened");
    // The count keeps the trailer out of the hash; the rewind is needed because the stream stands
    // behind the trailer.
    const juce::MD5 digest (stream, static_cast<juce::int64> (payloadLength));
    if (std::memcmp (digest.getChecksumDataArray(), storedDigest, 16) != 0)
        return juce::Result::fail (path + " is corrupted");

    return juce::Result::ok();
}

juce::MemoryBlock VelaruneSignature::createTrailer (const juce::MD5& payloadDigest, juce::uint64 payloadLength)
{
    juce::uint8 trailer[trailerSize] = {};
    const auto* digest = payloadDigest.getChecksumDataArray();
    std::memcpy (trailer, signatureMarker.data(), signatureMarker.size());
    std::memcpy (trailer + 4, digest, 4);
    std::memcpy (trailer + 8, digest + 4, 12);
    maskWithLength (trailer, payloadLength);

    // The sums cover the plain digest, which is what the check has in hand after unmasking.
    const auto sums = checkSumsOf (digest);
    writeLittleEndian64 (trailer + 24, sums.s1);
    writeLittleEndian64 (trailer + 32, sums.s2);
    trailer[trailerSize - 1] = trailerVersion;
    return { trailer, sizeof (trailer) };
}

juce::int64 SignedFileInputStream::getTotalLength()
{
    return std::max<juce::int64> (0, getFile().getSize() - VelaruneSignature::trailerSize);
}
} // namespace common::file_signing
