/*
 * Turns impulse responses from audio files, sample vectors, KUV files or stored integers into the
 * binary blocks written to out. Most paths read into samples_ and sampleCount_, shift or resample
 * there, then write peak-scaled samples into a block, update its checksum and copy it out. Those
 * two members are working state that each read replaces, so an object handles one extraction at a
 * time. The order is fixed: the checksum follows the samples, and the block is finished after its
 * checksums. The 48 kHz variants for files, vectors and KUV sections share one routine, which gets
 * its input through a read callback.
 */
#include <VxEcosystem/UserIRDataExtractor.h>

#include <VxAudio/CrossCorrelation.h>
#include <VxAudio/Resampler.h>
#include <VxCommon/Converter.h>

#include <cmath>
#include <cstring>

namespace ecosystem
{
namespace
{
constexpr int shortNameBytes = 58;
// A lower bound on the samples asked for, so that low rates do not shorten the read too far. The
// source may still hold fewer.
constexpr int smallestRead = 896;
constexpr int unitRate48 = 48000;
constexpr int unitRate96 = 96000;

// Rates outside these are no audio a unit can use: a header claiming one is corrupt. Reading
// rate × seconds samples at a huge rate could ask for gigabytes, and resampling from a tiny
// one (1 Hz to 96 kHz) multiplies every sample by the ratio of the rates.
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 1000000.0;

// Both limits are themselves allowed: 1000 Hz passes and 999.9 Hz does not. NaN and infinity are
// refused as well.
bool isUsableRate (double rate)
{
    return std::isfinite (rate) && rate >= lowestSampleRate && rate <= highestSampleRate;
}

juce::String unusableRateError (double rate)
{
    return "Unsupported sample rate " + juce::String (rate) + " Hz: impulse responses must be between "
           + juce::String ((int) lowestSampleRate) + " Hz and " + juce::String ((int) highestSampleRate) + " Hz";
}

std::vector<float> referenceSamples (const juce::MemoryBlock& reference)
{
    // Only whole floats count: a block of 10 bytes gives 2 values and its last 2 bytes are
    // ignored.
    std::vector<float> values (reference.getSize() / sizeof (float));
    const auto* bytes = static_cast<const std::uint8_t*> (reference.getData());
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Stored little-endian whatever the host.
        const std::uint32_t bits = (std::uint32_t) bytes[4 * i] | ((std::uint32_t) bytes[4 * i + 1] << 8)
                                   | ((std::uint32_t) bytes[4 * i + 2] << 16) | ((std::uint32_t) bytes[4 * i + 3] << 24);
        // Copies the bit pattern, not the number: the bytes 00 00 80 3F form 0x3F800000, which
        // becomes 1.0. A pointer cast instead would break the aliasing rules.
        std::memcpy (&values[i], &bits, sizeof (float));
    }
    return values;
}
} // namespace

UserIRDataExtractor::UserIRDataExtractor (const juce::String& name)
    : name_ (name)
{
}

juce::String UserIRDataExtractor::getUserIRShortName (const juce::File& file)
{
    return getUserIRShortName (file.getFileNameWithoutExtension());
}

juce::String UserIRDataExtractor::getUserIRShortName (const juce::String& name)
{
    // The limit and the character test work on UTF-8 bytes, not characters. A name of 70 bytes is
    // cut to 58, and a character of several bytes is judged byte by byte.
    const auto utf8 = name.toStdString();
    std::string shortName;
    for (size_t i = 0; i < utf8.size() && i < (size_t) shortNameBytes; ++i)
        shortName.push_back (vx::Converter::isAllowedChar (utf8[i]) ? utf8[i] : ' ');
    return juce::String (shortName);
}

