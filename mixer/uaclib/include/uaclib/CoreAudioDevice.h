#pragma once

#include <mutex>

#include <uaclib/AudioHardware.h>
#include <uaclib/UsbAudioDevice.h>

namespace UacLib
{
/** One platform audio device with its clock sources and rate, looked up for the duration of
    one clock-manager call. */
class CoreAudioDevice
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sampleRateChanged (double newRate) = 0;
        virtual void clockSourceChanged() = 0;
    };

    CoreAudioDevice (std::unique_ptr<CAHALAudioDevice> device, AudioHardwareSystem& system);
    ~CoreAudioDevice();

    /** Re-reads the clock sources and the actual rate; returns the actual rate. */
    double updateDetails();

    void addListener (Listener* l) { if (l != nullptr) listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    CAHALAudioDevice& getHalDevice() const noexcept { return *device; }

    uint32_t currentClockSourceId = 0;
    uint32_t lastClockSourceId = 0;
    double actualSampleRate = 0.0;
    double lastSampleRate = 0.0;
    juce::Array<UsbAudioDevice::ClockSourceInfo> clockSources;

    /** The platform's notification: refreshes on a rate or clock-source change. */
    void deviceListenerProc (AudioPropertySelector selector);

private:
    std::unique_ptr<CAHALAudioDevice> device;
    AudioHardwareSystem& system;
    juce::Array<Listener*> listeners;
    std::recursive_mutex lock; // notifications come from the platform's own thread
};

/** Finds the platform audio device of an interface by name. */
class CoreAudioDeviceManager : public juce::ChangeBroadcaster
{
public:
    CoreAudioDeviceManager();
    ~CoreAudioDeviceManager() override;

    /** The device whose name is `name` (the first of several), or null. */
    std::unique_ptr<CoreAudioDevice> getDeviceByName (const juce::String& name);

    /** Chooses the platform layer; null restores ALSA. */
    void setSystem (std::unique_ptr<AudioHardwareSystem> system);

private:
    AudioHardwareSystem& getSystem();

    std::unique_ptr<AudioHardwareSystem> system;
};
} // namespace UacLib
