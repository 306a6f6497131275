/*
 * Drives class requests through the parsed audio model into a simulated device and compares what
 * the device logged, byte for byte. The fixture plugs in a device, builds the model on its handle,
 * opens it and then empties the log, so log[0] is a test's own first request. The clock tests run
 * passes of the shared polling timer and watch requests, listener calls and timer pace. The meter
 * tests read blocks of mixer memory, where reading the input levels is what moves the simulated
 * signal on.
 */
#include "SimFixture.h"

using namespace uaclibtest;
using UacLib::UsbAudioDevice;
using I = SimulatedInterface;

namespace
{
class UacRequestsTest : public SimBusTest
{
protected:
    void SetUp() override
    {
        // The base class installs the simulated bus, which must be in place before a device can be
        // plugged in and found.
        SimBusTest::SetUp();
        lyrel = SimulatedInterface::createLyrel();
        handle = plugAndFind (lyrel);
        ASSERT_NE (handle, nullptr);
        audio = std::make_unique<UsbAudioDevice> (handle);
        ASSERT_EQ (handle->open(), 0u);
        // Drops whatever set-up has logged, so that tests can count requests and index them from
        // 0.
        lyrel->clearRequestLog();
    }

    void TearDown() override
    {
        // The model was built on a handle from the device list, so it goes before the base class
        // deletes that list.
        audio.reset();
        SimBusTest::TearDown();
    }

    // Finds any entity by id. Clock sources and selectors are tried first because
    // getAudioUnitWithId does not search them.
    UacLib::UacUnitBase* unit (uint8_t id)
    {
        for (auto* s : audio->clockSources)
            if (s->getUnitId() == id)
                return s;
        for (auto* s : audio->clockSelectors)
            if (s->getUnitId() == id)
                return s;
        return audio->getAudioUnitWithId ((char) id);
    }

    std::shared_ptr<SimulatedInterface> lyrel;
    UacLib::UsbDevice* handle = nullptr;
    std::unique_ptr<UsbAudioDevice> audio;
};

// The fields stand in the order of a USB setup packet, so a braced list reads like the packet on
// the wire.
struct Setup
{
    uint8_t bmRequestType, bRequest;
    uint16_t wValue, wIndex, wLength;
};

void expectSetup (const RecordedRequest& r, const Setup& s)
{
    EXPECT_EQ (r.bmRequestType, s.bmRequestType);
    EXPECT_EQ (r.bRequest, s.bRequest);
    EXPECT_EQ (r.wValue, s.wValue);
    EXPECT_EQ (r.wIndex, s.wIndex);
    EXPECT_EQ (r.wLength, s.wLength);
}
} // namespace

TEST_F (UacRequestsTest, SetCurOnTheMixerUnitCarriesExactSetupAndData)
{
    unsigned char volume[] = { 0x00, 0x80 }; // -128 dB in 1/256 dB
    // The control selector fills the high byte of wValue and the channel number the low byte: 1
    // and 0x90 give 0x0190. Where char is signed, (char) 0x90 is negative, and a sign extension
    // would spoil the high byte, giving 0xFF90.
    EXPECT_EQ (audio->mixerUnits[0]->sendSetRequest (1, (char) 0x90, volume, 2), 0u);

    const auto log = lyrel->getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    // wIndex carries the unit id in its high byte and the interface number, here 0, in its low
    // byte.
    expectSetup (log[0], { 0x21, 0x01, 0x0190, (uint16_t) (I::mixerUnitId << 8), 2 });
    EXPECT_EQ (log[0].data, (std::vector<uint8_t> { 0x00, 0x80 }));
    EXPECT_EQ (lyrel->getControl (I::mixerUnitId, 1, 0x90), (std::vector<uint8_t> { 0x00, 0x80 }));
}

