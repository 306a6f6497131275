#pragma once

// Helpers of the impulse-response tests, written from the block formats, independently of the
// library's own routines, so that a misreading of a format is not mirrored.

#include <VxCommon/Logger.h>

#include <testsupport/TempFolder.h>

#include <JuceHeader.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace irtest
{
/** Chunk checksum by its closed form: s1 = Σ b mod 2^16, s2 = Σ (n − i) b_i mod 2^16. */
inline std::vector<std::uint8_t> chunkChecksum (const std::uint8_t* bytes, size_t n)
{
    std::uint64_t s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        s1 += bytes[i];
        s2 += (std::uint64_t) (n - i) * bytes[i];
    }
    s1 %= 65536;
    s2 %= 65536;
    return { (std::uint8_t) (s1 >> 8), (std::uint8_t) (s1 & 0xFF), (std::uint8_t) (s2 >> 8), (std::uint8_t) (s2 & 0xFF) };
}

/** Block checksum by the same closed form modulo 256, plus the header sum. */
inline std::vector<std::uint8_t> blockChecksum (const std::uint8_t* block, size_t headerLength, size_t blockLength)
{
    std::uint64_t t1 = 0, t2 = 0;
    const size_t n = blockLength - headerLength;
    for (size_t i = 0; i < n; ++i)
    {
        t1 += block[headerLength + i];
        t2 += (std::uint64_t) (n - i) * block[headerLength + i];
    }
    std::uint64_t sum = (t1 % 256) + (t2 % 256);
    for (size_t i = 0; i + 3 < headerLength; ++i)
        sum += block[i];
    return { (std::uint8_t) (t1 % 256), (std::uint8_t) (t2 % 256), (std::uint8_t) (sum % 256) };
}

inline std::vector<std::uint8_t> bytesAt (const juce::MemoryBlock& block, size_t offset, size_t count)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return std::vector<std::uint8_t> (data + offset, data + offset + count);
}

inline const std::uint8_t* bytesOf (const juce::MemoryBlock& block)
{
    return static_cast<const std::uint8_t*> (block.getData());
}

/** The stored form of amplitude x against peak: three high bytes of trunc(x × 2147483632 / peak). */
inline std::vector<std::uint8_t> encoded (double x, double peak)
{
    const auto v = (std::uint32_t) (std::int32_t) std::trunc (x * 2147483632.0 / peak);
    return { (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) };
}

/** The stored sample at a byte offset, back in its 32-bit form. */
inline std::int32_t storedAt (const juce::MemoryBlock& block, size_t offset)
{
    const auto* p = bytesOf (block) + offset;
    return (std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24);
}

inline std::vector<std::uint8_t> textField (const std::string& text, size_t width)
{
    std::vector<std::uint8_t> field (width, 0);
    for (size_t i = 0; i < width && i < text.size(); ++i)
        field[i] = (std::uint8_t) text[i];
    return field;
}

/** Writes a 32-bit float WAV file (so the samples read back exactly), channel-major input. */
inline juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 32, {}, 0));
    if (writer != nullptr)
        stream.release();
    const int length = (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), length);
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

inline std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (file));
}

/** Collects the log lines written while it lives. */
class LogCapture
{
public:
    LogCapture() : observer_ ([this] (const common::Logger::Event& e) { events.push_back (e); })
    {
        common::Logger::instance().registerObserver (&observer_);
    }
    ~LogCapture() { common::Logger::instance().unregisterObserver (&observer_); }

    int count (common::Logger::LogType type) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.type == type ? 1 : 0;
        return n;
    }

    bool contains (const juce::String& text) const
    {
        for (const auto& e : events)
            if (e.message.contains (text))
                return true;
        return false;
    }

    std::vector<common::Logger::Event> events;

private:
    common::ObserverFunction<common::Logger::Event> observer_;
};
} // namespace irtest
