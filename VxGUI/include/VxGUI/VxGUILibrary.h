#pragma once

#include <VxCommon/Package.h>

/** The initializer of the GUI library (toolkit and declarative interface): lists "VxGUI" with
    the runtime environment, brings up the common and parameter-model libraries, then fills
    the five registries whose names are the vocabulary of mockups and templates, in this
    order: screen-offset editors, widget builders, layout builders, decorator builders and
    predicate builders. */
class VxGUIInitializer : public common::SingletonPackage<VxGUIInitializer>
{
public:
    VxGUIInitializer() : SingletonPackage ("VxGUI") {}

    void initialize();
};

/** The library's anchor; safe to call any number of times. */
struct VxGUILibrary
{
    static void use();
};
