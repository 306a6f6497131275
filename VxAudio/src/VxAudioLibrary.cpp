#include <VxAudio/VxAudioLibrary.h>

void VxAudioInitializer::initialize()
{
    if (! beginInitialization())
        return;
    // The common foundation has no anchor of its own yet; its initialisation joins here
    // when it gets one.
}

void VxAudioLibrary::use()
{
    VxAudioInitializer::use();
}
