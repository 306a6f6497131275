/*
 * Pins the binary formats of impulse-response blocks: sample encoding, checksums, structure
 * layouts and text fields. Expected checksums come from the closed formulas in the irtest helpers,
 * or are worked out by hand, so an error in the library's routines is not repeated in the
 * expectation. Blocks are made, prepared, filled and then finished, in that order, because the
 * block checksum depends on the header and on everything behind it. Layouts are compared as raw
 * bytes, sizes and offsets, since a moved field would change the stored format.
 */
#include <VxEcosystem/DeviceIRBlocks.h>

#include "IRTestHelpers.h"

#include <gtest/gtest.h>

using namespace ecosystem;

TEST (IRBlockSamples, AreTheThreeHighBytesOfTheFullScaleValue)
{
    struct Case { double x; double peak; std::vector<std::uint8_t> bytes; };
    for (const auto& c : { Case { 1.0, 1.0, { 0xFF, 0xFF, 0x7F } },      // 0x7FFFFFF0
                           Case { -1.0, 1.0, { 0x00, 0x00, 0x80 } },     // 0x80000010
                           Case { 0.5, 1.0, { 0xFF, 0xFF, 0x3F } },      // 0x3FFFFFF8
                           Case { 0.25, 0.5, { 0xFF, 0xFF, 0x3F } },
                           Case { 0.0, 1.0, { 0, 0, 0 } },
                           Case { 0.3, 0.0, { 0, 0, 0 } },               // silence, no division by zero
                           Case { std::nan (""), 1.0, { 0, 0, 0 } } })
    {
        std::uint8_t stored[3];
        // The value is scaled so that the peak reaches 0x7FFFFFF0; then the lowest byte is dropped
        // and the rest stored low byte first. For 0.25 against a peak of 0.5 that is 0x3FFFFFF8,
        // stored as FF FF 3F. A zero peak and a NaN sample both give silence.
        irblock::writeSample (stored, irblock::toFullScale (c.x, c.peak));
        EXPECT_EQ (std::vector<std::uint8_t> (stored, stored + 3), c.bytes) << c.x << " / " << c.peak;
    }

    const std::uint8_t back[3] = { 0xFF, 0xFF, 0x7F };
    // The dropped low byte reads back as zero, which costs about 1.1e-7 of full scale and explains
    // the tolerance below.
    EXPECT_EQ (irblock::readSample (back), 0x7FFFFF00);
    EXPECT_NEAR (irblock::readAmplitude (back), 1.0, 1e-6);
}

TEST (IRBlockChecksums, ChunkChecksumFollowsItsClosedForm)
{
    std::vector<std::uint8_t> zeros (2988, 0);
    std::vector<std::uint8_t> ramp (5976);
    // Each run of 256 bytes holds every value once and sums to 32640. The 23 full runs alone reach
    // 750720, so the 16-bit sums have to wrap.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (std::uint8_t) (i * 7 + 3);
    std::vector<std::uint8_t> small { 1, 2, 3 };

    for (const auto* bytes : { &zeros, &ramp, &small })
    {
        std::uint8_t checksum[4];
        irblock::computeChunkChecksum (bytes->data(), bytes->size(), checksum);
        EXPECT_EQ (std::vector<std::uint8_t> (checksum, checksum + 4), irtest::chunkChecksum (bytes->data(), bytes->size()));
    }
    std::uint8_t checksum[4];
    irblock::computeChunkChecksum (small.data(), small.size(), checksum);
    // Worked by hand: the plain sum is 1 + 2 + 3 = 6 and the weighted sum 3·1 + 2·2 + 1·3 = 10,
    // each stored as 16 bits with the high byte first.
    EXPECT_EQ (std::vector<std::uint8_t> (checksum, checksum + 4), (std::vector<std::uint8_t> { 0, 6, 0, 10 }));
}

TEST (IRBlockChecksums, BlockChecksumCoversEveryByteAfterTheHeader)
{
    auto block = irblock::makeBlock<structWave48K_V3_20ms>();
    structWave48K_V3_20ms::prepare (*block);
    auto* bytes = reinterpret_cast<std::uint8_t*> (block.get());
    // The fill runs to the very end and so also covers the place of the chunk checksum; to the
    // block checksum those are ordinary bytes.
    for (size_t i = 96; i < sizeof (*block); ++i)
        bytes[i] = (std::uint8_t) (i * 13);
    irblock::finishBlock (*block, 96);

    EXPECT_EQ (sizeof (*block) - 96, 2692u); // 2688 sample bytes and the chunk checksum
    const auto expected = irtest::blockChecksum (bytes, 96, sizeof (*block));
    // Bytes 93 and 94 hold the plain and the weighted sum, and byte 95 the header sum, which
    // includes those two.
    EXPECT_EQ (std::vector<std::uint8_t> (bytes + 93, bytes + 96), expected);

    for (size_t changed : { (size_t) 96, (size_t) 1500, sizeof (*block) - 1 })
    {
        const std::uint8_t t1 = bytes[93];
        // Flipping the lowest bit moves the plain sum by exactly one, so byte 93 must differ
        // wherever the change lies: first, middle or last byte.
        bytes[changed] ^= 0x01;
        irblock::finishBlock (*block, 96);
        EXPECT_NE (bytes[93], t1) << "byte " << changed;
        // Restoring the byte and finishing again gives the next round the same starting block.
        bytes[changed] ^= 0x01;
        irblock::finishBlock (*block, 96);
    }

    // The header sum follows t1 and t2 even when the other header bytes stay equal.
    const std::uint8_t sum = bytes[95];
    // Byte 200 goes from 40 to 41. The plain sum grows by 1 and the weighted one by 2692 − 104 =
    // 2588, which is 28 modulo 256, so the header sum moves by 29. A position where that shift is
    // a multiple of 256 would prove nothing.
    bytes[200] = (std::uint8_t) (bytes[200] + 1);
    irblock::finishBlock (*block, 96);
    EXPECT_NE (bytes[95], sum);
    EXPECT_EQ (std::vector<std::uint8_t> (bytes + 93, bytes + 96), irtest::blockChecksum (bytes, 96, sizeof (*block)));
}

