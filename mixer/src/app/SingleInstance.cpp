#include <mixer/app/SingleInstance.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace marquen
{
namespace
{
/** The address of a socket file, whatever the length of its path. sun_path holds 107 bytes,
    and a runtime or temporary folder below deep ones (a sandbox's, a test runner's) makes the
    path longer: such a socket is reached through its folder, opened first and held while the
    address is in use, as "/proc/self/fd/<folder>/<name>". No working folder changes, which the
    process's other threads rely on. */
class SocketAddress
{
public:
    explicit SocketAddress (const juce::File& file)
    {
        address.sun_family = AF_UNIX;
        const auto path = file.getFullPathName().toStdString();
        if (path.size() < sizeof (address.sun_path))
        {
            std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
            usable = true;
            return;
        }
        folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        const auto length = std::snprintf (address.sun_path, sizeof (address.sun_path), "/proc/self/fd/%d/%s", folder,
                                           file.getFileName().toRawUTF8());
        usable = length > 0 && (size_t) length < sizeof (address.sun_path);
        if (! usable)
            errno = ENAMETOOLONG;
    }

    ~SocketAddress()
    {
        if (folder >= 0)
            ::close (folder);
    }

    SocketAddress (const SocketAddress&) = delete;
    SocketAddress& operator= (const SocketAddress&) = delete;

    bool isUsable() const noexcept { return usable; }
    const sockaddr* get() const noexcept { return reinterpret_cast<const sockaddr*> (&address); }
    socklen_t size() const noexcept { return sizeof (address); }
    /** A path to the socket file that the file calls take as well, while this object lives. */
    const char* path() const noexcept { return address.sun_path; }

private:
    sockaddr_un address {};
    int folder = -1;
    bool usable = false;
};

/** Holds the lock file; a start that cannot take it within a few seconds goes on without. */
class FileLock
{
public:
    explicit FileLock (const juce::File& file)
    {
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep (10 * 1000);
        }
    }

    ~FileLock()
    {
        if (fd >= 0)
            ::close (fd); // releases the lock
    }

    bool isLocked() const noexcept { return locked; }

private:
    int fd = -1;
    bool locked = false;
};

/** Reads exactly `size` bytes before the deadline; false on a time-out, an error or an end. */
bool readFully (int fd, char* data, size_t size, juce::uint32 deadline)
{
    size_t done = 0;
    while (done < size)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) (deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const auto n = ::recv (fd, data + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

bool writeFully (int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const auto n = ::send (fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}
/** Whether the folder is a private folder of this user: a real folder (no link), owned by
    the user, closed to everyone else. */
bool isPrivateFolderOfUser (const juce::String& path, uid_t uid)
{
    struct stat st {};
    return ::lstat (path.toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}
} // namespace

//==============================================================================
juce::Array<juce::File> SingleInstance::getDefaultFolders (const juce::File& program)
{
    juce::File runtimeRoot ("/run/user"), temporaryRoot ("/tmp");
    // Tests start the program from its build tree, many at once as one user, and must never
    // meet the user's own Lyrel: each gives it system folders of its own. A program the user
    // runs never takes them, so no variable left in an environment splits the user's starts.
    if (isInBuildTree (program))
    {
        const auto root = juce::SystemStats::getEnvironmentVariable (rootVariable, {});
        if (juce::File::isAbsolutePath (root))
        {
            runtimeRoot = juce::File (root).getChildFile ("run/user");
            temporaryRoot = juce::File (root).getChildFile ("tmp");
        }
    }
    return getFoldersForUser (::geteuid(), runtimeRoot, temporaryRoot);
}

juce::Array<juce::File> SingleInstance::getFoldersForUser (uid_t uid, const juce::File& runtimeRoot, const juce::File& temporaryRoot)
{
    // Nothing of the environment counts: starts of one user from a desktop, a terminal, a
    // cron job or su find each other whatever their XDG_RUNTIME_DIR, HOME or TMPDIR say. The
    // login's runtime folder when the system gives the user one, and a folder named after the
    // user in the system's temporary folder (prepareFolder() checks that it is the user's),
    // which a start made before the login, or after the last logout, has too.
    juce::Array<juce::File> found;
    const auto runtime = runtimeRoot.getChildFile (juce::String ((juce::int64) uid));
    if (isPrivateFolderOfUser (runtime.getFullPathName(), uid))
        found.add (runtime.getChildFile ("lyrel"));
    found.add (temporaryRoot.getChildFile ("lyrel-" + juce::String ((juce::int64) uid)));
    return found;
}

juce::File SingleInstance::getFolderForUser (uid_t uid, const juce::File& runtimeRoot, const juce::File& temporaryRoot)
{
    return getFoldersForUser (uid, runtimeRoot, temporaryRoot).getFirst();
}

bool SingleInstance::isInBuildTree (const juce::File& program)
{
    // The build writes the marker at the top of its folder; an installed program lies a few
    // levels below none. A marker copied elsewhere names another folder and counts for nothing.
    auto folder = program.getParentDirectory();
    for (int level = 0; level < 6 && folder != folder.getParentDirectory(); ++level, folder = folder.getParentDirectory())
    {
        const auto marker = folder.getChildFile (buildTreeMarkerName);
        if (! marker.existsAsFile())
            continue;
        const auto named = marker.loadFileAsString().trim();
        std::error_code error;
        return juce::File::isAbsolutePath (named)
               && std::filesystem::equivalent (named.toStdString(), folder.getFullPathName().toStdString(), error);
    }
    return false;
}

SingleInstance::SingleInstance() : SingleInstance (getDefaultFolders()) {}

SingleInstance::SingleInstance (juce::File folderToUse) : SingleInstance (juce::Array<juce::File> { std::move (folderToUse) }) {}

SingleInstance::SingleInstance (juce::Array<juce::File> foldersToUse) : folders (std::move (foldersToUse)), folder (folders.getFirst()) {}

SingleInstance::~SingleInstance()
{
    if (listener.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
        listener.join();
    }
    for (int& fd : wakePipe)
        if (fd >= 0)
            ::close (std::exchange (fd, -1));

    for (auto& made : listeners)
    {
        ::close (std::exchange (made.socket, -1));
        // Only our own socket goes: a later first instance may have replaced it, or the folder
        // went with the user's last logout.
        struct stat st {};
        const auto path = made.file.getFullPathName();
        if (::lstat (path.toRawUTF8(), &st) == 0 && st.st_ino == made.inode && st.st_dev == made.device)
            ::unlink (path.toRawUTF8());
    }
}

void SingleInstance::setPeerUidLookup (PeerUidLookup lookup)
{
    peerUid = std::move (lookup);
}

bool SingleInstance::lookUpPeerUid (int socket, uid_t& uid)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    if (::getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof (credentials))
        return false;
    uid = credentials.uid;
    return true;
}

bool SingleInstance::prepareFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // Two starts at once may both make the parents: only the outcome counts.
    const auto parent = folder.getParentDirectory();
    if (! parent.createDirectory() && ! parent.isDirectory())
        return false;
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    // The folder must be a real folder of this user that nobody else can enter.
    struct stat st {};
    if (::lstat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return false;
    return true;
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine, MessageCallback onMessage)
{
    juce::Array<juce::File> usable;
    for (const auto& candidate : folders)
    {
        if (prepareFolder (candidate) && SocketAddress (candidate.getChildFile ("instance.sock")).isUsable())
            usable.add (candidate);
        else
            std::cerr << "Lyrel: cannot use " << candidate.getFullPathName() << " to find a running Lyrel" << std::endl;
    }
    if (usable.isEmpty())
        return Role::unavailable;
    folder = usable.getFirst();

    // The temporary folder's lock first: every start has that folder, with or without a runtime
    // folder, so starts made on either side of the login agree there, and none waits for a lock
    // another holds while that one waits for its own.
    std::vector<std::unique_ptr<FileLock>> locks;
    for (int i = usable.size(); --i >= 0;)
    {
        locks.push_back (std::make_unique<FileLock> (usable.getReference (i).getChildFile ("instance.lock")));
        if (! locks.back()->isLocked())
        {
            std::cerr << "Lyrel: " << usable.getReference (i).getChildFile ("instance.lock").getFullPathName()
                      << " stays locked; running alone" << std::endl;
            return Role::unavailable;
        }
    }

    // A running first may listen in any of them: in the temporary folder alone when it started
    // before the user's runtime folder was made.
    for (const auto& candidate : usable)
    {
        const auto socketFile = candidate.getChildFile ("instance.sock");
        const SocketAddress address (socketFile);
        const int client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            return Role::unavailable;
        if (address.isUsable() && ::connect (client, address.get(), address.size()) == 0)
        {
            uid_t uid = 0;
            const bool sameUser = peerUid (client, uid) && uid == ::geteuid();
            const bool sent = sameUser && sendMessage (client, commandLine);
            ::close (client);
            if (sent)
            {
                folder = candidate;
                return Role::second;
            }
            std::cerr << "Lyrel: the process behind " << socketFile.getFullPathName()
                      << (sameUser ? " did not take the command line" : " is not this user's") << "; taking its place"
                      << std::endl;
        }
        else
        {
            ::close (client);
        }
    }

    // Listening in every folder keeps this process reachable by a start made on either side of
    // a login or of the last logout, which takes the runtime folder and the socket in it away.
    callback = std::make_shared<MessageCallback> (std::move (onMessage));
    if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
        return Role::unavailable;
    for (const auto& candidate : usable)
        listen (candidate);
    if (listeners.empty())
        return Role::unavailable;
    folder = listeners.front().file.getParentDirectory();
    listener = std::thread ([this] { acceptLoop(); });
    return Role::first;
}

bool SingleInstance::listen (const juce::File& place)
{
    Listener made;
    made.file = place.getChildFile ("instance.sock");
    const SocketAddress address (made.file);
    if (! address.isUsable())
    {
        std::cerr << "Lyrel: cannot listen on " << made.file.getFullPathName() << ": " << std::strerror (errno) << std::endl;
        return false;
    }
    ::unlink (address.path()); // a stale socket of an ended process

    made.socket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (made.socket < 0)
        return false;
    struct stat st {};
    if (::bind (made.socket, address.get(), address.size()) != 0 || ::chmod (address.path(), 0600) != 0
        || ::listen (made.socket, 8) != 0 || ::lstat (address.path(), &st) != 0)
    {
        std::cerr << "Lyrel: cannot listen on " << made.file.getFullPathName() << ": " << std::strerror (errno) << std::endl;
        ::close (made.socket);
        ::unlink (address.path());
        return false;
    }
    made.inode = st.st_ino;
    made.device = st.st_dev;
    listeners.push_back (made);
    return true;
}

void SingleInstance::acceptLoop()
{
    // The wake pipe last, after one entry per listening socket.
    std::vector<pollfd> p;
    for (const auto& made : listeners)
        p.push_back ({ made.socket, POLLIN, 0 });
    p.push_back ({ wakePipe[0], POLLIN, 0 });
    for (;;)
    {
        if (::poll (p.data(), (nfds_t) p.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p.back().revents != 0)
            return;
        for (size_t i = 0; i + 1 < p.size(); ++i)
        {
            if ((p[i].revents & POLLIN) == 0)
                continue;
            const int connection = ::accept4 (p[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
            {
                serve (connection);
                ::close (connection);
            }
        }
    }
}

void SingleInstance::serve (int connection)
{
    uid_t uid = 0;
    if (! peerUid (connection, uid) || uid != ::geteuid())
    {
        std::cerr << "Lyrel: refused a start of another user" << std::endl;
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readTimeoutMs;
    unsigned char header[4] {};
    if (! readFully (connection, reinterpret_cast<char*> (header), sizeof (header), deadline))
        return;
    const uint32_t length = ((uint32_t) header[0] << 24) | ((uint32_t) header[1] << 16) | ((uint32_t) header[2] << 8)
                            | (uint32_t) header[3];
    if (length > maximumMessageBytes)
    {
        std::cerr << "Lyrel: refused a command line of " << length << " bytes" << std::endl;
        return;
    }

    juce::HeapBlock<char> text (length + 1, true);
    if (! readFully (connection, text.get(), length, deadline)
        || ! juce::CharPointer_UTF8::isValidString (text.get(), (int) length))
        return;

    std::weak_ptr<MessageCallback> target = callback;
    juce::MessageManager::callAsync ([target, message = juce::String::fromUTF8 (text.get(), (int) length)]
                                     {
                                         if (auto call = target.lock())
                                             if (*call)
                                                 (*call) (message);
                                     });
}

bool SingleInstance::sendMessage (int socket, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    if (size > maximumMessageBytes)
    {
        std::cerr << "Lyrel: the command line is longer than " << maximumMessageBytes << " bytes" << std::endl;
        return false;
    }
    const unsigned char header[4] { (unsigned char) (size >> 24), (unsigned char) (size >> 16),
                                    (unsigned char) (size >> 8), (unsigned char) size };
    return writeFully (socket, reinterpret_cast<const char*> (header), sizeof (header))
           && writeFully (socket, text.toRawUTF8(), size);
}
} // namespace marquen
