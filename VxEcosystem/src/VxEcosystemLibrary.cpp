#include <VxEcosystem/VxEcosystemLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxEcosystemInitializer::initialize()
{
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
}

void VxEcosystemLibrary::use()
{
    VxEcosystemInitializer::use();
}
