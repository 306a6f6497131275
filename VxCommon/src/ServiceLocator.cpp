#include <VxCommon/ServiceLocator.h>

#include <mutex>

namespace common
{
ServiceLocator* ServiceLocator::instance_ = nullptr;

ServiceLocator& ServiceLocator::instance()
{
    // Creation is the one step that may race (a worker looking a service up while the
    // message thread starts); everything after it takes no lock, as documented.
    static std::once_flag created;
    std::call_once (created, [] { instance_ = new ServiceLocator(); });
    return *instance_;
}

ServiceLocator::ServiceLocator()
{
    scopes_.emplace_back();
}

juce::String ServiceLocator::normaliseKey (const juce::String& name)
{
    return name.trim();
}

void ServiceLocator::storeInFrontScope (const juce::String& name, std::unique_ptr<Service> entry)
{
    const auto key = normaliseKey (name);
    // The old entry goes first (deleting its service if it owned it), and it is out of the
    // map before its destructor runs, in case that destructor uses the registry.
    unregisterService (key);
    scopes_.back()[key] = std::move (entry);
}

void ServiceLocator::unregisterService (const juce::String& name)
{
    auto& scope = scopes_.back();
    const auto found = scope.find (normaliseKey (name));
    if (found == scope.end())
        return;
    // Take the entry out first: a service's destructor may itself use the registry.
    auto entry = std::move (found->second);
    scope.erase (found);
    entry.reset();
}

void ServiceLocator::pushScope()
{
    scopes_.emplace_back();
}

void ServiceLocator::popScope()
{
    if (scopes_.size() <= 1)
        return;
    auto dropped = std::move (scopes_.back());
    scopes_.pop_back();
    dropped.clear();
}
} // namespace common
