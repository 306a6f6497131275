#pragma once

#include <VxCommon/Interface.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/Subject.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace model
{
class Command;
class Model;
class ASyncCommand;
class ExecutionContext;

/** Sent by a command when it ends (finished, failed, cancelled) or is replaced unstarted. */
struct CommandExecutionEvent
{
    Command& command;
};

/** Sent by a model after commands were posted to it. */
struct CommandPendingEvent
{
    Model& model;
};

/** Sent through a model's input-event subject when an asynchronous command starts or stops
    waiting on an input. */
struct CommandInputEvent
{
    enum Type : int
    {
        inputStarted = 1,
        inputDone = 2
    };

    ASyncCommand& command;
    int type;
};

/** One operation on a model, run by repeated steps on the message thread. */
class Command : public common::Interface, public common::Subject<CommandExecutionEvent>
{
public:
    using Status = int;

    static constexpr Status statusNew = 0;
    static constexpr Status statusFinished = 1;
    static constexpr Status statusFailed = 2;
    static constexpr Status statusRunning = 3;
    static constexpr Status statusWaiting = 5;
    static constexpr Status statusCancelled = 4;
    static constexpr Status statusQueued = 6;

    Command() = default;
    ~Command() override = default;

    /** One step. Leaves the status at finished, failed, running, cancelled or waiting and
        normally returns it. */
    virtual Status execute (Model& model, common::ProgressBarProvider& provider) = 0;

    /** Whether posting this command may drop the other, still unstarted one. */
    virtual bool canReplace (const Command& other) const = 0;

    virtual void cancel() { status_ = statusCancelled; }

    Status getStatus() const noexcept { return status_; }
    void setStatus (Status status) noexcept { status_ = status; }
    const juce::String& getMessage() const noexcept { return message_; }

    static bool isUnstarted (Status status) noexcept { return status == statusNew || status == statusQueued; }
    static bool isActive (Status status) noexcept { return status == statusRunning || status == statusWaiting; }

    /** Sends this command's execution event to its observers. */
    void notifyExecution() { notifyObservers (CommandExecutionEvent { *this }); }

    /** Ends the command as failed with the reason, logs it and returns the failed status. */
    Status failed (juce::StringRef reason);

    /** Whether the user was already told why the command failed, by a box of its own or of
        whoever handled its end; the operation's context tells the user of any other failure. */
    bool isFailureReported() const noexcept { return failureReported_; }
    /** Const: handlers of an ended command see it const; the flag is not the command's state. */
    void setFailureReported() const noexcept { failureReported_ = true; }

protected:
    /** Ends the command as failed with the reason the user was just shown. */
    Status failedAfterTellingUser (juce::StringRef reason)
    {
        setFailureReported();
        return failed (reason);
    }

    Status status_ = statusNew;
    juce::String message_;

private:
    mutable bool failureReported_ = false;
};

/** Runs owned commands one after the other, one step of one command per call. */
class CommandBatch : public Command
{
public:
    explicit CommandBatch (std::vector<std::unique_ptr<Command>> commands);

    Status execute (Model& model, common::ProgressBarProvider& provider) override;
    bool canReplace (const Command&) const override { return false; }

    const std::deque<std::unique_ptr<Command>>& getPendingCommands() const noexcept { return pendingCommands_; }
    const std::vector<std::unique_ptr<Command>>& getExecutedCommands() const noexcept { return executedCommands_; }

private:
    std::deque<std::unique_ptr<Command>> pendingCommands_;
    std::vector<std::unique_ptr<Command>> executedCommands_;
};

/** A command whose step is a function. */
class LambdaCommand : public Command
{
public:
    using Function = std::function<Status()>;
    /** Given the model and the provider of the step; used instead of the plain function. */
    using ModelFunction = std::function<Status (Model&, common::ProgressBarProvider&)>;

    explicit LambdaCommand (Function function) : function_ (std::move (function)) {}
    explicit LambdaCommand (ModelFunction function) : modelFunction_ (std::move (function)) {}

    Status execute (Model& model, common::ProgressBarProvider& provider) override;
    bool canReplace (const Command&) const override { return false; }

private:
    Function function_;
    ModelFunction modelFunction_;
};

/** Owns a queue of commands and is the subject of its pending-command events. */
class Model : public common::Subject<CommandPendingEvent>
{
public:
    using CommandQueue = std::deque<std::unique_ptr<Command>>;

    Model() = default;
    /** Deletes the execution contexts still queued, then the queued commands without
        notifying them. */
    virtual ~Model();

    Model (const Model&) = delete;
    Model& operator= (const Model&) = delete;

    virtual std::shared_ptr<ParameterSet> getParameterSet() const = 0;

    CommandQueue& getCommands() noexcept { return commands_; }
    const CommandQueue& getCommands() const noexcept { return commands_; }

    /** Removes the command from the queue and hands it over; empty when it is not queued. */
    std::unique_ptr<Command> takeCommand (const Command* command);

    common::ProgressBarProvider& getDefaultProgressBarProvider() noexcept { return defaultProgressBarProvider_; }
    common::ProgressBarProvider* getProgressBarProvider() const noexcept { return progressBarProvider_; }
    void setProgressBarProvider (common::ProgressBarProvider* provider) noexcept { progressBarProvider_ = provider; }

    /** Set while GUI code runs a nested modal loop; no command is stepped or replaced then.
        Whoever clears it calls notifyCommandPending() so that execution resumes. */
    bool isSuspended() const noexcept { return suspended_; }
    void setSuspended (bool suspended) noexcept { suspended_ = suspended; }

    void notifyCommandPending() { notifyObservers (CommandPendingEvent { *this }); }

    std::deque<ExecutionContext*>& getExecutionContexts() noexcept { return executionContexts_; }
    common::Subject<CommandInputEvent>& getInputEventSubject() noexcept { return inputEventSubject_; }

private:
    CommandQueue commands_;
    common::DefaultProgressBarProvider defaultProgressBarProvider_;
    common::ProgressBarProvider* progressBarProvider_ = nullptr;
    bool suspended_ = false;
    std::deque<ExecutionContext*> executionContexts_;
    common::Subject<CommandInputEvent> inputEventSubject_;
};

/** A model over one parameter set. */
class ParameterSetModel : public Model
{
public:
    ParameterSetModel() = default;
    explicit ParameterSetModel (std::shared_ptr<ParameterSet> set) : parameterSet_ (std::move (set)) {}

    std::shared_ptr<ParameterSet> getParameterSet() const override { return parameterSet_; }
    /** Models that follow their set (a unit's model binds it) override this. */
    virtual void setParameterSet (std::shared_ptr<ParameterSet> set) { parameterSet_ = std::move (set); }

private:
    std::shared_ptr<ParameterSet> parameterSet_;
};

/** Posts commands to a model; made for one use. Its destruction wakes the model's runner
    when something was posted. */
class Editor
{
public:
    explicit Editor (Model& model);
    ~Editor();

    Editor (const Editor&) = delete;
    Editor& operator= (const Editor&) = delete;

    /** Queues the command, first replacing the unstarted commands at the front of the queue
        that it may replace (never while the model is suspended). The observer may be null. */
    void post (std::unique_ptr<Command> command, common::Observer<CommandExecutionEvent>* observer = nullptr);

    template <class T, class... Args>
    void post (common::Observer<CommandExecutionEvent>* observer, Args&&... args)
    {
        post (std::make_unique<T> (std::forward<Args> (args)...), observer);
    }

    Model& getModel() const noexcept { return model_; }
    common::ProgressBarProvider& getProgressBarProvider() const noexcept { return provider_; }

private:
    Model& model_;
    common::ProgressBarProvider& provider_;
    bool posted_ = false;
};
} // namespace model
