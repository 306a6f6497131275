/*
 * Registers the URI handlers by scheme and the default assertion handler with the process-wide
 * factory and service locator. Code that opens addresses through URILoader needs this to have run
 * first, since its open fails for a scheme without a handler.
 */
#include <VxCommon/VxCommonLibrary.h>

#include <VxCommon/DebugUtil.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URIHandlers.h>

void VxCommonInitializer::initialize()
{
    // Guards the registrations below against being repeated.
    if (! beginInitialization())
        return;

    auto& handlers = common::URIHandlerFactory::instance();
    handlers.registerBuilderClass<common::FileHandler> ("file");
    handlers.registerBuilderClass<common::HttpHandler> ("http");
    handlers.registerBuilderClass<common::HttpsHandler> ("https");
    handlers.registerBuilderClass<common::ResourceURIHandler> ("resource");
    handlers.registerBuilderClass<common::FtpHandler> ("ftp");

    common::ServiceLocator::instance().registerServiceInstance<common::AssertionHandler> (
        common::AssertionHandler::serviceKey, new common::DefaultAssertionHandler(), true);
}

void VxCommonLibrary::use()
{
    VxCommonInitializer::use();
}
