/*
 * Collects the error messages that reach the global logger between construction and destruction;
 * adding and reading share one mutex, so messages may come from another thread.
 */
#pragma once

#include <VxCommon/Logger.h>

#include <mutex>

namespace dravonmodeltest
{
/** Error lines logged while it exists. */
struct ErrorLines : common::Observer<common::Logger::Event>
{
    ErrorLines() { common::Logger::instance().registerObserver (this); }
    ~ErrorLines() override { common::Logger::instance().unregisterObserver (this); }
    common::observer::ObserveResult observe (const common::Logger::Event& e) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (e.type == common::Logger::Error)
            lines.add (e.message);
        return {};
    }
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Returned by value, so the caller's list stays unchanged when more errors arrive.
        return lines;
    }
    std::mutex mutex;
    juce::StringArray lines;
};
} // namespace dravonmodeltest