// Loads the start of the file as one channel. Old samples and the old error are dropped first, and
// sampleCount_ is set only at the very end, so after a failure the object counts no samples and
// lastError_ holds the reason.
bool UserIRDataExtractor::readSamples (juce::AudioFormatReader& reader, float seconds)
{
    sampleCount_ = 0;
    samples_.setSize (0, 0);
    lastError_ = {};

    if (! isUsableRate (reader.sampleRate))
    {
        lastError_ = unusableRateError (reader.sampleRate);
        return false;
    }
    if (reader.numChannels < 1 || reader.lengthInSamples < 0)
    {
        lastError_ = "The audio file holds no samples";
        return false;
    }

    // At 44100 Hz, 0.028 s gives 1234 samples, the fraction being cut. At 8000 Hz it gives 224,
    // which the next line raises to 896.
    auto requested = (juce::int64) (reader.sampleRate * (double) seconds);
    requested = juce::jmax (requested, (juce::int64) smallestRead);
    // lengthInSamples counts frames: every channel holds that many samples.
    const juce::int64 available = reader.lengthInSamples;
    // A file shorter than the request is read whole. The narrowing to int relies on the rate limit
    // and short durations: 1000000 Hz for 0.308 s is about 308000 samples.
    const auto count = (int) juce::jmin (requested, available);

    samples_.setSize (1, count);
    samples_.clear();

    const juce::String unreadable ("The samples of the audio file cannot be read");
    // A memory-mapped reader can only read a section that has been mapped, so the range is mapped
    // before the common read below.
    if (auto* mapped = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (&reader))
    {
        if (! mapped->mapSectionOfFile ({ 0, (juce::int64) count }))
        {
            lastError_ = unreadable;
            return false;
        }
    }

    if (reader.numChannels == 1)
    {
        if (! reader.read (&samples_, 0, count, 0, true, false))
        {
            lastError_ = unreadable;
            return false;
        }
    }
    else
    {
        // With two or more channels, the first two are read and only the first is kept. The
        // channels are not mixed, so the level of the first stays as it was.
        juce::AudioBuffer<float> both (2, count);
        both.clear();
        if (! reader.read (&both, 0, count, 0, true, true))
        {
            lastError_ = unreadable;
            return false;
        }
        samples_.copyFrom (0, 0, both, 0, 0, count);
    }
    sampleCount_ = count;
    return true;
}

// The same contract as the file variant, for samples already in memory. An empty source is no
// error: it returns true with a count of 0, and the block is later filled with zeros.
bool UserIRDataExtractor::readSamples (const std::vector<float>& source, int sampleRate, float seconds)
{
    sampleCount_ = 0;
    samples_.setSize (0, 0);
    lastError_ = {};
    if (! isUsableRate (sampleRate))
    {
        lastError_ = unusableRateError (sampleRate);
        return false;
    }

    const int requested = juce::jmax ((int) ((float) sampleRate * seconds), smallestRead);
    // Compared as size_t, so a very long source is not narrowed to int before the smaller value is
    // chosen.
    const int count = (int) juce::jmin ((size_t) requested, source.size());
    samples_.setSize (1, count);
    if (count > 0)
        samples_.copyFrom (0, 0, source.data(), count);
    sampleCount_ = count;
    return true;
}

float UserIRDataExtractor::computePeak() const
{
    float peak = 0.0f;
    for (int channel = 0; channel < samples_.getNumChannels(); ++channel)
        for (int i = 0; i < sampleCount_; ++i)
            peak = juce::jmax (peak, std::abs (samples_.getSample (channel, i)));
    return peak;
}

// Finds the onset: the first sample whose magnitude reaches a tenth of the peak. With a peak of
// 0.8 that is the first one at 0.08 or more. A silent response has threshold 0, so its first
// sample already qualifies and the offset is 0.
std::pair<std::uint8_t, double> UserIRDataExtractor::computeLegacyOffset() const
{
    float peak = 0.0f;
    if (samples_.getNumChannels() > 0)
        for (int i = 0; i < sampleCount_; ++i)
            peak = juce::jmax (peak, std::abs (samples_.getSample (0, i)));
    const double threshold = peak / 10.0;

    for (int i = 0;; ++i)
    {
        // Tested before the sample is read, which also covers an empty buffer. The count fits the
        // byte here, because the loop does not go past 255.
        if (i == sampleCount_)
            return { (std::uint8_t) sampleCount_, threshold };
        // The offset is returned as one byte, so an onset later than sample 255 is reported as
        // 255.
        if (i == 255)
            return { (std::uint8_t) 255, threshold };
        if ((double) std::abs (samples_.getSample (0, i)) >= threshold)
            return { (std::uint8_t) i, threshold };
    }
}

