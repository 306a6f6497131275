/*
 * Shows the progress of commands in a modal window and tells the user when a windowed command
 * fails. start() makes the progress component the model's progress bar provider and opens the
 * window, unless opening is deferred until showDeferredWindow(). The component belongs to the
 * context and is only lent to the window, so closeWindow() and the destructor take it out again.
 * stop() undoes the registration and the window, then hands over to the base class.
 */
#include <VxOrrinet/ExecutionContexts.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <VxModel/ComponentModelService.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
ModalExecutionContext::ModalExecutionContext (model::Model& model, std::vector<common::ProgressBarContext> progressBarContexts)
    : model::ExecutionContext (model, progressBarContexts),
      progressComponent_ (progressBarContexts)
{
    // The progress component makes one bar per context, in list order.
    auto component = progressComponent_.getBarComponents().begin();
    for (const auto& context : progressBarContexts)
    {
        // A repeated context keeps its first bar. Contexts left over once the components run out
        // get no entry, and getBar() returns null for them.
        if (bars_.count (context) != 0 || component == progressComponent_.getBarComponents().end())
            continue;
        auto* bar = dynamic_cast<gui::ProgressBarComponent*> (*component++);
        if (bar == nullptr)
            continue;
        auto& progressBar = bar->getBar();
        progressBar.setColour (juce::ProgressBar::backgroundColourId,
                               progressComponent_.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (barColour));
        bars_[context] = bar;
    }
    progressComponent_.performLayout();
    progressComponent_.onProgressEnded = [this] { closeWindow(); };
}

// The window can outlive this object, so it has to let go of progressComponent_ before that member
// is destroyed.
ModalExecutionContext::~ModalExecutionContext()
{
    unregister();
    if (auto* window = window_.getComponent())
        window->removeChildComponent (&progressComponent_);
}

gui::ProgressBarComponent* ModalExecutionContext::getBar (const common::ProgressBarContext& context) const
{
    const auto found = bars_.find (context);
    return found != bars_.end() ? found->second : nullptr;
}

void ModalExecutionContext::start()
{
    // The provider is set even when the window is deferred or hidden by the launch option.
    getModel().setProgressBarProvider (&progressComponent_);
    registered_ = true;

    if (! windowDeferred_)
        openWindow();
}

// Opens the window of contexts that have started and still wait. Clearing the flag first makes a
// second call do nothing for them. A call before start() leaves the flag set, so start() then
// still opens no window.
void ModalExecutionContext::showDeferredWindow (model::Model& model)
{
    for (auto* context : model.getExecutionContexts())
        if (auto* modal = dynamic_cast<ModalExecutionContext*> (context); modal != nullptr && modal->registered_ && modal->windowDeferred_)
        {
            modal->windowDeferred_ = false;
            modal->openWindow();
        }
}

void ModalExecutionContext::openWindow()
{
    // Without a launch option the window is shown, with an empty text and no component.
    const auto* option = getLaunchOption();
    if (option != nullptr && option->hideProgressWindow != 0)
        return;

    auto* window = new gui::ProgressWindow (windowResourceFolder, option != nullptr ? option->text : juce::String(), &progressComponent_,
                                            option != nullptr ? option->component : nullptr);
    window_ = window;
    window->setVisible (true);
    // The last argument has the modal manager delete the window once its modal state ends, so
    // nothing here deletes it.
    window->enterModalState (true, nullptr, true);
}

void ModalExecutionContext::stop()
{
    unregister();
    closeWindow();
    model::ExecutionContext::stop();
}

// Reached from the end of progress, commandEnded() and stop(). Clearing window_ makes later calls
// do nothing.
void ModalExecutionContext::closeWindow()
{
    if (auto* window = window_.getComponent())
    {
        // The modal manager deletes the window later: it lets go of the bars and leaves the
        // screen at once.
        window->removeChildComponent (&progressComponent_);
        window->setVisible (false);
        window->exitModalState (0);
    }
    window_ = nullptr;
}

void ModalExecutionContext::commandEnded (const model::Command&)
{
    closeWindow();
}

void ModalExecutionContext::commandHandled (const model::Command& command)
{
    // Operations without a window run in the background: their failures stay theirs.
    const auto* option = getLaunchOption();
    const bool windowed = option == nullptr || option->hideProgressWindow == 0;
    if (! windowed || command.getStatus() != model::Command::statusFailed || command.isFailureReported())
        return;
    // Marked before the message goes out, so the same command handled again is not reported twice.
    command.setFailureReported();

    tellFailure (getModel(), option != nullptr ? option->text : juce::String(), command.getMessage());
}

void ModalExecutionContext::tellFailure (model::Model& model, const juce::String& title, const juce::String& reason)
{
    const common::UserMessageAccessor texts (failureGroup);
    // Over the window that shows the model, when it still has one.
    juce::Component* parent = nullptr;
    if (auto* models = common::ServiceLocator::instance().getServiceInstance<model::ComponentModelService> (
            model::ComponentModelService::serviceKey))
        parent = models->getComponent (&model);
    gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title.isNotEmpty() ? title : texts ("Title"),
                                            texts ("Message", reason.isNotEmpty() ? reason : texts ("NoReason")),
                                            common::UserMessageAccessor ("Words") ("Ok"), parent, {});
}

// Clears the provider only if it is still this context's. When A starts and then B, the model
// holds B's component, and A's stop() leaves it in place.
void ModalExecutionContext::unregister()
{
    if (! registered_)
        return;
    registered_ = false;
    if (getModel().getProgressBarProvider() == &progressComponent_)
        getModel().setProgressBarProvider (nullptr);
}
} // namespace remote
