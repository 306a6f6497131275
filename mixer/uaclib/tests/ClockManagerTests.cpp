/*
 * Tests clock source and sample rate control against a simulated USB device and simulated audio
 * hardware, with one last test on the machine's own ALSA cards. The fixture plugs in and opens the
 * device, then gives the global clockManager a hardware system built on the same `lyrel` object,
 * so what the manager changes can be read back from that object. Tests shape the hardware through
 * its per-device state, indexed in the order the devices were passed. The clock manager calls
 * return 0 when they worked and 2 when they did not.
 */
#include "SimFixture.h"

#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>

using namespace uaclibtest;
using UacLib::UsbAudioDevice;
using UacSim::SimulatedAudioHardware;
using I = SimulatedInterface;

namespace
{
class ClockManagerTest : public SimBusTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since plugging in a device needs the bus it prepares.
        SimBusTest::SetUp();
        lyrel = SimulatedInterface::createLyrel();
        handle = plugAndFind (lyrel);
        ASSERT_NE (handle, nullptr);
        ASSERT_EQ (handle->open(), 0u);
        audio = std::make_unique<UsbAudioDevice> (handle);
        useHardware ({ lyrel });
    }

    void TearDown() override
    {
        // Torn down in reverse: `audio` wraps `handle`, so it goes while the bus still stands. The
        // manager is global, and null takes the simulated system from it before the next test.
        audio.reset();
        UacLib::clockManager.setAudioHardwareSystem (nullptr);
        SimBusTest::TearDown();
    }

    // Replaces the system in use, so references and pointers to the previous hardware are no
    // longer valid after this call.
    SimulatedAudioHardware& useHardware (std::vector<std::shared_ptr<SimulatedInterface>> devices)
    {
        auto owned = std::make_unique<SimulatedAudioHardware> (std::move (devices));
        // The plain pointer is taken before ownership moves to the manager; it stays good until
        // the manager gets another system.
        hardware = owned.get();
        UacLib::clockManager.setAudioHardwareSystem (std::move (owned));
        return *hardware;
    }

    // Goes straight to the implementation, so tests can check the result codes.
    UacLib::ClockManagerImplBase& clocks() { return *UacLib::clockManager.impl; }

    std::shared_ptr<SimulatedInterface> lyrel;
    UacLib::UsbDevice* handle = nullptr;
    std::unique_ptr<UsbAudioDevice> audio;
    SimulatedAudioHardware* hardware = nullptr;
};
} // namespace

TEST_F (ClockManagerTest, SelectingAClockIdSelectsThePlatformSourceOfThatName)
{
    ASSERT_EQ (lyrel->getSelectedClockId(), I::internalClockId);

    {
        const DebugOutputOn debugLines; // the chosen source's name is a debug line
        testing::internal::CaptureStderr();
        audio->clockSelectors[0]->setClockSource (I::opticalClockId);
        EXPECT_NE (testing::internal::GetCapturedStderr().find ("Optical 1\n"), std::string::npos);
    }
    EXPECT_EQ (lyrel->getSelectedClockId(), I::opticalClockId);

    audio->clockSelectors[0]->setClockSource (I::internalClockId);
    EXPECT_EQ (lyrel->getSelectedClockId(), I::internalClockId);

    // An id without a clock source sends nothing and changes nothing.
    lyrel->clearRequestLog();
    audio->clockSelectors[0]->setClockSource (0x2D);
    EXPECT_TRUE (lyrel->getRequestLog().empty());
    EXPECT_EQ (lyrel->getSelectedClockId(), I::internalClockId);

    // The next poll reports the selector's new pin.
    struct : UacLib::UacClockSelector::Listener
    {
        void clockSourceChanged (UacLib::UacClockSelector*) override { ++changes; }
        int changes = 0;
    } listener;
    // Added only now, so the switches made above are not counted.
    audio->clockSelectors[0]->addListener (&listener);
    audio->clockSelectors[0]->setClockSource (I::opticalClockId);
    // Fired by hand, which spares the test from waiting for real time to pass.
    UacLib::pollingTimer->timerCallback();
    EXPECT_EQ (listener.changes, 1);
    // Selector pins count from 1, so 2 is the second source, the optical one.
    EXPECT_EQ (audio->clockSelectors[0]->getLastSelection(), 2);
}

