#pragma once

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace dravontest
{
/** A simulated unit with memory on a bus of its own, reached through the HID seam by a
    running device object. */
struct SimulatedUnitTest : ::testing::Test
{
    SimulatedUnitTest()
    {
        VxDravonHardwareLibrary::use();
        usb::HIDBackend::setInstance (backend);
    }
    ~SimulatedUnitTest() override
    {
        dravon.reset();
        testsupport::drainMessageQueue();
        usb::HIDBackend::setInstance (nullptr);
    }

    /** Plugs a unit of the model with this firmware and opens it. */
    void connect (const std::string& model, const std::string& serial = {}, int major = 4, int minor = 22)
    {
        unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus->plugProtocolModel (model, serial));
        ASSERT_NE (unit, nullptr);
        auto identity = unit->getIdentity();
        identity.firmwareMajor = (std::uint8_t) major;
        identity.firmwareMinor = (std::uint8_t) minor;
        unit->setIdentity (identity);
        usb::HIDDeviceInfo info;
        for (const auto& d : backend->enumerate (0, 0))
            if (d.serialNumber == juce::String (unit->getSerialNumber()))
                info = d;
        dravon = std::make_unique<dravon::ASyncDravon> (std::make_unique<usb::USBChannel> (info), dravon::async::MessageManagerNotifierBuilder());
        ASSERT_TRUE (dravon->isConnected());
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
    std::shared_ptr<dravonsim::MemoryUnit> unit;
    std::unique_ptr<dravon::ASyncDravon> dravon;
};
} // namespace dravontest
