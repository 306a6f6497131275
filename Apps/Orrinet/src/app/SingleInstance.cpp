#include <OrrinetShell/SingleInstance.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx
{
namespace
{
// Before the log file is open these lines still reach the logger's observers; the instance
// check runs before anything else of the program, so standard error is the reliable place.
void report (common::Logger::LogType type, const juce::String& text)
{
    common::Logger::instance().log (type, text);
    std::fprintf (stderr, "Orrinet: %s\n", text.toRawUTF8());
}

/** Whether the folder is this user's own, closed to everyone else and open to the user: as the
    login manager makes "/run/user/<uid>" for a session. */
bool isPrivateFolder (const juce::File& folder, uid_t user)
{
    const auto path = folder.getFullPathName();
    struct stat st {};
    return ::lstat (path.toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == user && (st.st_mode & 0777) == 0700
           && ::access (path.toRawUTF8(), W_OK | X_OK) == 0;
}

/** Why the folder cannot hold the socket and the locks: empty when it can. */
juce::String describeFolderProblem (const juce::File& folder, int error)
{
    const auto path = folder.getFullPathName();
    struct stat st {};
    if (::lstat (path.toRawUTF8(), &st) != 0)
        return juce::String (std::strerror (error != 0 ? error : errno));
    if (S_ISLNK (st.st_mode))
        return "it is a symbolic link";
    if (! S_ISDIR (st.st_mode))
        return "it is not a folder";
    if (st.st_uid != ::geteuid())
    {
        const auto* owner = ::getpwuid (st.st_uid);
        return "it belongs to another user (" + (owner != nullptr ? juce::String (owner->pw_name) : "uid " + juce::String ((int) st.st_uid)) + ")";
    }
    return juce::String (std::strerror (error != 0 ? error : EACCES));
}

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
        if (path.empty())
        {
            errno = ENOENT;
            return;
        }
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

/** The lock file that serialises the connect-or-listen decision. A start that cannot take it
    within a few seconds (a holder that hangs) decides without it. */
class DecisionLock
{
public:
    explicit DecisionLock (const juce::File& file)
    {
        fd_ = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return;
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            if (::flock (fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep (10 * 1000);
        }
    }

    ~DecisionLock()
    {
        if (fd_ >= 0)
            ::close (fd_);
    }

    DecisionLock (const DecisionLock&) = delete;
    DecisionLock& operator= (const DecisionLock&) = delete;

private:
    int fd_ = -1;
};

bool readExactly (int fd, char* data, size_t size, juce::uint32 deadline)
{
    size_t done = 0;
    while (done < size)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd waiting { fd, POLLIN, 0 };
        const int ready = ::poll (&waiting, 1, (int) (deadline - now));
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

bool writeExactly (int fd, const char* data, size_t size)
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

/** The longest start of the text whose UTF-8 form fits the limit, cut between characters. */
juce::String fitToLimit (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() <= SingleInstance::maximumMessageBytes)
        return text;
    // Measured first and copied once: a character at a time costs a copy of the whole
    // prefix per character.
    size_t bytes = 0;
    auto end = text.getCharPointer();
    for (; ! end.isEmpty(); ++end)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*end);
        if (bytes + size > SingleInstance::maximumMessageBytes)
            break;
        bytes += size;
    }
    return juce::String (text.getCharPointer(), end);
}
} // namespace

//==============================================================================
juce::Array<juce::File> SingleInstance::getDefaultFolders()
{
    juce::File runtimeRoot (runtimeFoldersRoot), temporary (P_tmpdir);
    // Tests start the program from its build tree, many at once as one user: each gives it
    // system folders of its own. An installed program never takes them.
    if (common::RuntimeEnvironment::instance().isDeveloperMode())
    {
        const auto root = juce::SystemStats::getEnvironmentVariable (rootVariable, {});
        if (juce::File::isAbsolutePath (root))
        {
            runtimeRoot = juce::File (root).getChildFile ("run/user");
            temporary = juce::File (root).getChildFile ("tmp");
        }
    }
    return findMeetingFolders (runtimeRoot, temporary, ::geteuid());
}

juce::File SingleInstance::getDefaultFolder()
{
    return getDefaultFolders().getFirst();
}

juce::Array<juce::File> SingleInstance::findMeetingFolders (const juce::File& runtimeRoot, const juce::File& systemTemporary, uid_t user)
{
    // Only the user's identity and what the file system holds count: the environment differs
    // between a desktop start, a terminal that kept another user's XDG_RUNTIME_DIR and a
    // start with someone else's HOME, and the copies must still meet.
    juce::Array<juce::File> folders;
    const auto runtime = runtimeRoot.getChildFile (juce::String ((juce::int64) user));
    if (isPrivateFolder (runtime, user))
    {
        const auto own = runtime.getChildFile ("orrinet");
        struct stat st {};
        // One left by another user's program (only root could) is passed by, by every start alike.
        if (::lstat (own.getFullPathName().toRawUTF8(), &st) != 0 ? errno == ENOENT : (S_ISDIR (st.st_mode) && st.st_uid == user))
            folders.add (own);
    }
    // The temporary folder's too, whether or not the runtime folder is there now: a start made
    // before the login manager made it, or after it removed it, meets there.
    folders.add (systemTemporary.getChildFile ("orrinet-" + juce::String ((juce::int64) user)));
    return folders;
}

juce::File SingleInstance::findMeetingFolder (const juce::File& runtimeRoot, const juce::File& systemTemporary, uid_t user)
{
    return findMeetingFolders (runtimeRoot, systemTemporary, user).getFirst();
}

SingleInstance::SingleInstance() : SingleInstance (getDefaultFolders())
{
}

SingleInstance::SingleInstance (juce::File folder) : SingleInstance (juce::Array<juce::File> { std::move (folder) })
{
}

SingleInstance::SingleInstance (juce::Array<juce::File> folders) : folders_ (std::move (folders)), folder_ (folders_.getFirst())
{
}

SingleInstance::~SingleInstance()
{
    if (listener_.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe_[1], &wake, 1);
        listener_.join();
    }
    for (int& fd : wakePipe_)
        if (fd >= 0)
            ::close (std::exchange (fd, -1));

    for (auto& listener : listeners_)
    {
        ::close (std::exchange (listener.socket, -1));
        // A later first instance may have replaced the socket (after this one hung, say), or
        // the folder went with the user's last logout: only the one this process made goes.
        struct stat st {};
        const auto path = listener.file.getFullPathName();
        if (::lstat (path.toRawUTF8(), &st) == 0 && st.st_ino == listener.inode && st.st_dev == listener.device)
            ::unlink (path.toRawUTF8());
    }
}

