/*
 * Swaps a file's content by filling a uniquely named neighbour, flushing it to disk and renaming
 * it over the target.
 */
#include "PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ecosystem::privatefile
{
bool replaceWithPrivateData (const juce::File& file, const void* data, size_t size)
{
    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory())
        return false;
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    auto pattern = (file.getFullPathName() + ".XXXXXX").toStdString();
    const int fd = ::mkstemp (pattern.data()); // created with mode 0600
    if (fd < 0)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    bool ok = true;
    // write may take fewer bytes than asked: of 10 bytes with 4 accepted, the next round starts at
    // offset 4 with 6 left.
    while (written < size)
    {
        const auto result = ::write (fd, bytes + written, size - written);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += (size_t) result;
    }
    ok = ok && ::fsync (fd) == 0;
    // close stands first so that the descriptor is released even after a failed write or fsync.
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (pattern.c_str(), file.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        ::unlink (pattern.c_str());
    return ok;
}
} // namespace ecosystem::privatefile
