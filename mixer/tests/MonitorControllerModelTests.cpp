/*
 * Drives a MonitorControllerModel against a simulated interface and checks three things together:
 * the control requests that reach the interface, the events a listener receives, and the value the
 * model stores. The fixture builds a MixerModel from a product definition, takes the monitor
 * controller from it and reads the simulator's request log through monitorSets(). Most cases
 * follow one pattern: build, register a recorder, empty the log and the events, call a setter,
 * then compare. Emptying matters because construction may talk to the interface and registration
 * reports the current state. Recorders live on the test's stack while the mixer lives until
 * TearDown, so each test that registers one removes it before it ends.
 */
#include "LyrelSimFixture.h"

#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>

using namespace mixertest;
using I = SimulatedInterface;
using M = MonitorControllerModel;

namespace
{
constexpr int mic1 = 0;  // Mic 1/DI, linkable
constexpr int mic2 = 1;
constexpr int digi1 = 3; // first optical input

// Gathers both listener callbacks into one list, so a test can check the order of indexed and
// plain notifications against each other.
struct MonitorRecorder : M::Listener
{
    void parameterChanged (M::Parameter p, const juce::var& v) override { events.push_back ({ (int) p, -1, v }); }
    void parameterChanged (M::Parameter p, int i, const juce::var& v) override { events.push_back ({ (int) p, i, v }); }

    struct Event
    {
        int parameter;
        // Holds -1 when the parameter was reported without an index, which keeps such events apart
        // from those for index 0.
        int index;
        juce::var value;
    };
    std::vector<Event> events;

    // Reduces the events to their parameter ids, keeping order and repeats, so that one vector
    // comparison checks sequence and count at once.
    std::vector<int> parameters() const
    {
        std::vector<int> out;
        for (auto& e : events)
            out.push_back (e.parameter);
        return out;
    }
};

/** The Lyrel with two function keys, key 0 defaulting to mode 3 and key 1 to mode 5. */
struct TwoKeys : ProductFunctionKeysDefinition
{
    unsigned int getNumFunctionKeys() const override { return 2; }
    FunctionKeyMode getDefaultFunctionKeyMode (unsigned int key) const override { return key == 0 ? 3 : 5; }
};

// Replaces just the function key table. The plain Lyrel definition reports zero keys, so the
// function key code could not be exercised with it.
struct LyrelWithKeys : lyrelProductDefinition
{
    const ProductFunctionKeysDefinition* getFunctionKeysDefinition() const override { return &keys; }
    TwoKeys keys;
};

/** Records the commands invoked through the application's command manager. */
struct CommandRecorder : juce::ApplicationCommandTarget
{
    // Returning nullptr ends the command manager's search here instead of passing commands on to a
    // further target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override
    {
        // JUCE asks a target for this list before it sends it a command, so both ids must be here
        // for perform() to be reached.
        c.addArray ({ marquen::CommandIDs::saveStateAndClose, marquen::CommandIDs::restoreState });
    }
    // The flags value 0 leaves the command enabled; JUCE does not perform a command whose info
    // marks it as disabled.
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override { info.setInfo ("state", "state", "General", 0); }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        // True reports the command as handled.
        return true;
    }
    std::vector<int> performed;
};

// Holds the mixer under test and a plain pointer to its monitor controller. The pointer comes from
// the mixer and must not be used after the mixer has been reset.
class MonitorControllerTest : public LyrelSimTest
{
protected:
    void build (const ProductDefinition& def)
    {
        mixer = std::make_unique<MixerModel> (nullptr, *audio, def);
        monitor = mixer->getMonitorController();
        ASSERT_NE (monitor, nullptr);
        // Cleared last, so that requests sent while the mixer was being constructed do not count
        // in a test's expectations.
        lyrel->clearRequestLog();
    }

    void TearDown() override
    {
        // The mixer was built on the audio object that the base fixture provides, so it has to go
        // before the base tears down.
        mixer.reset();
        LyrelSimTest::TearDown();
    }