void SingleInstance::setPeerCredentialsLookup (PeerCredentialsLookup lookup)
{
    peerCredentials_ = std::move (lookup);
}

bool SingleInstance::lookUpPeerCredentials (int socket, uid_t& uid)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    if (::getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof (credentials))
        return false;
    uid = credentials.uid;
    return true;
}

bool SingleInstance::prepareFolder (const juce::File& folder, juce::String* problem)
{
    const auto fail = [&] (const juce::String& text)
    {
        if (problem != nullptr)
            *problem = text;
        return false;
    };
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return fail ("no folder is named");
    // Two starts at the same moment may both make the parents: only the outcome counts.
    const auto parent = folder.getParentDirectory();
    if (! parent.isDirectory() && parent.createDirectory().failed() && ! parent.isDirectory())
        return fail ("its folder " + parent.getFullPathName() + " cannot be made");
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return fail (describeFolderProblem (folder, errno));

    // lstat: a link planted in the folder's place is not followed.
    struct stat st {};
    if (::lstat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != ::geteuid())
        return fail (describeFolderProblem (folder, 0));
    if ((st.st_mode & 0777) != 0700 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return fail ("others may enter it and it cannot be closed to them: " + juce::String (std::strerror (errno)));
    return true;
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine, MessageCallback onMessage)
{
    jassert (role_ == Role::notStarted);
    juce::Array<juce::File> usable;
    Problem unusable;
    for (const auto& folder : folders_)
    {
        juce::String reason;
        if (prepareFolder (folder, &reason) && ! SocketAddress (folder.getChildFile ("instance.sock")).isUsable())
            reason = "its socket cannot be reached: " + juce::String (std::strerror (errno));
        if (reason.isEmpty())
            usable.add (folder);
        else if (unusable.reason.isEmpty())
            unusable = { folder, reason };
    }
    if (usable.isEmpty())
    {
        problem_ = unusable;
        report (common::Logger::Warning, "Cannot use " + problem_.place.getFullPathName() + " to find a running Orrinet; running alone ("
                                             + problem_.reason + ")");
        return role_ = Role::unavailable;
    }
    if (unusable.reason.isNotEmpty())
        report (common::Logger::Warning, "Cannot use " + unusable.place.getFullPathName() + " to meet other starts of Orrinet ("
                                             + unusable.reason + "); meeting in " + usable.getFirst().getFullPathName());
    folder_ = usable.getFirst();

    // Ready before connecting: the first instance gives a connection only a short while to
    // deliver its line.
    const auto message = fitToLimit (commandLine);
    // The temporary folder's lock first: every start has that folder, with or without a runtime
    // folder, so starts made on either side of the login agree there, and none waits for a lock
    // another holds while that one waits for its own.
    std::vector<std::unique_ptr<DecisionLock>> locks;
    for (int i = usable.size(); --i >= 0;)
        locks.push_back (std::make_unique<DecisionLock> (usable.getReference (i).getChildFile ("instance.lock")));

    // A running first may listen in any of them: in the temporary folder alone when it started
    // before the user's runtime folder was made.
    for (const auto& folder : usable)
    {
        const auto socketFile = folder.getChildFile ("instance.sock");
        const SocketAddress address (socketFile);
        const int client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
        {
            problem_ = { socketFile, "no socket can be made: " + juce::String (std::strerror (errno)) };
            return role_ = Role::unavailable;
        }

        if (address.isUsable() && ::connect (client, address.get(), address.size()) == 0)
        {
            uid_t uid = 0;
            const bool sameUser = peerCredentials_ (client, uid) && uid == ::geteuid();
            const bool sent = sameUser && sendMessage (client, message);
            ::close (client);
            if (sent)
            {
                folder_ = folder;
                return role_ = Role::second;
            }
            report (common::Logger::Warning, "The process behind " + socketFile.getFullPathName()
                                                 + (sameUser ? " did not take the command line" : " is not this user's") + "; taking its place");
        }
        else
        {
            ::close (client);
        }
    }

    // Listening in every folder keeps this process reachable by a start made on either side of
    // a login or of the last logout, which takes the runtime folder and the socket in it away.
    callback_ = std::make_shared<MessageCallback> (std::move (onMessage));
    if (::pipe2 (wakePipe_, O_CLOEXEC) != 0)
    {
        problem_ = { folder_, "it cannot be listened on: " + juce::String (std::strerror (errno)) };
        return role_ = Role::unavailable;
    }
    Problem notListening;
    for (const auto& folder : usable)
        if (! listen (folder) && notListening.reason.isEmpty())
            notListening = problem_;
    if (listeners_.empty())
    {
        problem_ = notListening;
        return role_ = Role::unavailable;
    }
    problem_ = {};
    folder_ = listeners_.front().file.getParentDirectory();
    listener_ = std::thread ([this] { acceptLoop(); });
    return role_ = Role::first;
}

bool SingleInstance::listen (const juce::File& folder)
{
    Listener listener;
    listener.file = folder.getChildFile ("instance.sock");
    const SocketAddress address (listener.file);
    if (! address.isUsable())
    {
        problem_ = { listener.file, "its socket cannot be reached: " + juce::String (std::strerror (errno)) };
        return false;
    }
    ::unlink (address.path()); // left by a process that ended without removing it

    listener.socket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener.socket < 0)
    {
        problem_ = { listener.file, "no socket can be made: " + juce::String (std::strerror (errno)) };
        return false;
    }

    struct stat st {};
    if (::bind (listener.socket, address.get(), address.size()) != 0 || ::chmod (address.path(), 0600) != 0
        || ::listen (listener.socket, 8) != 0 || ::lstat (address.path(), &st) != 0)
    {
        const int error = errno;  // before anything else can change it
        problem_ = { listener.file, "it cannot be listened on: " + juce::String (std::strerror (error)) };
        report (common::Logger::Warning, "Cannot listen on " + listener.file.getFullPathName() + ": " + juce::String (std::strerror (error)));
        ::close (listener.socket);
        ::unlink (address.path());
        return false;
    }
    listener.inode = st.st_ino;
    listener.device = st.st_dev;
    listeners_.push_back (listener);
    return true;
}

