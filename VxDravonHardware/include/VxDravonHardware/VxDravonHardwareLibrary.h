#pragma once

#include <VxCommon/Package.h>

/** The device library's initializer: brings up VxCommon and VxUSB, fills the incoming-message
    factory and registers the host-model converters. */
class VxDravonHardwareInitializer : public common::SingletonPackage<VxDravonHardwareInitializer>
{
public:
    VxDravonHardwareInitializer() : SingletonPackage ("VxDravonHardware") {}

    void initialize();
};

/** The library anchor; safe to call any number of times. */
struct VxDravonHardwareLibrary
{
    static void use();
};
