/*
 * Translates raw values from 0 to 127 into display text and typed text back into raw values.
 * Table-based converters look the raw value up and divide it for display; typed numbers go the
 * other way through a nearest-entry search, so text between two entries still lands on one. Others
 * add or subtract a configured number, or use the two percent tables, which pan and percent share.
 * The equaliser computes its frequencies from a base and keeps them in a table only for the
 * search. Converters with settings need initialize() before use, and callers must check the
 * returned flag before using the number beside it.
 */
#include <VxDravonModel/DisplayConverters.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace dravonmodel
{
namespace
{
// Fallback handed to the attribute reader for the offset, shift and base settings.
constexpr int missingAttribute = -999;
constexpr int lastRawValue = 127;

// Guards the table lookups: a value of 200 reads entry 127, a negative one reads entry 0.
int clampRaw (int value)
{
    return juce::jlimit (0, lastRawValue, value);
}

/** Saturates instead of overflowing: offsets and shifts come from template text. */
int toInt (std::int64_t value)
{
    // Callers add or subtract in 64 bits first, where two ints cannot overflow, and narrow the
    // result here.
    return static_cast<int> (juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

/** The integer at the start of typed text; nothing when there is none. */
std::optional<int> readTypedInt (const juce::String& text)
{
    bool ok = false;
    const int typed = vx::Converter::stringToInt (text, ok);
    return ok ? std::optional<int> (typed) : std::nullopt;
}

/** Up to six significant digits without trailing zeros, in the classic locale whatever
    the user's (the framework's own double-to-text follows the global locale). */
juce::String formatGeneral (double number)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << number;
    return juce::String (stream.str());
}

/** The position of the entry nearest to target: the last position when every entry is
    smaller, the first when the first is not smaller, otherwise the nearer of the first
    entry not smaller and the one before it (that one on a tie). A plain scan: the entries
    are few, and the equaliser's wrap past 65535 can leave them out of order. */
template <typename Entries>
int nearestPosition (const Entries& entries, std::int64_t target)
{
    if (entries.empty())
        return 0;

    // The first match is taken, so among equal entries an exact target gives the lowest position.
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [target] (auto entry) { return static_cast<std::int64_t> (entry) >= target; });
    if (found == entries.end())
        return static_cast<int> (entries.size()) - 1;
    if (found == entries.begin())
        return 0;

    const auto above = static_cast<std::int64_t> (*found) - target;
    const auto below = target - static_cast<std::int64_t> (*std::prev (found));
    const auto position = static_cast<int> (found - entries.begin());
    // The strict comparison sends a tie downwards. In the attack table, target 41 lies between 39
    // at position 34 and 43 at position 35; both are 2 away, so 34 is returned.
    return above < below ? position : position - 1;
}

// Fills entry i with i * numerator / denominator, rounded half up in integers by doubling both
// sides and adding the denominator. With 127 / 100, entry 50 is (12700 + 100) / 200 = 64, where
// plain division would give 63. Results must fit in a byte.
template <std::size_t Size, typename Entry>
constexpr std::array<std::uint8_t, Size> roundedHalfUpRatios (Entry numerator, Entry denominator)
{
    std::array<std::uint8_t, Size> table {};
    for (std::size_t i = 0; i < Size; ++i)
        table[i] = static_cast<std::uint8_t> ((2 * static_cast<Entry> (i) * numerator + denominator) / (2 * denominator));
    return table;
}
} // namespace

//==============================================================================
const MidiToValueArray AttackConverter::map_attack_ = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 36, 39, 43, 47, 50, 55, 59, 63, 68, 73, 79, 84, 90, 96, 100,
    110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 260,
    270, 280, 290, 300, 310, 320, 340, 350, 370, 380, 400, 410, 430, 450, 460, 480,
    500, 520, 540, 560, 580, 600, 620, 640, 670, 690, 710, 740, 760, 790, 810, 840,
    860, 890, 920, 950, 980, 1010, 1040, 1070, 1100, 1130, 1160, 1200, 1230, 1260, 1300, 1340,
    1370, 1410, 1450, 1490, 1520, 1560, 1600, 1650, 1690, 1730, 1770, 1820, 1860, 1910, 1950, 2000,
};

