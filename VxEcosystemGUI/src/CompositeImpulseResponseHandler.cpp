/*
 * Makes several impulse response handlers, keyed by the value of a type parameter, look like one.
 * Moves and questions about the current item go to the handler whose key equals the parameter's
 * value, while the filtered count and the filtering flag look across the registered handlers.
 * Their events are sent on through this object's own subjects, so a listener registers here once
 * and need not follow the type.
 */
#include <VxEcosystemGUI/CompositeImpulseResponseHandler.h>

namespace ecosystemgui
{
// Impulse response events are sent on with this object as their source, whichever handler raised
// them; filter events pass unchanged.
CompositeImpulseResponseHandler::CompositeImpulseResponseHandler (model::NumericalParameter<int>& typeParameter)
    : impulseResponseChanged_ ([this] (const ImpulseResponseChangedEvent&)
                               { impulseResponseChangedSubject_.notifyObservers (ImpulseResponseChangedEvent { *this }); }),
      filterChanged_ ([this] (const FilterChangedEvent& event) { filterChangedSubject_.notifyObservers (event); }),
      typeParameter_ (&typeParameter),
      impulseTypeChanged_ (typeParameter, [this] (const model::ParameterValueChangedEvent&) { typeChanged(); })
{
}

CompositeImpulseResponseHandler::~CompositeImpulseResponseHandler() = default;

void CompositeImpulseResponseHandler::addHandler (int type, ImpulseResponseHandler* handler)
{
    // The first handler of a type stays: emplace refuses a second one, which is then not observed
    // either. Only the pointer is kept, so the handler has to outlive its use here.
    if (handler == nullptr || ! handlers_.emplace (type, handler).second)
        return;

    handler->getFilterChangedSubject().registerObserver (&filterChanged_);
    handler->getImpulseResponseChangedSubject().registerObserver (&impulseResponseChanged_);

    // The parameter may already hold this type and then sends no change, so the handler becomes
    // current here, without an event.
    if (type == typeParameter_->getValue())
        current_ = handler;
}

void CompositeImpulseResponseHandler::typeChanged()
{
    // A type without a handler leaves no current one; listeners are told all the same, and the
    // queries then answer 0, false or an empty name.
    const auto found = handlers_.find (typeParameter_->getValue());
    current_ = found == handlers_.end() ? nullptr : found->second;
    impulseResponseChangedSubject_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

void CompositeImpulseResponseHandler::toNext()
{
    if (current_ != nullptr)
        current_->toNext();
}

void CompositeImpulseResponseHandler::toPrevious()
{
    if (current_ != nullptr)
        current_->toPrevious();
}

int CompositeImpulseResponseHandler::currentType() const
{
    return current_ != nullptr ? current_->currentType() : 0;
}

juce::String CompositeImpulseResponseHandler::currentName() const
{
    return current_ != nullptr ? current_->currentName() : juce::String();
}

juce::String CompositeImpulseResponseHandler::uniqueName() const
{
    return current_ != nullptr ? current_->uniqueName() : juce::String();
}

int CompositeImpulseResponseHandler::getFilteredCount() const
{
    // Counts beyond the current type: handlers with 3 and 5 matches give 8.
    int count = 0;
    for (const auto& entry : handlers_)
        count += entry.second->getFilteredCount();
    return count;
}

bool CompositeImpulseResponseHandler::hasCurrentItem() const
{
    return current_ != nullptr && current_->hasCurrentItem();
}

bool CompositeImpulseResponseHandler::isFiltering() const
{
    for (const auto& entry : handlers_)
        if (entry.second->isFiltering())
            return true;
    return false;
}
} // namespace ecosystemgui
