/*
 * Stores a scrambled payload behind a 12-byte prefix: two signature bytes, a version, a kind byte
 * and the payload size as a big-endian 64-bit number. The writer emits these fields in that order
 * and the reader checks them in the same order, so both must change together. The payload passes
 * through as it is, still scrambled.
 */
#include <VxCommon/CipheredFile.h>

#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>

namespace common
{
bool CipheredFile::writeScrambled (const juce::File& file, const juce::MemoryBlock& scrambledPayload)
{
    return replaceFileThroughTemporary (file, [&scrambledPayload] (juce::OutputStream& out)
    {
        const std::uint8_t header[] { signature0, signature1, currentVersion, bitShiftingKind };

        for (auto byte : header)
            if (! out.writeByte ((char) byte))
                return false;

        return out.writeInt64BigEndian ((juce::int64) scrambledPayload.getSize())
            && (scrambledPayload.isEmpty() || out.write (scrambledPayload.getData(), scrambledPayload.getSize()));
    });
}

bool CipheredFile::readScrambled (const juce::File& file, juce::MemoryBlock& scrambledPayload)
{
    // Cleared first, so that a failed read leaves an empty block and not the caller's old data.
    scrambledPayload.reset();

    if (! isPlainFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    std::uint8_t header[4] {};

    if (in.read (header, 4) != 4)
        return false;

    if (header[0] != signature0 || header[1] != signature1)
        return false;

    // Version 0x00 is accepted besides the version the writer emits.
    if (header[2] != 0x00 && header[2] != currentVersion)
        return false;

    if (header[3] != bitShiftingKind)
        return false;

    // A file that ends inside the length field declares no payload.
    std::uint8_t lengthBytes[8] {};
    juce::uint64 length = 0;

    if (in.read (lengthBytes, 8) == 8)
        for (auto byte : lengthBytes)
            length = (length << 8) | byte;

    const auto remaining = in.getTotalLength() - in.getPosition();

    // The size must match exactly: a 17-byte file has to declare 5, so cut or extended files are
    // refused.
    if (remaining < 0 || length != (juce::uint64) remaining)
        return false;

    if (length == 0)
        return true;

    if (in.readIntoMemoryBlock (scrambledPayload, (ssize_t) length) != (size_t) length)
    {
        scrambledPayload.reset();
        return false;
    }

    return true;
}
} // namespace common
