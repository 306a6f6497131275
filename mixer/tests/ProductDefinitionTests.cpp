/*
 * Pins down what the Lyrel product definition answers: its identity and capabilities, its embedded
 * resources, its channel and routing tables, and the factory it builds. The tests reach the
 * definition through lyrel(), which takes the single entry of the ProductDictionary, and compare
 * it with values written out here. A deliberate change to the product data therefore has to be
 * made in both places. The last test goes past the Lyrel's own resources to those of the
 * ProductDefinition base class.
 */
#include <gtest/gtest.h>

#include <mixer/LyrelFactory.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/ProductDictionary.h>
#include <mixer/UnregisteredProducts.h>

using ZoTypes::ChannelType;
using ZoTypes::RoutingSource;
using ZoTypes::RoutingSourceType;

namespace
{
// Uses EXPECT_EQ because the fatal ASSERT macros of GoogleTest need a function that returns void.
const ProductDefinition& lyrel()
{
    auto definitions = ProductDictionary::getInstance()->getDefinitions();
    EXPECT_EQ (definitions.size(), 1);
    return *definitions.getFirst();
}

RoutingSource src (RoutingSourceType t, int i) { return { t, i }; }

// Checks each field with a non-fatal EXPECT, so one wrong field does not hide the others. The
// channel name is added to the messages because the table test calls this for many channels in a
// row.
void expectChannel (const ZoTypes::ChannelDefinition& c, int isOutput, ChannelType type, uint32_t index,
                    const char* name, const char* stereoName, bool linkable, bool boost)
{
    EXPECT_EQ (c.isOutput, isOutput) << name;
    EXPECT_EQ (c.type, type) << name;
    EXPECT_EQ (c.index, index) << name;
    EXPECT_EQ (c.name, name);
    EXPECT_EQ (c.stereoName, stereoName) << name;
    EXPECT_EQ (c.linkable, linkable) << name;
    EXPECT_EQ (c.hasGainBoost, boost) << name;
}
} // namespace

TEST (ProductDictionary, HoldsExactlyTheLyrelDefinition)
{
    auto definitions = ProductDictionary::getInstance()->getDefinitions();
    ASSERT_EQ (definitions.size(), 1);
    // The pointer form of dynamic_cast yields nullptr for a different type, so this checks the
    // class of the entry and not just that there is one.
    EXPECT_NE (dynamic_cast<const lyrelProductDefinition*> (definitions[0]), nullptr);
    EXPECT_EQ (ProductDictionary::getInstance(), ProductDictionary::getInstance());
}

TEST (LyrelDefinition, IdentityAndCapabilities)
{
    const auto& d = lyrel();
    EXPECT_EQ (d.getName(), "lyrel");
    EXPECT_EQ (d.getPID(), 4);
    EXPECT_EQ (d.getVID(), 9992);
    EXPECT_EQ (d.getFirmwareUpdateComponentName(), "firmware");
    EXPECT_EQ (d.getMinimumFirmwareVersion(), 259);
    EXPECT_TRUE (d.getHelpdeskURL().isWellFormed());
    EXPECT_TRUE (d.providesGui());
    EXPECT_FALSE (d.requiresFirmwareRevert());
    EXPECT_EQ (d.getDefaultGuiStyle(), ZoTypes::GUI_STYLE::Modern);
    EXPECT_TRUE (d.isGuiStyleSupported (ZoTypes::GUI_STYLE::Modern));
    EXPECT_FALSE (d.isGuiStyleSupported (ZoTypes::GUI_STYLE::Classic));
    EXPECT_TRUE (d.mixerRequiresOverride());
    // Comparing addresses shows that the getters hand out the class's shared static definitions
    // rather than copies.
    EXPECT_EQ (d.getFunctionKeysDefinition(), &lyrelProductDefinition::functionKeyDefinition);
    EXPECT_EQ (d.getRoutingDefinition(), &lyrelProductDefinition::routingDefinition);
    EXPECT_EQ (d.getChannelLayoutDefinition(), &lyrelProductDefinition::channelLayoutDefinition);

    // What the base answers for a product that keeps it.
    EXPECT_FALSE (d.supportsStandaloneOperation());
    EXPECT_EQ (d.getNumberOfAnalogueInputs(), 2);
    EXPECT_EQ (d.getNumberOfAnalogueOutputs(), 2);
    EXPECT_EQ (d.getNumberOfOpticalInputs(), 1);
    EXPECT_EQ (d.getNumberOfOpticalOutputs(), 0);
    EXPECT_EQ (d.getNumberOfAltTrims(), 0);
    EXPECT_TRUE (d.hasDimAttenuation());
    EXPECT_FALSE (d.hasHardwareLoopback());
    EXPECT_EQ (d.getLoopbackOutput(), 0);
    EXPECT_EQ (d.getLoopbackInput(), 0);
    EXPECT_TRUE (d.hasChannelFilters());
    EXPECT_TRUE (d.hasLinkControls());

    auto* keys = d.getFunctionKeysDefinition();
    // With no function keys, every key asked about has the default mode -1, including key 7, so
    // callers need not check the range first. That a mode is available does not depend on there
    // being a key to hold it.
    EXPECT_EQ (keys->getNumFunctionKeys(), 0u);
    EXPECT_EQ (keys->getDefaultFunctionKeyMode (0), -1);
    EXPECT_EQ (keys->getDefaultFunctionKeyMode (7), -1);
    EXPECT_TRUE (keys->isFunctionKeyModeAvailable (3));
}

