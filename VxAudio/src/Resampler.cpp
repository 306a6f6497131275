#include <VxAudio/Resampler.h>

#include <VxCommon/Logger.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace audio
{
namespace
{
/** π as the filter table has always been built with: one unit in the last place below the
    double nearest to π. Kept so that the table, and every converted impulse response, stays
    bit for bit what the units have been loaded with. */
double tablePi()
{
    const std::uint64_t bits = 0x400921FB54442D16ull;
    double value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Modified Bessel function of the first kind, order 0, by its power series. */
double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    int n = 1;
    do
    {
        const double ratio = x / 2.0 / n;
        term *= ratio * ratio;
        ++n;
        sum += term;
    } while (term >= 1e-21 * sum);
    return sum;
}

std::vector<double> makeFilterTable()
{
    constexpr int wing = Resampler::wingLength;
    const double pi = tablePi();
    std::vector<double> table ((size_t) wing);

    table[0] = 2.0 * Resampler::cutOff;
    for (int i = 1; i < wing; ++i)
    {
        const double t = pi * i / Resampler::tableResolution;
        table[(size_t) i] = std::sin (2.0 * Resampler::cutOff * t) / t;
    }

    const double i0Beta = besselI0 (Resampler::kaiserBeta);
    for (int i = 1; i < wing; ++i)
    {
        const double u = (double) i / (double) (wing - 1);
        table[(size_t) i] *= besselI0 (Resampler::kaiserBeta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0Beta;
    }
    return table;
}

constexpr int phases = Resampler::tableResolution;            // 4096
constexpr int tapsPerPhase = Resampler::wingLength / phases;   // 17

/** The table in single precision, which is what the filter multiplies by, twice: in table
    order, and in polyphase order (the entries phase, phase + 4096, phase + 2 × 4096 ... side
    by side), so that the coefficients of one output sample lie together in memory. */
struct FilterCoefficients
{
    explicit FilterCoefficients (const std::vector<double>& table)
        : linear (table.begin(), table.begin() + Resampler::wingLength),
          polyphase ((size_t) Resampler::wingLength)
    {
        for (int phase = 0; phase < phases; ++phase)
            for (int tap = 0; tap < tapsPerPhase; ++tap)
                polyphase[(size_t) (phase * tapsPerPhase + tap)] = linear[(size_t) (phase + phases * tap)];
    }

    std::vector<float> linear;
    std::vector<float> polyphase;
};

struct SharedFilter
{
    std::vector<double> table = makeFilterTable();
    FilterCoefficients coefficients { table };
};

const SharedFilter& sharedFilter()
{
    // Built on first use; the initialisation of a local static is thread-safe, and nothing
    // writes to it afterwards.
    static const SharedFilter filter;
    return filter;
}

/** One output sample at time t (an index into the window x), before the gain. */
float filterOne (const float* c, const float* x, double t, double factor)
{
    constexpr int resolution = Resampler::tableResolution;
    constexpr int wingLength = Resampler::wingLength;
    const int k = (int) t;
    const double f = t - k;
    float left = 0.0f;
    float right = 0.0f;

    if (factor >= 1.0)
    {
        const int l = (int) (f * resolution);
        for (int j = 0; l + resolution * j < wingLength; ++j)
            left += c[l + resolution * j] * x[k - j];

        const double rightStart = (1.0 - f) * resolution;
        int r = (int) rightStart;
        if (rightStart == 0.0)
            r += resolution;
        for (int j = 0; r + resolution * j < wingLength - 1; ++j)
            right += c[r + resolution * j] * x[k + 1 + j];
    }
    else
    {
        const double step = std::min ((double) resolution, factor * resolution);

        double h = f * step;
        for (int j = 0; (int) h < wingLength; ++j, h += step)
            left += c[(int) h] * x[k - j];

        h = (1.0 - f) * step;
        if (1.0 - f == 0.0)
            h += step;
        for (int j = 0; (int) h < wingLength - 1; ++j, h += step)
            right += c[(int) h] * x[k + 1 + j];
    }
    return left + right;
}

#if defined(__x86_64__) || defined(__i386__)
// Eight output samples at once, one in each lane of the processor's vectors. Each lane does
// exactly what filterOne does for its sample, in the same order (the products of a side
// summed tap by tap from the centre outwards, then the two sides added and scaled), so the
// results are those of filterOne to the bit; the lanes only run side by side.
constexpr int lanes = 8;

/** The integer parts and the fractions of eight times. */
[[gnu::target ("avx2")]] inline void splitTimes (const double* times, __m256i& whole, __m256d& fractionLow, __m256d& fractionHigh)
{
    const __m256d low = _mm256_loadu_pd (times);
    const __m256d high = _mm256_loadu_pd (times + 4);
    const __m128i wholeLow = _mm256_cvttpd_epi32 (low);
    const __m128i wholeHigh = _mm256_cvttpd_epi32 (high);
    fractionLow = _mm256_sub_pd (low, _mm256_cvtepi32_pd (wholeLow));
    fractionHigh = _mm256_sub_pd (high, _mm256_cvtepi32_pd (wholeHigh));
    whole = _mm256_set_m128i (wholeHigh, wholeLow);
}

[[gnu::target ("avx2")]] inline __m256i truncateToInt (__m256d low, __m256d high)
{
    return _mm256_set_m128i (_mm256_cvttpd_epi32 (high), _mm256_cvttpd_epi32 (low));
}

/** Factor ≥ 1: the samples of eight consecutive times lie within eight neighbours of the
    window, and the coefficients of a side are polyphase rows. */
[[gnu::target ("avx2")]] void filterEightUpward (const float* polyphase, const float* x, const double* times, float gain, float* out)
{
    __m256i k;
    __m256d fLow, fHigh;
    splitTimes (times, k, fLow, fHigh);

    const __m256d resolution = _mm256_set1_pd (Resampler::tableResolution);
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256i l = truncateToInt (_mm256_mul_pd (fLow, resolution), _mm256_mul_pd (fHigh, resolution));
    const __m256d rightLow = _mm256_mul_pd (_mm256_sub_pd (one, fLow), resolution);
    const __m256d rightHigh = _mm256_mul_pd (_mm256_sub_pd (one, fHigh), resolution);
    __m256i r = truncateToInt (rightLow, rightHigh);
    // A right start of exactly 0 moves one crossing on, as in filterOne.
    const __m256i zeroStart = truncateToInt (_mm256_and_pd (_mm256_cmp_pd (rightLow, _mm256_setzero_pd(), _CMP_EQ_OQ), resolution),
                                             _mm256_and_pd (_mm256_cmp_pd (rightHigh, _mm256_setzero_pd(), _CMP_EQ_OQ), resolution));
    r = _mm256_add_epi32 (r, zeroStart);

    // Left entries l, l + 4096 ...: polyphase row l. Right entries r, r + 4096 ... below
    // wingLength − 1: polyphase row r mod 4096 from tap r / 4096 on.
    const __m256i taps = _mm256_set1_epi32 (tapsPerPhase);
    const __m256i leftRow = _mm256_mullo_epi32 (l, taps);
    const __m256i rightRow = _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_and_si256 (r, _mm256_set1_epi32 (phases - 1)), taps),
                                               _mm256_srli_epi32 (r, 12));

    const int first = _mm256_cvtsi256_si32 (k);
    const __m256i lane = _mm256_sub_epi32 (k, _mm256_set1_epi32 (first)); // 0 ... 7

    __m256 left = _mm256_setzero_ps();
    __m256 right = _mm256_setzero_ps();
    for (int j = 0; j < tapsPerPhase; ++j)
    {
        const __m256i tap = _mm256_set1_epi32 (j);
        const __m256 leftInput = _mm256_permutevar8x32_ps (_mm256_loadu_ps (x + first - j), lane);
        const __m256 leftCoefficient = _mm256_i32gather_ps (polyphase, _mm256_add_epi32 (leftRow, tap), 4);
        left = _mm256_add_ps (left, _mm256_mul_ps (leftCoefficient, leftInput));

        const __m256i rightEntry = _mm256_add_epi32 (r, _mm256_set1_epi32 (Resampler::tableResolution * j));
        const __m256 active = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (Resampler::wingLength - 1), rightEntry));
        const __m256 rightInput = _mm256_permutevar8x32_ps (_mm256_loadu_ps (x + first + 1 + j), lane);
        const __m256 rightCoefficient =
            _mm256_mask_i32gather_ps (_mm256_setzero_ps(), polyphase, _mm256_add_epi32 (rightRow, tap), active, 4);
        // A lane past its last tap adds +0, which leaves a sum that is never −0 as it is.
        right = _mm256_add_ps (right, _mm256_and_ps (_mm256_mul_ps (rightCoefficient, rightInput), active));
    }
    _mm256_storeu_ps (out, _mm256_mul_ps (_mm256_add_ps (left, right), _mm256_set1_ps (gain)));
}

