/*
 * Starts the library repeatedly, then checks through the process-wide instances that its package,
 * URI handlers and assertion service are in place.
 */
#include <VxCommon/DebugUtil.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URIHandlers.h>
#include <VxCommon/VxCommonLibrary.h>

#include <gtest/gtest.h>

TEST (VxCommonLibrary, InitialisesOnceWithTheHandlersAndTheAssertionService)
{
    VxCommonLibrary::use();
    VxCommonLibrary::use();
    VxCommonLibrary::use();

    // Counts matches instead of stopping at the first, so a package listed twice by the repeated
    // calls would show as 2.
    int listed = 0;
    for (auto* package : common::RuntimeEnvironment::instance().getPackages())
        listed += package->getName() == "VxCommon" ? 1 : 0;
    EXPECT_EQ (listed, 1);

    auto& factory = common::URIHandlerFactory::instance();
    EXPECT_EQ (factory.size(), 5u);
    for (auto* scheme : { "file", "http", "https", "resource", "ftp" })
    {
        auto handler = factory.create (scheme);
        // ASSERT leaves the test here on a null handler, before the lines below dereference it.
        ASSERT_NE (handler, nullptr) << scheme;
        EXPECT_EQ (handler->getHandledScheme(), scheme);
        EXPECT_FALSE (handler->isOnError());
        EXPECT_TRUE (handler->getLogErrors());
    }

    auto* assertions = common::ServiceLocator::instance().getServiceInstance<common::AssertionHandler> ("common::AssertionHandler");
    EXPECT_NE (dynamic_cast<common::DefaultAssertionHandler*> (assertions), nullptr);
}