TEST (LyrelDefinition, Resources)
{
    using R = ProductDefinition::Resource;
    const auto& d = lyrel();

    EXPECT_EQ (d.getResource (R::DisplayName).asText(), "Lyrel");
    // Five letters and the terminator make 6, so code that needs the text length has to subtract
    // one from the size.
    EXPECT_EQ (d.getResource (R::DisplayName).size, 6u) << "text resources count their NUL";
    EXPECT_EQ (d.getResource (R::MixerMenuText).asText(), "Show Mixer");
    // Ids without a resource, whether in a gap like 3 or far outside like 42, give an entry with
    // null data and size 0 instead of failing.
    EXPECT_EQ (d.getResource ((R::Id) 3).data, nullptr);
    EXPECT_EQ (d.getResource ((R::Id) 3).size, 0u);
    EXPECT_EQ (d.getResource ((R::Id) 42).data, nullptr);

    const struct { R::Id id; int size; } images[] = { { R::Icon, 512 }, { R::TrayIcon, 32 } };
    for (const auto& i : images)
    {
        const auto& r = d.getResource (i.id);
        ASSERT_NE (r.data, nullptr);
        // The image format is recognised from the data itself, so this also fails when the bytes
        // are cut off or are not an image JUCE can read.
        auto image = juce::ImageFileFormat::loadFrom (r.data, r.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), i.size);
        EXPECT_EQ (image.getHeight(), i.size);
    }

    const auto& logo = d.getResource (R::Logo);
    ASSERT_NE (logo.data, nullptr);
    // The logo is used as text below, so its last counted byte has to be the terminator.
    EXPECT_EQ (static_cast<const char*> (logo.data)[logo.size - 1], '\0');
    auto svg = juce::parseXML (logo.asText());
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getIntAttribute ("width"), 476);
    EXPECT_EQ (svg->getIntAttribute ("height"), 217);
    // Well-formed XML need not be a usable drawing, so the logo is also turned into a Drawable.
    EXPECT_NE (juce::Drawable::createFromSVG (*svg), nullptr);
}

TEST (LyrelDefinition, ChannelLayoutMatchesTheTable)
{
    // The position of a row is the channel number used across the mixer, while index counts within
    // one type: Digi 1 is channel 3 with index 0. Rows 0 to 14 are inputs and rows 15 to 18 are
    // outputs. Both halves of a pair carry the same stereo name.
    const struct
    {
        int isOutput;
        ChannelType type;
        uint32_t index;
        const char* name;
        const char* stereoName;
        bool linkable;
    } table[] = {
        { 0, ChannelType::Analogue, 0, "Mic 1/DI", "Mic 1+2", true },   { 0, ChannelType::Analogue, 1, "Mic 2", "Mic 1+2", true },
        { 0, ChannelType::Analogue, 2, "No Tessel", "No Tessel", false }, { 0, ChannelType::Digital, 0, "Digi 1", "Digi 1+2", true },
        { 0, ChannelType::Digital, 1, "Digi 2", "Digi 1+2", true },     { 0, ChannelType::Digital, 2, "Digi 3", "Digi 3+4", true },
        { 0, ChannelType::Digital, 3, "Digi 4", "Digi 3+4", true },     { 0, ChannelType::Digital, 4, "Digi 5", "Digi 5+6", true },
        { 0, ChannelType::Digital, 5, "Digi 6", "Digi 5+6", true },     { 0, ChannelType::Digital, 6, "Digi 7", "Digi 7+8", true },
        { 0, ChannelType::Digital, 7, "Digi 8", "Digi 7+8", true },     { 0, ChannelType::Daw, 0, "DAW 1", "DAW 1+2", true },
        { 0, ChannelType::Daw, 1, "DAW 2", "DAW 1+2", true },           { 0, ChannelType::Daw, 2, "DAW 3", "DAW 3+4", true },
        { 0, ChannelType::Daw, 3, "DAW 4", "DAW 3+4", true },           { 1, ChannelType::Master, 0, "MASTER L", "MASTER MIX", false },
        { 1, ChannelType::Master, 1, "MASTER R", "MASTER MIX", false }, { 1, ChannelType::Cue, 0, "CUE L", "CUE", false },
        { 1, ChannelType::Cue, 1, "CUE R", "CUE", false },
    };

    auto* layout = lyrel().getChannelLayoutDefinition();
    ASSERT_EQ (layout->getChannelDefinitions().size(), std::size (table));
    for (unsigned int i = 0; i < std::size (table); ++i)
    {
        const auto& t = table[i];
        // The final false is the expected gain boost flag, which no channel of this product sets.
        expectChannel (layout->getChannelDefinition (i), t.isOutput, t.type, t.index, t.name, t.stereoName, t.linkable, false);
    }
    // The table has 19 rows, so 19 is the first number past the end. 0xFFFFFFFF is what -1 becomes
    // as an unsigned number; both must throw rather than read outside the table.
    EXPECT_THROW (layout->getChannelDefinition (19), std::out_of_range);
    EXPECT_THROW (layout->getChannelDefinition (0xFFFFFFFF), std::out_of_range);
}

