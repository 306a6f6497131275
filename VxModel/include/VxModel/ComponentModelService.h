#pragma once

#include <VxModel/Command.h>

#include <map>

namespace model
{
/** Tells which GUI component shows a model, so windows opened for its commands can be
    placed over it. */
class ComponentModelService
{
public:
    static constexpr const char* serviceKey = "model::ComponentModelService";

    virtual ~ComponentModelService() = default;

    virtual void registerComponentModel (const Model* model, juce::Component* component) = 0;
    virtual void unregisterComponentModel (const Model* model) = 0;
    virtual juce::Component* getComponent (const Model* model) const = 0;
};

/** The first registration of a model stays until it is unregistered. */
class DefaultComponentModelService : public ComponentModelService
{
public:
    void registerComponentModel (const Model* model, juce::Component* component) override
    {
        components_.emplace (model, component);
    }

    void unregisterComponentModel (const Model* model) override { components_.erase (model); }

    juce::Component* getComponent (const Model* model) const override
    {
        const auto found = components_.find (model);
        return found == components_.end() ? nullptr : found->second;
    }

private:
    std::map<const Model*, juce::Component*> components_;
};
} // namespace model