    /** SET CUR requests to the monitor unit. */
    std::vector<RecordedRequest> monitorSets() const
    {
        std::vector<RecordedRequest> out;
        // The high byte of wIndex carries the unit id. Requests to other units, such as the
        // headphone feature unit, are dropped here, so tests of those read setRequests() directly.
        for (auto& r : setRequests())
            if ((r.wIndex >> 8) == I::monitorUnitId)
                out.push_back (r);
        return out;
    }

    // Packs a wValue with the control selector in the high byte and the channel in the low byte:
    // cs (0x17, 1) gives 0x1701.
    static uint16_t cs (uint8_t selector, uint8_t channel = 0) { return (uint16_t) ((selector << 8) | channel); }

    lyrelProductDefinition definition;
    std::unique_ptr<MixerModel> mixer;
    M* monitor = nullptr;
};

//==============================================================================
TEST_F (MonitorControllerTest, OneByteSettersSendTheirSelectorAndNotify)
{
    build (definition);
    struct Case
    {
        // Wrapping each setter in a std::function lets five different methods run through the same
        // loop.
        std::function<void (bool)> set;
        uint8_t selector;
        M::Parameter parameter;
    };
    const Case cases[] = {
        { [this] (bool v) { monitor->setCut (v); }, 0x04, M::Cut },
        { [this] (bool v) { monitor->setDim (v); }, 0x05, M::Dim },
        { [this] (bool v) { monitor->setPolarity (v); }, 0x03, M::Polarity },
        { [this] (bool v) { monitor->setMono (v); }, 0x00, M::Mono },
        { [this] (bool v) { monitor->setTalkback (v); }, 0x07, M::Talkback },
    };

    MonitorRecorder rec;
    monitor->addListener (&rec);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.selector);
        // The second true repeats the state just set. It shows that these setters do not filter
        // out unchanged values, unlike setHeadphoneCut or setFunctionKeyMode.
        for (bool value : { true, true, false })
        {
            // Both records are emptied for every value, so the counts of one below belong to a
            // single call.
            rec.events.clear();
            lyrel->clearRequestLog();
            c.set (value);

            const auto sent = monitorSets();
            ASSERT_EQ (sent.size(), 1u) << "sent even when unchanged";
            EXPECT_EQ (sent[0].wValue, cs (c.selector));
            EXPECT_EQ (sent[0].wIndex, I::monitorUnitId << 8);
            EXPECT_EQ (sent[0].data, std::vector<uint8_t> { (uint8_t) value });
            ASSERT_EQ (rec.events.size(), 1u);
            EXPECT_EQ (rec.events[0].parameter, (int) c.parameter);
            EXPECT_EQ ((bool) rec.events[0].value, value);
        }
    }
    monitor->removeListener (&rec);
}

// Levels travel as signed 16-bit words in steps of 1/256 dB, so -15.5 dB is -3968 steps, or
// 0xF080. Dim attenuation is held within -128 to 0 dB and the alternative monitor trim within -12
// to 12 dB.
TEST_F (MonitorControllerTest, LevelsAreClampedAndSentInSteps)
{
    build (definition);
    struct Case
    {
        bool dim;
        // The stored value is the clamped input before rounding to a step: 1.001 dB stays 1.001 in
        // the model, while 256.256 steps go out as 256, or 0x0100.
        double in, stored;
        uint8_t selector, channel;
        uint16_t word;
    };
    const Case cases[] = {
        { true, 6.0, 0.0, 0x06, 0, 0x0000 },       { true, -200.0, -128.0, 0x06, 0, 0x8000 },
        { true, -15.5, -15.5, 0x06, 0, 0xF080 },   { false, 20.0, 12.0, 0x17, 1, 0x0C00 },
        { false, -20.0, -12.0, 0x17, 1, 0xF400 },  { false, 1.001, 1.001, 0x17, 1, 0x0100 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        lyrel->clearRequestLog();
        if (c.dim)
            monitor->setDimAttenuation (c.in);
        else
            monitor->setAltMonTrim (c.in);
        EXPECT_DOUBLE_EQ (c.dim ? monitor->getDimAttenuation() : monitor->getAltMonitorTrim(), c.stored);
        const auto sent = monitorSets();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].wValue, cs (c.selector, c.channel));
        EXPECT_EQ (le16 (sent[0]), c.word);
    }
}

