#pragma once

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/KuvFileReader.h>

#include <JuceHeader.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ecosystem
{
/** Turns one user impulse response (an audio file, a KUV file, or values restored from a
    backup) into the block a unit loads: a structWave96K for the 96 kHz unit, one of the four
    version-3 48 kHz blocks for the others. On the way the start of the response is trimmed or
    aligned, the samples are resampled to the unit's rate and normalised to full scale.

    One extractor per impulse response, used by one thread. A builder that cannot read its
    input returns false and leaves the caller's block as it was. */
class UserIRDataExtractor
{
public:
    /** How the start of a 48 kHz response is placed. */
    enum LatencyMode : int
    {
        MinLatency = 0, // leading samples before the onset dropped, at most 255
        MinPhase = 1,   // aligned to a reference by cross-correlation
        Original = 2    // unchanged; so is every other value
    };

    /** name: the device name of the response, normally from getUserIRShortName(). */
    explicit UserIRDataExtractor (const juce::String& name);

    /** The device name for a file: the first 58 bytes of the UTF-8 name without extension,
        every byte that is not a letter, a digit, a hyphen or a space turned into a space. */
    static juce::String getUserIRShortName (const juce::File& file);
    /** The same for a name that is no file's, such as one a backup kept. */
    static juce::String getUserIRShortName (const juce::String& name);

    /** Reads the first channel of the reader: reader's rate × seconds samples, at least 896,
        at most what the file holds. False when the samples cannot be read, or the file's rate
        lies outside 1 kHz to 1 MHz; getLastError() then says why. */
    bool readSamples (juce::AudioFormatReader& reader, float seconds);

    /** The same from samples at the given rate. */
    bool readSamples (const std::vector<float>& source, int sampleRate, float seconds);

    /** The position of the onset, the first sample reaching a tenth of the peak, at most 255;
        with the threshold it used. */
    std::pair<std::uint8_t, double> computeLegacyOffset() const;

    /** A structWave96K from an audio file: trimmed to its onset, resampled to 96 kHz, the same
        samples in all three chunks. */
    bool extract96KDravonIR (juce::AudioFormatReader& reader, juce::MemoryBlock& out);

    /** A structWave96K from the three sections of a KUV file, each normalised on its own.
        When a section cannot be read `out` is left empty and the result is false. */
    bool extract96KDravonIR (KuvFileReader& reader, juce::MemoryBlock& out);

    /** Writes one 96 kHz chunk from the current samples, normalised to their peak. */
    void fillData (Int24TemporalWav96& chunk) const;

    /** A 48 kHz block of kind T from an audio file. `reference` (32-bit floats) is used by
        MinPhase only. */
    template <class T>
    bool extract48KDravonIRV2 (juce::AudioFormatReader& reader, const juce::MemoryBlock& reference,
                               juce::MemoryBlock& out, LatencyMode mode);

    /** A 48 kHz block of kind T from section 0 of a KUV file. */
    template <class T>
    bool extract48KDravonIRV2 (KuvFileReader& reader, const juce::MemoryBlock& reference,
                               juce::MemoryBlock& out, LatencyMode mode);

    /** A 48 kHz block of kind T from samples at the given rate, with the given studio. */
    template <class T>
    bool extract48KDravonIRV2 (const std::vector<float>& source, int sampleRate, const juce::MemoryBlock& reference,
                               juce::MemoryBlock& out, LatencyMode mode, const juce::String& studio);

    /** The shared core: readSamples is called with the seconds to read. */
    template <class T>
    bool extract48KDravonIRV2 (T& block, std::function<bool (float)> readSamples, int sampleRate,
                               const juce::MemoryBlock& reference, juce::MemoryBlock& out, LatencyMode mode,
                               const juce::String& studio);

    /** A 48 kHz block of kind T from stored 24-bit values: value i becomes sample i (its low
        three bytes); values beyond the block's length are ignored, missing ones are zero. */
    template <class T>
    void extract48KDravonFromInt24Values (const std::vector<int>& values, juce::MemoryBlock& out);

    /** The seconds read for a block of kind T: 1.5 × its samples at 48 kHz. */
    template <class T>
    static float secondsToRead();

    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples_; }
    int getSampleCount() const noexcept { return sampleCount_; }
    const juce::String& getName() const noexcept { return name_; }

    /** Why the last reading of samples failed, for the caller's message; empty after a
        success. */
    const juce::String& getLastError() const noexcept { return lastError_; }

private:
    float computePeak() const;
    void keepSamplesFrom (int first);
    void resampleTo (int sampleRate, int targetRate);

    juce::AudioBuffer<float> samples_;
    int sampleCount_ = 0;
    juce::String name_;
    juce::String lastError_;
};
} // namespace ecosystem