/** One side of eight downward samples: table positions from the running sums h, samples from
    input, input + inputStep ... */
struct DownwardSide
{
    __m256d hLow, hHigh;
    __m256i limit;
    __m256i input;      // each lane's next sample
    int inputStep;
    int first;          // lane 0's first sample
    bool near;          // whether a tap's samples lie within sixteen neighbours
    __m256i lane, upperLane;
    __m256 upper;
    __m256 sum;

    [[gnu::target ("avx2")]] DownwardSide (__m256d low, __m256d high, int end, __m256i firstInputs, int step)
        : hLow (low), hHigh (high), limit (_mm256_set1_epi32 (end)), input (firstInputs), inputStep (step),
          first (_mm256_cvtsi256_si32 (firstInputs)), sum (_mm256_setzero_ps())
    {
        lane = _mm256_sub_epi32 (input, _mm256_set1_epi32 (first));
        near = _mm256_testz_si256 (_mm256_cmpgt_epi32 (lane, _mm256_set1_epi32 (15)), _mm256_set1_epi32 (-1));
        upper = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (lane, _mm256_set1_epi32 (7)));
        upperLane = _mm256_sub_epi32 (lane, _mm256_set1_epi32 (8));
    }

    /** Adds tap j; false once no lane has taps left. A lane past its last tap adds nothing:
        its sum is never −0, so adding +0 leaves it as it is. */
    [[gnu::target ("avx2")]] bool add (const float* c, const float* x, int j, __m256d step)
    {
        const __m256i entry = truncateToInt (hLow, hHigh);
        const __m256i activeBits = _mm256_cmpgt_epi32 (limit, entry);
        if (_mm256_testz_si256 (activeBits, activeBits))
            return false;
        const __m256 active = _mm256_castsi256_ps (activeBits);
        const __m256 coefficient = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), c, entry, active, 4);
        __m256 sample;
        if (near)
        {
            const float* from = x + first + j * inputStep;
            sample = _mm256_blendv_ps (_mm256_permutevar8x32_ps (_mm256_loadu_ps (from), lane),
                                       _mm256_permutevar8x32_ps (_mm256_loadu_ps (from + 8), upperLane), upper);
        }
        else
        {
            sample = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), x, input, active, 4);
            input = _mm256_add_epi32 (input, _mm256_set1_epi32 (inputStep));
        }
        sum = _mm256_add_ps (sum, _mm256_and_ps (_mm256_mul_ps (coefficient, sample), active));
        hLow = _mm256_add_pd (hLow, step);
        hHigh = _mm256_add_pd (hHigh, step);
        return true;
    }
};

