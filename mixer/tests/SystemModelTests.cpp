/*
 * Drives a SystemModel against a simulated interface and simulated audio hardware, and checks how
 * it follows the host's sample rate, chooses a clock source and sets the optical input's format.
 * The tests move the model on by hand, calling its timerCallback or, through poll(), that of the
 * shared polling timer. They change something on the simulated side, let a pass run and then
 * compare the model's state, the requests the interface logged and the notifications a recorder
 * collected.
 */
#include "LyrelSimFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/SystemModel.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>

using namespace mixertest;
using I = SimulatedInterface;

namespace
{
// Keeps plain and indexed notifications apart, each list in order of arrival.
struct SystemRecorder : SystemModel::Listener
{
    void parameterChanged (SystemModel::Parameter p) override { plain.push_back ((int) p); }
    void parameterChanged (SystemModel::Parameter p, int i) override { indexed.push_back ({ (int) p, i }); }
    std::vector<int> plain;
    std::vector<std::pair<int, int>> indexed;
};

class SystemModelTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        auto owned = std::make_unique<UacSim::SimulatedAudioHardware> (std::vector<std::shared_ptr<SimulatedInterface>> { lyrel });
        // The clock manager takes the hardware over on the next line; this pointer only borrows
        // it, to change rates during a test.
        hardware = owned.get();
        UacLib::clockManager.setAudioHardwareSystem (std::move (owned));
        // Both clocks and the host's device begin at the same rate, so a mismatch arises only
        // where a test makes one.
        for (auto id : { I::internalClockId, I::opticalClockId })
            lyrel->setSampleRate (id, 48000);
        hardware->setActualSampleRate (0, 48000);
    }

    void TearDown() override
    {
        // The model goes first, before the hardware is taken from the clock manager and before the
        // base fixture, whose audio object it was given, is torn down.
        system.reset();
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
        LyrelSimTest::TearDown();
    }

    void build()
    {
        system = std::make_unique<SystemModel> (nullptr, audio.get(), definition);
        // A new model reports 44100 until its first pass, which picks up the 48000 set above.
        system->timerCallback();
    }

    void poll()
    {
        ASSERT_NE (UacLib::pollingTimer, nullptr);
        UacLib::pollingTimer->timerCallback();
    }

    lyrelProductDefinition definition;
    UacSim::SimulatedAudioHardware* hardware = nullptr;
    std::unique_ptr<SystemModel> system;
};

TEST (SystemModelRates, HostRatesRoundToTheNearestHundred)
{
    // A rate midway goes up: 44150 becomes 44200, while 44149 still becomes 44100.
    const std::pair<int, int> cases[] = { { 44099, 44100 }, { 44140, 44100 }, { 44150, 44200 }, { 44149, 44100 },
                                          { 48000, 48000 }, { 0, 0 } };
    for (auto& c : cases)
        EXPECT_EQ (SystemModel::roundRate (c.first), c.second) << c.first;
}

TEST_F (SystemModelTest, TheHostRateIsCheckedEveryHundredMillisecondsOfPollingPasses)
{
    build();
    ASSERT_EQ (system->getHostSampleRate(), 48000);

    // At rest a pass comes every 250 ms: each one checks.
    hardware->setActualSampleRate (0, 44100);
    poll();
    EXPECT_EQ (system->getHostSampleRate(), 44100);

    // While a window watches, passes come every 50 ms: every second one checks.
    UacLib::pollingTimer->addWatcher();
    // Takes the watcher back however the test ends, also when a fatal assertion returns early.
    const juce::ScopeGuard unwatch { [] { UacLib::pollingTimer->removeWatcher(); } };
    hardware->setActualSampleRate (0, 48000);
    // Only 50 of the 100 ms have passed, so the old rate stays; the next pass completes them.
    poll();
    EXPECT_EQ (system->getHostSampleRate(), 44100);
    poll();
    EXPECT_EQ (system->getHostSampleRate(), 48000);

    // The model's own passes end with it.
    system.reset();
    hardware->setActualSampleRate (0, 44100);
    // There is no model left to ask: the pass just must not reach the one that was destroyed.
    poll();
}

