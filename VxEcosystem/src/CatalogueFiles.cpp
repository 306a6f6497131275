/*
 * Helpers for storing and reading catalogue data: they check names before these become paths,
 * replace file contents through a temporary file, pack and unpack zlib data, and convert between
 * text and bytes. They keep no state between calls and report failure through their results. For
 * names, an empty reason means the name is acceptable, and an empty file means it was refused.
 */
#include <VxEcosystem/CatalogueFiles.h>

#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>

namespace ecosystem::catalogue_files
{
// Returns the first reason that applies, or an empty text for a usable name.
juce::String getUnsafeNameReason (const juce::String& name)
{
    if (name.isEmpty())
        return "empty name";
    if (name == "." || name == "..")
        return "name is a folder reference";
    if (name.startsWithChar ('.'))
        return "name starts with a dot";
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Both separators are refused on every platform, so a name accepted on one system is not a
        // path on another.
        if (c == '/' || c == '\\')
            return "name contains a path separator";
        if (c < 0x20 || c == 0x7f)
            return "name contains a control character";
    }
    return {};
}

bool isSafeNameComponent (const juce::String& name)
{
    // A NUL cuts a juce::String short, so an embedded one never reaches this point: the
    // name is checked as the text the program actually holds.
    return getUnsafeNameReason (name).isEmpty();
}

juce::File getChildForName (const juce::File& folder, const juce::String& name,
                            const juce::String& extension, juce::String* reason)
{
    auto why = getUnsafeNameReason (name);
    juce::File child;
    if (why.isEmpty())
    {
        if (folder == juce::File())
            why = "no folder";
        else
        {
            child = folder.getChildFile (name + extension);
            // Checks the finished path as well, since extension has not been through the name
            // check: one containing a separator would move the file into another folder.
            if (child.getParentDirectory() != folder)
            {
                why = "file would lie outside its folder";
                child = juce::File();
            }
        }
    }
    // Written on success too, as an empty text, so a reason from an earlier call does not linger.
    if (reason != nullptr)
        *reason = why;
    return child;
}

bool replaceFileContent (const juce::File& target, const void* data, size_t size)
{
    // Like a folder there, what is no plain file (a named pipe) is the user's to remove.
    if (target == juce::File() || common::whyNotPlainFile (target).isNotEmpty())
        return false;
    // A missing folder is a failure; it is not created here.
    if (! target.getParentDirectory().isDirectory())
        return false;

    return common::replaceFileThroughTemporary (target, [data, size] (juce::OutputStream& out)
    {
        // With size 0 nothing is written and the file becomes empty, so data may then be null.
        return size == 0 || out.write (data, size);
    });
}

bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileContent (target, data.getData(), data.getSize());
}

bool inflateZlib (const juce::MemoryBlock& input, juce::MemoryBlock& output, size_t limit)
{
    // Reset first, so that each failure below leaves the output empty. Input and output must be
    // different blocks, or this would erase the input.
    output.reset();
    if (input.isEmpty())
        return false;

    juce::MemoryInputStream source (input, false);
    juce::GZIPDecompressorInputStream inflater (&source, false,
                                                juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream result;
    char buffer[16384];
    for (;;)
    {
        const auto got = inflater.read (buffer, (int) sizeof (buffer));
        if (got <= 0)
            break;
        // Tested before the piece is written, so the result cannot grow past the limit; reaching
        // it exactly is allowed.
        if (result.getDataSize() + (size_t) got > limit)
            return false;
        result.write (buffer, (size_t) got);
    }
    // Data that is no zlib stream yields no bytes and ends here, and so does a valid stream of
    // empty content.
    if (result.getDataSize() == 0)
        return false;
    output = result.getMemoryBlock();
    return true;
}

juce::MemoryBlock deflateZlib (const juce::MemoryBlock& input)
{
    // JUCE's default window bits give the zlib container: header, deflate data, Adler-32.
    juce::MemoryOutputStream zlib;
    {
        // The inner scope ends the compressor before the result is read, so its last bytes have
        // reached the stream by then.
        juce::GZIPCompressorOutputStream deflater (zlib);
        deflater.write (input.getData(), input.getSize());
        deflater.flush();
    }
    return zlib.getMemoryBlock();
}

juce::String textFromBytes (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();
    // These bytes cannot occur in UTF-8 but begin a UTF-16 byte order mark. Such data is passed on
    // whole, because its zero bytes may be halves of characters: a little-endian "A" is 0x41 0x00.
    if (size >= 2 && ((juce::uint8) bytes[0] == 0xff || (juce::uint8) bytes[0] == 0xfe))
        return juce::String::createStringFromData (bytes, (int) size);
    // Drops terminators such as the one bytesWithTerminator adds.
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    return juce::String::createStringFromData (bytes, (int) size);
}

juce::MemoryBlock bytesWithTerminator (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    juce::MemoryBlock block (utf8, length);
    // The empty literal consists of its terminator alone, so this appends one zero byte: "abc"
    // becomes four bytes.
    block.append ("", 1);
    return block;
}

juce::String cutForLog (const juce::String& text)
{
    if (text.length() <= maxLoggedTextLength)
        return text;
    // The full length is added, so a reader of the log can tell how much was cut. The result is
    // longer than the limit by this suffix.
    return text.substring (0, maxLoggedTextLength) + "...(" + juce::String (text.length()) + " characters)";
}

juce::String toDefaultXmlText (const juce::XmlElement& element)
{
    return element.toString();
}

juce::String loginDigest (const juce::String& login)
{
    // Lower-cased first, so "User" and "user" give the same digest.
    const auto lower = login.toLowerCase();
    return juce::MD5 (lower.toRawUTF8(), lower.getNumBytesAsUTF8()).toHexString();
}
} // namespace ecosystem::catalogue_files
