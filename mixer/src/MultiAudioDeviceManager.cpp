/*
 * Carries captured audio to one chosen output channel, between two devices that run on separate
 * clocks. The capture callback pushes blocks into a ring buffer, and playback pulls them through a
 * resampler whose ratio follows the two reported sample rates. The ring is sized from both block
 * sizes, so capture is restarted once playback has announced its own. Opening sets up playback,
 * then capture, and connects the player to its source last; closing disconnects the player first.
 * A timer copies the capture settings once rate changes have settled.
 */
#include <mixer/MultiAudioDeviceManager.h>
#include <uaclib/Diagnostics.h>

#include <iostream>

namespace utility
{
namespace
{
void trace (const juce::String& line)
{
    UacLib::debugLine (line);
}

void warn (const juce::String& line)
{
    std::cerr << line << std::endl;
}
} // namespace

//==============================================================================
AudioCircularBuffer::AudioCircularBuffer() : storage (0, 2048) {}

// The caller holds the lock. Equal positions mean empty, so at most size - 1 samples are held, and
// a negative difference means the writer has wrapped. With size 1000, write 20 and read 950 the
// difference is -930, which gives 70.
int AudioCircularBuffer::heldLocked() const noexcept
{
    const int held = writePosition.load() - readPosition.load();
    return held < 0 ? held + size : held;
}

int AudioCircularBuffer::getNumHeld() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return heldLocked();
}

void AudioCircularBuffer::reset (int numChannels, int capacity)
{
    // The storage changes under the lock too, so that a reader never copies from a buffer
    // that is being reallocated.
    const juce::SpinLock::ScopedLockType sl (lock);
    readPosition = 0;
    writePosition = 0;
    size = juce::jmax (1, capacity);
    storage.setSize (juce::jmax (0, numChannels), size, true, true, true);
}

// With size 1000, 900 samples held and 256 arriving, only 99 are free, so the oldest 256 go and
// 644 stay. A block that crosses the end of the storage is copied in two parts.
void AudioCircularBuffer::pushAudioBlock (const float* const* data, int numChannels, int numSamples)
{
    if (numSamples <= 0)
        return;

    const juce::SpinLock::ScopedLockType sl (lock);

    int read = readPosition.load();
    int held = heldLocked();
    if (size - 1 - held < numSamples)
    {
        // The two clocks drift apart: the oldest samples go, so the delay stays bounded.
        const int discard = juce::jmin (numSamples, held);
        read = (read + discard) % size;
        readPosition = read;
        held -= discard;
    }

    const int write = writePosition.load();
    const int space = juce::jmin (numSamples, size - 1 - held);
    const int first = juce::jmin (space, size - write);
    const int second = space - first;
    // A block longer than size - 1 does not fit even after every held sample has gone, so it is
    // dropped whole rather than written in part.
    if (first + second != numSamples)
        return;

    for (int ch = juce::jmin (numChannels, storage.getNumChannels()); --ch >= 0;)
    {
        if (data[ch] == nullptr)
            continue;
        storage.copyFrom (ch, write, data[ch], first);
        if (second > 0)
            storage.copyFrom (ch, 0, data[ch] + first, second);
    }
    storageClear = false;
    writePosition = (write + numSamples) % size;
}

bool AudioCircularBuffer::readAudioBlock (juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return true;

    // The copy runs under the lock as well: an overflow on the capture thread must not
    // replace samples while they are being read.
    const juce::SpinLock::ScopedLockType sl (lock);

    // A shortage gives silence on all channels, and the read position stays, so what is held waits
    // for the next call instead of being played in part.
    if (heldLocked() < numSamples)
    {
        destination.clear (startSample, numSamples);
        return false;
    }

    const int read = readPosition.load();
    const int first = juce::jmin (numSamples, size - read);
    const int second = numSamples - first;
    const int channels = juce::jmin (storage.getNumChannels(), destination.getNumChannels());

    for (int ch = channels; --ch >= 0;)
    {
        if (storageClear)
        {
            destination.clear (ch, startSample, numSamples);
            continue;
        }
        destination.copyFrom (ch, startSample, storage, ch, read, first);
        if (second > 0)
            destination.copyFrom (ch, startSample + first, storage, ch, 0, second);
    }
    // Channels the capture device does not deliver carry silence, not stale data.
    for (int ch = channels; ch < destination.getNumChannels(); ++ch)
        destination.clear (ch, startSample, numSamples);

    readPosition = (read + numSamples) % size;
    return true;
}

