/*
 * Keeps the process-wide registry of decorator types by name and wraps calls that must not outlive
 * their owner. registerStandardDecorators has to run before the names it adds can be looked up.
 */
#include <VxModel/Decorator.h>
#include <VxModel/SplitParameterDecorator.h>
#include <VxModel/ViewSelectorAndTrigger.h>

namespace model::decorator
{
BuilderFactory& BuilderFactory::instance()
{
    // Never deleted, so the registry stays usable while other static objects are being destroyed.
    static BuilderFactory* const instance_ = new BuilderFactory();
    return *instance_;
}

common::observer::ObserveResult guardedCall (const std::shared_ptr<bool>& alive, std::function<void()> call)
{
    // Holds the token weakly: once its owner releases it, the call is silently skipped.
    return common::observer::ObserveResult ([weak = std::weak_ptr<bool> (alive), call = std::move (call)]
                                            {
                                                if (! weak.expired())
                                                    call();
                                            });
}

void registerStandardDecorators()
{
    auto& factory = BuilderFactory::instance();
    factory.registerDecorator<SplitParameterDecorator> ("parameter-splitter");
    factory.registerDecorator<ParameterSetViewSelector> ("parameter-set-view-selector");
    factory.registerDecorator<ValueLinker> ("value-linker");
    factory.registerDecorator<ValueChangedTrigger> ("value-changed-trigger");
}
} // namespace model::decorator
