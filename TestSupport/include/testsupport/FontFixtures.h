#pragma once

#include <JuceHeader.h>

namespace testsupport
{
/** Font files for GUI tests: free fonts installed from Debian packages (fonts-dejavu-core,
    fonts-dejavu-extra, fonts-lato, ...), copied under whatever file name a test's resource
    folder needs, e.g. "DejaVuSans-Bold.ttf" as "futura_lt_bold.ttf". */

/** The installed font file of that name under /usr/share/fonts (or the folders of
    JUCE_FONT_PATH); an invalid file when it is not installed. */
juce::File findFontFile (const juce::String& fontFileName);

/** The bytes of an installed font file; throws std::runtime_error naming the file when it is
    not installed. */
juce::MemoryBlock fontBytes (const juce::String& fontFileName);

/** Copies an installed font file to `destination` (parent folders created); throws
    std::runtime_error when the font is not installed or the copy fails. */
juce::File writeFontFixture (const juce::String& fontFileName, const juce::File& destination);
} // namespace testsupport
