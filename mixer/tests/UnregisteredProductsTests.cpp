/*
 * Compares constant product tables with expected copies written out here. expectLayout walks a
 * channel layout against a list of runs, so that neighbouring channels of one type are stated
 * together, and expectRouting compares a routing table entry by entry. Both check order and
 * length, so a channel or route that is added, dropped or moved makes a test fail. The last test
 * checks that the product dictionary offers a single definition, which is none of these products.
 */
#include <gtest/gtest.h>

#include <mixer/ProductDictionary.h>
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelDefinition;
using ZoTypes::ChannelType;
using ZoTypes::RoutingSourceType;

namespace
{
/** A run of consecutive channels of one type as the product tables describe them. */
struct Run
{
    ChannelType type;
    int isOutput;
    std::vector<const char*> names;
    std::vector<const char*> pairNames; // one per pair
    bool boost = false;
    // Nonzero when a run carries on the numbering of an earlier one of the same type, as the
    // loopback channels do from 2.
    uint32_t firstIndex = 0;
};

void expectLayout (const std::vector<ChannelDefinition>& layout, const std::vector<Run>& runs)
{
    // Counts on across the runs while i restarts with each, so the place in the layout and the
    // index within the type are checked separately.
    size_t at = 0;
    for (const auto& run : runs)
    {
        for (size_t i = 0; i < run.names.size(); ++i, ++at)
        {
            // Stops before reading past the end of a layout that is too short. It leaves only this
            // function; the calling test goes on.
            ASSERT_LT (at, layout.size());
            const auto& c = layout[at];
            SCOPED_TRACE (run.names[i]);
            EXPECT_EQ (c.name, run.names[i]);
            EXPECT_EQ (c.type, run.type);
            EXPECT_EQ (c.isOutput, run.isOutput);
            EXPECT_EQ (c.index, run.firstIndex + i);
            // The place in the run picks the pair: i = 4 and i = 5, such as DAW 5 and DAW 6, both
            // give entry 2, DAW 5+6. A run therefore needs a pair name for every two names.
            EXPECT_EQ (c.stereoName, run.pairNames[i / 2]);
            // Only inputs are linkable, so the expectation is derived and needs no field in Run.
            EXPECT_EQ (c.linkable, run.isOutput == 0);
            EXPECT_EQ (c.hasGainBoost, run.boost);
        }
    }
    // Catches channels beyond the last run, which the loop never reaches.
    EXPECT_EQ (at, layout.size());
}

struct Route
{
    const char* name;
    RoutingSourceType type;
    int index;
    // False in the tables below for the main mix and the alt speakers only.
    bool split;
};

void expectRouting (const std::vector<RoutingDefinition>& table, const std::vector<Route>& expected)
{
    // Equal sizes come first, since the loop indexes both lists with one counter.
    ASSERT_EQ (table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, expected[i].name);
        EXPECT_EQ (table[i].source.type, expected[i].type) << expected[i].name;
        EXPECT_EQ (table[i].source.index, expected[i].index) << expected[i].name;
        EXPECT_EQ (table[i].availableWhenSplit, expected[i].split) << expected[i].name;
    }
}

const std::vector<const char*> digi8 { "Digi 1", "Digi 2", "Digi 3", "Digi 4", "Digi 5", "Digi 6", "Digi 7", "Digi 8" };
const std::vector<const char*> digiPairs8 { "Digi 1+2", "Digi 3+4", "Digi 5+6", "Digi 7+8" };
const std::vector<const char*> master { "MASTER L", "MASTER R" };
} // namespace

