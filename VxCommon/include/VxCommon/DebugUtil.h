#pragma once

#include <JuceHeader.h>

#include <array>
#include <typeinfo>

/** Developer switches read from the environment: per-module verbosity levels from
    "VX_LOG_LEVELS" (for example "ALL:LOW,USB:HIGH") and whether assertions are handled.
    The logger does not consult the levels. */
class VxDebugUtil
{
public:
    static constexpr int numModules = 11;

    enum Level : int
    {
        VLOW = 0,
        LOW = 1,
        HIGH = 2,
        VHIGH = 3,
        NOVERB = 4
    };

    /** Created, reading "VX_LOG_LEVELS", on the first call; never destroyed. */
    static VxDebugUtil& instance();

    /** Parses a "VX_LOG_LEVELS" value into the levels (all start at 0); later items win. */
    void parseLogLevels (const juce::String& value);

    int getLevel (int moduleIndex) const noexcept;
    int getLevel (const juce::String& moduleName) const noexcept;
    const std::array<juce::String, numModules>& getModuleNames() const noexcept { return moduleNames_; }

    bool areAssertionsEnabled() const noexcept { return assertionsEnabled_; }
    void setAssertionsEnabled (bool enabled) noexcept { assertionsEnabled_ = enabled; }

    VxDebugUtil();

private:
    std::array<int, numModules> levels_ {};
    const std::array<juce::String, numModules> moduleNames_ { "DEF", "AUD", "NET", "GUI", "COM", "ECO",
                                                             "REM", "MOD", "USB", "DRA", "BLE" };
    const std::array<juce::String, 4> levelNames_ { "VLOW", "LOW", "HIGH", "VHIGH" };
    bool assertionsEnabled_ = true;
};

namespace common
{
/** Service that assertion checks report to, registered under "common::AssertionHandler". */
class AssertionHandler
{
public:
    static constexpr const char* serviceKey = "common::AssertionHandler";

    virtual ~AssertionHandler() = default;
    virtual void assertionDetected (const juce::String& message, const char* file, int line) = 0;
};

/** Stops the process at a detected assertion when "VX_CONTINUOUS_INTEGRATION" is set to a
    non-empty value, so that a continuous-integration run fails; ignores it otherwise. */
class DefaultAssertionHandler : public AssertionHandler
{
public:
    void assertionDetected (const juce::String& message, const char* file, int line) override;
};
/** The readable (demangled) name of a type, for log lines that name the class at fault. */
juce::String typeNameOf (const std::type_info& type);
} // namespace common
