#pragma once

#include <VxModel/Command.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <utility>

namespace orrinettest
{
/** Posts commands on a model as an editor does and records how the last one ended. The
    observer lives as long as this object, so keep it beside the session the commands run on. */
class CommandRun
{
public:
    CommandRun()
    {
        observer_.setFunction ([this] (const model::CommandExecutionEvent& event)
        {
            ended = true;
            status = event.command.getStatus();
            reason = event.command.getMessage();
        });
    }

    template <typename CommandType, typename... Args>
    void post (model::Model& model, Args&&... args)
    {
        ended = false;
        status = 0;
        reason.clear();
        model::Editor editor (model);
        editor.post<CommandType> (&observer_, std::forward<Args> (args)...);
    }

    /** Runs the message loop until the command has ended (bounded). */
    bool waitForEnd (int timeoutMs = 30000)
    {
        return testsupport::runMessageLoopUntil ([this] { return ended; }, timeoutMs);
    }

    /** Posts, waits and returns the status it ended with. */
    template <typename CommandType, typename... Args>
    int run (model::Model& model, Args&&... args)
    {
        post<CommandType> (model, std::forward<Args> (args)...);
        EXPECT_TRUE (waitForEnd()) << "the command never ended";
        return status;
    }

    bool ended = false;
    int status = 0;
    juce::String reason;

private:
    common::ObserverFunction<model::CommandExecutionEvent> observer_;
};
} // namespace orrinettest