TEST (LyrelDefinition, RoutingTablesAndSourceNumbers)
{
    auto* routing = lyrel().getRoutingDefinition();

    const auto& defs = routing->getRoutingDefinitions();
    // Fatal, because the loop below uses the size of this table to index the three expected
    // entries.
    ASSERT_EQ (defs.size(), 3u);
    const struct { const char* name; RoutingSource source; bool split; } entries[] = {
        { "MAIN MIX", src (RoutingSourceType::MainMix, 0), false },
        { "CUE MIX", src (RoutingSourceType::CueMix, 0), true },
        { "DAW THRU", src (RoutingSourceType::Daw, 0), true },
    };
    for (size_t i = 0; i < defs.size(); ++i)
    {
        EXPECT_EQ (defs[i].name, entries[i].name);
        EXPECT_EQ (defs[i].source, entries[i].source);
        EXPECT_EQ (defs[i].availableWhenSplit, entries[i].split);
        // Looking up an entry by its source must return the very element of the table, so the
        // addresses are compared.
        EXPECT_EQ (&routing->getRoutingDefinition (entries[i].source), &defs[i]);
    }

    // Lookup needs both type and index to match. MainMix with index 1 is not in the table, so the
    // placeholder comes back, recognisable by its type of -1.
    const auto& invalid = routing->getRoutingDefinition (src (RoutingSourceType::MainMix, 1));
    EXPECT_EQ (invalid.name, "INVALID");
    EXPECT_EQ ((int) invalid.source.type, -1);
    EXPECT_EQ (invalid.source.index, 0);
    EXPECT_FALSE (invalid.availableWhenSplit);

    // Outputs alternate between the left and right side of the main mix: 0 and 2 get index 0, 1
    // and 3 get index 1.
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ (routing->getDefaultRoutingForOutput (output), src (RoutingSourceType::MainMix, output % 2));
    // Outputs beyond the table get no routing instead of reading past it.
    EXPECT_EQ (routing->getDefaultRoutingForOutput (4), src (RoutingSourceType::None, 0));
    EXPECT_EQ (routing->getDefaultRoutingForOutput (-1), src (RoutingSourceType::None, 0));

    // Position is the channel number, value the mixer input. The eleven hardware channels 0 to 10
    // take inputs 4 to 14, and the four DAW channels 11 to 14 take inputs 0 to 3. Both mix nodes
    // share this map.
    const unsigned int mixMap[] = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3 };
    for (unsigned int channel = 0; channel < 15; ++channel)
        for (unsigned int node : { 0u, 1u })
            EXPECT_EQ (routing->getDefaultInputForMixNode (channel, node), mixMap[channel]);
    // Channel 15 is the first output channel in the layout, so it has no mixer input and gets the
    // marker value.
    EXPECT_EQ (routing->getDefaultInputForMixNode (15, 0), ProductRoutingDefinition::noMixerInput);

    EXPECT_EQ (routing->getOutputChannelType (0), ZoTypes::OutputChannelType::Speaker);
    EXPECT_EQ (routing->getOutputChannelType (1), ZoTypes::OutputChannelType::Speaker);
    EXPECT_EQ (routing->getOutputChannelType (2), ZoTypes::OutputChannelType::Headphone);
    EXPECT_EQ (routing->getOutputChannelType (3), ZoTypes::OutputChannelType::Headphone);

    // Source numbers depend on source, output and split. The cue mix gives 17 and 18 for outputs 2
    // and 3, but 20 for both when split. The main mix gives 21 and 22 on the speaker outputs and
    // 25 and 26 on the headphone outputs. DAW rows give the output number whatever the source
    // index: index 3 on output 1 is 1. The Input row and the unknown type 9 also land on 25 or 26,
    // depending on the output.
    const struct { RoutingSource source; int output; bool split; int expected; } numbers[] = {
        { src (RoutingSourceType::CueMix, 0), 2, false, 17 }, { src (RoutingSourceType::CueMix, 0), 3, false, 18 },
        { src (RoutingSourceType::CueMix, 0), 2, true, 20 },  { src (RoutingSourceType::CueMix, 0), 3, true, 20 },
        { src (RoutingSourceType::MainMix, 0), 0, false, 21 }, { src (RoutingSourceType::MainMix, 0), 1, false, 22 },
        { src (RoutingSourceType::MainMix, 0), 2, false, 25 }, { src (RoutingSourceType::MainMix, 0), 3, false, 26 },
        { src (RoutingSourceType::AltSpeakers, 0), 0, false, 25 }, { src (RoutingSourceType::Daw, 3), 1, false, 1 },
        { src (RoutingSourceType::Daw, 0), 3, true, 3 },       { src (RoutingSourceType::None, 0), 2, false, -1 },
        { src (RoutingSourceType::Input, 1), 1, false, 26 },   { src ((RoutingSourceType) 9, 0), 0, false, 25 },
    };
    for (const auto& n : numbers)
        EXPECT_EQ (routing->getOutputSourceIndex (n.source, n.output, n.split), n.expected)
            << (int) n.source.type << " output " << n.output << " split " << n.split;
    // As a single byte, the -1 for no source becomes 0xFF.
    EXPECT_EQ ((uint8_t) routing->getOutputSourceIndex (src (RoutingSourceType::None, 0), 0, false), 0xFF);
}

