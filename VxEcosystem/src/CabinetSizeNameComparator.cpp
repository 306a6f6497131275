/*
 * Compares cabinet size names by their numbers, so that "2x12" comes before "10x10", which plain
 * text order would reverse. Each name is split at its "x" into two numbers. Names with two nonzero
 * numbers come first, ordered by the first and then the second; the rest follow in text order.
 */
#include <VxEcosystem/CabinetSizeNameComparator.h>

namespace ecosystem
{
namespace
{
// "12 inch" gives 12 and "abc" gives 0. Zero doubles as "no number" for the callers.
int leadingInt (const juce::String& text)
{
    // Leading blanks and a sign are accepted, the digits read until the first other
    // character; an out-of-range value counts as no number.
    auto p = text.getCharPointer();
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }
    juce::int64 value = 0;
    bool any = false;
    while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the digits
        // run.
        if (value > std::numeric_limits<int>::max())
            return 0;
        any = true;
        ++p;
    }
    if (! any)
        return 0;
    return (int) (negative ? -value : value);
}
} // namespace

std::pair<int, int> CabinetSizeNameComparator::getNumbers (const juce::String& name)
{
    // Splits at the first lower-case x: "4x12" gives 4 and 12. A name without one, or ending in
    // it, gives two zeros.
    const auto x = name.indexOfChar ('x');
    if (x < 0 || x == name.length() - 1)
        return { 0, 0 };
    return { leadingInt (name.substring (0, x)), leadingInt (name.substring (x + 1)) };
}

int CabinetSizeNameComparator::compare (const juce::String& other) const
{
    if (name_ == other)
        return 0;

    const auto [a1, a2] = getNumbers (name_);
    const auto [b1, b2] = getNumbers (other);
    const bool aHasNumbers = a1 != 0 && a2 != 0;
    const bool bHasNumbers = b1 != 0 && b2 != 0;

    if (aHasNumbers)
    {
        if (a1 < b1)
            return -1;
        if (! bHasNumbers)
            return -1;
        if (a1 > b1)
            return 1;
        // Different names with equal numbers, such as "4x12 A" and "4x12 B", give 1 in both
        // directions, so a sort must deal with that tie itself.
        return a2 < b2 ? -1 : 1;
    }
    if (bHasNumbers)
        return 1;
    return name_.compare (other) < 0 ? -1 : 1;
}
} // namespace ecosystem