TEST_F (UacRequestsTest, SetupPacketsOfEachRequestKind)
{
    unsigned char buffer[8] = {};
    lyrel->setMemory (I::mixerUnitId, 3, { 1, 2, 3, 4, 5, 6, 7, 8 });

    EXPECT_EQ (unit (I::internalClockId)->sendGetRequest (1, 0, buffer, 4), 0u);
    // The rate arrives low byte first: 0x80, 0xBB, 0x00 make 0x00BB80, which is 48000.
    EXPECT_EQ (buffer[0] | (buffer[1] << 8) | (buffer[2] << 16), 48000);
    EXPECT_EQ (unit (I::monitorUnitId)->sendGetRequest (0x19, 0, buffer, 1), 0u);
    EXPECT_EQ (audio->mixerUnits[0]->sendGetMemRequest (3, buffer, 8), 0u);
    EXPECT_EQ (std::vector<uint8_t> (buffer, buffer + 8), (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (unit (I::headphoneFeatureUnitId)->sendSetRequest (2, 4, buffer, 2), 0u);

    const auto log = lyrel->getRequestLog();
    ASSERT_EQ (log.size(), 4u);
    // Bit 7 of bmRequestType gives the direction: 0xA1 reads from the device, 0x21 writes to it.
    expectSetup (log[0], { 0xA1, 0x01, 0x0100, 0x2900, 4 });
    expectSetup (log[1], { 0xA1, 0x01, 0x1900, 0x3600, 1 });
    // A memory request puts the plain offset in wValue, so offset 3 is 0x0003 and not 0x0300.
    expectSetup (log[2], { 0xA1, 0x03, 0x0003, (uint16_t) (I::mixerUnitId << 8), 8 });
    expectSetup (log[3], { 0x21, 0x01, 0x0204, (uint16_t) (I::headphoneFeatureUnitId << 8), 2 });
}

TEST_F (UacRequestsTest, ClosedDeviceGivesResultTwoZerosAndNoTraffic)
{
    ASSERT_EQ (handle->close(), 0u);
    // The 0xAA fill proves that the zeros found later were written by the call and were not there
    // before.
    unsigned char data[4] = { 0xAA, 0xAA, 0xAA, 0xAA };

    EXPECT_EQ (audio->mixerUnits[0]->sendSetRequest (1, 0, data, 2), 2u);
    EXPECT_EQ (audio->mixerUnits[0]->sendGetRequest (1, 0, data, 4), 2u);
    EXPECT_EQ (std::vector<uint8_t> (data, data + 4), std::vector<uint8_t> (4, 0));
    // The read above has left zeros, so the pattern is needed again for the memory request to
    // prove anything.
    std::fill (data, data + 4, 0xAA);
    EXPECT_EQ (audio->mixerUnits[0]->sendGetMemRequest (0, data, 4), 2u);
    EXPECT_EQ (std::vector<uint8_t> (data, data + 4), std::vector<uint8_t> (4, 0));

    EXPECT_TRUE (lyrel->getRequestLog().empty());
}

TEST_F (UacRequestsTest, FailedAndShortReadsLeaveZeros)
{
    unsigned char data[4] = { 0xAA, 0xAA, 0xAA, 0xAA };
    lyrel->setStallClassRequests (true);
    // A failed read must clear the buffer as well as return 2, so a caller that ignores the result
    // sees zeros and no stale bytes.
    EXPECT_EQ (unit (I::internalClockId)->sendGetRequest (1, 0, data, 4), 2u);
    EXPECT_EQ (std::vector<uint8_t> (data, data + 4), std::vector<uint8_t> (4, 0));
    EXPECT_EQ (lyrel->getRequestLog().size(), 1u) << "a stalled request still reaches the device";

    lyrel->setStallClassRequests (false);
    lyrel->setShortReply (2);
    std::fill (data, data + 4, 0xAA);
    // A short reply still counts as success. Of the four bytes of 48000 only 0x80 and 0xBB arrive,
    // and the rest must read as 0.
    EXPECT_EQ (unit (I::internalClockId)->sendGetRequest (1, 0, data, 4), 0u);
    EXPECT_EQ (std::vector<uint8_t> (data, data + 4), (std::vector<uint8_t> { 0x80, 0xBB, 0, 0 }));

    // An entity the device does not have stalls.
    lyrel->setShortReply (-1);
    // Built by hand with id 0x70 in its fourth byte, because the parsed model has no such unit to
    // ask.
    UacLib::UacFeatureUnit stranger (std::vector<uint8_t> { 6, 0x24, 0x06, 0x70, 1, 0 }.data(), 6, handle, audio.get());
    EXPECT_EQ (stranger.sendGetRequest (1, 0, data, 1), 2u);
}

TEST_F (UacRequestsTest, GetMemOfZeroLengthCarriesNoData)
{
    // With length 0 no buffer is needed, so null is allowed, and the request still goes out.
    EXPECT_EQ (audio->mixerUnits[0]->sendGetMemRequest (2, nullptr, 0), 0u);
    const auto log = lyrel->getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    expectSetup (log[0], { 0xA1, 0x03, 0x0002, (uint16_t) (I::mixerUnitId << 8), 0 });
}

TEST (UacXUTypes, RegistryStartsWithTheSixStaticTypesInOrder)
{
    auto& all = UacLib::UacXUBase::getAllXUTypes();
    // More types may be registered by the time this runs, so only the first six places are fixed.
    ASSERT_GE (all.size(), 6);
    EXPECT_EQ (all[0], &UacLib::uacXUMarquenRoutingMatrix);
    EXPECT_EQ (all[1], &UacLib::uacXUMarquenMonoMixController);
    EXPECT_EQ (all[2], &UacLib::uacXUMarquenMonitorController);
    EXPECT_EQ (all[3], &UacLib::uacXUMarquenBlendMixer);
    EXPECT_EQ (all[4], &UacLib::uacXUMarquenInputControl);
    EXPECT_EQ (all[5], &UacLib::uacXUMarquenOutputControl);

    // Four of the six codes are 0, so a code alone does not identify a type. That is why the
    // addresses are compared above.
    const uint16_t codes[] = { 0, 2, 1, 0, 0, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (all[i]->getExtensionCode(), codes[i]);

    const auto before = all.size();
    // Constructing a type object registers it at the end of the list. `all` is a reference, so the
    // growth shows through it.
    UacLib::UacXUMarquenMonitorController member;
    EXPECT_EQ (all.size(), before + 1);
    EXPECT_EQ (all.getLast(), &member);
}

//==============================================================================
namespace
{
// Records callbacks from both kinds of clock entity in separate lists, so a test can check how
// often each change was reported and by which unit.
struct ClockListener : UacLib::UacClockSource::Listener, UacLib::UacClockSelector::Listener
{
    // The rate is read inside the callback, so it shows what the source has stored at that moment.
    void sampleRateChanged (UacLib::UacClockSource* s) override { rates.push_back ({ s->getUnitId(), s->getLastSampleRate() }); }
    void validityChanged (UacLib::UacClockSource* s) override { validity.push_back (s->getUnitId()); }
    void clockSourceChanged (UacLib::UacClockSelector* s) override { selections.push_back (s->getUnitId()); }

    std::vector<std::pair<uint8_t, int32_t>> rates; // the rate stored when called (the previous one)
    std::vector<uint8_t> validity;
    std::vector<uint8_t> selections;
};

using ClockPollingTest = UacRequestsTest;

// Runs one pass directly, without the message loop, so the number of passes is exact. A failed
// ASSERT here leaves only this function, and the calling test goes on.
void pollOnce()
{
    ASSERT_NE (UacLib::pollingTimer, nullptr);
    UacLib::pollingTimer->timerCallback();
}
} // namespace

TEST_F (ClockPollingTest, OnePassSendsTheGetCurRequestsSelectorFirst)
{
    pollOnce();
    const auto log = lyrel->getRequestLog();
    ASSERT_EQ (log.size(), 5u);
    // The selector is asked for its one-byte choice. Each source is then asked for its four-byte
    // rate (selector 1) and its one-byte validity (selector 2). Source 0x2C comes before 0x29,
    // although 0x29 is clockSources[0], because a pass runs the latest listener first.
    expectSetup (log[0], { 0xA1, 0x01, 0x0100, 0x2800, 1 });
    expectSetup (log[1], { 0xA1, 0x01, 0x0100, 0x2C00, 4 });
    expectSetup (log[2], { 0xA1, 0x01, 0x0200, 0x2C00, 1 });
    expectSetup (log[3], { 0xA1, 0x01, 0x0100, 0x2900, 4 });
    expectSetup (log[4], { 0xA1, 0x01, 0x0200, 0x2900, 1 });
}

TEST_F (ClockPollingTest, ChangesAreReportedOnce)
{
    ClockListener listener;
    for (auto* s : audio->clockSources)
        s->addListener (&listener);
    audio->clockSelectors[0]->addListener (&listener);

    const DebugOutputOn debugLines; // the rates seen are debug lines
    testing::internal::CaptureStderr();
    pollOnce();
    // Stored rates start at 0, so the first 48000 from each of the two sources counts as a change.
    EXPECT_EQ (listener.rates.size(), 2u) << "the first poll reports every non-zero rate";
    // Only the internal clock is reported. The optical clock is not valid yet, which is no change
    // from its starting state.
    EXPECT_EQ (listener.validity, (std::vector<uint8_t> { I::internalClockId }));
    EXPECT_EQ (listener.selections, (std::vector<uint8_t> { I::clockSelectorId }));
    EXPECT_EQ (audio->clockSources[0]->getLastSampleRate(), 48000);

    pollOnce();
    // Nothing has changed on the device since the last pass, so the count must stay at 2.
    EXPECT_EQ (listener.rates.size(), 2u);

    // One change of each kind: a new rate on one source, validity on the other, and a new choice
    // on the selector.
    lyrel->setSampleRate (I::internalClockId, 44100);
    lyrel->setClockValid (I::opticalClockId, true);
    lyrel->setControl (I::clockSelectorId, 1, 0, { 2 });
    pollOnce();
    // The second pass sees the same values again. If changes were reported on every pass, the
    // counts below would be too high.
    pollOnce();
    const auto err = testing::internal::GetCapturedStderr();

    ASSERT_EQ (listener.rates.size(), 3u);
    // The device already runs at 44100, but the callback still reads 48000. A listener that wants
    // the new rate cannot get it from getLastSampleRate() during the call.
    EXPECT_EQ (listener.rates[2], std::make_pair ((uint8_t) I::internalClockId, (int32_t) 48000))
        << "listeners are called before the new rate is stored";
    EXPECT_EQ (audio->clockSources[0]->getLastSampleRate(), 44100);
    EXPECT_EQ (listener.validity, (std::vector<uint8_t> { I::internalClockId, I::opticalClockId }));
    EXPECT_EQ (listener.selections.size(), 2u);
    EXPECT_EQ (audio->clockSelectors[0]->getLastSelection(), 2);
    EXPECT_NE (err.find ("INTERNAL_PROGRAMMABLE: 44100\n"), std::string::npos);
    EXPECT_NE (err.find ("EXTERNAL: 48000\n"), std::string::npos);
}

TEST_F (ClockPollingTest, FailedPollsChangeNothing)
{
    ClockListener listener;
    audio->clockSources[0]->addListener (&listener);
    audio->clockSelectors[0]->addListener (&listener);

    // Here requests go out and fail. A failed read leaves zeros in its buffer, and these must not
    // be taken for a new rate or selection.
    lyrel->setStallClassRequests (true);
    pollOnce();
    EXPECT_TRUE (listener.rates.empty());
    EXPECT_TRUE (listener.selections.empty());
    EXPECT_EQ (audio->clockSources[0]->getLastSampleRate(), 0);

    lyrel->setStallClassRequests (false);
    handle->close();
    lyrel->clearRequestLog();
    pollOnce();
    // With the handle closed the pass must not even send its requests, so the log cleared just
    // before stays empty.
    EXPECT_TRUE (lyrel->getRequestLog().empty());
    EXPECT_TRUE (listener.rates.empty());
}

TEST_F (ClockPollingTest, TimerPollsOnTheMessageLoopAndStopsWithTheLastClock)
{
    ClockListener listener;
    audio->clockSources[0]->addListener (&listener);
    // Building the model in SetUp registered its clock entities, and that alone started the timer.
    ASSERT_TRUE (UacLib::pollingTimer->isTimerRunning());
    EXPECT_EQ (UacLib::pollingTimer->getTimerInterval(), UacLib::PollingTimer::restingIntervalMs) << "nothing watches";
    // Here the pass must come from the running timer, so this test pumps the message loop and does
    // not call pollOnce().
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! listener.rates.empty(); }));

    // Destroying the model takes its clock entities off the list, and the timer stops when the
    // last one has gone.
    audio.reset();
    EXPECT_FALSE (UacLib::pollingTimer->isTimerRunning());
    EXPECT_TRUE (UacLib::pollingTimer->listeners.isEmpty());

    audio = std::make_unique<UsbAudioDevice> (handle);
    EXPECT_TRUE (UacLib::pollingTimer->isTimerRunning());
    // The two clock sources and the one clock selector.
    EXPECT_EQ (UacLib::pollingTimer->listeners.size(), 3);
}

