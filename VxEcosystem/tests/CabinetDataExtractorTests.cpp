/*
 * Checks that an extractor cuts one microphone and position out of a whole cabinet block and
 * writes it as a 96 kHz or a 48 kHz preview block. The fixture registers a counting microphone
 * library as a service, then fills a cabinet with a known header and pseudo-random segments. Each
 * test builds an extractor on that block, sometimes after changing bytes, and compares what comes
 * out with values worked out here. The 96 kHz path is expected to copy segments and renew their
 * checksums, the 48 kHz path to resample and normalise one segment per group.
 */
#include "CatalogueFixtures.h"
#include "IRTestHelpers.h"

#include <VxEcosystem/CabinetDataExtractor.h>

#include <VxAudio/Resampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using ecosystem::CabinetDataExtractor;
using ecosystem::Microphone;

// The cabinet data and the expected previews are laid out here by byte offset, from the block
// formats, not through the library's structures.
namespace
{
// The sizes depend on each other. A segment is 1992 samples of 3 bytes plus a 4-byte checksum,
// 5980 bytes, and 8 slots x 2 positions x 4 groups x 3 segments behind the 216-byte header make
// 1148376. A 96 kHz preview keeps one position: 216 + 12 x 5980 = 71976. A 48 kHz one keeps 996
// samples per group, 2992 bytes with the checksum: 216 + 4 x 2992 = 12184.
constexpr size_t headerSize = 216;
constexpr size_t cabinetSize = 1148376;
constexpr size_t segmentBytes = 5980;
constexpr size_t segmentSamples = 1992;
constexpr size_t preview48Size = 12184;
constexpr size_t preview96Size = 71976;
constexpr size_t chunk48Bytes = 2992;

// The strides nest: three segments make a group of 17940 bytes, four groups a position of 71760,
// two positions a microphone slot of 143520. Segment (3, 1, 2, 1) starts at 216 + 430560 + 71760 +
// 35880 + 5980 = 544396. Nothing is range-checked, so callers keep to m < 8, p < 2, g < 4 and s <
// 3.
size_t segmentOffset (int m, int p, int g, int s)
{
    return headerSize + (size_t) m * 143520 + (size_t) p * 71760 + (size_t) g * 17940 + (size_t) s * 5980;
}

/** Counts the alias look-ups that reach the microphone library. */
struct CountingMicrophoneLibrary : ecosystem::DefaultMicrophoneLibrary
{
    const Microphone* getMicrophoneWithAlias (const juce::String& alias) const override
    {
        ++lookUps;
        return DefaultMicrophoneLibrary::getMicrophoneWithAlias (alias);
    }

    // Mutable because the counted look-up is const. The fixture's microphone() helper goes through
    // the same override, so its calls count too.
    mutable int lookUps = 0;
};

class CabinetPreview : public ::testing::Test
{
protected:
    CabinetPreview()
    {
        microphones.addMicrophone (ecosystem::EntryId (0), "Dynamic 57", "SM57", ecosystem::MicrophoneType::Dynamic, { "D57" });
        microphones.addMicrophone (ecosystem::EntryId (1), "Ribbon 121", "R121", ecosystem::MicrophoneType::Ribbon, {});
        microphones.addMicrophone (ecosystem::EntryId (2), "Condenser 87", "U87", ecosystem::MicrophoneType::Condenser, {});
        auto& locator = common::ServiceLocator::instance();
        locator.pushScope();
        locator.registerServiceInstance<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary", &microphones, false);

        // The zero fill matters: alias slots 2 and 4 are not written below and so stay empty, as
        // do the header checksum bytes 213 to 215.
        data.setSize (cabinetSize, true);
        auto* bytes = mutableBytes();
        bytes[0] = 0xA5;
        bytes[1] = 0x5A;
        setName ("Greenhill 4x12");
        bytes[64] = 0; // conversion flag as stored
        for (size_t i = 65; i < 83; ++i)
            bytes[i] = (std::uint8_t) (i * 7);
        setAlias (0, "NOPE");         // not in the library
        setAlias (1, "  R121 ");      // trimmed before the look-up
        setAlias (3, "SM57");
        setAlias (5, "D57");          // the same microphone as slot 3
        setAlias (6, "U87");
        setAlias (7, "ABCDEFGHIJKL"); // twelve characters, no terminator
        // The alias slots end at 83 + 8 x 12 = 179. The byte there becomes 537 mod 256 = 25, not
        // zero, so a read of slot 7 that ran past its twelve characters would pick up something
        // extra.
        for (size_t i = 179; i < 213; ++i)
            bytes[i] = (std::uint8_t) (i * 3);

        // Every segment gets its own pseudo-random samples and a stored checksum that is wrong.
        std::uint32_t seed = 12345;
        // The fixed seed gives the same cabinet on each run. The unsigned arithmetic wraps at 32
        // bits, and the top byte of each step is stored.
        for (size_t i = headerSize; i < cabinetSize; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = (std::uint8_t) (seed >> 24);
        }
    }

