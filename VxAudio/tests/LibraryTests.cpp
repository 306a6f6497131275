/*
 * Checks that using the library twice lists its package once and leaves its initializer marked as
 * initialized.
 */
#include <VxAudio/VxAudioLibrary.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>

TEST (VxAudioLibrary, ListsItsPackageOnce)
{
    VxAudioLibrary::use();
    VxAudioLibrary::use();
    const auto& packages = common::RuntimeEnvironment::instance().getPackages();
    const auto count = std::count_if (packages.begin(), packages.end(),
                                      [] (const common::Package* p) { return p->getName() == "VxAudio"; });
    EXPECT_EQ (count, 1);
    // A null pointer ends the test here, because the next check dereferences it.
    ASSERT_NE (VxAudioInitializer::instance_, nullptr);
    EXPECT_TRUE (VxAudioInitializer::instance_->isInitialized());
}
