/*
 * Checks that debug lines follow the environment variable as it stands at each call: five settings
 * run in one process, and captured stderr is compared with the on/off query.
 */
#include <uaclib/Diagnostics.h>

#include <gtest/gtest.h>

#include <cstdlib>

TEST (Diagnostics, DebugLinesAreWrittenOnlyWhenLyrelDebugAsksForThem)
{
    struct Case
    {
        const char* value; // null: not set
        bool written;
    };
    for (auto c : { Case { nullptr, false }, Case { "", false }, Case { "0", false }, Case { "1", true }, Case { "yes", true } })
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "(not set)");
        if (c.value != nullptr)
            ::setenv (UacLib::debugVariable, c.value, 1);
        else
            ::unsetenv (UacLib::debugVariable);

        // Only text written between starting the capture and fetching it is returned.
        testing::internal::CaptureStderr();
        UacLib::debugLine ("InputControlModel Ins: 3");
        EXPECT_EQ (testing::internal::GetCapturedStderr(), c.written ? "InputControlModel Ins: 3\n" : "");
        EXPECT_EQ (UacLib::isDebugOutputOn(), c.written);
    }
    ::unsetenv (UacLib::debugVariable);
}
