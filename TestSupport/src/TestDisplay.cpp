// Plain POSIX: this runs before JUCE starts and must not touch the X connection JUCE opens later.
#include <testsupport/TestDisplay.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
pid_t serverPid = -1;
bool privateDisplay = false;
// A DISPLAY that names no server: it has no display number.
constexpr const char* noDisplay = "none:";

std::string findXvfb()
{
    if (const char* path = std::getenv ("PATH"))
    {
        std::string dirs (path);
        size_t start = 0;
        while (start <= dirs.size())
        {
            const auto end = dirs.find (':', start);
            const auto dir = dirs.substr (start, end == std::string::npos ? std::string::npos : end - start);
            if (! dir.empty())
            {
                const auto candidate = dir + "/Xvfb";
                if (::access (candidate.c_str(), X_OK) == 0)
                    return candidate;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return ::access ("/usr/bin/Xvfb", X_OK) == 0 ? "/usr/bin/Xvfb" : std::string();
}

void stopServer()
{
    if (serverPid > 0)
    {
        ::kill (serverPid, SIGTERM);
        ::waitpid (serverPid, nullptr, 0);
        serverPid = -1;
    }
}

/** Reads the display number Xvfb writes to its -displayfd descriptor; -1 when it does not
    come within the bound (the server failed to start). */
int readDisplayNumber (int fd)
{
    std::string text;
    for (int waited = 0; waited < 20000;)
    {
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready <= 0)
        {
            waited += 100;
            continue;
        }
        char buffer[32];
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        text.append (buffer, (size_t) n);
        if (text.find ('\n') != std::string::npos)
            break;
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return -1;
    return std::atoi (text.c_str());
}

/** Starts Xvfb with a screen of that geometry ("1280x1024x24") on a display number the server
    chooses itself and writes back, which no other server can have taken first; the server's
    id, or -1 with the reason in `failure`. -noreset: a server that resets when its last client
    leaves drops every client whose connection it has not finished setting up. */
pid_t startServer (const std::string& geometry, int& number, std::string& failure)
{
    const auto xvfb = findXvfb();
    if (xvfb.empty())
    {
        failure = "a GUI test needs Xvfb (package xvfb), which was not found";
        return -1;
    }

    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
        failure = "cannot create a pipe for Xvfb";
        return -1;
    }

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        failure = "cannot start Xvfb";
        return -1;
    }

    if (pid == 0)
    {
        // Only async-signal-safe calls until exec. The server goes when this process goes,
        // however it ends.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);
        if (::dup2 (fds[1], 3) < 0)
            ::_exit (1);
        if (fds[1] == 3)
            ::fcntl (3, F_SETFD, 0);
        const int devNull = ::open ("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            ::dup2 (devNull, 0);
            ::dup2 (devNull, 1);
            ::dup2 (devNull, 2);
        }
        ::execl (xvfb.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", geometry.c_str(), "-nolisten", "tcp", "-noreset",
                 (char*) nullptr);
        ::_exit (127);
    }

    ::close (fds[1]);
    number = readDisplayNumber (fds[0]);
    ::close (fds[0]);

    if (number < 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        failure = "Xvfb did not start";
        return -1;
    }
    return pid;
}

/** Ends a server started here: asked first, so that it removes its lock and socket; killed
    only when it has not ended within the bound, which a busy machine may need much of. */
void endServer (pid_t pid)
{
    ::kill (pid, SIGTERM);
    for (int waited = 0; waited < 30000; waited += 20)
    {
        if (::waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep (20000);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}
} // namespace

void TestDisplay::startPrivate()
{
    if (privateDisplay)
        return;

    int number = -1;
    std::string failure;
    const pid_t pid = startServer ("1280x1024x24", number, failure);
    if (pid < 0)
        throw std::runtime_error (failure);

    serverPid = pid;
    std::atexit (stopServer);
    const auto name = ":" + std::to_string (number);
    ::setenv ("DISPLAY", name.c_str(), 1);
    // The server has no access control; a cookie file meant for another display is not needed.
    ::unsetenv ("XAUTHORITY");
    privateDisplay = true;
}

void TestDisplay::prepareFromEnvironment()
{
    const char* mode = std::getenv ("VX_TEST_DISPLAY");
    if (mode != nullptr && std::strcmp (mode, "private") == 0)
        startPrivate();
    else if (mode != nullptr && std::strcmp (mode, "none") == 0)
        // Without DISPLAY, JUCE would try ":0.0", most often the server of another test
        // process, which goes when that process does.
        ::setenv ("DISPLAY", noDisplay, 1);
}

bool TestDisplay::isPrivate() noexcept
{
    return privateDisplay;
}

std::string TestDisplay::getName()
{
    const char* name = std::getenv ("DISPLAY");
    return name != nullptr && std::strcmp (name, noDisplay) != 0 ? name : "";
}

ExtraDisplay::ExtraDisplay (int width, int height)
{
    int number = -1;
    const pid_t pid = startServer (std::to_string (width) + "x" + std::to_string (height) + "x24", number, failure);
    if (pid < 0)
        return;
    serverPid = pid;
    name = ":" + std::to_string (number);
    if (const char* shown = std::getenv ("DISPLAY"))
    {
        hadDisplay = true;
        previous = shown;
    }
    ::setenv ("DISPLAY", name.c_str(), 1);
}

ExtraDisplay::~ExtraDisplay()
{
    if (serverPid <= 0)
        return;
    if (hadDisplay)
        ::setenv ("DISPLAY", previous.c_str(), 1);
    else
        ::unsetenv ("DISPLAY");
    endServer (serverPid);
}
} // namespace testsupport
