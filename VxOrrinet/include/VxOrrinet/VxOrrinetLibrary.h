#pragma once

#include <VxCommon/Package.h>

/** The initializer of the session library: lists "VxOrrinet" with the runtime environment,
    then brings up the common, catalogue-views and device-model libraries, in that order, and
    gives the sessions the builders of their cabinet, user-IR and preset handlers. It fills no factory: the rack
    entry and the unit window create the library's classes. */
class VxOrrinetInitializer : public common::SingletonPackage<VxOrrinetInitializer>
{
public:
    VxOrrinetInitializer() : SingletonPackage ("VxOrrinet") {}

    void initialize();
};

/** The library's anchor; safe to call any number of times. */
struct VxOrrinetLibrary
{
    static void use();
};
