#pragma once

#include <VxUSB/HIDBackend.h>
#include <VxUSB/HIDEnumerator.h>
#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/SimulatedBus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace usbtest
{
/** The simulated backend, counting what is asked of it and able to refuse opens. */
class CountingBackend : public usb::SimulatedHIDBackend
{
public:
    using SimulatedHIDBackend::SimulatedHIDBackend;

    std::vector<usb::HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            enumerations.emplace_back (vendorId, productId);
        }
        return SimulatedHIDBackend::enumerate (vendorId, productId);
    }

    std::unique_ptr<usb::HIDHandle> open (const juce::String& path) override
    {
        ++opens;
        return failOpens ? nullptr : SimulatedHIDBackend::open (path);
    }

    /** Scans of the known units made so far (each is four enumerations). */
    size_t knownUnitScans() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return enumerations.size() / usb::HIDEnumerator::knownUnitIds.size();
    }

    std::vector<std::pair<juce::uint16, juce::uint16>> getEnumerations() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return enumerations;
    }

    std::atomic<bool> failOpens { false };
    std::atomic<int> opens { 0 };

private:
    mutable std::mutex mutex;
    std::vector<std::pair<juce::uint16, juce::uint16>> enumerations;
};

/** Puts a fresh simulated bus under the enumerator for the length of a test. */
struct SimulatedUnitsFixture : ::testing::Test
{
    SimulatedUnitsFixture()
    {
        usb::HIDBackend::setInstance (backend);
        usb::HIDEnumerator::getInstance().start();
    }

    ~SimulatedUnitsFixture() override
    {
        usb::HIDBackend::setInstance (nullptr);
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend> (bus);
};
} // namespace usbtest
