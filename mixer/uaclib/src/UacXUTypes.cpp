#include <uaclib/UacXUTypes.h>

namespace UacLib
{
UacXUBase::UacXUBase()
{
    getAllXUTypes().add (this);
}

juce::Array<UacXUBase*>& UacXUBase::getAllXUTypes()
{
    static juce::Array<UacXUBase*> all;
    return all;
}

// Defined in this order, in the registry's own file, so that they are its first six entries.
UacXUMarquenRoutingMatrix uacXUMarquenRoutingMatrix;
UacXUMarquenMonoMixController uacXUMarquenMonoMixController;
UacXUMarquenMonitorController uacXUMarquenMonitorController;
UacXUMarquenBlendMixer uacXUMarquenBlendMixer;
UacXUMarquenInputControl uacXUMarquenInputControl;
UacXUMarquenOutputControl uacXUMarquenOutputControl;
} // namespace UacLib