    // The destructor body runs before the members are destroyed, so the service is gone before the
    // library it points to.
    ~CabinetPreview() override { common::ServiceLocator::instance().popScope(); }

    std::uint8_t* mutableBytes() { return static_cast<std::uint8_t*> (data.getData()); }

    void setName (const char* name)
    {
        // Clearing the field first removes a longer name set earlier, as happens when one test
        // tries several in turn. A name has to fit in 62 bytes, or the copy would reach the
        // conversion flag at byte 64.
        std::memset (mutableBytes() + 2, 0, 62);
        std::memcpy (mutableBytes() + 2, name, std::strlen (name));
    }

    void setAlias (int slot, const char* alias)
    {
        auto* field = mutableBytes() + 83 + 12 * slot;
        std::memset (field, 0, 12);
        std::memcpy (field, alias, std::strlen (alias));
    }

    /** Segment (m, p, g, s) as amplitudes, as a stored 24-bit sample reads back. */
    std::vector<float> segmentAmplitudes (int m, int p, int g, int s) const
    {
        std::vector<float> samples (segmentSamples);
        // The divisor is the full-scale value that expectedChunk48 multiplies by again, so the two
        // have to stay equal.
        for (size_t i = 0; i < segmentSamples; ++i)
            samples[i] = (float) (irtest::storedAt (data, segmentOffset (m, p, g, s) + 3 * i) / 2147483632.0);
        return samples;
    }

    /** The 48 kHz chunk the conversion must give for a 96 kHz segment: resampled, then each
        sample scaled so that the peak of the first 996 is 0.99 of full scale. */
    static std::vector<std::uint8_t> expectedChunk48 (std::vector<float> samples)
    {
        audio::Resampler (96000, 48000, (int) segmentSamples, (int) segmentSamples).resample (samples);
        // The peak divides below and so must not be zero. The pseudo-random segments see to that;
        // silence has its own test.
        double peak = 0.0;
        for (size_t i = 0; i < 996; ++i)
            peak = std::max (peak, (double) std::abs (samples[i]));
        std::vector<std::uint8_t> bytes;
        for (size_t i = 0; i < 996; ++i)
        {
            // The cast through a signed integer keeps the two's complement bits of negative
            // samples. The lowest byte is dropped and the other three are stored low byte first: a
            // sample at the peak gives 2126008795, 0x7EB851DB, stored as 51 B8 7E.
            const auto v = (std::uint32_t) (std::int32_t) std::trunc (samples[i] * 2147483632.0 / peak * 0.99);
            bytes.insert (bytes.end(), { (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) });
        }
        const auto checksum = irtest::chunkChecksum (bytes.data(), bytes.size());
        bytes.insert (bytes.end(), checksum.begin(), checksum.end());
        return bytes;
    }

    /** The header a preview must carry: the stored one with the conversion flag set, the name
        corrected when asked, and the checksum bytes still to come. */
    std::vector<std::uint8_t> expectedHeaderStart (const char* correctedName = nullptr) const
    {
        auto header = irtest::bytesAt (data, 0, headerSize - 3);
        header[64] = 1;
        // The name is copied without a terminator, so the result is right only if the corrected
        // name is as long as the stored one.
        if (correctedName != nullptr)
            std::memcpy (header.data() + 2, correctedName, std::strlen (correctedName));
        return header;
    }

    // The checksum is recomputed from the block itself, so this shows only that it agrees with the
    // contents. The contents have to be compared separately.
    static void expectBlockChecksum (const juce::MemoryBlock& block)
    {
        EXPECT_EQ (irtest::bytesAt (block, headerSize - 3, 3), irtest::blockChecksum (irtest::bytesOf (block), headerSize, block.getSize()));
    }

    const Microphone* microphone (const char* alias) const { return microphones.getMicrophoneWithAlias (alias); }

    CountingMicrophoneLibrary microphones;
    juce::MemoryBlock data;
};
} // namespace

TEST_F (CabinetPreview, MicrophonesFollowTheAliasSlotsAndAreAskedForOnce)
{
    CabinetDataExtractor extractor (data);
    const std::vector<const Microphone*> expected { nullptr, microphone ("R121"), nullptr, microphone ("SM57"),
                                                    nullptr, microphone ("SM57"), microphone ("U87"), nullptr };
    // Building the expected list made look-ups of its own, so the count starts again here.
    microphones.lookUps = 0;
    EXPECT_EQ (extractor.getMicrophones(), expected);
    EXPECT_EQ (extractor.getMicrophones(), expected);
    // Eight look-ups for two calls, as many as there are slots: the second call has to answer from
    // what the first one found.
    EXPECT_EQ (microphones.lookUps, 8);
}

