/*
 * Initialises this library by calling use() on the common and audio libraries, unless
 * beginInitialization() declines.
 */
#include <VxEcosystem/VxEcosystemLibrary.h>

#include <VxAudio/VxAudioLibrary.h>
#include <VxCommon/VxCommonLibrary.h>

void VxEcosystemInitializer::initialize()
{
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
    VxAudioLibrary::use();
}

void VxEcosystemLibrary::use()
{
    VxEcosystemInitializer::use();
}
