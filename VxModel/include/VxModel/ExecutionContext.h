#pragma once

#include <VxModel/Command.h>

#include <functional>
#include <memory>
#include <vector>

namespace model
{
/** Launches one user-visible operation on a model: posts its command, stands for its display
    while it runs, hands the ended command to a callback, then deletes itself. Contexts of one
    model run one at a time, in launch order. Created on the heap; owns itself from launch on. */
class ExecutionContext
{
public:
    struct LaunchOption
    {
        juce::String text;
        juce::Component* component = nullptr;
        int hideProgressWindow = 0;
    };

    ExecutionContext (Model& model, const std::vector<common::ProgressBarContext>& progressBarContexts);
    virtual ~ExecutionContext();

    ExecutionContext (const ExecutionContext&) = delete;
    ExecutionContext& operator= (const ExecutionContext&) = delete;

    /** Begins the display; called once, when the context becomes first in the model's queue. */
    virtual void start() {}

    /** Ends the context: starts the next one of the model and schedules this one's deletion. */
    virtual void stop();

    /** Posts a new T built from the arguments; onDone (may be empty) gets the ended command. */
    template <class T, class... Args>
    void launch (const LaunchOption& option, std::function<void (const T&)> onDone, Args&&... args)
    {
        launchOption_ = std::make_unique<LaunchOption> (option);

        Editor editor (model_);
        commandObserver_.setFunction ([this, onDone] (const CommandExecutionEvent& event)
        {
            commandEnded (event.command);
            if (onDone)
                if (const auto* command = dynamic_cast<const T*> (&event.command))
                    onDone (*command);
            commandHandled (event.command);
            stop();
        });

        auto& contexts = model_.getExecutionContexts();
        const bool first = contexts.empty();
        contexts.push_back (this);
        if (first)
            start();

        editor.template post<T> (&commandObserver_, std::forward<Args> (args)...);
    }

    const LaunchOption* getLaunchOption() const noexcept { return launchOption_.get(); }
    Model& getModel() const noexcept { return model_; }
    const std::vector<common::ProgressBarContext>& getProgressBarContexts() const noexcept { return progressBarContexts_; }

protected:
    /** The command ended: a context ends its display here, before the launcher's callback
        runs, so that nothing the callback shows comes up behind it. */
    virtual void commandEnded (const Command&) {}

    /** After the launcher's callback, before stop(): a context may still speak of the end,
        e.g. tell a failure nobody told. */
    virtual void commandHandled (const Command&) {}

private:
    common::ObserverFunction<CommandExecutionEvent> commandObserver_;
    std::unique_ptr<LaunchOption> launchOption_;
    Model& model_;
    std::vector<common::ProgressBarContext> progressBarContexts_;
    bool stopped_ = false;
};
} // namespace model
