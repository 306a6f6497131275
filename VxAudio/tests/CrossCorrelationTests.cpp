/*
 * Checks the lag and polarity that audio::CrossCorrelation reports for signals whose relation is
 * known beforehand. The tests build a reproducible noise burst, derive a second signal by
 * shifting, negating or cutting it, and pass both through correlate(). A positive lag means that
 * the second signal comes later than the first.
 */
#include <VxAudio/CrossCorrelation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> decayingNoise (int length, unsigned seed)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same samples on each
        // run.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give a value from -0.5 up to just below 0.5; the
        // envelope falls by a factor of e every 40 samples.
        samples[(size_t) i] = ((float) (seed >> 8) / (float) (1u << 24) - 0.5f) * std::exp (-i / 40.0f);
    }
    return samples;
}

std::vector<float> delayed (const std::vector<float>& samples, int by)
{
    std::vector<float> result (samples.size(), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The sum is signed so that an early shift goes below zero instead of wrapping: sample 2
        // moved by -5 gives -3 and is dropped.
        const auto target = (long) i + by;
        if (target >= 0 && target < (long) samples.size())
            result[(size_t) target] = samples[i];
    }
    return result;
}

audio::CrossCorrelation correlate (const std::vector<float>& a, const std::vector<float>& b, unsigned maxLag)
{
    return audio::CrossCorrelation (a.data(), a.size(), b.data(), b.size(), maxLag);
}
} // namespace

TEST (CrossCorrelation, FindsTheDelayAndThePolarity)
{
    const auto a = decayingNoise (256, 7);
    struct Case { int delay; float sign; int lag; bool inverted; };
    for (const auto& c : { Case { 0, 1.0f, 0, false }, Case { 3, 1.0f, 3, false }, Case { -5, 1.0f, -5, false },
                           Case { 0, -1.0f, 0, true }, Case { 12, -1.0f, 12, true } })
    {
        auto b = delayed (a, c.delay);
        for (auto& v : b)
            v *= c.sign;
        const auto result = correlate (a, b, 32);
        EXPECT_EQ (result.getLag(), c.lag) << "delay " << c.delay << " sign " << c.sign;
        EXPECT_EQ (result.isInverted(), c.inverted) << "delay " << c.delay << " sign " << c.sign;
    }
}

TEST (CrossCorrelation, LooksNoFurtherThanTheLargestLag)
{
    const auto a = decayingNoise (256, 11);
    const auto b = delayed (a, 20);
    EXPECT_EQ (correlate (a, b, 40).getLag(), 20);
    // The true delay of 20 is out of reach here, so only the bound is checked, not which lag wins.
    EXPECT_LT (std::abs (correlate (a, b, 10).getLag()), 11);
}

TEST (CrossCorrelation, EqualMatchesKeepTheLowerLag)
{
    // b matches a equally at lags 2 and 6 (a short pulse repeated), so the first wins.
    const std::vector<float> a { 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const std::vector<float> b { 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (correlate (a, b, 8).getLag(), 2);
}

TEST (CrossCorrelation, AShorterReferenceCountsAsZeroBeyondItsEnd)
{
    const auto signal = decayingNoise (200, 3);
    // Reference sample 0 is signal sample 7, hence the expected lag of 7; it holds 60 samples
    // against 200.
    const std::vector<float> reference (signal.begin() + 7, signal.begin() + 67);
    const auto result = correlate (reference, signal, 20);
    EXPECT_EQ (result.getLag(), 7);
    EXPECT_FALSE (result.isInverted());
}

TEST (CrossCorrelation, NothingToCorrelateGivesLagZero)
{
    const auto a = decayingNoise (64, 5);
    const std::vector<float> empty;
    // Not silent, yet without variation, so it is expected to give the same result as no samples.
    const std::vector<float> constant (64, 0.25f);
    for (const auto* pair : { &empty, &constant })
    {
        const auto forward = correlate (*pair, a, 16);
        EXPECT_EQ (forward.getLag(), 0);
        EXPECT_FALSE (forward.isInverted());
        const auto backward = correlate (a, *pair, 16);
        EXPECT_EQ (backward.getLag(), 0);
        EXPECT_FALSE (backward.isInverted());
    }
}
