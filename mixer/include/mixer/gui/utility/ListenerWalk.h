#pragma once

#include <JuceHeader.h>

namespace utility
{
/** Calls `call` on every entry of a juce::Array of pointers, from the last to the first.
    A call may add or remove entries: the walk covers the entries there were when it began,
    skipping those removed meanwhile, so no remaining entry is called twice, removed ones are
    not called and added ones wait for the next walk. (Walking by position alone calls an
    entry twice when one below it goes.) `stop()` is asked after each call, before the array
    is touched again: it says when the array's owner is gone. */
template <typename Pointer, typename Call, typename Stop>
void callLastAddedFirst (const juce::Array<Pointer>& array, Call&& call, Stop&& stop)
{
    const auto entries = array;

    for (int i = entries.size(); --i >= 0;)
    {
        auto* entry = entries.getUnchecked (i);
        if (! array.contains (entry))
            continue;

        call (*entry);

        if (stop())
            return;
    }
}

template <typename Pointer, typename Call>
void callLastAddedFirst (const juce::Array<Pointer>& array, Call&& call)
{
    callLastAddedFirst (array, std::forward<Call> (call), [] { return false; });
}
} // namespace utility
