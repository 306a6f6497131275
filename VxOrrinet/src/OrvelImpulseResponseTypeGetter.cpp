/*
 * Reduces one channel's integer hp-type parameter to two impulse response types, and notifies
 * observers only when the type, rather than the raw value, changes.
 */
#include <VxOrrinet/OrvelImpulseResponseTypeGetter.h>

namespace remote
{
OrvelImpulseResponseTypeGetter::OrvelImpulseResponseTypeGetter (int channel, const model::ParameterSet& unitSet)
    : parameter_ (dynamic_cast<model::NumericalParameter<int>*> (
          unitSet.getParameter ("channel-" + juce::String (channel) + "/data/simulation/miking/linked-data/mic-1/hp-type").get()))
{
    parameterChangedObserver_.setFunction ([this] (const model::ParameterValueChangedEvent&)
    {
        const int type = typeOfValue();
        // Changes between non-zero values end here: 3 to 5 leaves the type at userIR, while 0 to 5
        // notifies.
        if (type == lastType_)
            return;
        lastType_ = type;
        typeChangedSubject_.notifyObservers (TypeChangedEvent { *this });
    });
    if (parameter_ != nullptr)
        parameter_->registerObserver (&parameterChangedObserver_);
    lastType_ = typeOfValue();
}

OrvelImpulseResponseTypeGetter::~OrvelImpulseResponseTypeGetter()
{
    // The callback captures this, so it is emptied before the object's members go.
    parameterChangedObserver_.setFunction ({});
}

int OrvelImpulseResponseTypeGetter::typeOfValue() const
{
    // Without the parameter the channel plays its cabinet, as on a fresh unit.
    return parameter_ == nullptr || parameter_->getValue() == 0 ? virtualCabinet : userIR;
}

int OrvelImpulseResponseTypeGetter::getCurrentImpulseType() const
{
    return typeOfValue();
}
} // namespace remote