TEST_F (ClockManagerTest, ClockSourceResults)
{
    EXPECT_EQ (clocks().setClockSource (audio.get(), "Optical 1"), 0u);
    EXPECT_EQ (clocks().setClockSource (audio.get(), "optical 1"), 2u) << "names match exactly";
    EXPECT_EQ (clocks().setClockSource (audio.get(), "Word Clock"), 2u);
    EXPECT_EQ (clocks().setClockSource (nullptr, "Internal"), 2u);

    hardware->getState (0).hasClockSourceControl = false;
    EXPECT_EQ (clocks().setClockSource (audio.get(), "Internal"), 2u) << "no clock-source list without the control";

    hardware->getState (0).hasClockSourceControl = true;
    // Devices are matched by name, so the renamed card is missed by all three calls that follow.
    hardware->getState (0).nameOverride = "Some Other Card";
    EXPECT_EQ (clocks().setClockSource (audio.get(), "Internal"), 2u) << "a device of another name is never found";
    // An odd start value: still finding 7 afterwards proves that a failed call leaves the output
    // alone.
    unsigned int rate = 7;
    EXPECT_EQ (clocks().getCurrentSampleRate (audio.get(), rate), 2u);
    EXPECT_EQ (rate, 7u);
    EXPECT_EQ (clocks().setSampleRate (audio.get(), 48000), 2u);
}

TEST_F (ClockManagerTest, SampleRates)
{
    auto& state = hardware->getState (0);

    // Each pair is a minimum and a maximum. Two single rates are on offer, and 44100 is neither.
    state.rateRanges = { { 48000, 48000 }, { 96000, 96000 } };
    EXPECT_EQ (clocks().setSampleRate (audio.get(), 44100), 2u);
    EXPECT_EQ (lyrel->getSampleRate (I::internalClockId), 48000) << "nothing changes";
    EXPECT_EQ (clocks().setSampleRate (audio.get(), 96000), 0u);
    EXPECT_EQ (lyrel->getSampleRate (I::internalClockId), 96000);

    // 96000 lies between the limits but is refused, because 44100 is the only minimum here.
    state.rateRanges = { { 44100, 192000 } };
    EXPECT_EQ (clocks().setSampleRate (audio.get(), 96000), 2u) << "only a range's minimum is a valid rate";

    unsigned int rate = 0;
    // The fraction is cut off, not rounded: 47999.6 becomes 47999.
    state.actualRate = 47999.6;
    EXPECT_EQ (clocks().getCurrentSampleRate (audio.get(), rate), 0u);
    EXPECT_EQ (rate, 47999u);

    state.actualRate = -1.0; // no measured rate: the nominal one
    EXPECT_EQ (clocks().getCurrentSampleRate (audio.get(), rate), 0u);
    // The nominal rate is still the 96000 accepted above; the refused call in between did not
    // touch it.
    EXPECT_EQ (rate, 96000u);
}

TEST_F (ClockManagerTest, TwoDevicesOfTheSameNameUseTheFirst)
{
    auto second = SimulatedInterface::createLyrel();
    auto& hw = useHardware ({ lyrel, second });
    // Two different rates show which of the equally named devices answered.
    hw.getState (0).actualRate = 44100.0;
    hw.getState (1).actualRate = 96000.0;
    unsigned int rate = 0;
    EXPECT_EQ (clocks().getCurrentSampleRate (audio.get(), rate), 0u);
    EXPECT_EQ (rate, 44100u);
    EXPECT_EQ (hw.getListenerCount(), 0) << "every looked-up device stops listening when the call ends";
}

