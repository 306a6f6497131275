#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

/** The binary impulse-response blocks the units load, byte for byte.

    Every structure here is made of bytes only, so it has no padding and its size is the size
    of the block on the wire. The large ones (a whole cabinet is over a megabyte) are built on
    the heap: makeBlock<T>() gives a zeroed one.

    Samples are signed 24-bit values, least significant byte first; full scale is 2147483632
    (2^31 - 16) in the 32-bit form whose three high bytes are stored. Every chunk of samples
    is followed by a 4-byte checksum of its sample bytes; every header ends with a 3-byte
    checksum of everything after it. */
namespace ecosystem
{
namespace irblock
{
/** The 32-bit full scale whose three high bytes are stored. */
constexpr double fullScale = 2147483632.0;

/** 32-bit form of amplitude x against peak: trunc(x × full scale / peak). A peak of zero
    (silent input) and values that are not numbers give silence instead of a division by zero. */
std::int32_t toFullScale (double x, double peak);

/** Stores the three high bytes of a 32-bit sample at p, least significant first. */
void writeSample (std::uint8_t* p, std::int32_t value) noexcept;

/** Reads a stored sample back in its 32-bit form (the low byte zero). */
std::int32_t readSample (const std::uint8_t* p) noexcept;

/** The stored sample at p as an amplitude: value / full scale. */
double readAmplitude (const std::uint8_t* p) noexcept;

/** Chunk checksum: two running 16-bit sums over the sample bytes, stored as s1 high, s1 low,
    s2 high, s2 low. */
void computeChunkChecksum (const std::uint8_t* samples, size_t length, std::uint8_t* checksum) noexcept;

/** Block checksum: two running 8-bit sums t1, t2 over body, written to the header's last three
    bytes as t1, t2 and the sum modulo 256 of every header byte before the last. */
void writeBlockChecksum (std::uint8_t* header, size_t headerLength, const std::uint8_t* body, size_t bodyLength) noexcept;

/** Writes text into a fixed field: byte i is the low 8 bits of character i of the text, zero
    after its end; no terminator beyond the padding. */
void writeTextField (std::uint8_t* field, size_t width, const juce::String& text);

/** Samples of a fixed-size chunk followed by their 4-byte checksum. */
template <int NumSamples>
struct Int24Chunk
{
    static constexpr int numSamples = NumSamples;

    std::uint8_t samples[3 * NumSamples];
    std::uint8_t checksum[4];

    void setSample (int index, std::int32_t value) noexcept { writeSample (samples + 3 * index, value); }
    std::int32_t getSample (int index) const noexcept { return readSample (samples + 3 * index); }
    void updateChecksum() noexcept { computeChunkChecksum (samples, sizeof (samples), checksum); }
};
} // namespace irblock

using Int24TemporalTrs96 = irblock::Int24Chunk<1992>;
using Int24TemporalTrs48 = irblock::Int24Chunk<996>;
using Int24TemporalWav96 = irblock::Int24Chunk<1792>;

static_assert (sizeof (Int24TemporalTrs96) == 5980, "96 kHz cabinet segment");
static_assert (sizeof (Int24TemporalTrs48) == 2992, "48 kHz cabinet chunk");
static_assert (sizeof (Int24TemporalWav96) == 5380, "96 kHz user impulse-response chunk");

/** First 216 bytes of every cabinet block. The bytes the program does not interpret pass
    through as stored in the cabinet's data. */
struct structCabHeader
{
    static constexpr int numAliases = 8;
    static constexpr int aliasLength = 12;

    std::uint8_t leading[2];
    std::uint8_t name[62];            // zero-terminated, one byte per character
    std::uint8_t conversionFlag;
    std::uint8_t unused1[18];
    std::uint8_t aliases[numAliases][aliasLength]; // microphone slot 0 first, zero-padded
    std::uint8_t unused2[34];
    std::uint8_t checksumT1;
    std::uint8_t checksumT2;
    std::uint8_t headerSum;

    /** A header made from nothing: all zero but the first bytes of the alias and the second
        unused area, which hold the digit zero. */
    static structCabHeader fresh() noexcept;
};
static_assert (sizeof (structCabHeader) == 216, "cabinet header");
static_assert (offsetof (structCabHeader, conversionFlag) == 64, "cabinet header layout");
static_assert (offsetof (structCabHeader, aliases) == 83, "cabinet header layout");
static_assert (offsetof (structCabHeader, unused2) == 179, "cabinet header layout");

/** The cabinet's whole impulse-response data at 96 kHz, as the catalogue supplies it:
    microphone, position, group, segment. */
struct structCab96K
{
    static constexpr int numMicrophones = 8;
    static constexpr int numPositions = 2;
    static constexpr int numGroups = 4;
    static constexpr int numSegments = 3;

