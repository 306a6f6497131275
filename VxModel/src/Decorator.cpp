#include <VxModel/Decorator.h>
#include <VxModel/SplitParameterDecorator.h>
#include <VxModel/ViewSelectorAndTrigger.h>

namespace model::decorator
{
BuilderFactory& BuilderFactory::instance()
{
    static BuilderFactory* const instance_ = new BuilderFactory();
    return *instance_;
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
