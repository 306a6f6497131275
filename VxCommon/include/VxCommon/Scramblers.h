#pragma once

#include <JuceHeader.h>

#include <array>
#include <cstdint>
#include <vector>

namespace common
{
/** Byte-wise XOR with a repeating key.

    This is obfuscation, not cryptography: it keeps casual readers out of data that users are
    not meant to edit (resource packs, scrambled firmware packages, fragments of log lines).
    Never rely on it to protect a secret.

    cipher() and decipher() are the same transformation, so applying either twice with the same
    key and start rule gives the input back. */
class XorCiphering
{
public:
    using Key = std::vector<std::uint8_t>;

    /** Start rule of the key. `fromKeyStart` applies the key from its first byte; any other
        value starts at (data length mod key length), so the same bytes scramble differently
        at different lengths. */
    static constexpr std::uint8_t fromKeyStart = 1;
    static constexpr std::uint8_t fromDataLength = 2;

    explicit XorCiphering (Key key = getDefaultKey(), std::uint8_t offsetMode = fromKeyStart);

    juce::MemoryBlock cipher (const juce::MemoryBlock& data) const;
    juce::MemoryBlock decipher (const juce::MemoryBlock& data) const;

    const Key& getKey() const noexcept { return key_; }
    std::uint8_t getOffsetMode() const noexcept { return offsetMode_; }

    /** The program's default key. It is assembled at run time from two tables so that it never
        appears whole in the binary. Resource packs and scrambled firmware packages are
        produced with this same key: changing either table makes existing files unreadable. */
    static Key getDefaultKey();

    // The two halves of the default key; the key is their byte-wise exclusive-or.
    static constexpr std::array<std::uint8_t, 4> defaultKeySign_ { 0x5a, 0xc3, 0x17, 0x8e };
    static constexpr std::array<std::uint8_t, 4> defaultKeySeed_ { 0x2d, 0x91, 0x64, 0xb8 };

private:
    juce::MemoryBlock transform (const juce::MemoryBlock& data) const;

    Key key_;
    std::uint8_t offsetMode_;
};

/** Reads the data as one little-endian unsigned integer and shifts it by one bit.

    Obfuscation only. Because the result is written in its shortest form, trailing zero bytes of
    the data are lost (they are the number's most significant bytes); in mode `plainShift` the
    lowest bit of the first byte is lost as well. `shiftWithLeadByte` puts one byte in front of
    the data first, so that the dropped bit is the lead byte's and the data survives a round trip
    as long as its last byte is not zero. */
class BitShiftingCiphering
{
public:
    enum Mode : std::int32_t
    {
        plainShift = 1,
        shiftWithLeadByte = 2
    };

    explicit BitShiftingCiphering (Mode mode = shiftWithLeadByte) noexcept : mode_ (mode) {}

    juce::MemoryBlock cipher (const juce::MemoryBlock& data) const;

    /** An unknown mode gives an empty block. */
    juce::MemoryBlock decipher (const juce::MemoryBlock& data) const;

    Mode getMode() const noexcept { return mode_; }

private:
    Mode mode_;
    std::uint8_t leadByte_ = 0;
};

/** Scrambles data with a key derived from this computer, so that what it scrambles on one
    computer cannot be read back on another. Obfuscation only, like the other scramblers.

    The key is the MD5 digest of a key text: the inode number of the home folder in lower-case
    hexadecimal or, when that cannot be read, the first Ethernet hardware address of the computer
    ("aa-bb-cc-dd-ee-ff"), or the empty text when there is none. The key stays the same from run
    to run as long as the home folder and the network hardware do. */
class LocalCipherer
{
public:
    using EthernetAddress = std::array<std::uint8_t, 6>;

    /** Derives the key from this computer. */
    LocalCipherer();

    /** Uses the key of a given key text. */
    explicit LocalCipherer (const juce::String& keyText);

    /** The two header bytes 0x01 0x00, then the data XOR-scrambled with the key, the key
        starting at (data length mod 16). */
    juce::MemoryBlock cipher (const juce::MemoryBlock& data) const;

    /** The inverse of cipher(): drops the two header bytes and unscrambles the rest. A block
        shorter than the header gives an empty block. */
    juce::MemoryBlock decipher (const juce::MemoryBlock& block) const;

    const XorCiphering::Key& getKey() const noexcept { return key_; }

    /** The key text for a home-folder inode (0 when unknown) and the Ethernet addresses in the
        order the system lists them; all-zero and repeated addresses are skipped. */
    static juce::String deriveKeyText (juce::uint64 homeFolderInode, const std::vector<EthernetAddress>& addresses);

    /** The 16-byte MD5 digest of the key text's UTF-8 bytes and a terminating zero byte. */
    static XorCiphering::Key keyFromText (const juce::String& keyText);

    /** What the computer offers: the inode of the home folder (0 when it cannot be read) and the
        hardware addresses of its Ethernet-type network interfaces. */
    static juce::uint64 readHomeFolderInode();
    static std::vector<EthernetAddress> readEthernetAddresses();

    static constexpr std::uint8_t header_[2] { 0x01, 0x00 };

private:
    XorCiphering::Key key_;
};

/** Markers around a scrambled fragment of a text line: the start marker, the Base64 form of the
    scrambled bytes, then the end marker. */
struct StringCipherer
{
    static const juce::String cipheredPrefix_;
    static const juce::String cipheredPostfix_;
};
} // namespace common
