#pragma once

#include <uaclib/UacUnits.h>

namespace UacLib
{
/** The one 50 ms timer that polls every clock entity on the message thread. */
class PollingTimer : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timerCallback() = 0;
    };

    static constexpr int intervalMs = 50;

    PollingTimer() = default;
    ~PollingTimer() override;

    /** The process's timer, created when it does not exist yet. */
    static PollingTimer* get();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** One polling pass: every listener, the last registered first. */
    void timerCallback() override;

    juce::Array<Listener*> listeners;
};

/** The process's polling timer, or null before the first clock entity. */
extern PollingTimer* pollingTimer;

class UacClockSource : public UacUnitBase, public PollingTimer::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sampleRateChanged (UacClockSource*) = 0;
        virtual void validityChanged (UacClockSource*) = 0;
    };

    struct RateRange
    {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t resolution = 0;
    };

    UacClockSource (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice, UsbAudioDevice* owner);
    ~UacClockSource() override;

    void addListener (Listener* listener) { if (listener != nullptr) listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    /** "EXTERNAL", "INTERNAL_FIXED", "INTERNAL_VARIABLE" or "INTERNAL_PROGRAMMABLE". */
    juce::String getClockTypeName() const;

    int32_t getLastSampleRate() const noexcept { return lastSampleRate; }
    bool getLastValid() const noexcept { return lastValid; }

    void timerCallback() override;

    juce::Array<Listener*> listeners;
    juce::Array<RateRange> rateRanges;

private:
    int32_t lastSampleRate = 0;
    bool lastValid = false;
};

class UacClockSelector : public UacUnitBase, public PollingTimer::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clockSourceChanged (UacClockSelector*) = 0;
    };

    UacClockSelector (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice, UsbAudioDevice* owner);
    ~UacClockSelector() override;

    void addListener (Listener* listener) { if (listener != nullptr) listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    uint8_t getLastSelection() const noexcept { return lastSelection; }

    /** Selects, through the platform's audio layer, the clock source with this clock id:
        the platform clock source named as its string descriptor. Nothing happens when the
        id has no clock source or the source has no name. */
    void setClockSource (uint8_t clockId);

    void timerCallback() override;

    juce::Array<Listener*> listeners;

private:
    uint8_t lastSelection = 0;
};
} // namespace UacLib
