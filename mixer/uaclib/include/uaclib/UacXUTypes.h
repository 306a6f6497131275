/*
 * Gives extension units a code to be matched against and a shared list to be found through.
 * Constructing a concrete type puts it in the list behind getAllXUTypes(), and its virtual
 * getExtensionCode() then supplies the number comparable with
 * UacExtensionUnit::getExtensionCode().
 */
#pragma once

#include <JuceHeader.h>

namespace UacLib
{
/** Names one of the maker's extension units by the code its descriptor carries in
    wExtensionCode. Every object registers itself; the registry only grows. */
class UacXUBase
{
public:
    UacXUBase();
    // Does not take the object off the registry, so an object must outlive every use of that list.
    virtual ~UacXUBase() = default;

    // Still pure while the base constructor runs, so the code can be read only after construction,
    // not during registration.
    virtual uint16_t getExtensionCode() const = 0;

    static juce::Array<UacXUBase*>& getAllXUTypes();
};

class UacXUMarquenRoutingMatrix : public UacXUBase
{
public:
    uint16_t getExtensionCode() const override { return 0; }
};

class UacXUMarquenMonoMixController : public UacXUBase
{
public:
    // Matches descriptor bytes 4 and 5 holding 02 00, read little-endian.
    uint16_t getExtensionCode() const override { return 2; }
};

class UacXUMarquenMonitorController : public UacXUBase
{
public:
    uint16_t getExtensionCode() const override { return 1; }
};

class UacXUMarquenBlendMixer : public UacXUBase
{
public:
    // Four of the types here answer 0, so that code alone cannot tell them apart.
    uint16_t getExtensionCode() const override { return 0; }
};

class UacXUMarquenInputControl : public UacXUBase
{
public:
    uint16_t getExtensionCode() const override { return 0; }
};

class UacXUMarquenOutputControl : public UacXUBase
{
public:
    uint16_t getExtensionCode() const override { return 0; }
};

extern UacXUMarquenRoutingMatrix uacXUMarquenRoutingMatrix;
extern UacXUMarquenMonoMixController uacXUMarquenMonoMixController;
extern UacXUMarquenMonitorController uacXUMarquenMonitorController;
extern UacXUMarquenBlendMixer uacXUMarquenBlendMixer;
extern UacXUMarquenInputControl uacXUMarquenInputControl;
extern UacXUMarquenOutputControl uacXUMarquenOutputControl;
} // namespace UacLib
