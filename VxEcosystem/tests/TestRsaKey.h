#pragma once

#include <JuceHeader.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace ecosystem::testing
{
/** A fresh 512-bit key pair of the tests, standing in for the web service's: the program gets
    the public half, the fake server decrypts with the private half. */
class TestRsaKey
{
public:
    TestRsaKey() : key_ (EVP_PKEY_Q_keygen (nullptr, nullptr, "RSA", (size_t) 512)) {}
    ~TestRsaKey() { EVP_PKEY_free (key_); }

    TestRsaKey (const TestRsaKey&) = delete;
    TestRsaKey& operator= (const TestRsaKey&) = delete;

    juce::MemoryBlock privateDer() const { return encode (i2d_PrivateKey); }
    juce::MemoryBlock publicPkcs1Der() const { return encode (i2d_PublicKey); }
    juce::MemoryBlock publicSpkiDer() const { return encode (i2d_PUBKEY); }

    /** The clear bytes of a 128-digit hexadecimal cipher text; empty when it does not decrypt. */
    juce::MemoryBlock decryptHex (const juce::String& hex) const
    {
        juce::MemoryBlock cipher;
        cipher.loadFromHexString (hex);
        if (hex.length() != 128 || cipher.getSize() != 64)
            return {};

        std::unique_ptr<EVP_PKEY_CTX, decltype (&EVP_PKEY_CTX_free)> ctx (EVP_PKEY_CTX_new_from_pkey (nullptr, key_, nullptr),
                                                                          &EVP_PKEY_CTX_free);
        if (ctx == nullptr || EVP_PKEY_decrypt_init (ctx.get()) <= 0
            || EVP_PKEY_CTX_set_rsa_padding (ctx.get(), RSA_PKCS1_PADDING) <= 0)
            return {};

        unsigned char out[64];
        size_t outSize = sizeof (out);
        if (EVP_PKEY_decrypt (ctx.get(), out, &outSize, static_cast<const unsigned char*> (cipher.getData()), cipher.getSize()) <= 0)
            return {};
        return juce::MemoryBlock (out, outSize);
    }

    juce::String decryptToString (const juce::String& hex) const
    {
        const auto bytes = decryptHex (hex);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }

private:
    template <typename Encoder>
    juce::MemoryBlock encode (Encoder encoder) const
    {
        unsigned char* out = nullptr;
        const int size = encoder (key_, &out);
        if (size <= 0)
            return {};
        juce::MemoryBlock block (out, (size_t) size);
        OPENSSL_free (out);
        return block;
    }

    EVP_PKEY* key_;
};
} // namespace ecosystem::testing
