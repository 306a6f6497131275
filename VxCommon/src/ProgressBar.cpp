/*
 * Counts the steps of a task and calls the display hooks on the thread that created the bar.
 * Changes to the range, step, mode or message are passed through threadSafeCall(), which runs the
 * hook at once on that thread and hands it to asyncCaller_ from others. The provider at the end
 * finds the bar for a context.
 */
#include <VxCommon/ProgressBar.h>

namespace common
{
ProgressBar::ProgressBar() : ownerThread_ (juce::Thread::getCurrentThreadId()) {}

int ProgressBar::getPercentage() const noexcept
{
    const int steps = numberOfSteps_;
    // Step 1 of 3 gives 33. The product is taken in 64 bits, as it could overflow an int.
    return steps == 0 ? 0 : (int) ((juce::int64) currentStep_ * 100 / steps);
}

void ProgressBar::threadSafeCall (std::function<void()> function)
{
    if (juce::Thread::getCurrentThreadId() == ownerThread_)
    {
        function();
        return;
    }

    const std::lock_guard<std::recursive_mutex> lock (mutex_);
    asyncCaller_.call (std::move (function));
}

void ProgressBar::reset (int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    // Both ends count: 0 to 9 makes 10 steps.
    numberOfSteps_ = (int) ((juce::int64) maximum - minimum + 1);
    currentStep_ = 0;

    // The mode is switched here like the other fields, not on the owner thread: a worker that
    // resets and then ticks must not lose its ticks while the switch waits for that thread.
    setMode (stepped);
    threadSafeCall ([this] { minMaxChanged(); });
    putMessage ({});
}

void ProgressBar::tick()
{
    const int steps = numberOfSteps_;
    // With 10 steps the tenth tick reaches 100 and further ones are ignored. With no steps the
    // count goes on, but the percentage stays 0.
    if (steps != 0 && getPercentage() > 99)
        return;
    if (mode_ == indeterminate)
        return;

    ++currentStep_;
    threadSafeCall ([this] { stepChanged(); });
}

void ProgressBar::setMode (Mode mode)
{
    if (mode_.exchange (mode) == mode)
        return;
    threadSafeCall ([this] { modeChanged(); });
}

void ProgressBar::setEnabled (bool enabled)
{
    if (enabled_.exchange (enabled) == enabled)
        return;
    threadSafeCall ([this] { enableChanged(); });
}

void ProgressBar::putMessage (MessageType type, const juce::String& text, MessageFormat format)
{
    threadSafeCall ([this, type, text, format] { setMessage (type, text, format); });
}

ProgressBar& DefaultProgressBarProvider::getProgressBar (const ProgressBarContext& context) const
{
    if (auto registered = progressBars_.find (context); registered != progressBars_.end())
        return *registered->second;

    const std::lock_guard<std::mutex> lock (nullBarsMutex_);
    // An unregistered context gets a silent bar of its own, made on first use and then kept, so
    // callers need no null test.
    auto& silent = nullProgressBars_[context];
    if (silent == nullptr)
        silent = std::make_unique<NullProgressBar>();
    return *silent;
}

void DefaultProgressBarProvider::registerProgressBar (const ProgressBarContext& context,
                                                      std::unique_ptr<ProgressBar> bar)
{
    // Registering a context again destroys its earlier bar, and references to that bar end with
    // it.
    progressBars_[context] = std::move (bar);
}
} // namespace common
