/*
 * Checks the models that drive the interface's extension units by comparing their state with the
 * USB requests that the simulated interface records. A test looks a unit up by ID or builds one
 * from descriptor bytes, puts a model on it, changes or polls the model, and then reads the
 * request log or the model's getters. Where a test clears the log first, only what follows the
 * clearing is counted. Polling is either triggered by calling timerCallback directly or observed
 * by running the message loop.
 */
#include "LyrelSimFixture.h"
#include "ScopedEnvironment.h"

#include <mixer/ExtensionUnitModels.h>
#include <mixer/LyrelProductDefinition.h>
#include <uaclib/Diagnostics.h>

using namespace mixertest;
using I = SimulatedInterface;
using ZoTypes::RoutingSource;
using ZoTypes::RoutingSourceType;

namespace
{
struct RoutingCounter : RoutingModel::Listener
{
    void routingChanged (RoutingModel*) override { ++calls; }
    int calls = 0;
};

class ExtensionUnitModelsTest : public LyrelSimTest
{
protected:
    /** (channel, byte) of every routing request sent since the log was cleared. */
    std::vector<std::pair<int, int>> routingRequests() const
    {
        // The high byte of wIndex selects the unit and the high byte of wValue the control, so
        // wValue 0x0602 with the data byte 20 becomes the pair (2, 20). Sending order is kept,
        // because the tests compare whole sequences.
        std::vector<std::pair<int, int>> out;
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == I::routingUnitId && (r.wValue >> 8) == 0x06 && r.data.size() == 1)
                out.push_back ({ r.wValue & 0xff, r.data[0] });
        return out;
    }

    // Held by the fixture so that it outlives the models, which are locals of the test bodies.
    lyrelProductDefinition definition;
};

TEST_F (ExtensionUnitModelsTest, FindsUnitsByIdAndExtensionCode)
{
    EXPECT_NE (ExtensionUnitIds::find (*audio, ExtensionUnitIds::routingMatrix), nullptr);
    EXPECT_EQ (ExtensionUnitIds::find (*audio, I::monitorUnitId), nullptr) << "extension code 1 is not ours";
    for (const int id : { ExtensionUnitIds::blendMixer, ExtensionUnitIds::inputControl, ExtensionUnitIds::outputControl })
    {
        auto* unit = ExtensionUnitIds::find (*audio, id);
        ASSERT_NE (unit, nullptr) << id;
        EXPECT_EQ (unit->getUnitId(), id);
    }
    EXPECT_EQ (ExtensionUnitIds::find (*audio, I::mixerUnitId), nullptr) << "a mixer unit is no extension unit";
}

TEST_F (ExtensionUnitModelsTest, StartUpSendsTheDefaultRoutingOfEveryPair)
{
    // The log is not cleared here, and no setSource follows: creating the models must itself send
    // the four requests, two for each pair.
    juce::OwnedArray<RoutingModel> models;
    RoutingModel::createForUnit (ExtensionUnitIds::find (*audio, ExtensionUnitIds::routingMatrix),
                                 *definition.getRoutingDefinition(), models);
    ASSERT_EQ (models.size(), 2);
    EXPECT_EQ (models[1]->leftOutput, 2);
    EXPECT_EQ (models[1]->rightOutput, 3);
    EXPECT_EQ (models[0]->mode, RoutingModel::Stereo);
    // Main mix to the speakers (21, 22) and to the headphones (25, 26).
    EXPECT_EQ (routingRequests(), (std::vector<std::pair<int, int>> { { 0, 21 }, { 1, 22 }, { 2, 25 }, { 3, 26 } }));
}

