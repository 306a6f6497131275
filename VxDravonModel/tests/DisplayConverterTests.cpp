/*
 * Checks the display converters in both directions: raw integers to shown text, and typed text
 * back to raw integers. Most tests run through a list of cases, build a fresh converter for each
 * through makeConverter() and put the case into the failure message. The last two tests look at
 * the static lookup tables directly, since the nearest-value search and the round trip both depend
 * on their order and contents.
 */
#include <VxDravonModel/DisplayConverters.h>

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <map>
#include <memory>

using namespace dravonmodel;

namespace
{
/** A converter of the kind, configured once as the factory's users do. */
std::unique_ptr<model::UIConverter<int>> makeConverter (const std::string& kind, const juce::String& configuration)
{
    // The map is built once, on the first call. An unknown kind makes at() throw, so a misspelt
    // name in a case fails the test instead of passing unnoticed.
    static const std::map<std::string, std::function<std::unique_ptr<model::UIConverter<int>>()>> makers {
        { "db_linear", [] { return std::make_unique<dBConverter>(); } },
        { "midi_percent", [] { return std::make_unique<MidiPercentConverter>(); } },
        { "eq_frequency", [] { return std::make_unique<EQFrequencyConverter>(); } },
        { "release_low", [] { return std::make_unique<ReleaseLowConverter>(); } },
        { "shifted_value", [] { return std::make_unique<ShiftedValueConverter>(); } },
        { "attack", [] { return std::make_unique<AttackConverter>(); } },
        { "ratio", [] { return std::make_unique<RatioConverter>(); } },
        { "orvel_freq", [] { return std::make_unique<OrvelFrequencyConverter>(); } },
        { "pan", [] { return std::make_unique<PanConverter>(); } },
    };
    auto converter = makers.at (kind)();
    // Configuration comes before any conversion, and since the converter is new on each call, no
    // setting carries over from one case to the next.
    converter->initialize (configuration);
    return converter;
}

// Has to list the same names as the map in makeConverter(); a kind missing here is not covered by
// the test for text that is not a number.
const char* const allKinds[] { "db_linear", "midi_percent", "eq_frequency", "release_low", "shifted_value",
                               "attack", "ratio", "orvel_freq", "pan" };

// Makes orvel_freq use the ratio table in place of its frequency table.
const juce::String highFrequencies { "<c use-high-frequencies=\"true\"/>" };

// The shown text is compared exactly, so a trailing ".0" or a unit would fail the case.
struct DisplayCase
{
    const char* kind;
    const char* configuration;
    int raw;
    const char* shown;
};

// The raw value is what the typed text must turn into, after any rounding and limiting to the
// range.
struct TypedCase
{
    const char* kind;
    const char* configuration;
    const char* typed;
    int raw;
};

/** A decimal comma, as a user's locale may set for the whole process. */
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the character with value 3, not the digit, and asks for groups of three
    // digits: a stream using this facet writes 20000 as 20.000.
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST (DisplayConverters, RawValuesAreShownInTheUnitsScale)
{
    // pan goes through whole percent: raw 65 is 51 %, shown as 2 * 51 - 100 = 2, while 63 and 64
    // are both 50 % and show 0. db_linear subtracts its offset, 90 - 96 = -6, and shifted_value
    // adds its shift, 64 - 64 = 0. A missing attribute counts as -999, so raw 0 shows 999 and a
    // shifted 1000 shows 1. An offset is read as a leading number, so " +12dB" is 12 and "dB" is
    // 0. eq_frequency runs from half its base at 0, through the base at 64, to double at 127.
    const DisplayCase cases[] {
        { "pan", "", 0, "-100" },
        { "pan", "", 64, "0" },
        { "pan", "", 127, "100" },
        { "pan", "", 65, "2" },
        { "pan", "", 63, "0" },
        { "pan", "", 1, "-98" },
        { "midi_percent", "", 0, "0" },
        { "midi_percent", "", 64, "50" },
        { "midi_percent", "", 127, "100" },
        { "attack", "", 0, "0.1" },
        { "attack", "", 24, "2.5" },
        { "attack", "", 127, "200" },
        { "ratio", "", 0, "1" },
        { "ratio", "", 105, "11.7" },
        { "ratio", "", 127, "20" },
        { "release_low", "", 0, "10" },
        { "release_low", "", 127, "500" },
        { "orvel_freq", "", 0, "20" },
        { "orvel_freq", "", 9, "94" },
        { "orvel_freq", "", 127, "20000" },
        { "orvel_freq", "<c use-high-frequencies=\"true\"/>", 105, "11.7" },
        { "orvel_freq", "<c use-high-frequencies=\"0\"/>", 105, "8800" },
        { "orvel_freq", "not xml", 127, "20000" },
        { "db_linear", "<c offset=\"96\"/>", 90, "-6" },
        { "db_linear", "<c offset=\"96\"/>", 127, "31" },
        { "db_linear", "<c/>", 0, "999" },
        { "db_linear", "", 1, "1000" },
        { "db_linear", "<c offset=\" +12dB\"/>", 20, "8" },
        { "db_linear", "<c offset=\"-5\"/>", 0, "5" },
        { "db_linear", "<c offset=\"dB\"/>", 7, "7" },
        { "shifted_value", "<c shift=\"1\"/>", 0, "1" },
        { "shifted_value", "<c shift=\"-64\"/>", 64, "0" },
        { "shifted_value", "<c/>", 1000, "1" },
        { "eq_frequency", "<c base=\"120\"/>", 64, "120" },
        { "eq_frequency", "<c base=\"120\"/>", 0, "60" },
        { "eq_frequency", "<c base=\"120\"/>", 127, "240" },
        { "eq_frequency", "<c base=\"120\"/>", 63, "119" },
        { "eq_frequency", "<c base=\"120\"/>", 65, "121" },
        // Above 1000 Hz in steps of 10, above 10000 Hz in steps of 100.
        { "eq_frequency", "<c base=\"10000\"/>", 1, "5050" },
        { "eq_frequency", "<c base=\"10000\"/>", 65, "10100" },
        { "eq_frequency", "<c base=\"10000\"/>", 127, "20000" },
        // Shown as an unsigned 16-bit number: the missing base -999 wraps.
        { "eq_frequency", "<c/>", 64, "64537" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeConverter (c.kind, c.configuration)->convertForDisplay (c.raw), juce::String (c.shown))
            << c.kind << " " << c.configuration << " raw " << c.raw;
}

TEST (DisplayConverters, TypedNumbersGoToTheNearestRawValue)
{
    // Numbers beyond the range are limited to the nearest end and still count as valid, infinities
    // included. Table converters look for the closest entry: 11.5 becomes 115 tenths, which is 1
    // away from 114 and 2 away from 117, so raw 104 wins. Targets are rounded to a whole number
    // first, with halves going to the even one, which is why 74.5 and 75.5 end at 74 and 76. For
    // pan, 3 / 2 is cut to 1 and added to 50, giving position 51 and raw 65.
    const TypedCase cases[] {
        { "pan", "", "100", 127 },
        { "pan", "", "-100", 0 },
        { "pan", "", "0", 64 },
        { "pan", "", "250", 127 },
        { "pan", "", "-250", 0 },
        { "pan", "", "3", 65 }, // position 51
        { "pan", "", "-3", 62 }, // truncated toward zero: position 49
        { "midi_percent", "", "50", 64 },
        { "midi_percent", "", "150", 127 },
        { "midi_percent", "", "-3", 0 },
        { "attack", "", "0.25", 1 }, // 2.5 rounds to the even 2
        { "attack", "", "2.5", 24 },
        { "attack", "", "0", 0 },
        { "attack", "", "500", 127 },
        { "attack", "", "inf", 127 },
        { "attack", "", "-inf", 0 },
        { "attack", "", "1e300", 127 },
        { "ratio", "", "11.5", 104 }, // 115 lies between 114 and 117
        { "ratio", "", "11.6", 105 },
        { "ratio", "", "1", 0 },
        { "release_low", "", "75", 64 }, // equally near 74 and 76: the lower
        { "release_low", "", "74.5", 64 }, // the target 74
        { "release_low", "", "75.5", 65 }, // the target 76
        { "release_low", "", "500", 127 },
        { "release_low", "", "12abc", 2 }, // the number at the start counts
        { "orvel_freq", "", "20", 0 },
        { "orvel_freq", "", "1000", 49 },
        { "orvel_freq", "", "20000", 127 },
        { "orvel_freq", "<c use-high-frequencies=\"yes\"/>", "11.5", 104 },
        { "db_linear", "<c offset=\"96\"/>", "-6", 90 },
        { "db_linear", "<c/>", "999", 0 },
        { "db_linear", "<c offset=\"96\"/>", "2147483647", 2147483647 }, // saturates
        { "shifted_value", "<c shift=\"1\"/>", "1", 0 },
        { "shifted_value", "<c shift=\"-64\"/>", "-64", 0 },
        { "shifted_value", "<c shift=\"1\"/>", "-2147483648", -2147483647 - 1 }, // saturates
        { "eq_frequency", "<c base=\"120\"/>", "120", 64 },
        { "eq_frequency", "<c base=\"120\"/>", "60", 0 },
        { "eq_frequency", "<c base=\"120\"/>", "61", 2 },
        { "eq_frequency", "<c base=\"120\"/>", "240", 127 },
        { "eq_frequency", "<c base=\"120\"/>", "1000", 127 },
        { "eq_frequency", "<c base=\"120\"/>", "-5", 0 },
    };

    for (const auto& c : cases)
    {
        // The first member tells whether a number was read, the second is the raw value.
        const auto result = makeConverter (c.kind, c.configuration)->convertFromDisplay (c.typed);
        EXPECT_TRUE (result.first) << c.kind << " " << c.typed;
        EXPECT_EQ (result.second, c.raw) << c.kind << " " << c.configuration << " typed " << c.typed;
    }
}

TEST (DisplayConverters, TextThatIsNotANumberFailsForEveryConverter)
{
    // The configuration carries the attributes of all the kinds at once, so one string serves the
    // whole loop. "x12" must fail although "12abc" is accepted, because the number has to stand at
    // the start, and "nan" must fail although infinities are accepted. Just the success flag is
    // checked; the raw value of a failed conversion is left open.
    for (const auto* kind : allKinds)
        for (const auto* text : { "", "   ", "abc", "-", ".", "x12", "nan" })
            EXPECT_FALSE (makeConverter (kind, "<c offset=\"96\" shift=\"2\" base=\"120\"/>")->convertFromDisplay (text).first)
                << kind << " \"" << text << "\"";
}

TEST (DisplayConverters, RawValuesOutsideTheRangeAreShownAsTheNearerEnd)
{
    // The limit is applied before the lookup, so that a raw value such as -1 or 128 cannot index
    // past a table. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit
    // an int literal.
    const DisplayCase cases[] {
        { "pan", "", -1, "-100" },
        { "pan", "", 128, "100" },
        { "midi_percent", "", -1000, "0" },
        { "midi_percent", "", 1000, "100" },
        { "attack", "", -1, "0.1" },
        { "attack", "", 128, "200" },
        { "ratio", "", 100000, "20" },
        { "release_low", "", -2147483647 - 1, "10" },
        { "orvel_freq", "", 2147483647, "20000" },
        { "eq_frequency", "<c base=\"120\"/>", 500, "240" },
        { "eq_frequency", "<c base=\"120\"/>", -500, "60" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeConverter (c.kind, c.configuration)->convertForDisplay (c.raw), juce::String (c.shown))
            << c.kind << " raw " << c.raw;

    // Offsets have no range to keep to, but must not overflow.
    EXPECT_EQ (makeConverter ("db_linear", "<c/>")->convertForDisplay (2147483647), "2147484646");
    // -2147483648 - 999 = -2147484647 lies below the range of a 32-bit int, just as 2147483647 +
    // 999 lies above it, so the sum needs a wider type.
    EXPECT_EQ (makeConverter ("shifted_value", "<c/>")->convertForDisplay (-2147483647 - 1), "-2147484647");
}

TEST (DisplayConverters, EveryTableValueShownReadsBackAsItsRawValue)
{
    // Only converters with strictly rising tables can pass here. pan and midi_percent cannot,
    // since raw 63 and 64 share the same percentage and read back as one value.
    const std::vector<std::pair<const char*, juce::String>> tableConverters {
        { "attack", "" }, { "ratio", "" }, { "release_low", "" }, { "orvel_freq", "" }, { "orvel_freq", highFrequencies }
    };
    for (const auto& [kind, configuration] : tableConverters)
    {
        const auto converter = makeConverter (kind, configuration);
        for (int raw = 0; raw <= 127; ++raw)
        {
            const auto shown = converter->convertForDisplay (raw);
            // The text after the point is empty when there is no point, so whole numbers pass with
            // length 0 and others may have one decimal.
            EXPECT_LE (shown.fromFirstOccurrenceOf (".", false, false).length(), 1) << kind << " " << shown;
            const auto back = converter->convertFromDisplay (shown);
            EXPECT_TRUE (back.first) << kind << " " << shown;
            EXPECT_EQ (back.second, raw) << kind << " " << shown;
        }
    }
}

TEST (DisplayConverters, NumbersIgnoreTheUsersLocale)
{
    // The locale takes ownership of the facet, so it is not deleted here. Streams created from now
    // on use the decimal comma unless they are given another locale.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));

    const auto attack = makeConverter ("attack", "");
    const auto shown = attack->convertForDisplay (24);
    const auto typed = attack->convertFromDisplay ("2.5");
    const auto ratio = makeConverter ("ratio", "")->convertForDisplay (127);
    const auto release = makeConverter ("release_low", "")->convertForDisplay (127);
    const auto high = makeConverter ("orvel_freq", "")->convertForDisplay (127);

    // The global locale is put back before the first check, so the checks and later tests do not
    // run with the comma. For that reason the results are collected above and compared below.
    std::locale::global (previous);

    EXPECT_EQ (shown, "2.5");
    EXPECT_EQ (typed, std::make_pair (true, 24));
    EXPECT_EQ (ratio, "20");
    EXPECT_EQ (release, "500");
    EXPECT_EQ (high, "20000");
}

TEST (DisplayConverterTables, RunsOfEachTableAreAsListed)
{
    struct Entry
    {
        int raw;
        int value;
    };
    // The attack, ratio and frequency tables hold tenths, so 117 in the ratio table is shown as
    // 11.7, while the release table holds whole units and its 500 is shown as 500. Pointers let
    // the loop read the static tables without copying them.
    const std::vector<std::pair<const MidiToValueArray*, std::vector<Entry>>> tables {
        { &AttackConverter::map_attack_,
          { { 0, 1 }, { 32, 33 }, { 33, 36 }, { 46, 96 }, { 47, 100 }, { 69, 320 }, { 70, 340 }, { 77, 450 },
            { 78, 460 }, { 87, 640 }, { 88, 670 }, { 95, 840 }, { 96, 860 }, { 106, 1160 }, { 107, 1200 },
            { 111, 1340 }, { 112, 1370 }, { 115, 1490 }, { 116, 1520 }, { 118, 1600 }, { 119, 1650 },
            { 122, 1770 }, { 123, 1820 }, { 127, 2000 } } },
        { &RatioConverter::map_freq_ratio,
          { { 0, 10 }, { 104, 114 }, { 105, 117 }, { 106, 120 }, { 107, 124 }, { 110, 133 }, { 111, 137 },
            { 113, 144 }, { 114, 147 }, { 117, 159 }, { 118, 162 }, { 122, 178 }, { 123, 183 }, { 126, 196 },
            { 127, 200 } } },
        { &ReleaseLowConverter::map_release_low_,
          { { 0, 10 }, { 64, 74 }, { 65, 76 }, { 68, 85 }, { 69, 89 }, { 71, 96 }, { 72, 99 }, { 76, 115 },
            { 77, 120 }, { 80, 132 }, { 81, 137 }, { 86, 162 }, { 87, 168 }, { 89, 179 }, { 90, 184 },
            { 93, 202 }, { 94, 209 }, { 96, 222 }, { 97, 228 }, { 101, 256 }, { 102, 264 }, { 103, 271 },
            { 108, 311 }, { 109, 320 }, { 110, 328 }, { 114, 364 }, { 115, 374 }, { 116, 383 }, { 120, 423 },
            { 121, 434 }, { 122, 444 }, { 125, 477 }, { 126, 489 }, { 127, 500 } } },
        { &OrvelFrequencyConverter::map_frequencies,
          { { 0, 200 }, { 1, 260 }, { 4, 500 }, { 5, 570 }, { 16, 1730 }, { 17, 1850 }, { 24, 2900 },
            { 25, 3100 }, { 32, 4500 }, { 33, 4750 }, { 36, 5550 }, { 37, 5800 }, { 41, 7000 }, { 42, 7350 },
            { 43, 7650 }, { 46, 8700 }, { 47, 9100 }, { 59, 15000 }, { 66, 20000 }, { 80, 34200 },
            { 81, 35500 }, { 86, 43000 }, { 87, 45000 }, { 91, 52000 }, { 92, 54500 }, { 95, 60500 },
            { 96, 63000 }, { 100, 73000 }, { 101, 76000 }, { 111, 110000 }, { 118, 142500 }, { 119, 147500 },
            { 122, 164000 }, { 123, 170000 }, { 127, 200000 } } },
    };

    for (const auto& [table, entries] : tables)
    {
        // An assertion, not an expectation: it ends the test on a wrong size, before the entries
        // below index up to 127.
        ASSERT_EQ (table->size(), 128u);
        // Two equal neighbours would show the same text, and one of them could then no longer be
        // read back as its own raw value.
        for (size_t i = 1; i < table->size(); ++i)
            EXPECT_LT ((*table)[i - 1], (*table)[i]) << "entry " << i;
        for (const auto& entry : entries)
            EXPECT_EQ ((*table)[static_cast<size_t> (entry.raw)], entry.value) << "entry " << entry.raw;
    }

    // Comparing addresses proves that both names refer to one table, where equal contents would
    // not be enough.
    EXPECT_EQ (&OrvelFrequencyConverter::map_high_frequencies, &RatioConverter::map_freq_ratio);
    // A converter that was never initialized uses the normal frequency table.
    EXPECT_EQ (&OrvelFrequencyConverter().getMidiToValueArray(), &OrvelFrequencyConverter::map_frequencies);
    OrvelFrequencyConverter high;
    high.initialize (highFrequencies);
    EXPECT_EQ (&high.getMidiToValueArray(), &RatioConverter::map_freq_ratio);
}

TEST (DisplayConverterTables, PercentTablesRoundHalfUp)
{
    const auto& toPercent = PanConverter::map_midi_to_percent;
    const auto& toMidi = PanConverter::map_percent_to_midi;
    ASSERT_EQ (toPercent.size(), 128u);
    ASSERT_EQ (toMidi.size(), 101u);

    // Neighbours may be equal here, because 128 raw values share 101 percentages.
    for (size_t i = 1; i < toPercent.size(); ++i)
        EXPECT_LE (toPercent[i - 1], toPercent[i]);
    // In this direction the values must rise strictly: one percent is 1.27 raw steps, so no two
    // percentages may meet on the same raw value.
    for (size_t p = 1; p < toMidi.size(); ++p)
        EXPECT_LT (toMidi[p - 1], toMidi[p]);

    // Raw 63 is 49.6 % and raw 64 is 50.4 %, so both round to 50, while 65 is 51.2 % and gives 51.
    const std::pair<int, int> percentEntries[] { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 63, 50 }, { 64, 50 }, { 65, 51 }, { 126, 99 }, { 127, 100 } };
    for (const auto& [raw, percent] : percentEntries)
        EXPECT_EQ (toPercent[static_cast<size_t> (raw)], percent) << "raw " << raw;

    // 50 % is 63.5: the half goes up.
    const std::pair<int, int> midiEntries[] { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 49, 62 }, { 50, 64 }, { 51, 65 }, { 99, 126 }, { 100, 127 } };
    // 2 % is 2.54 and gives 3, 49 % is 62.23 and gives 62, and 51 % is 64.77 and gives 65.
    for (const auto& [percent, raw] : midiEntries)
        EXPECT_EQ (toMidi[static_cast<size_t> (percent)], raw) << "percent " << percent;
}
