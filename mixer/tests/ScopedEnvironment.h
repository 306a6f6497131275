/*
 * Records each variable's value at its first change and writes it back at destruction, so several
 * changes to one name still unwind to the value from before the object.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace mixertest
{
/** Sets (or, with null, removes) environment variables for its lifetime, then puts back
    what was there. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment (const char* name, const char* value) { set (name, value); }
    ~ScopedEnvironment()
    {
        for (auto& [name, previous] : saved)
        {
            // An empty optional marks a variable that was not set, which differs from one set to
            // an empty string.
            if (previous)
                ::setenv (name.c_str(), previous->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    void set (const char* name, const char* value)
    {
        // A second change to a name must not record again, or the test's own value would be
        // restored.
        if (saved.find (name) == saved.end())
        {
            const char* previous = std::getenv (name);
            saved[name] = previous != nullptr ? std::optional<std::string> (previous) : std::nullopt;
        }
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};
} // namespace mixertest
