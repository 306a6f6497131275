/*
 * Checks how a clear password becomes two stored forms, a salted MD5 digest and an RSA encryption,
 * both in lowercase hex. The key and salt are process-wide settings, so the fixture installs a
 * test key before each of its tests and resets both settings afterwards. RSA results are checked
 * by decrypting them with the fixture's private key, since their text differs from run to run. The
 * tests outside the fixture need no key: they cover plain hashing and passwords rebuilt from
 * forms.
 */
#include <VxEcosystem/Password.h>

#include "TestRsaKey.h"

#include <gtest/gtest.h>

using ecosystem::CypherHelper;
using ecosystem::Password;
using ecosystem::PasswordSettings;

namespace
{
class PasswordTest : public ::testing::Test
{
protected:
    // The private key's DER is accepted as well, the public half being part of it. A fatal failure
    // here makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE (PasswordSettings::setPublicKey (key.privateDer())); }
    void TearDown() override
    {
        PasswordSettings::clearPublicKey();
        // An empty salt brings back the default one, so a test that changes it does not affect the
        // next.
        PasswordSettings::setSalt ({});
    }

    ecosystem::testing::TestRsaKey key;
};

bool isLowerHex (const juce::String& text)
{
    // Also true for an empty text, so callers check the length separately.
    return text.containsOnly ("0123456789abcdef");
}
} // namespace

TEST (CypherHelperTest, Md5OfKnownTexts)
{
    EXPECT_EQ (CypherHelper::md5 (""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ (CypherHelper::md5 ("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // UTF-8 bytes, no terminator: "é" is c3 a9.
    EXPECT_EQ (CypherHelper::md5 (juce::String::fromUTF8 ("\xc3\xa9")), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    // Small bytes must keep their leading zero (0x0f gives "0f"), and bytes above 0x7f must not be
    // sign-extended.
    const unsigned char bytes[] = { 0x00, 0x0f, 0xa0, 0xff };
    EXPECT_EQ (CypherHelper::toHex (bytes, sizeof (bytes)), "000fa0ff");
}

TEST_F (PasswordTest, FormsByLength)
{
    struct Case
    {
        const char* utf8;
        bool valid;
        bool rsa;
    };
    // The minimum counts characters, the RSA maximum counts UTF-8 bytes. A 512-bit key has 64-byte
    // blocks and PKCS#1 v1.5 padding takes at least 11, which leaves 53.
    const Case cases[] = {
        { "", false, false },
        { "abcd", false, false },                  // 4 characters
        { "abcde", true, true },                   // 5 characters
        { "\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab\xc3\xa0", true, true }, // 5 accented letters, 10 bytes
        { "\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab", false, false },        // 4 accented letters, 8 bytes
        { "12345678901234567890123456789012345678901234567890123", true, true },  // 53 bytes
        { "123456789012345678901234567890123456789012345678901234", true, false }, // 54 bytes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.utf8);
        const auto clear = juce::String::fromUTF8 (c.utf8);
        const Password password (clear);
        EXPECT_EQ (password.isValid(), c.valid);
        if (! c.valid)
        {
            EXPECT_TRUE (password.getMD5Form().isEmpty());
            EXPECT_TRUE (password.getRSAForm().isEmpty());
            continue;
        }
        EXPECT_EQ (password.getMD5Form(), CypherHelper::md5 (juce::String (PasswordSettings::defaultSalt) + clear));
        EXPECT_EQ (password.getMD5Form().length(), 32);
        EXPECT_TRUE (isLowerHex (password.getMD5Form()));
        if (c.rsa)
        {
            // One 64-byte block, two hex digits a byte.
            EXPECT_EQ (password.getRSAForm().length(), 128);
            EXPECT_TRUE (isLowerHex (password.getRSAForm()));
            EXPECT_EQ (key.decryptToString (password.getRSAForm()), clear);
        }
        else
        {
            // Too long for RSA is still a valid password; it just has the MD5 form alone.
            EXPECT_TRUE (password.getRSAForm().isEmpty());
        }
    }
}

TEST_F (PasswordTest, SamePasswordSameMd5DifferentRsa)
{
    const Password a ("secret password"), b ("secret password"), c ("other password");
    EXPECT_EQ (a.getMD5Form(), b.getMD5Form());
    EXPECT_NE (a.getRSAForm(), b.getRSAForm()); // random padding
    // Equality holds although the RSA forms differ, so it cannot depend on them.
    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a == c);
}

TEST_F (PasswordTest, SaltIsASetting)
{
    PasswordSettings::setSalt ("pepper");
    EXPECT_EQ (Password ("hunter22").getMD5Form(), CypherHelper::md5 ("pepperhunter22"));
    PasswordSettings::setSalt ({});
    EXPECT_EQ (PasswordSettings::getSalt(), PasswordSettings::defaultSalt);
}

TEST_F (PasswordTest, KeyFormsAndRefusedKeys)
{
    // The public half alone serves, in both DER forms and as PEM.
    for (const auto& der : { key.publicPkcs1Der(), key.publicSpkiDer() })
    {
        ASSERT_TRUE (PasswordSettings::setPublicKey (der));
        EXPECT_EQ (key.decryptToString (Password ("abcdefg").getRSAForm()), "abcdefg");
    }
    // The Base64 body is one unbroken line, without the usual wrapping at 64 columns.
    const auto pem = "-----BEGIN PUBLIC KEY-----\n" + juce::Base64::toBase64 (key.publicSpkiDer().getData(), key.publicSpkiDer().getSize())
                     + "\n-----END PUBLIC KEY-----\n";
    ASSERT_TRUE (PasswordSettings::setPublicKeyPem (pem));
    EXPECT_EQ (key.decryptToString (Password ("abcdefg").getRSAForm()), "abcdefg");

    // Garbage, a truncated key and a key of another size are refused and leave no key.
    auto truncated = key.publicSpkiDer();
    truncated.setSize (truncated.getSize() - 3);
    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> big (EVP_PKEY_Q_keygen (nullptr, nullptr, "RSA", (size_t) 1024), &EVP_PKEY_free);
    // Given a null pointer, i2d_PUBKEY allocates the buffer, which the caller must release with
    // OPENSSL_free. The MemoryBlock has its own copy by then.
    unsigned char* bigDer = nullptr;
    const int bigSize = i2d_PUBKEY (big.get(), &bigDer);
    const juce::MemoryBlock bigBlock (bigDer, (size_t) bigSize);
    OPENSSL_free (bigDer);

    // The PEM key is still installed on the first pass, which therefore shows that a refused key
    // also drops the previous one.
    for (const auto& bad : { juce::MemoryBlock ("not a key", 9), truncated, bigBlock, juce::MemoryBlock() })
    {
        EXPECT_FALSE (PasswordSettings::setPublicKey (bad));
        EXPECT_FALSE (PasswordSettings::hasPublicKey());
        const Password password ("abcdefg");
        EXPECT_TRUE (password.isValid());
        EXPECT_EQ (password.getMD5Form().length(), 32);
        EXPECT_TRUE (password.getRSAForm().isEmpty());
    }
}

TEST (PasswordFormsTest, RestoredFromStoredForms)
{
    // The forms are taken as given: "ab" is far shorter than a real RSA form, yet the password is
    // valid.
    const auto stored = Password::fromForms ("0123456789abcdef0123456789abcdef", "ab");
    EXPECT_TRUE (stored.isValid());
    EXPECT_EQ (stored.getMD5Form(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (stored.getRSAForm(), "ab");
    EXPECT_FALSE (Password().isValid());
    EXPECT_TRUE (Password().getMD5Form().isEmpty());
}
