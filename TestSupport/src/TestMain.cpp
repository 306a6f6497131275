#include <testsupport/TestDisplay.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

void installQuietXErrorHandler();

namespace
{
/** Bounds every stretch of a test process run in a batch: each test, and the time before the
    first, between two and after the last (suite set-up and tear-down, the exit). A test that
    runs longer than the limit gets the verdict "timeout" and ends the process, so a hang costs
    the batch one test; a hang outside any test ends the process with no verdict for anyone,
    and the batch runs the tests it did not finish alone. It lives until the process ends,
    whatever ends it: its thread may still be waiting while the process exits. */
class Watchdog
{
public:
    explicit Watchdog (int limitSeconds) : limitSeconds_ (limitSeconds)
    {
        arm (false, "before its first test", {});
        std::thread ([this] { watch(); }).detach();
    }

    /** Starts the limit for the stretch that begins now: a test, whose verdict file gets
        "timeout" should it hang, or a time outside any test. */
    void arm (bool inTest, std::string what, std::string statusFile)
    {
        {
            std::lock_guard<std::mutex> lock (mutex_);
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds (limitSeconds_);
            inTest_ = inTest;
            what_ = std::move (what);
            statusFile_ = std::move (statusFile);
        }
        wake_.notify_all();
    }

    /** Written beside and renamed, so that a reader never sees half a verdict. False, with
        the reason in `failure`, when it could not be written: the batch runner would take the
        test for one whose process ended inside it, so the caller must say so. */
    static bool writeStatus (const std::string& target, const char* verdict, std::string& failure)
    {
        const auto temporary = target + ".part";
        const auto size = (ssize_t) std::strlen (verdict);
        const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            failure = temporary + ": " + std::strerror (errno);
            return false;
        }
        const auto written = ::write (fd, verdict, (size_t) size);
        const int writeError = written < 0 ? errno : 0;
        const int closed = ::close (fd);
        const int closeError = closed != 0 ? errno : 0;
        if (written == size && closed == 0 && ::rename (temporary.c_str(), target.c_str()) == 0)
            return true;
        failure = written != size   ? temporary + ": " + (writeError != 0 ? std::strerror (writeError) : "written short")
                  : closed != 0     ? temporary + ": " + std::strerror (closeError)
                                    : target + ": " + std::strerror (errno);
        ::unlink (temporary.c_str());
        return false;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex_);
        for (;;)
        {
            const auto deadline = deadline_;
            wake_.wait_until (lock, deadline);
            if (deadline != deadline_ || std::chrono::steady_clock::now() < deadline_)
                continue; // re-armed, or woken early

            // In a test, descriptors 1 and 2 still lead to the test's output; outside one, to
            // the batch's log.
            if (inTest_)
            {
                std::fprintf (stderr, "\n[ TIMEOUT  ] %s ran longer than %d s; its process ends here\n",
                              what_.c_str(), limitSeconds_);
                std::fflush (stderr);
                if (std::string failure; ! writeStatus (statusFile_, "timeout", failure))
                {
                    std::fprintf (stderr, "[ NO VERDICT ] the verdict \"timeout\" cannot be written: %s\n", failure.c_str());
                    std::fflush (stderr);
                }
            }
            else
            {
                std::fprintf (stderr, "\n[ TIMEOUT  ] the test process hung for %d s %s; it ends here\n",
                              limitSeconds_, what_.c_str());
                std::fflush (stderr);
            }
            std::_Exit (124);
        }
    }

    const int limitSeconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_;
    bool inTest_ = false;
    std::string what_, statusFile_;
};

/** Writes what one test printed, and its verdict, to files of its own, for a batch of tests run
    in one process (cmake/vx-test-batch.sh): <dir>/<name>.out holds the test's standard output
    and error, <dir>/<name>.status its verdict once it ended ('/' in a name becomes '~'). */