TEST (IRBlockLayouts, HaveTheirSizesAndFixedHeaderBytes)
{
    // A lengthCode of -1 marks a layout without a length code, whose byte 92 must then be zero
    // like the rest.
    struct Kind { size_t size; size_t headerLength; std::uint8_t version; int lengthCode; std::function<std::vector<std::uint8_t>()> make; };
    auto v3 = [] (auto block) {
        using T = typename decltype (block)::element_type;
        T::prepare (*block);
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (block.get());
        return std::vector<std::uint8_t> (bytes, bytes + sizeof (T));
    };
    const std::vector<Kind> kinds {
        { 2788, 96, 3, 1, [&] { return v3 (irblock::makeBlock<structWave48K_V3_20ms>()); } },
        { 5476, 96, 3, 2, [&] { return v3 (irblock::makeBlock<structWave48K_V3_40ms>()); } },
        { 16228, 96, 3, 6, [&] { return v3 (irblock::makeBlock<structWave48K_V3_100ms>()); } },
        { 29668, 96, 3, 11, [&] { return v3 (irblock::makeBlock<structWave48K_V3_200ms>()); } },
        { 16235, 95, 2, -1, [&] { return v3 (irblock::makeBlock<structWave96K>()); } },
    };
    for (const auto& kind : kinds)
    {
        const auto bytes = kind.make();
        ASSERT_EQ (bytes.size(), kind.size);
        EXPECT_EQ (bytes[0], kind.version);
        EXPECT_EQ (bytes[1], kind.headerLength);
        if (kind.lengthCode >= 0)
        {
            EXPECT_EQ (bytes[92], kind.lengthCode) << kind.size;
        }
        // Every other byte starts zero.
        for (size_t i = 2; i < bytes.size(); ++i)
        {
            if (! (kind.lengthCode >= 0 && i == 92))
            {
                // ASSERT stops at the first wrong byte, where EXPECT could report thousands.
                ASSERT_EQ (bytes[i], 0) << "kind of " << kind.size << " bytes, byte " << i;
            }
        }
    }

    EXPECT_EQ (sizeof (structCab96K), 1148376u);
    EXPECT_EQ (sizeof (structCab48K), 191704u);
    EXPECT_EQ (sizeof (structPreviewCab48K), 12184u);
    EXPECT_EQ (sizeof (structPreviewCab96K), 71976u);
    // Each of these four offsets raises a single index by one, which pins the stride of that
    // dimension: 143520 = 2 · 71760, 71760 = 4 · 17940 and 17940 = 3 · 5980. Swapped dimensions
    // would keep the total size but fail here.
    EXPECT_EQ (offsetof (structCab96K, segments[1][0][0][0]), 216u + 143520u);
    EXPECT_EQ (offsetof (structCab96K, segments[0][1][0][0]), 216u + 71760u);
    EXPECT_EQ (offsetof (structCab96K, segments[0][0][1][0]), 216u + 17940u);
    EXPECT_EQ (offsetof (structCab96K, segments[0][0][0][1]), 216u + 5980u);
    EXPECT_EQ (offsetof (structCab48K, chunks[1][0][0]), 216u + 23936u);
    EXPECT_EQ (offsetof (structCab48K, chunks[0][1][2]), 216u + 6u * 2992u);
    EXPECT_EQ (offsetof (structPreviewCab48K, groups[3]), 9192u);
    EXPECT_EQ (offsetof (structPreviewCab96K, segments[2][1]), 216u + 2u * 17940u + 5980u);
}

TEST (IRBlockLayouts, AFreshCabinetHeaderHoldsTwoDigitZeros)
{
    const auto header = structCabHeader::fresh();
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&header);
    // 0x30 is the character '0', not the value zero.
    for (size_t i = 0; i < sizeof (header); ++i)
        EXPECT_EQ (bytes[i], i == 83 || i == 179 ? 0x30 : 0) << "byte " << i;
}

TEST (IRBlockText, FieldsAreCutOrZeroPadded)
{
    struct Case { juce::String text; size_t width; std::vector<std::uint8_t> expected; };
    const juce::String sixty = juce::String::repeatedString ("abcdefghij", 6);
    // Sixty characters are cut to 58 with no room for a terminator, so readers must rely on the
    // width. Accented letters take one Latin-1 byte each: the five UTF-8 bytes of the last case
    // become C9, 74, E9 and one zero of padding.
    for (const auto& c : { Case { sixty, 58, irtest::textField (sixty.substring (0, 58).toStdString(), 58) },
                           Case { "0123456789", 58, irtest::textField ("0123456789", 58) },
                           Case { DravonUserIRHelper::wavStudioId, 32, irtest::textField ("Generic wave file", 32) },
                           Case { DravonUserIRHelper::defaultStudioId, 32, irtest::textField ("Unknown", 32) },
                           Case { juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9"), 4, { 0xC9, 't', 0xE9, 0 } } })
    {
        // The 0xAA fill exposes padding that is assumed to be zero instead of written.
        std::vector<std::uint8_t> field (c.width, 0xAA);
        irblock::writeTextField (field.data(), field.size(), c.text);
        EXPECT_EQ (field, c.expected) << c.text;
    }
}
