/*
 * Checks the conversion of impulse responses, read from WAV files or given as float lists, into
 * binary blocks for 48 kHz and 96 kHz. Synthetic responses with a known onset go through
 * UserIRDataExtractor, and the resulting bytes are compared with expectations computed by the
 * irtest helpers: header fields, sample placement, scaling to the peak and checksums. The
 * extractor first reads a limited duration, then aligns or resamples it, and fills the caller's
 * block only on success. Further tests cover the offset search, short names and the refusal of
 * sample rates outside the supported range.
 */
#include <VxEcosystem/UserIRDataExtractor.h>

#include <VxAudio/Resampler.h>

#include "IRTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using ecosystem::UserIRDataExtractor;
using namespace ecosystem;

namespace
{
/** A decaying response whose first sample reaching a tenth of the peak is `onset`. */
std::vector<float> response (int length, int onset, float peak = 0.8f)
{
    // With the default peak of 0.8 the lead-in alternates between +0.04 and -0.04, half of the
    // 0.08 that counts as the onset.
    std::vector<float> samples ((size_t) length, 0.0f);
    for (int i = 0; i < onset; ++i)
        samples[(size_t) i] = peak * 0.05f * (i % 2 == 0 ? 1.0f : -1.0f); // below the threshold
    // At i == onset both the exponential and the cosine are 1, so this sample is exactly the peak
    // and the onset is sharp.
    for (int i = onset; i < length; ++i)
        samples[(size_t) i] = peak * std::exp (-(i - onset) / 150.0f) * std::cos ((float) (i - onset) * 0.3f);
    return samples;
}

// Uses magnitudes, so a negative sample can be the peak; an empty list gives 0.
float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// Expects the layout header, three bytes per sample, four bytes of chunk checksum. The block
// checksum fills the last three bytes of the header, for example bytes 93 to 95 when the header is
// 96 long.
void expectChecksums (const juce::MemoryBlock& block, size_t headerLength, size_t sampleCount)
{
    const auto* bytes = irtest::bytesOf (block);
    EXPECT_EQ (irtest::bytesAt (block, headerLength + 3 * sampleCount, 4), irtest::chunkChecksum (bytes + headerLength, 3 * sampleCount));
    EXPECT_EQ (irtest::bytesAt (block, headerLength - 3, 3), irtest::blockChecksum (bytes, headerLength, block.getSize()));
}

/** Sample i of a version-3 block against source sample j (or silence when j is outside). */
void expectPlacement (const juce::MemoryBlock& block, int n, const std::vector<float>& source, int sourceCount,
                      int firstBlockIndex, int firstSource, double peak)
{
    // With firstBlockIndex 10 and firstSource 0, block samples 0 to 9 are silent and sample 10 is
    // source sample 0. With 0 and 896 and a source of 1344, sample 447 is the last with sound,
    // because sample 448 would need source sample 1344.
    for (int i = 0; i < n; ++i)
    {
        const int j = i - firstBlockIndex + firstSource;
        // The first test also keeps j from being used as a negative index while the block is still
        // in its leading silence.
        const double x = i >= firstBlockIndex && j < sourceCount ? source[(size_t) j] : 0.0;
        // Stops at the first wrong sample, as one misplacement would otherwise report hundreds of
        // them. The offset 96 ties this helper to blocks with the 96-byte header.
        ASSERT_EQ (irtest::bytesAt (block, 96 + 3 * (size_t) i, 3), irtest::encoded (x, peak)) << "block sample " << i;
    }
}

class UserIRConversion : public ::testing::Test
{
protected:
    juce::File wav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
    {
        return irtest::writeWav (folder.getChildFile (name), channels, rate);
    }

    // Holds the WAV files of one test; the fixture is built anew for each test, so file names may
    // repeat between tests.
    testsupport::TempFolder folder;
    // Stays empty, which the extractor takes as "no reference response".
    juce::MemoryBlock noReference;
};
} // namespace

