#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

namespace common
{
class Package;

/** The process-wide description of where and as what the application runs. Created on
    first use by whichever code needs it first (a library initializer or the application
    shell) and never destroyed.

    It keeps the initialised libraries (their packages), in the order they were added, as
    non-owning pointers. No lock: the environment is filled on the message thread during
    start-up and only read afterwards. */
class RuntimeEnvironment
{
public:
    /** The environment, created on first call. */
    static RuntimeEnvironment& instance();

    /** The environment when it was created already, else null (never creates it). */
    static RuntimeEnvironment* getInstanceWithoutCreating() noexcept;

    /** Appends the package at the end of the list; a package already listed stays where it is. */
    void addPackage (const Package* package);

    /** Takes the package out of the list; an unlisted package changes nothing. */
    void removePackage (const Package* package);

    /** The initialised packages, in the order they were added. */
    const std::vector<const Package*>& getPackages() const noexcept { return packages_; }

    RuntimeEnvironment (const RuntimeEnvironment&) = delete;
    RuntimeEnvironment& operator= (const RuntimeEnvironment&) = delete;

private:
    RuntimeEnvironment();
    ~RuntimeEnvironment() = default; // never called: the environment lives until the process ends

    static std::atomic<RuntimeEnvironment*> instance_;
    std::vector<const Package*> packages_;
};
} // namespace common