TEST_F (ExtensionUnitModelsTest, MonoAndStereoRoutingUseTheSplitFlag)
{
    juce::OwnedArray<RoutingModel> models;
    RoutingModel::createForUnit (ExtensionUnitIds::find (*audio, ExtensionUnitIds::routingMatrix),
                                 *definition.getRoutingDefinition(), models);
    auto* pair = models[1];
    RoutingCounter first, second;
    pair->addListener (&first);
    EXPECT_EQ (first.calls, 1);
    pair->addListener (&second);
    EXPECT_EQ (first.calls, 2) << "registering a listener tells every listener";
    EXPECT_EQ (second.calls, 1);

    const RoutingSource cue0 { RoutingSourceType::CueMix, 0 }, cue1 { RoutingSourceType::CueMix, 1 };
    lyrel->clearRequestLog();
    // Two sources select mono, where cue mixes 0 and 1 go out as 20 and 21. One source selects
    // stereo, where cue mix 0 goes out as 17 and 18. Each call also notifies once, which takes the
    // counts from 2 and 1 to 4 and 3.
    pair->setSource (cue0, cue1);
    EXPECT_EQ (pair->mode, RoutingModel::Mono);
    EXPECT_EQ (pair->rightSource, cue1);
    pair->setSource (cue0);
    EXPECT_EQ (pair->mode, RoutingModel::Stereo);
    EXPECT_EQ (pair->rightSource, cue0);
    EXPECT_EQ (routingRequests(), (std::vector<std::pair<int, int>> { { 2, 20 }, { 3, 21 }, { 2, 17 }, { 3, 18 } }));
    EXPECT_EQ (first.calls, 4);
    EXPECT_EQ (second.calls, 3);
    // The counters are destroyed before the models, so they are unregistered first and the pair
    // keeps no pointer to a dead listener.
    pair->removeListener (&first);
    pair->removeListener (&second);
}

TEST_F (ExtensionUnitModelsTest, BlendMixerKeepsTheLastPolledValues)
{
    // A blend unit answering through an entity the simulated interface knows.
    const std::vector<uint8_t> bytes { 13, 0x24, 0x09, I::routingUnitId, 0, 0, 1, I::mixFeatureUnitId, 2, 0, 0, 0, 0 };
    UacLib::UacExtensionUnit unit (bytes.data(), (unsigned int) bytes.size(), audio->device, audio.get());
    BlendMixerModel blend (definition, &unit);

    blend.timerCallback();
    EXPECT_EQ (blend.getDawBlend(), 0) << "no reply reads as 0";
    // Replies are little-endian signed 32-bit values: 0x0000012C is 300, and four 0xFF bytes are
    // -1.
    lyrel->setControl (I::routingUnitId, 0x00, 0, { 0x2C, 0x01, 0, 0 });
    lyrel->setControl (I::routingUnitId, 0x01, 0, { 0xFF, 0xFF, 0xFF, 0xFF });
    blend.timerCallback();
    EXPECT_EQ (blend.getDawBlend(), 300);
    EXPECT_EQ (blend.getMonitorPan(), -1);

    InputControlModel input (&unit);
    EXPECT_EQ (input.numChannels, 2);
    EXPECT_TRUE (input.values.isEmpty());
}

TEST_F (ExtensionUnitModelsTest, TheBlendUnitIsPolledOnlyWhileItsTraceLinesAreWritten)
{
    const std::vector<uint8_t> bytes { 13, 0x24, 0x09, I::routingUnitId, 0, 0, 1, I::mixFeatureUnitId, 2, 0, 0, 0, 0 };
    UacLib::UacExtensionUnit unit (bytes.data(), (unsigned int) bytes.size(), audio->device, audio.get());

    struct Mark final : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            stopTimer();
            fired = true;
        }
    };
    for (const bool debug : { false, true })
    {
        SCOPED_TRACE (debug ? "LYREL_DEBUG=1" : "no debug switch");
        // Declared before the model, so the variable stays in force from the model's construction
        // to its destruction.
        const ScopedEnvironment environment (UacLib::debugVariable, debug ? "1" : nullptr);
        lyrel->clearRequestLog();
        BlendMixerModel blend (definition, &unit);

        // A timer due after several of the model's periods closes the watch.
        Mark mark;
        mark.startTimer (450);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return mark.fired; }, 10000));

        int blendReads = 0;
        for (auto& r : lyrel->getRequestLog())
            blendReads += (r.bmRequestType == 0xA1 && (r.wIndex >> 8) == I::routingUnitId) ? 1 : 0;
        // Only the presence of reads is compared with the switch, since the number of polls within
        // the watch depends on timing.
        EXPECT_EQ (blendReads > 0, debug) << blendReads;
    }
}
} // namespace
