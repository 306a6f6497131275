/*
 * Checks the order in which libraries are listed when one brings up those it depends on, and that
 * a second call changes nothing. The list is global and the two tests expect different names at
 * its head, so each must start before any library has been brought up.
 */
#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxGUI/VxGUILibrary.h>

#include <VxEcosystem/VxEcosystemLibrary.h>

#include <VxModel/VxModelLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

TEST (VxEcosystemGUILibrary, ListsItselfOnceBeforeTheLibrariesItBringsUp)
{
    VxEcosystemGUILibrary::use();
    const auto first = guitest::packageNames();
    VxEcosystemGUILibrary::use();
    EXPECT_EQ (guitest::packageNames(), first) << "a second call neither lists again nor runs the anchors";

    EXPECT_EQ (std::count (first.begin(), first.end(), "VxEcosystemGUI"), 1);
    // Gives a name's place in the list, or the list's size when it is not there, so a missing name
    // counts as last.
    const auto at = [&] (const char* name) { return std::find (first.begin(), first.end(), name) - first.begin(); };
    // Listed first, then what its initializer brought up, in its order.
    EXPECT_LT (at ("VxEcosystemGUI"), at ("VxCommon"));
    EXPECT_LT (at ("VxCommon"), at ("VxEcosystem"));
    EXPECT_LT (at ("VxEcosystem"), at ("VxGUI"));
    EXPECT_LT (at ("VxGUI"), at ("VxModel"));
    EXPECT_EQ (at ("VxEcosystemGUI"), 0);
    EXPECT_TRUE (VxGUIInitializer::instance_ != nullptr && VxGUIInitializer::instance_->isInitialized());
}

TEST (VxEcosystemGUILibrary, ALibraryBroughtUpEarlierKeepsItsPlace)
{
    VxCommonLibrary::use();
    VxEcosystemGUILibrary::use();
    const auto names = guitest::packageNames();
    ASSERT_GE (names.size(), 2u);
    EXPECT_EQ (names[0], "VxCommon");
    EXPECT_EQ (names[1], "VxEcosystemGUI");
}
