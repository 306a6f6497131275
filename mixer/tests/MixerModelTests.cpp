/*
 * Drives a MixerModel against a simulated interface and checks the model from both ends. Tests
 * call setters or a timer callback, then compare the requests in the simulator's log, the values
 * its controls hold, and what the model reports through getters and listeners. The fixture builds
 * a new mixer per test and empties the log after construction, so counts start from zero. The log
 * keeps growing during a test, so a count or a "last value" is meaningful only relative to the
 * latest clearRequestLog().
 */
#include "LyrelSimFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>

using namespace mixertest;
using I = SimulatedInterface;

namespace
{
constexpr int daw1 = 11; // DAW 1 in the Lyrel layout
// Levels travel as signed 16-bit numbers in steps of 1/256 dB. 0x8000 is -32768, and -32768 / 256
// = -128 dB, the bottom of the range.
constexpr uint16_t silence = 0x8000;

// The two overloads fill separate vectors, so a name reported for a particular mode lands in
// indexed and doesn't disturb the counts taken from events. Recorders are locals of a test while
// the mixer lives until TearDown, so they have to be removed from the model before the test
// returns.
struct InputRecorder : InputChannelModel::Listener
{
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters p, const juce::var& v) override
    {
        events.push_back ({ (int) p, v });
    }
    void parameterChanged (InputChannelModel*, InputChannelModel::Parameters p, int mode, const juce::var& v) override
    {
        indexed.push_back ({ (int) p, mode, v.toString() });
    }
    std::vector<std::pair<int, juce::var>> events;
    std::vector<std::tuple<int, int, juce::String>> indexed;
};

// Values are stored as double rather than juce::var so that a whole event list can be compared
// with a literal vector.
struct NodeRecorder : MixerNode::Listener
{
    void parameterChanged (MixerNode*, MixerNode::Parameters p, const juce::var& v) override { events.push_back ({ (int) p, (double) v }); }
    std::vector<std::pair<int, double>> events;
};

struct OutputRecorder : MixerOutputChannelModel::Listener
{
    void parameterChanged (MixerOutputChannelModel*, MixerOutputChannelModel::Parameter p, const juce::var& v) override
    {
        events.push_back ({ (int) p, v });
    }
    std::vector<std::pair<int, juce::var>> events;
};

class MixerModelTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because audio and lyrel, used just below, come from it.
        LyrelSimTest::SetUp();
        mixer = std::make_unique<MixerModel> (nullptr, *audio, definition);
        // Discards whatever building the model sent, so a test that expects no requests can check
        // for an empty log.
        lyrel->clearRequestLog();
    }

    void TearDown() override
    {
        // The model was built on audio from the base fixture, so it is destroyed before the base
        // tears down.
        mixer.reset();
        LyrelSimTest::TearDown();
    }

    /** The value most recently sent to a mixer control of the mixer unit; -1 when never sent. */
    int lastMixerValue (int control) const
    {
        // Later matches overwrite earlier ones, so the scan ends with the newest. The high byte of
        // wIndex is the unit and the low byte of wValue the mixer control: 0x012C is control 44.
        // Values stay unsigned, so silence comes back as 32768 and can't be confused with -1.
        int value = -1;
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == I::mixerUnitId && (r.wValue >> 8) == 0x01 && (r.wValue & 0xff) == control)
                value = le16 (r);
        return value;
    }

    /** The value the interface now holds in a mixer control; -1 when never set. */
    int heldValue (int control) const
    {
        // Asks the simulator for its state instead of searching the log, so the answer survives
        // clearRequestLog(). The bytes are little-endian: { 0x00, 0xFA } gives 0xFA00.
        const auto v = lyrel->getControl (I::mixerUnitId, 0x01, (uint8_t) control);
        return v.size() >= 2 ? (int) (v[0] | (v[1] << 8)) : -1;
    }

    // Declared before mixer, so it is constructed earlier and destroyed later than the model that
    // receives it.
    lyrelProductDefinition definition;
    std::unique_ptr<MixerModel> mixer;
};

