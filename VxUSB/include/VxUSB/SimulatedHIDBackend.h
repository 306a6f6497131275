#pragma once

#include <VxUSB/HIDBackend.h>

#include <memory>
#include <mutex>
#include <vector>

namespace dravonsim
{
class Bus;
class Unit;
}

namespace usb
{
/** The HID seam over a simulated bus of Dravon units.

    A hand on the bus from outside the program, for trying a program on simulated units: with
    a control file, each enumeration first carries out the lines added to the file since the
    last one (only whole lines, ended by a line feed): "unplug <serial>" takes that unit off
    the bus ("unplug" alone: every unit), "plug <serial>" puts back a unit taken off, with
    what its memory held, "deny <serial>" has the unit refuse to be opened for lack of
    permission, as a node no udev rule gives to the user, and "allow <serial>" lets it be
    opened again ("deny" and "allow" alone: every unit on the bus). Other lines are ignored. */
class SimulatedHIDBackend : public HIDBackend
{
public:
    explicit SimulatedHIDBackend (std::shared_ptr<dravonsim::Bus> bus, juce::File controlFile = {});

    /** The environment variable that names the control file of the program's simulated bus. */
    static const char* const controlFileVariable;

    bool initialise() override { return true; }
    void shutdown() override {}
    std::vector<HIDDeviceInfo> enumerate (juce::uint16 vendorId, juce::uint16 productId) override;
    std::unique_ptr<HIDHandle> open (const juce::String& path) override;
    juce::String getLastError() const override;
    bool isAccessDenied (const juce::String& path) const override;
    juce::String getName() const override { return "simulated"; }

    const std::shared_ptr<dravonsim::Bus>& getBus() const { return bus_; }

private:
    void followControlFile();

    std::shared_ptr<dravonsim::Bus> bus_;
    juce::String lastError_;
    mutable std::mutex mutex_;
    juce::File controlFile_;
    int controlLinesDone_ = 0;
    std::vector<std::shared_ptr<dravonsim::Unit>> unpluggedUnits_;
};
} // namespace usb
