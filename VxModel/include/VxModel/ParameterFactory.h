#pragma once

#include <VxCommon/Factory.h>
#include <VxModel/Parameter.h>

namespace model
{
/** Makes default-constructed parameters by type name. One per model build, filled by whoever
    builds the model ("int" and "string" for the plain kinds). */
class ParameterFactory : public common::FactoryOfShared<juce::String, Parameter, ParameterFactory>
{
public:
    /** Registers class T under the name; the first registration of a name wins. */
    template <class T>
    bool registerParameterType (const juce::String& name)
    {
        return this->template registerBuilderClass<T> (name);
    }

    /** Registers the plain kinds: "int" and "string". */
    void registerPlainTypes();
};
} // namespace model
