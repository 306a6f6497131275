// No JUCE here: these tests speak to X directly, and Xlib's macros clash with JUCE's names.
#include <testsupport/TestDisplay.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::ExtraDisplay;

namespace
{
std::string displayVariable()
{
    const char* value = std::getenv ("DISPLAY");
    return value != nullptr ? value : "";
}

/** The screen size the named display reports; 0 x 0 when it cannot be reached. */
std::pair<int, int> screenSizeOf (const std::string& name)
{
    Display* d = XOpenDisplay (name.c_str());
    if (d == nullptr)
        return { 0, 0 };
    const std::pair<int, int> size { DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
    XCloseDisplay (d);
    return size;
}

/** How many X servers this process has started and not yet reaped. */
int serversOfThisProcess()
{
    int count = 0;
    if (DIR* proc = ::opendir ("/proc"))
    {
        while (const dirent* entry = ::readdir (proc))
        {
            char path[300];
            std::snprintf (path, sizeof (path), "/proc/%s/stat", entry->d_name);
            if (FILE* f = std::fopen (path, "r"))
            {
                int pid = 0, parent = 0;
                char name[64] = {}, state = 0;
                if (std::fscanf (f, "%d (%63[^)]) %c %d", &pid, name, &state, &parent) == 4 && parent == (int) ::getpid()
                    && std::strcmp (name, "Xvfb") == 0)
                    ++count;
                std::fclose (f);
            }
        }
        ::closedir (proc);
    }
    return count;
}

/** Whether what is left at the path belongs to a dead server: a lock file naming a process
    that is gone, or a socket that nothing answers. Another server may have taken the number
    since, with files of its own. */
bool staleLock (const std::string& path)
{
    FILE* f = std::fopen (path.c_str(), "r");
    if (f == nullptr)
        return false;
    int pid = 0;
    const bool read = std::fscanf (f, "%d", &pid) == 1;
    std::fclose (f);
    return ! read || ::kill (pid, 0) != 0;
}

bool staleSocket (const std::string& path, const std::string& name)
{
    struct stat s {};
    if (::stat (path.c_str(), &s) != 0)
        return false;
    return screenSizeOf (name) == std::make_pair (0, 0);
}

/** A connection to the display's socket whose set-up has not been sent yet: a client the
    server has taken in but not finished setting up, as a program just started is. */
class ConnectingClient
{
public:
    explicit ConnectingClient (int number) : fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "/tmp/.X11-unix/X%d", number);
        connected = fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~ConnectingClient()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isConnected() const noexcept { return connected; }

    /** Sends the connection set-up (no authorisation) and reads the first byte of the
        server's answer: 1 when it accepts the client, -1 when the connection was dropped or no
        answer came within the bound. */
    int finishSetUp()
    {
        const unsigned char setUp[12] = { 'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        if (::send (fd, setUp, sizeof (setUp), MSG_NOSIGNAL) != (ssize_t) sizeof (setUp))
            return -1;
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, 30000) <= 0)
            return -1;
        unsigned char answer = 0;
        return ::recv (fd, &answer, 1, 0) == 1 ? answer : -1;
    }

private:
    int fd;
    bool connected = false;
};
} // namespace

TEST (ExtraDisplay, IsAServerOfItsOwnOfTheSizeAskedNamedByDisplayWhileItLivesAndLeavesNothingBehind)
{
    const auto before = displayVariable();
    const auto serversBefore = serversOfThisProcess();
    std::string smallName, smallerName;
    {
        ExtraDisplay small (1280, 720);
        ASSERT_TRUE (small.isReady()) << small.getFailure();
        smallName = small.getName();
        EXPECT_NE (smallName, before);
        EXPECT_EQ (displayVariable(), smallName);
        EXPECT_EQ (screenSizeOf (smallName), std::make_pair (1280, 720));
        {
            ExtraDisplay smaller (1024, 768);
            ASSERT_TRUE (smaller.isReady()) << smaller.getFailure();
            smallerName = smaller.getName();
            EXPECT_NE (smallerName, smallName);
            EXPECT_EQ (displayVariable(), smallerName);
            EXPECT_EQ (screenSizeOf (smallerName), std::make_pair (1024, 768));
            EXPECT_EQ (serversOfThisProcess(), serversBefore + 2);
        }
        EXPECT_EQ (displayVariable(), smallName) << "the display before it is named again";
        EXPECT_EQ (screenSizeOf (smallName), std::make_pair (1280, 720));
    }
    EXPECT_EQ (displayVariable(), before);
    EXPECT_EQ (serversOfThisProcess(), serversBefore) << "the servers ended";
    for (const auto& name : { smallName, smallerName })
    {
        SCOPED_TRACE (name);
        const auto number = name.substr (1);
        // A killed server leaves these behind, and they keep the number from programs that look.
        EXPECT_FALSE (staleLock ("/tmp/.X" + number + "-lock"));
        EXPECT_FALSE (staleSocket ("/tmp/.X11-unix/X" + number, name));
    }
}

TEST (ExtraDisplay, KeepsAClientStillConnectingWhenTheLastClientLeaves)
{
    ExtraDisplay screen (1280, 720);
    ASSERT_TRUE (screen.isReady()) << screen.getFailure();

    // A program that looked at the display has gone while another (a window manager just
    // started) is connecting: a server that resets now would drop the newcomer.
    ConnectingClient starting (std::atoi (screen.getName().c_str() + 1));
    ASSERT_TRUE (starting.isConnected());
    Display* looked = XOpenDisplay (screen.getName().c_str());
    ASSERT_NE (looked, nullptr);
    XCloseDisplay (looked);
    // Connected after the other left, so the server has seen it leave once this one is set up.
    // On a server that resets, this one may be dropped too; the newcomer then surely was.
    if (Display* next = XOpenDisplay (screen.getName().c_str()))
        XCloseDisplay (next);

    EXPECT_EQ (starting.finishSetUp(), 1) << "the server dropped a client that was still connecting";
}