TEST_F (MixerModelTest, BuildsLyrelInputsOutputsAndModes)
{
    // An assertion rather than an expectation, because the channel lookups below rely on these
    // indices existing.
    ASSERT_EQ (mixer->getNumInputChannels(), 15);
    EXPECT_EQ (mixer->getNumMixNodes(), 2);
    ASSERT_NE (mixer->getInputFeatureUnit(), nullptr);
    EXPECT_EQ (mixer->getInputFeatureUnit()->getUnitId(), I::inputFeatureUnitId);

    // Samples the layout across its kinds of channel. The left half of a stereo pair carries the
    // name of the pair, "DAW 1+2", while the right half keeps its own, "DAW 2".
    const struct { int channel; const char* name; int mode; } inputs[] = {
        { 0, "Mic 1/DI", InputChannelModel::Mono },       { 2, "No Tessel", InputChannelModel::Mono },
        { 3, "Digi 1", InputChannelModel::Mono },         { 11, "DAW 1+2", InputChannelModel::StereoLeft },
        { 12, "DAW 2", InputChannelModel::StereoRight },  { 14, "DAW 4", InputChannelModel::StereoRight },
    };
    for (auto& c : inputs)
    {
        auto* in = mixer->getInputChannel (c.channel);
        EXPECT_EQ (in->getChannel(), c.channel);
        EXPECT_EQ (in->getName(), c.name);
        EXPECT_EQ (in->getMode(), c.mode) << c.name;
        ASSERT_EQ (in->getNumMixNodes(), 2);
        EXPECT_EQ (in->getMixNode (0)->getVolumeDB(), -128.0);
    }
    // A stereo pair starts panned apart, the left channel at 0.0 and the right one at 1.0.
    EXPECT_EQ (mixer->getInputChannel (daw1)->getMixNode (1)->getPan(), 0.0);
    EXPECT_EQ (mixer->getInputChannel (daw1 + 1)->getMixNode (1)->getPan(), 1.0);

    ASSERT_EQ (mixer->getNumOutputChannels(), 4);
    // Two neighbouring outputs form one stereo mix and share its name; the index tells the sides
    // apart.
    const char* outNames[] = { "MASTER MIX", "MASTER MIX", "CUE", "CUE" };
    for (int i = 0; i < 4; ++i)
    {
        auto* out = mixer->getOutputChannel (i);
        EXPECT_EQ (out->getName(), outNames[i]);
        EXPECT_EQ (out->getOutputIndex(), i);
        EXPECT_EQ (out->getUnitOutput(), i);
        EXPECT_EQ (out->getVolume(), 0.0);
    }
}

TEST_F (MixerModelTest, NodeLevelAndPanSendThePanLawValues)
{
    // Each side gets the level plus its pan gain, limited at the bottom to -128 dB. Centre gives 0
    // - 6 = -6 dB, and -6 * 256 = -1536 = 0xFA00. At -128 dB and centre the sum would be -134, so
    // silence is sent. In the last row 0x8600 is -31232, which is -122 dB.
    const struct { double pan; double volume; uint16_t left; uint16_t right; } cases[] = {
        { 0.5, 0.0, 0xFA00, 0xFA00 },  // -6 dB each side
        { 0.0, 0.0, 0x0000, silence }, // hard left
        { 1.0, 0.0, silence, 0x0000 },
        { 0.5, -128.0, silence, silence },
        { 0.0, 6.0, 0x0600, 0x8600 }, // the silent side still takes the level: -128 + 6
    };
    auto* node = mixer->getInputChannel (daw1)->getMixNode (0);
    for (auto& c : cases)
    {
        node->setPan (c.pan);
        // Cleared after setPan so that the two requests counted below belong to setVolumeDB alone,
        // one for the left and one for the right side.
        lyrel->clearRequestLog();
        node->setVolumeDB (c.volume);
        const auto sent = setRequests();
        ASSERT_EQ (sent.size(), 2u);
        // Node 0 of input 11 on a 4-output mixer: controls 4 * 11 + 0 and + 1.
        EXPECT_EQ (sent[0].wValue, 0x0100 | 44);
        EXPECT_EQ (sent[1].wValue, 0x0100 | 45);
        EXPECT_EQ (sent[0].wIndex, I::mixerUnitId << 8);
        EXPECT_EQ (le16 (sent[0]), c.left) << "pan " << c.pan << " volume " << c.volume;
        EXPECT_EQ (le16 (sent[1]), c.right) << "pan " << c.pan << " volume " << c.volume;
    }

    // The cue node of input 11 addresses the mixer's outputs 2 and 3.
    mixer->getInputChannel (daw1)->getMixNode (1)->setPan (0.5);
    lyrel->clearRequestLog();
    mixer->getInputChannel (daw1)->getMixNode (1)->setVolumeDB (0.0);
    EXPECT_EQ (lastMixerValue (46), 0xFA00);
    EXPECT_EQ (lastMixerValue (47), 0xFA00);
}

