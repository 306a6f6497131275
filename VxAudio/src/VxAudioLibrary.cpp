/*
 * Brings up VxCommon as well, unless beginInitialization() returns false and ends the call early.
 */
#include <VxAudio/VxAudioLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxAudioInitializer::initialize()
{
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
}

void VxAudioLibrary::use()
{
    VxAudioInitializer::use();
}
