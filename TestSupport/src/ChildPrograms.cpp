/*
 * Starts programs for a test in an environment of their own, and sees to it that they end.
 * `running_` holds the processes started and not yet collected by waitpid. Each path that collects
 * one also takes it off the list, because the system may then give its number to another process,
 * which a later kill would hit. The polling helpers at the end serve the waits here and those for
 * windows.
 */
#include <testsupport/ChildPrograms.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace testsupport
{
ChildPrograms::~ChildPrograms()
{
    for (auto pid : running_)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

std::vector<std::string> ChildPrograms::userEnvironment (const juce::File& home, const std::function<bool (const std::string& name)>& drop)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('='));
        // The inherited HOME and XDG_ entries are left out because the list is extended with new
        // ones below, and a name given twice would leave it to the program which one counts.
        if (name != "HOME" && name.rfind ("XDG_", 0) != 0 && ! drop (name))
            environment.push_back (entry);
    }
    const auto path = [&home] (const char* relative) { return home.getChildFile (relative).getFullPathName().toStdString(); };
    environment.push_back ("HOME=" + path (""));
    environment.push_back ("XDG_CONFIG_HOME=" + path (".config"));
    environment.push_back ("XDG_DATA_HOME=" + path (".local/share"));
    environment.push_back ("XDG_CACHE_HOME=" + path (".cache"));
    environment.push_back ("XDG_RUNTIME_DIR=" + path ("run"));
    // A runtime folder others can enter is one programs may refuse.
    home.getChildFile ("run").createDirectory();
    ::chmod (path ("run").c_str(), 0700);
    return environment;
}

pid_t ChildPrograms::start (const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                            const std::string& output)
{
    std::vector<std::string> argv { program };
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    // posix_spawn takes pointers to writable text, so the strings are copied first. The pointers
    // hold as long as `argv` and `envv` are not changed after this.
    auto envv = environment;
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back (a.data());
    args.push_back (nullptr);
    for (auto& e : envv)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    // Appending keeps what an earlier start wrote to the same file. Errors go to the same place as
    // the normal output; with no file named, the program shares the test's own output.
    if (! output.empty())
    {
        ::posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    }
    pid_t pid = 0;
    const auto result = ::posix_spawn (&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    ::posix_spawn_file_actions_destroy (&actions);
    // The test is marked as failed but goes on, so callers must take 0 as "no process".
    EXPECT_EQ (result, 0) << "could not start " << program;
    if (result != 0)
        return 0;
    running_.push_back (pid);
    return pid;
}

void ChildPrograms::stop (pid_t pid)
{
    // This also turns away the 0 of a failed start, which kill would take as the test's own
    // process group.
    if (std::find (running_.begin(), running_.end(), pid) == running_.end())
        return;
    ::kill (pid, SIGTERM);
    // -1 alone does not tell a timeout from an end by signal, such as the SIGTERM just sent. In
    // the second case the process is already collected and off the list, so the list decides
    // whether SIGKILL is needed.
    if (waitForExit (pid, 5) == -1 && std::find (running_.begin(), running_.end(), pid) != running_.end())
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        running_.erase (std::remove (running_.begin(), running_.end(), pid), running_.end());
    }
}

int ChildPrograms::waitForExit (pid_t pid, int maxSeconds)
{
    if (std::find (running_.begin(), running_.end(), pid) == running_.end())
        return -1;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the program still runs, so it is asked again every 50
    // ms.
    if (! waitUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, maxSeconds, 50))
        return -1;
    running_.erase (std::remove (running_.begin(), running_.end(), pid), running_.end());
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool ChildPrograms::hasEnded (pid_t pid, int& status)
{
    if (std::find (running_.begin(), running_.end(), pid) == running_.end())
        return false;
    int raw = 0;
    if (::waitpid (pid, &raw, WNOHANG) != pid)
        return false;
    running_.erase (std::remove (running_.begin(), running_.end(), pid), running_.end());
    // A program ended by a signal has no exit code and gives -1. While the program runs, `status`
    // is left as it was.
    status = WIFEXITED (raw) ? WEXITSTATUS (raw) : -1;
    return true;
}

long findWindow (pid_t pid, const juce::String& namePattern)
{
    juce::ChildProcess search;
    if (! search.start (juce::StringArray { "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", namePattern }))
        return 0;
    // With no match the output is empty, index 0 gives an empty string and the result is 0; with
    // several matches the first one counts.
    return juce::StringArray::fromLines (search.readAllProcessOutput().trim())[0].getLargeIntValue();
}

// The condition is tested before the clock, so it runs at least once even with a bound of 0
// seconds. The wait can overrun the bound by one pause and the time the condition itself takes.
bool waitUntil (const std::function<bool()>& condition, int maxSeconds, int pollMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (maxSeconds);
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMilliseconds));
    }
}

bool waitForWindow (pid_t pid, const juce::String& namePattern, int maxSeconds)
{
    return waitUntil ([&] { return findWindow (pid, namePattern) != 0; }, maxSeconds);
}
} // namespace testsupport