TEST_F (MixerModelTest, VolumesAreClampedAndEveryCallSends)
{
    auto* node = mixer->getInputChannel (0)->getMixNode (0);
    NodeRecorder rec;
    node->addListener (&rec);
    ASSERT_EQ (rec.events.size(), 2u) << "registration reports volume and pan";
    // Drops the reports made on registration, leaving the list to the setter calls that follow.
    rec.events.clear();

    // 10.0 is limited to 6.0 before it is stored and reported, so the second call sets the value
    // already held. Both still notify, and with two sides per call they make four requests.
    node->setVolumeDB (10.0);
    node->setVolumeDB (6.0);
    EXPECT_EQ (node->getVolumeDB(), 6.0);
    EXPECT_EQ (rec.events, (std::vector<std::pair<int, double>> { { 0, 6.0 }, { 0, 6.0 } }));
    EXPECT_EQ (setRequests().size(), 4u) << "an unchanged value is sent again";
    node->setVolumeDB (-500.0);
    EXPECT_EQ (node->getVolumeDB(), -128.0);
    node->setPan (3.0);
    EXPECT_EQ (node->getPan(), 1.0);
    node->removeListener (&rec);

    auto* out = mixer->getOutputChannel (1);
    lyrel->clearRequestLog();
    // Outputs stop at 0 dB, whereas the input nodes above go up to +6. This clamped call also
    // sends a request, which is why the -10.5 dB one is sent[1].
    out->setVolume (3.0);
    EXPECT_EQ (out->getVolume(), 0.0);
    out->setVolume (-10.5);
    const auto sent = setRequests();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[1].wIndex, I::mixFeatureUnitId << 8);
    EXPECT_EQ (sent[1].wValue, 0x0200 | 2) << "volume control, channel unitOutput + 1";
    // -10.5 * 256 = -2688, or 0xF580 on the wire. The step through int16_t matters: converting a
    // negative double straight to an unsigned type is undefined.
    EXPECT_EQ (le16 (sent[1]), (uint16_t) (int16_t) (-10.5 * 256));
}

