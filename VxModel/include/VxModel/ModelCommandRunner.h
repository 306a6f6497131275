#pragma once

#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/Timer.h>
#include <VxModel/Command.h>

#include <memory>

namespace model
{
/** Executes the command queue of one model on the message thread, in slices of at most
    50 ms from a 2 ms timer that runs only while there is work and no input is awaited.

    A command that ends leaves the queue at once, but its end is told to its observers from
    the message loop, once the timer callback has returned: what they do then (a closing box,
    the next operation's window) must never run inside a timer callback, where no other timer
    of the program fires, repaints included. The queue waits until that notice ran, so that
    commands still end and start in posting order. */
class ModelCommandRunner : public common::Observer<CommandPendingEvent>,
                           public common::Observer<CommandInputEvent>
{
public:
    /** Every runner is timer-driven; the second mode exists for callers that pass it and
        behaves the same. */
    enum TriggerMode : int
    {
        timerTriggered = 1,
        flagTriggered = 2
    };

    static constexpr int timerPeriodMs = 2;
    static constexpr int sliceMs = 50;

    ModelCommandRunner (Model& model, TriggerMode mode = timerTriggered);
    ~ModelCommandRunner() override;

    common::observer::ObserveResult observe (const CommandPendingEvent& event) override;
    common::observer::ObserveResult observe (const CommandInputEvent& event) override;

    /** The owner enables the runner once the model is ready; the next pending-command or
        input-ended event starts the timer. */
    void setEnabled (bool enabled) noexcept { enabled_ = enabled; }
    bool isEnabled() const noexcept { return enabled_; }

    bool isInputPending() const noexcept { return inputPending_; }
    bool isTimerRunning() const { return pendindExecutionTimer_.isTimerRunning(); }

    /** One execution slice, as the timer runs it. */
    void executeSlice();

    /** True from a command's end until its observers were told. */
    bool isEndPending() const noexcept { return endedCommand_ != nullptr; }

private:
    void startTimerIfIdle();
    void notifyEndedCommand();

    Model& model_;
    bool enabled_ = false;
    common::Timer pendindExecutionTimer_;
    bool inputPending_ = false;
    std::unique_ptr<Command> endedCommand_;
    common::SafeASyncCaller asyncCaller_;
};
} // namespace model
