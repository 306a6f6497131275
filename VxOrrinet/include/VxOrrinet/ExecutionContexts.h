#pragma once

#include <VxGUI/dialogs/ProgressComponents.h>

#include <VxModel/ExecutionContext.h>

#include <map>
#include <memory>
#include <vector>

namespace remote
{
/** The context every command of a unit window runs in: one progress bar per progress context
    of the command, shown in a modal progress window while the context runs (unless the launch
    option suppresses the window). While it runs, the model hands its commands this context's
    bars. Contexts of one model run one at a time, so one window per model shows at a time.

    The window goes as soon as the command ended, before the launcher's callback runs. A
    command that failed without the user being told why (no box of its own nor of the
    launcher's callback) is told of in a warning box once the callback ran.

    Message thread only; created by a launcher and deleted by its base after stop(). */
class ModalExecutionContext : public model::ExecutionContext
{
public:
    /** The texts of the box that tells a failure nobody told. */
    static constexpr const char* failureGroup = "Dialogs/OperationFailed";

    /** Foreground colour of every bar. */
    static constexpr juce::uint32 barColour = 0xff746192;
    /** Resource folder of the progress window's pictures. */
    static constexpr const char* windowResourceFolder = "dialogs/common";

    /** The box that tells a failure: a warning titled after the operation, "the operation did
        not complete" with the reason, over the window that shows the model when it has one.
        Whatever met a unit that went tells it this way. */
    static void tellFailure (model::Model& model, const juce::String& title, const juce::String& reason);

    ModalExecutionContext (model::Model& model, std::vector<common::ProgressBarContext> progressBarContexts);
    ~ModalExecutionContext() override;

    /** For a command that first asks whether to go on at all: the window waits until the
        command calls showDeferredWindow(), so that it never stands behind the question, nor
        comes for an answer that ends the command. Called before launch. */
    void deferWindow() noexcept { windowDeferred_ = true; }

    /** Shows the window of the model's started context that deferred it; nothing for any
        other context, or a model without one (a command run outside any context). */
    static void showDeferredWindow (model::Model& model);

    void start() override;
    void stop() override;

    gui::ProgressComponent& getProgressComponent() noexcept { return progressComponent_; }
    /** The bar of the context; null for a context the list did not name. */
    gui::ProgressBarComponent* getBar (const common::ProgressBarContext& context) const;
    /** The window while it shows; null before and after, and when suppressed. */
    gui::ProgressWindow* getWindow() const noexcept { return dynamic_cast<gui::ProgressWindow*> (window_.getComponent()); }
    bool isStarted() const noexcept { return registered_; }

protected:
    void commandEnded (const model::Command& command) override;
    void commandHandled (const model::Command& command) override;

private:
    void unregister();
    void openWindow();
    void closeWindow();

    gui::ProgressComponent progressComponent_;
    std::map<common::ProgressBarContext, gui::ProgressBarComponent*> bars_;
    bool registered_ = false;
    bool windowDeferred_ = false;
    juce::Component::SafePointer<juce::Component> window_;
};

/** The same context, used where no window is wanted (the launch option suppresses it). */
class ExecutionContext : public ModalExecutionContext
{
public:
    using ModalExecutionContext::ModalExecutionContext;
};
} // namespace remote