// A listener is told the stored mode after every call, even when the call changed nothing. Asking
// for mode 3 while 0 is stored therefore reports 0, which lets a control showing the requested
// value fall back to the real one.
TEST_F (MonitorControllerTest, MonoModeIsKeptWhenInvalidUnchangedOrRefused)
{
    build (definition);
    MonitorRecorder rec;
    monitor->addListener (&rec);

    struct Case
    {
        int mode;
        bool stall;
        int expectedStored;
        size_t expectedSends;
    };
    // The order of the rows matters, since each starts from the mode the previous one left. The
    // refused 2 has to come before the accepted 2, or the latter would count as unchanged and send
    // nothing.
    const Case cases[] = {
        { 3, false, 0, 0 },  // outside 0..2
        { -1, false, 0, 0 },
        { 0, false, 0, 0 },  // unchanged
        { 2, true, 0, 1 },   // the interface refuses: old mode kept
        { 2, false, 2, 1 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        rec.events.clear();
        lyrel->clearRequestLog();
        // The stall is limited to the setter call, so the next row starts with an interface that
        // answers again.
        lyrel->setStallClassRequests (c.stall);
        monitor->setMonoMode (c.mode);
        lyrel->setStallClassRequests (false);

        EXPECT_EQ (monitor->getMonoMode(), c.expectedStored);
        // The whole log is counted here, and a request the interface refuses is logged too, which
        // is why the stalled row expects one.
        EXPECT_EQ (lyrel->getRequestLog().size(), c.expectedSends);
        ASSERT_EQ (rec.events.size(), 1u) << "notified in every case";
        EXPECT_EQ (rec.events[0].parameter, (int) M::MonoMode);
        EXPECT_EQ ((int) rec.events[0].value, c.expectedStored);
    }
    monitor->removeListener (&rec);
}

// The cut is one state for the headphone pair but is sent as two mute requests, to channels 3 and
// 4 of the headphone feature unit. Unlike the mono mode, it is stored and notified even when the
// interface refuses it.
TEST_F (MonitorControllerTest, HeadphoneCutMutesBothHeadphoneChannelsOnChangeOnly)
{
    build (definition);
    ASSERT_NE (monitor->getHeadphoneUnit(), nullptr);
    EXPECT_EQ (monitor->getHeadphoneUnit()->getUnitId(), I::headphoneFeatureUnitId);

    MonitorRecorder rec;
    monitor->addListener (&rec);
    // addListener() reports the current state to the new listener at once; those events must go
    // before the ones under test can be counted.
    rec.events.clear();

    monitor->setHeadphoneCut (0, true);
    auto sent = setRequests();
    ASSERT_EQ (sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (sent[i].wIndex, I::headphoneFeatureUnitId << 8);
        // Selector 0x01 with channels 3 and 4 gives the wValues 0x0103 and 0x0104, in that order.
        EXPECT_EQ (sent[i].wValue, cs (0x01, (uint8_t) (3 + i)));
        EXPECT_EQ (sent[i].data, std::vector<uint8_t> { 1 });
    }
    ASSERT_EQ (rec.events.size(), 1u);
    EXPECT_EQ (rec.events[0].parameter, (int) M::HeadphoneCut);

    lyrel->clearRequestLog();
    rec.events.clear();
    // The state is already true from the call above, so passing a different first argument must
    // neither send nor notify.
    monitor->setHeadphoneCut (1, true);
    EXPECT_TRUE (setRequests().empty()) << "the int argument is not the state";
    EXPECT_TRUE (rec.events.empty());

    lyrel->setStallClassRequests (true);
    monitor->setHeadphoneCut (0, false);
    lyrel->setStallClassRequests (false);
    EXPECT_FALSE (monitor->getHeadphoneCut()) << "stored although the interface refused";
    // The events were emptied before the call with argument 1, which added none, so this single
    // event belongs to the refused request.
    EXPECT_EQ (rec.events.size(), 1u);
    monitor->removeListener (&rec);
}

// The interface holds the cue solo in one byte: 0 for none, otherwise the index plus one, so index
// 2 is sent as 3. The model keeps at most one solo on by switching the old one off before the new
// one on.
TEST_F (MonitorControllerTest, CueSoloIsExclusive)
{
    build (definition);
    ASSERT_EQ (mixer->getNumMixNodes(), 2);
    ASSERT_EQ (monitor->getNumCueMixes(), 1);

    // Set before the recorder is registered, so the events below show just the handover from index
    // 0 to index 2.
    monitor->setCueSolo (0, true);
    MonitorRecorder rec;
    monitor->addListener (&rec);
    rec.events.clear();
    lyrel->clearRequestLog();

    // One call produces two requests and two events: index 0 goes false with byte 0, then index 2
    // goes true with byte 3. In the opposite order the final byte would be 0 and the new solo
    // would be lost on the interface.
    monitor->setCueSolo (2, true);

    const auto sent = monitorSets();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].wValue, cs (0x15));
    EXPECT_EQ (sent[0].data, std::vector<uint8_t> { 0 }) << "cue mix 0 goes off first";
    EXPECT_EQ (sent[1].data, std::vector<uint8_t> { 3 });
    ASSERT_EQ (rec.events.size(), 2u);
    EXPECT_EQ (rec.events[0].index, 0);
    EXPECT_FALSE ((bool) rec.events[0].value);
    EXPECT_EQ (rec.events[1].index, 2);
    EXPECT_TRUE ((bool) rec.events[1].value);
    EXPECT_FALSE (monitor->getCueSolo (0));
    EXPECT_TRUE (monitor->getCueSolo (2));

    lyrel->clearRequestLog();
    monitor->setCueSolo (2, false);
    ASSERT_EQ (monitorSets().size(), 1u);
    EXPECT_EQ (monitorSets()[0].data, std::vector<uint8_t> { 0 });
    monitor->removeListener (&rec);
}