// The position is the raw value, and the entries must stay in ascending order for the
// nearest-entry search. Steps are 1 up to 114 at raw 104, then widen towards 200 at raw 127.
const MidiToValueArray RatioConverter::map_freq_ratio = {
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,
    74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
    90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
    106, 107, 108, 109, 110, 111, 112, 113, 114, 117, 120, 124, 127, 130, 133, 137,
    140, 144, 147, 151, 155, 159, 162, 166, 170, 174, 178, 183, 187, 191, 196, 200,
};

// Ascending like the other tables: single steps up to 74 at raw 64, then growing ones up to 500.
const MidiToValueArray ReleaseLowConverter::map_release_low_ = {
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,
    74, 76, 79, 82, 85, 89, 92, 96, 99, 103, 107, 111, 115, 120, 124, 128,
    132, 137, 142, 147, 152, 157, 162, 168, 173, 179, 184, 190, 196, 202, 209, 215,
    222, 228, 235, 242, 249, 256, 264, 271, 279, 287, 295, 303, 311, 320, 328, 337,
    346, 355, 364, 374, 383, 393, 403, 413, 423, 434, 444, 455, 466, 477, 489, 500,
};

// The gaps grow with the value, so many targets fall between entries: 700 is equally far from 650
// and 750 and resolves to 650, raw 6.
const MidiToValueArray OrvelFrequencyConverter::map_frequencies = {
    200, 260, 340, 420, 500, 570, 650, 750, 840, 940, 1030, 1140, 1250, 1370, 1480, 1600,
    1730, 1850, 2000, 2150, 2300, 2450, 2600, 2750, 2900, 3100, 3300, 3500, 3700, 3900, 4100, 4300,
    4500, 4750, 5000, 5300, 5550, 5800, 6100, 6400, 6700, 7000, 7350, 7650, 8000, 8350, 8700, 9100,
    9500, 10000, 10400, 10800, 11300, 11800, 12200, 12700, 13200, 13800, 14300, 15000, 15600, 16200, 16900, 17500,
    18300, 19200, 20000, 20900, 21800, 22600, 23500, 24500, 25300, 26400, 27200, 28300, 29500, 30800, 32000, 33000,
    34200, 35500, 37000, 38500, 40000, 41500, 43000, 45000, 46500, 48000, 50000, 52000, 54500, 56500, 58500, 60500,
    63000, 65500, 68000, 70500, 73000, 76000, 78500, 81500, 84500, 88000, 91500, 94500, 98000, 101500, 106000, 110000,
    114500, 118000, 122500, 126500, 131500, 137500, 142500, 147500, 153000, 158500, 164000, 170000, 178000, 185000, 193000, 200000,
};

// A reference, not a copy: editing the ratio table changes the high frequencies as well.
const MidiToValueArray& OrvelFrequencyConverter::map_high_frequencies = RatioConverter::map_freq_ratio;

// Several raw values can share a percentage: 63 and 64 both give 50.
const std::array<std::uint8_t, 128> PanConverter::map_midi_to_percent = roundedHalfUpRatios<128> (100, 127);
// Every percentage survives the trip to raw and back, but a raw value may not: 63 shows as 50, and
// 50 returns 64.
const std::array<std::uint8_t, 101> PanConverter::map_percent_to_midi = roundedHalfUpRatios<101> (127, 100);

//==============================================================================
void MidiMapConverter::initialize (const juce::String&) {}

juce::String MidiMapConverter::convertForDisplay (int value) const
{
    return formatGeneral (static_cast<double> (getMidiToValueArray()[static_cast<std::size_t> (clampRaw (value))]) / divisor_);
}

