#pragma once

#include <VxModel/ParameterSet.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace model
{
namespace decorator
{
/** Functions that "value-changed-trigger" decorators call by name. */
class ValueChangedTriggerFunctionFactory
{
public:
    using Function = std::function<void (const Parameter&)>;

    /** An existing name keeps its first function. */
    bool registerFunction (const juce::String& name, Function function);
    bool isRegistered (const juce::String& name) const;
    /** The function of the name, or an empty function. */
    Function getFunction (const juce::String& name) const;

private:
    std::map<juce::String, Function> functions_;
};
} // namespace decorator

/** What a model build shares between its builders: named sets that references may name, the
    stack of sets being built (so relative references see enclosing sets), and the trigger
    functions. Callers may derive from it to hand more to value initialisation. */
class InitializationContext
{
public:
    InitializationContext() = default;
    virtual ~InitializationContext() = default;

    InitializationContext (const InitializationContext&) = delete;
    InitializationContext& operator= (const InitializationContext&) = delete;

    /** Makes a set available to "parameter-set-reference"; an existing name keeps its set. */
    bool addNamedSet (const juce::String& name, std::shared_ptr<ParameterSet> set);
    std::shared_ptr<ParameterSet> getNamedSet (const juce::String& name) const;
    const std::map<juce::String, std::shared_ptr<ParameterSet>>& getNamedSets() const noexcept { return namedSets_; }

    /** An absolute path resolves from the outermost set being built; a relative one from the
        innermost set outward, the first that has it. Empty when nothing matches. */
    std::shared_ptr<Parameter> getParameterReference (const juce::String& path) const;
    std::shared_ptr<ParameterSet> getParameterSetReference (const juce::String& path) const;

    const std::vector<std::shared_ptr<ParameterSet>>& getConstructionStack() const noexcept { return constructionStack_; }
    void pushSet (std::shared_ptr<ParameterSet> set) { constructionStack_.push_back (std::move (set)); }
    void popSet() { constructionStack_.pop_back(); }

    decorator::ValueChangedTriggerFunctionFactory& getTriggerFunctions() noexcept { return triggerFunctions_; }
    const decorator::ValueChangedTriggerFunctionFactory& getTriggerFunctions() const noexcept { return triggerFunctions_; }

private:
    std::map<juce::String, std::shared_ptr<ParameterSet>> namedSets_;
    std::vector<std::shared_ptr<ParameterSet>> constructionStack_; // outermost first
    decorator::ValueChangedTriggerFunctionFactory triggerFunctions_;
};
} // namespace model