/** Factor < 1: the positions in the table follow from a running sum per lane, and the samples
    lie further apart than eight neighbours. */
[[gnu::target ("avx2")]] void filterEightDownward (const float* c, const float* x, const double* times, double step, float gain,
                                                   float* out)
{
    __m256i k;
    __m256d fLow, fHigh;
    splitTimes (times, k, fLow, fHigh);

    const __m256d stepLanes = _mm256_set1_pd (step);
    const __m256d one = _mm256_set1_pd (1.0);
    DownwardSide left (_mm256_mul_pd (fLow, stepLanes), _mm256_mul_pd (fHigh, stepLanes), Resampler::wingLength, k, -1);

    const __m256d restLow = _mm256_sub_pd (one, fLow);
    const __m256d restHigh = _mm256_sub_pd (one, fHigh);
    // 1 − f of exactly 0 starts one step on, as in filterOne.
    const __m256d startLow = _mm256_add_pd (_mm256_mul_pd (restLow, stepLanes),
                                            _mm256_and_pd (_mm256_cmp_pd (restLow, _mm256_setzero_pd(), _CMP_EQ_OQ), stepLanes));
    const __m256d startHigh = _mm256_add_pd (_mm256_mul_pd (restHigh, stepLanes),
                                             _mm256_and_pd (_mm256_cmp_pd (restHigh, _mm256_setzero_pd(), _CMP_EQ_OQ), stepLanes));
    DownwardSide right (startLow, startHigh, Resampler::wingLength - 1, _mm256_add_epi32 (k, _mm256_set1_epi32 (1)), 1);

    // The two sides in one loop, so that their chains of additions overlap.
    bool leftGoes = true, rightGoes = true;
    for (int j = 0; leftGoes || rightGoes; ++j)
    {
        leftGoes = leftGoes && left.add (c, x, j, stepLanes);
        rightGoes = rightGoes && right.add (c, x, j, stepLanes);
    }

    _mm256_storeu_ps (out, _mm256_mul_ps (_mm256_add_ps (left.sum, right.sum), _mm256_set1_ps (gain)));
}

