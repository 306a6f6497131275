#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <thread>

namespace testsupport
{
/** A named pipe made where the code under test expects a file, watched for whoever opens it to
    read. Such an open waits for a writer, for ever when none comes: the watch opens the
    writing end as soon as a reader is there and closes it again, so that the reader finds the
    pipe empty and goes on, and counts it. A test of code that must never open what is not a
    plain file so fails, on a count above zero, rather than hanging. The pipe stays when the
    object goes (the test's temporary folder removes it). */
class NamedPipe
{
public:
    /** Makes the pipe, and the folders above it; a test failure when it cannot be made. */
    explicit NamedPipe (const juce::File& place);
    ~NamedPipe();

    NamedPipe (const NamedPipe&) = delete;
    NamedPipe& operator= (const NamedPipe&) = delete;

    const juce::File& getFile() const noexcept { return file_; }

    /** How many times a reader was found on the pipe and let go. */
    int getReadersLetGo() const noexcept { return readersLetGo_.load(); }

    /** Whether a named pipe still stands at the place (not replaced, nor removed). */
    bool isStillThere() const;

private:
    void watch();

    juce::File file_;
    std::atomic<bool> stop_ { false };
    std::atomic<int> readersLetGo_ { 0 };
    std::thread watcher_;
};
} // namespace testsupport
