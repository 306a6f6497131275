#pragma once

#include <JuceHeader.h>

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace ecosystem
{
/** A frequency-domain kernel laid out as the cabinet data is (microphone, position, group,
    bins 0 to 1024 of a 2048-point spectrum). Here it only lends its work area to the
    extraction of a KUV section. */
struct DravonKernel
{
    using Bins = std::array<float, 1025>;
    using Array = std::array<std::array<std::array<Bins, 4>, 2>, 8>;

    Array magnitude;
    Array phase;
    std::array<Bins, 4> work;
    std::array<float, 8> gains;

    DravonKernel();

    static void fillArray (Array& array, float value);
};

/** Real FFT of fixed length 2048; only the inverse transform is needed. */
class Fix2048FFT
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;

    Fix2048FFT();

    /** Inverse transform of a full Hermitian spectrum of `size` bins, scaled by 1 / size, into
        `size` real samples. */
    void inverseRescaled (const std::complex<float>* spectrum, float* out);

private:
    juce::dsp::FFT fft_;
    std::vector<float> work_;
};

/** Reads impulse responses from a KUV file: three responses stored as magnitude and phase of
    a 2048-point spectrum, turned back into 1792 samples at 96 kHz each.

    The header is checked once, by the constructor; a bad file leaves a reader that extracts
    nothing. The file stays open for the reader's life; each extract() positions the stream
    itself, so sections can be read in any order and more than once. */
class KuvFileReader
{
public:
    enum Order : int
    {
        First = 0,
        Second = 1,
        Third = 2
    };

    static constexpr juce::int64 validSize = 18455;
    static constexpr juce::int64 smallestLongerSize = 18463;
    static constexpr int sectionValues = 2049;
    static constexpr int sectionBytes = 3 * sectionValues; // 6147
    static constexpr int numSamples = 1792;

    explicit KuvFileReader (juce::File file);

    /** The section's 1792 samples; empty when the file cannot be read. */
    std::vector<float> extract (Order order);

    /** 0 unreadable, 1 impulse response, 2 converted WAV (rejected). */
    int getKind() const noexcept { return kind_; }
    int getVersion() const noexcept { return version_; }
    int getDataOffset() const noexcept { return dataOffset_; }

private:
    void readHeader();
    void logError (const juce::String& function, int line, const juce::String& reason) const;

    juce::File file_;
    std::unique_ptr<juce::FileInputStream> stream_;
    int kind_ = 0;
    int version_ = -1;
    int dataOffset_ = -1;
    int lastHeaderByte_ = -1;
};
} // namespace ecosystem