/** Eight samples that share one fraction, so one row of coefficients per side, the samples of
    lane i at first + i × stride: the coefficients are the same in every lane, and with a stride
    of 1 (or 2, through the window split into its even and odd samples) the inputs of a tap are
    eight neighbours. */
struct AlikeRows
{
    const float* left;
    int leftLength;
    const float* right;
    int rightLength;
};

/** The inputs of one tap of the eight lanes: Stride 1 and 2 read eight neighbours, 0 stands for
    any other stride. */
template <int Stride>
struct AlikeInput
{
    const float* x;
    const float* evenOdd;
    int halfLength;
    int first;
    int stride;

    [[gnu::target ("avx2")]] __m256 at (int offset) const
    {
        const int index = first + offset;
        if (Stride == 1)
            return _mm256_loadu_ps (x + index);
        if (Stride == 2)
            return _mm256_loadu_ps (evenOdd + (index & 1) * halfLength + (index >> 1));
        const __m256i spread = _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (stride));
        return _mm256_i32gather_ps (x, _mm256_add_epi32 (spread, _mm256_set1_epi32 (index)), 4);
    }
};

/** Blocks × eight samples; block b starts eight periods after block b − 1. Two blocks keep
    four chains of additions going at once. */
template <int Stride, int Blocks>
[[gnu::target ("avx2")]] void filterAlike (const AlikeRows& rows, AlikeInput<Stride> input, float gain, float* out, int outStride)
{
    AlikeInput<Stride> inputs[Blocks];
    for (int b = 0; b < Blocks; ++b)
    {
        inputs[b] = input;
        inputs[b].first += b * lanes * input.stride;
    }

    __m256 left[Blocks], right[Blocks];
    for (int b = 0; b < Blocks; ++b)
        left[b] = right[b] = _mm256_setzero_ps();
    const int both = std::min (rows.leftLength, rows.rightLength);
    int j = 0;
    for (; j < both; ++j)
    {
        const __m256 l = _mm256_set1_ps (rows.left[j]);
        const __m256 r = _mm256_set1_ps (rows.right[j]);
        for (int b = 0; b < Blocks; ++b)
        {
            left[b] = _mm256_add_ps (left[b], _mm256_mul_ps (l, inputs[b].at (-j)));
            right[b] = _mm256_add_ps (right[b], _mm256_mul_ps (r, inputs[b].at (1 + j)));
        }
    }
    for (int k = j; k < rows.leftLength; ++k)
        for (int b = 0; b < Blocks; ++b)
            left[b] = _mm256_add_ps (left[b], _mm256_mul_ps (_mm256_set1_ps (rows.left[k]), inputs[b].at (-k)));
    for (int k = j; k < rows.rightLength; ++k)
        for (int b = 0; b < Blocks; ++b)
            right[b] = _mm256_add_ps (right[b], _mm256_mul_ps (_mm256_set1_ps (rows.right[k]), inputs[b].at (1 + k)));

    alignas (32) float result[lanes * Blocks];
    for (int b = 0; b < Blocks; ++b)
        _mm256_store_ps (result + b * lanes, _mm256_mul_ps (_mm256_add_ps (left[b], right[b]), _mm256_set1_ps (gain)));
    for (int i = 0; i < lanes * Blocks; ++i)
        out[i * outStride] = result[i];
}

template <int Stride>
[[gnu::target ("avx2")]] void filterAlike (int blocks, const AlikeRows& rows, const AlikeInput<Stride>& input, float gain, float* out,
                                           int outStride)
{
    if (blocks == 2)
        filterAlike<Stride, 2> (rows, input, gain, out, outStride);
    else
        filterAlike<Stride, 1> (rows, input, gain, out, outStride);
}

