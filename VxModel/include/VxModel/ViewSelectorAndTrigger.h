#pragma once

#include <VxModel/Decorator.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace model::decorator
{
/** "parameter-set-view-selector": the decorated parameter's value chooses which source set each
    target view shows. Every source set must have its target view's shape; this is checked when
    the template is built. */
class ParameterSetViewSelector : public Decorator
{
public:
    explicit ParameterSetViewSelector (std::weak_ptr<Parameter> parameter);

    void initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory) override;

    /** Shows in each target the source set of the parameter's current value; a value with no
        entry leaves a target as it is. The views' change events go out once every target has
        switched. */
    void changeView();

    struct Target
    {
        ParameterValueLess valueComparator_;
        std::weak_ptr<ParameterSet> targetSet;
        std::map<std::unique_ptr<ParameterValue>, std::weak_ptr<ParameterSet>, ParameterValueLess> sources;
    };

    const std::vector<Target>& getTargets() const noexcept { return targets_; }

private:
    std::vector<Target> targets_;
    common::DelayedCallObserverFunction<ParameterValueChangedEvent> parameterObserver_;
};

/** "value-changed-trigger": calls the function registered under its "trigger" name after every
    change of the decorated parameter. */
class ValueChangedTrigger : public Decorator
{
public:
    explicit ValueChangedTrigger (std::weak_ptr<Parameter> parameter);

    void initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory) override;

private:
    common::DelayedCallObserverFunction<ParameterValueChangedEvent> changeObserver_;
    std::function<void (const Parameter&)> function_;
};
} // namespace model::decorator
