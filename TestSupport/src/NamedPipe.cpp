#include <testsupport/NamedPipe.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
NamedPipe::NamedPipe (const juce::File& place) : file_ (place)
{
    file_.getParentDirectory().createDirectory();
    if (::mkfifo (file_.getFullPathName().toRawUTF8(), 0600) != 0)
    {
        ADD_FAILURE() << "cannot make a named pipe at " << file_.getFullPathName() << ": " << std::strerror (errno);
        return;
    }
    watcher_ = std::thread ([this] { watch(); });
}

NamedPipe::~NamedPipe()
{
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
}

bool NamedPipe::isStillThere() const
{
    struct stat st {};
    return ::lstat (file_.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode);
}

void NamedPipe::watch()
{
    const auto path = file_.getFullPathName().toStdString();
    while (! stop_)
    {
        // Without a reader this fails at once (ENXIO); with one, even one still waiting in its
        // own open(), it succeeds, and closing it leaves that reader at the end of the pipe.
        const int fd = isStillThere() ? ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (fd >= 0)
        {
            // What the code under test put in the pipe's place is not the pipe's reader.
            struct stat st {};
            if (::fstat (fd, &st) == 0 && S_ISFIFO (st.st_mode))
                ++readersLetGo_;
            ::close (fd);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace testsupport
