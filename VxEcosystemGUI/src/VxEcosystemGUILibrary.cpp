#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxGUI/VxGUILibrary.h>

#include <VxEcosystem/VxEcosystemLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxEcosystemGUIInitializer::initialize()
{
    // The flag is set first, so a dependency that leads back here finds the work done.
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
    VxEcosystemLibrary::use();
    VxGUILibrary::use();
}

void VxEcosystemGUILibrary::use()
{
    VxEcosystemGUIInitializer::use();
}