TEST_F (MixerModelTest, SoloAndCutMuteOnlyTheMainMix)
{
    // Centres both nodes of two channels at 0 dB, so an audible channel reads 0xFA00 on the left
    // control and a muted one reads silence.
    for (int c : { 0, 1 })
        for (int k : { 0, 1 })
        {
            mixer->getInputChannel (c)->getMixNode (k)->setPan (0.5);
            mixer->getInputChannel (c)->getMixNode (k)->setVolumeDB (0.0);
        }
    // Channel c's node k sends to controls 4c + 2k and 4c + 2k + 1.
    auto mainOf = [this] (int c) { return heldValue (4 * c); };
    auto cueOf = [this] (int c) { return heldValue (4 * c + 2); };

    // The rows run in order on one mixer, each starting from the state the previous row left, so
    // they can't be reordered or removed singly. Cut wins over solo: in "solo cut 0" channel 0 is
    // silent because it is cut and channel 1 because it isn't soloed. Lifting the cut then brings
    // back channel 0 alone.
    const struct { const char* step; std::function<void (MixerModel&)> act; int main0, main1; bool global; } table[] = {
        { "solo 0", [] (MixerModel& m) { m.getInputChannel (0)->setSolo (true, false); }, 0xFA00, silence, true },
        { "solo 1 too", [] (MixerModel& m) { m.getInputChannel (1)->setSolo (true, false); }, 0xFA00, 0xFA00, true },
        { "solo 1 exclusive again", [] (MixerModel& m) { m.getInputChannel (1)->setSolo (false, false);
                                                          // Channel 1 is still soloed from the row before, so
                                                          // it is released first to make the exclusive solo a
                                                          // real change. The second argument, true, takes the
                                                          // solo away from channel 0.
                                                          m.getInputChannel (1)->setSolo (true, true); }, silence, 0xFA00, true },
        { "clear last solo", [] (MixerModel& m) { m.getInputChannel (1)->setSolo (false, false); }, 0xFA00, 0xFA00, false },
        { "cut 0", [] (MixerModel& m) { m.getInputChannel (0)->setCut (true); }, silence, 0xFA00, false },
        { "solo cut 0", [] (MixerModel& m) { m.getInputChannel (0)->setSolo (true, false); }, silence, silence, true },
        { "uncut 0", [] (MixerModel& m) { m.getInputChannel (0)->setCut (false); }, 0xFA00, silence, true },
    };
    for (auto& row : table)
    {
        row.act (*mixer);
        // Reads the held value rather than the log, since the log is emptied further down in each
        // pass and need not contain a channel the step left alone.
        EXPECT_EQ (mainOf (0), row.main0) << row.step;
        EXPECT_EQ (mainOf (1), row.main1) << row.step;
        EXPECT_EQ (mixer->getGlobalSolo(), row.global) << row.step;
        // Channel 5 is never soloed here, so this checks that the global state also reaches
        // channels that took no part.
        EXPECT_EQ (mixer->getInputChannel (5)->isGlobalSoloActive(), row.global) << row.step;
        EXPECT_EQ (cueOf (0), 0xFA00) << row.step;
        EXPECT_EQ (cueOf (1), 0xFA00) << row.step;

        // Cue mixes keep sending their values whatever solo and cut do.
        lyrel->clearRequestLog();
        // The held cue value could simply be left over from the setup. Setting the level again
        // after clearing the log shows that a soloed-out or cut channel still sends its real cue
        // level, on controls 4 * 0 + 2 and 4 * 1 + 2.
        mixer->getInputChannel (0)->getMixNode (1)->setVolumeDB (0.0);
        mixer->getInputChannel (1)->getMixNode (1)->setVolumeDB (0.0);
        EXPECT_EQ (lastMixerValue (2), 0xFA00) << row.step;
        EXPECT_EQ (lastMixerValue (6), 0xFA00) << row.step;
    }
}

TEST_F (MixerModelTest, SoloAndCutNotifyOnlyOnChange)
{
    InputRecorder rec;
    auto* in = mixer->getInputChannel (0);
    in->addListener (&rec);
    // Name, Solo, Cut, Mode, then Polarity (the Lyrel's input unit has a phase inverter, no input gain).
    ASSERT_EQ (rec.events.size(), 5u);
    EXPECT_EQ (rec.events[0].first, (int) InputChannelModel::Parameters::Name);
    EXPECT_EQ (rec.events[3].first, (int) InputChannelModel::Parameters::Mode);
    EXPECT_EQ (rec.events[4].first, (int) InputChannelModel::Parameters::Polarity);
    rec.events.clear();

    // Both calls repeat the state the channel already has, so neither an event nor a request may
    // result, even with the exclusive flag set. This differs from node volumes, which are sent
    // again when unchanged.
    in->setCut (false);
    in->setSolo (false, true);
    EXPECT_TRUE (rec.events.empty());
    EXPECT_TRUE (setRequests().empty());
    in->setCut (true);
    ASSERT_EQ (rec.events.size(), 1u);
    EXPECT_EQ (rec.events[0].first, (int) InputChannelModel::Parameters::Cut);
    in->removeListener (&rec);

    InputRecorder digital;
    mixer->getInputChannel (3)->addListener (&digital);
    EXPECT_EQ (digital.events.size(), 4u) << "no polarity report for a channel the input unit does not carry";
    mixer->getInputChannel (3)->removeListener (&digital);
}

