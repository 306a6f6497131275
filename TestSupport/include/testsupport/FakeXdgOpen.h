#pragma once

#include <testsupport/TempFolder.h>

#include <JuceHeader.h>

#include <vector>

namespace testsupport
{
/** The xdg-open seam: while it lives, a recording "xdg-open" stands first on this process's
    PATH, so code that starts xdg-open (directly or through JUCE's ChildProcess) runs it. The
    recorder writes down its arguments exactly as it received them and does nothing else.
    PATH is restored when the object goes.

    It can also stand for an xdg-open that fails (it records the call, then ends with
    failedStatus, xdg-open's "the action failed") or for a system without xdg-open: then
    nothing is recorded, and the folders of PATH that hold an xdg-open are left out of PATH
    while the object lives. */
class FakeXdgOpen
{
public:
    enum class Behaviour
    {
        opens,
        fails,
        missing
    };

    static constexpr int failedStatus = 4;

    explicit FakeXdgOpen (Behaviour behaviour = Behaviour::opens);
    ~FakeXdgOpen();

    FakeXdgOpen (const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator= (const FakeXdgOpen&) = delete;

    /** The arguments of every call so far, one entry per call, in the order they were made. */
    std::vector<juce::StringArray> getCalls() const;

    /** Waits (bounded) until at least this many calls were recorded; callers do not wait for
        the programs they start. */
    bool waitForCalls (int count, int maxMilliseconds = 10000) const;

    /** Every later call still records its arguments, then ends with this exit status (0, as
        from the start, for success; xdg-open itself gives 3 when no program opens the
        address, 4 when the one it started failed). */
    void setExitStatus (int status);

    /** The folder that holds the recorder. */
    const juce::File& getFolder() const noexcept { return folder_.getFolder(); }

private:
    TempFolder folder_;
    juce::String previousPath_;
    bool hadPath_ = false;
};
} // namespace testsupport
