#pragma once

#include <VxCommon/Package.h>

/** The device-backed model library's initializer: brings up VxCommon, VxModel and
    VxDravonHardware in that order, then registers the unit's display converters and a
    default integer editor under each converter's name, so that templates and views can ask
    for them by name. The first registration of a name wins, so an application that
    registered its own builder earlier keeps it. */
class VxDravonModelInitializer : public common::SingletonPackage<VxDravonModelInitializer>
{
public:
    VxDravonModelInitializer() : SingletonPackage ("VxDravonModel") {}

    void initialize();
};

/** The library's anchor; safe to call any number of times. */
struct VxDravonModelLibrary
{
    static void use();
};