TEST_F (MixerModelTest, ModeChangesNeedALinkableChannel)
{
    InputRecorder rec;
    auto* notLinkable = mixer->getInputChannel (2);
    notLinkable->addListener (&rec);
    rec.events.clear();
    // A refused mode must leave no trace: no event on either listener overload and no pan or level
    // sent. The values 4 and -1 are refused in the same way as the stereo modes.
    for (int mode : { (int) InputChannelModel::StereoLeft, (int) InputChannelModel::StereoRight, 4, -1 })
        notLinkable->setMode (mode);
    EXPECT_TRUE (rec.events.empty());
    EXPECT_TRUE (rec.indexed.empty());
    EXPECT_TRUE (setRequests().empty());
    notLinkable->removeListener (&rec);

    auto* mic = mixer->getInputChannel (0);
    mic->addListener (&rec);
    rec.events.clear();
    // Choosing the right side of a pair moves the pan of both nodes, main and cue, fully to the
    // right.
    mic->setMode (InputChannelModel::StereoRight);
    EXPECT_EQ (mic->getMixNode (0)->getPan(), 1.0);
    EXPECT_EQ (mic->getMixNode (1)->getPan(), 1.0);
    ASSERT_EQ (rec.events.size(), 1u);
    EXPECT_EQ (rec.events[0].first, (int) InputChannelModel::Parameters::Mode);
    EXPECT_EQ ((int) rec.events[0].second, 2);
    // The name depends on the mode, so a mode change also reports it, through the overload that
    // carries the mode. Here that is mode 2 with the text unchanged.
    ASSERT_EQ (rec.indexed.size(), 1u);
    EXPECT_EQ (std::get<0> (rec.indexed[0]), (int) InputChannelModel::Parameters::Name);
    EXPECT_EQ (std::get<1> (rec.indexed[0]), 2);
    EXPECT_EQ (std::get<2> (rec.indexed[0]), "Mic 1/DI");
    mic->removeListener (&rec);
}

TEST_F (MixerModelTest, TalkbackModeFeedsTheCueMixesOnly)
{
    auto* in = mixer->getInputChannel (daw1); // starts StereoLeft: pans at 0
    // Gives the main node an audible level, so that the fall to -128 dB below is an effect of the
    // mode change and not the starting value.
    in->getMixNode (0)->setVolumeDB (-3.0);
    lyrel->clearRequestLog();
    in->setMode (InputChannelModel::Talkback);
    EXPECT_EQ (in->getMixNode (0)->getVolumeDB(), -128.0);
    EXPECT_EQ (in->getMixNode (1)->getVolumeDB(), 0.0);
    EXPECT_EQ (in->getMixNode (1)->getPan(), 0.5);
    EXPECT_EQ (lastMixerValue (44), silence);
    EXPECT_EQ (lastMixerValue (46), 0xFA00);
    EXPECT_EQ (lastMixerValue (47), 0xFA00);

    // Leaving talkback silences the cue node again but leaves its pan at the centre. The log isn't
    // cleared in between, so lastMixerValue (46) has to find the newer silence behind the earlier
    // 0xFA00.
    in->setMode (InputChannelModel::Mono);
    EXPECT_EQ (in->getMixNode (1)->getVolumeDB(), -128.0);
    EXPECT_EQ (in->getMixNode (1)->getPan(), 0.5);
    EXPECT_EQ (lastMixerValue (46), silence);
}

TEST_F (MixerModelTest, NamesFollowTheModeAndTheCustomName)
{
    auto* in = mixer->getInputChannel (daw1);
    EXPECT_EQ (in->getName(), "DAW 1+2");
    in->setName ("Synth");
    EXPECT_EQ (in->getName(), "Synth");
    // Typing the default name counts as having no custom name. Nothing is stored, so the switch to
    // Mono below can show that mode's own default, "DAW 1".
    in->setName ("DAW 1+2");
    EXPECT_TRUE (in->getCustomName().isEmpty());
    EXPECT_EQ (in->getName(), "DAW 1+2");
    in->setMode (InputChannelModel::Mono);
    EXPECT_EQ (in->getName(), "DAW 1");
    in->setName ("DAW 1");
    EXPECT_EQ (in->getName(), "DAW 1");

    auto* out = mixer->getOutputChannel (2);
    OutputRecorder rec;
    out->addListener (&rec);
    // An output reports four parameters on registration, the peak status first and the name last.
    ASSERT_EQ (rec.events.size(), 4u);
    EXPECT_EQ (rec.events[0].first, (int) MixerOutputChannelModel::PeakStatus);
    EXPECT_EQ (rec.events[3].second.toString(), "CUE");
    out->setName ("Phones");
    // An empty name restores the default, and listeners receive the resulting "CUE" rather than
    // the empty string.
    out->setName ({});
    EXPECT_EQ (out->getName(), "CUE");
    EXPECT_EQ (rec.events.back().second.toString(), "CUE");
    out->removeListener (&rec);
}

