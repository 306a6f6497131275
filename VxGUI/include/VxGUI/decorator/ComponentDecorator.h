#pragma once

#include <VxCommon/Factory.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <memory>

namespace gui::decorator
{
/** One piece of behaviour added to a built component. Applied once, then destroyed; what must
    last is left behind as a controller in a ComponentDataStorage of the component. */
class ComponentDecorator
{
public:
    virtual ~ComponentDecorator() = default;
    virtual void applyTo (juce::Component& component) = 0;
};

/** Builds a decorator from its element in a "decorator-list". */
class XmlDecoratorBuilder
{
public:
    virtual ~XmlDecoratorBuilder() = default;

    /** The decorator, or null (with the reason logged) when the element does not describe one. */
    virtual std::unique_ptr<ComponentDecorator> build (const model::ParameterSet& parameterSet,
                                                       const juce::XmlElement& element) = 0;
};

/** Decorator builders by type name (matched exactly). */
class XmlDecoratorBuilderFactory
    : public common::FactoryOfUnique<juce::String, XmlDecoratorBuilder, XmlDecoratorBuilderFactory>
{
};

/** An invisible, click-through child that owns a controller and ties it to the life of the
    component it was added to: when the storage loses its parent (the component is destroyed,
    or the storage is taken out of it) it deletes itself and the controller. */
template <class Controller>
class ComponentDataStorage final : public juce::Component
{
public:
    /** Adds a storage holding the controller to the component, as its last child. */
    static ComponentDataStorage& attach (juce::Component& component, std::unique_ptr<Controller> controller)
    {
        auto* storage = new ComponentDataStorage (std::move (controller));
        component.addChildComponent (storage, -1);
        return *storage;
    }

    Controller& getController() const noexcept { return *controller_; }

    void parentHierarchyChanged() override
    {
        if (getParentComponent() == nullptr)
            delete this;
    }

private:
    explicit ComponentDataStorage (std::unique_ptr<Controller> controller) : controller_ (std::move (controller))
    {
        setVisible (false);
        setInterceptsMouseClicks (false, false);
    }

    ~ComponentDataStorage() override = default;

    std::unique_ptr<Controller> controller_;
};
} // namespace gui::decorator
