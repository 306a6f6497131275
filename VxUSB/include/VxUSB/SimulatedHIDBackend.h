#pragma once

#include <VxUSB/HIDBackend.h>

namespace dravonsim
{
class Bus;
}

namespace usb
{
/** The HID seam over a simulated bus of Dravon units. */
class SimulatedHIDBackend : public HIDBackend
{
public:
    explicit SimulatedHIDBackend (std::shared_ptr<dravonsim::Bus> bus);

    bool initialise() override { return true; }
    void shutdown() override {}
    std::vector<HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) override;
    std::unique_ptr<HIDHandle> open (const juce::String& path) override;
    juce::String getLastError() const override;
    juce::String getName() const override { return "simulated"; }

    const std::shared_ptr<dravonsim::Bus>& getBus() const { return bus_; }

private:
    std::shared_ptr<dravonsim::Bus> bus_;
    juce::String lastError_;
    mutable std::mutex mutex_;
};
} // namespace usb
