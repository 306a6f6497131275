/*
 * Provides an in-memory audio backend for tests: a shared list of device descriptions, a JUCE
 * device type that lists and creates devices from it, and devices that process audio only when
 * told to. A created device enters itself in the shared system's live list, so a test can find the
 * object that a device manager made and drive it. The usual order is open, start, then pump, which
 * runs the callback synchronously on the calling thread. A device has inputs or outputs, not both.
 */
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <JuceHeader.h>

namespace mixertest
{
/** Devices a fake audio device type offers; several types may share one list, so that a
    device can appear while a manager is already using the type. */
struct FakeAudioSystem
{
    struct Device
    {
        juce::String name;
        bool isInput = false;
        // Empty unless the test fills it, in which case the device reports no sample rates.
        juce::Array<double> rates;
        juce::Array<int> bufferSizes { 256 };
        int numChannels = 2;
        bool failOpen = false;
    };

    // Read afresh whenever a type lists names or creates a device. Adding an entry may move the
    // others, so a pointer returned by find must not be kept across add.
    std::vector<Device> devices;
    /** Starts of each device by name, counted over every device object. */
    std::map<juce::String, int> starts;
    // Non-owning: devices add themselves on construction and remove themselves on destruction.
    juce::Array<class FakeAudioDevice*> live;

    void add (Device d) { devices.push_back (std::move (d)); }
    const Device* find (const juce::String& name, bool input) const
    {
        for (auto& d : devices)
            if (d.name == name && d.isInput == input)
                return &d;
        return nullptr;
    }
    // Matches by name alone, so if an input and an output device share a name, the one created
    // first is returned.
    FakeAudioDevice* findLive (const juce::String& name) const;
};

/** An audio device that runs only when the test pumps it. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // The base class is initialised first and so reads the name before spec_ is moved from. The
    // device holds only a reference to the system, which must therefore outlive it.
    FakeAudioDevice (FakeAudioSystem::Device spec_, FakeAudioSystem& system_, const juce::String& typeName)
        : juce::AudioIODevice (spec_.name, typeName), spec (std::move (spec_)), system (system_)
    {
        system.live.add (this);
    }

    ~FakeAudioDevice() override
    {
        // Stops a running callback while the device is still listed as live.
        close();
        system.live.removeFirstMatchingValue (this);
    }

    juce::StringArray channelNames (bool input) const
    {
        juce::StringArray names;
        if (input == spec.isInput)
            for (int i = 0; i < spec.numChannels; ++i)
                names.add ((input ? "In " : "Out ") + juce::String (i + 1));
        return names;
    }

    juce::StringArray getOutputChannelNames() override { return channelNames (false); }
    juce::StringArray getInputChannelNames() override { return channelNames (true); }
    juce::Array<double> getAvailableSampleRates() override { return spec.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.bufferSizes.getFirst(); }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        // Reopening first stops the running callback, and a failed open leaves the device closed.
        close();
        if (spec.failOpen)
            return "Cannot open " + spec.name;
        activeInputs = spec.isInput ? inputs : juce::BigInteger();
        activeOutputs = spec.isInput ? juce::BigInteger() : outputs;
        // Drops requested channels the device does not have: with two channels, a request for bits
        // 0 to 3 keeps bits 0 and 1.
        activeInputs.setRange (spec.numChannels, 64, false);
        activeOutputs.setRange (spec.numChannels, 64, false);
        sampleRate = rate;
        blockSize = bufferSize;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        // A second start without a stop is ignored, so the start count rises only when a callback
        // is really taken on.
        if (! opened || cb == nullptr || callback != nullptr)
            return;
        ++system.starts[spec.name];
        // The callback is stored only after this returns, so the device does not yet count as
        // playing during preparation.
        cb->audioDeviceAboutToStart (this);
        callback = cb;
    }

    void stop() override
    {
        // The pointer is cleared before the notification, so a nested or repeated stop does not
        // notify twice.
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One callback of one block: every active input channel carries `value`; returns the
        active output channels as the callback left them. */
    std::vector<std::vector<float>> pump (float value = 0.0f)
    {
        const int n = blockSize;
        // Buffers exist for active channels only and are packed: if just channel 1 of two is
        // active, there is one buffer, at index 0.
        std::vector<std::vector<float>> ins ((size_t) activeInputs.countNumberOfSetBits(), std::vector<float> ((size_t) n, value));
        // The -7 fill reveals samples the callback did not write. Without a running callback the
        // buffers come back entirely as -7.
        std::vector<std::vector<float>> outs ((size_t) activeOutputs.countNumberOfSetBits(), std::vector<float> ((size_t) n, -7.0f));
        std::vector<const float*> inPtrs;
        std::vector<float*> outPtrs;
        for (auto& c : ins)
            inPtrs.push_back (c.data());
        for (auto& c : outs)
            outPtrs.push_back (c.data());
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inPtrs.data(), (int) inPtrs.size(), outPtrs.data(),
                                                        (int) outPtrs.size(), n, {});
        return outs;
    }

    FakeAudioSystem::Device spec;

private:
    FakeAudioSystem& system;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool opened = false;
};

inline FakeAudioDevice* FakeAudioSystem::findLive (const juce::String& name) const
{
    for (auto* d : live)
        if (d->getName() == name)
            return d;
    return nullptr;
}

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& typeName, std::shared_ptr<FakeAudioSystem> system_)
        : juce::AudioIODeviceType (typeName), system (std::move (system_))
    {
    }

    // Nothing to do, because names are read from the shared list on each request.
    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        for (auto& d : system->devices)
            if (d.isInput == wantInputNames)
                names.add (d.name);
        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // A non-empty input name takes precedence over the output name. An unknown name gives
        // null; otherwise the new device holds its own copy of the description and belongs to the
        // caller.
        const bool input = inputName.isNotEmpty();
        if (auto* spec = system->find (input ? inputName : outputName, input))
            return new FakeAudioDevice (*spec, *system, getTypeName());
        return nullptr;
    }

private:
    std::shared_ptr<FakeAudioSystem> system;
};
} // namespace mixertest
