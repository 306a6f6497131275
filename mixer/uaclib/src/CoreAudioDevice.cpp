/*
 * Wraps a hardware device, caches its clock sources and rate, and tells listeners when the current
 * source or the rate changes. A lookup by name builds and fills a wrapper for each device, then
 * hooks it to property changes, and returns the first whose name matches. Property changes come
 * back through deviceListenerProc to updateDetails, which compares fresh values with the last
 * reported ones. A wrapper keeps a reference to the hardware system, which must therefore outlive
 * it.
 */
#include <uaclib/CoreAudioDevice.h>
#include <uaclib/ListenerCalls.h>

#include <cmath>
#include <iostream>

namespace UacLib
{
bool CAHALAudioDevice::IsValidNominalSampleRate (double rate) const
{
    for (const auto& range : GetAvailableNominalSampleRateRanges())
        if (range.first == rate)
            return true;
    return false;
}

//==============================================================================
CoreAudioDevice::CoreAudioDevice (std::unique_ptr<CAHALAudioDevice> halDevice, AudioHardwareSystem& owner)
    : device (std::move (halDevice)), system (owner)
{
}

CoreAudioDevice::~CoreAudioDevice()
{
    std::vector<uint32_t> ids;
    const bool listed = system.GetDeviceIDs (ids);
    if (listed && ids.empty())
        std::cerr << "No devices" << std::endl << std::endl;

    // A device that has gone away is not unregistered.
    if (listed && std::find (ids.begin(), ids.end(), device->GetObjectID()) != ids.end())
        device->RemovePropertyListener();
}

// Without a clock control this returns the stored rate and reads nothing. Otherwise listeners run
// while the lock is held, so another thread entering here waits until they return.
double CoreAudioDevice::updateDetails()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);

    if (! device->HasClockSourceControl())
        return actualSampleRate;

    clockSources.clearQuick();
    for (auto id : device->GetAvailableClockSources())
    {
        juce::String name;
        if (device->CopyClockSourceNameForID (id, name))
            clockSources.add ({ name, id });
    }

    currentClockSourceId = device->GetCurrentClockSourceID();
    if (currentClockSourceId != lastClockSourceId)
    {
        callLastAddedFirst (listeners, [] (Listener* l) { l->clockSourceChanged(); });
        lastClockSourceId = currentClockSourceId;
    }

    actualSampleRate = device->GetActualSampleRate();
    // NaN on either side counts as a change, so listeners are called on each pass that meets one.
    if (actualSampleRate != lastSampleRate || std::isnan (actualSampleRate) || std::isnan (lastSampleRate))
    {
        // The lambda captures a copy, so the listeners of one round receive the same rate even if
        // the member changes meanwhile.
        const auto rate = actualSampleRate;
        callLastAddedFirst (listeners, [rate] (Listener* l) { l->sampleRateChanged (rate); });
        lastSampleRate = actualSampleRate;
    }
    return actualSampleRate;
}

void CoreAudioDevice::deviceListenerProc (AudioPropertySelector selector)
{
    if (selector == kAudioDevicePropertyActualSampleRate || selector == kAudioDevicePropertyClockSource
        || selector == kAudioDevicePropertyNominalSampleRate)
        updateDetails();
}

//==============================================================================
CoreAudioDeviceManager::CoreAudioDeviceManager() = default;
CoreAudioDeviceManager::~CoreAudioDeviceManager() = default;

void CoreAudioDeviceManager::setSystem (std::unique_ptr<AudioHardwareSystem> newSystem)
{
    system = std::move (newSystem);
}

AudioHardwareSystem& CoreAudioDeviceManager::getSystem()
{
    // ALSA is opened on first use, not while the program's statics are built.
    if (system == nullptr)
        system = createAlsaAudioHardwareSystem();
    return *system;
}

std::unique_ptr<CoreAudioDevice> CoreAudioDeviceManager::getDeviceByName (const juce::String& name)
{
    auto& hardware = getSystem();

    std::vector<uint32_t> ids;
    if (! hardware.GetDeviceIDs (ids))
    {
        std::cerr << "Could not get device Ids" << std::endl;
        // A failed query goes on with no candidates and still sends the change message, while an
        // empty list returns before it.
        ids.clear();
    }
    else if (ids.empty())
    {
        std::cerr << "No devices" << std::endl << std::endl;
        return nullptr;
    }

    std::vector<std::unique_ptr<CoreAudioDevice>> candidates;
    for (auto id : ids)
    {
        auto halDevice = hardware.CreateDevice (id);
        if (halDevice == nullptr)
            continue;
        auto candidate = std::make_unique<CoreAudioDevice> (std::move (halDevice), hardware);
        candidate->updateDetails();
        // The pointer stays valid while the unique_ptr moves into the vector and out to the
        // caller, since the object itself does not move.
        auto* raw = candidate.get();
        candidate->getHalDevice().AddPropertyListener ([raw] (AudioPropertySelector s) { raw->deviceListenerProc (s); });
        candidates.push_back (std::move (candidate));
    }

    sendChangeMessage();

    // When two cards share a name, the one listed first is returned. The other candidates are
    // destroyed with the vector.
    for (auto& candidate : candidates)
        if (candidate->getHalDevice().CopyName() == name)
            return std::move (candidate);
    return nullptr;
}
} // namespace UacLib
