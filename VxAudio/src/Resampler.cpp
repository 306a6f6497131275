#include <VxAudio/Resampler.h>

#include <VxCommon/Logger.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

/** The table and its single-precision form, which is what the filter multiplies by. */
struct SharedFilter
{
    std::vector<double> table = makeFilterTable();
    std::vector<float> coefficients { table.begin(), table.end() };
};

const SharedFilter& sharedFilter()
{
    // Built on first use; the initialisation of a local static is thread-safe, and nothing
    // writes to it afterwards.
    static const SharedFilter filter;
    return filter;
}
} // namespace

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
    const float* coefficients = nullptr; // the shared coefficients, or ownCoefficients
    std::vector<float> ownCoefficients;
    float gain = 1.0f;
    int zeroCrossings = Resampler::zeroCrossings;
    int wingLength = Resampler::wingLength;
    double minimumFactor = 1.0;
    double maximumFactor = 1.0;
    int windowSize = 0;          // input samples the window takes before it must be processed
    std::vector<float> window;   // windowSize + reach samples
    int readPosition = 0;
    int writePosition = 0;
    int reach = 0;               // samples the filter needs on each side of an output instant
    int stagingSize = 0;
    std::vector<float> staging;  // produced, not yet handed out
    int stagedCount = 0;
    double time = 0.0;

    /** One output sample at time t (an index into the window). */
    float filter (double t, double factor) const
    {
        constexpr int resolution = Resampler::tableResolution;
        const int k = (int) t;
        const double f = t - k;
        const float* c = coefficients;
        const float* x = window.data();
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

            int produced = 0;
            const double endTime = time + n;
            while (time < endTime)
            {
                // A pass that would write beyond the staging fails instead of overrunning it.
                if (produced >= stagingSize)
                    return -2;
                staging[(size_t) produced++] = filter (time, factor) * g;
                time += timeStep;
            }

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
        state->coefficients = shared.coefficients.data();
    }
    else
    {
        state->ownCoefficients.assign (table.begin(), table.begin() + Resampler::wingLength);
        state->coefficients = state->ownCoefficients.data();
    }
    state->minimumFactor = minimumFactor;
    state->maximumFactor = maximumFactor;

    const double halfCrossings = (Resampler::zeroCrossings + 1) / 2; // 18
    const int reachForMinimum = (int) (halfCrossings * std::max (1.0, 1.0 / minimumFactor) + 10);
    const int reachForMaximum = (int) (halfCrossings * std::max (1.0, 1.0 / maximumFactor) + 10);
    state->reach = std::max (reachForMinimum, reachForMaximum);

    state->windowSize = std::max (2 * state->reach + 10, 4096);
    state->window.assign ((size_t) (state->windowSize + state->reach), 0.0f);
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
