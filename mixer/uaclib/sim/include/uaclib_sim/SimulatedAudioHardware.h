#pragma once

#include <uaclib/AudioHardware.h>
#include <uaclib_sim/SimulatedInterface.h>
#include <uaclib_sim/SimulatedUsbBus.h>

namespace UacSim
{
/** The platform audio layer as it would show a simulated interface: one audio device named
    after its product, whose clock sources are the interface's clock sources under their
    string-descriptor names. Selecting one moves the simulated clock selector. */
class SimulatedAudioHardware : public UacLib::AudioHardwareSystem
{
public:
    struct State
    {
        std::vector<std::pair<double, double>> rateRanges { { 44100, 44100 }, { 48000, 48000 }, { 88200, 88200 }, { 96000, 96000 } };
        /** The measured rate; negative when the device does not measure it (the nominal rate
            is then reported). */
        double actualRate = -1.0;
        bool hasClockSourceControl = true;
        juce::String nameOverride; // empty: the interface's product name
    };

    /** Devices in list order; the same interface may appear twice. */
    explicit SimulatedAudioHardware (std::vector<std::shared_ptr<SimulatedInterface>> devices);

    State& getState (size_t deviceIndex) { return states[deviceIndex]; }
    void setListUnreadable (bool unreadable) { listUnreadable = unreadable; }

    /** Sets a device's measured rate and tells its listener, as the platform would. */
    void setActualSampleRate (size_t deviceIndex, double rate);

    int getListenerCount() const;

    bool GetDeviceIDs (std::vector<uint32_t>& ids) override;
    std::unique_ptr<UacLib::CAHALAudioDevice> CreateDevice (uint32_t id) override;

private:
    friend class SimulatedAudioDevice;
    void notify (uint32_t deviceId, UacLib::AudioPropertySelector selector);

    std::vector<std::shared_ptr<SimulatedInterface>> devices;
    std::vector<State> states;
    std::map<uint32_t, UacLib::CAHALAudioObject::PropertyListener> listeners;
    bool listUnreadable = false;
    mutable juce::CriticalSection lock;
};

/** Gives the library's clock manager a platform audio layer that shows every interface of the
    bus, each running at `rate`. */
void installAudioHardwareFor (const SimulatedUsbBus& bus, double rate);
} // namespace UacSim
