/*
 * Checks that gui::listedValues returns the integers from a minimum to a maximum, both included,
 * cuts a longer range at gui::maximumListedValues and logs a warning for each cut.
 */
#include <VxGUI/ListedValues.h>

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>

TEST (ListedValues, CountsEveryValueOfTheRangeUpToTheLargestIntAndStopsAtTheCap)
{
    guitest::GuiTestEnvironment env;
    struct Case
    {
        int minimum, maximum;
        size_t count;
        int first, last;
    };
    // The rows touching INT_MIN and INT_MAX catch a counter that steps past the last value and a
    // count computed in int, which INT_MAX - INT_MIN overflows.
    const Case cases[] = {
        { 0, 3, 4, 0, 3 },
        { 2, 2, 1, 2, 2 },
        { INT_MAX - 2, INT_MAX, 3, INT_MAX - 2, INT_MAX },
        { INT_MIN, INT_MIN + 1, 2, INT_MIN, INT_MIN + 1 },
        { 0, INT_MAX, (size_t) gui::maximumListedValues, 0, gui::maximumListedValues - 1 },
        { INT_MIN, INT_MAX, (size_t) gui::maximumListedValues, INT_MIN, INT_MIN + gui::maximumListedValues - 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + " to " + juce::String (c.maximum));
        const auto values = gui::listedValues (c.minimum, c.maximum, "Test");
        ASSERT_EQ (values.size(), c.count);
        EXPECT_EQ (values.front(), c.first);
        EXPECT_EQ (values.back(), c.last);
    }
    // A minimum above the maximum lists nothing and logs nothing, so the two warnings below belong
    // to the last two rows.
    EXPECT_TRUE (gui::listedValues (5, 3, "Test").empty());

    const auto warnings = env.getLoggedWarnings();
    ASSERT_EQ (warnings.size(), 2u) << "one per cut range";
    EXPECT_EQ (warnings.front(), "Test spans more than 4096 values; only the first are listed");
}
