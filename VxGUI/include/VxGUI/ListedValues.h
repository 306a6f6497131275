#pragma once

#include <JuceHeader.h>

#include <vector>

namespace gui
{
/** At most this many values of a parameter are listed: in a menu, a choice box or a list of
    state pictures. */
inline constexpr int maximumListedValues = 4096;

/** The values from minimum to maximum in order, counted in 64 bits so that a maximum of the
    largest int ends the count. A range wider than maximumListedValues gives its first values
    only, and a warning starting with what is listed says so. */
std::vector<int> listedValues (int minimum, int maximum, const juce::String& what);
} // namespace gui
