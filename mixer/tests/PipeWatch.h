#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mixertest
{
/** Makes named pipes where the program reads files, and stands guard over them. Whoever opens
    such a pipe to read waits until someone opens it to write, so code that does would hang the
    test for good. Once `boundMs` have passed and the test has not said it is done, the guard
    opens each pipe to write and closes it again, as often as someone waits on it: every such
    wait ends (reading nothing), and `someoneWaited` tells it, so that the test fails and ends
    instead of hanging. Opening to write without waiting succeeds only while a reader holds the
    pipe: code that never opens the pipe is never counted. */
class PipeWatch
{
public:
    explicit PipeWatch (int boundMs = 5000) : bound (boundMs), guard ([this] { watch(); }) {}

    ~PipeWatch()
    {
        done();
        guard.join();
    }

    /** Makes a pipe at the place (its folder made when missing); whether it could. */
    bool make (const juce::File& place)
    {
        if (! place.getParentDirectory().createDirectory())
            return false;
        if (::mkfifo (place.getFullPathName().toRawUTF8(), 0600) != 0)
            return false;
        const std::lock_guard<std::mutex> lock (mutex);
        pipes.push_back (place.getFullPathName().toStdString());
        return true;
    }

    /** The test's work is done: no more releasing. */
    void done()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
    }

    /** Whether anything opened one of the pipes to read and waited on it past the bound. */
    bool someoneWaited() const { return waited; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (changed.wait_for (lock, std::chrono::milliseconds (bound), [this] { return finished; }))
            return;
        while (! finished)
        {
            for (const auto& pipe : pipes)
            {
                const int fd = ::open (pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                {
                    waited = true;
                    ::close (fd);
                }
            }
            changed.wait_for (lock, std::chrono::milliseconds (20), [this] { return finished; });
        }
    }

    const int bound;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> pipes;
    bool finished = false;
    std::atomic<bool> waited { false };
    std::thread guard;
};
} // namespace mixertest
