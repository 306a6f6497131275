#pragma once

#include <VxCommon/Scramblers.h>

#include <utility>

namespace common
{
/** A scrambled payload stored with a small header:

        0x13 0x37 <version> 0x42 <payload length, unsigned 64-bit big-endian> <payload>

    The version is 0x01 when written; 0x00 and 0x01 are accepted when read. 0x42 names the
    bit-shifting scrambler. Nothing follows the payload.

    The scrambler type and its constructor arguments are template parameters, e.g.
        CipheredFile::write<BitShiftingCiphering> (file, data, BitShiftingCiphering::shiftWithLeadByte); */
struct CipheredFile
{
    static constexpr std::uint8_t signature0 = 0x13;
    static constexpr std::uint8_t signature1 = 0x37;
    static constexpr std::uint8_t currentVersion = 0x01;
    static constexpr std::uint8_t bitShiftingKind = 0x42;
    static constexpr int headerSize = 12;

    /** Replaces the file's content with the header and the scrambled payload. The file is written
        beside its target and renamed over it, so a failed write never damages an older file.
        Returns false when the file cannot be written. */
    template <typename Ciphering, typename... Args>
    static bool write (const juce::File& file, const juce::MemoryBlock& payload, Args&&... cipheringArgs)
    {
        const Ciphering ciphering (std::forward<Args> (cipheringArgs)...);
        return writeScrambled (file, ciphering.cipher (payload));
    }

    /** The deciphered payload, or an empty block when the file is missing, unreadable or not a
        well-formed container. */
    template <typename Ciphering, typename... Args>
    static juce::MemoryBlock read (const juce::File& file, Args&&... cipheringArgs)
    {
        juce::MemoryBlock scrambled;

        if (! readScrambled (file, scrambled))
            return {};

        const Ciphering ciphering (std::forward<Args> (cipheringArgs)...);
        return ciphering.decipher (scrambled);
    }

    /** The container without the scrambling step. */
    static bool writeScrambled (const juce::File& file, const juce::MemoryBlock& scrambledPayload);
    static bool readScrambled (const juce::File& file, juce::MemoryBlock& scrambledPayload);
};
} // namespace common
