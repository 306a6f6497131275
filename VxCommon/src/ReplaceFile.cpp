/*
 * Writes a file through a hidden temporary that replaces the target only after a complete write.
 */
#include <VxCommon/ReplaceFile.h>

namespace common
{
bool replaceFileThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer)
{
    // Renaming onto an empty folder would replace it.
    if (target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk() || ! out.setPosition (0) || ! writer (out))
            return false;

        // Buffered bytes may fail only on reaching the disk, so the status is checked after
        // flushing.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The stream is closed by now.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace common
