// A test binary for the check of the batch runner (batch-runner-check.sh), never run as tests
// of its own: each test behaves as one kind of test the runner must report right, and the
// order matters (gtest keeps the order of definition). Without VX_BATCH_PROBE=1 every test
// passes, so that a stray run of the binary does no harm.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
bool probing()
{
    const char* value = std::getenv ("VX_BATCH_PROBE");
    return value != nullptr && std::string (value) == "1";
}

// The process's standard error as the batch runner gave it, before a test took it for the test's
// own output: where a program a test started, or a part of the process that kept it, still writes.
const int standardErrorOfTheProcess = ::dup (2);

// Out of line, so that no copy of the pointer stays in the test's frame for the leak check to
// find.
[[gnu::noinline]] void leakABlock()
{
    auto* volatile block = new char[100];
    block[0] = 1;
}
} // namespace

TEST (Probe, Passes)
{
    std::printf ("output of a passing test\n");
}

TEST (Probe, Fails)
{
    if (probing())
        ADD_FAILURE() << "the failure it reports";
}

TEST (Probe, Skips)
{
    if (probing())
        GTEST_SKIP() << "skipped on purpose";
}

TEST (Probe, Crashes)
{
    if (! probing())
        return;
    std::fprintf (stderr, "about to crash\n");
#if defined(__SANITIZE_ADDRESS__)
    auto* volatile freed = new int (1);
    delete freed;
    std::printf ("%d\n", *freed);
#endif
    std::abort();
}

TEST (Probe, PassesAfterTheCrash) {}

TEST (Probe, EndsTheProcess)
{
    if (probing())
        std::_Exit (3);
}

TEST (Probe, EndsTheProcessAfterALineOutside)
{
    if (! probing())
        return;
    std::fprintf (stderr, "a line in the test's own output and outside it\n");
    std::fflush (stderr);
    ::dprintf (standardErrorOfTheProcess, "a line in the test's own output and outside it\n");
    for (int i = 1; i <= 60; ++i)
        ::dprintf (standardErrorOfTheProcess, "earlier line %d outside the test's output\n", i);
    ::dprintf (standardErrorOfTheProcess, "the last words of a process, outside the test's output\n");
    std::_Exit (1);
}

TEST (Probe, LosesItsVerdict)
{
    const char* results = std::getenv ("VX_TEST_RESULTS");
    if (! probing() || results == nullptr)
        return;
    // A folder where the test main writes the verdict before it puts it in place.
    ASSERT_EQ (::mkdir ((std::string (results) + "/Probe.LosesItsVerdict.status.part").c_str(), 0700), 0);
}

TEST (Probe, Hangs)
{
    while (probing())
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
}

TEST (Probe, PassesAfterTheHang) {}

TEST (Probe, Leaks)
{
    if (probing())
        leakABlock();
}

class ProbeParameter : public ::testing::TestWithParam<int>
{
};

TEST_P (ProbeParameter, HasASlashInItsName)
{
    std::printf ("parameter %d\n", GetParam());
}

INSTANTIATE_TEST_SUITE_P (Named, ProbeParameter, ::testing::Values (7));
