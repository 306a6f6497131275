/*
 * Converts text to numbers through the C library's strto* readers, and to zero-terminated bytes.
 * The numeric conversions share one helper that detects missing digits and range errors. On
 * failure they return the largest value of their type, which can also be a genuine result, so
 * callers that must tell them apart need the ok flag.
 */
#include <VxCommon/Converter.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace vx
{
namespace
{
void report (bool* ok, bool success)
{
    if (ok != nullptr)
        *ok = success;
}

/** The "C" locale, so a process locale with a decimal comma never changes what is read. */
locale_t classicLocale()
{
    // Created once on first use and kept, so the conversions do not build a locale per call.
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
    return locale;
}

/** Runs one strto* reader over the text's UTF-8 bytes and tells whether it read a number
    that is in range. */
template <class Reader>
auto readNumber (const juce::String& text, Reader&& reader, bool& success)
{
    const char* begin = text.toRawUTF8();
    char* end = nullptr;
    // The readers set errno on failure but do not clear it on success, so an old ERANGE would
    // spoil a good result.
    errno = 0;
    const auto value = reader (begin, &end);
    // An end pointer that has not moved means no number was found. Text after a number is
    // accepted: "12abc" reads as 12.
    success = end != begin && errno != ERANGE;
    return value;
}
} // namespace

const std::set<char> Converter::allowedChars_ = []
{
    std::set<char> chars { '-', ' ' };
    for (char c = 'A'; c <= 'Z'; ++c)
        chars.insert (c);
    for (char c = 'a'; c <= 'z'; ++c)
        chars.insert (c);
    for (char c = '0'; c <= '9'; ++c)
        chars.insert (c);
    return chars;
}();

int Converter::stringToInt (const juce::String& text, bool* ok)
{
    bool success = false;
    const long value = readNumber (text, [] (const char* s, char** end) { return std::strtol (s, end, 10); }, success);
    // A long can be wider than an int: where it has 64 bits, "3000000000" is read without a range
    // error and has to be refused here.
    success = success && value >= INT_MIN && value <= INT_MAX;
    report (ok, success);
    return success ? static_cast<int> (value) : INT_MAX;
}

std::uint64_t Converter::stringToUInt64 (const juce::String& text, bool* ok)
{
    bool success = false;
    const unsigned long long value = readNumber (text, [] (const char* s, char** end) { return std::strtoull (s, end, 10); }, success);
    report (ok, success);
    return success ? static_cast<std::uint64_t> (value) : std::numeric_limits<std::uint64_t>::max();
}

float Converter::stringToFloat (const juce::String& text, bool* ok)
{
    bool success = false;
    const float value = readNumber (text, [] (const char* s, char** end) { return strtof_l (s, end, classicLocale()); }, success);
    report (ok, success);
    return success ? value : FLT_MAX;
}

double Converter::stringToDouble (const juce::String& text, bool* ok)
{
    bool success = false;
    const double value = readNumber (text, [] (const char* s, char** end) { return strtod_l (s, end, classicLocale()); }, success);
    report (ok, success);
    return success ? value : DBL_MAX;
}

void Converter::stringToBytes (const juce::String& text, juce::MemoryBlock& block)
{
    const auto numBytes = text.getNumBytesAsUTF8();
    // One byte more than the text for the terminator: "abc" gives 4 bytes, and empty text gives a
    // single zero.
    block.setSize (numBytes + 1);
    if (numBytes > 0)
        block.copyFrom (text.toRawUTF8(), 0, numBytes);
    block[numBytes] = 0;
}
} // namespace vx
