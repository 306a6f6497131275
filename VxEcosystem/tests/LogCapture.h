/*
 * Collects log messages from construction to destruction by observing the process-wide logger, so
 * messages from elsewhere in the program are recorded too.
 */
#pragma once

#include <VxCommon/Logger.h>
#include <VxCommon/Observer.h>

#include <mutex>

namespace ecosystem::testing
{
/** Records the log lines written while it exists. */
class LogCapture
{
public:
    LogCapture() { common::Logger::instance().registerObserver (&observer_); }
    ~LogCapture() { common::Logger::instance().unregisterObserver (&observer_); }

    // Returns a copy made under the lock, so a test can walk through the lines while other threads
    // go on logging.
    juce::StringArray lines() const
    {
        std::lock_guard<std::mutex> lock (mutex_);
        return lines_;
    }

    juce::String all() const { return lines().joinIntoString ("\n"); }

    bool contains (const juce::String& text) const { return all().contains (text); }

private:
    mutable std::mutex mutex_;
    juce::StringArray lines_;
    // Declared last because its callback uses the mutex and the list, which must be constructed
    // before it and destroyed after it.
    common::ObserverFunction<common::Logger::Event> observer_ { [this] (const common::Logger::Event& event)
                                                                {
                                                                    std::lock_guard<std::mutex> lock (mutex_);
                                                                    lines_.add (event.message);
                                                                } };
};

} // namespace ecosystem::testing
