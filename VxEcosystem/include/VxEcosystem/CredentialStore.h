#pragma once

#include <JuceHeader.h>

#include <memory>

namespace ecosystem
{
/** Where the remembered password forms are kept when the desktop offers a safer place than the
    preferences file. One secret per user of the computer. */
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    /** Keeps the secret, replacing the previous one; false when it could not be kept. */
    virtual bool store (const juce::String& secret) = 0;

    /** What a lookup gives. A store that could not be asked (no session bus, no keyring
        daemon, a keyring left locked) says why in failure, never in the secret: that is not
        "no secret", and whoever kept one there must not take it as gone. */
    struct Lookup
    {
        juce::String secret;  // empty when none is kept
        juce::String failure; // why the store could not be asked; empty when it was
    };

    virtual Lookup lookup() = 0;

    /** Forgets the secret (nothing happens when there is none). */
    virtual void remove() = 0;

    /** The desktop's Secret Service through libsecret, or null when no session bus runs (then
        the password forms stay in the preferences file, readable by the user alone; one an
        earlier run kept in the Secret Service cannot be read, and is left there). */
    static std::shared_ptr<CredentialStore> createSecretServiceStore();
};
} // namespace ecosystem
