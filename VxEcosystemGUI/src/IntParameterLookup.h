#pragma once

#include <VxModel/ParameterSet.h>

namespace ecosystemgui::detail
{
/** The integer parameter at the path of the set, or null: a unit's model may lack it. */
inline model::NumericalParameter<int>* findIntParameter (const model::ParameterSet& set, const juce::String& path)
{
    return dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (path).get());
}

/** The parameter's value, 0 for a missing one. */
inline int valueOf (const model::NumericalParameter<int>* parameter)
{
    return parameter != nullptr ? parameter->getValue() : 0;
}
} // namespace ecosystemgui::detail
