/*
 * Serves simulated units from a bus object through the same interfaces as real HID devices. Each
 * enumeration first carries out the new lines of an optional control file, which unplug units,
 * plug them back, or deny and allow access to them; then it turns the bus's records into device
 * records. Units taken off the bus by the file are kept here so that the very same objects can
 * return. The mutex guards these units, the count of lines done and the last error.
 */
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
        // The connection's answer is not used here; 0 is success in hidapi's terms.
        connection_->setNonBlocking (nonBlocking);
        return 0;
    }

    juce::String getLastError() const override { return juce::String (connection_->getLastError()); }

private:
    std::unique_ptr<dravonsim::Connection> connection_;
};
} // namespace

const char* const SimulatedHIDBackend::controlFileVariable = "VX_SIMULATED_UNITS_CONTROL";

SimulatedHIDBackend::SimulatedHIDBackend (std::shared_ptr<dravonsim::Bus> bus, juce::File controlFile)
    : bus_ (std::move (bus)), controlFile_ (std::move (controlFile))
{
    jassert (bus_ != nullptr);
}

// Carries out each complete line once. Lines are told apart by their position, not their text, so
// commands must be appended: a rewritten file has its first lines skipped as done.
void SimulatedHIDBackend::followControlFile()
{
    if (controlFile_ == juce::File() || ! controlFile_.existsAsFile())
        return;
    const auto text = controlFile_.loadFileAsString();
    // A line still being written waits for its line feed.
    if (! text.containsChar ('\n'))
        return;
    // Lines are counted by their line feeds alone: a writer that ends them with "\r\n" must
    // not make an empty line of each "\r", which would shift the count and skip its next line.
    juce::StringArray lines;
    lines.addTokens (text.upToLastOccurrenceOf ("\n", false, false), "\n", "");
    const std::lock_guard<std::mutex> lock (mutex_);
    for (int i = controlLinesDone_; i < lines.size(); ++i)
    {
        // Trimming removes the "\r" of a "\r\n" ending. Without a second word, words[1] is an
        // empty string, which selects every unit.
        const auto words = juce::StringArray::fromTokens (lines[i].trim(), " ", {});
        const auto serial = words[1].toStdString();
        if (words[0] == "unplug")
        {
            for (const auto& unit : bus_->getUnits())
                if (serial.empty() || unit->getSerialNumber() == serial)
                {
                    unpluggedUnits_.push_back (unit);
                    bus_->unplug (unit->getSerialNumber());
                }
        }
        else if (words[0] == "deny" || words[0] == "allow")
        {
            // A unit's permission is its node's, which it keeps while unplugged: the units
            // taken off the bus answer as they come back.
            auto units = bus_->getUnits();
            units.insert (units.end(), unpluggedUnits_.begin(), unpluggedUnits_.end());
            for (const auto& unit : units)
                if (serial.empty() || unit->getSerialNumber() == serial)
                    unit->setAccessDenied (words[0] == "deny");
        }
        else if (words[0] == "plug")
        {
            // Only units that the control file unplugged are known here and can come back. The
            // erase gives the next iterator, so the loop steps forward itself only when a unit
            // stays.
            for (auto unit = unpluggedUnits_.begin(); unit != unpluggedUnits_.end();)
            {
                if (serial.empty() || (*unit)->getSerialNumber() == serial)
                {
                    bus_->plug (*unit);
                    unit = unpluggedUnits_.erase (unit);
                }
                else
                    ++unit;
            }
        }
    }
    // The count never falls: after five lines, a file cut to two does nothing until a sixth line
    // is complete. Lines with an unknown command count as well.
    controlLinesDone_ = juce::jmax (controlLinesDone_, lines.size());
}

std::vector<HIDDeviceInfo> SimulatedHIDBackend::enumerate (juce::uint16 vendorId, juce::uint16 productId)
{
    followControlFile();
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
    // The control file is not read here, so a denial written to it takes effect at the next
    // enumeration.
    auto connection = bus_->open (path.toStdString());
    const std::lock_guard<std::mutex> lock (mutex_);
    if (connection == nullptr)
    {
        // A null connection does not tell a refusal from a missing path, so the bus is asked again
        // to choose the message.
        lastError_ = bus_->isAccessDenied (path.toStdString()) ? "Permission denied: " + path : "No simulated device at " + path;
        return nullptr;
    }
    return std::make_unique<SimulatedHandle> (std::move (connection));
}

bool SimulatedHIDBackend::isAccessDenied (const juce::String& path) const
{
    return bus_->isAccessDenied (path.toStdString());
}

juce::String SimulatedHIDBackend::getLastError() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return lastError_;
}
} // namespace usb
