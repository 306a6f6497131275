#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/SimulatedBus.h>

namespace usb
{
namespace
{
class SimulatedHandle final : public HIDHandle
{
public:
    explicit SimulatedHandle (std::unique_ptr<dravonsim::Connection> connection) : connection_ (std::move (connection)) {}

    int write (const juce::uint8* data, size_t length) override { return connection_->write (data, length); }
    int read (juce::uint8* data, size_t length) override { return connection_->read (data, length, -1); }
    int readTimeout (juce::uint8* data, size_t length, int ms) override { return connection_->read (data, length, ms); }

    int setNonBlocking (bool nonBlocking) override
    {
        connection_->setNonBlocking (nonBlocking);
        return 0;
    }

    juce::String getLastError() const override { return juce::String (connection_->getLastError()); }

private:
    std::unique_ptr<dravonsim::Connection> connection_;
};
} // namespace

SimulatedHIDBackend::SimulatedHIDBackend (std::shared_ptr<dravonsim::Bus> bus) : bus_ (std::move (bus))
{
    jassert (bus_ != nullptr);
}

std::vector<HIDDeviceInfo> SimulatedHIDBackend::enumerate (juce::uint16 vendorId, juce::uint16 productId)
{
    std::vector<HIDDeviceInfo> found;
    for (const auto& record : bus_->enumerate (vendorId, productId))
    {
        HIDDeviceInfo info;
        info.path = juce::String (record.path);
        info.vendorId = record.vendorId;
        info.productId = record.productId;
        info.serialNumber = juce::String (record.serialNumber);
        info.releaseNumber = record.releaseNumber;
        info.manufacturer = juce::String (record.manufacturer);
        info.product = juce::String (record.product);
        info.usagePage = record.usagePage;
        info.usage = record.usage;
        info.interfaceNumber = record.interfaceNumber;
        found.push_back (std::move (info));
    }
    return found;
}

std::unique_ptr<HIDHandle> SimulatedHIDBackend::open (const juce::String& path)
{
    auto connection = bus_->open (path.toStdString());
    const std::lock_guard<std::mutex> lock (mutex_);
    if (connection == nullptr)
    {
        lastError_ = "No simulated device at " + path;
        return nullptr;
    }
    return std::make_unique<SimulatedHandle> (std::move (connection));
}

juce::String SimulatedHIDBackend::getLastError() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return lastError_;
}
} // namespace usb
