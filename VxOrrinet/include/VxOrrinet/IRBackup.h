#pragma once

#include <VxDravonHardware/AudioDataMessages.h>

#include <JuceHeader.h>

#include <vector>

namespace remote
{
/** Writes one KIB record: a user impulse response read back from a unit, kept on the
    computer. All integers little-endian, no padding:
        "KIB" 0 | version (int32, 1) | bank (int32) | slot (int32) | name (UTF-8) 0 |
        sample count (uint64) | samples (int32 each) */
class IRBackupWriter
{
public:
    /** True when every field was written; stops at the first write that fails. */
    static bool writeToStream (juce::OutputStream* stream, const std::vector<juce::int32>& samples, dravon::Banks bank, int slot,
                               const juce::String& name);
};

/** Reads one KIB record from the stream's position, tolerantly: the version is not checked and
    bytes after the last sample are not read. A record cut short anywhere, or announcing more
    than maxSampleCount samples, is refused before anything is sized. A failed read may leave
    the result partly filled. */
class IRBackupReader
{
public:
    /** More samples than any unit holds in one slot. */
    static constexpr juce::uint64 maxSampleCount = 1048576;

    static bool read (juce::InputStream* stream, dravon::protocol::UploadAudioDataCommand::Result& result);
};
} // namespace remote
