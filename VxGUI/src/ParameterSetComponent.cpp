/*
 * Base for components that work on a parameter set, either one supplied by the caller or an empty
 * one of their own.
 */
#include <VxGUI/ParameterSetComponent.h>

namespace gui
{
ParameterSetComponent::ParameterSetComponent (juce::StringRef resourceFolder, const model::ParameterSet& parameterSet)
    : CompositeComponent (resourceFolder), parameterSet_ (parameterSet)
{
}

// emptySet_ has to be declared before parameterSet_, because members are initialised in
// declaration order and the second dereferences the first.
ParameterSetComponent::ParameterSetComponent (juce::StringRef resourceFolder)
    : CompositeComponent (resourceFolder),
      emptySet_ (std::make_shared<model::ParameterSet>()),
      parameterSet_ (*emptySet_)
{
}

ParameterSetComponent::~ParameterSetComponent() = default;
} // namespace gui
