#pragma once

#include <memory>
#include <vector>

namespace audio
{
/** The running state of one resampling pass: the input window, the samples produced but not
    yet handed out and the current time. Opaque outside the resampler. */
struct ResamplerState;

/** Releases a state where its type is unknown. */
struct ResamplerStateDeleter
{
    void operator() (ResamplerState*) const noexcept;
};

using ResamplerStatePtr = std::unique_ptr<ResamplerState, ResamplerStateDeleter>;

/** Band-limited resampling of one fixed-length block of float samples (Julius O. Smith's
    method): a Kaiser-windowed sinc low-pass, stored as a finely sampled table of one wing, is
    centred on each output instant; when the rate goes down the filter is stretched, so the
    cut-off follows the lower rate.

    The filter has 35 zero crossings, 4096 table entries per crossing, a cut-off of 0.45 of
    the lower rate and a Kaiser beta of 6. Coefficients are taken at the nearest table entry
    below the exact position (no interpolation between entries).

    Every call of resample() starts from silence, so equal inputs give equal outputs. The
    filter table is built once for the whole process, on first use, and never changes after:
    every resampler reads the same table, from any thread. An object is used by one thread.

    Where the processor has AVX2, eight output samples are computed side by side, each summed
    exactly as it would be alone, so the output bytes do not depend on the processor.

    Factors (output rate / input rate) beyond factorLimit either way are refused: the work
    and the memory of one conversion grow with the factor, and no audio the program handles
    needs more. */
class Resampler
{
public:
    static constexpr int zeroCrossings = 35;
    static constexpr int tableResolution = 4096;
    static constexpr int wingLength = tableResolution * (zeroCrossings - 1) / 2; // 69632
    static constexpr double cutOff = 0.45;
    static constexpr double kaiserBeta = 6.0;
    static constexpr double factorLimit = 256.0;

    /** Prepares the conversion from inputRate to outputRate of buffers of `length` samples,
        handed to the filter at most blockSize input samples at a time. */
    Resampler (int inputRate, int outputRate, int blockSize, int length);
    ~Resampler();

    Resampler (const Resampler&) = delete;
    Resampler& operator= (const Resampler&) = delete;

    /** Replaces the `length` samples of buffer by the resampled signal. The output covers the
        input's duration (length × factor samples, at most `length`); the rest is zero.
        Rates that give no usable factor (zero, negative, beyond factorLimit either way)
        write `length` zeros and log an error. */
    void resample (float* buffer);

    /** The same on a vector, which must hold at least `length` samples. */
    void resample (std::vector<float>& buffer);

    double getFactor() const noexcept { return factor_; }
    int getLength() const noexcept { return length_; }

    /** The one-wing filter table (wingLength entries), shared by every resampler. */
    static const std::vector<double>& getFilterTable();

    /** Whether resampling by factor is possible: a finite number within factorLimit either way. */
    static bool isUsableFactor (double factor) noexcept;

    /** Whether eight output samples are computed at once where the processor can (AVX2);
        on by default. Either way gives the same bytes; switched off, every sample is computed
        alone, which the tests compare against. */
    static void setWideInstructions (bool enabled) noexcept;

    /** The result of the last resample() call (`length` samples). */
    const std::vector<float>& getOutput() const noexcept { return output_; }

private:
    int blockSize_;
    int length_;
    double factor_;
    std::vector<float> output_;
    ResamplerStatePtr state_;
};

/** Opens a resampler state for factors between minimumFactor and maximumFactor with the given
    one-wing filter table (Resampler::wingLength entries); null when the minimum exceeds the
    maximum or either is not a usable factor. Given the shared table, the state reads the
    shared coefficients; any other table is copied into the state. */
ResamplerStatePtr resample_open (const std::vector<double>& table, double minimumFactor, double maximumFactor);
} // namespace audio