// The second argument of clearGlobalSoloStatus lists the cue solos to keep. With { 0 } the solo at
// index 0 survives; with an empty list it is cleared as well.
TEST_F (MonitorControllerTest, ClearingGlobalSoloSparesTheKeptCues)
{
    build (definition);
    monitor->setCueSolo (0, true);
    mixer->clearGlobalSoloStatus (nullptr, { 0 });
    EXPECT_TRUE (monitor->getCueSolo (0));
    mixer->clearGlobalSoloStatus (nullptr, {});
    EXPECT_FALSE (monitor->getCueSolo (0));
}

// Giving a key a mode that another key holds takes it away from that key first. The losing key is
// set to -1, which goes out as the 16-bit word 0xFFFF.
TEST_F (MonitorControllerTest, AFunctionKeyModeIsHeldByOneKeyAtMost)
{
    LyrelWithKeys withKeys;
    mixer = std::make_unique<MixerModel> (nullptr, *audio, withKeys);
    monitor = mixer->getMonitorController();
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getNumFunctionKeys(), 2u);
    EXPECT_EQ (monitor->getFunctionKeyMode (0), 3) << "defaults applied at construction";
    EXPECT_EQ (monitor->getFunctionKeyMode (1), 5);

    MonitorRecorder rec;
    monitor->addListener (&rec);
    rec.events.clear();
    lyrel->clearRequestLog();

    // Mode 5 is the default of key 1, so it moves: key 1 is sent -1 first, then key 0 is sent 5.
    // The listener hears of both in the same order, with the key number as index.
    monitor->setFunctionKeyMode (0, 5);

    const auto sent = monitorSets();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].wValue, cs (0x10, 1));
    EXPECT_EQ (le16 (sent[0]), 0xFFFF);
    EXPECT_EQ (sent[1].wValue, cs (0x10, 0));
    EXPECT_EQ (le16 (sent[1]), 5);
    ASSERT_EQ (rec.events.size(), 2u);
    EXPECT_EQ (rec.events[0].index, 1);
    EXPECT_EQ ((int) rec.events[0].value, -1);
    EXPECT_EQ (rec.events[1].index, 0);
    EXPECT_EQ ((int) rec.events[1].value, 5);

    lyrel->clearRequestLog();
    monitor->setFunctionKeyMode (0, 5);
    // With two keys the valid indices are 0 and 1, so key 2 is the first one that must be ignored.
    monitor->setFunctionKeyMode (2, 7);
    EXPECT_TRUE (monitorSets().empty()) << "unchanged key and a key beyond the product's";
    monitor->removeListener (&rec);
}

