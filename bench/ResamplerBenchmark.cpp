// Speed and stop-band rejection of audio::Resampler beside libsoxr, on the same signals, at
// the two conversions the units need most: 44.1 kHz and 96 kHz to 48 kHz.
//
// Besides the time per conversion, every benchmark reports (as counters, in dB, computed once
// outside the timed loop):
//   stopband_dB  the level left of a tone the conversion must remove (96 -> 48: a 30 kHz tone,
//                which would fold to 18 kHz; 44.1 -> 48: a 21.5 kHz tone, above the pass band),
//                relative to its input level;
//   residual_dB  what is left of a converted 1 kHz tone once the best-fitting 1 kHz sinusoid
//                is taken out (images, aliases and filter error), relative to the tone.

#include <VxAudio/Resampler.h>

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int length = 16384;

std::vector<float> tone (int count, double frequency, double rate)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = (float) (0.5 * std::sin (twoPi * frequency * i / rate));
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

/** What both resamplers are asked to do: `length` input samples in, the samples that cover
    their duration out. */
struct Conversion
{
    int inputRate;
    int outputRate;
    double stopBandTone;

    size_t outputCount() const { return (size_t) ((double) length * outputRate / inputRate); }
};

std::vector<float> convertWithOurs (const Conversion& conversion, std::vector<float> samples)
{
    audio::Resampler resampler (conversion.inputRate, conversion.outputRate, length, length);
    resampler.resample (samples);
    samples.resize (std::min (samples.size(), conversion.outputCount()));
    return samples;
}

std::vector<float> convertWithSoxr (const Conversion& conversion, const std::vector<float>& samples)
{
    std::vector<float> out (conversion.outputCount() + 16);
    size_t done = 0;
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_oneshot (conversion.inputRate, conversion.outputRate, 1, samples.data(), samples.size(), nullptr,
                  out.data(), out.size(), &done, nullptr, &quality, nullptr);
    out.resize (done);
    return out;
}

template <typename Convert>
void reportQuality (benchmark::State& state, const Conversion& conversion, Convert convert)
{
    const auto stopBandIn = tone (length, conversion.stopBandTone, conversion.inputRate);
    const auto stopBandOut = convert (conversion, stopBandIn);
    const size_t margin = 200;
    state.counters["stopband_dB"] = toDb (rms (stopBandOut, margin, stopBandOut.size() - margin) / rms (stopBandIn, 0, stopBandIn.size()));

    const auto passIn = tone (length, 1000.0, conversion.inputRate);
    const auto passOut = convert (conversion, passIn);
    state.counters["residual_dB"] = toDb (residualAfterToneFit (passOut, 1000.0, conversion.outputRate, margin, passOut.size() - margin)
                                          / rms (passIn, 0, passIn.size()));
}

const Conversion from44100 { 44100, 48000, 21500.0 };
const Conversion from96000 { 96000, 48000, 30000.0 };

void ours (benchmark::State& state, const Conversion& conversion)
{
    const auto input = tone (length, 1000.0, conversion.inputRate);
    audio::Resampler resampler (conversion.inputRate, conversion.outputRate, length, length);
    std::vector<float> buffer;
    for (auto _ : state)
    {
        buffer = input;
        resampler.resample (buffer);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * length);
    reportQuality (state, conversion, convertWithOurs);
}

void oursIncludingTable (benchmark::State& state, const Conversion& conversion)
{
    const auto input = tone (length, 1000.0, conversion.inputRate);
    std::vector<float> buffer;
    for (auto _ : state)
    {
        buffer = input;
        audio::Resampler (conversion.inputRate, conversion.outputRate, length, length).resample (buffer);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * length);
}

void libsoxr (benchmark::State& state, const Conversion& conversion)
{
    const auto input = tone (length, 1000.0, conversion.inputRate);
    for (auto _ : state)
    {
        auto out = convertWithSoxr (conversion, input);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * length);
    reportQuality (state, conversion, convertWithSoxr);
}
} // namespace

BENCHMARK_CAPTURE (ours, 44100_to_48000, from44100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (libsoxr, 44100_to_48000, from44100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (ours, 96000_to_48000, from96000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (libsoxr, 96000_to_48000, from96000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oursIncludingTable, 44100_to_48000, from44100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oursIncludingTable, 96000_to_48000, from96000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
