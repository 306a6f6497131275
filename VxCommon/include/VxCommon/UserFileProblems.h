#pragma once

#include <JuceHeader.h>

#include <functional>
#include <mutex>
#include <vector>

namespace common
{
/** Files in the user's own folders that the program cannot read or write: one left to root by
    a start through `sudo -E` (which keeps the user's HOME), a folder closed to writing. Each
    problem is logged, and the first of each file is told to the user, naming the file and
    why, through the teller the application sets; problems reported before there is a teller
    reach it, all together, when it is set.

    Whoever reports a file it could not read also leaves it as it is: a file that could not be
    read is never replaced, since what it holds would be lost.

    Any thread; the teller is called on the reporting thread, outside any lock of this class. */
class UserFileProblems
{
public:
    enum class Access
    {
        read,
        write,
        damaged, // read, but what it holds cannot be used (damaged, cut short, another computer's)
        secret   // what the desktop's keyring keeps for it could not be read
    };

    struct Problem
    {
        Access access;
        juce::File file;
        juce::String reason;
    };

    using Teller = std::function<void (const std::vector<Problem>& problems)>;

    static UserFileProblems& instance();

    /** Logs the problem as a warning and, the first time for this file, tells it (or keeps it
        for the teller to come). False when the file was told of already. */
    bool report (Access access, const juce::File& file, const juce::String& reason);

    /** Sets the teller and gives it the problems that waited for one. An empty teller keeps
        later problems waiting. */
    void setTeller (Teller teller);

    /** Takes the problems waiting for a teller, in the order reported. */
    std::vector<Problem> takeWaiting();

    /** Whether a problem of the file was reported in this run. */
    bool wasReported (const juce::File& file) const;

    /** Forgets every problem and the teller (a new run of the program in the same process). */
    void reset();

    /** Why the existing file cannot be read: the system's reason, and its owner when that is
        another user, or what stands there in its place when that is no plain file (a folder, a
        named pipe...); empty when it can be read or does not exist. */
    static juce::String whyUnreadable (const juce::File& file);

    /** Why the file cannot be replaced through a temporary file beside it: the user may not
        write in its folder (or in the nearest folder above that exists, when the folder is
        still to be made), or it is a folder; empty when nothing stands in the way. */
    static juce::String whyUnwritable (const juce::File& file);

    /** " (it belongs to <user>)" when the file or folder is not this user's; else empty. */
    static juce::String describeOwner (const juce::File& file);

private:
    UserFileProblems() = default;

    mutable std::mutex mutex_;
    juce::Array<juce::File> told_;
    std::vector<Problem> waiting_;
    Teller teller_;
};
} // namespace common
