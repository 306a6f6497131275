/*
 * Turns the decorator elements of a mockup into objects that change a component. A builder reads
 * its XML and returns null when a required child, parameter or predicate cannot be had; otherwise
 * it returns a decorator, whose applyTo() does the work. Clickable and position decorators act
 * once, while the others attach a controller to the component that goes on following a parameter
 * or predicate. Controllers also set the state once at the start, without waiting for a change.
 * Parameters are referred to and not owned, so they must outlive the decorators and controllers.
 */
#include <VxGUI/decorator/Decorators.h>

#include <VxGUI/layout/MockupXml.h>

#include <VxCommon/Logger.h>

namespace gui::decorator
{
namespace xml = gui::layout::xml;

namespace
{
// Names the decorator by the element's "type", so that one helper serves all the builders. It only
// reports; the callers give up by returning null.
void logDecoratorError (const juce::XmlElement& element, const juce::String& problem)
{
    common::Logger::instance().log (common::Logger::Error,
                                    "Decorator " + xml::quoted (element.getStringAttribute ("type")) + ": " + problem);
}

/** The required child, or null with the reason logged. */
const juce::XmlElement* requireChild (const juce::XmlElement& element, juce::StringRef tag)
{
    const auto* child = xml::findChild (element, tag);
    if (child == nullptr)
        logDecoratorError (element, "a " + xml::quoted (tag) + " child is needed");
    return child;
}

/** The integer parameter named by the "parameter" child, or null with the reason logged. */
model::NumericalParameter<int>* findParameter (const model::ParameterSet& parameterSet, const juce::XmlElement& element)
{
    const auto* parameter = requireChild (element, "parameter");
    if (parameter == nullptr)
        return nullptr;
    // Uses the lookup of the predicate builders, so a parameter is named in the same way for a
    // decorator as for a predicate. The null is the session set, which decorators do not have.
    return predicate::XmlParameterPredicateBuilderBase::getParameter ({ *parameter, &parameterSet, nullptr });
}

/** The predicate of the first "predicate" child; decorators have no session set. */
template <class Decorator>
std::unique_ptr<ComponentDecorator> buildPredicateDecorator (const model::ParameterSet& parameterSet,
                                                             const juce::XmlElement& element)
{
    const auto* predicateElement = requireChild (element, "predicate");
    if (predicateElement == nullptr)
        return nullptr;
    auto predicate = predicate::XmlPredicateBuilder::buildPredicate ({ *predicateElement, &parameterSet, nullptr });
    // A null predicate must not get any further, because PredicateController calls it without
    // checking.
    if (predicate == nullptr)
        return nullptr;
    return std::make_unique<Decorator> (std::move (predicate));
}
} // namespace

//==============================================================================
ClickableDecorator::ClickableDecorator (bool selfClickable, bool childrenClickable)
    : selfClickable_ (selfClickable), childrenClickable_ (childrenClickable)
{
}

void ClickableDecorator::applyTo (juce::Component& component)
{
    // The two flags are independent: with self false and children true, clicks pass through the
    // component's bare areas and still reach the widgets on it.
    component.setInterceptsMouseClicks (selfClickable_, childrenClickable_);
}

PositionDecorator::PositionDecorator (Anchor anchor, int x, int y, int width, int height)
    : anchor_ (anchor), x_ (x), y_ (y), width_ (width), height_ (height)
{
}

void PositionDecorator::applyTo (juce::Component& component)
{
    // The centre is worked out from the size the component has now. One of 40x20 centred on (100,
    // 50) gets its corner at (80, 40); if it is then resized to 60x30, that corner stays and the
    // centre moves to (110, 55).
    if (anchor_ == center)
        component.setCentrePosition (x_, y_);
    else
        component.setTopLeftPosition (x_, y_);

    // A centred component that is then resized keeps its corner, not its centre.
    if (width_ != 0 && height_ != 0)
        component.setSize (width_, height_);
}

//==============================================================================
IntParameterBoundsController::IntParameterBoundsController (CompositeComponent& component,
                                                            std::map<int, juce::String> childNames,
                                                            model::NumericalParameter<int>& parameter)
    : component_ (&component),
      childNames_ (std::move (childNames)),
      parameter_ (parameter),
      observer_ (parameter, [this] (const model::ParameterValueChangedEvent&) { updateBounds (parameter_); })
{
}

// Gives the composite the area of the child that is named for the parameter's value. The decorator
// calls it once at the start, the observer on each change.
void IntParameterBoundsController::updateBounds (const model::NumericalParameter<int>& parameter)
{
    // A value without an entry, or a name without a child, leaves the bounds as they are.
    const auto name = childNames_.find (parameter.getValue());
    if (name == childNames_.end())
        return;
    // Asked for as a plain juce::Component, so the child may be a widget of any class.
    auto* child = component_->findChildByName<juce::Component> (name->second);
    if (child == nullptr)
        return;

    // The area the child covers, seen from the composite's parent (or the screen).
    auto* parent = component_->getParentComponent();
    // setBounds() expects coordinates of the parent, while the child's own are relative to the
    // composite: a child at (5, 5) in a composite at (10, 20) covers the area from (15, 25).
    // Without a parent, the screen takes its place.
    const auto area = parent != nullptr ? parent->getLocalArea (child, child->getLocalBounds())
                                        : child->getScreenBounds();
    component_->setBounds (area);
}

IntParameterBoundsDecorator::IntParameterBoundsDecorator (model::NumericalParameter<int>& parameter,
                                                          std::map<int, juce::String> childNames)
    : parameter_ (&parameter), childNames_ (std::move (childNames))
{
}

void IntParameterBoundsDecorator::applyTo (juce::Component& component)
{
    // Children can be looked up by name only in a CompositeComponent, so the cast decides whether
    // this decorator can work at all.
    auto* composite = dynamic_cast<CompositeComponent*> (&component);
    if (composite == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "Decorator \"ParameterBounds\": the component " + xml::quoted (component.getName())
                                            + " has no named children to take the bounds of; it is left alone");
        return;
    }

