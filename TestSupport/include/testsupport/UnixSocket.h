#pragma once

#include <JuceHeader.h>

#include <string>

namespace testsupport
{
/** A Unix socket bound at a place, as a program of the user's leaves one there, and listening.
    A path longer than a socket address holds (a test's temporary folder may lie deep) is
    reached through its folder, opened first. The socket is closed when the object goes; the
    socket file stays unless `removeWhenGone`. */
class UnixSocket
{
public:
    explicit UnixSocket (const juce::File& place, bool removeWhenGone = true);
    ~UnixSocket();

    UnixSocket (const UnixSocket&) = delete;
    UnixSocket& operator= (const UnixSocket&) = delete;

    /** Whether it is bound and listening; why not, when not. */
    bool isBound() const noexcept { return bound_; }
    const juce::String& getProblem() const noexcept { return problem_; }

    /** Binds (bind) or connects a new stream socket at the place, whatever the length of its
        path; its descriptor, or -1 with errno set. */
    static int open (const juce::File& place, bool bind);

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false, removeWhenGone_;
    juce::String problem_;
};
} // namespace testsupport
