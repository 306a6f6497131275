#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <JuceHeader.h>

namespace UacLib
{
/** Property selectors of the platform's audio devices, as four-character codes. */
using AudioPropertySelector = uint32_t;
constexpr AudioPropertySelector kAudioDevicePropertyActualSampleRate = 0x61737274;  // 'asrt'
constexpr AudioPropertySelector kAudioDevicePropertyClockSource = 0x63737263;       // 'csrc'
constexpr AudioPropertySelector kAudioDevicePropertyNominalSampleRate = 0x6e737274; // 'nsrt'

/** One object of the platform's audio hardware layer. */
class CAHALAudioObject
{
public:
    explicit CAHALAudioObject (uint32_t id) : objectId (id) {}
    virtual ~CAHALAudioObject() = default;

    virtual uint32_t GetObjectID() const { return objectId; }
    virtual void SetObjectID (uint32_t id) { objectId = id; }

    /** The object's name; empty when it has none. */
    virtual juce::String CopyName() const = 0;

    /** Called with the selector of each property that changed, on any thread. */
    using PropertyListener = std::function<void (AudioPropertySelector)>;
    /** Listens to every property of the object; one listener at a time. */
    virtual void AddPropertyListener (PropertyListener listener) = 0;
    /** After this returns, the listener is not running and will not be called again. */
    virtual void RemovePropertyListener() = 0;

protected:
    uint32_t objectId;
};

/** An audio device of the platform: its clock sources and sample rates. */
class CAHALAudioDevice : public CAHALAudioObject
{
public:
    using CAHALAudioObject::CAHALAudioObject;

    virtual bool HasClockSourceControl() const = 0;
    virtual uint32_t GetCurrentClockSourceID() const = 0;
    virtual void SetCurrentClockSourceByID (uint32_t id) = 0;
    virtual std::vector<uint32_t> GetAvailableClockSources() const = 0;
    uint32_t GetNumberAvailableClockSources() const { return (uint32_t) GetAvailableClockSources().size(); }
    /** False when the id has no name. */
    virtual bool CopyClockSourceNameForID (uint32_t id, juce::String& name) const = 0;

    /** The measured rate; the nominal rate when the device does not measure it. */
    double GetActualSampleRate() const { return HasActualSampleRate() ? ReadActualSampleRate() : GetNominalSampleRate(); }
    virtual double GetNominalSampleRate() const = 0;
    /** False when the platform did not take the rate. */
    virtual bool SetNominalSampleRate (double rate) = 0;

    using RateRange = std::pair<double, double>; // minimum, maximum
    virtual std::vector<RateRange> GetAvailableNominalSampleRateRanges() const = 0;
    uint32_t GetNumberAvailableNominalSampleRateRanges() const { return (uint32_t) GetAvailableNominalSampleRateRanges().size(); }

    /** True when the rate is the minimum of one of the device's ranges. */
    bool IsValidNominalSampleRate (double rate) const;

protected:
    virtual bool HasActualSampleRate() const = 0;
    virtual double ReadActualSampleRate() const = 0;
};

/** The platform's list of audio devices. */
class AudioHardwareSystem
{
public:
    virtual ~AudioHardwareSystem() = default;

    /** False when the list cannot be read. */
    virtual bool GetDeviceIDs (std::vector<uint32_t>& ids) = 0;
    virtual std::unique_ptr<CAHALAudioDevice> CreateDevice (uint32_t id) = 0;
};

/** The sound cards of ALSA, as far as ALSA offers clock and rate controls. */
std::unique_ptr<AudioHardwareSystem> createAlsaAudioHardwareSystem();
} // namespace UacLib