//==============================================================================
int CaptureAudioSource::capacityFor (int expectedBlockSize, int blockSize)
{
    if (blockSize <= 0)
        return juce::jmax (0, expectedBlockSize);
    // Integer division rounds the playback block up to whole capture blocks; the smaller of the
    // two sizes is added as slack, and three capture blocks are the least. 1024 expected with 256
    // captured gives 1024 + 256 = 1280; 512 with 480 gives 960 + 480 = 1440.
    const int roundedUp = ((expectedBlockSize + blockSize - 1) / blockSize) * blockSize;
    return juce::jmax (3 * blockSize, roundedUp + juce::jmin (expectedBlockSize, blockSize));
}

void CaptureAudioSource::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    captureBlockSize = device->getCurrentBufferSizeSamples();
    numActiveInputChannels = device->getActiveInputChannels().countNumberOfSetBits();
    const double rate = device->getCurrentSampleRate();

    trace ("audioDeviceAboutToStart inputs " + juce::String (numActiveInputChannels) + " bufferSize = "
           + juce::String (captureBlockSize) + " Sample Rate = " + juce::String (rate));

    // A capacity noted by prepareToPlay takes effect only here, when the device starts, and is
    // raised if three capture blocks need more. The ring is renewed before the rate is reported.
    requestedCapacity = juce::jmax (requestedCapacity, 3 * captureBlockSize);
    circularBuffer.reset (numActiveInputChannels, requestedCapacity);

    if (sampleRateCallback)
        sampleRateCallback (rate);
}

void CaptureAudioSource::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                           float* const*, int, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    if (numInputChannels != 0)
        circularBuffer.pushAudioBlock (inputChannelData, numInputChannels, numSamples);
}

void CaptureAudioSource::audioDeviceStopped()
{
    trace ("audioDeviceStopped");
}

void CaptureAudioSource::audioDeviceError (const juce::String& errorMessage)
{
    warn (errorMessage);
}

void CaptureAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    trace ("CaptureAudioSource::prepareToPlay (" + juce::String (samplesPerBlockExpected) + " " + juce::String (sampleRate));
    // Before the capture device has started there is no block size to size the ring from.
    if (captureBlockSize > 0)
        requestedCapacity = capacityFor (samplesPerBlockExpected, captureBlockSize);
}

void CaptureAudioSource::releaseResources()
{
    trace ("CaptureAudioSource::releaseResources");
}

void CaptureAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer != nullptr)
        circularBuffer.readAudioBlock (*info.buffer, info.startSample, info.numSamples);
}

//==============================================================================
juce::String MultiAudioDeviceManager::getConfiguredDeviceTypeName()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("LYREL_TALKBACK_DEVICE_TYPE", {}).trim();
    return configured.isNotEmpty() ? configured : juce::String (defaultDeviceTypeName);
}

MultiAudioDeviceManager::MultiAudioDeviceManager() = default;

MultiAudioDeviceManager::~MultiAudioDeviceManager()
{
    stopTimer();
    close();
}

// Channels count from 0 and the lowest bit stands last, as JUCE reads this attribute as a binary
// number: channel 2 gives 0000000000000100. A channel above 15 sets no bit.
juce::String MultiAudioDeviceManager::outputChannelMask (int channel)
{
    juce::String mask;
    for (int bit = 15; bit >= 0; --bit)
        mask << (bit == channel ? "1" : "0");
    return mask;
}

// False means that no device type or output matched. An error while opening either device is
// printed and still gives true, so true does not say that audio is running.
bool MultiAudioDeviceManager::open (const juce::String& deviceName, unsigned char outputChannel,
                                    const juce::XmlElement* savedCaptureSettings)
{
    const auto mask = outputChannelMask (outputChannel);

    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : playbackDeviceManager.getAvailableDeviceTypes())
        if (t->getTypeName() == deviceTypeName)
        {
            type = t;
            break;
        }
    if (type == nullptr)
        return false;

    // The product's name is lower case while the platform shows the interface under its
    // display name ("Lyrel ..."): the match ignores case, or the device would never be found.
    juce::String outputName;
    for (auto& name : type->getDeviceNames (false))
        if (deviceName.isEmpty() || name.containsIgnoreCase (deviceName))
        {
            outputName = name;
            break;
        }
    if (outputName.isEmpty())
        return false;

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", deviceTypeName);
    setup.setAttribute ("audioOutputDeviceName", outputName);
    setup.setAttribute ("audioDeviceOutChans", mask);

    playbackDeviceManager.addAudioCallback (&player);
    // Passing false keeps the manager from turning to a default output when the named one fails to
    // open; the capture side below passes true and does accept a default input.
    auto error = playbackDeviceManager.initialise (0, 2, &setup, false, {}, nullptr);
    if (error.isNotEmpty())
    {
        warn (error);
        return true;
    }

    // Set before the capture device opens, because audioDeviceAboutToStart reports the rate
    // through it during the opening; set later, it would miss the first rate.
    captureSource.sampleRateCallback = [this] (double rate) { inputSampleRateChanged (rate); };
    captureDeviceManager.addAudioCallback (&captureSource);
    const bool haveSaved = savedCaptureSettings != nullptr && savedCaptureSettings->hasTagName ("DEVICESETUP");
    error = captureDeviceManager.initialise (2, 0, haveSaved ? savedCaptureSettings : nullptr, true, {}, nullptr);
    if (error.isNotEmpty())
    {
        warn (error);
        return true;
    }

    // Connected last, so that the player pulls nothing until both devices are open. With playback
    // already running, this call also leads straight into prepareToPlay.
    player.setSource (this);
    return true;
}