TEST (LyrelDefinition, BuildGivesTheLyrelFactoryWithoutClassicSections)
{
    // The sections of the classic interface come back as nullptr, in line with the definition not
    // supporting that style, so callers must check before using them. The settings serialiser, the
    // deserialiser and the defaults do exist.
    auto factory = lyrel().build (nullptr);
    ASSERT_NE (dynamic_cast<lyrelFactory*> (factory.get()), nullptr);
    EXPECT_EQ (factory->buildMasterSection(), nullptr);
    EXPECT_EQ (factory->buildSystemPanel(), nullptr);
    EXPECT_EQ (factory->buildMonoChannelStrip (nullptr), nullptr);
    EXPECT_EQ (factory->buildTalkbackChannelStrip (nullptr), nullptr);
    EXPECT_EQ (factory->buildStereoChannelStrip (nullptr, nullptr), nullptr);
    EXPECT_NE (factory->buildSettingsSerialiser(), nullptr);
    EXPECT_NE (factory->buildSettingsDeserialiser(), nullptr);
    EXPECT_NE (factory->buildDefaults(), nullptr);
}

TEST (BaseDefinition, BaseResources)
{
    // Deriving from the Lyrel definition supplies the other overrides, while the qualified call
    // skips the Lyrel's own getResource and reaches the one in ProductDefinition.
    struct Minimal : lyrelProductDefinition
    {
        const Resource& getResource (Resource::Id id) const override { return ProductDefinition::getResource (id); }
    } base;
    using R = ProductDefinition::Resource;
    EXPECT_EQ (base.getResource (R::DisplayName).asText(), "Zo");
    EXPECT_EQ (base.getResource (R::MixerMenuText).asText(), "Show Mixer");
    // The base has texts and a logo but no icon, so a product that keeps these resources answers
    // with null data here.
    EXPECT_EQ (base.getResource (R::Icon).data, nullptr);
    auto svg = juce::parseXML (base.getResource (R::Logo).asText());
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getIntAttribute ("width"), 238);
    EXPECT_EQ (svg->getIntAttribute ("height"), 190);
    // Repeated calls must return the same object, since callers receive a reference and not a
    // copy.
    EXPECT_EQ (&base.getResource (R::Logo), &base.getResource (R::Logo));
}
