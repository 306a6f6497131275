#pragma once

#include <JuceHeader.h>

namespace common
{
/** The initializer of one library of the application.

    Each library follows one pattern: an anchor `use()` creates the library's initializer
    once and runs its `initialize()`, which runs at most once and
      a. lists the package with the runtime environment (beginInitialization() does this),
      b. calls `use()` of every library this one depends on,
      c. registers the library's builders in its factories and its services in the locator.
    SingletonPackage below gives an initializer its `instance_` and `use()`. */
class Package
{
public:
    explicit Package (const juce::String& name);

    /** Takes the package out of the runtime environment's list, when the environment exists. */
    virtual ~Package();

    virtual juce::String getName() const;

    bool isInitialized() const noexcept { return initialized_; }

    Package (const Package&) = delete;
    Package& operator= (const Package&) = delete;

protected:
    /** The first step of an initializer's `initialize()`: false when it ran already;
        otherwise sets the initialized flag, appends the package to the runtime environment's
        package list (creating the environment if needed) and returns true. */
    bool beginInitialization();

private:
    bool initialized_ = false;
    juce::String name_;
};

/** Base of a library initializer kept in a static `instance_`: Derived is the initializer,
    default-constructible, with a public `initialize()` that starts with
    `if (! beginInitialization()) return;`.

        class VxModelInitializer : public common::SingletonPackage<VxModelInitializer>
        {
        public:
            VxModelInitializer() : SingletonPackage ("VxModel") {}
            void initialize();
        };
        void VxModelLibrary::use() { VxModelInitializer::use(); } */
template <class Derived>
class SingletonPackage : public Package
{
public:
    /** The library's initializer, null until the first use(). */
    static inline Derived* instance_ = nullptr;

    /** Makes sure the library is initialised; safe to call any number of times. The
        initializer is kept before it first runs, so a dependency that leads back to this
        library during initialisation finds it (already initialising) instead of making a
        second one. */
    static Derived& use()
    {
        if (instance_ == nullptr)
        {
            instance_ = new Derived();
            instance_->initialize();
        }
        instance_->initialize(); // a no-op after the first run
        return *instance_;
    }

protected:
    using Package::Package;

    ~SingletonPackage() override
    {
        instance_ = nullptr;
    }
};
} // namespace common