TEST_F (SystemModelTest, StartUpRoutesReadsTheClockAndWatchesTheHostRate)
{
    // Made without build(), to see the state before the first pass: 44100, although the hardware
    // runs at 48000.
    system = std::make_unique<SystemModel> (nullptr, audio.get(), definition);
    EXPECT_EQ (system->getNumRoutingModels(), 2);
    EXPECT_EQ (system->getCurrentClockSource(), I::internalClockId);
    EXPECT_EQ (system->getHostSampleRate(), 44100);
    EXPECT_EQ (system->getNumOpticalInputs(), 1);
    EXPECT_EQ (system->getOpticalInputMode (0), SystemModel::Spdif);
    bool sentFormat = false;
    // Start-up may log other requests too, so the whole log is searched for the one to the optical
    // terminal.
    for (auto& r : setRequests())
        sentFormat |= (r.wIndex >> 8) == I::opticalInputTerminalId && r.wValue == 0x0000
                      && r.data == std::vector<uint8_t> { 1, 0, 0, 0 };
    EXPECT_TRUE (sentFormat) << "optical input 1 starts in S/PDIF";

    SystemRecorder rec;
    // Adding a listener reports the current state to it at once, which is why the record is
    // cleared before changes are checked.
    system->addListener (&rec);
    EXPECT_EQ (rec.indexed, (std::vector<std::pair<int, int>> { { SystemModel::OpticalInputMode, 0 } }));
    EXPECT_EQ (rec.plain, (std::vector<int> { 0, 1, 4, 5, 6 }));
    rec.plain.clear();

    hardware->setActualSampleRate (0, 44099);
    system->timerCallback();
    EXPECT_EQ (system->getHostSampleRate(), 44100);
    EXPECT_TRUE (rec.plain.empty()) << "44099 rounds to the rate already held";

    hardware->setActualSampleRate (0, 47990);
    system->timerCallback();
    EXPECT_EQ (system->getHostSampleRate(), 48000);
    EXPECT_EQ (rec.plain.back(), (int) SystemModel::SampleRate);

    // No matching audio device: the update is skipped, the last rate stays.
    UacLib::clockManager.setAudioHardwareSystem (std::make_unique<UacSim::SimulatedAudioHardware> (
        std::vector<std::shared_ptr<SimulatedInterface>> {}));
    // The old hardware belonged to the clock manager, which now holds another, so this pointer
    // must not be used again.
    hardware = nullptr;
    system->timerCallback();
    EXPECT_EQ (system->getHostSampleRate(), 48000);
    // The recorder is local and ends before the model, which the fixture keeps until TearDown.
    system->removeListener (&rec);
}

TEST_F (SystemModelTest, InvalidPreferredSourceFallsBackAndReturnsWhenValid)
{
    lyrel->setClockValid (I::opticalClockId, false);
    build();
    poll(); // the clock entities learn their first state
    ASSERT_EQ (system->getHostSampleRate(), 48000);

    SystemRecorder rec;
    system->addListener (&rec);
    rec.plain.clear();
    system->setPreferredClockSource (I::opticalClockId);
    // The preference is kept and announced even while its clock cannot be used; only the selection
    // stays internal.
    EXPECT_EQ (rec.plain, (std::vector<int> { SystemModel::PreferredClockSource }));
    EXPECT_EQ (lyrel->getSelectedClockId(), I::internalClockId);
    EXPECT_EQ (system->getClockStatus (0), 0) << "no valid signal";

    lyrel->setClockValid (I::opticalClockId, true);
    poll(); // validity change: status re-checked and the preferred source chosen
    EXPECT_EQ (lyrel->getSelectedClockId(), I::opticalClockId);
    EXPECT_EQ (system->getClockStatus (0), 2);
    poll(); // the selector reports its new pin
    EXPECT_EQ (system->getCurrentClockSource(), I::opticalClockId);

    // A signal at another rate counts as valid but mismatched, and the internal clock takes over.
    system->setPreferredClockSource (I::internalClockId);
    EXPECT_EQ (lyrel->getSelectedClockId(), I::internalClockId);
    poll();
    EXPECT_EQ (system->getCurrentClockSource(), I::internalClockId);
    lyrel->setSampleRate (I::opticalClockId, 44100);
    system->setPreferredClockSource (I::opticalClockId);
    EXPECT_EQ (lyrel->getSelectedClockId(), I::internalClockId);
    poll();
    // The status is 0 without a valid signal, 1 for a valid one at 44100 against the host's 48000,
    // and 2 when the rates agree.
    EXPECT_EQ (system->getClockStatus (0), 1);
    system->removeListener (&rec);
}

TEST_F (SystemModelTest, OpticalModesStoreAnyValueButSendOnlyKnownFormats)
{
    build();
    SystemRecorder rec;
    system->addListener (&rec);
    rec.indexed.clear();
    lyrel->clearRequestLog();

    // The value 2 is stored and announced, but no request goes out for it.
    system->setOpticalInputMode (0, 2);
    EXPECT_TRUE (setRequests().empty());
    EXPECT_EQ (system->getOpticalInputMode (0), 2);
    system->setOpticalInputMode (3, SystemModel::Adat);
    EXPECT_EQ (system->getOpticalInputMode (3), SystemModel::Adat);
    ASSERT_EQ (setRequests().size(), 1u);
    // wValue carries the input's index, 0 for the input set at start-up and 3 here. The first data
    // byte tells the formats apart: 1 for S/PDIF, 0 for ADAT.
    EXPECT_EQ (setRequests()[0].wValue, 0x0003);
    EXPECT_EQ (setRequests()[0].data, (std::vector<uint8_t> { 0, 0, 0, 0 }));
    EXPECT_EQ (rec.indexed, (std::vector<std::pair<int, int>> { { SystemModel::OpticalInputMode, 0 }, { SystemModel::OpticalInputMode, 3 } }));
    system->removeListener (&rec);
}
} // namespace