TEST_F (UserIRConversion, MonoFileOf1000SamplesGivesTheGolden20msBlock)
{
    auto source = response (1000, 0);
    // Larger in magnitude than the 0.8 at the start, so the scaling must use 0.95 and must look at
    // absolute values.
    source[700] = -0.95f; // the peak lies beyond the block's 896 samples
    auto reader = irtest::openReader (wav ("mono.wav", { source }, 48000));
    ASSERT_NE (reader, nullptr);

    UserIRDataExtractor extractor ("My Cab");
    juce::MemoryBlock out;
    ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (*reader, noReference, out, UserIRDataExtractor::Original));
    // The extractor asks for 0.028 s, which is 1344 samples at 48 kHz or one and a half times the
    // block's 896; a shorter file simply yields what it has.
    EXPECT_EQ (extractor.getSampleCount(), 1000); // 1344 asked for

    // 96 header bytes, 3 x 896 sample bytes and 4 checksum bytes.
    ASSERT_EQ (out.getSize(), 2788u);
    // The second byte is the header's length, the offset at which the samples begin.
    EXPECT_EQ (irtest::bytesAt (out, 0, 2), (std::vector<std::uint8_t> { 3, 96 }));
    EXPECT_EQ (irtest::bytesAt (out, 2, 58), irtest::textField ("My Cab", 58));
    EXPECT_EQ (irtest::bytesAt (out, 60, 32), irtest::textField ("Generic wave file", 32));
    EXPECT_EQ (irtest::bytesAt (out, 92, 1), std::vector<std::uint8_t> { 1 });
    // All 896 block samples come from the 1000 that were read, so no padding is expected here.
    expectPlacement (out, 896, source, 1000, 0, 0, peakOf (source)); // the float 0.95 of the file
    expectChecksums (out, 96, 896);
}

TEST_F (UserIRConversion, LatencyModesPlaceTheStartOfTheResponse)
{
    struct Case { const char* what; int onset; int mode; int firstBlockIndex; int firstSource; };
    // The modes are plain numbers so that 9, which is no known mode, can be passed too. An onset
    // of 300 is cut to a start of 255, one of 40 is used as it is, and the original mode starts at
    // 0 whatever the onset.
    for (const auto& c : { Case { "late onset, legacy offset limited", 300, 0, 0, 255 },
                           Case { "early onset, legacy offset", 40, 0, 0, 40 },
                           Case { "original", 300, 2, 0, 0 },
                           Case { "unknown mode acts as original", 40, 9, 0, 0 } })
    {
        const auto source = response (2000, c.onset);
        // Each round overwrites the same file; the reader is local to the loop body, so it has
        // closed the file before the next round writes it.
        auto reader = irtest::openReader (wav ("onset.wav", { source }, 48000));
        UserIRDataExtractor extractor ("x");
        juce::MemoryBlock out;
        ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (*reader, noReference, out,
                                                                             (UserIRDataExtractor::LatencyMode) c.mode));
        SCOPED_TRACE (c.what);
        // Only 1344 of the 2000 samples are read, so both the peak and the end of the source are
        // taken from that part.
        expectPlacement (out, 896, source, 1344, c.firstBlockIndex, c.firstSource, peakOf ({ source.begin(), source.begin() + 1344 }));
    }
}

TEST_F (UserIRConversion, MinPhaseAlignsToTheReferenceByCrossCorrelation)
{
    const auto source = response (1344, 0);
    // Packs the reference as raw 4-byte floats without any header, the form in which the extractor
    // takes it.
    auto referenceFrom = [] (const std::vector<float>& values) {
        juce::MemoryOutputStream out;
        for (float v : values)
            out.writeFloat (v); // little-endian
        return out.getMemoryBlock();
    };

    // The reference is the response delayed by 10: the block starts with 10 zeros.
    std::vector<float> delayed (300, 0.0f);
    // Ten zeros and then the first 290 source samples fill the 300 places. The best match is
    // therefore a shift of 10, which the block must reproduce as leading silence.
    std::copy (source.begin(), source.begin() + 290, delayed.begin() + 10);
    {
        UserIRDataExtractor extractor ("x");
        juce::MemoryBlock out;
        ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (source, 48000, referenceFrom (delayed), out,
                                                                             UserIRDataExtractor::MinPhase, "Studio"));
        expectPlacement (out, 896, source, 1344, 10, 0, peakOf (source));
        EXPECT_EQ (irtest::bytesAt (out, 60, 32), irtest::textField ("Studio", 32));
    }

    // The reference matches 1000 samples in: the start is limited to the block's length.
    const auto lateSource = response (1344, 1000);
    // Cut from the onset on, so the best match lies 1000 samples into the source, more than the
    // 896 the start may move.
    const std::vector<float> later (lateSource.begin() + 1000, lateSource.begin() + 1300);
    {
        UserIRDataExtractor extractor ("x");
        juce::MemoryBlock out;
        ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (lateSource, 48000, referenceFrom (later), out,
                                                                             UserIRDataExtractor::MinPhase, "Studio"));
        // The peak is that of the whole response, and the onset at 1000 ends up at block sample
        // 104.
        expectPlacement (out, 896, lateSource, 1344, 0, 896, peakOf (lateSource)); // 896..1343, then 448 zeros
    }

    // No reference: MinPhase acts as Original.
    {
        UserIRDataExtractor extractor ("x");
        juce::MemoryBlock out;
        ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (response (1344, 100), 48000, noReference, out,
                                                                             UserIRDataExtractor::MinPhase, "Studio"));
        // The helper has no random part, so the same arguments give the very samples that were
        // converted above.
        const auto shifted = response (1344, 100);
        expectPlacement (out, 896, shifted, 1344, 0, 0, peakOf (shifted));
    }
}