class PerTestFiles final : public ::testing::EmptyTestEventListener
{
public:
    PerTestFiles (std::string folder, Watchdog& watchdog) : folder_ (std::move (folder)), watchdog_ (watchdog) {}

    void OnTestStart (const ::testing::TestInfo& info) override
    {
        name_ = std::string (info.test_suite_name()) + "." + info.name();
        std::fflush (stdout);
        std::fflush (stderr);
        const auto output = pathFor (".out");
        const int fd = ::open (output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            // Its output then goes where the process's goes, with this line before it.
            std::fprintf (stderr, "[ NO OUTPUT  ] %s: its output cannot be written to %s (%s); it follows here\n",
                          name_.c_str(), output.c_str(), std::strerror (errno));
            std::fflush (stderr);
        }
        else
        {
            savedOut_ = ::dup (1);
            savedErr_ = ::dup (2);
            ::dup2 (fd, 1);
            ::dup2 (fd, 2);
            ::close (fd);
        }
        std::printf ("[ RUN      ] %s\n", name_.c_str());
        std::fflush (stdout);
        watchdog_.arm (true, name_, pathFor (".status"));
    }

    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        const auto* result = info.result();
        const char* verdict = result->Skipped() ? "skipped" : (result->Passed() ? "passed" : "failed");
        std::printf ("%s %s (%lld ms)\n",
                     result->Skipped() ? "[  SKIPPED ]" : (result->Passed() ? "[       OK ]" : "[  FAILED  ]"),
                     name_.c_str(), (long long) result->elapsed_time());
        std::fflush (stdout);
        std::fflush (stderr);
        if (savedOut_ >= 0)
        {
            ::dup2 (savedOut_, 1);
            ::dup2 (savedErr_, 2);
            ::close (savedOut_);
            ::close (savedErr_);
            savedOut_ = savedErr_ = -1;
        }
        // Re-armed before the verdict is out, so that a test never gets a second one.
        watchdog_.arm (false, "after " + name_, {});
        if (std::string failure; ! Watchdog::writeStatus (pathFor (".status"), verdict, failure))
        {
            // Without its verdict the test would pass for one whose process ended inside it,
            // and a process that went on could end as cleanly as one whose tests all passed:
            // the process ends here, with a status of its own, and says why where the batch
            // keeps what its processes print outside their tests.
            std::fprintf (stderr, "\n[ NO VERDICT ] %s %s, but its verdict cannot be written: %s; the test process ends here (exit status %d)\n",
                          name_.c_str(), verdict, failure.c_str(), verdictNotWritten);
            std::fflush (stderr);
            std::_Exit (verdictNotWritten);
        }
    }

    /** The exit status of a process that could not write a test's verdict (cmake/vx-test-batch.sh
        tells it apart). */
    static constexpr int verdictNotWritten = 85;

    void OnTestProgramEnd (const ::testing::UnitTest&) override
    {
        watchdog_.arm (false, "after its last test, on its way out", {});
    }

private:
    std::string pathFor (const char* extension) const
    {
        std::string file = name_;
        for (auto& c : file)
            if (c == '/')
                c = '~';
        return folder_ + "/" + file + extension;
    }

    const std::string folder_;
    Watchdog& watchdog_;
    std::string name_;
    int savedOut_ = -1, savedErr_ = -1;
};

bool hasArgument (int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], prefix, std::strlen (prefix)) == 0)
            return true;
    return false;
}

/** Windows that a failed test left behind lose their place on the desktop while the framework
    is whole. Left to its shutdown, which deletes the modal ones with the modal manager, their
    windows would go after the timers and the display connection they use, and the process
    would end in a crash or a leak report in place of the test's own failure. That holds for a
    modal still up, and as much for one that was dismissed but not yet deleted (the loop that
    deletes it did not run again): the manager holds it still, but no longer counts it among
    its modals, so every window on the desktop goes. The windows themselves, and their
    callbacks, stay their owners' business. A process that never had a modal has nothing for
    the shutdown to delete, and is left as it is (asking for the desktop would make one). */
