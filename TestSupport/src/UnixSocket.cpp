/*
 * Binds or connects Unix stream sockets at file paths, including paths too long for a socket
 * address. One function builds the address and leaves the cause of a failure in errno; the
 * constructor binds through it, then listens, and keeps the reason if either step fails. The
 * destructor closes the socket and, if asked, removes its file.
 */
#include <testsupport/UnixSocket.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport
{
int UnixSocket::open (const juce::File& place, bool bind)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto name = place.getFullPathName().toStdString();
    int folder = -1;
    // sun_path has 108 bytes on Linux, so a path of 107 fits with its closing zero. A longer one
    // goes through a descriptor of its folder, and only the file name has to be short.
    if (name.size() >= sizeof (address.sun_path))
    {
        folder = ::open (place.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return -1;
        name = "/proc/self/fd/" + std::to_string (folder) + "/" + place.getFileName().toStdString();
    }
    int fd = -1;
    if (name.size() < sizeof (address.sun_path))
    {
        name.copy (address.sun_path, name.size());
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto* named = reinterpret_cast<const sockaddr*> (&address);
        if (fd >= 0 && (bind ? ::bind (fd, named, sizeof (address)) : ::connect (fd, named, sizeof (address))) != 0)
        {
            const auto error = errno;
            ::close (fd);
            fd = -1;
            errno = error;
        }
    }
    else
    {
        errno = ENAMETOOLONG;
    }
    if (folder >= 0)
    {
        // Closing may change errno, which the constructor reads for its message.
        const auto error = errno;
        ::close (folder);
        errno = error;
    }
    return fd;
}

UnixSocket::UnixSocket (const juce::File& place, bool removeWhenGone)
    : path_ (place.getFullPathName().toStdString()), removeWhenGone_ (removeWhenGone)
{
    fd_ = open (place, true);
    bound_ = fd_ >= 0 && ::listen (fd_, 1) == 0;
    if (! bound_)
        problem_ = "cannot make a socket at " + place.getFullPathName() + ": " + juce::String (std::strerror (errno));
}

UnixSocket::~UnixSocket()
{
    if (fd_ >= 0)
        ::close (fd_);
    // A descriptor here means the bind succeeded, so a file that was in the way is left alone.
    if (fd_ >= 0 && removeWhenGone_)
        ::unlink (path_.c_str());
}
} // namespace testsupport
