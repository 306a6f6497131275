#pragma once

#include <VxCommon/Package.h>

/** The initializer of the catalogue-views library: lists "VxEcosystemGUI" with the runtime
    environment, then brings up the common, catalogue and GUI libraries. It registers nothing
    of its own: the unit window's views create its classes directly. */
class VxEcosystemGUIInitializer : public common::SingletonPackage<VxEcosystemGUIInitializer>
{
public:
    VxEcosystemGUIInitializer() : SingletonPackage ("VxEcosystemGUI") {}

    void initialize();
};

/** The library's anchor; safe to call any number of times. */
struct VxEcosystemGUILibrary
{
    static void use();
};