TEST_F (MonitorControllerTest, HardwareMonitorModeIsReadAtConstruction)
{
    // The control has to be set before build(), because the model reads it while it is being
    // constructed.
    lyrel->setControl (I::monitorUnitId, 0x19, 0, { 1 });
    build (definition);
    EXPECT_TRUE (monitor->getHwMonitorMode());
}

// Switching the mode on invokes saveStateAndClose and switching it off invokes restoreState,
// unless the second argument asks for a quiet change. The commands arrive through the message
// loop, so the test has to run it before looking at them.
TEST_F (MonitorControllerTest, HardwareMonitorModeSendsOnceAndInvokesTheStateCommands)
{
    build (definition);
    juce::ApplicationCommandManager commands;
    CommandRecorder target;
    commands.setFirstCommandTarget (&target);
    // The manager is registered globally while it lives on this test's stack, so it is
    // unregistered again at the end.
    marquen::setApplicationCommandManager (&commands);

    monitor->setHwMonitorMode (true, false);
    monitor->setHwMonitorMode (true, false);
    auto sent = monitorSets();
    ASSERT_EQ (sent.size(), 1u) << "the same state twice posts once";
    EXPECT_EQ (sent[0].wValue, cs (0x19));
    EXPECT_EQ (sent[0].data, std::vector<uint8_t> { 1 });
    EXPECT_TRUE (target.performed.empty()) << "invoked asynchronously";
    testsupport::runMessageLoopUntil ([&] { return ! target.performed.empty(); }, 10000);
    EXPECT_EQ (target.performed, std::vector<int> { marquen::CommandIDs::saveStateAndClose });

    target.performed.clear();
    lyrel->clearRequestLog();
    monitor->setHwMonitorMode (false, false);
    testsupport::runMessageLoopUntil ([&] { return ! target.performed.empty(); }, 10000);
    EXPECT_EQ (target.performed, std::vector<int> { marquen::CommandIDs::restoreState });

    // The restored state brings its own mode along: that one call is ignored.
    monitor->setHwMonitorMode (true, true);
    EXPECT_FALSE (monitor->getHwMonitorMode());
    monitor->setHwMonitorMode (true, true);
    EXPECT_TRUE (monitor->getHwMonitorMode());
    // One request comes from switching the mode off and one from the second quiet call.
    EXPECT_EQ (monitorSets().size(), 2u);
    // Commands are delivered asynchronously, so the queue is emptied first; otherwise a command
    // still waiting there would go unnoticed.
    testsupport::drainMessageQueue();
    EXPECT_EQ (target.performed.size(), 1u) << "quiet changes invoke nothing";

    marquen::setApplicationCommandManager (nullptr);
    commands.setFirstCommandTarget (nullptr);
}