TEST_F (ClockPollingTest, PassesComeAtTheQuickPaceOnlyWhileSomethingWatches)
{
    using UacLib::PollingTimer;
    auto* timer = UacLib::pollingTimer;
    ASSERT_EQ (timer->getNumWatchers(), 0);
    int passes = 0;
    // Counts passes by being a listener itself, so while it is registered it also keeps the timer
    // running.
    PollingTimer::Subscription counter ([&] { ++passes; });
    ASSERT_EQ (timer->getTimerInterval(), PollingTimer::restingIntervalMs);

    // A window comes: the first pass is due at once, and it sets the quick pace.
    timer->addWatcher();
    // The interval is shorter than the quick pace only until the first pass, so a new window need
    // not wait for fresh values. The pass itself then sets intervalMs, which is why the message
    // loop has to run before the next check.
    EXPECT_LT (timer->getTimerInterval(), PollingTimer::intervalMs);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return passes > 0; }));
    EXPECT_EQ (timer->getTimerInterval(), PollingTimer::intervalMs);

    // Two windows, one goes: still quick; the other goes: resting again.
    timer->addWatcher();
    EXPECT_EQ (timer->getTimerInterval(), PollingTimer::intervalMs) << "no extra pass for a second watcher";
    timer->removeWatcher();
    EXPECT_EQ (timer->getTimerInterval(), PollingTimer::intervalMs);
    timer->removeWatcher();
    EXPECT_EQ (timer->getTimerInterval(), PollingTimer::restingIntervalMs);
    EXPECT_TRUE (timer->isTimerRunning());

    // Watched while nothing is polled: the timer stays still until a listener comes, then
    // runs at the quick pace.
    audio.reset();
    // The subscription is still registered after the clocks have gone and would keep the timer
    // running, so it is taken off by hand.
    timer->removeListener (&counter);
    ASSERT_FALSE (timer->isTimerRunning());
    timer->addWatcher();
    EXPECT_FALSE (timer->isTimerRunning());
    // A watcher is already there, so the first listener starts the timer at intervalMs and not at
    // the resting pace.
    timer->addListener (&counter);
    EXPECT_EQ (timer->getTimerInterval(), PollingTimer::intervalMs);
    // Watchers are counted, so the three addWatcher calls in this test need three removals to
    // bring the count back to 0.
    timer->removeWatcher();
}

