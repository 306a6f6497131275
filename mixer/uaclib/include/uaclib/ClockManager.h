#pragma once

#include <uaclib/CoreAudioDevice.h>

namespace UacLib
{
/** Clock-source and sample-rate changes go through the platform's audio layer, addressed by
    the interface's product name. Results: 0 success, 2 failure. */
class ClockManagerImplBase
{
public:
    virtual ~ClockManagerImplBase() = default;
    virtual unsigned int setClockSource (UsbAudioDevice* device, const juce::String& clockSourceName) = 0;
    virtual unsigned int setSampleRate (UsbAudioDevice* device, unsigned int rate) = 0;
    virtual unsigned int getCurrentSampleRate (UsbAudioDevice* device, unsigned int& rate) const = 0;
};

class ClockManagerImpl : public ClockManagerImplBase
{
public:
    ClockManagerImpl();

    unsigned int setClockSource (UsbAudioDevice* device, const juce::String& clockSourceName) override;
    unsigned int setSampleRate (UsbAudioDevice* device, unsigned int rate) override;
    unsigned int getCurrentSampleRate (UsbAudioDevice* device, unsigned int& rate) const override;

    std::unique_ptr<CoreAudioDeviceManager> coreAudioDeviceManager;

private:
    std::unique_ptr<CoreAudioDevice> find (UsbAudioDevice* device) const;
};

class ClockManager
{
public:
    ClockManager();

    /** Chooses the platform audio layer the clock manager talks to; null restores ALSA. */
    void setAudioHardwareSystem (std::unique_ptr<AudioHardwareSystem> system);

    std::unique_ptr<ClockManagerImplBase> impl;
};

/** The process's clock manager. */
extern ClockManager clockManager;
} // namespace UacLib
