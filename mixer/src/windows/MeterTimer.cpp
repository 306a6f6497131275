#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/MeterTimer.h>

namespace
{
MeterTimer* instance = nullptr;
} // namespace

MeterTimer* MeterTimer::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
        instance = new MeterTimer();
    return instance;
}

MeterTimer::MeterTimer()
{
    startTimer (periodMilliseconds);
}

MeterTimer::~MeterTimer()
{
    // A meter asking after shutdown gets a new timer rather than a deleted one.
    if (instance == this)
        instance = nullptr;
}

void MeterTimer::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void MeterTimer::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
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
        startTimer (periodMilliseconds);
    }
}

void MeterTimer::timerCallback()
{
    utility::callLastAddedFirst (listeners, [] (Listener& l) { l.timerCallback(); });
}
