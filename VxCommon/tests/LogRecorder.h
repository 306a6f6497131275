/*
 * Joins the shared logger's observers on construction and leaves on destruction, sorting each
 * message into one of three lists; a type that is neither Error nor Warning goes to the
 * information list.
 */
#pragma once

#include <VxCommon/Logger.h>

#include <vector>

namespace common
{
/** Records the messages logged while it lives, by severity. */
class LogRecorder : public Observer<Logger::Event>
{
public:
    LogRecorder() { Logger::instance().registerObserver (this); }
    ~LogRecorder() override { Logger::instance().unregisterObserver (this); }

    observer::ObserveResult observe (const Logger::Event& event) override
    {
        (event.type == Logger::Error ? errors : event.type == Logger::Warning ? warnings : information).push_back (event.message);
        return {};
    }

    std::vector<juce::String> errors, warnings, information;
};
} // namespace common
