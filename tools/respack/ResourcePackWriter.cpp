/*
 * Packs the files of a folder into one file. The sorted paths are walked once, collecting each
 * scrambled entry and its index item in memory, because the index and its length stand before the
 * entries in the pack. The output is replaced only after everything has been written without
 * error.
 */
#include "ResourcePackWriter.h"

#include <VxCommon/Scramblers.h>

namespace respack
{
namespace
{
    bool isHidden (const juce::File& file, const juce::File& folder)
    {
        // Checks the file and the folders above it, stopping before the top folder, whose own name
        // may start with a dot. The second condition ends the walk at the file system's root.
        for (auto f = file; f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
            if (f.getFileName().startsWithChar ('.'))
                return true;
        return false;
    }
} // namespace

juce::StringArray collectResourcePaths (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! isHidden (file, folder))
            paths.add (file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    }
    paths.sort (false); // code-point order, as the reader's index
    return paths;
}

juce::String writeResourcePack (const juce::File& folder, const juce::File& output)
{
    if (! folder.isDirectory())
        return "not a folder: " + folder.getFullPathName();

    const common::XorCiphering scrambler (common::XorCiphering::getDefaultKey(), common::XorCiphering::fromKeyStart);

    juce::MemoryOutputStream entries;
    juce::Array<juce::var> index;

    for (auto& path : collectResourcePaths (folder))
    {
        juce::MemoryBlock content;
        if (! folder.getChildFile (path).loadFileAsData (content))
            return "cannot read " + path;

        auto* item = new juce::DynamicObject();
        item->setProperty ("path", path);
        item->setProperty ("size", (juce::int64) content.getSize());
        // Counted from the first entry, not from the start of the pack, and taken before this
        // entry is appended: after scrambled entries of 10 and 5 bytes, the third has offset 15.
        item->setProperty ("offset", (juce::int64) entries.getDataSize());
        index.add (juce::var (item));

        const auto scrambled = scrambler.cipher (content);
        entries.write (scrambled.getData(), scrambled.getSize());
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("resources", index);
    const auto indexText = juce::JSON::toString (juce::var (root), true);
    const auto scrambledIndex = scrambler.cipher (juce::MemoryBlock (indexText.toRawUTF8(), indexText.getNumBytesAsUTF8()));

    juce::TemporaryFile temp (output);
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.failedToOpen())
            return "cannot write " + temp.getFile().getFullPathName();

        const std::uint8_t signature[] { 0x1D, 0xEF, 0x27, 0xBF, 0x01 };
        std::uint8_t length[8];
        // Lowest byte first: a length of 300 (0x12C) is stored as 2C 01 and six zero bytes.
        auto n = (juce::uint64) scrambledIndex.getSize();
        for (int i = 0; i < 8; ++i, n >>= 8)
            length[i] = (std::uint8_t) (n & 0xff);

        bool ok = out.write (signature, sizeof (signature))
               && out.write (length, sizeof (length))
               && out.write (scrambledIndex.getData(), scrambledIndex.getSize())
               && out.write (entries.getData(), entries.getDataSize());
        // Flushed before the status is read, so that an error in writing buffered bytes is not
        // missed.
        out.flush();
        if (! ok || out.getStatus().failed())
            return "cannot write " + temp.getFile().getFullPathName();
    }

    // The block above has closed the stream by now; some platforms refuse to rename an open file.
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot replace " + output.getFullPathName();
    return {};
}
} // namespace respack
