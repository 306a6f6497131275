#pragma once

#include <VxCommon/Timer.h>
#include <VxModel/Command.h>

namespace model
{
/** Executes the command queue of one model on the message thread, in slices of at most
    50 ms from a 2 ms timer that runs only while there is work and no input is awaited. */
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

private:
    void startTimerIfIdle();

    Model& model_;
    bool enabled_ = false;
    common::Timer pendindExecutionTimer_;
    bool inputPending_ = false;
};
} // namespace model
