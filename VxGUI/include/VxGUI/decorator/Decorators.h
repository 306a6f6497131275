#pragma once

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/decorator/ComponentDecorator.h>
#include <VxGUI/predicate/Predicate.h>

#include <VxCommon/Observer.h>

#include <map>

namespace gui::decorator
{
/** "Clickable": whether the component takes clicks on itself and lets them reach its children. */
class ClickableDecorator : public ComponentDecorator
{
public:
    ClickableDecorator (bool selfClickable, bool childrenClickable);
    void applyTo (juce::Component& component) override;

private:
    bool selfClickable_, childrenClickable_;
};

/** "Position": moves the component's top-left corner or centre to (x, y), then, when width and
    height are both given, sets its size with the top-left corner left where it was put. */
class PositionDecorator : public ComponentDecorator
{
public:
    enum Anchor : int
    {
        center = 0,
        topLeft = 1
    };

    PositionDecorator (Anchor anchor, int x, int y, int width, int height);
    void applyTo (juce::Component& component) override;

private:
    Anchor anchor_;
    int x_, y_, width_, height_;
};

//==============================================================================
/** Gives a composite the area one of its named children covers, the child chosen by the value
    of an integer parameter; follows the parameter. A value without a child keeps the bounds. */
class IntParameterBoundsController
{
public:
    IntParameterBoundsController (CompositeComponent& component, std::map<int, juce::String> childNames,
                                  model::NumericalParameter<int>& parameter);

    void updateBounds (const model::NumericalParameter<int>& parameter);

private:
    CompositeComponent* component_;
    std::map<int, juce::String> childNames_;
    model::NumericalParameter<int>& parameter_;
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
};

class IntParameterBoundsDecorator : public ComponentDecorator
{
public:
    IntParameterBoundsDecorator (model::NumericalParameter<int>& parameter, std::map<int, juce::String> childNames);

    /** Only a composite can be decorated; anything else is logged and left alone. */
    void applyTo (juce::Component& component) override;

private:
    model::NumericalParameter<int>* parameter_;
    std::map<int, juce::String> childNames_;
};

/** Sets the component's opacity to the parameter's value over its maximum (fully opaque for a
    maximum of 0 or below); follows the parameter. */
class IntParameterOpacityController
{
public:
    IntParameterOpacityController (juce::Component& component, model::NumericalParameter<int>& parameter,
                                   int minimumOpacity, int maximumOpacity);

    void updateOpacity();

private:
    juce::Component* component_;
    model::NumericalParameter<int>& parameter_;
    int minimumOpacity_, maximumOpacity_; // per cent
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
};

class IntParameterOpacityDecorator : public ComponentDecorator
{
public:
    explicit IntParameterOpacityDecorator (model::NumericalParameter<int>& parameter);
    void applyTo (juce::Component& component) override;

private:
    model::NumericalParameter<int>* parameter_;
};

/** Keeps the component's enabled state (Enabling) or visibility (Visibility) on the result of
    a predicate, evaluated again at each of its callbacks. */
class PredicateController
{
public:
    using Setter = void (juce::Component::*) (bool);

    PredicateController (juce::Component& component, std::unique_ptr<predicate::Predicate> predicate, Setter setter);

private:
    juce::Component* component_;
    std::unique_ptr<predicate::Predicate> predicate_;
};

class IntParameterEnablingController : public PredicateController
{
public:
    IntParameterEnablingController (juce::Component& component, std::unique_ptr<predicate::Predicate> predicate);
};

class IntParameterVisibilityController : public PredicateController
{
public:
    IntParameterVisibilityController (juce::Component& component, std::unique_ptr<predicate::Predicate> predicate);
};

template <class Controller>
class PredicateDecorator : public ComponentDecorator
{
public:
    explicit PredicateDecorator (std::unique_ptr<predicate::Predicate> predicate) : predicate_ (std::move (predicate)) {}

    void applyTo (juce::Component& component) override
    {
        ComponentDataStorage<Controller>::attach (component, std::make_unique<Controller> (component, std::move (predicate_)));
    }

private:
    std::unique_ptr<predicate::Predicate> predicate_;
};

using IntParameterEnablingDecorator = PredicateDecorator<IntParameterEnablingController>;
using IntParameterVisibilityDecorator = PredicateDecorator<IntParameterVisibilityController>;

//==============================================================================
// Builders. Children are found by tag in any letter case; integers are the leading decimal
// number of their text. An element without its required child, or whose parameter is not an
// integer parameter of the bound set, builds nothing (the reason is logged).

/** "Clickable": "state" with "self" and "children", each true unless exactly "false". */
class XmlClickableDecoratorBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet&, const juce::XmlElement& element) override;
};

/** "Position": "origin" with "x", "y", "w", "h" and "type" ("center" centres). */
class XmlPositionDecoratorBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet&, const juce::XmlElement& element) override;
};

/** "ParameterBounds": "parameter" "name", and "parameter-bound" entries of "parameter-value"
    and "component" (the first entry of a value counts). */
class XmlIntParameterBoundsBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet& parameterSet,
                                               const juce::XmlElement& element) override;
};

/** "ParameterOpacity": "parameter" "name". */
class XmlIntParameterOpacityBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet& parameterSet,
                                               const juce::XmlElement& element) override;
};

/** "Enabling": the first "predicate" child, over the bound set only. */
class XmlIntParameterEnablingBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet& parameterSet,
                                               const juce::XmlElement& element) override;
};

/** "Visibility": the first "predicate" child, over the bound set only. */
class XmlIntParameterVisibilityBuilder : public XmlDecoratorBuilder
{
public:
    std::unique_ptr<ComponentDecorator> build (const model::ParameterSet& parameterSet,
                                               const juce::XmlElement& element) override;
};
} // namespace gui::decorator
