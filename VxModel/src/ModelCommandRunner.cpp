/*
 * Steps a model's command queue from a timer, in short slices that give the thread back between
 * them. A pending event starts the timer, and each tick steps the front command until it ends, the
 * queue is empty or the time is up. An ended command is parked in endedCommand_ and its observers
 * are told in a later asynchronous call; no other slice runs until then. Input events stop and
 * resume the timer.
 */
#include <VxModel/ModelCommandRunner.h>

namespace model
{
ModelCommandRunner::ModelCommandRunner (Model& model, TriggerMode)
    : model_ (model), pendindExecutionTimer_ ([this] { executeSlice(); })
{
    model_.registerObserver (static_cast<common::Observer<CommandPendingEvent>*> (this));
    model_.getInputEventSubject().registerObserver (static_cast<common::Observer<CommandInputEvent>*> (this));
}

ModelCommandRunner::~ModelCommandRunner()
{
    pendindExecutionTimer_.stopTimer();
    // Goes untold, as the commands still queued on a model that goes.
    endedCommand_.reset();
}

// Can be called at any point: it does nothing while the runner is disabled, an input is pending,
// an ended command is still untold or the timer already runs.
void ModelCommandRunner::startTimerIfIdle()
{
    if (enabled_ && ! inputPending_ && endedCommand_ == nullptr && ! pendindExecutionTimer_.isTimerRunning())
        pendindExecutionTimer_.startTimer (timerPeriodMs);
}

common::observer::ObserveResult ModelCommandRunner::observe (const CommandPendingEvent&)
{
    startTimerIfIdle();
    return {};
}

common::observer::ObserveResult ModelCommandRunner::observe (const CommandInputEvent& event)
{
    if (event.type == CommandInputEvent::inputStarted)
    {
        inputPending_ = true;
        pendindExecutionTimer_.stopTimer();
    }
    else if (event.type == CommandInputEvent::inputDone)
    {
        inputPending_ = false;
        startTimerIfIdle();
    }
    return {};
}

void ModelCommandRunner::executeSlice()
{
    auto& queue = model_.getCommands();
    // The timer is not stopped here, so a suspended model is looked at again on the next tick.
    if (queue.empty() || model_.isSuspended() || endedCommand_ != nullptr)
        return;

    Editor editor (model_);
    const auto deadline = juce::Time::getHighResolutionTicks()
                          + juce::Time::secondsToHighResolutionTicks (sliceMs / 1000.0);

    for (;;)
    {
        // Checked again on each turn, since the previous step may have suspended the model or
        // changed the queue.
        if (! model_.isSuspended() && ! queue.empty())
        {
            auto* command = queue.front().get();
            if (Command::isUnstarted (command->getStatus()))
                command->setStatus (Command::statusRunning);

            command->execute (model_, editor.getProgressBarProvider());

            if (! Command::isActive (command->getStatus()))
            {
                // Looked up by address, because the step itself may have changed what is at the
                // front of the queue.
                endedCommand_ = model_.takeCommand (command);
                pendindExecutionTimer_.stopTimer();
                // Deferred so that observers run outside the slice and its Editor.
                asyncCaller_.call ([this] { notifyEndedCommand(); });
                break;
            }
        }

        if (queue.empty())
        {
            pendindExecutionTimer_.stopTimer();
            break;
        }

        if (juce::Time::getHighResolutionTicks() >= deadline)
        {
            startTimerIfIdle();
            break;
        }
    }
}

void ModelCommandRunner::notifyEndedCommand()
{
    if (endedCommand_ == nullptr)
        return;

    // Still pending while its observers run: nothing of the queue steps meanwhile, should one
    // of them wait for the user.
    endedCommand_->notifyExecution();
    // The move empties endedCommand_, without which startTimerIfIdle would refuse to start the
    // timer.
    auto command = std::move (endedCommand_);

    // Observers may have revived the command: it goes back to the front.
    if (Command::isActive (command->getStatus()))
        model_.getCommands().push_front (std::move (command));
    command.reset();

    if (! model_.getCommands().empty())
        startTimerIfIdle();
}
} // namespace model
