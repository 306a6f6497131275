/*
 * Turns Lyrel serial numbers into a prefixed hexadecimal form and preset indexes into letters.
 * convert checks the dash-separated fields in turn and leaves at the first bad one through
 * failWith, which stores the reason in lastError_ and returns a default Result. A successful
 * conversion does not clear lastError_, so the Result has to be looked at first.
 */
#include <VxDravonHardware/Converters.h>

#include <VxCommon/Converter.h>

namespace dravon
{
SerialNumberConverter::Result SerialNumberConverter::failWith (const juce::String& message)
{
    lastError_ = message;
    return {};
}

namespace lyrel
{
const char* const SerialNumberConverter::registrationName_ = "14";
const char* const PresetIdToNameConverter::registrationName_ = "14";

namespace
{
// The leading decimal number of the text, as strtol reads it. Saturates far above any value
// that could still give six hexadecimal digits, so a long field cannot overflow.
juce::int64 leadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    // From the cap, the next step gives at most 2^48 * 10 + 9, which still fits in 64 bits, so the
    // limit can be applied after the multiplication.
    constexpr juce::int64 cap = (juce::int64) 1 << 48;
    juce::int64 value = 0;
    while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
    {
        value = std::min (cap, value * 10 + (juce::int64) (p.getAndAdvance() - '0'));
    }
    return negative ? -value : value;
}
} // namespace

SerialNumberConverter::Result SerialNumberConverter::convert (juce::StringRef textRef)
{
    const juce::String text (textRef);
    juce::StringArray fields;
    fields.addTokens (text, "-", "");
    // addTokens drops nothing: consecutive dashes give empty fields, as wanted.

    if (fields.size() != 4 || fields[0] != "21")
        return failWith (text + " is not a valid Lyrel serial number");

    bool ok = false;
    // The field must have four characters and a value below 1300 whose last two digits are above
    // 17: 0318 passes, 1318 and 0317 are refused.
    const int mmyy = vx::Converter::stringToInt (fields[2], ok);
    if (! ok || mmyy < 0 || fields[2].length() != 4)
        return failWith (text + " is not a valid MMYY Lyrel serial number");
    if (mmyy >= 1300)
        return failWith (text + " is not a valid MM Lyrel serial number");
    if (mmyy % 100 <= 17)
        return failWith (text + " is not a valid YY Lyrel serial number");

    const int zzzz = vx::Converter::stringToInt (fields[3], ok);
    if (! ok || zzzz < 1 || zzzz > 9999)
        return failWith (text + " is not a valid ZZZZ Lyrel serial number");

    // The fields are joined as text, so the leading zeros of the last one count: 0318 and 0042
    // give 03180042, read as 3180042, which is 30860A in hexadecimal.
    const auto number = leadingNumber (fields[2] + fields[3]);
    auto hex = juce::String::toHexString (number).toUpperCase();
    if (number < 0)
        hex = "-" + juce::String::toHexString (-number).toUpperCase();
    // Smaller values are filled up to six digits. The largest four-digit pair, 1299 and 9999,
    // gives C65D3F and still fits.
    const auto candidate = prefix_ + hex.paddedLeft ('0', 6);

    if (candidate.length() != 8)
        return failWith (text + " Lyrel serial number cannot be converted:" + candidate);

    return { true, candidate };
}

juce::String PresetIdToNameConverter::getShortName (int index) const
{
    // Index 0 gives "A" and 25 gives "Z"; anything outside that range gives "?" and not a
    // character beyond the alphabet.
    if (index < 0 || index > 25)
        return "?";
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

juce::String PresetIdToNameConverter::getName (int index) const
{
    return getShortName (index).paddedLeft (' ', 4);
}
} // namespace lyrel
} // namespace dravon
