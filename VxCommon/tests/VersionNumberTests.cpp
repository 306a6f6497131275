/*
 * Pins down how version texts are read, written and ordered. The two reading tests run tables of
 * texts through fromString, which hands back a result and a version together, so both halves are
 * checked for success and for failure. The remaining tests build versions from numbers and check
 * their text forms and their ordering.
 */
#include <VxCommon/VersionNumber.h>

#include <gtest/gtest.h>

using common::VersionNumber;

TEST (VersionNumber, ReadsTwoOrThreeNumbers)
{
    struct Case { const char* text; int major, minor, release; };
    // A missing release reads as 0, so "5.1" equals 5.1.0. A negative major such as -3 still
    // counts as valid, so validity cannot be a plain sign test.
    const Case cases[] {
        { "5.1", 5, 1, 0 },
        { "5.1.2", 5, 1, 2 },
        { "-3.0.7", -3, 0, 7 },
        { "4.2b.1rc", 4, 2, 1 }, // trailing letters after a digit are ignored
        { " 1. 2", 1, 2, 0 },    // white space before a number too
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto [result, version] = VersionNumber::fromString (c.text);
        EXPECT_TRUE (result.wasOk());
        EXPECT_EQ (result.getErrorMessage(), "");
        EXPECT_TRUE (version.isValid());
        EXPECT_EQ (version.getMajor(), c.major);
        EXPECT_EQ (version.getMinor(), c.minor);
        EXPECT_EQ (version.getRelease(), c.release);
    }
}

TEST (VersionNumber, FailedReadsSayWhyAndGiveAnInvalidVersion)
{
    struct Case { const char* text; const char* message; };
    // Too few or too many parts give the general message; with two or three parts, the message
    // names the part that failed. 99999999999 is all digits but exceeds a 32-bit int, so it must
    // fail rather than wrap.
    const Case cases[] {
        { "5", "5 is not a valid version number" },
        { "", " is not a valid version number" },
        { "5.1.2.3", "5.1.2.3 is not a valid version number" },
        { "x.1", "x.1: invalid major number" },
        { ".1", ".1: invalid major number" },
        { "5..2", "5..2: invalid minor number" },
        { "5.x.2", "5.x.2: invalid minor number" },
        { "5.1.", "5.1.: invalid release number" },
        { "5.1.abc", "5.1.abc: invalid release number" },
        { "99999999999.1", "99999999999.1: invalid major number" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto [result, version] = VersionNumber::fromString (c.text);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_FALSE (version.isValid());
        EXPECT_EQ (version.toString(), "-1.-1.-1");
    }
}

TEST (VersionNumber, WritesItsNormalAndFirmwareForms)
{
    EXPECT_EQ (VersionNumber (5, 1, 2).toString(), "5.1.2");
    EXPECT_EQ (VersionNumber().toString(), "-1.-1.-1");
    EXPECT_FALSE (VersionNumber().isValid());
    EXPECT_TRUE (VersionNumber (0, 0, 0).isValid());

    struct Case { int major, minor; const char* firmware; };
    // The minor number is padded to two digits but never cut: 5 gives "05", 123 stays "123". The
    // release, 9 here, does not appear.
    const Case cases[] { { 4, 5, "4.05" }, { 4, 3, "4.03" }, { 4, 12, "4.12" }, { 4, 123, "4.123" }, { 4, 0, "4.00" } };
    for (const auto& c : cases)
        EXPECT_EQ (VersionNumber (c.major, c.minor, 9).toFirmwareString(), c.firmware);
}

TEST (VersionNumber, ComparesThroughItsKey)
{
    // The key weighs the parts by 10000, 100 and 1: 4 * 10000 + 22 * 100 + 99 = 42299.
    EXPECT_EQ (VersionNumber (4, 22, 99).getComparisonKey(), 42299);
    EXPECT_LT (VersionNumber (4, 22, 99), VersionNumber (4, 23, 0));
    EXPECT_GT (VersionNumber (5, 0, 0), VersionNumber (4, 99, 99));
    EXPECT_LE (VersionNumber (5, 1, 2), VersionNumber (5, 1, 2));
    EXPECT_GE (VersionNumber (5, 1, 3), VersionNumber (5, 1, 2));
    EXPECT_NE (VersionNumber (5, 1, 3), VersionNumber (5, 1, 2));
    // The key is the comparison, as the units' firmware generations are defined by it.
    EXPECT_EQ (VersionNumber (1, 100, 0), VersionNumber (2, 0, 0));
    // Large numbers do not overflow the key.
    EXPECT_GT (VersionNumber (2147483647, 0, 0), VersionNumber (1, 0, 0));
}
