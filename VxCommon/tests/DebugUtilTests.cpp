/*
 * Checks the parsing of per-module log levels and when a detected assertion ends the process.
 * Levels are read from fresh VxDebugUtil objects, while the assertion handler depends on an
 * environment variable and on the process-wide VxDebugUtil instance, so those tests must put both
 * back.
 */
#include <VxCommon/DebugUtil.h>

#include <gtest/gtest.h>
#include <cstdlib>

TEST (VxDebugUtil, ParsesLogLevelsExactlyWithLaterItemsWinning)
{
    // Levels are listed by module number. DEF is 0, NET 2, GUI 3 and USB 8, so
    // "ALL:VHIGH,USB:VLOW" sets 3 throughout and then returns entry 8 to 0. Malformed or unknown
    // items are skipped without stopping the items after them.
    struct Case { const char* value; std::array<int, 11> levels; };
    const Case cases[] = {
        { "", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "ALL:VHIGH,USB:VLOW", { 3, 3, 3, 3, 3, 3, 3, 3, 0, 3, 3 } },
        { "GUI:HIGH", { 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0 } },
        { "gui:high", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "GUI:HIGH ", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "NET:NOVERB,,NET,BLE:LOW:X,XYZ:HIGH,DEF:LOW", { 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "ALL:LOW,ALL:BAD", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (auto& c : cases)
    {
        VxDebugUtil util;
        util.parseLogLevels (c.value);
        for (int m = 0; m < VxDebugUtil::numModules; ++m)
            EXPECT_EQ (util.getLevel (m), c.levels[(size_t) m]) << c.value << " module " << m;
    }

    VxDebugUtil util;
    util.parseLogLevels ("USB:VHIGH");
    EXPECT_EQ (util.getLevel ("USB"), 3);
    EXPECT_EQ (util.getLevel ("NOPE"), 0);
    // An unknown name and a number out of range both read as 0, the same as a module left at its
    // lowest level.
    EXPECT_EQ (util.getLevel (99), 0);
}

TEST (DefaultAssertionHandler, IgnoresAssertionsOutsideContinuousIntegration)
{
    common::DefaultAssertionHandler handler;
    unsetenv ("VX_CONTINUOUS_INTEGRATION");
    handler.assertionDetected ("x", __FILE__, __LINE__);
    setenv ("VX_CONTINUOUS_INTEGRATION", "", 1);
    handler.assertionDetected ("x", __FILE__, __LINE__);

    // With assertion handling switched off, not even continuous integration stops the run.
    setenv ("VX_CONTINUOUS_INTEGRATION", "1", 1);
    VxDebugUtil::instance().setAssertionsEnabled (false);
    handler.assertionDetected ("x", __FILE__, __LINE__);
    // The instance is shared by the whole process, so the switch must be turned on again for later
    // tests.
    VxDebugUtil::instance().setAssertionsEnabled (true);
    unsetenv ("VX_CONTINUOUS_INTEGRATION");
    // The handler returns nothing to compare; getting this far is the result.
    SUCCEED();
}

TEST (DefaultAssertionHandlerDeathTest, StopsTheProcessUnderContinuousIntegration)
{
    // In this style the child process runs the test binary afresh instead of going on from a fork,
    // which matters once other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The statement runs in the child process, so the variable it sets does not leak into later
    // tests.
    EXPECT_DEATH (
        {
            setenv ("VX_CONTINUOUS_INTEGRATION", "1", 1);
            common::DefaultAssertionHandler().assertionDetected ("broken", __FILE__, __LINE__);
        },
        "");
}