    // The map is copied, not moved, so the decorator keeps its own and can be applied to further
    // components.
    auto controller = std::make_unique<IntParameterBoundsController> (*composite, childNames_, *parameter_);
    controller->updateBounds (*parameter_);
    // The storage takes over the controller. If it were left in the local pointer, the controller
    // and its observer would be gone when this function returns.
    ComponentDataStorage<IntParameterBoundsController>::attach (*composite, std::move (controller));
}

//==============================================================================
IntParameterOpacityController::IntParameterOpacityController (juce::Component& component,
                                                              model::NumericalParameter<int>& parameter,
                                                              int minimumOpacity, int maximumOpacity)
    : component_ (&component),
      parameter_ (parameter),
      minimumOpacity_ (minimumOpacity),
      maximumOpacity_ (maximumOpacity),
      observer_ (parameter, [this] (const model::ParameterValueChangedEvent&) { updateOpacity(); })
{
}

// Maps the parameter's value linearly to an opacity between the two limits, which are percentages.
void IntParameterOpacityController::updateOpacity()
{
    const auto maximum = parameter_.getMax();
    // Without a positive maximum there is no scale to divide by, and the component is shown fully
    // opaque.
    if (maximum <= 0)
    {
        component_->setAlpha (1.0f);
        return;
    }

    // The casts prevent an integer division, which would give 0 for any value below the maximum.
    // The scale starts at 0 and not at the parameter's minimum: with limits 0 and 100 and a
    // maximum of 10, the value 4 gives 0.4.
    const auto fraction = (float) parameter_.getValue() / (float) maximum;
    const auto opacity = ((float) minimumOpacity_ + (float) (maximumOpacity_ - minimumOpacity_) * fraction) / 100.0f;
    component_->setAlpha (opacity); // stored as the nearest byte, halves to even, clamped
}

IntParameterOpacityDecorator::IntParameterOpacityDecorator (model::NumericalParameter<int>& parameter)
    : parameter_ (&parameter)
{
}

void IntParameterOpacityDecorator::applyTo (juce::Component& component)
{
    // The limits are fixed here at 0 and 100 percent, so a parameter at 0 makes the component
    // fully transparent.
    auto controller = std::make_unique<IntParameterOpacityController> (component, *parameter_, 0, 100);
    controller->updateOpacity();
    ComponentDataStorage<IntParameterOpacityController>::attach (component, std::move (controller));
}

