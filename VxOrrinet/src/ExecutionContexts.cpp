#include <VxOrrinet/ExecutionContexts.h>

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
}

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
    getModel().setProgressBarProvider (&progressComponent_);
    registered_ = true;

    const auto* option = getLaunchOption();
    if (option != nullptr && option->hideProgressWindow != 0)
        return;

    auto* window = new gui::ProgressWindow (windowResourceFolder, option != nullptr ? option->text : juce::String(), &progressComponent_,
                                            option != nullptr ? option->component : nullptr);
    window_ = window;
    window->setVisible (true);
    window->enterModalState (true, nullptr, true);
}

void ModalExecutionContext::stop()
{
    unregister();
    if (auto* window = window_.getComponent())
    {
        // The window goes asynchronously: it lets go of the bars at once.
        window->removeChildComponent (&progressComponent_);
        window->exitModalState (0);
    }
    window_ = nullptr;
    model::ExecutionContext::stop();
}

void ModalExecutionContext::unregister()
{
    if (! registered_)
        return;
    registered_ = false;
    if (getModel().getProgressBarProvider() == &progressComponent_)
        getModel().setProgressBarProvider (nullptr);
}
} // namespace remote
