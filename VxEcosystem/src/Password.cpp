#include <VxEcosystem/Password.h>

#include <VxCommon/Converter.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace ecosystem
{
namespace
{
struct PkeyDeleter
{
    void operator() (EVP_PKEY* key) const { EVP_PKEY_free (key); }
};
struct PkeyCtxDeleter
{
    void operator() (EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free (ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// The modulus of the web service's key: 512 bits.
constexpr int rsaModulusBytes = 64;

struct Settings
{
    std::mutex mutex;
    juce::String salt { PasswordSettings::defaultSalt };
    juce::MemoryBlock publicKey; // PKCS#1 RSAPublicKey DER, empty without a key
};

Settings& settings()
{
    static Settings s;
    return s;
}

/** Reads a DER key of any of the accepted forms; null unless the whole block is one key. */
PkeyPtr readKey (const juce::MemoryBlock& der)
{
    if (der.isEmpty())
        return {};

    const auto* begin = static_cast<const unsigned char*> (der.getData());
    const auto length = (long) der.getSize();

    const auto consumedAll = [&] (const unsigned char* end) { return end == begin + length; };

    {
        const unsigned char* p = begin;
        PkeyPtr key (d2i_AutoPrivateKey (nullptr, &p, length));
        if (key != nullptr && consumedAll (p))
            return key;
    }
    {
        const unsigned char* p = begin;
        PkeyPtr key (d2i_PUBKEY (nullptr, &p, length));
        if (key != nullptr && consumedAll (p))
            return key;
    }
    {
        const unsigned char* p = begin;
        PkeyPtr key (d2i_PublicKey (EVP_PKEY_RSA, nullptr, &p, length));
        if (key != nullptr && consumedAll (p))
            return key;
    }
    return {};
}

/** The public half of a key as PKCS#1 RSAPublicKey DER. */
juce::MemoryBlock publicHalf (EVP_PKEY* key)
{
    unsigned char* out = nullptr;
    const int size = i2d_PublicKey (key, &out);
    if (size <= 0 || out == nullptr)
        return {};
    juce::MemoryBlock block (out, (size_t) size);
    OPENSSL_free (out);
    return block;
}

PkeyPtr readPublicHalf (const juce::MemoryBlock& pkcs1)
{
    const auto* p = static_cast<const unsigned char*> (pkcs1.getData());
    return PkeyPtr (d2i_PublicKey (EVP_PKEY_RSA, nullptr, &p, (long) pkcs1.getSize()));
}
} // namespace

//==============================================================================
juce::String CypherHelper::toHex (const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const juce::uint8*> (data);
    std::string text;
    text.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        text.push_back (digits[bytes[i] >> 4]);
        text.push_back (digits[bytes[i] & 15]);
    }
    return juce::String (text);
}

juce::String CypherHelper::md5 (const juce::String& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    const auto* utf8 = text.toRawUTF8();
    if (EVP_Digest (utf8, text.getNumBytesAsUTF8(), digest, &digestSize, EVP_md5(), nullptr) != 1)
        return {};
    return toHex (digest, digestSize);
}

//==============================================================================
const char* const PasswordSettings::defaultSalt = "Hn4vLq8ZcT2wXp6RmB0yKd5JfE9sUa3GiO7tVb1NzQhPjMlCkWo6YrDxe";

void PasswordSettings::setSalt (const juce::String& salt)
{
    auto& s = settings();
    std::lock_guard<std::mutex> lock (s.mutex);
    s.salt = salt.isEmpty() ? juce::String (defaultSalt) : salt;
}

juce::String PasswordSettings::getSalt()
{
    auto& s = settings();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.salt;
}

bool PasswordSettings::setPublicKey (const juce::MemoryBlock& der)
{
    juce::MemoryBlock publicKey;
    if (auto key = readKey (der))
        if (EVP_PKEY_get_base_id (key.get()) == EVP_PKEY_RSA && EVP_PKEY_get_size (key.get()) == rsaModulusBytes)
            publicKey = publicHalf (key.get());

    auto& s = settings();
    std::lock_guard<std::mutex> lock (s.mutex);
    s.publicKey = publicKey;
    return ! publicKey.isEmpty();
}

bool PasswordSettings::setPublicKeyPem (const juce::String& pem)
{
    juce::String body;
    for (const auto& line : juce::StringArray::fromLines (pem))
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("-----") || trimmed.containsChar (':'))
            continue;
        body << trimmed;
    }

    juce::MemoryOutputStream der;
    if (body.isEmpty() || ! juce::Base64::convertFromBase64 (der, body))
    {
        clearPublicKey();
        return false;
    }
    return setPublicKey (der.getMemoryBlock());
}

void PasswordSettings::clearPublicKey()
{
    auto& s = settings();
    std::lock_guard<std::mutex> lock (s.mutex);
    s.publicKey.reset();
}

bool PasswordSettings::hasPublicKey()
{
    return ! getPublicKey().isEmpty();
}

juce::MemoryBlock PasswordSettings::getPublicKey()
{
    auto& s = settings();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.publicKey;
}

juce::String PasswordSettings::encrypt (const void* data, size_t size)
{
    const auto der = getPublicKey();
    if (der.isEmpty())
        return {};

    auto key = readPublicHalf (der);
    if (key == nullptr || EVP_PKEY_get_size (key.get()) != rsaModulusBytes)
        return {};

    PkeyCtxPtr ctx (EVP_PKEY_CTX_new_from_pkey (nullptr, key.get(), nullptr));
    if (ctx == nullptr
        || EVP_PKEY_encrypt_init (ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding (ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return {};

    unsigned char out[rsaModulusBytes];
    size_t outSize = sizeof (out);
    if (EVP_PKEY_encrypt (ctx.get(), out, &outSize, static_cast<const unsigned char*> (data), size) <= 0
        || outSize != (size_t) rsaModulusBytes)
        return {};

    return CypherHelper::toHex (out, outSize);
}

//==============================================================================
Password::Password (const juce::String& clearPassword)
{
    if (clearPassword.length() <= maxInvalidLength)
        return;

    valid_ = true;
    md5Form_ = CypherHelper::md5 (PasswordSettings::getSalt() + clearPassword);

    juce::MemoryBlock bytes;
    vx::Converter::stringToBytes (clearPassword, bytes);
    rsaForm_ = PasswordSettings::encrypt (bytes.getData(), bytes.getSize() - 1); // without the terminator
    bytes.fillWith (0);
}

Password Password::fromForms (const juce::String& md5Form, const juce::String& rsaForm)
{
    Password password;
    password.md5Form_ = md5Form;
    password.rsaForm_ = rsaForm;
    password.valid_ = md5Form.isNotEmpty();
    return password;
}

void Password::setForms (const juce::String& md5Form, const juce::String& rsaForm)
{
    md5Form_ = md5Form;
    rsaForm_ = rsaForm;
    valid_ = true;
}
} // namespace ecosystem
