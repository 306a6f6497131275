/*
 * Polls the clock entities of audio devices and tells listeners when a value has changed. One
 * shared PollingTimer, made on first use, runs while it has listeners, at a pace that depends on
 * whether anyone is watching. On a tick the clock sources and selectors query their device through
 * sendGetRequest, compare the reply with the value kept from an earlier pass and notify their own
 * listeners only on a difference. A failed request leaves the kept value alone.
 */
#include <uaclib/ListenerCalls.h>
#include <uaclib/Diagnostics.h>
#include <uaclib/UacClock.h>

#include <iostream>

namespace UacLib
{
PollingTimer* pollingTimer = nullptr;

namespace
{
// Selector numbers count per kind of entity, so the clock source and the clock selector both use
// 1.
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
    // A duplicate is refused, so a single removeListener call undoes any number of adds.
    if (listener == nullptr || listeners.contains (listener))
        return;
    listeners.add (listener);
    if (listeners.size() == 1)
        startTimer (getPaceMs());
}

void PollingTimer::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
    if (listeners.isEmpty())
        stopTimer();
}

void PollingTimer::addWatcher()
{
    // Only the step from 0 to 1 watchers restarts the timer, so the first watcher gets a pass
    // after about 1 ms instead of waiting out the resting interval.
    if (++watchers == 1 && ! listeners.isEmpty())
        startTimer (1); // the pass restores the quick pace
}

void PollingTimer::removeWatcher()
{
    jassert (watchers > 0);
    watchers = juce::jmax (0, watchers - 1);
    if (watchers == 0 && isTimerRunning())
        startTimer (restingIntervalMs);
}

void PollingTimer::timerCallback()
{
    // The interval is corrected before the listeners run; after addWatcher it is 1 ms, and left so
    // the devices would be queried every millisecond.
    if (isTimerRunning() && getTimerInterval() != getPaceMs())
        startTimer (getPaceMs());
    callLastAddedFirst (listeners, [] (Listener* l) { l->timerCallback(); });
}

PollingTimer::Subscription::Subscription (std::function<void()> passToRun) : pass (std::move (passToRun))
{
    PollingTimer::get()->addListener (this);
}

PollingTimer::Subscription::~Subscription()
{
    // At shutdown the timer may already be gone, and with it every pass.
    if (pollingTimer != nullptr)
        pollingTimer->removeListener (this);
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
        // The reply is little-endian: 80 BB 00 00 gives 0xBB80, or 48000. Each byte is widened to
        // unsigned first, because shifting a promoted int by 24 could reach its sign bit.
        const auto value = (int32_t) ((uint32_t) rate[0] | ((uint32_t) rate[1] << 8) | ((uint32_t) rate[2] << 16)
                                      | ((uint32_t) rate[3] << 24));
        if (value != lastSampleRate)
        {
            debugLine (juce::String (getClockTypeName()) + ": " + juce::String (value));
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