const bool hasAvx2 = __builtin_cpu_supports ("avx2");
#endif

std::atomic<bool> wideInstructions { true };
} // namespace

void Resampler::setWideInstructions (bool enabled) noexcept
{
    wideInstructions = enabled;
}

const std::vector<double>& Resampler::getFilterTable()
{
    return sharedFilter().table;
}

bool Resampler::isUsableFactor (double factor) noexcept
{
    return std::isfinite (factor) && factor >= 1.0 / factorLimit && factor <= factorLimit;
}

struct ResamplerState
{
    std::unique_ptr<FilterCoefficients> ownCoefficients; // for a table other than the shared one
    const FilterCoefficients* coefficients = nullptr;
    float gain = 1.0f;
    int zeroCrossings = Resampler::zeroCrossings;
    int wingLength = Resampler::wingLength;
    double minimumFactor = 1.0;
    double maximumFactor = 1.0;
    int windowSize = 0;          // input samples the window takes before it must be processed
    std::vector<float> window;   // windowSize + reach samples, and some spare
    int readPosition = 0;
    int writePosition = 0;
    int reach = 0;               // samples the filter needs on each side of an output instant
    int stagingSize = 0;
    std::vector<float> staging;  // produced, not yet handed out
    int stagedCount = 0;
    double time = 0.0;
    std::vector<double> times = std::vector<double> (1024); // output times not yet filtered

    // The window split into its even and odd samples, for samples two apart.
    std::vector<float> evenOdd;
    int halfLength = 0;
    bool evenOddCurrent = false;
    // Rows of coefficients of the fractions that repeat, when the factor is below 1.
    std::vector<float> downwardRows[4];
    double downwardRowFraction[2] { -1.0, -1.0 };

    /** The staged samples first ... first + count − 1, at the times kept for them. */
    void filterTimes (int first, int count, double factor, float g)
    {
        float* out = staging.data() + first;
        int i = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (hasAvx2 && wideInstructions)
        {
            const double step = std::min ((double) Resampler::tableResolution, factor * Resampler::tableResolution);
            while (i + lanes <= count)
            {
                // At a ratio of small numbers (2:1, 1:2) the fractions repeat exactly, every
                // output or every other one.
                if (int done = filterRepeating (i, count, factor, step, g, out))
                {
                    i += done;
                    continue;
                }
                if (factor >= 1.0)
                    filterEightUpward (coefficients->polyphase.data(), window.data(), times.data() + i, g, out + i);
                else
                    filterEightDownward (coefficients->linear.data(), window.data(), times.data() + i, step, g, out + i);
                i += lanes;
            }
        }
#endif
        for (; i < count; ++i)
            out[i] = filterOne (coefficients->linear.data(), window.data(), times[(size_t) i], factor) * g;
    }

#if defined(__x86_64__) || defined(__i386__)
    /** When the outputs from i on repeat their fractions with a period of 1 or 2, computes
        eight periods of them and returns how many; else 0. */
    int filterRepeating (int i, int count, double factor, double step, float g, float* out)
    {
        for (int period = 1; period <= 2; ++period)
        {
            // Sixteen periods when there are, else eight.
            const int blocks = i + 2 * lanes * period <= count ? 2 : 1;
            const int periods = lanes * blocks;
            if (i + periods * period > count)
                return 0;
            const double* t = times.data() + i;
            int stride = 0;
            bool repeating = true;
            for (int phase = 0; phase < period && repeating; ++phase)
            {
                const double fraction = t[phase] - (int) t[phase];
                const int gap = (int) t[phase + period] - (int) t[phase];
                stride = phase == 0 ? gap : stride;
                repeating = gap == stride;
                for (int m = 1; m < periods && repeating; ++m)
                {
                    const double later = t[phase + m * period];
                    repeating = later - (int) later == fraction && (int) later - (int) t[phase + (m - 1) * period] == stride;
                }
            }
            if (! repeating || stride < 1)
                continue;

            if (stride == 2)
                splitEvenOdd();
            for (int phase = 0; phase < period; ++phase)
            {
                const auto rows = rowsFor (t[phase], factor, step, phase);
                const int position = (int) t[phase];
                float* phaseOut = out + i + phase;
                if (stride == 1)
                    filterAlike<1> (blocks, rows, { window.data(), nullptr, 0, position, 1 }, g, phaseOut, period);
                else if (stride == 2)
                    filterAlike<2> (blocks, rows, { window.data(), evenOdd.data(), halfLength, position, 2 }, g, phaseOut, period);
                else
                    filterAlike<0> (blocks, rows, { window.data(), nullptr, 0, position, stride }, g, phaseOut, period);
            }
            return periods * period;
        }
        return 0;
    }

