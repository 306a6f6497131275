#pragma once

#include <JuceHeader.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
/** Built programs a test starts as a user would: each in an environment of the test's making,
    waited for with a bound, and killed when the object goes if it is still running, so that no
    test leaves a program behind. */
class ChildPrograms
{
public:
    ChildPrograms() = default;
    ~ChildPrograms();

    ChildPrograms (const ChildPrograms&) = delete;
    ChildPrograms& operator= (const ChildPrograms&) = delete;

    /** This process's environment for a program of a user whose home is the folder: HOME and
        the XDG configuration, data, cache and runtime folders point below it ("run", made
        private, is the runtime folder); the inherited variables whose name `drop` accepts are
        left out. */
    static std::vector<std::string> userEnvironment (const juce::File& home, const std::function<bool (const std::string& name)>& drop);

    /** Starts the program with these arguments and exactly this environment; its id, or 0
        (with a test failure) when it could not be started. With an `output` file, the
        program's standard output and error streams go there. */
    pid_t start (const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& output = {});

    /** Ends a program started here: asked first (SIGTERM), killed when it does not end within
        a few seconds. */
    void stop (pid_t pid);

    /** Waits (bounded) for a program started here to end; its exit status, or -1 when it did
        not end in time or was killed by a signal. */
    int waitForExit (pid_t pid, int maxSeconds);

    /** Whether a program started here has ended, without waiting; an ended one is reaped and
        forgotten, and `status` gets its exit status (-1 when a signal ended it). */
    bool hasEnded (pid_t pid, int& status);

private:
    std::vector<pid_t> running_;
};

/** The first visible window of the process whose name matches the pattern; 0 when none.
    (Needs xdotool; "--all": its default takes either condition.) */
long findWindow (pid_t pid, const juce::String& namePattern);

/** Polls the condition until it holds or the bound passes; whether it held. */
bool waitUntil (const std::function<bool()>& condition, int maxSeconds, int pollMilliseconds = 250);

/** Whether such a window shows within the bound. */
bool waitForWindow (pid_t pid, const juce::String& namePattern, int maxSeconds);
} // namespace testsupport
