/*
 * Finds an installed font by its file name, reads it whole and can copy it to a place of the
 * caller's choice. The functions build on each other: the search reports a miss as an empty File,
 * and the reading step turns that into an exception before anything is written.
 */
#include <testsupport/FontFixtures.h>
#include <testsupport/TempFolder.h>

#include <stdexcept>

namespace testsupport
{
juce::File findFontFile (const juce::String& fontFileName)
{
    // The name becomes the pattern of the recursive search below, so separators and wildcards are
    // refused.
    if (fontFileName.isEmpty() || fontFileName.containsAnyOf ("/\\*?"))
        return {};

    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}), ":;", {});
    folders.add ("/usr/share/fonts");
    folders.add ("/usr/local/share/fonts");
    folders.removeEmptyStrings();

    // Folders from JUCE_FONT_PATH come first, so their fonts win.
    for (const auto& folder : folders)
    {
        const juce::File root (folder);
        if (! root.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, fontFileName, juce::File::findFiles))
            return entry.getFile();
    }
    return {};
}

juce::MemoryBlock fontBytes (const juce::String& fontFileName)
{
    const auto file = findFontFile (fontFileName);
    juce::MemoryBlock bytes;
    if (file == juce::File() || ! file.loadFileAsData (bytes) || bytes.isEmpty())
        throw std::runtime_error ("the font file " + fontFileName.toStdString()
                                  + " is not installed (scripts/install-deps.sh installs the fonts the tests use)");
    return bytes;
}

juce::File writeFontFixture (const juce::String& fontFileName, const juce::File& destination)
{
    return writeFileOrThrow (destination, fontBytes (fontFileName));
}
} // namespace testsupport
