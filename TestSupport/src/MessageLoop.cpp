#include <testsupport/MessageLoop.h>

namespace testsupport
{
bool runMessageLoopUntil (const std::function<bool()>& condition, int maxMilliseconds)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, maxMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void drainMessageQueue()
{
    // Posted messages are dispatched before the loop sleeps, so a zero-length run empties
    // what is already queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace testsupport
