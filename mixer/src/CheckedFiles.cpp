#include <mixer/CheckedFiles.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String lastError()
{
    return std::strerror (errno);
}

/** "a named pipe, not a file", or with "a link to " before it, for what is not a plain file. */
juce::String notAFileReason (mode_t mode, bool throughLink)
{
    const char* kind = S_ISDIR (mode)                       ? "a folder"
                       : S_ISFIFO (mode)                    ? "a named pipe"
                       : S_ISSOCK (mode)                    ? "a socket"
                       : S_ISCHR (mode) || S_ISBLK (mode)   ? "a device"
                                                            : "something other than a file";
    return juce::String (throughLink ? "a link to " : "") + kind + ", not a file";
}

bool isLink (const juce::String& path)
{
    struct stat st {};
    return ::lstat (path.toRawUTF8(), &st) == 0 && S_ISLNK (st.st_mode);
}

/** Where a write to a file lands: the place itself, or, when a link (or a chain of links)
    stands there, the place the last one names, whether anything is there or not. */
struct Destination
{
    std::string path;
    bool throughLink = false;
    juce::String problem;
};

Destination destinationOf (const juce::File& file)
{
    Destination d;
    d.path = file.getFullPathName().toStdString();
    for (int hops = 0;; ++hops)
    {
        struct stat st {};
        if (::lstat (d.path.c_str(), &st) != 0 || ! S_ISLNK (st.st_mode))
            return d;
        if (hops == 40)
        {
            d.problem = std::strerror (ELOOP);
            return d;
        }
        std::string target ((size_t) std::max<off_t> (st.st_size, 255) + 1, '\0');
        const auto length = ::readlink (d.path.c_str(), target.data(), target.size());
        if (length <= 0 || (size_t) length >= target.size())
        {
            d.problem = length < 0 ? lastError() : juce::String ("a link that could not be read");
            return d;
        }
        target.resize ((size_t) length);
        // A relative target is taken from the link's own folder, as the system takes it: the
        // path is joined, never tidied, so ".." after a linked folder goes where it leads.
        d.path = target.front() == '/' ? target : d.path.substr (0, d.path.rfind ('/') + 1) + target;
        d.throughLink = true;
    }
}

/** Writes through a hidden file beside the target, then moves it over the target. */
juce::Result replaceWith (const juce::File& file, const std::function<void (juce::OutputStream&)>& write)
{
    const auto destination = destinationOf (file);
    if (destination.problem.isNotEmpty())
        return CheckedFiles::failure (file, destination.problem);

    auto target = file;
    juce::String via;
    if (! destination.throughLink)
    {
        if (auto folder = CheckedFiles::makeFolder (file.getParentDirectory()); folder.failed())
            return folder;
    }
    else
    {
        // The link is the user's: it stays, and the file goes where it leads, into a folder
        // that is there. A folder is never made at the far end of a link.
        const auto slash = destination.path.rfind ('/');
        const auto folder = slash == 0 ? std::string ("/") : destination.path.substr (0, slash);
        const auto name = destination.path.substr (slash + 1);
        via = "a link to " + juce::String (destination.path) + ": ";
        char resolved[PATH_MAX];
        if (::realpath (folder.c_str(), resolved) == nullptr)
            return CheckedFiles::failure (file, via + lastError());
        struct stat folderStat {};
        if (::stat (resolved, &folderStat) != 0 || ! S_ISDIR (folderStat.st_mode))
            return CheckedFiles::failure (file, via + juce::String (std::strerror (ENOTDIR)));
        if (name.empty() || name == "." || name == "..")
            return CheckedFiles::failure (file, "a link to a folder, not a file");
        target = juce::File (juce::String (resolved)).getChildFile (juce::String (name));
    }

    // Only a plain file is replaced: a folder, a pipe or a device in its place is the user's.
    if (const auto notAFile = CheckedFiles::whyNotAFile (file); notAFile.isNotEmpty())
        return CheckedFiles::failure (file, notAFile + "; it was left as it is");

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return CheckedFiles::failure (file, via + out.getStatus().getErrorMessage());
        write (out);
        out.flush();
        if (out.getStatus().failed())
            return CheckedFiles::failure (file, via + out.getStatus().getErrorMessage());
    }

    const auto targetPath = target.getFullPathName();
    const auto written = temporary.getFile().getFullPathName();
    // The user's own choice of permissions on a file stays with it.
    struct stat st {};
    if (::stat (targetPath.toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode))
        ::chmod (written.toRawUTF8(), st.st_mode & 07777);
    if (::rename (written.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        return CheckedFiles::failure (file, via + lastError());
    return juce::Result::ok();
}
} // namespace

juce::String CheckedFiles::whyNotAFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat st {};
    // Nothing there, or nothing that can be reached: reading or writing tells which.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0 || S_ISREG (st.st_mode))
        return {};
    return notAFileReason (st.st_mode, isLink (path));
}