TEST_F (MixerModelTest, PolarityNeedsTheControlAndASuccessfulRequest)
{
    auto* mic = mixer->getInputChannel (0);
    mic->setPolarity (true);
    auto sent = setRequests();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].wIndex, I::inputFeatureUnitId << 8);
    // The high byte 0x0D selects the polarity control and the low byte is the channel, counted
    // from 1, so input 0 is addressed as 1.
    EXPECT_EQ (sent[0].wValue, 0x0D01);
    EXPECT_EQ (sent[0].data, std::vector<uint8_t> { 1 });
    EXPECT_TRUE (mic->getPolarity());

    // The model takes over the new polarity only once the request has succeeded, so it keeps
    // agreeing with the interface when one fails.
    lyrel->setStallClassRequests (true);
    mic->setPolarity (false);
    EXPECT_TRUE (mic->getPolarity()) << "a failed request keeps the old value";
    lyrel->setStallClassRequests (false);

    lyrel->clearRequestLog();
    // Requests work again at this point, so the empty log and unchanged getters show that the
    // model itself turns down controls the unit doesn't have.
    mixer->getInputChannel (3)->setPolarity (true); // beyond the input unit's channels
    mixer->getInputChannel (0)->setInputGainBoost (true); // the Lyrel has no gain boost
    EXPECT_TRUE (setRequests().empty());
    EXPECT_FALSE (mixer->getInputChannel (3)->getPolarity());
    EXPECT_FALSE (mixer->getInputChannel (0)->getGainBoost());
}

