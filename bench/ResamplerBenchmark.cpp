// audio::Resampler beside libsoxr (high quality), on the conversions impulse responses go
// through, for blocks of three sizes. Every row prints our time divided by libsoxr's, both
// measured in turns in this run; each conversion of either side starts from nothing (our
// resampler object with its state, libsoxr's one-shot with its filter design), as one block
// is converted in the program.
//
// Per conversion it also prints, computed once outside the timing, in dB:
//   stop band  the level left of a tone the conversion must remove (a tone above the lower
//              rate's pass band), relative to its input level;
//   residual   what is left of a converted 1 kHz tone once the best-fitting 1 kHz sinusoid is
//              taken out (images, aliases and filter error), relative to the tone.

#include "BenchSupport.h"

#include <VxAudio/Resampler.h>

#include <soxr.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> tone (size_t count, double frequency, double rate)
{
    std::vector<float> samples (count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = (float) (0.5 * std::sin (twoPi * frequency * (double) i / rate));
    return samples;
}

double rms (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (to - from));
}

double toDb (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1e-12));
}

/** Residual of the least-squares fit of a sinusoid of the given frequency over [from, to). */
double residualAfterToneFit (const std::vector<float>& samples, double frequency, double rate, size_t from, size_t to)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = std::sin (twoPi * frequency * (double) i / rate);
        const double c = std::cos (twoPi * frequency * (double) i / rate);
        ss += s * s; sc += s * c; cc += c * c;
        ys += samples[i] * s; yc += samples[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;

    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double fit = a * std::sin (twoPi * frequency * (double) i / rate) + b * std::cos (twoPi * frequency * (double) i / rate);
        sum += (samples[i] - fit) * (samples[i] - fit);
    }
    return std::sqrt (sum / (double) (to - from));
}

struct Conversion
{
    int inputRate;
    int outputRate;
    double stopBandTone; // 0: the conversion folds nothing

    size_t outputFrames (size_t inputFrames) const { return (size_t) ((double) inputFrames * outputRate / inputRate); }
};

/** Converts the input frames whole: our resampler gives as many samples as it takes, so an
    upward conversion gets room for its longer output. */
std::vector<float> convertWithOurs (const Conversion& conversion, const std::vector<float>& input)
{
    const auto outputCount = conversion.outputFrames (input.size());
    const auto length = std::max (input.size(), outputCount);
    std::vector<float> buffer (length, 0.0f);
    std::copy (input.begin(), input.end(), buffer.begin());
    audio::Resampler (conversion.inputRate, conversion.outputRate, (int) length, (int) length).resample (buffer);
    buffer.resize (outputCount);
    return buffer;
}

std::vector<float> convertWithSoxr (const Conversion& conversion, const std::vector<float>& input)
{
    std::vector<float> out (conversion.outputFrames (input.size()) + 16);
    size_t done = 0;
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_oneshot (conversion.inputRate, conversion.outputRate, 1, input.data(), input.size(), nullptr, out.data(),
                  out.size(), &done, nullptr, &quality, nullptr);
    out.resize (done);
    return out;
}

template <typename Convert>
std::pair<double, double> quality (const Conversion& conversion, Convert convert)
{
    constexpr size_t frames = 16384;
    constexpr size_t margin = 200;
    double stopBand = 0.0;
    if (conversion.stopBandTone > 0.0)
    {
        const auto stopIn = tone (frames, conversion.stopBandTone, conversion.inputRate);
        const auto stopOut = convert (conversion, stopIn);
        stopBand = toDb (rms (stopOut, margin, stopOut.size() - margin) / rms (stopIn, 0, stopIn.size()));
    }

    const auto passIn = tone (frames, 1000.0, conversion.inputRate);
    const auto passOut = convert (conversion, passIn);
    const auto residual = toDb (residualAfterToneFit (passOut, 1000.0, conversion.outputRate, margin, passOut.size() - margin)
                                / rms (passIn, 0, passIn.size()));
    return { stopBand, residual };
}
} // namespace

int main()
{
    // Freed memory stays in the process: both sides allocate their buffers afresh for every
    // conversion, and without this each round would also time the system handing the same
    // pages back.
    mallopt (M_MMAP_THRESHOLD, 256 << 20);
    mallopt (M_TRIM_THRESHOLD, 512 << 20);
    bench::printMachine();

    // The first resampler of a process builds the shared filter table; later ones reuse it.
    const Conversion from44100 { 44100, 48000, 0.0 };
    const auto block = tone (16384, 1000.0, 44100.0);
    const double firstTime = bench::secondsOf ([&] { convertWithOurs (from44100, block); });
    const double soxrTime = bench::secondsOf ([&] { convertWithSoxr (from44100, block); });
    std::printf ("first resampler of the process (builds the shared table) / libsoxr, 44.1 -> 48 kHz, 16384 frames: %.2f\n\n",
                 firstTime / soxrTime);

    const Conversion conversions[] = {
        from44100,
        { 48000, 96000, 0.0 },     // upwards nothing is folded: no stop band
        { 96000, 48000, 30000.0 }, // would fold to 18 kHz
        { 88200, 48000, 30000.0 }, // would fold to 18.2 kHz
    };
    const size_t blockFrames[] = { 1024, 16384, 262144 };

    std::printf ("%-16s %8s %14s %22s %22s\n", "conversion", "frames", "ours/libsoxr", "stop band dB ours/sox",
                 "residual dB ours/sox");
    double worst = 0.0;
    for (const auto& conversion : conversions)
    {
        const auto ours = quality (conversion, convertWithOurs);
        const auto theirs = quality (conversion, convertWithSoxr);
        for (const auto frames : blockFrames)
        {
            const auto input = tone (frames, 1000.0, conversion.inputRate);
            const double ratio = bench::ratioSideBySide ([&] { convertWithOurs (conversion, input); },
                                                         [&] { convertWithSoxr (conversion, input); });
            worst = std::max (worst, ratio);
            char name[32], stopBand[32];
            std::snprintf (name, sizeof (name), "%.1f -> %.1f", conversion.inputRate / 1000.0, conversion.outputRate / 1000.0);
            if (conversion.stopBandTone > 0.0)
                std::snprintf (stopBand, sizeof (stopBand), "%.1f / %.1f", ours.first, theirs.first);
            else
                std::snprintf (stopBand, sizeof (stopBand), "-");
            std::printf ("%-16s %8zu %14.2f %22s %12.1f / %-8.1f\n", name, frames, ratio, stopBand, ours.second, theirs.second);
        }
    }
    std::printf ("\nworst ratio %.2f (goal: at most 2)\n", worst);
    return 0;
}