TEST_F (ClockPollingTest, ASubscriptionRunsAtEveryPassUntilItGoes)
{
    int passes = 0;
    // Held by pointer so that the test can end the subscription between two passes.
    auto subscription = std::make_unique<UacLib::PollingTimer::Subscription> ([&] { ++passes; });
    pollOnce();
    pollOnce();
    EXPECT_EQ (passes, 2);
    EXPECT_EQ (UacLib::pollingTimer->listeners.size(), 4) << "three clock entities and the subscription";
    subscription.reset();
    pollOnce();
    EXPECT_EQ (passes, 2);
    EXPECT_EQ (UacLib::pollingTimer->listeners.size(), 3);
}

TEST_F (ClockPollingTest, ListenerRemovedDuringPassIsSkippedAndOthersStillRun)
{
    // Counts its calls and, if given a victim, takes that listener off the list in the middle of a
    // pass.
    struct Remover : UacLib::PollingTimer::Listener
    {
        void timerCallback() override
        {
            ++calls;
            if (victim != nullptr)
                UacLib::pollingTimer->removeListener (victim);
        }
        UacLib::PollingTimer::Listener* victim = nullptr;
        int calls = 0;
    } first, remover;

    UacLib::pollingTimer->addListener (&first);
    // Added last so that it runs first: `first` is then removed before its turn comes. In the
    // other order `first` would already have been called, and the skipping would not be tested.
    UacLib::pollingTimer->addListener (&remover);
    remover.victim = &first;
    pollOnce();
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (first.calls, 0);
    // Five is the count for a full pass over the three clock entities, so the removal made the
    // pass skip nobody else.
    EXPECT_EQ (lyrel->getRequestLog().size(), 5u) << "the clock entities still polled";
    // Both objects are locals and must be off the list before they go. `first` was already removed
    // during the pass.
    UacLib::pollingTimer->removeListener (&remover);
}

