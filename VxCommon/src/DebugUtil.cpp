/*
 * Holds a log level per module, read once from an environment variable, and provides an assertion
 * handler and readable type names. The handler asks the same shared object whether assertions are
 * enabled.
 */
#include <VxCommon/DebugUtil.h>

#include <cstdlib>
#include <cxxabi.h>

VxDebugUtil::VxDebugUtil() = default;

VxDebugUtil& VxDebugUtil::instance()
{
    // The object is created on first use and deliberately not deleted, so code that runs during
    // shutdown can still ask for levels.
    static VxDebugUtil* const instance_ = []
    {
        auto* util = new VxDebugUtil();
        util->parseLogLevels (juce::SystemStats::getEnvironmentVariable ("VX_LOG_LEVELS", {}));
        return util;
    }();
    return *instance_;
}

void VxDebugUtil::parseLogLevels (const juce::String& value)
{
    if (value.isEmpty())
        return;

    // Items have the form module:level and are applied from left to right, so a later one
    // overrides an earlier one. "ALL" therefore belongs first, with exceptions after it.
    for (auto& item : juce::StringArray::fromTokens (value, ",", {}))
    {
        const auto colon = item.indexOfChar (':');
        if (item.isEmpty() || colon < 0)
            continue;

        const auto key = item.substring (0, colon);
        const auto levelName = item.substring (colon + 1);

        int level = -1;
        for (int i = 0; i < (int) levelNames_.size(); ++i)
            if (levelName == levelNames_[(size_t) i])
                level = i;
        if (levelName == "NOVERB")
            level = NOVERB;
        // An unknown level name leaves -1, and the item is skipped without touching any module.
        if (level < 0)
            continue;

        for (size_t m = 0; m < moduleNames_.size(); ++m)
            if (key == "ALL" || key == moduleNames_[m])
                levels_[m] = level;
    }
}

int VxDebugUtil::getLevel (int moduleIndex) const noexcept
{
    // An index out of range gives level 0, as an unknown name does in the other overload.
    return juce::isPositiveAndBelow (moduleIndex, numModules) ? levels_[(size_t) moduleIndex] : 0;
}

int VxDebugUtil::getLevel (const juce::String& moduleName) const noexcept
{
    for (size_t m = 0; m < moduleNames_.size(); ++m)
        if (moduleNames_[m] == moduleName)
            return levels_[m];
    return 0;
}

namespace common
{
void DefaultAssertionHandler::assertionDetected (const juce::String&, const char*, int)
{
    if (! VxDebugUtil::instance().areAssertionsEnabled())
        return;

    // A continuous-integration run must fail loudly at the first broken assumption.
    if (juce::SystemStats::getEnvironmentVariable ("VX_CONTINUOUS_INTEGRATION", {}).isNotEmpty())
        std::abort();
}

juce::String typeNameOf (const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, which
    // accepts null. On failure the raw name is used.
    char* demangled = abi::__cxa_demangle (type.name(), nullptr, nullptr, &status);
    juce::String name (status == 0 && demangled != nullptr ? demangled : type.name());
    std::free (demangled);
    return name;
}
} // namespace common
