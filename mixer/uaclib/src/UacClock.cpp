#include <uaclib/ListenerCalls.h>
#include <uaclib/UacClock.h>

#include <iostream>

namespace UacLib
{
PollingTimer* pollingTimer = nullptr;

namespace
{
constexpr char samplingFrequencyControl = 1;
constexpr char clockValidControl = 2;
constexpr char clockSelectorControl = 1;
} // namespace

PollingTimer::~PollingTimer()
{
    stopTimer();
    if (pollingTimer == this)
        pollingTimer = nullptr;
}

PollingTimer* PollingTimer::get()
{
    if (pollingTimer == nullptr)
        pollingTimer = new PollingTimer();
    return pollingTimer;
}

void PollingTimer::addListener (Listener* listener)
{
    if (listener == nullptr || listeners.contains (listener))
        return;
    listeners.add (listener);
    if (listeners.size() == 1)
        startTimer (intervalMs);
}

void PollingTimer::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
    if (listeners.isEmpty())
        stopTimer();
}

void PollingTimer::timerCallback()
{
    callLastAddedFirst (listeners, [] (Listener* l) { l->timerCallback(); });
}

//==============================================================================
UacClockSource::UacClockSource (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice, UsbAudioDevice* owner)
    : UacUnitBase (bytes, numBytes, sourceDevice, owner)
{
}

UacClockSource::~UacClockSource()
{
    PollingTimer::get()->removeListener (this);
}

juce::String UacClockSource::getClockTypeName() const
{
    if (size < 5)
        return "EXTERNAL";
    switch (data[4] & 0x03)
    {
        case 1: return "INTERNAL_FIXED";
        case 2: return "INTERNAL_VARIABLE";
        case 3: return "INTERNAL_PROGRAMMABLE";
        default: return "EXTERNAL";
    }
}

void UacClockSource::timerCallback()
{
    unsigned char rate[4] = {};
    if (sendGetRequest (samplingFrequencyControl, 0, rate, sizeof (rate)) == 0)
    {
        const auto value = (int32_t) ((uint32_t) rate[0] | ((uint32_t) rate[1] << 8) | ((uint32_t) rate[2] << 16)
                                      | ((uint32_t) rate[3] << 24));
        if (value != lastSampleRate)
        {
            std::cerr << getClockTypeName() << ": " << value << std::endl;
            callLastAddedFirst (listeners, [this] (Listener* l) { l->sampleRateChanged (this); });
            lastSampleRate = value;
        }
    }

    unsigned char validity = 0;
    if (sendGetRequest (clockValidControl, 0, &validity, 1) == 0)
    {
        const bool valid = validity != 0;
        if (valid != lastValid)
        {
            callLastAddedFirst (listeners, [this] (Listener* l) { l->validityChanged (this); });
            lastValid = valid;
        }
    }
}

//==============================================================================
UacClockSelector::UacClockSelector (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice,
                                    UsbAudioDevice* owner)
    : UacUnitBase (bytes, numBytes, sourceDevice, owner)
{
}

UacClockSelector::~UacClockSelector()
{
    PollingTimer::get()->removeListener (this);
}

void UacClockSelector::timerCallback()
{
    unsigned char selection = 0;
    if (sendGetRequest (clockSelectorControl, 0, &selection, 1) == 0 && selection != lastSelection)
    {
        callLastAddedFirst (listeners, [this] (Listener* l) { l->clockSourceChanged (this); });
        lastSelection = selection;
    }
}
} // namespace UacLib
