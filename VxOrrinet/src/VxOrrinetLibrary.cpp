#include <VxOrrinet/VxOrrinetLibrary.h>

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
}

void VxOrrinetLibrary::use()
{
    VxOrrinetInitializer::use();
}
