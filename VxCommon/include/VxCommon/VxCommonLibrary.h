#pragma once

#include <VxCommon/Package.h>

/** The VxCommon library's initializer: lists the library with the runtime environment,
    registers the URI handlers of "file", "http", "https", "resource" and "ftp", and the
    assertion service under "common::AssertionHandler". */
class VxCommonInitializer : public common::SingletonPackage<VxCommonInitializer>
{
public:
    VxCommonInitializer() : SingletonPackage ("VxCommon") {}

    void initialize();
};

/** The library's anchor: every library calls VxCommonLibrary::use() from its own initializer
    before it registers anything. Safe to call any number of times. */
struct VxCommonLibrary
{
    static void use();
};