TEST_F (MixerModelTest, PollReadsFourBlocksAndMapsLevels)
{
    // Four memory blocks are filled: input levels (15 * 2 bytes), output levels (4 * 2), input
    // peaks (15 * 1) and output peaks (4 * 1). Levels are little-endian, so { 0x00, 0x80 } is
    // 0x8000, and 20 * log10 (32768 / 65535) is about -6.02 dB.
    std::vector<uint8_t> inputLevels (30, 0);
    inputLevels[0] = 0xFF; inputLevels[1] = 0xFF; // input 0 at full scale
    inputLevels[2] = 0x00; inputLevels[3] = 0x80; // input 1 at half scale
    lyrel->setMemory (I::mixerUnitId, 0, inputLevels);
    lyrel->setMemory (I::mixerUnitId, 1, { 0, 0, 0xFF, 0xFF, 0, 0, 0, 0 });
    std::vector<uint8_t> inputPeaks (15, 0);
    inputPeaks[4] = 1;
    lyrel->setMemory (I::mixerUnitId, 2, inputPeaks);
    // Any non-zero byte has to count as a peak, hence 7 here and 1 for the input.
    lyrel->setMemory (I::mixerUnitId, 3, { 0, 0, 7, 0 });

    InputRecorder rec;
    mixer->getInputChannel (0)->addListener (&rec);
    rec.events.clear();

    // Without a viewer the poll skips the meter blocks, and the log filtered below would be empty.
    mixer->addMeterViewer(); // as an open mixer window does
    mixer->timerCallback();

    // The monitor controller's part of the poll follows; the mixer's own reads are the MEM reads.
    std::vector<RecordedRequest> log;
    for (auto& r : lyrel->getRequestLog())
        if (r.bRequest == 0x03)
            log.push_back (r);
    ASSERT_EQ (log.size(), 4u);
    const uint16_t lengths[] = { 30, 8, 15, 4 };
    for (uint16_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (log[i].bmRequestType, 0xA1);
        EXPECT_EQ (log[i].bRequest, 0x03) << "MEM";
        EXPECT_EQ (log[i].wValue, i);
        EXPECT_EQ (log[i].wIndex, I::mixerUnitId << 8);
        EXPECT_EQ (log[i].wLength, lengths[i]);
    }

    EXPECT_DOUBLE_EQ (mixer->getInputChannel (0)->getMeterLevel(), 0.0);
    EXPECT_NEAR (mixer->getInputChannel (1)->getMeterLevel(), -6.02, 0.01);
    // A level of zero has no finite value in dB, so it is shown as the floor of -128.
    EXPECT_EQ (mixer->getInputChannel (2)->getMeterLevel(), -128.0);
    EXPECT_EQ (mixer->getOutputChannel (0)->getMeterLevel(), -128.0);
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (1)->getMeterLevel(), 0.0);
    EXPECT_EQ (mixer->getInputChannel (4)->getPeakStatus(), MixerModel::Peak);
    EXPECT_EQ (mixer->getInputChannel (3)->getPeakStatus(), MixerModel::NoPeak);
    EXPECT_EQ (mixer->getOutputChannel (2)->getPeakStatus(), MixerModel::Peak);

    // Levels are reported on every poll, unchanged or not.
    mixer->timerCallback();
    int levelReports = 0;
    for (auto& e : rec.events)
        levelReports += e.first == (int) InputChannelModel::Parameters::MeterLevel;
    EXPECT_EQ (levelReports, 2);
    mixer->getInputChannel (0)->removeListener (&rec);

    // A failing poll keeps what was read before.
    lyrel->setStallClassRequests (true);
    mixer->timerCallback();
    EXPECT_DOUBLE_EQ (mixer->getInputChannel (0)->getMeterLevel(), 0.0);
    EXPECT_EQ (mixer->getInputChannel (4)->getPeakStatus(), MixerModel::Peak);
    lyrel->setStallClassRequests (false);

    // Called on input 0, yet it acts across the mixer, on input 4 and output 2 as well. The result
    // is PeakCleared, a state of its own beside NoPeak.
    mixer->getInputChannel (0)->clearAllPeaks();
    EXPECT_EQ (mixer->getInputChannel (4)->getPeakStatus(), MixerModel::PeakCleared);
    EXPECT_EQ (mixer->getOutputChannel (2)->getPeakStatus(), MixerModel::PeakCleared);
}

TEST_F (MixerModelTest, MetersAreReadOnlyWhileSomethingShowsThemTheMonitorStateAlways)
{
    // Performs one poll by hand and returns the number of meter reads and of other requests, so
    // two polls can be compared as pairs.
    const auto readsAtOnePoll = [this] {
        lyrel->clearRequestLog();
        mixer->timerCallback();
        int meters = 0, others = 0;
        for (auto& r : lyrel->getRequestLog())
            (r.bRequest == 0x03 ? meters : others) += 1; // MEM reads are the meters
        return std::make_pair (meters, others);
    };

    EXPECT_FALSE (mixer->areMetersPolled());
    const auto idle = readsAtOnePoll();
    EXPECT_EQ (idle.first, 0) << "no window shows the meters";
    EXPECT_GT (idle.second, 0) << "the monitor controller's state is read at every poll";

    // Two views, one goes: still read; the other goes: no longer.
    mixer->addMeterViewer();
    mixer->addMeterViewer();
    mixer->removeMeterViewer();
    EXPECT_EQ (readsAtOnePoll(), std::make_pair (4, idle.second));
    mixer->removeMeterViewer();
    EXPECT_EQ (readsAtOnePoll(), idle);
}

