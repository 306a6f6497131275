#pragma once

#include <JuceHeader.h>

#include <utility>

namespace ecosystem
{
/** Orders cabinet-size names by their speaker numbers ("1x12" before "2x10" before "4x12"),
    then the names without numbers ("Combo") by text. */
class CabinetSizeNameComparator
{
public:
    explicit CabinetSizeNameComparator (const juce::String& name) : name_ (name) {}

    /** The decimal values before and after the first lower-case x; (0, 0) when there is no
        such x or it ends the name. */
    static std::pair<int, int> getNumbers (const juce::String& name);

    /** Negative when the held name goes before other, zero for the same text, positive
        otherwise. Two different names with equal numbers compare positive both ways. */
    int compare (const juce::String& other) const;

    /** Strict ordering for sorts: a before b. */
    static bool before (const juce::String& a, const juce::String& b)
    {
        return CabinetSizeNameComparator (a).compare (b) < 0;
    }

private:
    juce::String name_;
};
} // namespace ecosystem
