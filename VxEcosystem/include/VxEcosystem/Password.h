#pragma once

#include <JuceHeader.h>

namespace ecosystem
{
/** Digest helpers of the online services. */
class CypherHelper
{
public:
    /** MD5 (RFC 1321) of the text's UTF-8 bytes, as 32 lower-case hexadecimal digits. */
    static juce::String md5 (const juce::String& text);

    /** The bytes as lower-case hexadecimal digits, high half of each byte first. */
    static juce::String toHex (const void* data, size_t size);
};

/** Process-wide settings of the password forms, set by the application at start-up.

    The salt of the MD5 form and the web service's RSA public key are the server's choice; the
    program carries only the public half of the key, so nothing it holds can decrypt a password.
    Without a key the RSA form stays empty. */
class PasswordSettings
{
public:
    static const char* const defaultSalt;

    /** An empty salt restores the default. */
    static void setSalt (const juce::String& salt);
    static juce::String getSalt();

    /** Takes a 512-bit RSA public key in DER form: a PKCS#1 "RSAPublicKey", a
        SubjectPublicKeyInfo, or a PKCS#1 private key of which only the public half is kept.
        Returns false, and keeps no key, when the data is no such key or its modulus is not
        64 bytes long. */
    static bool setPublicKey (const juce::MemoryBlock& der);

    /** The same from PEM text (any of the three forms, Base64 between the usual markers). */
    static bool setPublicKeyPem (const juce::String& pem);

    static void clearPublicKey();
    static bool hasPublicKey();

    /** The key as PKCS#1 "RSAPublicKey" DER; empty without a key. */
    static juce::MemoryBlock getPublicKey();

    /** The RSA form of the bytes under the current key: 128 lower-case hexadecimal digits, or
        empty without a key or when the bytes do not fit the padding (more than 53). */
    static juce::String encrypt (const void* data, size_t size);
};

/** A user's password, kept only in its two derived forms, never in clear.

    - The MD5 form: MD5 of the salt followed by the password, 32 lower-case hex digits. It is
      the same for the same password, so passwords compare through it.
    - The RSA form: the password encrypted with the web service's public key (PKCS#1 v1.5
      padding, so it differs at each construction), 128 lower-case hex digits. It is what the
      web-service requests carry as "pwdR".

    A password of 4 characters or fewer is not valid and has two empty forms. */
class Password
{
public:
    /** No password: both forms empty, not valid. */
    Password() = default;

    /** Builds both forms from the clear password, counted in Unicode characters. */
    explicit Password (const juce::String& clearPassword);

    /** A password restored from its stored forms; valid when the MD5 form is not empty. */
    static Password fromForms (const juce::String& md5Form, const juce::String& rsaForm);

    const juce::String& getMD5Form() const noexcept { return md5Form_; }
    const juce::String& getRSAForm() const noexcept { return rsaForm_; }
    bool isValid() const noexcept { return valid_; }

    /** Sets the forms as read from storage, and marks the password valid. */
    void setForms (const juce::String& md5Form, const juce::String& rsaForm);

    /** Compares the MD5 forms. */
    bool operator== (const Password& other) const { return md5Form_ == other.md5Form_; }
    bool operator!= (const Password& other) const { return ! operator== (other); }

    /** Fewer characters than this, plus one, make a password that is not valid. */
    static constexpr int maxInvalidLength = 4;

private:
    juce::String md5Form_;
    juce::String rsaForm_;
    bool valid_ = false;
};
} // namespace ecosystem
