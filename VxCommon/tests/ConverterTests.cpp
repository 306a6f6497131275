/*
 * Checks how Converter reads numbers out of text, turns text into bytes and sorts characters into
 * allowed and refused. The numeric tests walk tables of text, expected value and expected success
 * flag. A failed read gives the largest value of the type, which for the integer types is also a
 * legal result, so callers need the flag to tell the two apart.
 */
#include <VxCommon/Converter.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

using vx::Converter;

// Out-of-range text fails the same way in both directions: "-2147483649", one below INT_MIN, also
// gives INT_MAX and not INT_MIN.
TEST (Converter, StringToIntReadsTheLeadingNumber)
{
    struct Case { const char* text; int value; bool ok; };
    const Case cases[] {
        { " 42abc", 42, true },
        { "-17", -17, true },
        { "+8", 8, true },
        { "\t\n 7", 7, true },
        { "2147483647", INT_MAX, true },
        { "-2147483648", INT_MIN, true },
        { "0x1F", 0, true },          // decimal only: the 0 before the x
        { "abc", INT_MAX, false },
        { "", INT_MAX, false },
        { "-", INT_MAX, false },
        { "12345678901", INT_MAX, false },
        { "2147483648", INT_MAX, false },
        { "-2147483649", INT_MAX, false },
        { "99999999999999999999999", INT_MAX, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Starts as the opposite of the expected flag, so a call that never writes the flag fails
        // the check.
        bool ok = ! c.ok;
        EXPECT_EQ (Converter::stringToInt (c.text, &ok), c.value);
        EXPECT_EQ (ok, c.ok);
        ok = ! c.ok;
        // This overload takes the flag by reference and must agree with the pointer one.
        EXPECT_EQ (Converter::stringToInt (c.text, ok), c.value);
        EXPECT_EQ (ok, c.ok);
        EXPECT_EQ (Converter::stringToInt (c.text), c.value); // the flag is optional
    }
}

TEST (Converter, StringToUInt64WrapsNegativesAndFailsToAllBitsSet)
{
    // A minus sign wraps modulo 2^64 and still succeeds: "-2" becomes 2^64 - 2, which is
    // UINT64_MAX - 1.
    struct Case { const char* text; std::uint64_t value; bool ok; };
    const Case cases[] {
        { "-1", UINT64_MAX, true },
        { "-2", UINT64_MAX - 1, true },
        { "18446744073709551615", UINT64_MAX, true },
        { " 4294967296 tail", 4294967296ull, true },
        { "18446744073709551616", UINT64_MAX, false },
        { "none", UINT64_MAX, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        bool ok = ! c.ok;
        EXPECT_EQ (Converter::stringToUInt64 (c.text, &ok), c.value);
        EXPECT_EQ (ok, c.ok);
    }
}

TEST (Converter, StringToFloatAndDoubleReadEveryStandardForm)
{
    struct Case { const char* text; double value; bool ok; };
    const Case cases[] {
        { "1.5", 1.5, true },
        { "  -2.25e2xyz", -225.0, true },
        { "0x1.8p1", 3.0, true },
        { "inf", HUGE_VAL, true },
        { "-Infinity", -HUGE_VAL, true },
        { ".5", 0.5, true },
        { "abc", 0, false },
        { "", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        bool ok = ! c.ok;
        const auto d = Converter::stringToDouble (c.text, &ok);
        EXPECT_EQ (ok, c.ok);
        // The 0 in the failing rows is not used; a failed read is expected to give DBL_MAX.
        EXPECT_EQ (d, c.ok ? c.value : DBL_MAX);

        ok = ! c.ok;
        const auto f = Converter::stringToFloat (c.text, &ok);
        EXPECT_EQ (ok, c.ok);
        // The finite values in the table fit a float exactly, so the cast loses nothing and plain
        // equality holds.
        EXPECT_EQ (f, c.ok ? (float) c.value : FLT_MAX);
    }

    bool ok = false;
    // NaN differs from itself, so it cannot go through the EXPECT_EQ of the table.
    EXPECT_TRUE (std::isnan (Converter::stringToDouble ("nan", &ok)));
    EXPECT_TRUE (ok);

    // Out of range for the type fails, while the wider type reads it.
    EXPECT_EQ (Converter::stringToFloat ("1e39", &ok), FLT_MAX);
    EXPECT_FALSE (ok);
    EXPECT_EQ (Converter::stringToDouble ("1e39", &ok), 1e39);
    EXPECT_TRUE (ok);
    // 1e400 is beyond DBL_MAX, about 1.8e308. The expected flag alternates from call to call here,
    // so a stale one would show.
    EXPECT_EQ (Converter::stringToDouble ("1e400", &ok), DBL_MAX);
    EXPECT_FALSE (ok);
}

TEST (Converter, StringToBytesAppendsOneZeroByte)
{
    struct Case { juce::String text; std::vector<unsigned char> bytes; };
    const Case cases[] {
        { "", { 0 } },
        { "ab", { 'a', 'b', 0 } },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), { 0xc3, 0xa9, 0 } },
    };
    for (const auto& c : cases)
    {
        // The block starts with 16 bytes, so the size check below also proves that old content is
        // replaced and not added to.
        juce::MemoryBlock block ("previous content", 16);
        Converter::stringToBytes (c.text, block);
        // Must stop the test on a mismatch, because memcmp would otherwise read past the shorter
        // buffer.
        ASSERT_EQ (block.getSize(), c.bytes.size());
        EXPECT_EQ (std::memcmp (block.getData(), c.bytes.data(), c.bytes.size()), 0);
    }
}

TEST (Converter, AllowedCharsAreLettersDigitsHyphenAndSpace)
{
    // 26 capitals, 26 small letters, 10 digits, hyphen and space make 64.
    EXPECT_EQ (Converter::allowedChars_.size(), 64u);
    for (const char c : juce::String ("AZaz09- ").toStdString())
        EXPECT_TRUE (Converter::isAllowedChar (c)) << c;
    for (const char c : juce::String ("_.,/\\'\"\t@").toStdString())
        EXPECT_FALSE (Converter::isAllowedChar (c)) << c;
}