TEST_F (UserIRConversion, ForeignRatesAreReadForTheirDurationAndResampled)
{
    const auto source = response (4000, 0);
    auto reader = irtest::openReader (wav ("cd.wav", { source }, 44100));
    UserIRDataExtractor extractor ("x");
    juce::MemoryBlock out;
    ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (*reader, noReference, out, UserIRDataExtractor::Original));
    // The exact product is about 1234.8. Rounding up would read one sample more and change the
    // resampler's input.
    EXPECT_EQ (extractor.getSampleCount(), 1234); // trunc (44100 × 0.028f)

    std::vector<float> expected (source.begin(), source.begin() + 1234);
    // The expectation uses the same resampler with the same lengths, so this checks what is fed to
    // it and where its output lands, not its sound quality. The peak is taken after resampling,
    // because filtering can change it.
    audio::Resampler (44100, 48000, 1234, 1234).resample (expected);
    expectPlacement (out, 896, expected, 1234, 0, 0, peakOf (expected));
}

TEST_F (UserIRConversion, StereoFilesGiveTheirFirstChannelFrameByFrame)
{
    const auto left = response (1000, 0);
    // Constant and louder than the left channel, so mixing the channels or picking the wrong one
    // would show at once.
    std::vector<float> right (1000, 0.9f);
    auto reader = irtest::openReader (wav ("stereo.wav", { left, right }, 48000));
    UserIRDataExtractor extractor ("x");
    ASSERT_TRUE (extractor.readSamples (*reader, 0.028f));
    ASSERT_EQ (extractor.getSampleCount(), 1000); // every frame, not half of them
    // Exact equality holds because the file stores the samples as floats.
    for (int i = 0; i < 1000; i += 50)
        EXPECT_EQ (extractor.getSamples().getSample (0, i), left[(size_t) i]);
}

TEST_F (UserIRConversion, MemoryMappedReadersAreMappedFirst)
{
    const auto source = response (3000, 20);
    const auto file = wav ("mapped.wav", { source }, 48000);
    juce::WavAudioFormat format;
    // JUCE hands this reader out without any part of the file mapped, and the test does not map it
    // either. The extractor has to do so before it can read samples.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (format.createMemoryMappedReader (file));
    ASSERT_NE (reader, nullptr);
    UserIRDataExtractor extractor ("x");
    juce::MemoryBlock out;
    ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_40ms> (*reader, noReference, out, UserIRDataExtractor::Original));
    // One and a half times the 1792 samples of this block, or 0.056 s at 48 kHz.
    EXPECT_EQ (extractor.getSampleCount(), 2688);
    EXPECT_EQ (out.getSize(), 5476u);
    expectPlacement (out, 1792, source, 2688, 0, 0, peakOf ({ source.begin(), source.begin() + 2688 }));
}