std::pair<bool, int> MidiMapConverter::convertFromDisplay (const juce::String& text) const
{
    bool ok = false;
    const double typed = vx::Converter::stringToDouble (text, ok);
    // A NaN must be refused here, since limiting and rounding cannot turn it into a meaningful
    // position.
    if (! ok || std::isnan (typed))
        return { false, 0 };

    // Far beyond every table either way; keeps the rounding inside the int range.
    constexpr double limit = 1.0e9;
    const double target = juce::jlimit (-limit, limit, typed * divisor_);
    // The search works on whole table units. With a divisor of 10, a typed ratio of 1.26 becomes
    // 12.6, rounds to 13 and selects raw 3, which then shows as 1.3.
    return { true, nearestPosition (getMidiToValueArray(), model::editing::roundHalfEven (target)) };
}

const MidiToValueArray& AttackConverter::getMidiToValueArray() const { return map_attack_; }
const MidiToValueArray& RatioConverter::getMidiToValueArray() const { return map_freq_ratio; }
const MidiToValueArray& ReleaseLowConverter::getMidiToValueArray() const { return map_release_low_; }

void OrvelFrequencyConverter::initialize (const juce::String& configuration)
{
    const auto element = common::GuardedXml::parse (configuration, common::GuardedXml::Options ("converter configuration").withoutLog());
    // Text that does not parse, or lacks the attribute, selects the normal table, also when an
    // earlier configuration had chosen the high one.
    useHighFrequencies_ = element != nullptr && element->getBoolAttribute ("use-high-frequencies", false);
}

const MidiToValueArray& OrvelFrequencyConverter::getMidiToValueArray() const
{
    return useHighFrequencies_ ? map_high_frequencies : map_frequencies;
}

//==============================================================================
void dBConverter::initialize (const juce::String& configuration)
{
    offset_ = model::editing::readIntAttribute (configuration, "offset", missingAttribute);
}

juce::String dBConverter::convertForDisplay (int value) const
{
    // Display subtracts the offset and typing adds it: with offset 64, raw 70 shows as 6, and a
    // typed 6 gives 70. The subtraction is done in 64 bits so that extreme offsets cannot
    // overflow.
    return juce::String (static_cast<juce::int64> (value) - offset_);
}

std::pair<bool, int> dBConverter::convertFromDisplay (const juce::String& text) const
{
    bool ok = false;
    const int typed = vx::Converter::stringToInt (text, ok);
    // The number is computed even when the text was not readable, so only the flag tells whether
    // it counts. It is held to the int range, not to 0 to 127.
    return { ok, toInt (static_cast<std::int64_t> (typed) + offset_) };
}

//==============================================================================
void ShiftedValueConverter::initialize (const juce::String& configuration)
{
    shift_ = model::editing::readIntAttribute (configuration, "shift", missingAttribute);
}

juce::String ShiftedValueConverter::convertForDisplay (int value) const
{
    // The sign is opposite to the decibel converter's: with shift 1, raw 0 shows as 1, and a typed
    // 1 gives 0.
    return juce::String (static_cast<juce::int64> (value) + shift_);
}

std::pair<bool, int> ShiftedValueConverter::convertFromDisplay (const juce::String& text) const
{
    const auto typed = readTypedInt (text);
    if (! typed)
        return { false, 0 };
    return { true, toInt (static_cast<std::int64_t> (*typed) - shift_) };
}

//==============================================================================
void PanConverter::initialize (const juce::String&) {}

juce::String PanConverter::convertForDisplay (int value) const
{
    // Percent 0 to 100 is stretched to pan -100 to 100 in steps of two: raw 0 shows as -100, raw
    // 62 (49 percent) as -2, raw 63 and 64 as 0, raw 127 as 100.
    const int percent = map_midi_to_percent[static_cast<std::size_t> (clampRaw (value))];
    if (percent < 50)
        return "-" + juce::String (100 - 2 * percent);
    return juce::String (2 * percent - 100);
}

