/*
 * Lets a command spread its work over several execute calls, reporting that it waits while an
 * input such as a timer runs. The first call enters start(); later calls run the finished input's
 * completion or a stored continuation. A sequence puts a child command ahead of its own steps and
 * hands the finished child to a handler, which may install the next one. Model and progress
 * provider reach the steps through members that a scope object fills.
 */
#include <VxModel/ASyncCommand.h>

namespace model
{
// Only the scope that finds provider_ empty sets and clears it, so a nested execute on the same
// command cannot drop the provider its outer call still uses.
ASyncCommand::StepScope::StepScope (ASyncCommand& command, Model& model, common::ProgressBarProvider& provider)
    : command_ (command), outermost_ (command.provider_ == nullptr)
{
    if (outermost_)
    {
        command_.model_ = &model;
        command_.provider_ = &provider;
    }
}

ASyncCommand::StepScope::~StepScope()
{
    // model_ stays set, because an input may finish between two execute calls and its observer
    // still needs the model to notify.
    if (outermost_)
        command_.provider_ = nullptr;
}

//==============================================================================
ASyncCommand::ASyncCommand()
    : inputDoneObserver_ ([this] (const edition::InputDoneEvent&)
                          {
                              if (model_ != nullptr)
                                  model_->getInputEventSubject().notifyObservers (
                                      CommandInputEvent { *this, CommandInputEvent::inputDone });
                          })
{
}

ASyncCommand::~ASyncCommand()
{
    // A running input goes first, so that it cannot reach this command while it is destroyed.
    input_.reset();
}

Command::Status ASyncCommand::execute (Model& model, common::ProgressBarProvider& provider)
{
    StepScope scope (*this, model, provider);
    return executeOwnStep();
}

Command::Status ASyncCommand::executeOwnStep()
{
    if (! started_)
    {
        started_ = true;
        return start();
    }

    if (input_ != nullptr)
    {
        if (input_->isRunning())
            return statusWaiting;

        // Moved to a local first: the completion may call waitForInput, which overwrites input_
        // and would otherwise destroy the input whose completion is running.
        auto input = std::move (input_);
        return input->runCompletion();
    }

    if (continuation_)
    {
        auto continuation = std::move (continuation_);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly, before
        // the call, which may store a new continuation.
        continuation_ = nullptr;
        return continuation();
    }

    // A derived command left itself active with nothing to run next.
    return failed ("Nothing left to run");
}

Command::Status ASyncCommand::waitForTimer (int milliseconds, Continuation resume)
{
    return waitForInput (std::make_unique<edition::TimerInput> (milliseconds, std::move (resume)));
}

Command::Status ASyncCommand::waitForInput (std::unique_ptr<edition::Input> input)
{
    input_ = std::move (input);
    input_->setModel (model_);
    // Registered before start(), so that an input finishing at once is still noticed.
    input_->registerObserver (&inputDoneObserver_);
    input_->start();

    if (model_ != nullptr)
        model_->getInputEventSubject().notifyObservers (CommandInputEvent { *this, CommandInputEvent::inputStarted });

    status_ = statusWaiting;
    return status_;
}

//==============================================================================
CommandSequenceCommand::~CommandSequenceCommand()
{
    completionHandler_ = nullptr;
    currentCommand_.reset();
}

Command::Status CommandSequenceCommand::execute (Model& model, common::ProgressBarProvider& provider)
{
    StepScope scope (*this, model, provider);
    // While a child is current, the sequence's own start, input and continuation are held back.
    if (currentCommand_ != nullptr)
        return executeCurrentCommand();
    return executeOwnStep();
}

Command::Status CommandSequenceCommand::setNextCommand (std::unique_ptr<Command> next, CompletionHandler handler)
{
    currentCommand_ = std::move (next);
    completionHandler_ = std::move (handler);
    return executeCurrentCommand();
}

Command::Status CommandSequenceCommand::sequenceCommandFailed (const Command& command)
{
    if (command.isFailureReported())
        setFailureReported();
    return failed (command.getMessage());
}

Command::Status CommandSequenceCommand::executeCurrentCommand()
{
    if (model_ == nullptr)
        return failed ("Sequence stepped without a model");

    // provider_ is empty when a child is installed outside an execute call; the model's default
    // provider then serves.
    for (;;)
    {
        // What comes after a step is the sequence's to decide, so a step's end is not the end.
        common::NestedProgressBarProvider provider (provider_ != nullptr ? *provider_ : model_->getDefaultProgressBarProvider());
        auto result = currentCommand_->execute (*model_, provider);

        if (result == statusFinished || result == statusFailed)
        {
            auto finished = std::move (currentCommand_);
            if (finished->getStatus() == statusFailed)
                result = sequenceCommandFailed (*finished);
            else if (completionHandler_)
            {
                // The handler may install the next one, replacing itself: keep it alive.
                auto handler = completionHandler_;
                result = handler (*finished);
            }
            else
            {
                status_ = statusFinished;
                result = status_;
            }
        }
        else if (result == statusRunning || result == statusCancelled || result == statusWaiting)
        {
            // The child stays current, so the next execute resumes it.
            status_ = result;
            return result;
        }

        if (currentCommand_ == nullptr)
            return result;
    }
}
} // namespace model
