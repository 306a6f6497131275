#pragma once

#include <VxEcosystemGUI/ImpulseResponseTypeGetter.h>

#include <VxModel/ParameterSet.h>

namespace remote
{
/** Which kind of impulse response an Orvel channel plays, from the channel's "hp-type"
    ("channel-N/data/simulation/miking/linked-data/mic-1/hp-type"): 0 selects the cabinet
    (reported as virtualCabinet, 1), any other value the user IR (userIR, 0). Notifies only
    when the reported type changes. The set must outlive the getter. */
class OrvelImpulseResponseTypeGetter : public ecosystemgui::ImpulseResponseTypeGetter
{
public:
    OrvelImpulseResponseTypeGetter (int channel, const model::ParameterSet& unitSet);
    ~OrvelImpulseResponseTypeGetter() override;

    int getCurrentImpulseType() const override;
    common::Subject<TypeChangedEvent>& getTypeChangedSubject() override { return typeChangedSubject_; }

private:
    int typeOfValue() const;

    model::NumericalParameter<int>* parameter_ = nullptr;
    common::Subject<TypeChangedEvent> typeChangedSubject_;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterChangedObserver_;
    int lastType_ = virtualCabinet;
};
} // namespace remote
