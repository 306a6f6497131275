#pragma once

#include <VxCommon/Package.h>

/** The initializer of the signal-processing library; it registers nothing but itself. */
class VxAudioInitializer : public common::SingletonPackage<VxAudioInitializer>
{
public:
    VxAudioInitializer() : SingletonPackage ("VxAudio") {}

    void initialize();
};

/** Anchor of the library: makes sure it is listed with the runtime environment. */
class VxAudioLibrary
{
public:
    static void use();
};
