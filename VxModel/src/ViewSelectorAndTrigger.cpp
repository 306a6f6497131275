/*
 * Attaches behaviour to changes of a parameter: one decorator points parameter set views at other
 * sets, the other calls a named function. Both do their lookups in initialize, where a bad view
 * path, key or shape fails the build, and then register an observer on the parameter. For views,
 * changeView later finds the source set for the current value in each target and switches it,
 * holding back the notifications until the end. Both return early when the decorated parameter no
 * longer exists.
 */
#include <VxModel/ViewSelectorAndTrigger.h>
#include <VxModel/XmlTags.h>

namespace model::decorator
{
using xml::quoted;

//==============================================================================
ParameterSetViewSelector::ParameterSetViewSelector (std::weak_ptr<Parameter> parameter)
    : Decorator (std::move (parameter))
{
}

void ParameterSetViewSelector::initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory&)
{
    auto parameter = getParameter();
    if (parameter == nullptr)
        return;

    auto& context = builder.getInitializationContext();
    const auto& parameterName = parameter->getRootParameter().getName();

    for (auto* targetElement : element.getChildIterator())
    {
        if (! xml::hasTagIgnoringCase (*targetElement, "target"))
            continue;

        const auto targetPath = builder.getRealPath (targetElement->getStringAttribute ("path"));
        auto targetSet = context.getParameterSetReference (targetPath);
        if (targetSet == nullptr)
            ParameterSet::Builder::fail ("View selector target " + quoted (targetPath) + " of parameter "
                                         + quoted (parameterName) + " names no set");
        // Only a view has a source that can be exchanged, so an ordinary set is refused here.
        if (! targetSet->isView())
            ParameterSet::Builder::fail ("View selector target " + quoted (targetPath) + " of parameter "
                                         + quoted (parameterName) + " is not a parameter set view");

        Target target;
        target.targetSet = targetSet;

        for (auto* valueElement : targetElement->getChildIterator())
        {
            if (! xml::hasTagIgnoringCase (*valueElement, "value"))
                continue;

            const auto sourceText = valueElement->getStringAttribute ("source");
            // The key is parsed as the decorated parameter's own type, so that changeView can look
            // it up with the live value; "zero" on an int parameter fails.
            auto key = parameter->getParameterValueReference().createFromString (sourceText);
            if (key.second == nullptr)
                ParameterSet::Builder::fail ("View selector value " + quoted (sourceText) + " of parameter "
                                             + quoted (parameterName) + ": " + key.first.getErrorMessage());

            const auto sourcePath = builder.getRealPath (valueElement->getStringAttribute ("path"));
            auto sourceSet = context.getParameterSetReference (sourcePath);
            if (sourceSet == nullptr)
                ParameterSet::Builder::fail ("View selector source " + quoted (sourcePath) + " of parameter "
                                             + quoted (parameterName) + " names no set");

            // Every source is checked against the target now, including those not selected at
            // first, so a mismatch shows up during the build and not at some later value change.
            auto shape = targetSet->checkViewSwitch (*sourceSet);
            if (shape.failed())
                ParameterSet::Builder::fail ("View selector of parameter " + quoted (parameterName) + ": "
                                             + shape.getErrorMessage());

            // For a repeated value the first source is kept.
            if (target.sources.find (*key.second) == target.sources.end())
                target.sources.emplace (std::move (key.second), sourceSet);
        }

        targets_.push_back (std::move (target));
    }

    parameterObserver_.setFunction ([this] (const ParameterValueChangedEvent&)
                                    { return guardedCall (alive_, [this] { changeView(); }); });
    // Registered only after targets_ is complete, so a change never meets a half-filled table.
    parameter->registerObserver (&parameterObserver_);
    // Brings the views in line with the initial value, which raises no change event of its own.
    changeView();
}

void ParameterSetViewSelector::changeView()
{
    auto parameter = getParameter();
    if (parameter == nullptr)
        return;

    // One copy serves the lookups of all targets, so they all switch for the same value.
    const auto value = parameter->getParameterValueReference().clone();

    std::vector<std::function<void()>> notifications;
    for (auto& target : targets_)
    {
        // A value without an entry leaves this target on its previous source, while the other
        // targets may still switch.
        const auto found = target.sources.find (*value);
        if (found == target.sources.end())
            continue;

        // The sets are held weakly, and a target or source that has gone is passed over.
        auto targetSet = target.targetSet.lock();
        auto sourceSet = found->second.lock();
        if (targetSet == nullptr || sourceSet == nullptr)
            continue;

        // The switch takes effect at once, but the calls that tell the observers are only
        // collected here. Running them inside this loop would let an observer of the first view
        // read the second one before its switch.
        for (auto& notify : targetSet->doViewSwitch (*sourceSet))
            notifications.push_back (std::move (notify));
    }

    // Observers of the views only ever see trees whose every target has switched.
    for (auto& notify : notifications)
        notify();
}

//==============================================================================
ValueChangedTrigger::ValueChangedTrigger (std::weak_ptr<Parameter> parameter)
    : Decorator (std::move (parameter))
{
}

void ValueChangedTrigger::initialize (const juce::XmlElement& element, ParameterSet::Builder& builder, ParameterFactory&)
{
    // Without a parameter there is nothing to observe, and the function is not even looked up.
    auto parameter = getParameter();
    if (parameter == nullptr)
        return;

    // An unknown name gives an empty function, which is simply never called.
    function_ = builder.getInitializationContext().getTriggerFunctions().getFunction (element.getStringAttribute ("trigger"));

    // The function is looked up once, above, and not again at each change.
    changeObserver_.setFunction ([this] (const ParameterValueChangedEvent&)
                                 {
                                     return guardedCall (alive_, [this]
                                                         {
                                                             // The parameter is fetched again at each call,
                                                             // because it may have gone since initialize.
                                                             auto changed = getParameter();
                                                             if (changed != nullptr && function_)
                                                                 function_ (*changed);
                                                         });
                                 });
    parameter->registerObserver (&changeObserver_);
}
} // namespace model::decorator