TEST_F (CabinetPreview, The96kPreviewCopiesEverySegmentOfTheFirstSlotOfTheMicrophone)
{
    juce::MemoryBlock out;
    CabinetDataExtractor (data).extractPreviewVxCab96K (out, microphone ("SM57"), 1);
    ASSERT_EQ (out.getSize(), preview96Size);

    EXPECT_EQ (irtest::bytesAt (out, 0, headerSize - 3), expectedHeaderStart());
    for (int g = 0; g < 4; ++g)
    {
        for (int s = 0; s < 3; ++s)
        {
            // Only the group and segment strides remain in a preview. Group 2, segment 1 is
            // expected at 216 + 35880 + 5980 = 42076, while the cabinet holds it at 544396.
            const size_t offset = headerSize + (size_t) g * 17940 + (size_t) s * segmentBytes;
            // Slot 3 wins over slot 5, which names the same microphone.
            const auto samples = irtest::bytesAt (data, segmentOffset (3, 1, g, s), 3 * segmentSamples);
            EXPECT_EQ (irtest::bytesAt (out, offset, 3 * segmentSamples), samples) << "group " << g << " segment " << s;
            // The stored checksum is wrong; the preview's is recomputed.
            EXPECT_EQ (irtest::bytesAt (out, offset + 3 * segmentSamples, 4), irtest::chunkChecksum (samples.data(), samples.size()));
        }
    }
    expectBlockChecksum (out);
}

TEST_F (CabinetPreview, The48kPreviewResamplesSegmentZeroOfEachGroup)
{
    juce::MemoryBlock out;
    CabinetDataExtractor (data).extractPreviewVxCab48K (out, microphone ("R121"), 0);
    ASSERT_EQ (out.getSize(), preview48Size);

    EXPECT_EQ (irtest::bytesAt (out, 0, headerSize - 3), expectedHeaderStart());
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ (irtest::bytesAt (out, headerSize + (size_t) g * chunk48Bytes, chunk48Bytes), expectedChunk48 (segmentAmplitudes (1, 0, g, 0)))
            << "group " << g;
    expectBlockChecksum (out);
}

TEST_F (CabinetPreview, OnlySegmentZeroReachesThe48kPreview)
{
    const auto* mic = microphone ("U87");
    juce::MemoryBlock before48, before96, after48, after96;
    CabinetDataExtractor (data).extractPreviewVxCab48K (before48, mic, 1);
    CabinetDataExtractor (data).extractPreviewVxCab96K (before96, mic, 1);

    // Offset 30 is the low byte of sample 10. A new extractor is built after the change, so the
    // test does not depend on whether an existing one would notice it.
    for (int s : { 1, 2 })
        mutableBytes()[segmentOffset (6, 1, 2, s) + 30] ^= 0x40;
    CabinetDataExtractor (data).extractPreviewVxCab48K (after48, mic, 1);
    CabinetDataExtractor (data).extractPreviewVxCab96K (after96, mic, 1);
    EXPECT_EQ (before48, after48);
    EXPECT_NE (before96, after96);

    // Segments 1 and 2 are still altered, but the comparison above showed that they leave the 48
    // kHz preview as it was, so a difference now comes from segment 0.
    mutableBytes()[segmentOffset (6, 1, 2, 0) + 30] ^= 0x40;
    CabinetDataExtractor (data).extractPreviewVxCab48K (after48, mic, 1);
    EXPECT_NE (before48, after48);
}

TEST_F (CabinetPreview, OnlyTheExactOldMakerNameIsCorrected)
{
    struct Case { const char* stored; const char* expected; };
    // The second and third names differ from the first by the case of one letter and by added
    // text, so a comparison that ignored case or looked at the beginning only would be caught.
    for (const auto& c : { Case { "Tarnbeck", "TarnBeck" }, Case { "tarnbeck", "tarnbeck" }, Case { "Tarnbeck 2x12", "Tarnbeck 2x12" } })
    {
        setName (c.stored);
        CabinetDataExtractor extractor (data);
        juce::MemoryBlock out48, out96;
        extractor.extractPreviewVxCab48K (out48, microphone ("SM57"), 0);
        extractor.extractPreviewVxCab96K (out96, microphone ("SM57"), 0);
        for (const auto* out : { &out48, &out96 })
        {
            EXPECT_EQ (irtest::bytesAt (*out, 0, headerSize - 3), expectedHeaderStart (c.expected)) << c.stored;
            expectBlockChecksum (*out);
        }
        // The cabinet's own data keeps its name.
        EXPECT_EQ (std::memcmp (irtest::bytesOf (data) + 2, c.stored, std::strlen (c.stored)), 0);
    }
}

