#pragma once

#include <VxEcosystem/CredentialStore.h>

namespace ecosystem::testing
{
/** Stands in for the desktop's Secret Service: keeps the secret in memory; one that cannot be
    asked (`unreachable`, its reason) keeps, gives and forgets nothing. */
struct MemoryCredentialStore : CredentialStore
{
    bool store (const juce::String& text) override
    {
        if (! works || unreachable.isNotEmpty())
            return false;
        secret = text;
        return true;
    }
    Lookup lookup() override
    {
        if (unreachable.isNotEmpty())
            return { {}, unreachable };
        return { secret, {} };
    }
    void remove() override
    {
        if (unreachable.isEmpty())
            secret.clear();
    }

    juce::String secret;
    bool works = true;        // false: it refuses to keep a secret
    juce::String unreachable; // why it cannot be asked; empty while it can
};
} // namespace ecosystem::testing
