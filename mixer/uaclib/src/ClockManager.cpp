/*
 * Carries out requests to change a clock source or sample rate on the sound card whose name equals
 * the USB device's product name. Each request looks the card up afresh, acts on it through the
 * hardware layer and lets it go on return. UacClockSelector joins the same path after turning a
 * clock ID into the source's name. The requests return 0 for success and 2 for failure.
 */
#include <uaclib/ClockManager.h>
#include <uaclib/Diagnostics.h>

#include <iostream>

namespace UacLib
{
ClockManager clockManager;

ClockManager::ClockManager() : impl (std::make_unique<ClockManagerImpl>()) {}

// Passing null brings ALSA back, because getSystem then creates it on the next use.
void ClockManager::setAudioHardwareSystem (std::unique_ptr<AudioHardwareSystem> system)
{
    auto* own = dynamic_cast<ClockManagerImpl*> (impl.get());
    if (own == nullptr)
    {
        impl = std::make_unique<ClockManagerImpl>();
        own = static_cast<ClockManagerImpl*> (impl.get());
    }
    own->coreAudioDeviceManager->setSystem (std::move (system));
}

//==============================================================================
ClockManagerImpl::ClockManagerImpl() : coreAudioDeviceManager (std::make_unique<CoreAudioDeviceManager>()) {}

std::unique_ptr<CoreAudioDevice> ClockManagerImpl::find (UsbAudioDevice* device) const
{
    if (device == nullptr || device->device == nullptr)
        return nullptr;
    return coreAudioDeviceManager->getDeviceByName (device->device->getProductName());
}

unsigned int ClockManagerImpl::setClockSource (UsbAudioDevice* device, const juce::String& clockSourceName)
{
    auto platformDevice = find (device);
    if (platformDevice == nullptr)
        return 2;

    debugLine (clockSourceName);

    for (const auto& source : platformDevice->clockSources)
    {
        // The first exact match is taken. A result of 0 means that the request was handed over;
        // the setter returns nothing, so the switch itself is not confirmed.
        if (source.name == clockSourceName)
        {
            platformDevice->getHalDevice().SetCurrentClockSourceByID (source.id);
            return 0;
        }
    }
    return 2;
}

unsigned int ClockManagerImpl::setSampleRate (UsbAudioDevice* device, unsigned int rate)
{
    auto platformDevice = find (device);
    if (platformDevice == nullptr)
        return 2;

    auto& hal = platformDevice->getHalDevice();
    if (! hal.IsValidNominalSampleRate ((double) rate))
        return 2;
    // Where the platform cannot set the rate, the change is reported as failed.
    return hal.SetNominalSampleRate ((double) rate) ? 0 : 2;
}

unsigned int ClockManagerImpl::getCurrentSampleRate (UsbAudioDevice* device, unsigned int& rate) const
{
    auto platformDevice = find (device);
    if (platformDevice == nullptr)
        return 2;

    const auto actual = platformDevice->getHalDevice().GetActualSampleRate();
    // A double outside the range of unsigned int has no defined conversion, so NaN, values up to 0
    // and those from 4294967296 upwards give 0, while 44100.7 gives 44100. The call succeeds even
    // when the rate comes out as 0.
    rate = actual > 0.0 && actual < 4294967296.0 ? (unsigned int) actual : 0u;
    return 0;
}

//==============================================================================
void UacClockSelector::setClockSource (uint8_t clockId)
{
    if (audioDevice == nullptr || device == nullptr)
        return;

    for (auto* source : audioDevice->clockSources)
    {
        if (source->getUnitId() != clockId)
            continue;

        // The size test comes first, so data[2] is read only when at least three bytes are there.
        const uint8_t index = (source->size >= 3 && source->data[2] == 0x01)
                                  ? 0
                                  : source->byteAt (source->getStringDescriptorIndexOffset());
        const auto name = device->getStringDescriptorString (0, index);
        if (name.isNotEmpty())
            clockManager.impl->setClockSource (audioDevice, name);
        return;
    }
}
} // namespace UacLib
