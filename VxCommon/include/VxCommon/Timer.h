#pragma once

#include <JuceHeader.h>
#include <functional>

namespace common
{
/** A message-thread timer that calls a stored function on every tick.
    It repeats until stopped, and stops when destroyed. */
class Timer : public juce::Timer
{
public:
    explicit Timer (std::function<void()> callback) : callback_ (std::move (callback)) {}
    ~Timer() override { stopTimer(); }

    Timer (const Timer&) = delete;
    Timer& operator= (const Timer&) = delete;

    void timerCallback() override
    {
        if (callback_)
            callback_();
    }

private:
    std::function<void()> callback_;
};
} // namespace common