// Drops the samples before first. A value of 0 or less, or beyond the count, changes nothing; a
// value equal to the count leaves an empty buffer.
void UserIRDataExtractor::keepSamplesFrom (int first)
{
    if (first <= 0 || first > sampleCount_)
        return;
    juce::AudioBuffer<float> kept (1, sampleCount_ - first);
    kept.copyFrom (0, 0, samples_, 0, first, sampleCount_ - first);
    samples_ = std::move (kept);
    sampleCount_ -= first;
}

// Works on the buffer in place and leaves sampleCount_ unchanged, so later steps go on with the
// same count at the new rate. An empty buffer is left alone, as there is no channel data to hand
// over.
void UserIRDataExtractor::resampleTo (int sampleRate, int targetRate)
{
    if (sampleRate == targetRate || sampleCount_ == 0 || samples_.getNumChannels() == 0)
        return;
    audio::Resampler resampler (sampleRate, targetRate, sampleCount_, sampleCount_);
    resampler.resample (samples_.getWritePointer (0));
}

void UserIRDataExtractor::fillData (Int24TemporalWav96& chunk) const
{
    // Measured once over everything read, including samples beyond the end of the chunk, so the
    // whole response sets the scale.
    const double peak = computePeak();
    const bool hasSamples = samples_.getNumChannels() > 0;
    for (int i = 0; i < Int24TemporalWav96::numSamples; ++i)
    {
        // A response shorter than the chunk is padded with zeros. Without the channel test, an
        // empty buffer would be read at channel 0.
        const double x = hasSamples && i < sampleCount_ ? samples_.getSample (0, i) : 0.0;
        chunk.setSample (i, irblock::toFullScale (x, peak));
    }
    chunk.updateChecksum();
}

// Reads, trims to the onset, resamples to 96 kHz and fills the block. If the read fails, out is
// left as it was.
bool UserIRDataExtractor::extract96KDravonIR (juce::AudioFormatReader& reader, juce::MemoryBlock& out)
{
    auto block = irblock::makeBlock<structWave96K>();
    structWave96K::prepare (*block);
    irblock::writeTextField (block->name, sizeof (block->name), name_);
    irblock::writeTextField (block->studio, sizeof (block->studio), DravonUserIRHelper::defaultStudioId);

    if (! readSamples (reader, 0.028f))
        return false;

    // Trimmed to the onset, however late it comes.
    const double threshold = computePeak() / 10.0;
    // Runs before resampling, so k counts samples at the file's own rate. Unlike
    // computeLegacyOffset(), it has no limit of 255. The loop must stop after the trim, because
    // keepSamplesFrom() changes the buffer and the count it runs over.
    for (int k = 0; k < sampleCount_; ++k)
    {
        if ((double) std::abs (samples_.getSample (0, k)) >= threshold)
        {
            keepSamplesFrom (k);
            break;
        }
    }

    resampleTo ((int) reader.sampleRate, unitRate96);

    // Each chunk receives the same samples here, whereas the KUV variant below gives each chunk
    // its own section.
    for (auto& chunk : block->chunks)
        fillData (chunk);

    irblock::finishBlock (*block, offsetof (structWave96K, chunks));
    irblock::copyBlockTo (*block, out);
    return true;
}

// Takes one KUV section per chunk, with no trimming or resampling. If one section is empty the
// whole block is given up, even if earlier chunks were filled.
bool UserIRDataExtractor::extract96KDravonIR (KuvFileReader& reader, juce::MemoryBlock& out)
{
    auto block = irblock::makeBlock<structWave96K>();
    structWave96K::prepare (*block);
    irblock::writeTextField (block->name, sizeof (block->name), name_);
    irblock::writeTextField (block->studio, sizeof (block->studio), DravonUserIRHelper::defaultStudioId);

    for (int k = 0; k < structWave96K::numChunks; ++k)
    {
        // The chunk index is used directly as the section order, so the values of
        // KuvFileReader::Order must follow the order of the chunks.
        const auto section = reader.extract ((KuvFileReader::Order) k);
        if (section.empty())
        {
            // An empty block is the failure the callers test.
            out.reset();
            return false;
        }
        samples_.setSize (1, (int) section.size());
        samples_.copyFrom (0, 0, section.data(), (int) section.size());
        sampleCount_ = (int) section.size();
        // samples_ holds just this section, so each chunk is scaled by its own peak and not by a
        // peak common to the block.
        fillData (block->chunks[k]);
    }

    irblock::finishBlock (*block, offsetof (structWave96K, chunks));
    irblock::copyBlockTo (*block, out);
    return true;
}