TEST_F (UserIRConversion, EveryKindHasItsLengthCodeAndSize)
{
    // Longer than the 14784 samples the largest kind reads (9856 x 3 / 2), so no kind runs short.
    const auto source = response (20000, 0);
    struct Kind { size_t size; int code; int samples; std::function<bool (UserIRDataExtractor&, juce::MemoryBlock&)> make; };
    const juce::MemoryBlock none;
    // The size is 100 + 3 x samples, and the code is the number of 896-sample units: 5376 / 896 =
    // 6 and 9856 / 896 = 11. The "template" keyword is needed because the type of e is only known
    // when the lambda is called.
    const std::vector<Kind> kinds {
        { 2788, 1, 896, [&] (auto& e, auto& out) { return e.template extract48KDravonIRV2<structWave48K_V3_20ms> (source, 48000, none, out, UserIRDataExtractor::Original, "s"); } },
        { 5476, 2, 1792, [&] (auto& e, auto& out) { return e.template extract48KDravonIRV2<structWave48K_V3_40ms> (source, 48000, none, out, UserIRDataExtractor::Original, "s"); } },
        { 16228, 6, 5376, [&] (auto& e, auto& out) { return e.template extract48KDravonIRV2<structWave48K_V3_100ms> (source, 48000, none, out, UserIRDataExtractor::Original, "s"); } },
        { 29668, 11, 9856, [&] (auto& e, auto& out) { return e.template extract48KDravonIRV2<structWave48K_V3_200ms> (source, 48000, none, out, UserIRDataExtractor::Original, "s"); } },
    };
    for (const auto& kind : kinds)
    {
        UserIRDataExtractor extractor ("x");
        juce::MemoryBlock out;
        ASSERT_TRUE (kind.make (extractor, out));
        ASSERT_EQ (out.getSize(), kind.size);
        EXPECT_EQ (irtest::bytesAt (out, 92, 1), std::vector<std::uint8_t> { (std::uint8_t) kind.code });
        EXPECT_EQ (extractor.getSampleCount(), kind.samples * 3 / 2);
        expectChecksums (out, 96, (size_t) kind.samples);
    }
}

TEST_F (UserIRConversion, The96kBlockFromAFileIsTrimmedResampledAndRepeated)
{
    const auto source = response (5000, 120);
    auto reader = irtest::openReader (wav ("orvel.wav", { source }, 48000));
    UserIRDataExtractor extractor ("Orvel IR");
    juce::MemoryBlock out;
    ASSERT_TRUE (extractor.extract96KDravonIR (*reader, out));
    // A 95-byte header and three chunks of 5380 bytes, each with 1792 samples of three bytes and a
    // 4-byte checksum.
    ASSERT_EQ (out.getSize(), 16235u);
    EXPECT_EQ (irtest::bytesAt (out, 0, 2), (std::vector<std::uint8_t> { 2, 95 }));
    EXPECT_EQ (irtest::bytesAt (out, 2, 58), irtest::textField ("Orvel IR", 58));
    EXPECT_EQ (irtest::bytesAt (out, 60, 32), irtest::textField ("Unknown", 32));

    // 1344 samples read, trimmed at the onset (120), resampled to 96 kHz in place.
    std::vector<float> expected (source.begin() + 120, source.begin() + 1344);
    audio::Resampler (48000, 96000, (int) expected.size(), (int) expected.size()).resample (expected);
    const double peak = peakOf (expected);
    for (int chunk = 0; chunk < 3; ++chunk)
    {
        const size_t start = 95 + 5380 * (size_t) chunk;
        // All three chunks must equal the first, checksum included, so the loop below needs to
        // look at the samples of the first chunk only.
        EXPECT_EQ (irtest::bytesAt (out, start, 5380), irtest::bytesAt (out, 95, 5380)) << "chunk " << chunk;
        EXPECT_EQ (irtest::bytesAt (out, start + 5376, 4), irtest::chunkChecksum (irtest::bytesOf (out) + start, 5376));
    }
    for (int i = 0; i < 1792; i += 7)
    {
        // Positions beyond the end of the resampled response must hold silence.
        const double x = i < (int) expected.size() ? expected[(size_t) i] : 0.0;
        ASSERT_EQ (irtest::bytesAt (out, 95 + 3 * (size_t) i, 3), irtest::encoded (x, peak)) << i;
    }
    // Here the checksum sits at 92 to 94, the last three bytes of the shorter header.
    EXPECT_EQ (irtest::bytesAt (out, 92, 3), irtest::blockChecksum (irtest::bytesOf (out), 95, out.getSize()));
}

