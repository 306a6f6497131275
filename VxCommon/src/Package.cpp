/*
 * Adds a package to the runtime environment on its first beginInitialization() call only; the
 * destructor removes it again, without creating an environment just for that.
 */
#include <VxCommon/Package.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace common
{
Package::Package (const juce::String& name)
    : name_ (name)
{
}

Package::~Package()
{
    if (auto* environment = RuntimeEnvironment::getInstanceWithoutCreating())
        environment->removePackage (this);
}

juce::String Package::getName() const
{
    return name_;
}

bool Package::beginInitialization()
{
    if (initialized_)
        return false;
    initialized_ = true;
    RuntimeEnvironment::instance().addPackage (this);
    return true;
}
} // namespace common
