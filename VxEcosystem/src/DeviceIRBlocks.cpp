/*
 * Scales samples to 32-bit integers, packs them into three bytes, computes checksums over chunks
 * and headers, and fills fixed-width text fields. The checksums work on finished bytes, so samples
 * and header fields have to be written first. fresh and prepare give callers zeroed structures
 * with a few fields preset.
 */
#include <VxEcosystem/DeviceIRBlocks.h>

#include <cmath>
#include <limits>

namespace ecosystem
{
const juce::String DravonUserIRHelper::wavStudioId ("Generic wave file");
const juce::String DravonUserIRHelper::defaultStudioId ("Unknown");

namespace irblock
{
std::int32_t toFullScale (double x, double peak)
{
    // Written as a negation so that a NaN peak is caught along with zero and negative ones.
    if (! (peak > 0.0))
        return 0;
    const double scaled = x * fullScale / peak;
    if (! std::isfinite (scaled))
        return 0;
    // |x| never exceeds the peak it was measured against; the clamp only keeps a caller's
    // larger value from overflowing.
    constexpr double lowest = (double) std::numeric_limits<std::int32_t>::min();
    constexpr double highest = (double) std::numeric_limits<std::int32_t>::max();
    return (std::int32_t) std::trunc (juce::jlimit (lowest, highest, scaled));
}

void writeSample (std::uint8_t* p, std::int32_t value) noexcept
{
    // The lowest eight bits are dropped and the rest goes out low byte first: 0x12345678 becomes
    // 56 34 12, which readSample turns back into 0x12345600, sign kept.
    const auto bits = (std::uint32_t) value;
    p[0] = (std::uint8_t) ((bits >> 8) & 0xFF);
    p[1] = (std::uint8_t) ((bits >> 16) & 0xFF);
    p[2] = (std::uint8_t) ((bits >> 24) & 0xFF);
}

std::int32_t readSample (const std::uint8_t* p) noexcept
{
    return (std::int32_t) (((std::uint32_t) p[0] << 8) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 24));
}

double readAmplitude (const std::uint8_t* p) noexcept
{
    return readSample (p) / fullScale;
}

void computeChunkChecksum (const std::uint8_t* samples, size_t length, std::uint8_t* checksum) noexcept
{
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // The second sum adds up the running first one, so it depends on order: samples 1, 2 give
        // 3 and 4, while 2, 1 give 3 and 5.
        s1 = (s1 + samples[i]) & 0xFFFF;
        s2 = (s2 + s1) & 0xFFFF;
    }
    checksum[0] = (std::uint8_t) (s1 >> 8);
    checksum[1] = (std::uint8_t) (s1 & 0xFF);
    checksum[2] = (std::uint8_t) (s2 >> 8);
    checksum[3] = (std::uint8_t) (s2 & 0xFF);
}

void writeBlockChecksum (std::uint8_t* header, size_t headerLength, const std::uint8_t* body, size_t bodyLength) noexcept
{
    std::uint8_t t1 = 0;
    std::uint8_t t2 = 0;
    for (size_t i = 0; i < bodyLength; ++i)
    {
        t1 = (std::uint8_t) (t1 + body[i]);
        t2 = (std::uint8_t) (t2 + t1);
    }
    header[headerLength - 3] = t1;
    header[headerLength - 2] = t2;

    // This sum covers the two body sums just stored, so it comes last, once the other header
    // fields have their final values.
    std::uint8_t sum = 0;
    for (size_t i = 0; i < headerLength - 1; ++i)
        sum = (std::uint8_t) (sum + header[i]);
    header[headerLength - 1] = sum;
}

// Shorter text is padded with zeros; text that fills the field gets no terminator.
void writeTextField (std::uint8_t* field, size_t width, const juce::String& text)
{
    auto characters = text.getCharPointer();
    for (size_t i = 0; i < width; ++i)
        field[i] = characters.isEmpty() ? 0 : (std::uint8_t) ((juce::uint32) characters.getAndAdvance() & 0xFF);
}
} // namespace irblock

structCabHeader structCabHeader::fresh() noexcept
{
    structCabHeader header;
    std::memset (&header, 0, sizeof (header));
    header.aliases[0][0] = '0';
    header.unused2[0] = '0';
    return header;
}

void structWave96K::prepare (structWave96K& block) noexcept
{
    std::memset (&block, 0, sizeof (block));
    block.formatVersion = version;
    block.headerLength = 95;
}
} // namespace ecosystem
