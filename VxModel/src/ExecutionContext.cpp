#include <VxModel/ExecutionContext.h>

#include <algorithm>

namespace model
{
ExecutionContext::ExecutionContext (Model& model, const std::vector<common::ProgressBarContext>& progressBarContexts)
    : model_ (model), progressBarContexts_ (progressBarContexts)
{
}

ExecutionContext::~ExecutionContext()
{
    // Deleted before it stopped: the queue must not keep a dangling context.
    if (! stopped_)
    {
        auto& contexts = model_.getExecutionContexts();
        contexts.erase (std::remove (contexts.begin(), contexts.end(), this), contexts.end());
    }
}

void ExecutionContext::stop()
{
    if (stopped_)
        return;
    stopped_ = true;

    auto& contexts = model_.getExecutionContexts();
    // Commands end in posting order, so the stopping context is the first; removing by
    // address keeps the queue sound should a caller break that order.
    const auto found = std::find (contexts.begin(), contexts.end(), this);
    const bool wasFirst = found == contexts.begin();
    if (found != contexts.end())
        contexts.erase (found);

    if (wasFirst && ! contexts.empty())
        contexts.front()->start();

    // Deferred: stop runs inside the command's notification, inside this context's observer.
    juce::MessageManager::callAsync ([this] { delete this; });
}
} // namespace model
