#pragma once

#include <VxModel/Input.h>

#include <functional>
#include <memory>

namespace model
{
/** A command run as a chain of steps separated by waits on inputs. Derived commands supply
    start(), continuations and input completions, each of which stores the status it returns. */
class ASyncCommand : public Command
{
public:
    using Continuation = std::function<Status()>;

    ASyncCommand();
    ~ASyncCommand() override;

    Status execute (Model& model, common::ProgressBarProvider& provider) override;

    /** The first step. */
    virtual Status start() = 0;

    /** Waits for a timer of the period, then runs resume as the next step. Returns waiting. */
    Status waitForTimer (int milliseconds, Continuation resume);

    /** Waits for the input, whose completion becomes the next step. Returns waiting. */
    Status waitForInput (std::unique_ptr<edition::Input> input);

    template <class InputClass, class... Args>
    Status waitForInput (Args&&... args)
    {
        return waitForInput (std::make_unique<InputClass> (std::forward<Args> (args)...));
    }

    void setContinuation (Continuation continuation) { continuation_ = std::move (continuation); }

    bool isStarted() const noexcept { return started_; }
    edition::Input* getInput() const noexcept { return input_.get(); }

protected:
    /** The model and provider of the current outermost step; the provider is null outside one. */
    Model* getModel() const noexcept { return model_; }
    common::ProgressBarProvider* getProgressBarProvider() const noexcept { return provider_; }

    /** Before the box that ends the command: its progress is over, so a progress window goes
        first and the box is not read over bars that look stuck. */
    void endProgressDisplay()
    {
        if (provider_ != nullptr)
            provider_->progressEnded();
    }

    /** Sets the model and provider of an outermost step and clears the provider at its end. */
    class StepScope
    {
    public:
        StepScope (ASyncCommand& command, Model& model, common::ProgressBarProvider& provider);
        ~StepScope();

    private:
        ASyncCommand& command_;
        bool outermost_;
    };

private:
    Status executeOwnStep();

    bool started_ = false;
    Continuation continuation_;
    Model* model_ = nullptr;
    common::ObserverFunction<edition::InputDoneEvent> inputDoneObserver_;
    common::ProgressBarProvider* provider_ = nullptr;
    std::unique_ptr<edition::Input> input_;

    friend class CommandSequenceCommand;
};

/** An asynchronous command that runs sub-commands one after another, each followed by a
    handler that decides what comes next: another sub-command, a wait, or the end. */
class CommandSequenceCommand : public ASyncCommand
{
public:
    using CompletionHandler = std::function<Status (const Command&)>;

    CommandSequenceCommand() = default;
    ~CommandSequenceCommand() override;

    Status execute (Model& model, common::ProgressBarProvider& provider) override;

    /** Installs next and steps it at once; handler gets it when it has finished. */
    Status setNextCommand (std::unique_ptr<Command> next, CompletionHandler handler);

    template <class T, class... Args>
    Status executeNextCommand (CompletionHandler handler, Args&&... args)
    {
        return setNextCommand (std::make_unique<T> (std::forward<Args> (args)...), std::move (handler));
    }

    /** Called instead of the handler when a sub-command failed; fails with its message. */
    virtual Status sequenceCommandFailed (const Command& command);

    const Command* getCurrentCommand() const noexcept { return currentCommand_.get(); }

private:
    Status executeCurrentCommand();

    std::unique_ptr<Command> currentCommand_;
    CompletionHandler completionHandler_;
};
} // namespace model
