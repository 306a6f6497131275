#pragma once

#include <uaclib/UacUnits.h>

namespace UacLib
{
/** The one timer that polls the interface on the message thread: the clock entities and, through
    subscriptions, the models that mirror what the hardware changes by itself. Every poll shares
    its passes, so the process wakes once per pass. A pass comes every 50 ms while something on
    the screen shows the polled values (a watcher) and every 250 ms while nothing does: then the
    passes only keep the clock fallback and the saved state current. */
class PollingTimer : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timerCallback() = 0;
    };

    /** Runs a function at every polling pass for as long as it lives. */
    class Subscription final : public Listener
    {
    public:
        explicit Subscription (std::function<void()> passToRun);
        ~Subscription() override;
        void timerCallback() override { pass(); }

    private:
        std::function<void()> pass;
        JUCE_DECLARE_NON_COPYABLE (Subscription)
    };

    static constexpr int intervalMs = 50;
    static constexpr int restingIntervalMs = 250;

    PollingTimer() = default;
    ~PollingTimer() override;

    /** The process's timer, created when it does not exist yet. */
    static PollingTimer* get();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Something that shows the polled values came on the screen: the passes come at the quick
        pace, the first of them at once so that what changed at rest shows without delay. */
    void addWatcher();
    /** A watcher went; with none left the passes come at the resting pace. */
    void removeWatcher();
    int getNumWatchers() const noexcept { return watchers; }
    /** The time between passes at the present pace. */
    int getPaceMs() const noexcept { return watchers > 0 ? intervalMs : restingIntervalMs; }

    /** One polling pass: every listener, the last registered first. */
    void timerCallback() override;

    juce::Array<Listener*> listeners;

private:
    int watchers = 0;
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
