/*
 * Runs units of work against a model step by step and keeps them in posting order. Editor::post
 * appends a command to the model's queue, and a destroyed Editor tells the model once that work is
 * waiting. Each execute call does one step and leaves its outcome in the command's status, which
 * decides whether it is stepped again. A batch is itself a command that steps its own children
 * front to back. Ownership travels with the unique_ptr, so a command sits in one list at a time.
 */
#include <VxModel/Command.h>
#include <VxModel/ExecutionContext.h>

#include <VxCommon/DebugUtil.h>
#include <VxCommon/Logger.h>

namespace model
{
using common::typeNameOf;

// Returns the status it has just stored, so an execute can end with a single return failed (...).
Command::Status Command::failed (juce::StringRef reason)
{
    status_ = statusFailed;
    message_ = juce::String (reason.text);
    common::Logger::instance().log (common::Logger::Error,
                                    "failed@" + juce::String (__LINE__) + ": Command " + typeNameOf (typeid (*this)) + " failed:" + message_);
    return statusFailed;
}

//==============================================================================
CommandBatch::CommandBatch (std::vector<std::unique_ptr<Command>> commands)
{
    // Nulls are dropped here because execute dereferences the front child without a check.
    for (auto& command : commands)
        if (command != nullptr)
            pendingCommands_.push_back (std::move (command));
}

Command::Status CommandBatch::execute (Model& model, common::ProgressBarProvider& provider)
{
    if (pendingCommands_.empty())
    {
        status_ = statusFinished;
        return status_;
    }

    // Only the last command's end is the batch's.
    auto& first = *pendingCommands_.front();
    common::NestedProgressBarProvider nested (provider);
    // The size is read before the step: of three children the first two get the nested provider
    // and the third the caller's own.
    const auto result = first.execute (model, pendingCommands_.size() > 1 ? nested : provider);

    switch (result)
    {
        case statusWaiting:
            status_ = statusWaiting;
            return status_;

        case statusFailed:
            // The child's reported flag is copied before the batch fails, so the batch carries the
            // same mark as the child it fails for.
            if (first.isFailureReported())
                setFailureReported();
            return failed (first.getMessage());

        case statusFinished:
            // A finished child is kept in executedCommands_, not destroyed. With two children, the
            // first finish leaves the batch running and the second finishes it.
            executedCommands_.push_back (std::move (pendingCommands_.front()));
            pendingCommands_.pop_front();
            status_ = pendingCommands_.empty() ? statusFinished : statusRunning;
            return status_;

        // The child has more to do: it stays at the front and is stepped again by the next call.
        default:
            status_ = statusRunning;
            return status_;
    }
}

//==============================================================================
Command::Status LambdaCommand::execute (Model& model, common::ProgressBarProvider& provider)
{
    // The function that takes the model wins over the plain one; with neither set the command
    // fails.
    const auto result = modelFunction_ ? modelFunction_ (model, provider)
                                       : (function_ ? function_() : statusFailed);

    if (result == statusFailed)
        return failed ("No information about the error");

    // Other results leave status_ as it was.
    if (result == statusFinished)
        status_ = statusFinished;

    return result;
}

//==============================================================================
Model::~Model()
{
    // A context whose command never ended (the program quit first) goes with its model:
    // nothing else would ever delete it. Before the commands, which its observer watches.
    while (! executionContexts_.empty())
    {
        // Taken off the list before the delete, because the context's destructor erases itself
        // from this same list.
        auto* context = executionContexts_.back();
        executionContexts_.pop_back();
        delete context;
    }
    // Queued commands go without an execution event: their observers may already be gone.
    commands_.clear();
}

// Finds the command by address and hands its ownership to the caller; the result is empty if the
// command is not queued.
std::unique_ptr<Command> Model::takeCommand (const Command* command)
{
    for (auto it = commands_.begin(); it != commands_.end(); ++it)
    {
        if (it->get() == command)
        {
            auto taken = std::move (*it);
            commands_.erase (it);
            return taken;
        }
    }
    return {};
}

//==============================================================================
Editor::Editor (Model& model)
    : model_ (model),
      provider_ (model.getProgressBarProvider() != nullptr ? *model.getProgressBarProvider()
                                                           : model.getDefaultProgressBarProvider())
{
}

// One notification covers all commands posted through this editor, and none is sent if nothing was
// posted.
Editor::~Editor()
{
    if (posted_)
        model_.notifyCommandPending();
}

void Editor::post (std::unique_ptr<Command> command, common::Observer<CommandExecutionEvent>* observer)
{
    if (command == nullptr)
        return;

    posted_ = true;

    if (observer != nullptr)
        command->registerObserver (observer);

    auto& queue = model_.getCommands();

    if (! model_.isSuspended())
    {
        while (! queue.empty())
        {
            // Only an unbroken run at the front can be replaced: if A and C are replaceable but B
            // between them is not, just A goes.
            auto* front = queue.front().get();
            if (! Command::isUnstarted (front->getStatus()) || ! command->canReplace (*front))
                break;

            // Out of the queue before its observers hear of the cancellation, so they do not meet
            // it there.
            auto replaced = std::move (queue.front());
            queue.pop_front();
            replaced->cancel();
            replaced->notifyExecution();
            replaced.reset();

            // An observer of the replaced command may have suspended the model.
            if (model_.isSuspended())
                break;
        }
    }

    command->setStatus (Command::statusQueued);
    queue.push_back (std::move (command));
}
} // namespace model