//==============================================================================
TEST_F (MonitorControllerTest, PollNotifiesOnlyWhatChanged)
{
    build (definition);
    MonitorRecorder rec;
    monitor->addListener (&rec);
    rec.events.clear();

    // Establishes the baseline: without it, events from the second poll could stem from a
    // difference that was there from the start.
    monitor->poll();
    EXPECT_TRUE (rec.events.empty()) << "an interface at rest matches the model";

    lyrel->setControl (I::monitorUnitId, 0x05, 0, { 1 });          // dim
    lyrel->setControl (I::monitorUnitId, 0x00, 0, { 2 });          // mono, any nonzero byte
    lyrel->setControl (I::monitorUnitId, 0x0C, 0, { 3 });          // active monitor output
    // The bytes are little endian: 0xF980 is -1664 steps of 1/256 dB, or -6.5 dB, and the model
    // reports -6.0.
    lyrel->setControl (I::monitorUnitId, 0x12, 0, { 0x80, 0xF9 }); // -6.5 dB: whole dB toward zero
    // Headphone volume and cut are set on channel 3 alone, and that is enough for the poll to pick
    // up both.
    lyrel->setControl (I::headphoneFeatureUnitId, 0x02, 3, { 0x00, 0xF6 }); // -10 dB
    lyrel->setControl (I::headphoneFeatureUnitId, 0x01, 3, { 1 });
    monitor->poll();

    // The order is the one in which poll() notifies, not the order in which the controls were set
    // above.
    const std::vector<int> expected { M::Dim, M::Mono, M::ActiveMonitorOutput, M::DeviceLevel, M::HeadphoneVolume, M::HeadphoneCut };
    EXPECT_EQ (rec.parameters(), expected);
    EXPECT_TRUE (monitor->getDim());
    EXPECT_TRUE (monitor->getMono());
    EXPECT_EQ (monitor->getActiveMonitorOutput(), 3);
    EXPECT_DOUBLE_EQ (monitor->getDeviceLevel(), -6.0);
    EXPECT_DOUBLE_EQ (monitor->getHeadphoneVolume(), -10.0);
    EXPECT_TRUE (monitor->getHeadphoneCut());

    rec.events.clear();
    // The mixer's timer callback also polls the monitor controller. Nothing has changed since the
    // last poll, so it must stay silent.
    mixer->timerCallback();
    EXPECT_TRUE (rec.events.empty()) << "the mixer's poll reads the same state again";

    // A refused read turns the flags off and the level to 0; the headphone values stay.
    lyrel->setStallClassRequests (true);
    monitor->poll();
    lyrel->setStallClassRequests (false);
    EXPECT_FALSE (monitor->getDim());
    EXPECT_DOUBLE_EQ (monitor->getDeviceLevel(), 0.0);
    EXPECT_EQ (monitor->getActiveMonitorOutput(), 0);
    EXPECT_DOUBLE_EQ (monitor->getHeadphoneVolume(), -10.0);
    EXPECT_TRUE (monitor->getHeadphoneCut());
    monitor->removeListener (&rec);
}

