#pragma once

namespace common
{
/** Lets the user choose the folders of the runtime environment. Registered as the service
    "common::RuntimeEnvironmentEditor"; it may be missing, and callers then offer no choice. */
class RuntimeEnvironmentEditor
{
public:
    virtual ~RuntimeEnvironmentEditor() = default;

    /** Lets the user choose a new impulse-response folder. */
    virtual void changeImpulsesDirectory() = 0;

    /** Lets the user choose a new preset folder. */
    virtual void changePresetsDirectory() = 0;
};
} // namespace common
