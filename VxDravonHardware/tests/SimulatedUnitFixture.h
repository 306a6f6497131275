#pragma once

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dravontest
{
/** What the backend lists for this simulated unit (empty, and a failure, when it is not there). */
inline usb::HIDDeviceInfo deviceInfoOf (usb::HIDBackend& backend, const dravonsim::Unit& unit)
{
    for (const auto& d : backend.enumerate (0, 0))
        if (d.serialNumber == juce::String (unit.getSerialNumber()))
            return d;
    ADD_FAILURE() << "unit not on the bus";
    return {};
}

/** Plugs a unit of the model with this firmware into the bus (the unit comes back through
    @p unit) and opens it with a running device object of the given class, which takes a
    channel and a notifier builder. Empty when no such unit could be plugged. */
template <class Device = dravon::ASyncDravon>
std::unique_ptr<Device> openSimulatedUnit (dravonsim::Bus& bus, usb::SimulatedHIDBackend& backend, const std::string& model,
                                           const std::string& serial, int major, int minor,
                                           std::shared_ptr<dravonsim::MemoryUnit>& unit)
{
    unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus.plugProtocolModel (model, serial));
    if (unit == nullptr)
        return {};
    auto identity = unit->getIdentity();
    identity.firmwareMajor = (std::uint8_t) major;
    identity.firmwareMinor = (std::uint8_t) minor;
    unit->setIdentity (identity);
    return std::make_unique<Device> (std::make_unique<usb::USBChannel> (deviceInfoOf (backend, *unit)),
                                     dravon::async::MessageManagerNotifierBuilder());
}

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
        dravon = openSimulatedUnit (*bus, *backend, model, serial, major, minor, unit);
        ASSERT_NE (unit, nullptr);
        // The communication loop may come up after the constructor stopped waiting for it.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return dravon->isConnected(); }, 5000));
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
    std::shared_ptr<dravonsim::MemoryUnit> unit;
    std::unique_ptr<dravon::ASyncDravon> dravon;
};
} // namespace dravontest