// A newly added listener receives the current state straight away, in a fixed order, with one
// FunctionKey event for each of the two keys. TalkbackInput is not among the reported parameters.
TEST_F (MonitorControllerTest, RegistrationReportsTheWholeStateInOrder)
{
    LyrelWithKeys withKeys;
    mixer = std::make_unique<MixerModel> (nullptr, *audio, withKeys);
    monitor = mixer->getMonitorController();
    MonitorRecorder rec;
    monitor->addListener (&rec);
    monitor->addListener (&rec);

    const std::vector<int> expected { M::DeviceLevel, M::Cut, M::Dim, M::Mono, M::Polarity, M::Talkback,
                                      M::ActiveMonitorOutput, M::DimAttenuation, M::CueSolo, M::GlobalSolo,
                                      M::AltMonitorTrim, M::MonoMode, M::FunctionKey, M::FunctionKey,
                                      M::HeadphoneVolume, M::HeadphoneCut };
    EXPECT_EQ (rec.parameters(), expected) << "a second registration of the same listener is ignored";
    // Position 7 in the order above is DimAttenuation, whose initial value is -15 dB.
    EXPECT_DOUBLE_EQ ((double) rec.events[7].value, -15.0);

    rec.events.clear();
    monitor->setCut (true);
    EXPECT_EQ (rec.events.size(), 1u) << "registered once";
    monitor->removeListener (&rec);
}

//==============================================================================
TEST_F (MonitorControllerTest, AnalogueTalkbackInputSetsModesAndSource)
{
    build (definition);
    // The two microphones start as a stereo pair so that the test can see the partner being
    // unlinked when one of them becomes the talkback input.
    mixer->getInputChannel (mic1)->setMode (InputChannelModel::StereoLeft);
    mixer->getInputChannel (mic2)->setMode (InputChannelModel::StereoRight);
    MonitorRecorder rec;
    monitor->addListener (&rec);
    rec.events.clear();
    lyrel->clearRequestLog();

    monitor->setTalkbackInput (mic2);

    auto sent = monitorSets();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].wValue, cs (0x08));
    EXPECT_EQ (sent[0].data, std::vector<uint8_t> { 5 }) << "Mic 2 enters the mixer at input 5";
    EXPECT_EQ (mixer->getInputChannel (mic1)->getMode(), InputChannelModel::Mono) << "its stereo partner is unlinked";
    EXPECT_EQ (mixer->getInputChannel (mic2)->getMode(), InputChannelModel::Talkback);
    EXPECT_EQ (mixer->talkbackChannel, mic2);
    ASSERT_EQ (rec.events.size(), 1u);
    EXPECT_EQ (rec.events[0].parameter, (int) M::TalkbackInput);
    EXPECT_FALSE (monitor->isTimerRunning()) << "an analogue input needs no external path";

    lyrel->clearRequestLog();
    // Rejected are the input already selected, the first value below -1, and the first index past
    // the last channel. The value -1 itself is valid and means no talkback input.
    for (int rejected : { mic2, -2, mixer->getNumInputChannels() })
        monitor->setTalkbackInput (rejected);
    EXPECT_TRUE (monitorSets().empty());

    // Deselecting sends 255 and returns the former talkback channel to Mono; the earlier stereo
    // link is not restored.
    monitor->setTalkbackInput (-1);
    sent = monitorSets();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].data, std::vector<uint8_t> { 255 });
    EXPECT_EQ (mixer->getInputChannel (mic2)->getMode(), InputChannelModel::Mono);
    EXPECT_EQ (mixer->talkbackChannel, -1);
    monitor->removeListener (&rec);
}

// The routing definition supplies the mixer input number that is sent for a talkback channel.
// Without one the interface is sent 255, the same byte as for no input, yet the channel still
// changes to Talkback mode.
TEST_F (MonitorControllerTest, TalkbackInputWithoutRoutingDefinitionSends255)
{
    struct NoRouting : lyrelProductDefinition
    {
        const ProductRoutingDefinition* getRoutingDefinition() const override { return nullptr; }
    } noRouting;
    mixer = std::make_unique<MixerModel> (nullptr, *audio, noRouting);
    monitor = mixer->getMonitorController();
    lyrel->clearRequestLog();
    monitor->setTalkbackInput (digi1);
    ASSERT_EQ (monitorSets().size(), 1u);
    EXPECT_EQ (monitorSets()[0].data, std::vector<uint8_t> { 255 });
    EXPECT_EQ (mixer->getInputChannel (digi1)->getMode(), InputChannelModel::Talkback);
}
} // namespace
