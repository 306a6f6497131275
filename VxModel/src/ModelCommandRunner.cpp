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
}

void ModelCommandRunner::startTimerIfIdle()
{
    if (enabled_ && ! inputPending_ && ! pendindExecutionTimer_.isTimerRunning())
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
    if (queue.empty() || model_.isSuspended())
        return;

    Editor editor (model_);
    const auto deadline = juce::Time::getHighResolutionTicks()
                          + juce::Time::secondsToHighResolutionTicks (sliceMs / 1000.0);

    for (;;)
    {
        if (! model_.isSuspended() && ! queue.empty())
        {
            auto* command = queue.front().get();
            if (Command::isUnstarted (command->getStatus()))
                command->setStatus (Command::statusRunning);

            command->execute (model_, editor.getProgressBarProvider());

            if (! Command::isActive (command->getStatus()))
                command->notifyExecution();

            // Observers may have revived the command.
            if (! Command::isActive (command->getStatus()))
                model_.takeCommand (command).reset();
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
} // namespace model
