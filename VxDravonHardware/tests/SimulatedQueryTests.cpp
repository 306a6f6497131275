/*
 * Exchanges queries and commands with simulated units and compares the answers with the unit's own
 * memory. The fixture's connect() first fits the unit's parameter and setup counts to the model's
 * dictionaries and clears the report log. A test then either plants data in the unit and reads it
 * through a query, or sends a command and looks at the unit or reads the data back. Messages go
 * through the blocking send(), so results are there when it returns. Several tests repeat this for
 * different models and firmware, as these decide the protocol used.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/QueryMessages.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <testsupport/MessageLoop.h>

using namespace dravon;
using namespace dravon::protocol;

namespace
{
struct SimulatedQueries : dravontest::SimulatedUnitTest
{
    // Hides the base version and leaves the serial number empty. A failed ASSERT in here ends just
    // this function, not the test that called it.
    void connect (const std::string& model, int major, int minor)
    {
        SimulatedUnitTest::connect (model, {}, major, minor);
        ASSERT_NE (dravon, nullptr);
        ASSERT_NE (parameters(), nullptr);

        // The unit reports exactly the positions this model's dictionary knows.
        int highest = -1;
        for (const auto& entry : parameters()->getNamesWithIndices())
            highest = std::max (highest, entry.second);
        // Positions start at 0, so the count is the highest position plus one: 9 gives 10.
        // Starting the search at -1 makes an empty dictionary give 0 and keeps negative positions
        // from counting.
        unit->setParameterCount (highest + 1);
        int highestSetup = -1;
        for (const auto& entry : dravon->getHardwareDescription().setupDictionary->getNamesWithIndices())
            highestSetup = std::max (highestSetup, entry.second);
        unit->setSetupCount (highestSetup + 1);
        // Must come last, so that the first report a test sees in the log is one of its own.
        unit->clearWrittenReports();
    }

    // Goes through the device object, so it may be called only while a unit is connected.
    const ParameterDictionary* parameters() const { return dravon->getHardwareDescription().parameterDictionary; }

    // Values climb from base and wrap within 0 to 127: with base 40, entry 87 is 127 and entry 88
    // is 0.
    std::vector<std::uint8_t> ramp (int count, int base) const
    {
        std::vector<std::uint8_t> values ((size_t) count);
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = (std::uint8_t) ((i + base) & 0x7F);
        return values;
    }

};
} // namespace

TEST_F (SimulatedQueries, ParametersAreReadWithTheStrategyOfFamilyAndFirmware)
{
    // The request is the number expected in the first report, the instances the number of value
    // maps in the answer. On the lunet, firmware 4.23 changes the request from 10 to 107; the
    // orvel keeps 10 but answers with two maps.
    struct Case { const char* model; int major, minor; juce::uint8 request; size_t instances; };
    for (const auto& c : { Case { "lunet", 4, 22, 10, 1 }, Case { "lunet", 4, 23, 107, 1 }, Case { "orvel", 4, 30, 10, 2 } })
    {
        SCOPED_TRACE (juce::String (c.model) + " " + juce::String (c.major) + "." + juce::String (c.minor));
        // connect() opens the new device before it replaces the old one, so without this reset
        // both would be alive at the same time.
        dravon.reset();
        connect (c.model, c.major, c.minor);
        const int count = parameters()->getNameCount();
        dravonsim::MemoryUnit::Preset star;
        star.name = "STAR";
        // Different bases keep the two instances apart on the orvel; the single-instance cases
        // compare the first ramp alone. The values are looked up by position, so a dictionary
        // position must stay below 200.
        star.values = { ramp (200, 1), ramp (200, 40) };
        // Presets count from 0, so this index is one past the last numbered preset. The query
        // below names no preset, and its values are expected to come from here.
        unit->setPreset (unit->getPresetCount(), star);

        ParametersQuery query;
        dravon->send (&query, 5000);
        ASSERT_FALSE (query.isFailed()) << query.getErrorMessage();
        ASSERT_NE (query.getResult(), nullptr);
        ASSERT_EQ (query.getResult()->size(), c.instances);
        for (size_t instance = 0; instance < c.instances; ++instance)
        {
            const auto& map = (*query.getResult())[instance];
            EXPECT_EQ ((int) map.size(), count);
            for (const auto& [name, device] : parameters()->getNamesWithIndices())
            {
                // A negative position has no value on the unit, and as an unsigned index it would
                // reach far outside the ramp.
                if (device < 0)
                    continue;
                // The answer is keyed by symbolic parameter, not by position, hence the
                // translation. at() throws when the parameter is absent, which fails the test.
                EXPECT_EQ (map.at (*parameters()->symbolicOf (device)), star.values[instance][(size_t) device]) << name;
            }
        }
        ASSERT_FALSE (unit->getWrittenReports().empty());
        // The second byte of a report carries the request number, which shows the strategy that
        // was chosen.
        EXPECT_EQ (unit->getWrittenReports().front()[1], c.request);
    }
}

TEST_F (SimulatedQueries, APresetWithALongSpeakerPathComesBackWhole)
{
    connect ("lunet", 4, 23);
    dravonsim::MemoryUnit::Preset preset;
    preset.mode = 2;
    // The unit stores Latin-1, where E9 is one byte; the expected text below spells the same
    // letter as two UTF-8 bytes. A hex escape runs on over hex digits, so it ends here only
    // because T is not one.
    preset.name = "CLEAN \xE9TE";
    // 58 + 58 + 8 = 124 characters. The two runs of different letters would show a stretch that
    // was lost, repeated or swapped.
    preset.speakerNames[0] = std::string (58, 'a') + std::string (58, 'b') + "tail.wav";
    preset.speakerNames[1] = "short.wav";
    preset.values = { ramp (200, 3) };
    unit->setPreset (4, preset);

    PresetQuery query (4);
    dravon->send (&query, 5000);
    ASSERT_FALSE (query.isFailed()) << query.getErrorMessage();
    const auto* r = query.getResult();
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->presetMode, 2);
    EXPECT_EQ (r->name, juce::String (juce::CharPointer_UTF8 ("CLEAN \xc3\xa9TE")));
    EXPECT_EQ (r->speakerNames[0], juce::String (preset.speakerNames[0]));
    EXPECT_EQ (r->speakerNames[1], "short.wav");
    ASSERT_EQ (r->values.size(), 1u);
    // 200 values were planted, but the answer holds just as many as the dictionary has names.
    EXPECT_EQ ((int) r->values[0].size(), parameters()->getNameCount());
}

TEST_F (SimulatedQueries, SetupItemsWrittenAreReadBack)
{
    struct Case { const char* model; int major, minor; };
    for (const auto& c : { Case { "lunet", 4, 22 }, Case { "lunet", 4, 23 }, Case { "orvel", 4, 30 } })
    {
        SCOPED_TRACE (juce::String (c.model) + " " + juce::String (c.minor));
        dravon.reset();
        connect (c.model, c.major, c.minor);
        const auto& setups = *dravon->getHardwareDescription().setupDictionary;
        // Takes whichever item sits at position 2, so the dictionary of each model listed above
        // must have one there.
        const auto item = *setups.symbolicOf (2);

        SetSetupCommand set (item, 77);
        dravon->send (&set, 2000);
        ASSERT_FALSE (set.isFailed()) << set.getErrorMessage();

        SetupParametersQuery query;
        dravon->send (&query, 5000);
        ASSERT_FALSE (query.isFailed()) << query.getErrorMessage();
        ASSERT_NE (query.getResult(), nullptr);
        // The value comes from a new query, so it has made the way to the unit and back.
        EXPECT_EQ (query.getResult()->at (item), 77);
    }
}

TEST_F (SimulatedQueries, OrvelSetupShowsTheSelectedPresetAndCompareState)
{
    connect ("orvel", 4, 30);
    orvel::SelectPresetCommand select (12);
    dravon->send (&select, 2000);
    // The 3 is not what is read back: the unit keeps a comparing state, which the setup shows as
    // 1.
    orvel::SetCompareCommand compare (3);
    dravon->send (&compare, 2000);
    // The commands' own results are not looked at; the state of the unit shows that both arrived.
    EXPECT_EQ (unit->getSelectedPreset(), 12);
    EXPECT_TRUE (unit->isComparing());

    SetupParametersQuery query;
    dravon->send (&query, 5000);
    ASSERT_FALSE (query.isFailed()) << query.getErrorMessage();
    ASSERT_NE (query.getResult(), nullptr);
    EXPECT_EQ (query.getResult()->at (symbolic::SETUP_PRESET), 12);
    EXPECT_EQ (query.getResult()->at (symbolic::SETUP_COMPARE), 1);
}

namespace
{
// Builds a block of 96 header bytes, three bytes per sample and four closing bytes: 960 samples
// give 2980 bytes. The name starts at byte 2 and has to end before byte 96, where the pattern
// would overwrite it.
std::vector<juce::uint8> sealedImpulse (int samples, const std::string& name)
{
    std::vector<juce::uint8> block (100 + (size_t) samples * 3, 0);
    std::copy (name.begin(), name.end(), block.begin() + 2);
    for (size_t i = 96; i + 4 < block.size(); ++i)
        block[i] = (juce::uint8) (i * 31);
    // Comes last, because the checksums must match the finished name and samples.
    audio_checksum::seal (block);
    return block;
}
} // namespace

TEST_F (SimulatedQueries, AnImpulseResponseSentIsReadBackWhole)
{
    connect ("lunet", 4, 23);
    const auto block = sealedImpulse (960, "Hall");
    SendAudioDataCommand send (juce::MemoryBlock (block.data(), block.size()), 0, 1, 3, userIRFile);
    dravon->send (&send, 5000);
    ASSERT_FALSE (send.isFailed()) << send.getErrorMessage();
    // Bank 1 and slot 3 are the ones named in the send; checking the count first keeps at() below
    // from throwing.
    ASSERT_EQ (unit->getBank (1).count (3), 1u);
    EXPECT_EQ (unit->getBank (1).at (3), std::vector<std::uint8_t> (block.begin(), block.end()));

    UploadAudioDataCommand upload (1, 3);
    dravon->send (&upload, 5000);
    ASSERT_FALSE (upload.isFailed()) << upload.getErrorMessage();
    ASSERT_NE (upload.getResult(), nullptr);
    EXPECT_EQ (upload.getResult()->name, "Hall");
    EXPECT_EQ (upload.getResult()->samples.size(), 960u);

    struct Case { int flip, stopAfter; const char* error; };
    // Byte 700 lies among the samples and byte 4 in the name, so different checksums catch them. A
    // -1 leaves that fault out. The last case stops the upload partway; there any failure will do,
    // so no text is given.
    for (const auto& c : { Case { 700, -1, "Invalid data checksum" }, Case { 4, -1, "Invalid header checksum" }, Case { -1, 10, nullptr } })
    {
        unit->setUploadFault (c.flip, c.stopAfter);
        UploadAudioDataCommand damaged (1, 3);
        dravon->send (&damaged, 1000);
        EXPECT_TRUE (damaged.isFailed());
        if (c.error != nullptr)
        {
            EXPECT_EQ (damaged.getErrorMessage(), juce::String (c.error));
        }
    }

    // An empty slot: the unit answers with an error status, which ends the read.
    UploadAudioDataCommand empty (1, 99);
    // With a whole minute allowed, the text expected below shows that the unit's answer ended the
    // read, not the timeout.
    dravon->send (&empty, 60000);
    EXPECT_TRUE (empty.isFailed());
    EXPECT_EQ (empty.getErrorMessage(), "Fail to read audio data:1.0");

    // The two numbers return in the error text joined by a dot, here as 2.5.
    unit->setSendError (2, 5);
    SendAudioDataCommand refused (juce::MemoryBlock (block.data(), block.size()), 0, 1, 4, userIRFile);
    dravon->send (&refused, 5000);
    EXPECT_EQ (refused.getErrorMessage(), "Fail to send audio data:2.5");
    EXPECT_EQ (unit->getBank (1).count (4), 0u);
}

TEST_F (SimulatedQueries, AnOrvelTakesAStreamedImpulseResponse)
{
    connect ("orvel", 4, 30);
    // Unlike the lunet's block, this one is never sealed: it is a plain pattern from the first
    // byte on.
    std::vector<juce::uint8> block (95 + 600);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (juce::uint8) (i * 7);
    // Held by pointer so that the test can choose when it is destroyed, which has to be after the
    // device object.
    auto send = std::make_unique<SendAudioDataCommand> (juce::MemoryBlock (block.data(), block.size()), 0, 2, 1, orvelUserIRFile);
    dravon->send (send.get(), 5000);
    ASSERT_FALSE (send->isFailed()) << send->getErrorMessage();
    EXPECT_EQ (unit->getBank (2).at (1), std::vector<std::uint8_t> (block.begin(), block.end()));
    EXPECT_FALSE (dravon->getChannel()->isNonBlocking()) << "blocking reads again once the unit is done with the send";

    // The caller keeps the message past its unit: destroying it then touches nothing of the unit.
    dravon.reset();
    send.reset();
}
