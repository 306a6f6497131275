/*
 * Keeps one remembered login in the desktop keyring through libsecret's blocking calls. Storing,
 * looking up and clearing share one schema and one attribute value, which together pick out the
 * item. A lookup that finds nothing is followed by a search, so that a locked keyring is told
 * apart from no login at all.
 */
#include <VxEcosystem/CredentialStore.h>

#include <libsecret/secret.h>

namespace ecosystem
{
namespace
{
const SecretSchema* rememberedLoginSchema()
{
    // libsecret gets a pointer to this, so it is a static built once. The zeroed rest of
    // attributes ends the list. With SECRET_SCHEMA_NONE the name takes part in matching, so a
    // changed name would no longer find older items.
    static const SecretSchema schema = []
    {
        SecretSchema s {};
        s.name = "com.velarune.Orrinet.RememberedLogin";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = { "application", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();
    return &schema;
}

constexpr const char* applicationName = "Orrinet";

// Takes over the error, which must not be null, and copies its text before freeing it. The
// fallback text keeps the result from being empty, as an empty reason stands for no login.
juce::String takeMessage (GError* error)
{
    const auto message = juce::String::fromUTF8 (error->message);
    g_error_free (error);
    return message.isNotEmpty() ? message : juce::String ("the Secret Service failed");
}

/** After a lookup that found nothing: a secret that is there, in a keyring left locked (its
    unlock refused or given up), is not "none". Empty when there is truly none. */
juce::String whyNoneUnlocked()
{
    GError* error = nullptr;
    GList* items = secret_password_search_sync (rememberedLoginSchema(), SECRET_SEARCH_ALL, nullptr, &error,
                                                "application", applicationName, nullptr);
    if (error != nullptr)
    {
        g_list_free_full (items, g_object_unref);
        return takeMessage (error);
    }
    const bool found = items != nullptr;
    g_list_free_full (items, g_object_unref);
    return found ? juce::String ("the keyring that keeps it is locked") : juce::String();
}

class SecretServiceCredentialStore final : public CredentialStore
{
public:
    // An item with the same attributes is replaced, so a new login takes the place of the old one.
    bool store (const juce::String& secret) override
    {
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync (rememberedLoginSchema(), SECRET_COLLECTION_DEFAULT,
                                                            "Orrinet remembered login", secret.toRawUTF8(), nullptr, &error,
                                                            "application", applicationName, nullptr);
        if (error != nullptr)
            g_error_free (error);
        return stored != FALSE && error == nullptr;
    }

    // Gives the text, or a reason for the failure, or neither when nothing is stored.
    Lookup lookup() override
    {
        GError* error = nullptr;
        gchar* password = secret_password_lookup_sync (rememberedLoginSchema(), nullptr, &error,
                                                       "application", applicationName, nullptr);
        if (error != nullptr)
            return { {}, takeMessage (error) };
        if (password == nullptr)
            return { {}, whyNoneUnlocked() };
        const auto text = juce::String::fromUTF8 (password);
        secret_password_free (password);
        return { text, {} };
    }

    void remove() override
    {
        GError* error = nullptr;
        secret_password_clear_sync (rememberedLoginSchema(), nullptr, &error, "application", applicationName, nullptr);
        if (error != nullptr)
            g_error_free (error);
    }
};
} // namespace

// Null when there is no session bus address; a store that is returned has not yet contacted the
// service.
std::shared_ptr<CredentialStore> CredentialStore::createSecretServiceStore()
{
    // Without a session bus libsecret would try to start one; the file is the fallback then.
    if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isEmpty())
        return nullptr;
    return std::make_shared<SecretServiceCredentialStore>();
}
} // namespace ecosystem
