#pragma once

#include <VxCommon/Factory.h>
#include <VxModel/ParameterSetBuilder.h>

#include <memory>

namespace model::decorator
{
/** A behaviour a template attaches to a parameter with a "decorator" element. It holds the
    parameter weakly and does nothing once the parameter is gone. A decorator that finds its
    element unusable throws TemplateError from initialize (through Builder::fail). */
class Decorator
{
public:
    explicit Decorator (std::weak_ptr<Parameter> parameter) : parameter_ (std::move (parameter)) {}
    virtual ~Decorator() = default;

    Decorator (const Decorator&) = delete;
    Decorator& operator= (const Decorator&) = delete;

    virtual void initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory& factory) = 0;

    std::shared_ptr<Parameter> getParameter() const { return parameter_.lock(); }

protected:
    std::weak_ptr<Parameter> parameter_;

    /** Guards the decorator's delayed calls (see guardedCall). */
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};

/** A delayed call that runs only while alive still exists: delayed calls run after the
    notification that queued them, by which time their owner may be gone. */
common::observer::ObserveResult guardedCall (const std::shared_ptr<bool>& alive, std::function<void()> call);

/** Makes one kind of decorator for a parameter. */
class BuilderBase
{
public:
    virtual ~BuilderBase() = default;
    virtual std::unique_ptr<Decorator> build (std::weak_ptr<Parameter> parameter) const = 0;
};

template <class T>
class Builder : public BuilderBase
{
public:
    std::unique_ptr<Decorator> build (std::weak_ptr<Parameter> parameter) const override
    {
        return std::make_unique<T> (std::move (parameter));
    }
};

/** The process-wide decorator builders by decorator name. */
class BuilderFactory : public common::FactoryOfUnique<juce::String, BuilderBase, BuilderFactory>
{
public:
    static BuilderFactory& instance();

    template <class T>
    bool registerDecorator (const juce::String& name)
    {
        return this->template registerBuilderClass<::model::decorator::Builder<T>> (name);
    }
};

/** Registers the model's decorators: "parameter-splitter", "parameter-set-view-selector",
    "value-linker" and "value-changed-trigger". Safe to call more than once. */
void registerStandardDecorators();
} // namespace model::decorator