void takeWindowsLeftBehindOffTheDesktop()
{
    if (juce::ModalComponentManager::getInstanceWithoutCreating() == nullptr)
        return;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (i < desktop.getNumComponents())
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isOnDesktop())
                window->removeFromDesktop();
}

/** The process's temporary folder becomes a folder of its own, removed when the tests end.
    A batch runs many tests in one process, and a path one test left in a shared setting (a
    folder under its own temporary folder, deleted with it) is created again by a later test
    that asks for it: without this every run left such folders behind. The programs a test
    starts inherit it.

    The temporary folder ("tmp") lies alone in a folder the process may not write in, as a
    user's /tmp lies in the root folder: what is made beside the temporary folder in place of
    inside it is refused, as it is for a user. (Root writes anywhere, so the test command runs
    the tests as an ordinary account.) Returns the outer folder, or an empty string when it
    could not be made.

    The batch runner makes the outer folder itself (VX_TEST_PROCESS_FOLDER), so that it can
    remove it once the process has ended, however it ended: a process that crashes never gets
    back here to remove it. */
std::string useTemporaryFolderOfOwn()
{
    const char* given = std::getenv ("VX_TEST_PROCESS_FOLDER");
    std::string outer = given != nullptr ? given : "";
    // This process's alone: not the programs and test binaries its tests start.
    ::unsetenv ("VX_TEST_PROCESS_FOLDER");
    if (outer.empty())
    {
        const char* parent = std::getenv ("TMPDIR");
        outer = (parent != nullptr && *parent != 0 ? std::string (parent) : std::string ("/tmp"))
                + "/vxp-XXXXXX"; // short: tests make sockets under it, whose paths have 107 bytes at most
        if (::mkdtemp (outer.data()) == nullptr)
            return {};
    }
    const auto inner = outer + "/tmp";
    if (::mkdir (inner.c_str(), 0700) != 0 || ::chmod (outer.c_str(), 0500) != 0)
    {
        juce::File (outer).deleteRecursively();
        return {};
    }
    ::setenv ("TMPDIR", inner.c_str(), 1);
    return outer;
}

/** Removes the folder made by useTemporaryFolderOfOwn(), once it may be written again. */
void removeTemporaryFolderOfOwn (const std::string& outer)
{
    ::chmod (outer.c_str(), 0700);
    juce::File (outer).deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    // Listing the tests (ctest's discovery) needs no display.
    const bool listing = hasArgument (argc, argv, "--gtest_list_tests");
    // Before JUCE opens its X connection, which reads DISPLAY once.
    if (! listing)
        testsupport::TestDisplay::prepareFromEnvironment();

    installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);

    // A death test's child runs its test again from the start: it must not overwrite the files
    // of the test that forked it.
    const char* folder = std::getenv ("VX_TEST_RESULTS");
    if (folder != nullptr && *folder != 0 && ! listing && ! hasArgument (argc, argv, "--gtest_internal_run_death_test"))
    {
        const char* limit = std::getenv ("VX_TEST_TIMEOUT");
        const int seconds = limit != nullptr && std::atoi (limit) > 0 ? std::atoi (limit) : 120;
        // Never deleted: its thread may outlast every destructor.
        static auto* const watchdog = new Watchdog (seconds);
        ::testing::UnitTest::GetInstance()->listeners().Append (new PerTestFiles (folder, *watchdog));
    }

    // A death test's child runs inside the folder of the test that started it, whose process
    // removes it.
    std::string temporaryFolder;
    if (! listing && ! hasArgument (argc, argv, "--gtest_internal_run_death_test"))
        temporaryFolder = useTemporaryFolderOfOwn();

    int result = 0;
    {
        // Brings up the message manager on this thread; it does not open the display.
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
        takeWindowsLeftBehindOffTheDesktop();
        juce::DeletedAtShutdown::deleteAll();
    }

    if (! temporaryFolder.empty())
        removeTemporaryFolderOfOwn (temporaryFolder);
    return result;
}
