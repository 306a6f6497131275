#pragma once

#include <JuceHeader.h>

#include <memory>

namespace UacLib
{
/** Calls every listener, the most recently added first, for as long as `keepGoing()` holds.
    A listener may remove itself or others during the call: the walk goes on with those still
    registered, and none is called twice. */
template <typename ListenerType, typename KeepGoing, typename Callback>
void callLastAddedFirstWhile (const juce::Array<ListenerType*>& listeners, KeepGoing&& keepGoing, Callback&& callback)
{
    const auto snapshot = listeners;
    for (int i = snapshot.size(); --i >= 0;)
    {
        if (! keepGoing())
            return;
        auto* listener = snapshot.getUnchecked (i);
        if (listeners.contains (listener))
            callback (listener);
    }
}

template <typename ListenerType, typename Callback>
void callLastAddedFirst (const juce::Array<ListenerType*>& listeners, Callback&& callback)
{
    callLastAddedFirstWhile (listeners, [] { return true; }, callback);
}

/** For listeners of an object that a listener may delete: the walk ends, without touching
    the list again, once `ownerAlive` has expired. */
template <typename ListenerType, typename Callback>
void callLastAddedFirst (const juce::Array<ListenerType*>& listeners, const std::weak_ptr<bool>& ownerAlive,
                         Callback&& callback)
{
    callLastAddedFirstWhile (listeners, [&ownerAlive] { return ! ownerAlive.expired(); }, callback);
}
} // namespace UacLib