std::pair<bool, int> PanConverter::convertFromDisplay (const juce::String& text) const
{
    const auto typed = readTypedInt (text);
    if (! typed)
        return { false, 0 };
    // Limiting first keeps the index within 0 to 100. The integer division drops the fraction
    // towards zero, so odd pans move to the centre: -15 becomes -7, position 43, raw 55, which
    // shows as -14.
    const int position = juce::jlimit (-100, 100, *typed) / 2 + 50;
    return { true, map_percent_to_midi[static_cast<std::size_t> (position)] };
}

//==============================================================================
void MidiPercentConverter::initialize (const juce::String&) {}

juce::String MidiPercentConverter::convertForDisplay (int value) const
{
    return juce::String (static_cast<int> (PanConverter::map_midi_to_percent[static_cast<std::size_t> (clampRaw (value))]));
}

std::pair<bool, int> MidiPercentConverter::convertFromDisplay (const juce::String& text) const
{
    const auto typed = readTypedInt (text);
    if (! typed)
        return { false, 0 };
    // Typed numbers outside 0 to 100 are accepted and limited, so 150 gives raw 127.
    return { true, PanConverter::map_percent_to_midi[static_cast<std::size_t> (juce::jlimit (0, 100, *typed))] };
}

//==============================================================================
EQFrequencyConverter::EQFrequencyConverter()
{
    // Filled here as well, so a converter used before its configuration reads a table.
    rebuildDisplayValues();
}

void EQFrequencyConverter::initialize (const juce::String& configuration)
{
    base_ = model::editing::readIntAttribute (configuration, "base", missingAttribute);
    // The table depends on the base and must be rebuilt after it changes; otherwise typed text
    // would be matched against the old frequencies while display already used the new ones.
    rebuildDisplayValues();
}

// Spans one octave either side of the base: raw 0 gives half of it, raw 127 twice. The result
// keeps only its low 16 bits, so base 40000 at raw 127 yields 80000 and returns 14464.
int EQFrequencyConverter::displayedFrequency (int value) const
{
    const int raw = clampRaw (value);
    float frequency = static_cast<float> (base_);
    // Raw 64 is the centre and must give the base exactly. The formula alone would put it slightly
    // above, since 64 / 127 exceeds one half: a base of 440 would show as 442.
    if (raw != 64)
    {
        const double exponent = (static_cast<double> (static_cast<float> (raw)) / 127.0 - 0.5) * 2.0;
        frequency = static_cast<float> (base_ * std::pow (2.0, exponent));
    }

    // Coarser steps where single hertz would be noise to the reader.
    if (frequency >= 10000.0f)
        frequency = static_cast<float> (std::floor (frequency / 100.0) * 100.0);
    else if (frequency >= 1000.0f)
        frequency = static_cast<float> (std::floor (frequency / 10.0) * 10.0);

    // Within the int64 range: the base is an int and the factor at most 2.
    return static_cast<std::uint16_t> (static_cast<std::int64_t> (frequency));
}

void EQFrequencyConverter::rebuildDisplayValues()
{
    // Cleared first because initialize() runs this again after the constructor; appended entries
    // would break the rule that an entry's position is its raw value.
    displayValues_.clear();
    displayValues_.reserve (lastRawValue + 1);
    for (int raw = 0; raw <= lastRawValue; ++raw)
        displayValues_.push_back (displayedFrequency (raw));
}

juce::String EQFrequencyConverter::convertForDisplay (int value) const
{
    // Computed directly, by the same function that fills the table, so shown and searched
    // frequencies agree.
    return juce::String (displayedFrequency (value));
}

std::pair<bool, int> EQFrequencyConverter::convertFromDisplay (const juce::String& text) const
{
    const auto typed = readTypedInt (text);
    if (! typed)
        return { false, 0 };
    // Low bases give neighbouring raw values the same whole number. With base 20, raw 64 and 65
    // both show 20, and typing 20 selects 64, the first of them.
    return { true, nearestPosition (displayValues_, *typed) };
}
} // namespace dravonmodel