    /** The two rows of coefficients at time t. */
    AlikeRows rowsFor (double t, double factor, double step, int slot)
    {
        constexpr int resolution = Resampler::tableResolution;
        const double f = t - (int) t;
        if (factor >= 1.0)
        {
            const float* polyphase = coefficients->polyphase.data();
            const int l = (int) (f * resolution);
            const double rightStart = (1.0 - f) * resolution;
            int r = (int) rightStart;
            if (rightStart == 0.0)
                r += resolution;
            return { polyphase + (size_t) l * tapsPerPhase, tapsPerPhase,
                     polyphase + (size_t) (r % resolution) * tapsPerPhase + r / resolution,
                     (wingLength - 1 - r + resolution - 1) / resolution };
        }

        auto& left = downwardRows[2 * slot];
        auto& right = downwardRows[2 * slot + 1];
        if (downwardRowFraction[slot] == f)
            return { left.data(), (int) left.size(), right.data(), (int) right.size() };
        downwardRowFraction[slot] = f;

        const float* c = coefficients->linear.data();
        left.clear();
        right.clear();
        for (double h = f * step; (int) h < wingLength; h += step)
            left.push_back (c[(int) h]);
        double h = (1.0 - f) * step;
        if (1.0 - f == 0.0)
            h += step;
        for (; (int) h < wingLength - 1; h += step)
            right.push_back (c[(int) h]);
        return { left.data(), (int) left.size(), right.data(), (int) right.size() };
    }

    void splitEvenOdd()
    {
        if (evenOddCurrent)
            return;
        evenOddCurrent = true;
        halfLength = (int) window.size() / 2 + lanes + 1;
        evenOdd.assign (2 * (size_t) halfLength, 0.0f);
        for (size_t n = 0; n < window.size(); ++n)
            evenOdd[(n & 1) * (size_t) halfLength + n / 2] = window[n];
    }
#endif

    /** Hands staged samples to out, as many as room allows, and keeps the rest in front. */
    void unstage (float* out, int room, int& written)
    {
        const int count = std::min (stagedCount, room - written);
        if (count <= 0)
            return;
        std::copy (staging.begin(), staging.begin() + count, out + written);
        std::copy (staging.begin() + count, staging.begin() + stagedCount, staging.begin());
        stagedCount -= count;
        written += count;
    }

    /** One processing step: takes input, returns the samples written to out, -1 when the
        factor is outside the state's range, -2 when a pass would overflow the staging. */
    int process (double factor, const float* input, int count, bool last, int& taken, float* out, int room)
    {
        taken = 0;
        int written = 0;
        if (factor < minimumFactor || factor > maximumFactor)
            return -1;

        unstage (out, room, written);
        if (stagedCount > 0)
            return written;

        float g = gain;
        if (factor < 1.0)
            g *= (float) factor;

        const double timeStep = 1.0 / factor;

        for (;;)
        {
            const int copied = std::min (windowSize - writePosition, count - taken);
            if (copied > 0)
            {
                std::copy (input + taken, input + taken + copied, window.begin() + writePosition);
                taken += copied;
                writePosition += copied;
            }

            int n;
            if (last && taken == count)
            {
                n = writePosition - reach;
                std::fill (window.begin() + writePosition, window.begin() + writePosition + reach, 0.0f);
            }
            else
            {
                n = writePosition - 2 * reach;
            }
            if (n <= 0)
                break;

            evenOddCurrent = false; // the window holds new samples
            // The output times first, then the samples at them, a batch at a time.
            int produced = 0;
            int timed = 0;
            const double endTime = time + n;
            double t = time;
            while (t < endTime)
            {
                // A pass that would write beyond the staging fails instead of overrunning it.
                if (produced >= stagingSize)
                {
                    time = t;
                    return -2;
                }
                times[(size_t) timed++] = t;
                ++produced;
                if (timed == (int) times.size())
                {
                    filterTimes (produced - timed, timed, factor, g);
                    timed = 0;
                }
                t += timeStep;
            }
            time = t;
            filterTimes (produced - timed, timed, factor, g);

            time -= n;
            readPosition += n;
            const int creep = (int) time - reach;
            if (creep != 0)
            {
                time -= creep;
                readPosition += creep;
            }

            const int from = readPosition - reach;
            const int keep = std::max (0, writePosition - from);
            std::copy (window.begin() + from, window.begin() + from + keep, window.begin());
            writePosition = keep;
            readPosition = reach;

            stagedCount = produced;
            unstage (out, room, written);
            if (stagedCount > 0)
                break;
        }
        return written;
    }
};