TEST_F (ClockManagerTest, EmptyOrUnreadableDeviceListsFindNothing)
{
    useHardware ({});
    testing::internal::CaptureStderr();
    EXPECT_EQ (clocks().setClockSource (audio.get(), "Internal"), 2u);
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("No devices\n\n"), std::string::npos);

    auto& hw = useHardware ({ lyrel });
    // An unreadable list ends in the same result 2 as an empty one; only the message tells them
    // apart.
    hw.setListUnreadable (true);
    testing::internal::CaptureStderr();
    unsigned int rate = 0;
    EXPECT_EQ (clocks().getCurrentSampleRate (audio.get(), rate), 2u);
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("Could not get device Ids"), std::string::npos);
}

TEST_F (ClockManagerTest, PlatformDeviceRefreshesOnNotificationsAndTellsListeners)
{
    // A manager of its own, apart from the global one the fixture set up.
    UacLib::CoreAudioDeviceManager manager;
    auto owned = std::make_unique<SimulatedAudioHardware> (std::vector<std::shared_ptr<SimulatedInterface>> { lyrel });
    // Moving the unique_ptr hands over ownership but not the object, so this reference stays valid
    // while `manager` keeps the system.
    auto& hw = *owned;
    manager.setSystem (std::move (owned));
    // Set before the lookup, so the device already finds this rate when it is created.
    hw.getState (0).actualRate = 48000.0;

    auto device = manager.getDeviceByName ("Lyrel");
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->clockSources.size(), 2);
    EXPECT_EQ (device->clockSources[0].name, "Internal");
    EXPECT_EQ (device->clockSources[0].id, (uint32_t) I::internalClockId);
    EXPECT_EQ (device->clockSources[1].name, "Optical 1");
    EXPECT_EQ (device->currentClockSourceId, (uint32_t) I::internalClockId);
    EXPECT_EQ (device->actualSampleRate, 48000.0);

    struct : UacLib::CoreAudioDevice::Listener
    {
        void sampleRateChanged (double r) override { rates.push_back (r); }
        void clockSourceChanged() override { ++clockChanges; }
        std::vector<double> rates;
        int clockChanges = 0;
    } listener;
    device->addListener (&listener);

    // The listener is checked right after the change, with no polling: the notification arrives
    // within the call.
    hw.setActualSampleRate (0, 44100.0);
    EXPECT_EQ (listener.rates, std::vector<double> { 44100.0 });
    device->getHalDevice().SetCurrentClockSourceByID (I::opticalClockId);
    EXPECT_EQ (listener.clockChanges, 1);
    EXPECT_EQ (device->currentClockSourceId, (uint32_t) I::opticalClockId);
    // Repeats the rate set above, so the list must stay at one entry.
    hw.setActualSampleRate (0, 44100.0);
    EXPECT_EQ (listener.rates.size(), 1u) << "an unchanged rate is not reported";

    device.reset();
    // Letting go of the device must also end its registration with the hardware.
    EXPECT_EQ (hw.getListenerCount(), 0);
    EXPECT_EQ (manager.getDeviceByName ("Nobody"), nullptr);
}

// Runs on whatever cards the machine has. With none, the loop is skipped and only the listing and
// the lookup of id 0 are tested.
TEST (AlsaAudioHardware, ListsCardsWithoutFailing)
{
    auto system = UacLib::createAlsaAudioHardwareSystem();
    std::vector<uint32_t> ids;
    EXPECT_TRUE (system->GetDeviceIDs (ids));
    for (auto id : ids)
    {
        auto device = system->CreateDevice (id);
        ASSERT_NE (device, nullptr);
        // The name depends on the machine, so the call just has to return.
        device->CopyName();
        if (device->HasClockSourceControl())
        {
            EXPECT_GT (device->GetNumberAvailableClockSources(), 0u);
        }
        EXPECT_FALSE (device->SetNominalSampleRate (48000.0)) << "ALSA cannot set a card's rate from outside";
    }
    // Each listed id must give a device and 0 must give none, so 0 cannot be a card's id here,
    // although ALSA itself numbers cards from 0.
    EXPECT_EQ (system->CreateDevice (0), nullptr);
}
