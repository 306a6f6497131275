#pragma once

#include <JuceHeader.h>

namespace UacLib
{
/** Calls every listener, the most recently added first. A listener may remove itself or
    others during the call: the walk then goes on from the list's new end. */
template <typename ListenerType, typename Callback>
void callLastAddedFirst (const juce::Array<ListenerType*>& listeners, Callback&& callback)
{
    for (int i = listeners.size() - 1; i >= 0; --i)
    {
        if (i >= listeners.size())
        {
            i = listeners.size();
            continue;
        }
        callback (listeners.getUnchecked (i));
    }
}
} // namespace UacLib
