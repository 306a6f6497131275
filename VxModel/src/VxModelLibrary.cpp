/*
 * Sets up the model library: once beginInitialization lets it through, it brings up the common
 * library first, then registers the standard editors and decorators, and last adds a default
 * component model service if none is registered yet.
 */
#include <VxModel/VxModelLibrary.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxModel/ComponentModelService.h>
#include <VxModel/Decorator.h>
#include <VxModel/ParameterEditor.h>

void VxModelInitializer::initialize()
{
    // False means there is nothing left to do, so the registrations below are skipped.
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();

    model::editing::registerStandardEditors();
    model::decorator::registerStandardDecorators();

    // The application may bring its own service; ours must not replace it.
    auto& services = common::ServiceLocator::instance();
    if (services.getServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey) == nullptr)
        services.registerServiceInstance<model::ComponentModelService> (model::ComponentModelService::serviceKey,
                                                                          new model::DefaultComponentModelService(), true);
}

void VxModelLibrary::use()
{
    VxModelInitializer::use();
}
