#pragma once

#include <VxCommon/Package.h>

/** The initializer of the VxUSB library: starts the HID backend and the enumerator's worker,
    and stops both when it is destroyed. */
class VxUSBInitializer : public common::SingletonPackage<VxUSBInitializer>
{
public:
    VxUSBInitializer() : SingletonPackage ("VxUSB") {}
    ~VxUSBInitializer() override;

    void initialize();
};

/** The library anchor: makes sure the VxUSB library is initialised; safe to call repeatedly. */
struct VxUSBLibrary
{
    static void use();
};
