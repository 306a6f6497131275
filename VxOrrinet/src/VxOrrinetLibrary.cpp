#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxOrrinet/CabinetHandler.h>

#include <VxDravonModel/VxDravonModelLibrary.h>
#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxOrrinetInitializer::initialize()
{
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
    VxEcosystemGUILibrary::use();
    VxDravonModelLibrary::use();

    // The sessions' cabinet handlers are this library's.
    auto& builders = remote::DravonSession::getHandlerBuilders();
    if (! builders.cabinetHandler)
        builders.cabinetHandler = &remote::CabinetHandler::build;
}

void VxOrrinetLibrary::use()
{
    VxOrrinetInitializer::use();
}