void SingleInstance::acceptLoop()
{
    // The wake pipe last, after one entry per listening socket.
    std::vector<pollfd> waiting;
    for (const auto& listener : listeners_)
        waiting.push_back ({ listener.socket, POLLIN, 0 });
    waiting.push_back ({ wakePipe_[0], POLLIN, 0 });
    for (;;)
    {
        if (::poll (waiting.data(), (nfds_t) waiting.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiting.back().revents != 0)
            return;
        for (size_t i = 0; i + 1 < waiting.size(); ++i)
        {
            if ((waiting[i].revents & POLLIN) == 0)
                continue;
            const int connection = ::accept4 (waiting[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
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
    if (! peerCredentials_ (connection, uid) || uid != ::geteuid())
    {
        report (common::Logger::Warning, "Refused a start of another user");
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readTimeoutMs;
    unsigned char header[4] {};
    if (! readExactly (connection, reinterpret_cast<char*> (header), sizeof (header), deadline))
        return;
    const auto length = ((juce::uint32) header[0] << 24) | ((juce::uint32) header[1] << 16) | ((juce::uint32) header[2] << 8)
                        | (juce::uint32) header[3];
    if (length > maximumMessageBytes)
    {
        report (common::Logger::Warning, "Refused a command line of " + juce::String (length) + " bytes");
        return;
    }

    juce::HeapBlock<char> text (length + 1, true);
    if (! readExactly (connection, text.get(), length, deadline) || ! juce::CharPointer_UTF8::isValidString (text.get(), (int) length))
        return;

    std::weak_ptr<MessageCallback> target = callback_;
    juce::MessageManager::callAsync ([target, message = juce::String::fromUTF8 (text.get(), (int) length)]
                                     {
                                         if (const auto call = target.lock())
                                             if (*call)
                                                 (*call) (message);
                                     });
}

bool SingleInstance::sendMessage (int socket, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    if (size > maximumMessageBytes)
        return false;
    const unsigned char header[4] { (unsigned char) (size >> 24), (unsigned char) (size >> 16), (unsigned char) (size >> 8),
                                    (unsigned char) size };
    return writeExactly (socket, reinterpret_cast<const char*> (header), sizeof (header)) && writeExactly (socket, text.toRawUTF8(), size);
}

//==============================================================================
ApplicationLock::ApplicationLock (juce::File folder) : folder_ (std::move (folder))
{
}

ApplicationLock::~ApplicationLock()
{
    exit();
}

bool ApplicationLock::tryEnter()
{
    if (entered_)
        return true;

    juce::String reason;
    if (! SingleInstance::prepareFolder (folder_, &reason))
    {
        problem_ = { folder_, reason };
        report (common::Logger::Warning, "Cannot use " + getFile().getFullPathName() + " as the application lock (" + reason + ")");
        return entered_ = true;
    }

    const int fd = ::open (getFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        reason = std::strerror (errno);
        problem_ = { getFile(), reason };
        report (common::Logger::Warning, "Cannot use " + getFile().getFullPathName() + " as the application lock (" + reason + ")");
        return entered_ = true;
    }

    while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close (fd);
        return entered_ = ! heldElsewhere;
    }
    fd_ = fd;
    return entered_ = true;
}

void ApplicationLock::exit()
{
    if (fd_ >= 0)
        ::close (std::exchange (fd_, -1)); // releases the lock
    entered_ = false;
}
} // namespace vx