TEST_F (UserIRConversion, StoredValuesAreCopiedAsTheirLowThreeBytes)
{
    // Exactly as many values as the block holds, with the first and last ones set to reveal a
    // shift by one place.
    std::vector<int> values (896, 0);
    values[0] = -1;
    values[1] = 0x123456;
    values[895] = 0x7FFFFF;
    UserIRDataExtractor extractor ("Backup");
    juce::MemoryBlock out;
    extractor.extract48KDravonFromInt24Values<structWave48K_V3_20ms> (values, out);
    ASSERT_EQ (out.getSize(), 2788u);
    // The lowest byte comes first, and the values are not scaled to their peak: 0x123456 is stored
    // as 56 34 12.
    EXPECT_EQ (irtest::bytesAt (out, 96, 6), (std::vector<std::uint8_t> { 0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12 }));
    EXPECT_EQ (irtest::bytesAt (out, 96 + 3 * 895, 3), (std::vector<std::uint8_t> { 0xFF, 0xFF, 0x7F }));
    EXPECT_EQ (irtest::bytesAt (out, 60, 32), irtest::textField ("Unknown", 32));
    expectChecksums (out, 96, 896);
}

TEST_F (UserIRConversion, SilenceAndUnreadableInput)
{
    UserIRDataExtractor extractor ("quiet");
    juce::MemoryBlock out;
    // The peak of silence is 0, so scaling by it must not produce anything but zero bytes; a tenth
    // of it is 0 as well when the onset is searched.
    ASSERT_TRUE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (std::vector<float> (2000, 0.0f), 48000, noReference,
                                                                         out, UserIRDataExtractor::MinLatency, "s"));
    for (size_t i = 96; i < 96 + 3 * 896; ++i)
        ASSERT_EQ (irtest::bytesOf (out)[i], 0) << i;

    const auto quietFile = wav ("quiet.wav", { std::vector<float> (500, 0.0f) }, 48000);
    auto reader = irtest::openReader (quietFile);
    juce::MemoryBlock block96;
    ASSERT_TRUE (extractor.extract96KDravonIR (*reader, block96));
    // Covers the samples of the first chunk and stops before its checksum.
    for (size_t i = 95; i < 95 + 3 * 1792; ++i)
        ASSERT_EQ (irtest::bytesOf (block96)[i], 0) << i;

    // A reader that cannot give samples leaves the caller's block alone.
    juce::MemoryBlock untouched ("keep", 4);
    // A rate of 0 is refused, and the four bytes put into the block beforehand must still be
    // there.
    EXPECT_FALSE (extractor.extract48KDravonIRV2<structWave48K_V3_20ms> (std::vector<float> (10, 0.1f), 0, noReference,
                                                                          untouched, UserIRDataExtractor::Original, "s"));
    EXPECT_EQ (untouched, juce::MemoryBlock ("keep", 4));
}

TEST_F (UserIRConversion, LegacyOffsetIsTheOnsetUpTo255)
{
    struct Case { int length; int onset; int offset; };
    // 254 and 255 stand on either side of the limit's edge, and 600 lies well beyond it but still
    // within the 1344 samples read, so the peak is found.
    for (const auto& c : { Case { 2000, 0, 0 }, Case { 2000, 40, 40 }, Case { 2000, 254, 254 }, Case { 2000, 255, 255 },
                           Case { 2000, 600, 255 } })
    {
        UserIRDataExtractor extractor ("x");
        // Has to come first, since the offset is computed from the samples the extractor holds.
        ASSERT_TRUE (extractor.readSamples (response (c.length, c.onset), 48000, 0.028f));
        const auto [offset, threshold] = extractor.computeLegacyOffset();
        EXPECT_EQ (offset, c.offset) << c.onset;
        // A tenth of the peak of 0.8; the tolerance absorbs the rounding of float samples.
        EXPECT_NEAR (threshold, 0.08, 1e-6);
    }
}

