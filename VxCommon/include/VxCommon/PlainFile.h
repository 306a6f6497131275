#pragma once

#include <JuceHeader.h>

namespace common
{
/** What stands at the place of a file the program reads from the user's folders may be other
    than a file: a named pipe, a socket, a device. Opening a named pipe to read waits for a
    writer that may never come, a device may give bytes without end: the program opens only
    plain files (a link to one is one), and tells of anything else as it tells of a folder
    there. These look at the place without opening it. */

/** Whether a plain file stands at the place, links followed. */
bool isPlainFile (const juce::File& file);

/** Why what stands at the place, links followed, is not a plain file ("it is a folder", "it
    is a named pipe, not a file", "it is a socket, not a file", "it is a device, not a file");
    empty when it is a plain file or when nothing is there. */
juce::String whyNotPlainFile (const juce::File& file);

/** The same, but empty for a folder too: for the readers that tell of a folder in words of
    their own. */
juce::String whyNeitherFileNorFolder (const juce::File& file);
} // namespace common
