/*
 * Asks stat() what stands at a path and puts each kind other than a regular file into words, with
 * a link counting as what it points to.
 */
#include <VxCommon/PlainFile.h>

#include <sys/stat.h>

namespace common
{
namespace
{
/** The kind of what stands at the place, links followed; false when nothing is there. */
bool modeAtPlace (const juce::File& file, mode_t& mode)
{
    const auto path = file.getFullPathName();
    struct stat st {};
    // A failure of stat(), be it a missing file or a folder that may not be searched, counts as
    // nothing being there.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

juce::String describeNonPlain (mode_t mode)
{
    if (S_ISREG (mode))
        return {};
    if (S_ISDIR (mode))
        return "it is a folder";
    if (S_ISFIFO (mode))
        return "it is a named pipe, not a file";
    if (S_ISSOCK (mode))
        return "it is a socket, not a file";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "it is a device, not a file";
    return "it is not a plain file";
}
} // namespace

bool isPlainFile (const juce::File& file)
{
    mode_t mode = 0;
    return modeAtPlace (file, mode) && S_ISREG (mode);
}

// An empty answer means a plain file or nothing there at all; isPlainFile() tells the two apart.
juce::String whyNotPlainFile (const juce::File& file)
{
    mode_t mode = 0;
    return modeAtPlace (file, mode) ? describeNonPlain (mode) : juce::String();
}

juce::String whyNeitherFileNorFolder (const juce::File& file)
{
    mode_t mode = 0;
    return modeAtPlace (file, mode) && ! S_ISDIR (mode) ? describeNonPlain (mode) : juce::String();
}
} // namespace common
