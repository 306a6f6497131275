#pragma once

#include <VxEcosystemGUI/ImpulseResponseHandler.h>

#include <VxModel/Parameter.h>

#include <map>

namespace ecosystemgui
{
/** Two handlers shown as one, following the integer type parameter ("hp-type": 0 virtual
    cabinet, 1 user IR): the handler entered under the parameter's value is current, and the
    operations go to it. Events of every added handler are forwarded as the composite's own,
    naming the composite, so observers always re-read the state through it.

    While the parameter holds a value no handler was added under, nothing is current: the
    stepping operations do nothing and the queries answer as for an empty handler (type 0,
    empty names, no current item). Handlers and the parameter are not owned and must outlive
    the composite. Message thread only. */
class CompositeImpulseResponseHandler : public ImpulseResponseHandler
{
public:
    explicit CompositeImpulseResponseHandler (model::NumericalParameter<int>& typeParameter);
    ~CompositeImpulseResponseHandler() override;

    /** Enters the handler under the type (a type that has one keeps it) and forwards its
        events; it becomes current when the type is the parameter's value. Notifies nothing. */
    void addHandler (int type, ImpulseResponseHandler* handler);

    /** The handler now current; null when none. */
    ImpulseResponseHandler* getCurrentHandler() const noexcept { return current_; }

    void toNext() override;
    void toPrevious() override;
    int currentType() const override;
    juce::String currentName() const override;
    juce::String uniqueName() const override;
    /** The sum over every added handler, whichever is current. */
    int getFilteredCount() const override;
    bool hasCurrentItem() const override;
    /** True while any added handler is searching, whichever is current: the filtered count
        is summed over all of them too. */
    bool isFiltering() const override;

    common::Subject<ImpulseResponseChangedEvent>& getImpulseResponseChangedSubject() override { return impulseResponseChangedSubject_; }
    common::Subject<FilterChangedEvent>& getFilterChangedSubject() override { return filterChangedSubject_; }

private:
    void typeChanged();

    std::map<int, ImpulseResponseHandler*> handlers_;
    ImpulseResponseHandler* current_ = nullptr;
    common::ObserverFunction<ImpulseResponseChangedEvent> impulseResponseChanged_;
    common::ObserverFunction<FilterChangedEvent> filterChanged_;
    common::Subject<ImpulseResponseChangedEvent> impulseResponseChangedSubject_;
    common::Subject<FilterChangedEvent> filterChangedSubject_;
    model::NumericalParameter<int>* typeParameter_;
    common::ObserverFunction<model::ParameterValueChangedEvent> impulseTypeChanged_;
};
} // namespace ecosystemgui
