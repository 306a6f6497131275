/*
 * Shows simulated interfaces through the library's platform audio layer. A device's id is its
 * place in the list plus one, so id 1 stands for devices[0] and states[0]. Device objects keep no
 * values of their own: clock selection and nominal rate come from the interface, and the other
 * settings from the State shared by all objects of that id. Changes reach the listener kept for
 * the id through notify. installAudioHardwareFor builds the layer from a bus and hands it to the
 * clock manager.
 */
#include <uaclib_sim/SimulatedAudioHardware.h>

#include <uaclib/ClockManager.h>

namespace UacSim
{
namespace
{
constexpr uint8_t internalClock = SimulatedInterface::internalClockId;
} // namespace

class SimulatedAudioDevice final : public UacLib::CAHALAudioDevice
{
public:
    // The id is used as an index without a check, so it must lie between 1 and the number of
    // devices; CreateDevice sees to that. The object keeps references into the hardware and must
    // not outlive it.
    SimulatedAudioDevice (SimulatedAudioHardware& owner, uint32_t id)
        : CAHALAudioDevice (id), hardware (owner), device (owner.devices[id - 1]), state (owner.states[id - 1])
    {
    }

    ~SimulatedAudioDevice() override = default;

    juce::String CopyName() const override
    {
        return state.nameOverride.isNotEmpty() ? state.nameOverride : device->getOptions().productName;
    }

    // There is one listener per id: registering again, even through another object of the same id,
    // replaces the earlier one.
    void AddPropertyListener (PropertyListener listener) override
    {
        const juce::ScopedLock sl (hardware.lock);
        hardware.listeners[objectId] = std::move (listener);
    }

    void RemovePropertyListener() override
    {
        const juce::ScopedLock sl (hardware.lock);
        hardware.listeners.erase (objectId);
    }

    bool HasClockSourceControl() const override { return state.hasClockSourceControl; }
    uint32_t GetCurrentClockSourceID() const override { return device->getSelectedClockId(); }

    void SetCurrentClockSourceByID (uint32_t id) override
    {
        // The range is checked before the cast, since 0x129 would otherwise be cut to 0x29 and
        // select the internal clock. An id without a selector pin changes nothing and is not
        // announced.
        if (id <= 0xFF && device->selectClock ((uint8_t) id))
            notify (UacLib::kAudioDevicePropertyClockSource);
    }

    std::vector<uint32_t> GetAvailableClockSources() const override
    {
        std::vector<uint32_t> ids;
        for (auto& [id, name] : device->getClockSourceNames())
            ids.push_back (id);
        return ids;
    }

    bool CopyClockSourceNameForID (uint32_t id, juce::String& name) const override
    {
        for (auto& [clockId, clockName] : device->getClockSourceNames())
        {
            if (clockId == id)
            {
                name = clockName;
                return true;
            }
        }
        return false;
    }

    // The rate is that of the internal clock, whichever clock the selector points to.
    double GetNominalSampleRate() const override { return (double) device->getSampleRate (internalClock); }

    bool SetNominalSampleRate (double rate) override
    {
        // The fraction is dropped, so 44100.7 is stored as 44100.
        device->setSampleRate (internalClock, (int32_t) rate);
        notify (UacLib::kAudioDevicePropertyNominalSampleRate);
        return true;
    }

    std::vector<RateRange> GetAvailableNominalSampleRateRanges() const override { return state.rateRanges; }

protected:
    bool HasActualSampleRate() const override { return state.actualRate >= 0.0; }
    double ReadActualSampleRate() const override { return state.actualRate; }

private:
    void notify (UacLib::AudioPropertySelector selector) { hardware.notify (objectId, selector); }

    SimulatedAudioHardware& hardware;
    std::shared_ptr<SimulatedInterface> device;
    SimulatedAudioHardware::State& state;
};

// The states are sized from the moved-in list, which works because devices is declared before
// states. They are not resized later, which keeps the references held by device objects valid.
SimulatedAudioHardware::SimulatedAudioHardware (std::vector<std::shared_ptr<SimulatedInterface>> d)
    : devices (std::move (d)), states (devices.size())
{
}

bool SimulatedAudioHardware::GetDeviceIDs (std::vector<uint32_t>& ids)
{
    ids.clear();
    // The list is already empty at this point, so a failed read leaves no old ids with the caller.
    if (listUnreadable)
        return false;
    for (size_t i = 0; i < devices.size(); ++i)
        ids.push_back ((uint32_t) i + 1);
    return true;
}

std::unique_ptr<UacLib::CAHALAudioDevice> SimulatedAudioHardware::CreateDevice (uint32_t id)
{
    if (id == 0 || id > devices.size())
        return nullptr;
    return std::make_unique<SimulatedAudioDevice> (*this, id);
}

void SimulatedAudioHardware::setActualSampleRate (size_t deviceIndex, double rate)
{
    {
        const juce::ScopedLock sl (lock);
        states[deviceIndex].actualRate = rate;
    }
    // The rate is stored first, so a listener that reads it back gets the new value.
    notify ((uint32_t) deviceIndex + 1, UacLib::kAudioDevicePropertyActualSampleRate);
}

void SimulatedAudioHardware::notify (uint32_t deviceId, UacLib::AudioPropertySelector selector)
{
    // Called under the lock, so that a removed listener is never running afterwards.
    const juce::ScopedLock sl (lock);
    auto it = listeners.find (deviceId);
    if (it != listeners.end() && it->second)
        it->second (selector);
}

int SimulatedAudioHardware::getListenerCount() const
{
    const juce::ScopedLock sl (lock);
    return (int) listeners.size();
}

void installAudioHardwareFor (const SimulatedUsbBus& bus, double rate)
{
    // This is a copy of the bus's list: an interface plugged in later is not part of this audio
    // layer.
    auto devices = bus.getDevices();
    auto hardware = std::make_unique<SimulatedAudioHardware> (devices);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        // The nominal and the measured rate are set together so that they agree.
        devices[i]->setSampleRate (internalClock, (int32_t) rate);
        hardware->getState (i).actualRate = rate;
    }
    UacLib::clockManager.setAudioHardwareSystem (std::move (hardware));
}
} // namespace UacSim