void ResamplerStateDeleter::operator() (ResamplerState* state) const noexcept
{
    delete state;
}

ResamplerStatePtr resample_open (const std::vector<double>& table, double minimumFactor, double maximumFactor)
{
    if (! Resampler::isUsableFactor (minimumFactor) || ! Resampler::isUsableFactor (maximumFactor)
        || minimumFactor > maximumFactor)
        return {};
    if ((int) table.size() < Resampler::wingLength)
        return {};

    ResamplerStatePtr state (new ResamplerState());
    const auto& shared = sharedFilter();
    if (&table == &shared.table)
    {
        state->coefficients = &shared.coefficients;
    }
    else
    {
        state->ownCoefficients = std::make_unique<FilterCoefficients> (table);
        state->coefficients = state->ownCoefficients.get();
    }
    state->minimumFactor = minimumFactor;
    state->maximumFactor = maximumFactor;

    const double halfCrossings = (Resampler::zeroCrossings + 1) / 2; // 18
    const int reachForMinimum = (int) (halfCrossings * std::max (1.0, 1.0 / minimumFactor) + 10);
    const int reachForMaximum = (int) (halfCrossings * std::max (1.0, 1.0 / maximumFactor) + 10);
    state->reach = std::max (reachForMinimum, reachForMaximum);

    state->windowSize = std::max (2 * state->reach + 10, 4096);
    // Past the window proper, zeros that the eight-lane filters may read with a tap's
    // neighbours and never use.
    state->window.assign ((size_t) (state->windowSize + state->reach + 32), 0.0f);
    state->readPosition = state->reach;
    state->writePosition = state->reach;

    state->stagingSize = (int) (state->windowSize * maximumFactor + 2);
    state->staging.assign ((size_t) state->stagingSize, 0.0f);
    state->time = state->reach;
    return state;
}

Resampler::Resampler (int inputRate, int outputRate, int blockSize, int length)
    : blockSize_ (blockSize),
      length_ (std::max (0, length)),
      factor_ ((double) outputRate / (double) inputRate),
      output_ ((size_t) length_, 0.0f)
{
    state_ = resample_open (getFilterTable(), factor_, factor_);
}

Resampler::~Resampler() = default;

void Resampler::resample (std::vector<float>& buffer)
{
    if ((int) buffer.size() < length_)
        buffer.resize ((size_t) length_, 0.0f);
    resample (buffer.data());
}

void Resampler::resample (float* buffer)
{
    std::fill (output_.begin(), output_.end(), 0.0f);

    state_ = resample_open (getFilterTable(), factor_, factor_);
    if (state_ == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        juce::String ("resample@") + juce::String (__LINE__)
                                            + ": no resampling at the factor " + juce::String (factor_));
        std::copy (output_.begin(), output_.end(), buffer);
        return;
    }

    int used = 0;
    int produced = 0;
    for (;;)
    {
        const int count = std::max (0, std::min (blockSize_, length_ - used));
        const bool last = length_ - used <= blockSize_;
        const int room = std::min ((int) (blockSize_ * factor_ + 10), length_ - produced);

        int taken = 0;
        const int n = state_->process (factor_, buffer + used, count, last, taken, output_.data() + produced, room);
        used += taken;

        if (n < 0)
            break;
        if (n == 0)
        {
            // Nothing came out and nothing went in: the output is full (or the block size
            // lets nothing through), and another step would do exactly the same.
            if (used == length_ || taken == 0)
                break;
            continue;
        }
        produced += n;
    }

    std::copy (output_.begin(), output_.end(), buffer);
}
} // namespace audio