//==============================================================================
PredicateController::PredicateController (juce::Component& component, std::unique_ptr<predicate::Predicate> predicate,
                                          Setter setter)
    : component_ (&component), predicate_ (std::move (predicate))
{
    // The same function serves as callback and for the first update. It holds a copy of the
    // setter, since the constructor's argument is gone by the time of a callback, and it holds
    // this, so the controller must stay at its address. The predicate belongs to the controller
    // and must not be null.
    const auto update = [this, setter] { (component_->*setter) ((*predicate_)()); };
    predicate_->setCallback (update);
    // Brings the component in line with the predicate at once, before any callback.
    update();
}

IntParameterEnablingController::IntParameterEnablingController (juce::Component& component,
                                                                std::unique_ptr<predicate::Predicate> predicate)
    : PredicateController (component, std::move (predicate), &juce::Component::setEnabled)
{
}

// Differs from the enabling controller only in the setter. setVisible is virtual in JUCE, and a
// call through the member pointer still reaches a component's override.
IntParameterVisibilityController::IntParameterVisibilityController (juce::Component& component,
                                                                    std::unique_ptr<predicate::Predicate> predicate)
    : PredicateController (component, std::move (predicate), &juce::Component::setVisible)
{
}

//==============================================================================
std::unique_ptr<ComponentDecorator> XmlClickableDecoratorBuilder::build (const model::ParameterSet&,
                                                                         const juce::XmlElement& element)
{
    const auto* state = requireChild (element, "state");
    if (state == nullptr)
        return nullptr;
    // Only the exact text "false" switches a flag off. A missing attribute reads as empty text and
    // so counts as true, as do "0" and "False".
    return std::make_unique<ClickableDecorator> (state->getStringAttribute ("self") != "false",
                                                 state->getStringAttribute ("children") != "false");
}

std::unique_ptr<ComponentDecorator> XmlPositionDecoratorBuilder::build (const model::ParameterSet&,
                                                                        const juce::XmlElement& element)
{
    const auto* origin = requireChild (element, "origin");
    if (origin == nullptr)
        return nullptr;
    // Anything but "center", a missing type included, means the top left corner.
    const auto anchor = origin->getStringAttribute ("type") == "center" ? PositionDecorator::center
                                                                         : PositionDecorator::topLeft;
    // The size is used only when w and h are both non-zero; with a 0 in either, applyTo() keeps
    // the size the component has.
    return std::make_unique<PositionDecorator> (anchor, xml::getInt (*origin, "x"), xml::getInt (*origin, "y"),
                                                xml::getInt (*origin, "w"), xml::getInt (*origin, "h"));
}

std::unique_ptr<ComponentDecorator> XmlIntParameterBoundsBuilder::build (const model::ParameterSet& parameterSet,
                                                                         const juce::XmlElement& element)
{
    auto* parameter = findParameter (parameterSet, element);
    if (parameter == nullptr)
        return nullptr;

    // Maps a parameter value to the name of a child. emplace() keeps the first entry, so of two
    // "parameter-bound" elements for the value 3 the second is ignored. An empty map is accepted
    // and gives a decorator that never moves anything.
    std::map<int, juce::String> childNames;
    for (auto* bound : element.getChildIterator())
        if (xml::hasTagIgnoringCase (*bound, "parameter-bound"))
            childNames.emplace (xml::getInt (*bound, "parameter-value"), bound->getStringAttribute ("component"));
    return std::make_unique<IntParameterBoundsDecorator> (*parameter, std::move (childNames));
}

std::unique_ptr<ComponentDecorator> XmlIntParameterOpacityBuilder::build (const model::ParameterSet& parameterSet,
                                                                          const juce::XmlElement& element)
{
    auto* parameter = findParameter (parameterSet, element);
    if (parameter == nullptr)
        return nullptr;
    return std::make_unique<IntParameterOpacityDecorator> (*parameter);
}

std::unique_ptr<ComponentDecorator> XmlIntParameterEnablingBuilder::build (const model::ParameterSet& parameterSet,
                                                                           const juce::XmlElement& element)
{
    // Only the decorator class differs from the visibility builder; the checks for the "predicate"
    // child and for a null predicate are shared.
    return buildPredicateDecorator<IntParameterEnablingDecorator> (parameterSet, element);
}

std::unique_ptr<ComponentDecorator> XmlIntParameterVisibilityBuilder::build (const model::ParameterSet& parameterSet,
                                                                             const juce::XmlElement& element)
{
    return buildPredicateDecorator<IntParameterVisibilityDecorator> (parameterSet, element);
}
} // namespace gui::decorator
