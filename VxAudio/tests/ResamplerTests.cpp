#include <VxAudio/Resampler.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> sine (int length, double frequency, double rate, double amplitude = 0.5)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * i / rate));
    return samples;
}

std::vector<float> impulseAt (int length, int position)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    samples[(size_t) position] = 1.0f;
    return samples;
}

double rms (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];
    return std::sqrt (sum / (to - from));
}

/** Converts a tone of `length` samples and expects the same tone at the new rate on output
    samples from, from + step, ... below to. */
void expectTheToneFollows (int inputRate, int outputRate, int length, double frequency, int from, int to, int step)
{
    audio::Resampler resampler (inputRate, outputRate, length, length);
    auto samples = sine (length, frequency, inputRate);
    resampler.resample (samples);

    const auto expected = sine (length, frequency, outputRate);
    for (int i = from; i < to && i < length; i += step)
        EXPECT_NEAR (samples[(size_t) i], expected[(size_t) i], 5e-3) << inputRate << " to " << outputRate << ", sample " << i;
}

int lastNonZero (const std::vector<float>& samples)
{
    for (int i = (int) samples.size() - 1; i >= 0; --i)
        if (samples[(size_t) i] != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (ResamplerTable, IsAKaiserWindowedSincOfCutOffPointFortyFive)
{
    const audio::Resampler resampler (48000, 48000, 16, 16);
    const auto& table = resampler.getFilterTable();
    ASSERT_EQ (table.size(), 69632u);
    EXPECT_DOUBLE_EQ (table[0], 0.9);

    // Computed here from the textbook definitions, with the library's Bessel function.
    const double i0Beta = std::cyl_bessel_i (0.0, 6.0);
    for (int i : { 1, 2048, 4096, 12345, 40000, 69000, 69631 })
    {
        const double t = M_PI * i / 4096.0;
        const double u = i / 69631.0;
        const double expected = std::sin (0.9 * t) / t * std::cyl_bessel_i (0.0, 6.0 * std::sqrt (1.0 - u * u)) / i0Beta;
        EXPECT_NEAR (table[(size_t) i], expected, 1e-12) << "entry " << i;
    }
}

TEST (Resampler, EqualRatesApplyTheSymmetricFilterWithoutDelay)
{
    constexpr int length = 300;
    constexpr int position = 100;
    audio::Resampler resampler (48000, 48000, length, length);
    auto samples = impulseAt (length, position);
    resampler.resample (samples);

    const auto& table = resampler.getFilterTable();
    for (int i = 0; i < length; ++i)
    {
        const int distance = std::abs (i - position);
        const float expected = distance <= 16 ? (float) table[(size_t) (4096 * distance)] : 0.0f;
        EXPECT_FLOAT_EQ (samples[(size_t) i], expected) << "sample " << i;
    }
}

TEST (Resampler, HalvingTheRateStretchesTheFilterAndScalesItByTheFactor)
{
    constexpr int length = 400;
    constexpr int position = 101;
    audio::Resampler resampler (96000, 48000, length, length);
    auto samples = impulseAt (length, position);
    resampler.resample (samples);

    const auto& table = resampler.getFilterTable();
    for (int i = 0; i < length; ++i)
    {
        const int distance = std::abs (2 * i - position);
        const float expected = i < length / 2 && distance <= 33 ? (float) table[(size_t) (2048 * distance)] * 0.5f : 0.0f;
        EXPECT_FLOAT_EQ (samples[(size_t) i], expected) << "sample " << i;
    }
}

TEST (Resampler, CabinetSegmentFrom96To48KeepsItsDurationAndPassBand)
{
    constexpr int length = 1992;
    audio::Resampler resampler (96000, 48000, length, length);
    auto samples = sine (length, 1000.0, 96000.0);
    resampler.resample (samples);

    // About 996 meaningful samples, zeros after them up to 1992.
    EXPECT_GE (lastNonZero (samples), 990);
    EXPECT_LE (lastNonZero (samples), 996);

    // Away from the edges the 1 kHz tone comes out as the same tone at 48 kHz.
    const auto expected = sine (length, 1000.0, 48000.0);
    for (int i = 50; i < 946; ++i)
        EXPECT_NEAR (samples[(size_t) i], expected[(size_t) i], 5e-3) << "sample " << i;
}

TEST (Resampler, DownsamplingRejectsTheBandAboveTheNewNyquistFrequency)
{
    constexpr int length = 8192;
    audio::Resampler resampler (96000, 48000, length, length);
    auto samples = sine (length, 30000.0, 96000.0);
    const double inputLevel = rms (samples, 0, length);
    resampler.resample (samples);

    // 30 kHz would fold to 18 kHz; it must be at least 60 dB down.
    EXPECT_LT (rms (samples, 100, length / 2 - 100), inputLevel * 1e-3);
}

TEST (Resampler, UpsamplingFrom441To48FollowsTheTone)
{
    expectTheToneFollows (44100, 48000, 1234, 440.0, 40, 1300, 1);
}

TEST (Resampler, EveryCallStartsFromSilence)
{
    constexpr int length = 1992;
    audio::Resampler resampler (96000, 48000, 500, length);
    const auto input = sine (length, 3000.0, 96000.0);

    auto first = input;
    resampler.resample (first);
    auto second = input;
    resampler.resample (second);
    EXPECT_EQ (first, second);
    EXPECT_EQ (second, resampler.getOutput());
}

TEST (Resampler, SmallBlocksGiveTheSameResultAsOneBlock)
{
    constexpr int length = 1992;
    const auto input = sine (length, 5000.0, 96000.0);

    auto whole = input;
    audio::Resampler (96000, 48000, length, length).resample (whole);
    auto blocks = input;
    audio::Resampler (96000, 48000, 100, length).resample (blocks);
    EXPECT_EQ (whole, blocks);
}

TEST (Resampler, UnusableRatesWriteSilenceInsteadOfFailing)
{
    // The last three would ask for hundreds of megabytes of staging, or thousands of
    // multiply-adds per output sample.
    for (auto rates : { std::pair<int, int> { 0, 48000 }, { 48000, 0 }, { -44100, 48000 }, { 1, 48000 }, { 96000, 1 }, { 100, 96000 } })
    {
        auto samples = sine (64, 1000.0, 48000.0);
        audio::Resampler resampler (rates.first, rates.second, 64, 64);
        resampler.resample (samples);
        EXPECT_EQ (samples, std::vector<float> (64, 0.0f)) << rates.first << " to " << rates.second;
    }
}

TEST (Resampler, UpsamplingALongBufferStopsWhenTheOutputIsFull)
{
    // Longer than the input window can run ahead of the output: the conversion must end
    // with a full output instead of going round for ever.
    expectTheToneFollows (48000, 96000, 20000, 1000.0, 100, 20000, 97);
}

TEST (Resampler, EmptyAndTinyBuffers)
{
    audio::Resampler empty (96000, 48000, 1992, 0);
    std::vector<float> none;
    empty.resample (none);
    EXPECT_TRUE (none.empty());

    audio::Resampler one (96000, 48000, 1, 1);
    std::vector<float> single { 1.0f };
    one.resample (single);
    EXPECT_EQ (single.size(), 1u);
}

TEST (ResampleOpen, RefusesFactorsThatAreNotPositiveOrOutOfOrder)
{
    const audio::Resampler resampler (48000, 48000, 16, 16);
    const auto& table = resampler.getFilterTable();
    EXPECT_NE (audio::resample_open (table, 0.5, 2.0), nullptr);
    EXPECT_NE (audio::resample_open (table, 1.0, 1.0), nullptr);
    EXPECT_EQ (audio::resample_open (table, 2.0, 0.5), nullptr);
    EXPECT_EQ (audio::resample_open (table, 0.0, 1.0), nullptr);
    EXPECT_EQ (audio::resample_open (table, -1.0, 1.0), nullptr);
    EXPECT_EQ (audio::resample_open (table, 1.0, std::numeric_limits<double>::infinity()), nullptr);
    EXPECT_EQ (audio::resample_open (table, 1.0, 257.0), nullptr);
    EXPECT_EQ (audio::resample_open (table, 1.0 / 257.0, 1.0), nullptr);
    EXPECT_NE (audio::resample_open (table, 1.0 / 256.0, 256.0), nullptr);
}

TEST (Resampler, FactorsUpToTheLimitStillConvert)
{
    // 1 kHz to 96 kHz, the largest factor a user impulse response can need. The output of
    // 9600 samples covers the first 100 input samples; away from the start the tone follows.
    expectTheToneFollows (1000, 96000, 9600, 100.0, 3000, 7000, 37);
}

TEST (ResamplerTable, IsBuiltOnceAndSharedByEveryResamplerOnEveryThread)
{
    const audio::Resampler first (96000, 48000, 16, 16);
    const audio::Resampler second (44100, 48000, 16, 16);
    EXPECT_EQ (&first.getFilterTable(), &second.getFilterTable());

    // Resamplers made and run at once on several threads read the one table and give what
    // one thread gives alone.
    constexpr int length = 1992;
    const auto input = sine (length, 3000.0, 96000.0);
    auto alone = input;
    audio::Resampler (96000, 48000, length, length).resample (alone);

    std::vector<std::vector<float>> results (4, input);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back ([&result] { audio::Resampler (96000, 48000, length, length).resample (result); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ (result, alone);
}

namespace
{
/** Reproducible input: white noise from a fixed linear congruential generator, with an
    impulse, so that every coefficient the filter takes shows in the output. */
std::vector<float> fixedInput (int length)
{
    std::vector<float> samples ((size_t) length);
    std::uint32_t state = 0x12345678u;
    for (auto& sample : samples)
    {
        state = state * 1664525u + 1013904223u;
        sample = (float) ((double) (state >> 8) / (double) (1u << 24) - 0.5);
    }
    samples[(size_t) length / 3] = 1.0f;
    return samples;
}

/** FNV-1a over the bytes of the samples. */
std::uint64_t checksum (const std::vector<float>& samples)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = reinterpret_cast<const unsigned char*> (samples.data());
    for (size_t i = 0; i < samples.size() * sizeof (float); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}
} // namespace

// The converted impulse responses the units hold were made with exactly this filter: any
// change in how the output is computed (the table, the order of the sums, the positions of
// the coefficients) must leave every output byte as it was.
TEST (Resampler, OutputBytesStayThoseOfTheFilterDesign)
{
    struct Case
    {
        int inputRate, outputRate, blockSize, length;
        std::uint64_t expected;
    };
    const Case cases[] = {
        { 96000, 48000, 1992, 1992, 0x20c0810bcd883228ull },
        { 44100, 48000, 1234, 1234, 0x1f4315a90534e9d9ull },
        { 48000, 96000, 4096, 4096, 0x328e2d00722fd226ull },
        { 88200, 48000, 500, 3000, 0x74552a17d5c5fd98ull },
        { 44100, 96000, 5000, 5000, 0x2f925f9097ea52a0ull },
        { 48000, 48000, 1000, 1000, 0x0741d22bb40b9d12ull },
        { 96000, 44100, 16384, 16384, 0xca4633a54486259eull },
        { 22050, 48000, 700, 2100, 0xa221c2c4f09b7bc9ull },
    };
    for (const auto& c : cases)
    {
        auto samples = fixedInput (c.length);
        audio::Resampler (c.inputRate, c.outputRate, c.blockSize, c.length).resample (samples);
        EXPECT_EQ (checksum (samples), c.expected)
            << c.inputRate << " to " << c.outputRate << " in blocks of " << c.blockSize << ": 0x" << std::hex << checksum (samples);
    }
}

// Eight samples computed side by side must be the samples computed one by one, at every kind
// of ratio: fractions that repeat (2:1, 1:2, 1:4), that never repeat exactly (44.1 to 48),
// samples of a tap within sixteen neighbours or further apart, and blocks that end in a few
// samples computed alone.
TEST (Resampler, WideInstructionsGiveTheBytesOfOneSampleAtATime)
{
    struct Rates
    {
        int input, output;
    };
    const Rates rates[] = { { 44100, 48000 }, { 48000, 96000 }, { 96000, 48000 }, { 88200, 48000 }, { 22050, 96000 },
                            { 32000, 48000 }, { 96000, 44100 }, { 192000, 48000 }, { 48000, 8000 }, { 44100, 47999 },
                            { 48000, 48000 }, { 11025, 48000 } };
    for (const auto& r : rates)
    {
        for (const int length : { 37, 3000 })
        {
            const auto input = fixedInput (length);
            auto wide = input;
            audio::Resampler (r.input, r.output, 700, length).resample (wide);

            audio::Resampler::setWideInstructions (false);
            auto alone = input;
            audio::Resampler (r.input, r.output, 700, length).resample (alone);
            audio::Resampler::setWideInstructions (true);

            EXPECT_EQ (checksum (wide), checksum (alone)) << r.input << " to " << r.output << ", " << length << " samples";
        }
    }
}