bool CheckedFiles::isPlainFile (const juce::File& file)
{
    struct stat st {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
}

CheckedFiles::Reading CheckedFiles::readFile (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& data)
{
    data.reset();
    Reading reading;
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return reading;
    if (reading.reason = whyNotAFile (file); reading.reason.isNotEmpty())
    {
        reading.outcome = Reading::Outcome::notAFile;
        return reading;
    }

    // Opened without waiting: a pipe put there since the look would hold the open until
    // someone writes into it.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
        {
            reading.outcome = Reading::Outcome::unreadable;
            reading.reason = lastError();
        }
        return reading;
    }

    const auto tooLarge = [&reading, maximumBytes] {
        reading.outcome = Reading::Outcome::tooLarge;
        reading.reason = "larger than " + juce::String (maximumBytes) + " bytes";
    };
    struct stat st {};
    if (::fstat (fd, &st) != 0)
    {
        reading.outcome = Reading::Outcome::unreadable;
        reading.reason = lastError();
    }
    else if (! S_ISREG (st.st_mode))
    {
        reading.outcome = Reading::Outcome::notAFile;
        reading.reason = notAFileReason (st.st_mode, isLink (path));
    }
    else if (st.st_size > maximumBytes)
    {
        tooLarge();
    }
    else
    {
        // Read to its end, not to the size taken: a file that grew past the bound since is
        // refused as well.
        juce::MemoryOutputStream collected (data, false);
        char buffer[65536];
        reading.outcome = Reading::Outcome::read;
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                reading.outcome = Reading::Outcome::unreadable;
                reading.reason = lastError();
                break;
            }
            if (got == 0)
                break;
            if ((juce::int64) collected.getDataSize() + got > maximumBytes)
            {
                tooLarge();
                break;
            }
            collected.write (buffer, (size_t) got);
        }
        collected.flush();
        data.setSize (collected.getDataSize());
    }
    ::close (fd);
    if (! reading.wasRead())
        data.reset();
    return reading;
}

juce::Result CheckedFiles::failure (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail (file.getFullPathName() + ": " + reason);
}

juce::Result CheckedFiles::makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();
    const auto parent = folder.getParentDirectory();
    if (parent != folder)
        if (auto above = makeFolder (parent); above.failed())
            return above;
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return failure (folder, lastError());
    if (! folder.isDirectory())
        return failure (folder, "a file of this name is in the way of the folder");
    return juce::Result::ok();
}

juce::Result CheckedFiles::replaceWithXml (const juce::File& file, const juce::XmlElement& document)
{
    return replaceWith (file, [&document] (juce::OutputStream& out) { document.writeTo (out, {}); });
}

juce::Result CheckedFiles::replaceWithData (const juce::File& file, const void* data, size_t size)
{
    return replaceWith (file, [data, size] (juce::OutputStream& out) { out.write (data, size); });
}

juce::Result CheckedFiles::remove (const juce::File& file)
{
    if (::unlink (file.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
        return failure (file, lastError());
    return juce::Result::ok();
}

juce::Result CheckedFiles::moveAside (const juce::File& file, const juce::String& suffix, juce::File& movedTo)
{
    // Through a link, the file it leads to is set aside beside itself: the link is the user's
    // and stays, so that what is written next goes where it leads.
    const auto destination = destinationOf (file);
    if (destination.problem.isNotEmpty())
        return failure (file, destination.problem);
    const juce::String from (destination.path);
    for (int n = 1; n <= 1000; ++n)
    {
        const auto candidate = from + suffix + (n > 1 ? "-" + juce::String (n) : juce::String());
        // Never over a file of that name, not even one made since the look.
        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, candidate.toRawUTF8(), RENAME_NOREPLACE) == 0)
        {
            movedTo = juce::File (candidate);
            return juce::Result::ok();
        }
        if (errno == EEXIST)
            continue;
        // A file system that cannot refuse to replace: a look before the move must do.
        if (errno != EINVAL && errno != ENOSYS)
            return failure (file, lastError());
        if (juce::File (candidate).exists() || juce::File (candidate).isSymbolicLink())
            continue;
        if (::rename (from.toRawUTF8(), candidate.toRawUTF8()) != 0)
            return failure (file, lastError());
        movedTo = juce::File (candidate);
        return juce::Result::ok();
    }
    return failure (file, "every name to keep it aside under is taken");
}

juce::Result CheckedFiles::checkWritableFolder (const juce::File& folder)
{
    auto nearest = folder;
    while (! nearest.exists() && nearest.getParentDirectory() != nearest)
        nearest = nearest.getParentDirectory();
    if (! nearest.isDirectory())
        return failure (nearest, "not a folder");
    if (::access (nearest.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return failure (nearest, lastError());
    return juce::Result::ok();
}

juce::File CheckedFiles::userBaseFolder (const char* variable, const char* underHome)
{
    const auto named = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File::isAbsolutePath (named) ? juce::File (named)
                                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (underHome);
}