void MultiAudioDeviceManager::close()
{
    // After an open that stopped half way the player has no source, and the rest still has to be
    // undone.
    if (player.getCurrentSource() != nullptr)
        player.setSource (nullptr);

    playbackDeviceManager.removeAudioCallback (&player);
    playbackDeviceManager.closeAudioDevice();

    captureDeviceManager.removeAudioCallback (&captureSource);
    captureDeviceManager.closeAudioDevice();
}

// The ratio is the number of capture samples used per playback sample: 44100 in and 48000 out give
// 0.91875. While either rate is zero the resampler keeps its setting. Both rate changes end here,
// so either device may report first.
void MultiAudioDeviceManager::updateRatio()
{
    double ratio = 0.0;
    {
        // Only here are both locks held at once; the other methods take one at a time, so no two
        // threads can wait on each other.
        const juce::SpinLock::ScopedLockType playbackLock (playbackRateLock);
        const juce::SpinLock::ScopedLockType inputLock (inputRateLock);
        if (playbackSampleRate > 0.0)
            ratio = inputSampleRate / playbackSampleRate;
    }
    if (ratio > 0.0)
        resampler.setResamplingRatio (ratio);
}

void MultiAudioDeviceManager::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    {
        const juce::SpinLock::ScopedLockType sl (playbackRateLock);
        playbackSampleRate = sampleRate;
    }
    trace ("new playback sample rate = " + juce::String (sampleRate));

    updateRatio();
    resampler.prepareToPlay (samplesPerBlockExpected, sampleRate);

    // Restarting the capture device renews the ring at the size just requested and reports
    // the capture rate again.
    const auto setup = captureDeviceManager.getAudioDeviceSetup();
    // The setup is copied before the device closes, and closing is needed because an unchanged
    // setup would not restart a device that is still open.
    captureDeviceManager.closeAudioDevice();
    if (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
        captureDeviceManager.setAudioDeviceSetup (setup, false);
}

void MultiAudioDeviceManager::releaseResources()
{
    resampler.releaseResources();
}

void MultiAudioDeviceManager::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    resampler.getNextAudioBlock (info);
}

void MultiAudioDeviceManager::inputSampleRateChanged (double newRate)
{
    {
        const juce::SpinLock::ScopedLockType sl (inputRateLock);
        inputSampleRate = newRate;
    }
    updateRatio();
    trace ("new input sample rate = " + juce::String (newRate));

    // Each report starts the 500 ms wait afresh, so several changes in a row lead to one snapshot,
    // taken on the message thread and not inside the device callback.
    stopTimer();
    startTimer (500);
}

void MultiAudioDeviceManager::timerCallback()
{
    stopTimer();
    // createStateXml can return null while the manager is in its default state; the getter passes
    // that null on.
    captureSettingsSnapshot = captureDeviceManager.createStateXml();
}

std::unique_ptr<juce::XmlElement> MultiAudioDeviceManager::getCaptureSettingsSnapshot() const
{
    return captureSettingsSnapshot != nullptr ? std::make_unique<juce::XmlElement> (*captureSettingsSnapshot) : nullptr;
}

double MultiAudioDeviceManager::getInputSampleRate() const
{
    const juce::SpinLock::ScopedLockType sl (inputRateLock);
    return inputSampleRate;
}

double MultiAudioDeviceManager::getPlaybackSampleRate() const
{
    const juce::SpinLock::ScopedLockType sl (playbackRateLock);
    return playbackSampleRate;
}
} // namespace utility
