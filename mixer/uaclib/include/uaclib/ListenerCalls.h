#pragma once

#include <JuceHeader.h>

namespace UacLib
{
/** Calls every listener, the most recently added first. A listener may remove itself or
    others during the call: the walk goes on with those still registered, and none is
    called twice. */
template <typename ListenerType, typename Callback>
void callLastAddedFirst (const juce::Array<ListenerType*>& listeners, Callback&& callback)
{
    const auto snapshot = listeners;
    for (int i = snapshot.size(); --i >= 0;)
    {
        auto* listener = snapshot.getUnchecked (i);
        if (listeners.contains (listener))
            callback (listener);
    }
}
} // namespace UacLib
