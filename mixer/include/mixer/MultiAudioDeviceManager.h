#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <JuceHeader.h>

namespace utility
{
/** A single-producer, single-consumer ring of multichannel float samples. One slot always
    stays empty, so it holds at most size - 1 samples. Both sides take only the spin lock. */
class AudioCircularBuffer
{
public:
    AudioCircularBuffer();

    /** Empties the ring and gives it `capacity` samples of `numChannels` channels. Called
        when the capture device starts, never from an audio callback. */
    void reset (int numChannels, int capacity);

    /** Writes one block. When it does not fit, the oldest samples make room; a block larger
        than the ring can hold is dropped whole. */
    void pushAudioBlock (const float* const* data, int numChannels, int numSamples);

    /** Reads `numSamples` into `destination` from `startSample` on. When fewer are held the
        block is silence and nothing is consumed; returns whether samples were read. */
    bool readAudioBlock (juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    int getSize() const noexcept { return size; }
    int getNumHeld() const noexcept;
    int getFreeSpace() const noexcept { return size - 1 - getNumHeld(); }
    int getReadPosition() const noexcept { return readPosition.load(); }
    int getWritePosition() const noexcept { return writePosition.load(); }
    int getNumChannels() const noexcept { return storage.getNumChannels(); }

private:
    int heldLocked() const noexcept;

    juce::SpinLock lock;
    int size = 2048;
    std::atomic<int> readPosition { 0 }, writePosition { 0 };
    juce::AudioBuffer<float> storage;
    bool storageClear = true;

    JUCE_DECLARE_NON_COPYABLE (AudioCircularBuffer)
};

/** The capture side of the talkback path: the external device's callback fills the ring,
    the resampler drains it. */
class CaptureAudioSource : public juce::AudioSource, public juce::AudioIODeviceCallback
{
public:
    CaptureAudioSource() = default;

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& errorMessage) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Told the capture device's rate at every start. */
    std::function<void (double)> sampleRateCallback;

    int getNumActiveInputChannels() const noexcept { return numActiveInputChannels; }
    int getCaptureBlockSize() const noexcept { return captureBlockSize; }
    int getRequestedCapacity() const noexcept { return requestedCapacity; }
    AudioCircularBuffer& getCircularBuffer() noexcept { return circularBuffer; }

    /** The ring needed for a consumer of `expectedBlockSize` fed by blocks of `captureBlockSize`. */
    static int capacityFor (int expectedBlockSize, int captureBlockSize);

private:
    int numActiveInputChannels = 0;
    int captureBlockSize = 0;
    int requestedCapacity = 2048;
    AudioCircularBuffer circularBuffer;

    JUCE_DECLARE_NON_COPYABLE (CaptureAudioSource)
};

/** Carries a microphone of the computer into one output channel of the interface: a capture
    device manager for the microphone, a playback device manager for the interface's own
    audio device, and a resampler between the two rates. */
class MultiAudioDeviceManager : public juce::AudioSource, public juce::Timer
{
public:
    /** The audio device type whose output devices are searched for the interface, unless
        the environment variable LYREL_TALKBACK_DEVICE_TYPE names another (e.g. "JACK"). */
    static constexpr const char* defaultDeviceTypeName = "ALSA";
    static juce::String getConfiguredDeviceTypeName();

    MultiAudioDeviceManager();
    ~MultiAudioDeviceManager() override;

    /** The device type the interface's output device is looked for in. */
    void setDeviceTypeName (const juce::String& name) { deviceTypeName = name; }
    juce::String getDeviceTypeName() const { return deviceTypeName; }

    /** Opens the path into output `outputChannel` of the first output device whose name
        contains `deviceName` (in any case). False when there is no such device (the caller retries);
        true once the device was found, even when opening a device then failed.
        `savedCaptureSettings` (may be null) is the capture device's saved state. */
    bool open (const juce::String& deviceName, unsigned char outputChannel, const juce::XmlElement* savedCaptureSettings);

    /** Detaches the source and closes both devices; the managers keep their setups. */
    void close();

    /** Sixteen "0"/"1" characters, most significant bit first, with only `channel` set. */
    static juce::String outputChannelMask (int channel);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The capture source's rate callback. */
    void inputSampleRateChanged (double newRate);

    /** The one-shot settings snapshot, 500 ms after the latest capture start. */
    void timerCallback() override;

    juce::AudioDeviceManager& getCaptureDeviceManager() noexcept { return captureDeviceManager; }
    juce::AudioDeviceManager& getPlaybackDeviceManager() noexcept { return playbackDeviceManager; }
    CaptureAudioSource& getCaptureSource() noexcept { return captureSource; }

    /** Copy of the capture settings last chosen explicitly; null when there are none. */
    std::unique_ptr<juce::XmlElement> getCaptureSettingsSnapshot() const;

    double getInputSampleRate() const;
    double getPlaybackSampleRate() const;
    double getResamplingRatio() const noexcept { return resampler.getResamplingRatio(); }
    bool isAttached() const noexcept { return player.getCurrentSource() != nullptr; }

private:
    void updateRatio();

    juce::AudioDeviceManager captureDeviceManager;
    juce::AudioDeviceManager playbackDeviceManager;
    mutable juce::SpinLock inputRateLock;
    double inputSampleRate = 0.0;
    mutable juce::SpinLock playbackRateLock;
    double playbackSampleRate = 0.0;
    CaptureAudioSource captureSource;
    juce::AudioSourcePlayer player;
    juce::ResamplingAudioSource resampler { &captureSource, false, 2 };
    std::unique_ptr<juce::XmlElement> captureSettingsSnapshot;
    juce::String deviceTypeName { getConfiguredDeviceTypeName() };

    JUCE_DECLARE_NON_COPYABLE (MultiAudioDeviceManager)
};
} // namespace utility
