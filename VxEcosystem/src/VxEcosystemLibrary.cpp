#include <VxEcosystem/VxEcosystemLibrary.h>

void VxEcosystemInitializer::initialize()
{
    if (! beginInitialization())
        return;
    // The libraries this one builds on have no anchors of their own yet; their
    // initialisation joins here when they get one.
}

void VxEcosystemLibrary::use()
{
    VxEcosystemInitializer::use();
}