// The extra half leaves room for cutting the start. For 896 samples, 0.028 s is 1344 at 48 kHz, so
// even the largest MinLatency offset of 255 leaves 1089 to fill the block.
template <class T>
float UserIRDataExtractor::secondsToRead()
{
    // 1.5 × the block's samples at 48 kHz, as single-precision constants.
    switch (T::numSamples)
    {
        case 896: return 0.028f;
        case 1792: return 0.056f;
        case 5376: return 0.168f;
        case 9856: return 0.308f;
        default: return (float) (1.5 * T::numSamples / unitRate48);
    }
}

// The common routine for the 48 kHz kinds. The callback must fill samples_ and sampleCount_ of
// this same object, at the rate given in sampleRate. If it returns false, out is not touched.
template <class T>
bool UserIRDataExtractor::extract48KDravonIRV2 (T& block, std::function<bool (float)> read, int sampleRate,
                                                const juce::MemoryBlock& reference, juce::MemoryBlock& out,
                                                LatencyMode mode, const juce::String& studio)
{
    constexpr int n = T::numSamples;
    block.headerLength = 96;
    irblock::writeTextField (block.name, sizeof (block.name), name_);
    irblock::writeTextField (block.studio, sizeof (block.studio), studio);
    block.lengthCode = T::lengthCodeValue;

    if (! read (secondsToRead<T>()))
        return false;

    // Done before the offset is computed, because the offset counts samples at the block's own
    // rate.
    resampleTo (sampleRate, unitRate48);

    // A positive offset skips samples at the start of the source, and a negative one puts zeros
    // before it. Modes other than the two tested below keep 0 and copy from the first sample.
    int offset = 0;
    if (mode == MinLatency)
    {
        offset = computeLegacyOffset().first;
    }
    else if (mode == MinPhase)
    {
        // This mode aligns the response with the reference by the lag of their cross-correlation,
        // which may have either sign.
        const auto referenceValues = referenceSamples (reference);
        const float* signal = samples_.getNumChannels() > 0 ? samples_.getReadPointer (0) : nullptr;
        offset = audio::CrossCorrelation (referenceValues.data(), referenceValues.size(), signal, (size_t) sampleCount_,
                                          (unsigned int) sampleCount_)
                     .getLag();
    }

    // Taken after resampling, which can change the highest value, and over all samples, including
    // those the offset skips.
    const double peak = computePeak();

    int blockIndex = 0;
    int sourceIndex = 0;
    // With n = 896, an offset of 100 puts sample 100 first and sample 995 last. An offset of -100
    // puts sample 0 at position 100 and sample 795 last. Limiting to n keeps an offset of -2000
    // from starting beyond the block: the loop then does not run at all.
    if (offset > 0)
        sourceIndex = juce::jmin (offset, n);
    else if (offset < 0)
        blockIndex = juce::jmin (-offset, n); // those first samples stay zero

    for (; blockIndex < n; ++blockIndex, ++sourceIndex)
    {
        const double x = sourceIndex < sampleCount_ ? samples_.getSample (0, sourceIndex) : 0.0;
        block.chunk.setSample (blockIndex, irblock::toFullScale (x, peak));
    }

    block.chunk.updateChecksum();
    irblock::finishBlock (block, offsetof (T, chunk));
    irblock::copyBlockTo (block, out);
    return true;
}

template <class T>
bool UserIRDataExtractor::extract48KDravonIRV2 (juce::AudioFormatReader& reader, const juce::MemoryBlock& reference,
                                                juce::MemoryBlock& out, LatencyMode mode)
{
    auto block = irblock::makeBlock<T>();
    T::prepare (*block);
    // The callback captures the reader by reference, which holds because the shared routine calls
    // it before returning.
    return extract48KDravonIRV2<T> (
        *block, [this, &reader] (float seconds) { return readSamples (reader, seconds); }, (int) reader.sampleRate,
        reference, out, mode, DravonUserIRHelper::wavStudioId);
}

