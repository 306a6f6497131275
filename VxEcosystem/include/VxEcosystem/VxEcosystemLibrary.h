#pragma once

#include <VxCommon/Package.h>

/** The initializer of the cabinet catalogue and online services library. It registers no
    factories and no services: the application's global services create those. */
class VxEcosystemInitializer : public common::SingletonPackage<VxEcosystemInitializer>
{
public:
    VxEcosystemInitializer() : SingletonPackage ("VxEcosystem") {}

    void initialize();
};

/** Anchor of the library: makes sure it is listed with the runtime environment. */
class VxEcosystemLibrary
{
public:
    static void use();
};
