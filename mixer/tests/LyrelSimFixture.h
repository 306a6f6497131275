#pragma once

#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>
#include <uaclib/UsbAudioDevice.h>
#include <uaclib/ClockManager.h>
#include <uaclib_sim/SimulatedAudioHardware.h>
#include <uaclib_sim/SimulatedUsbBus.h>

namespace mixertest
{
using UacSim::RecordedRequest;
using UacSim::SimulatedInterface;

/** An opened simulated Lyrel with its audio device model, on a fresh device list. */
class LyrelSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UacLib::UsbDevices::deleteInstance();
        bus = std::make_shared<UacSim::SimulatedUsbBus>();
        bus->install();
        lyrel = SimulatedInterface::createLyrel (simulatorOptions());
        bus->plug (lyrel);
        auto found = UacLib::UsbDevices::getInstance()->getImpl()->getDevice ((short) 0x2708, (short) 0x0004);
        ASSERT_FALSE (found.isEmpty());
        audio = std::make_unique<UacLib::UsbAudioDevice> (found.getLast());
        ASSERT_EQ (found.getLast()->open(), 0u);
        lyrel->clearRequestLog();
    }

    /** The simulated interface's options; a fixture may give it more units. */
    virtual SimulatedInterface::Options simulatorOptions() const { return {}; }

    void TearDown() override
    {
        audio.reset();
        UacLib::UsbDevices::deleteInstance();
        UacLib::UsbDevices::setBackendFactory ({});
        testsupport::drainMessageQueue();
    }

    /** Lets the clock manager see the simulated interface as a platform audio device running
        at `rate`; undone by uninstallSimulatedAudioHardware(). */
    UacSim::SimulatedAudioHardware* installSimulatedAudioHardware (double rate)
    {
        auto owned = std::make_unique<UacSim::SimulatedAudioHardware> (std::vector<std::shared_ptr<SimulatedInterface>> { lyrel });
        auto* hardware = owned.get();
        UacLib::clockManager.setAudioHardwareSystem (std::move (owned));
        hardware->setActualSampleRate (0, rate);
        return hardware;
    }

    static void uninstallSimulatedAudioHardware() { UacLib::clockManager.setAudioHardwareSystem (nullptr); }

    /** SET CUR requests sent since the log was last cleared. */
    std::vector<RecordedRequest> setRequests() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : lyrel->getRequestLog())
            if (r.bmRequestType == 0x21 && r.bRequest == 0x01)
                out.push_back (r);
        return out;
    }

    std::shared_ptr<UacSim::SimulatedUsbBus> bus;
    std::shared_ptr<SimulatedInterface> lyrel;
    std::unique_ptr<UacLib::UsbAudioDevice> audio;
};

inline uint16_t le16 (const RecordedRequest& r)
{
    return r.data.size() >= 2 ? (uint16_t) (r.data[0] | (r.data[1] << 8)) : 0xFFFF;
}
} // namespace mixertest
