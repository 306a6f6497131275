#pragma once

#include <JuceHeader.h>

/** The one 40 ms timer that drives every modern level meter, so that all of them move in
    step and a window full of meters costs one timer. The preset overlay pauses it while it
    covers the mixer. Message thread only. */
class MeterTimer : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timerCallback() = 0;
    };

    static constexpr int periodMilliseconds = 40;

    /** The shared timer, created on first use (and again after shutdown has deleted it). It
        ticks while it runs and at least one meter listens. */
    static MeterTimer* getInstance();

    ~MeterTimer() override;

    /** Appends the listener unless it is registered already. */
    void addListener (Listener*);
    /** Removes the listener's registration, if any. */
    void removeListener (Listener*);

    /** Stops the ticks, when running. */
    void pause();
    /** Restarts the 40 ms ticks, when paused. */
    void resume();

    bool isRunning() const noexcept { return running; }
    int getNumListeners() const noexcept { return listeners.size(); }

    /** One tick: every listener, from the last registered to the first. */
    void timerCallback() override;

private:
    MeterTimer();

    bool running = true;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterTimer)
};