TEST (UnregisteredProducts, ZoLayouts)
{
    expectLayout (Zo3ChannelLayoutDefinition::_channelDefinitions, { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2" }, { "Mic 1+2" } } });

    // The true after the microphone pair sets boost; the other runs leave it false.
    expectLayout (Zo9ChannelLayoutDefinition::_channelDefinitions,
                  { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2" }, { "Mic 1+2" }, true },
                    { ChannelType::Digital, 0, digi8, digiPairs8 },
                    { ChannelType::Daw, 0, { "DAW 1", "DAW 2", "DAW 3", "DAW 4" }, { "DAW 1+2", "DAW 3+4" } },
                    { ChannelType::Master, 1, master, { "MASTER MIX" } },
                    { ChannelType::Cue, 1, { "CUE A L", "CUE A R" }, { "CUE A" } } });

    expectLayout (Zo17ChannelLayoutDefinition::_channelDefinitions,
                  { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2" }, { "Mic 1+2" } },
                    { ChannelType::Digital, 0, digi8, digiPairs8 },
                    { ChannelType::Daw, 0, { "DAW 1", "DAW 2", "DAW 3", "DAW 4", "DAW 5", "DAW 6" }, { "DAW 1+2", "DAW 3+4", "DAW 5+6" } },
                    { ChannelType::Master, 1, master, { "MASTER MIX" } },
                    { ChannelType::Cue, 1, { "CUE A L", "CUE A R", "CUE B L", "CUE B R" }, { "CUE A", "CUE B" } } });

    // Copies, so the shared lists of 8 stay as they are for the other layouts.
    std::vector<const char*> digi16 = digi8, digiPairs16 = digiPairs8;
    for (auto* n : { "Digi 9", "Digi 10", "Digi 11", "Digi 12", "Digi 13", "Digi 14", "Digi 15", "Digi 16" })
        digi16.push_back (n);
    for (auto* n : { "Digi 9+10", "Digi 11+12", "Digi 13+14", "Digi 15+16" })
        digiPairs16.push_back (n);
    expectLayout (Zo31ChannelLayoutDefinition::_channelDefinitions,
                  { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2", "Mic 3", "Mic 4" }, { "Mic 1+2", "Mic 3+4" } },
                    { ChannelType::Digital, 0, digi16, digiPairs16 },
                    { ChannelType::Daw, 0, { "DAW 1", "DAW 2", "DAW 3", "DAW 4", "DAW 5", "DAW 6", "DAW 7", "DAW 8", "DAW 9", "DAW 10" },
                      { "DAW 1+2", "DAW 3+4", "DAW 5+6", "DAW 7+8", "DAW 9+10" } },
                    { ChannelType::Master, 1, master, { "MASTER MIX" } },
                    { ChannelType::Cue, 1, { "CUE A L", "CUE A R", "CUE B L", "CUE B R", "CUE C L", "CUE C R", "CUE D L", "CUE D R" },
                      { "CUE A", "CUE B", "CUE C", "CUE D" } } });
    // 4 + 16 + 10 + 2 + 8 = 40, a cross-check on the lists above.
    EXPECT_EQ (Zo31ChannelLayoutDefinition::_channelDefinitions.size(), 40u);
}

TEST (UnregisteredProducts, AploLayouts)
{
    // Both DAW runs share one type, so the second starts at index 2: Loopback 1 is 2 and Loopback
    // 2 is 3, the same indices that this product's routing table uses.
    expectLayout (Aplo2ChannelLayoutDefinition::_channelDefinitions,
                  { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2" }, { "Mic 1|2" } },
                    { ChannelType::Daw, 0, { "Main Out 1", "Main Out 2" }, { "Main Output 1|2" } },
                    { ChannelType::Daw, 0, { "Loopback 1", "Loopback 2" }, { "Loopback 1|2" }, false, 2 },
                    { ChannelType::LoopbackMix, 1, { "LOOPBACK L", "LOOPBACK R" }, { "LOOPBACK MIX" } } });

    expectLayout (Aplo6ChannelLayoutDefinition::_channelDefinitions,
                  { { ChannelType::Analogue, 0, { "Mic 1", "Mic 2", "Mic 3", "Mic 4" }, { "Mic 1+2", "Mic 3+4" }, true },
                    { ChannelType::Daw, 0, { "DAW 1", "DAW 2", "DAW 3", "DAW 4" }, { "DAW 1+2", "DAW 3+4" } },
                    { ChannelType::Master, 1, master, { "MASTER MIX" } },
                    { ChannelType::Cue, 1, { "CUE MIX L", "CUE MIX R" }, { "CUE MIX" } } });
}

TEST (UnregisteredProducts, RoutingTables)
{
    using T = RoutingSourceType;
    // The index counts within the source type, not within the table: for Zo17 below, CUE B is the
    // fourth entry but cue mix 1.
    expectRouting (Zo9RoutingDefinition::_routingDefinitions,
                   { { "MAIN MIX", T::MainMix, 0, false }, { "CUE MIX", T::CueMix, 0, true }, { "DAW THRU", T::Daw, 0, true } });
    // The line breaks are part of the names here, while Zo9 has spaces.
    expectRouting (Zo17RoutingDefinition::_routingDefinitions,
                   { { "MAIN\nMIX", T::MainMix, 0, false }, { "ALT\nSPK", T::AltSpeakers, 0, false }, { "CUE\nA", T::CueMix, 0, true },
                     { "CUE\nB", T::CueMix, 1, true }, { "DAW\nTHRU", T::Daw, 0, true } });
    expectRouting (Zo31RoutingDefinition::_routingDefinitions,
                   { { "MAIN\nMIX", T::MainMix, 0, false }, { "ALT\nSPK", T::AltSpeakers, 0, false }, { "CUE\nA", T::CueMix, 0, true },
                     { "CUE\nB", T::CueMix, 1, true }, { "CUE\nC", T::CueMix, 2, true }, { "CUE\nD", T::CueMix, 3, true },
                     { "DAW\nTHRU", T::Daw, 0, true } });
    expectRouting (Aplo2RoutingDefinition::_routingDefinitions,
                   { { "MIC 1", T::Input, 0, true }, { "MIC 2", T::Input, 1, true }, { "DAW 1", T::Daw, 0, true },
                     { "DAW 2", T::Daw, 1, true }, { "LOOPBACK", T::Daw, 2, true }, { "LOOPBACK", T::Daw, 3, true } });
    // The two loopback entries share a name and differ only in their index, 4 and 5, which follow
    // DAW 4 at index 3.
    expectRouting (Aplo6RoutingDefinition::_routingDefinitions,
                   { { "MIC 1", T::Input, 0, true }, { "MIC 2", T::Input, 1, true }, { "MIC 3", T::Input, 2, true },
                     { "MIC 4", T::Input, 3, true }, { "DAW 1", T::Daw, 0, true }, { "DAW 2", T::Daw, 1, true },
                     { "DAW 3", T::Daw, 2, true }, { "DAW 4", T::Daw, 3, true }, { "LOOPBACK", T::Daw, 4, true },
                     { "LOOPBACK", T::Daw, 5, true } });
}

TEST (UnregisteredProducts, ResourcesAndFunctionKeyTexts)
{
    using R = ProductDefinition::Resource;
    ASSERT_EQ (Aplo2ProductDefinition::resourceMap.size(), 2u);
    EXPECT_EQ (Aplo2ProductDefinition::resourceMap.at (R::DisplayName).asText(), "APLO");
    // One more than the four letters of the text: the size counts the terminating zero, which
    // asText() leaves out.
    EXPECT_EQ (Aplo2ProductDefinition::resourceMap.at (R::DisplayName).size, 5u);
    EXPECT_EQ (Aplo2ProductDefinition::resourceMap.at (R::MixerMenuText).asText(), "Show Loopback Mixer");
    // A size of 1 also shows that this product has no menu text of its own.
    ASSERT_EQ (Aplo6ProductDefinition::resourceMap.size(), 1u);
    EXPECT_EQ (Aplo6ProductDefinition::resourceMap.at (R::DisplayName).asText(), "APLO");

    const std::vector<juce::String> keys { "F1", "F2", "F3" };
    EXPECT_EQ (Zo17MonitorControls::_funcKeyText, keys);
    EXPECT_EQ (Zo31MonitorControls::_funcKeyText, keys);
}

TEST (UnregisteredProducts, NoneIsRecognised)
{
    auto definitions = ProductDictionary::getInstance()->getDefinitions();
    // Has to hold before definitions[0] is read.
    ASSERT_EQ (definitions.size(), 1);
    EXPECT_EQ (definitions[0]->getName(), "lyrel");
}
