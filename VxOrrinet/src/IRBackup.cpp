/*
 * Writes one impulse response to a stream and reads it back. The layout is a zero-terminated mark,
 * three 32-bit integers (version, bank, slot), a zero-terminated name, a 64-bit sample count and
 * the samples, with integers in little-endian order. Writer and reader must change together, as
 * nothing but this order tells the fields apart.
 */
#include <VxOrrinet/IRBackup.h>

namespace remote
{
namespace
{
constexpr char magic[] = "KIB";

bool writeText (juce::OutputStream& stream, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the closing zero, which readText needs to find the end of the text.
    return stream.write (utf8.getAddress(), utf8.sizeInBytes());
}

/** A zero-terminated UTF-8 text; false when the stream ends before the zero. */
bool readText (juce::InputStream& stream, juce::String& text)
{
    juce::MemoryOutputStream bytes;
    for (;;)
    {
        char c = 0;
        if (stream.read (&c, 1) != 1)
            return false;
        if (c == 0)
            break;
        bytes.writeByte (c);
    }
    text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
    return true;
}

bool readInt (juce::InputStream& stream, juce::int32& value)
{
    char bytes[4];
    if (stream.read (bytes, 4) != 4)
        return false;
    value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}
} // namespace

bool IRBackupWriter::writeToStream (juce::OutputStream* stream, const std::vector<juce::int32>& samples, dravon::Banks bank, int slot,
                                    const juce::String& name)
{
    if (stream == nullptr)
        return false;
    // sizeof (magic) is 4, its zero included, so the reader can take the mark with readText. A
    // name "A" and two samples make 4 + 12 + 2 + 8 + 8 = 34 bytes.
    if (! stream->write (magic, sizeof (magic)) || ! stream->writeInt (1) || ! stream->writeInt (bank) || ! stream->writeInt (slot)
        || ! writeText (*stream, name) || ! stream->writeInt64 ((juce::int64) samples.size()))
        return false;
    for (const auto sample : samples)
        if (! stream->writeInt (sample))
            return false;
    return true;
}

bool IRBackupReader::read (juce::InputStream* stream, dravon::protocol::UploadAudioDataCommand::Result& result)
{
    if (stream == nullptr)
        return false;

    juce::String text;
    if (! readText (*stream, text) || text != magic)
        return false;

    juce::int32 version = 0, bank = 0, slot = 0;
    // More data must follow each field up to the name, so a stream that ends right after one is
    // refused there. What was already stored in result stays there on a failure.
    if (! readInt (*stream, version) || stream->isExhausted())
        return false;
    if (! readInt (*stream, bank) || stream->isExhausted())
        return false;
    result.bank = bank;
    if (! readInt (*stream, slot) || stream->isExhausted())
        return false;
    result.slot = slot;
    if (! readText (*stream, text) || stream->isExhausted())
        return false;
    result.name = text;

    // The whole count, and a plausible one, before anything is sized.
    char countBytes[8];
    if (stream->read (countBytes, 8) != 8)
        return false;
    const auto count = juce::ByteOrder::littleEndianInt64 (countBytes);
    if (count > maxSampleCount)
        return false;

    // A count of 0 leaves the list empty and succeeds.
    result.samples.resize ((size_t) count);
    for (juce::uint64 i = 0; i < count; ++i)
        if (! readInt (*stream, result.samples[(size_t) i]))
            return false;
    return true;
}
} // namespace remote
