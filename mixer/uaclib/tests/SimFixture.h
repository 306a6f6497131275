#pragma once

#include <gtest/gtest.h>
#include <testsupport/MessageLoop.h>
#include <uaclib/Diagnostics.h>
#include <uaclib/UsbAudioDevice.h>
#include <uaclib_sim/SimulatedUsbBus.h>

namespace uaclibtest
{
using UacSim::RecordedRequest;
using UacSim::SimulatedInterface;
using UacSim::SimulatedUsbBus;

/** A simulated bus installed under a fresh device list, torn down after each test. */
/** Turns the debug lines on for its lifetime (they are what some tests read). */
struct DebugOutputOn
{
    DebugOutputOn() { ::setenv (UacLib::debugVariable, "1", 1); }
    ~DebugOutputOn() { ::unsetenv (UacLib::debugVariable); }
};

class SimBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UacLib::UsbDevices::deleteInstance();
        bus = std::make_shared<SimulatedUsbBus>();
        bus->install();
    }

    void TearDown() override
    {
        UacLib::UsbDevices::deleteInstance();
        UacLib::UsbDevices::setBackendFactory ({});
        testsupport::drainMessageQueue();
    }

    UacLib::UsbDevicesImpl& list() { return *UacLib::UsbDevices::getInstance()->getImpl(); }

    /** Plugs a device in before the list exists, so it is found by the first enumeration. */
    UacLib::UsbDevice* plugAndFind (std::shared_ptr<SimulatedInterface> device)
    {
        const auto vid = device->getOptions().vendorId;
        const auto pid = device->getOptions().productId;
        bus->plug (std::move (device));
        auto found = list().getDevice ((short) vid, (short) pid);
        return found.isEmpty() ? nullptr : found.getLast();
    }

    std::shared_ptr<SimulatedUsbBus> bus;
};

/** A device carrying the given audio-control descriptors after a configuration descriptor
    and an audio-control interface descriptor. wTotalLength of the configuration covers all. */
inline std::vector<uint8_t> configurationWith (const std::vector<std::vector<uint8_t>>& descriptors)
{
    std::vector<uint8_t> c { 9, 0x02, 0, 0, 1, 1, 0, 0x80, 50, 9, 0x04, 0, 0, 0, 0x01, 0x01, 0x20, 0 };
    for (auto& d : descriptors)
        c.insert (c.end(), d.begin(), d.end());
    c[2] = (uint8_t) (c.size() & 0xff);
    c[3] = (uint8_t) (c.size() >> 8);
    return c;
}

/** An audio-control header whose wTotalLength is `total`. */
inline std::vector<uint8_t> header (uint16_t total)
{
    return { 9, 0x24, 0x01, 0x00, 0x02, 0x0A, (uint8_t) (total & 0xff), (uint8_t) (total >> 8), 0 };
}

inline std::shared_ptr<SimulatedInterface> deviceWithConfiguration (std::vector<uint8_t> configuration)
{
    return std::make_shared<SimulatedInterface> (SimulatedInterface::Options(), std::move (configuration),
                                                 std::map<uint8_t, juce::String>());
}
} // namespace uaclibtest
