#pragma once

#include <VxCommon/Package.h>

/** The parameter-model library's initializer: lists "VxModel" with the runtime environment
    (before VxCommon, which it brings up next), registers the display converters, parameter
    editors and decorator builders of the library (the first registration of a key wins, so
    libraries initialised later can add keys but not replace these), and a component-model
    service under "model::ComponentModelService" unless one is registered already. */
class VxModelInitializer : public common::SingletonPackage<VxModelInitializer>
{
public:
    VxModelInitializer() : SingletonPackage ("VxModel") {}

    void initialize();
};

/** The library's anchor; safe to call any number of times. */
struct VxModelLibrary
{
    static void use();
};