template <class T>
bool UserIRDataExtractor::extract48KDravonIRV2 (const std::vector<float>& source, int sampleRate,
                                                const juce::MemoryBlock& reference, juce::MemoryBlock& out,
                                                LatencyMode mode, const juce::String& studio)
{
    auto block = irblock::makeBlock<T>();
    T::prepare (*block);
    return extract48KDravonIRV2<T> (
        *block, [this, &source, sampleRate] (float seconds) { return readSamples (source, sampleRate, seconds); },
        sampleRate, reference, out, mode, studio);
}

// Uses only the first section and treats it as 96 kHz samples, which the shared routine then
// brings to 48 kHz. An empty section returns false without resetting out, unlike the 96 kHz
// variant.
template <class T>
bool UserIRDataExtractor::extract48KDravonIRV2 (KuvFileReader& reader, const juce::MemoryBlock& reference,
                                                juce::MemoryBlock& out, LatencyMode mode)
{
    const auto section = reader.extract (KuvFileReader::First);
    if (section.empty())
        return false;
    return extract48KDravonIRV2<T> (section, unitRate96, reference, out, mode, DravonUserIRHelper::defaultStudioId);
}

// Writes stored values back with no scaling, shifting or resampling, so none of the working state
// is used.
template <class T>
void UserIRDataExtractor::extract48KDravonFromInt24Values (const std::vector<int>& values, juce::MemoryBlock& out)
{
    auto block = irblock::makeBlock<T>();
    T::prepare (*block);
    irblock::writeTextField (block->name, sizeof (block->name), name_);
    irblock::writeTextField (block->studio, sizeof (block->studio), DravonUserIRHelper::defaultStudioId);

    // Surplus values are ignored; with too few, the remaining samples stay as the prepared block
    // had them.
    const auto count = juce::jmin (values.size(), (size_t) T::numSamples);
    for (size_t i = 0; i < count; ++i)
    {
        // Stored values are already 24-bit: their low three bytes go as they are.
        const auto bits = (std::uint32_t) values[i];
        auto* p = block->chunk.samples + 3 * i;
        // Lowest byte first: 0x123456 is stored as 56 34 12, and -2 as FE FF FF. The top byte is
        // dropped, so a value must fit in 24 signed bits to survive.
        p[0] = (std::uint8_t) (bits & 0xFF);
        p[1] = (std::uint8_t) ((bits >> 8) & 0xFF);
        p[2] = (std::uint8_t) ((bits >> 16) & 0xFF);
    }
    block->chunk.updateChecksum();
    irblock::finishBlock (*block, offsetof (T, chunk));
    irblock::copyBlockTo (*block, out);
}

// The template bodies are in this source file, so other source files can link only against the
// kinds instantiated here. A new block type needs its own line below, and secondsToRead() computes
// its duration in the default branch if its length is not listed.
#define VX_USER_IR_KIND(T)                                                                                              \
    template float UserIRDataExtractor::secondsToRead<T>();                                                             \
    template bool UserIRDataExtractor::extract48KDravonIRV2<T> (juce::AudioFormatReader&, const juce::MemoryBlock&,     \
                                                                juce::MemoryBlock&, LatencyMode);                       \
    template bool UserIRDataExtractor::extract48KDravonIRV2<T> (KuvFileReader&, const juce::MemoryBlock&,               \
                                                                juce::MemoryBlock&, LatencyMode);                       \
    template bool UserIRDataExtractor::extract48KDravonIRV2<T> (const std::vector<float>&, int,                         \
                                                                const juce::MemoryBlock&, juce::MemoryBlock&,           \
                                                                LatencyMode, const juce::String&);                      \
    template bool UserIRDataExtractor::extract48KDravonIRV2<T> (T&, std::function<bool (float)>, int,                   \
                                                                const juce::MemoryBlock&, juce::MemoryBlock&,           \
                                                                LatencyMode, const juce::String&);                      \
    template void UserIRDataExtractor::extract48KDravonFromInt24Values<T> (const std::vector<int>&, juce::MemoryBlock&);

VX_USER_IR_KIND (structWave48K_V3_20ms)
VX_USER_IR_KIND (structWave48K_V3_40ms)
VX_USER_IR_KIND (structWave48K_V3_100ms)
VX_USER_IR_KIND (structWave48K_V3_200ms)

#undef VX_USER_IR_KIND
} // namespace ecosystem
