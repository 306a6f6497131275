#include <mixer/CheckedFiles.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String lastError()
{
    return std::strerror (errno);
}

/** Writes through a hidden file beside the target, then moves it over the target. */
juce::Result replaceWith (const juce::File& file, const std::function<void (juce::OutputStream&)>& write)
{
    if (auto folder = CheckedFiles::makeFolder (file.getParentDirectory()); folder.failed())
        return folder;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return CheckedFiles::failure (file, out.getStatus().getErrorMessage());
        write (out);
        out.flush();
        if (out.getStatus().failed())
            return CheckedFiles::failure (file, out.getStatus().getErrorMessage());
    }

    const auto target = file.getFullPathName();
    const auto written = temporary.getFile().getFullPathName();
    // The user's own choice of permissions on a file stays with it.
    struct stat st {};
    if (::stat (target.toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode))
        ::chmod (written.toRawUTF8(), st.st_mode & 07777);
    if (::rename (written.toRawUTF8(), target.toRawUTF8()) != 0)
        return CheckedFiles::failure (file, lastError());
    return juce::Result::ok();
}
} // namespace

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
    const auto from = file.getFullPathName();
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
