/*
 * Turns one section of a KUV file into time-domain samples. The constructor opens the file and
 * checks version, size and header; it reports nothing to the caller, and extract returns an empty
 * vector when there is no stream or no known kind. extract reads a section's magnitudes and
 * phases, builds a symmetric spectrum from them and runs it through Fix2048FFT. It positions the
 * stream itself, so sections can be asked for in any order.
 */
#include <VxEcosystem/KuvFileReader.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>

#include <cmath>

namespace ecosystem
{
namespace
{
// The three bytes land in the upper 24 bits, lowest byte first, so the sign bit is in place
// without further extension.
std::int32_t readValue (const std::uint8_t* p) noexcept
{
    return (std::int32_t) (((std::uint32_t) p[0] << 8) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 24));
}

// 1.2 / 2^31, rounded to the nearest float before use, as the magnitudes were written with.
const float magnitudeScale = (float) (1.2 / 2147483648.0);
} // namespace

DravonKernel::DravonKernel()
{
    fillArray (magnitude, 0.0f);
    fillArray (phase, 0.0f);
    for (auto& bins : work)
        bins.fill (0.0f);
    gains.fill (1.0f);
}

void DravonKernel::fillArray (Array& array, float value)
{
    for (auto& microphone : array)
        for (auto& position : microphone)
            for (auto& group : position)
                group.fill (value);
}

Fix2048FFT::Fix2048FFT()
    : fft_ (order), work_ ((size_t) (2 * size), 0.0f)
{
}

void Fix2048FFT::inverseRescaled (const std::complex<float>* spectrum, float* out)
{
    for (int k = 0; k < size; ++k)
    {
        // Real and imaginary parts are interleaved, as JUCE expects, in a buffer of twice the
        // length; after the transform the real samples fill its first half.
        work_[(size_t) (2 * k)] = spectrum[k].real();
        work_[(size_t) (2 * k + 1)] = spectrum[k].imag();
    }
    // JUCE's real inverse transform already divides by the length.
    fft_.performRealOnlyInverseTransform (work_.data());
    std::copy (work_.begin(), work_.begin() + size, out);
}

KuvFileReader::KuvFileReader (juce::File file)
    : file_ (std::move (file))
{
    readHeader();
}

void KuvFileReader::logError (const juce::String& function, int line, const juce::String& reason) const
{
    common::Logger::instance().log (common::Logger::Error,
                                    function + "@" + juce::String (line) + ": Invalid KUV file:" + file_.getFullPathName() + reason);
}

void KuvFileReader::readHeader()
{
    // A named pipe picked as one would hold the read for ever: only a plain file is opened.
    if (! common::isPlainFile (file_))
        return;

    auto stream = std::make_unique<juce::FileInputStream> (file_);
    if (stream->failedToOpen())
        return;
    stream_ = std::move (stream);

    // An empty file yields 0 here and so fails the version check.
    version_ = (int) (std::uint8_t) stream_->readByte();
    const juce::int64 size = juce::jmax ((juce::int64) 0, file_.getSize());

    // Accepted sizes are exactly validSize, or smallestLongerSize and up; those above the latter
    // only earn a warning.
    if (version_ != 1 || size < validSize || (size > validSize && size < smallestLongerSize))
    {
        logError ("readHeader", __LINE__, {});
        return;
    }
    if (size > smallestLongerSize)
        common::Logger::instance().log (common::Logger::Warning,
                                        "readHeader@" + juce::String (__LINE__) + ": KUV file :" + file_.getFullPathName()
                                            + " size " + juce::String (size));

    std::uint8_t header[13] {};
    if (stream_->read (header, sizeof (header)) != (int) sizeof (header))
    {
        logError ("readHeader", __LINE__, ". Truncated header");
        return;
    }
    // The version byte is already consumed, so this is the file's second byte. It is signed: 0xFE
    // means -2.
    dataOffset_ = (int) (std::int8_t) header[0];
    const int kindByte = header[11];
    lastHeaderByte_ = header[12];

    // Any other value leaves kind_ as it was, and extract returns nothing while that is 0.
    if (kindByte == 0)
        kind_ = 1;
    else if (kindByte == 1)
        kind_ = 2;
}

std::vector<float> KuvFileReader::extract (Order order)
{
    if (kind_ == 0 || stream_ == nullptr)
        return {};
    if (kind_ == 2)
    {
        logError ("extract", __LINE__, ". Converted WAV KUV type are not supported");
        return {};
    }
    if (order < First || order > Third)
        return {};

    // The offset is a signed byte of the file: a section must lie wholly inside the file.
    const juce::int64 start = (juce::int64) dataOffset_ + (juce::int64) sectionBytes * order;
    if (start < 0 || start + sectionBytes > file_.getSize())
    {
        logError ("extract", __LINE__, ". Section " + juce::String ((int) order) + " lies outside the file");
        return {};
    }

    std::uint8_t section[sectionBytes];
    if (! stream_->setPosition (start + sectionBytes - 3) || stream_->read (section + sectionBytes - 3, 3) != 3
        || ! stream_->setPosition (start) || stream_->read (section, sectionBytes - 3) != sectionBytes - 3)
    {
        logError ("extract", __LINE__, ". Truncated file");
        return {};
    }

    // Phases are stored as counts, with this many to the radian, so zero can't be used. A phase of
    // 00 00 40 with a denominator of 00 00 20 gives 2^30 / 2^29 = 2 radians.
    const std::int32_t denominator = readValue (section + sectionBytes - 3);
    if (denominator == 0)
    {
        logError ("extract", __LINE__, ". Zero phase denominator in section " + juce::String ((int) order));
        return {};
    }

    constexpr int bins = 1024;
    auto kernel = std::make_unique<DravonKernel>();
    auto& magnitudes = kernel->work[0];
    auto& phases = kernel->work[1];
    for (int k = 0; k < bins; ++k)
    {
        // The bytes 00 00 40 read as 2^30 and give a magnitude of 0.6.
        magnitudes[(size_t) k] = (float) readValue (section + 3 * k) * magnitudeScale;
        phases[(size_t) k] = (float) readValue (section + 3 * (bins + k)) / (float) denominator;
    }
    magnitudes[bins] = 0.0f;
    phases[bins] = 0.0f;

    std::vector<std::complex<float>> spectrum ((size_t) Fix2048FFT::size);
    // The constant term of a real signal has no imaginary part, so the sine is left out.
    spectrum[0] = { magnitudes[0] * std::cos (phases[0]), 0.0f };
    for (int k = 1; k < bins; ++k)
    {
        const float m = magnitudes[(size_t) k];
        spectrum[(size_t) k] = { m * std::cos (phases[(size_t) k]), m * std::sin (phases[(size_t) k]) };
        // A real result needs each upper bin to be the conjugate of its mirror: bin 1 pairs with
        // bin size - 1. The middle bin has no partner and is set to zero below.
        spectrum[(size_t) (Fix2048FFT::size - k)] = std::conj (spectrum[(size_t) k]);
    }
    spectrum[bins] = { 0.0f, 0.0f };

    std::vector<float> samples ((size_t) Fix2048FFT::size);
    Fix2048FFT().inverseRescaled (spectrum.data(), samples.data());
    // The caller gets the beginning of the transform's output, cut to numSamples values.
    samples.resize ((size_t) numSamples);
    return samples;
}
} // namespace ecosystem
