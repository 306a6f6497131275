#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/MeterTimer.h>

namespace
{
MeterTimer* instance = nullptr;

/** Ticks only while it is meant to run and some meter listens: with every mixer window closed
    a tick would wake the program 25 times a second for nothing. */
void tickOnlyForListeners (MeterTimer& timer)
{
    const bool wanted = timer.isRunning() && timer.getNumListeners() > 0;
    if (wanted && ! timer.isTimerRunning())
        timer.startTimer (MeterTimer::periodMilliseconds);
    else if (! wanted && timer.isTimerRunning())
        timer.stopTimer();
}
} // namespace

MeterTimer* MeterTimer::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
        instance = new MeterTimer();
    return instance;
}

MeterTimer::MeterTimer() = default;

MeterTimer::~MeterTimer()
{
    // A meter asking after shutdown gets a new timer rather than a deleted one.
    if (instance == this)
        instance = nullptr;
}

void MeterTimer::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
    tickOnlyForListeners (*this);
}

void MeterTimer::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
    tickOnlyForListeners (*this);
}

void MeterTimer::pause()
{
    if (running)
    {
        running = false;
        stopTimer();
    }
}

void MeterTimer::resume()
{
    if (! running)
    {
        running = true;
        tickOnlyForListeners (*this);
    }
}

void MeterTimer::timerCallback()
{
    utility::callLastAddedFirst (listeners, [] (Listener& l) { l.timerCallback(); });
}
