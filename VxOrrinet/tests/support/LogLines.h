/*
 * Collects the program's log in memory so that tests can check what was reported. The object
 * registers itself with the global logger when built and unregisters when destroyed; in between,
 * the logger's calls append to a shared list that the query methods search. Appending, searching
 * and clearing take the same lock.
 */
#pragma once

#include <VxCommon/Logger.h>

#include <mutex>
#include <utility>
#include <vector>

namespace orrinettest
{
/** Every line logged while it lives, with its type. Lines may come from any thread. */
struct LogLines : common::Observer<common::Logger::Event>
{
    LogLines() { common::Logger::instance().registerObserver (this); }
    ~LogLines() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        lines.push_back ({ event.type, event.message });
        return {};
    }

    /** The information lines. */
    juce::StringArray information() const
    {
        // The result is a copy, so the caller can go through it after the lock is released while
        // other threads keep logging.
        const std::lock_guard<std::mutex> guard (lock);
        juce::StringArray found;
        for (const auto& [type, text] : lines)
            if (type == common::Logger::Information)
                found.add (text);
        return found;
    }

    bool contains (common::Logger::LogType type, const juce::String& text) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& [lineType, line] : lines)
            if (lineType == type && line.contains (text))
                return true;
        return false;
    }

    /** Forgets the lines logged so far. */
    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        lines.clear();
    }

    // Mutable so that the const queries can lock it. Code that reads the lines directly has to
    // take it too.
    mutable std::mutex lock;
    std::vector<std::pair<common::Logger::LogType, juce::String>> lines;
};
} // namespace orrinettest