TEST (UserIRShortName, KeepsAllowedBytesAndBlanksTheRest)
{
    struct Case { juce::String fileName; juce::String shortName; };
    // Each refused byte becomes one blank and neighbours are not merged, so the two UTF-8 bytes of
    // the accented letter give two blanks. Its literal is split because the "c" that follows would
    // otherwise be read as part of the hex escape. A long name is cut to 58 bytes, the width of
    // the header's name field.
    for (const auto& c : { Case { "My (Best) Cab.wav", "My  Best  Cab" },
                           Case { juce::String::fromUTF8 ("\xc3\x89" "cho-1.wav"), "  cho-1" },
                           Case { "under_score.aiff", "under score" },
                           Case { juce::String::repeatedString ("a", 70) + ".wav", juce::String::repeatedString ("a", 58) } })
    {
        // The files need not exist, as only the name is used.
        EXPECT_EQ (UserIRDataExtractor::getUserIRShortName (juce::File ("/tmp").getChildFile (c.fileName)), c.shortName) << c.fileName;
    }
}

namespace
{
/** A 16-bit mono PCM WAV file whose header claims the given rate, written byte by byte. */
juce::File wavClaimingRate (const juce::File& file, std::uint32_t rate, int sampleCount)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (std::uint32_t) sampleCount * 2;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own eight leading bytes: the 44-byte header less 8 is 36, plus
    // the sample data.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);                 // PCM
    out.writeShort (1);                 // mono
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * 2));    // bytes per second
    out.writeShort (2);                 // block align
    out.writeShort (16);                // bits
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    // Sample 10 stands far above the rest, which stay between -1000 and 999 and so below a tenth
    // of it. The file thus has a clear onset and is refused for its rate alone.
    for (int i = 0; i < sampleCount; ++i)
        out.writeShort ((short) (i == 10 ? 30000 : (i * 37) % 2000 - 1000));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}
} // namespace

TEST_F (UserIRConversion, RatesBelowOneKilohertzAreRefusedBeforeAnyConversion)
{
    // A 4 KB file claiming 1 Hz: resampling it to a unit's rate would multiply it by 96000.
    const auto file = wavClaimingRate (folder.getChildFile ("one-hertz.wav"), 1, 2000);
    // 44 header bytes and 2000 samples of two bytes make 4044.
    ASSERT_LT (file.getSize(), 4100);
    auto reader = irtest::openReader (file);
    ASSERT_NE (reader, nullptr);
    // Makes sure the reader passes the claimed rate on unchanged; otherwise the refusals below
    // would prove nothing.
    ASSERT_EQ (reader->sampleRate, 1.0);

    UserIRDataExtractor extractor ("low");
    juce::MemoryBlock untouched ("keep", 4);
    EXPECT_FALSE (extractor.extract96KDravonIR (*reader, untouched));
    EXPECT_EQ (extractor.getLastError(), "Unsupported sample rate 1 Hz: impulse responses must be between 1000 Hz and 1000000 Hz");
    // The same extractor is used again, through the other conversion, to show that both entry
    // points apply the check and report it.
    EXPECT_FALSE (extractor.extract48KDravonIRV2<structWave48K_V3_200ms> (*reader, noReference, untouched,
                                                                           UserIRDataExtractor::Original));
    EXPECT_TRUE (extractor.getLastError().startsWith ("Unsupported sample rate 1 Hz"));
    EXPECT_EQ (untouched, juce::MemoryBlock ("keep", 4));
    // The refusal comes before any sample is read.
    EXPECT_EQ (extractor.getSampleCount(), 0);

    // The floor itself is usable; just below it is not, from a list as from a file.
    struct Case { int rate; bool accepted; };
    // Both limits are inclusive: 1000 and 1000000 pass, while their outer neighbours fail.
    for (const auto& c : { Case { 999, false }, Case { 1000, true }, Case { 1000000, true }, Case { 1000001, false } })
    {
        UserIRDataExtractor fromList ("list");
        juce::MemoryBlock out;
        EXPECT_EQ (fromList.extract48KDravonIRV2<structWave48K_V3_20ms> (response (2000, 5), c.rate, noReference, out,
                                                                          UserIRDataExtractor::Original, "s"),
                   c.accepted)
            << c.rate;
        EXPECT_EQ (fromList.getLastError().isEmpty(), c.accepted) << c.rate;
        // An accepted response gives a full-sized block whatever its rate, and a refused one
        // leaves the new block empty.
        EXPECT_EQ (out.getSize(), c.accepted ? 2788u : 0u) << c.rate;
    }
}