//==============================================================================
namespace
{
// Reads one 16-bit level per channel, low byte first, so 15 channels take 30 bytes. The bytes
// 0xE8, 0x03 give 0x03E8, which is 1000.
std::vector<uint16_t> readLevels (UacLib::UacUnitBase& mixer, short offset, unsigned int count)
{
    std::vector<unsigned char> bytes (2 * count, 0);
    EXPECT_EQ (mixer.sendGetMemRequest (offset, bytes.data(), 2 * count), 0u);
    std::vector<uint16_t> levels;
    for (unsigned int i = 0; i < count; ++i)
        levels.push_back ((uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return levels;
}

// Reads one byte per channel. The 0xAA fill keeps a byte that was never written from passing for a
// flag of 0 or 1.
std::vector<uint8_t> readPeaks (UacLib::UacUnitBase& mixer, short offset, unsigned int count)
{
    std::vector<unsigned char> bytes (count, 0xAA);
    EXPECT_EQ (mixer.sendGetMemRequest (offset, bytes.data(), count), 0u);
    return { bytes.begin(), bytes.end() };
}

// These must match the channel counts of the simulated mixer unit, since they set the length of
// each block read.
constexpr unsigned int mixerInputs = 15, mixerOutputs = 4;
} // namespace

TEST_F (UacRequestsTest, MeterSignalMovesOncePerPollOfTheInputLevels)
{
    auto& mixer = *audio->mixerUnits[0];
    lyrel->setInputSignal (I::analogueInputTerminalId, 1, 1000);
    // The offset picks the block: 0 holds input levels, 1 output levels, 2 input peaks and 3
    // output peaks.
    EXPECT_EQ (readLevels (mixer, 0, mixerInputs)[0], 1000) << "still until switched on";

    lyrel->setMeterSignal (true);
    const auto first = readLevels (mixer, 0, mixerInputs);
    const auto firstOutputs = readLevels (mixer, 1, mixerOutputs);
    EXPECT_EQ (readLevels (mixer, 1, mixerOutputs), firstOutputs) << "outputs answer the last poll's step";
    readPeaks (mixer, 2, mixerInputs);
    readPeaks (mixer, 3, mixerOutputs);
    // Five reads have gone out since the signal was switched on, but only the one at offset 0
    // moved the step. Output levels and both peak blocks answer for the step already reached.
    EXPECT_EQ (lyrel->getMeterSignalStep(), 1u);

    const auto second = readLevels (mixer, 0, mixerInputs);
    EXPECT_EQ (lyrel->getMeterSignalStep(), 2u);
    for (unsigned int ch = 0; ch < mixerInputs; ++ch)
    {
        EXPECT_NE (first[ch], second[ch]) << "input " << ch;
        EXPECT_EQ (first[ch], I::meterSignalLevel (1, ch, false));
        EXPECT_EQ (second[ch], I::meterSignalLevel (2, ch, false));
    }
    EXPECT_NE (first, std::vector<uint16_t> (mixerInputs, first[0])) << "each channel its own wave";
    // The second read of the input levels moved the outputs on to step 2 as well.
    EXPECT_NE (readLevels (mixer, 1, mixerOutputs), firstOutputs);

    // Two bytes of 0x11 make the level 0x1111. Memory set by a test takes the place of the moving
    // signal for that block.
    lyrel->setMemory (I::mixerUnitId, 0, std::vector<uint8_t> (2 * mixerInputs, 0x11));
    EXPECT_EQ (readLevels (mixer, 0, mixerInputs), std::vector<uint16_t> (mixerInputs, 0x1111)) << "a set block wins";
}

TEST (SimulatedMeterSignal, EveryChannelMostlyQuietAndNowAndThenNearFullScale)
{
    constexpr uint32_t steps = 4000; // about three minutes of 50 ms polls
    for (bool output : { false, true })
        for (unsigned int ch = 0; ch < (output ? mixerOutputs : mixerInputs); ++ch)
        {
            SCOPED_TRACE (juce::String (output ? "output " : "input ") + juce::String (ch));
            int nearFullScale = 0, belowMinus10dB = 0;
            for (uint32_t step = 0; step < steps; ++step)
            {
                const auto level = I::meterSignalLevel (step, ch, output);
                nearFullScale += level >= 58409 ? 1 : 0; // -1 dB
                // 20724 is -10 dB of 65535, as 65535 times 0.3162 is about 20724.
                belowMinus10dB += level < 20724 ? 1 : 0;
            }
            EXPECT_GT (nearFullScale, 0);
            // With 4000 steps the limits are fewer than 80 near full scale and more than 3000
            // below -10 dB.
            EXPECT_LT (nearFullScale, (int) steps / 50);
            EXPECT_GT (belowMinus10dB, (int) steps * 3 / 4);
        }
}

TEST_F (UacRequestsTest, MeterSignalPeaksFollowTheLevelsOfTheSamePoll)
{
    auto& mixer = *audio->mixerUnits[0];
    lyrel->setMeterSignal (true);
    int peaksSeen = 0;
    for (uint32_t poll = 1; poll <= 400; ++poll)
    {
        // Input levels must be read first, because this read moves the step. Peaks read before it
        // would belong to the previous poll.
        const auto levels = readLevels (mixer, 0, mixerInputs);
        const auto peaks = readPeaks (mixer, 2, mixerInputs);
        const auto outputLevels = readLevels (mixer, 1, mixerOutputs);
        const auto outputPeaks = readPeaks (mixer, 3, mixerOutputs);
        for (unsigned int ch = 0; ch < mixerInputs; ++ch)
        {
            EXPECT_EQ (peaks[ch], levels[ch] >= 58409 ? 1 : 0) << "poll " << poll << " input " << ch;
            peaksSeen += peaks[ch];
        }
        for (unsigned int ch = 0; ch < mixerOutputs; ++ch)
            EXPECT_EQ (outputPeaks[ch], outputLevels[ch] >= 58409 ? 1 : 0) << "poll " << poll << " output " << ch;
    }
    // Without at least one peak, the comparisons above would only have shown that zeros match
    // zeros.
    EXPECT_GT (peaksSeen, 0);
}