    structCabHeader header;
    Int24TemporalTrs96 segments[numMicrophones][numPositions][numGroups][numSegments];
};
static_assert (sizeof (structCab96K) == 1148376, "96 kHz cabinet");

/** The whole cabinet at 48 kHz: segment 0 of every group, resampled. */
struct structCab48K
{
    structCabHeader header;
    Int24TemporalTrs48 chunks[structCab96K::numMicrophones][structCab96K::numPositions][structCab96K::numGroups];
};
static_assert (sizeof (structCab48K) == 191704, "48 kHz cabinet");

/** One microphone at one position, 48 kHz. */
struct structPreviewCab48K
{
    structCabHeader header;
    Int24TemporalTrs48 groups[structCab96K::numGroups];
};
static_assert (sizeof (structPreviewCab48K) == 12184, "48 kHz cabinet preview");

/** One microphone at one position, 96 kHz, all three segments of every group. */
struct structPreviewCab96K
{
    structCabHeader header;
    Int24TemporalTrs96 segments[structCab96K::numGroups][structCab96K::numSegments];
};
static_assert (sizeof (structPreviewCab96K) == 71976, "96 kHz cabinet preview");

/** A user impulse response for the 96 kHz unit: three chunks of 1792 samples. */
struct structWave96K
{
    static constexpr std::uint8_t version = 2;
    static constexpr int numChunks = 3;

    std::uint8_t formatVersion;
    std::uint8_t headerLength;
    std::uint8_t name[58];
    std::uint8_t studio[32];
    std::uint8_t checksumT1;
    std::uint8_t checksumT2;
    std::uint8_t headerSum;
    Int24TemporalWav96 chunks[numChunks];

    /** All zero but the format version and the header length. */
    static void prepare (structWave96K& block) noexcept;
};
static_assert (sizeof (structWave96K) == 16235, "96 kHz user impulse response");
static_assert (offsetof (structWave96K, chunks) == 95, "96 kHz user impulse response header");

/** A version-3 user impulse response for the 48 kHz units: one chunk of N samples. */
template <int N>
struct structWave48K_V3
{
    static constexpr int numSamples = N;
    static constexpr std::uint8_t version = 3;
    static constexpr std::uint8_t lengthCodeValue = (std::uint8_t) (N / 896);
    static_assert (N % 896 == 0, "the sample counts are multiples of 896");

    std::uint8_t formatVersion;
    std::uint8_t headerLength;
    std::uint8_t name[58];
    std::uint8_t studio[32];
    std::uint8_t lengthCode;
    std::uint8_t checksumT1;
    std::uint8_t checksumT2;
    std::uint8_t headerSum;
    irblock::Int24Chunk<N> chunk;

    /** All zero but the format version, the header length and the length code. */
    static void prepare (structWave48K_V3& block) noexcept
    {
        std::memset (&block, 0, sizeof (block));
        block.formatVersion = version;
        block.headerLength = 96;
        block.lengthCode = lengthCodeValue;
    }
};

using structWave48K_V3_20ms = structWave48K_V3<896>;
using structWave48K_V3_40ms = structWave48K_V3<1792>;
using structWave48K_V3_100ms = structWave48K_V3<5376>;
using structWave48K_V3_200ms = structWave48K_V3<9856>;

static_assert (sizeof (structWave48K_V3_20ms) == 2788, "20 ms user impulse response");
static_assert (sizeof (structWave48K_V3_40ms) == 5476, "40 ms user impulse response");
static_assert (sizeof (structWave48K_V3_100ms) == 16228, "100 ms user impulse response");
static_assert (sizeof (structWave48K_V3_200ms) == 29668, "200 ms user impulse response");
static_assert (offsetof (structWave48K_V3_20ms, chunk) == 96, "version-3 header");

/** The studio identifiers written into user impulse-response blocks. */
struct DravonUserIRHelper
{
    /** 48 kHz blocks converted from audio files. */
    static const juce::String wavStudioId;     // "Generic wave file"
    /** Every 96 kHz block, and 48 kHz blocks from KUV files or stored values. */
    static const juce::String defaultStudioId; // "Unknown"
};

namespace irblock
{
/** A zeroed block on the heap. */
template <typename Block>
std::unique_ptr<Block> makeBlock()
{
    return std::make_unique<Block>(); // value-initialised: all bytes zero
}

/** Writes the block checksum of a block whose header is its first headerLength bytes. */
template <typename Block>
void finishBlock (Block& block, size_t headerLength) noexcept
{
    auto* bytes = reinterpret_cast<std::uint8_t*> (&block);
    writeBlockChecksum (bytes, headerLength, bytes + headerLength, sizeof (Block) - headerLength);
}

/** Sets out to exactly the block's bytes. */
template <typename Block>
void copyBlockTo (const Block& block, juce::MemoryBlock& out)
{
    out.replaceAll (&block, sizeof (Block));
}
} // namespace irblock
} // namespace ecosystem
