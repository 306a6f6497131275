#pragma once

#include <JuceHeader.h>

#include <array>

namespace common::file_signing
{
/** The 41-byte trailer that follows the payload of a signed file (a unit backup):

        offset size
         0      8   marker (4 bytes) and digest bytes 0-3, each byte XOR-ed with the byte of
                    the payload length (unsigned 64-bit, little-endian) at the same index
         8     12   digest bytes 4-15
        20      4   free for the writer
        24      8   S1: sum of the 16 digest bytes (unsigned 64-bit, little-endian)
        32      8   S2: sum over k = 1..16 of the sum of the first k digest bytes
        40      1   trailer version, 1

    The digest is the MD5 digest of the payload. */
struct VelaruneSignature
{
    static constexpr int trailerSize = 41;
    static constexpr juce::uint8 trailerVersion = 1;

    /** Shared with the backup writer. */
    static constexpr std::array<juce::uint8, 4> signatureMarker { { 0x56, 0x58, 0x53, 0x31 } };

    /** Success when the trailer is valid and the digest matches the payload; otherwise a
        failure whose message names the file. Reads the payload as a stream. */
    static juce::Result validateFileSignature (const juce::File& file);

    /** The trailer of a payload of that length and MD5 digest (bytes 20-23 zero). */
    static juce::MemoryBlock createTrailer (const juce::MD5& payloadDigest, juce::uint64 payloadLength);
};

/** Reads a signed file as if the trailer were not there for every reader that stops at the
    total length. */
class SignedFileInputStream : public juce::FileInputStream
{
public:
    using juce::FileInputStream::FileInputStream;

    /** The file's size less the trailer; 0 when the file is shorter than a trailer or its size
        cannot be read. */
    juce::int64 getTotalLength() override;
};
} // namespace common::file_signing