TEST_F (CabinetPreview, EachSegmentIsNormalisedOnItsOwnAndSilenceStaysSilent)
{
    ecosystem::Int24TemporalTrs96 in {};
    ecosystem::Int24TemporalTrs48 out {};
    const CabinetDataExtractor extractor (data);

    // A small positive pulse: its resampled peak is written at 0.99 of full scale.
    const std::int32_t pulse = 0x00100000;
    const std::uint32_t v = (std::uint32_t) pulse;
    // The pulse is stored as 00 10 00, low byte first, at byte 1800, the place of sample 600.
    for (int k = 0; k < 3; ++k)
        in.samples[3 * 600 + k] = (std::uint8_t) (v >> (8 * (k + 1)));
    extractor.getResampleData (in, out);

    std::int32_t largest = 0;
    for (int i = 0; i < 996; ++i)
    {
        const auto* p = out.samples + 3 * i;
        const auto stored = (std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24);
        largest = std::max (largest, stored);
    }
    // The product truncates to 2126008795. Clearing the low byte, which a 24-bit sample does not
    // hold, leaves 2126008576.
    const auto fullScale099 = (std::int32_t) std::trunc (2147483632.0 * 0.99);
    EXPECT_EQ (largest, fullScale099 & ~0xFF);
    // The chunk checksum is the caller's.
    EXPECT_EQ (irtest::bytesAt (juce::MemoryBlock (out.checksum, 4), 0, 4), (std::vector<std::uint8_t> { 0, 0, 0, 0 }));

    ecosystem::Int24TemporalTrs96 silent {};
    // The non-zero fill makes sure that the zeros checked below were written by the conversion. A
    // silent segment has a peak of zero, which cannot be scaled up to 0.99.
    std::memset (out.samples, 0x55, sizeof (out.samples));
    extractor.getResampleData (silent, out);
    for (auto b : out.samples)
        ASSERT_EQ (b, 0);
}

TEST_F (CabinetPreview, ShortDataReadsAsZerosBehindAFreshHeader)
{
    // Alias slot 1 takes bytes 95 to 106, so R121 can still be read after the cut and the request
    // is still accepted. All segments lie beyond it.
    data.setSize (110); // the header's first bytes, up to the second alias slot
    juce::MemoryBlock out;
    CabinetDataExtractor (data).extractPreviewVxCab96K (out, microphone ("R121"), 0);
    ASSERT_EQ (out.getSize(), preview96Size);

    auto header = irtest::bytesAt (data, 0, 110);
    header[64] = 1;
    header.resize (headerSize - 3, 0);
    // Byte 179, the first one behind the alias slots, is expected as 0x30 although the data ends
    // at 110. The other header bytes from 110 up to the checksum are expected as zero.
    header[179] = 0x30;
    EXPECT_EQ (irtest::bytesAt (out, 0, headerSize - 3), header);
    // Zero samples have a zero chunk checksum.
    const std::vector<std::uint8_t> zeros (preview96Size - headerSize, 0);
    EXPECT_EQ (irtest::bytesAt (out, headerSize, preview96Size - headerSize), zeros);
    expectBlockChecksum (out);

    CabinetDataExtractor (data).extractPreviewVxCab48K (out, microphone ("R121"), 0);
    ASSERT_EQ (out.getSize(), preview48Size);
    EXPECT_EQ (irtest::bytesAt (out, headerSize, preview48Size - headerSize), std::vector<std::uint8_t> (preview48Size - headerSize, 0));
}

TEST_F (CabinetPreview, AMicrophoneOrPositionOutsideTheCabinetGivesNothingAndALogLine)
{
    // This microphone has the same alias as one in the cabinet but is another object, so the
    // extractor has to match by object and not by alias.
    ecosystem::DefaultMicrophoneLibrary other;
    other.addMicrophone (ecosystem::EntryId (9), "Elsewhere", "SM57", ecosystem::MicrophoneType::Dynamic, {});

    struct Case { const Microphone* microphone; int position; };
    for (const auto& c : { Case { nullptr, 0 }, Case { other.getMicrophoneWithAlias ("SM57"), 0 },
                           Case { microphone ("SM57"), 2 }, Case { microphone ("SM57"), -1 } })
    {
        catalogue_test::LogRecorder log;
        // Both blocks start with one byte in them, so finding them empty shows that a refused
        // extraction clears its output.
        juce::MemoryBlock out48 ("x", 1), out96 ("x", 1);
        CabinetDataExtractor extractor (data);
        extractor.extractPreviewVxCab48K (out48, c.microphone, c.position);
        extractor.extractPreviewVxCab96K (out96, c.microphone, c.position);
        EXPECT_TRUE (out48.isEmpty()) << "position " << c.position;
        EXPECT_TRUE (out96.isEmpty()) << "position " << c.position;
        EXPECT_EQ (log.count (common::Logger::Error), 2);
    }
}