TEST_F (MixerModelTest, TheMixerIsPolledOnThePassesOfTheSharedPollingTimer)
{
    // No timer of its own: one pass wakes the process for the clocks and the mixer alike.
    ASSERT_NE (UacLib::pollingTimer, nullptr);
    const auto monitorReadsAtOnePass = [this]
    {
        lyrel->clearRequestLog();
        // Calls the shared timer's callback directly to get exactly one pass without waiting.
        // Counting the monitor unit's requests shows whether the mixer took part in it.
        UacLib::pollingTimer->timerCallback();
        int reads = 0;
        for (auto& r : lyrel->getRequestLog())
            reads += (r.wIndex >> 8) == I::monitorUnitId ? 1 : 0;
        return reads;
    };
    EXPECT_GT (monitorReadsAtOnePass(), 0);

    // A press on the unit's dim button reaches the model through the running timer.
    auto* monitor = mixer->getMonitorController();
    ASSERT_NE (monitor, nullptr);
    ASSERT_FALSE (monitor->getDim());
    // Changes the control inside the simulator, behind the model's back, so the model can learn of
    // it only by reading. The message loop has to run because JUCE timers call back on the message
    // thread.
    lyrel->setControl (I::monitorUnitId, MonitorControllerModel::dimSelector, 0, { 1 });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([monitor] { return monitor->getDim(); }));

    // Destroying the model must also take it off the shared timer, which lives on. The reset in
    // TearDown then finds an empty pointer and does nothing.
    mixer.reset();
    EXPECT_EQ (monitorReadsAtOnePass(), 0) << "a pass after the model went reads nothing for it";
}

TEST_F (MixerModelTest, TheInterfacesMeterOfEachInputLandsOnThatChannel)
{
    // The physical input behind each channel of the product's layout: its terminal and its
    // 1-based channel there. A signal at full scale there must show on that channel alone.
    const auto terminalOf = [] (ZoTypes::ChannelType type)
    {
        switch (type)
        {
            case ZoTypes::ChannelType::Analogue: return I::analogueInputTerminalId;
            case ZoTypes::ChannelType::Digital: return I::opticalInputTerminalId;
            default: return I::usbPlaybackTerminalId;
        }
    };

    const int numInputs = mixer->getNumInputChannels();
    ASSERT_EQ (numInputs, 15);
    mixer->addMeterViewer();
    for (int n = 0; n < numInputs; ++n)
    {
        SCOPED_TRACE (n);
        const auto& def = definition.getChannelLayoutDefinition()->getChannelDefinition ((unsigned int) n);
        const auto terminal = terminalOf (def.type);
        // The layout counts from 0 within a terminal while the simulator's channels start at 1.
        const auto channel = (uint8_t) (def.index + 1);

        lyrel->setInputSignal (terminal, channel, 0xFFFF);
        mixer->timerCallback();
        // The signal is present for a single poll and then removed, so the next round sees its own
        // signal alone. The model keeps the levels it read, which is why they can be checked after
        // the removal. Earlier peaks must also return to NoPeak with the next poll.
        lyrel->setInputSignal (terminal, channel, 0);

        for (int other = 0; other < numInputs; ++other)
        {
            auto* input = mixer->getInputChannel (other);
            EXPECT_EQ (input->getMeterLevel(), other == n ? 0.0 : -128.0) << other;
            EXPECT_EQ (input->getPeakStatus(), other == n ? MixerModel::Peak : MixerModel::NoPeak) << other;
        }
    }
}

TEST_F (MixerModelTest, ListenersAreCalledNewestFirst)
{
    std::vector<int> order;
    // Replaces the recording of values with a tag written to a shared list, which makes the order
    // between listeners visible.
    struct Tagged : NodeRecorder
    {
        Tagged (std::vector<int>& o, int t) : out (o), tag (t) {}
        void parameterChanged (MixerNode*, MixerNode::Parameters, const juce::var&) override { out.push_back (tag); }
        std::vector<int>& out;
        int tag;
    } first (order, 1), second (order, 2);
    auto* node = mixer->getInputChannel (0)->getMixNode (0);
    node->addListener (&first);
    node->addListener (&second);
    // Adding a listener twice or adding null must have no effect: the expected order holds each
    // tag once.
    node->addListener (&second);
    node->addListener (nullptr);
    // Registration already calls the listeners, so those entries are dropped before the one change
    // whose order is checked.
    order.clear();
    node->setPan (0.2);
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    node->removeListener (&first);
    node->removeListener (&second);
}
} // namespace
