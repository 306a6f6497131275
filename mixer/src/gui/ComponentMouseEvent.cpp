/*
 * Passes mouse releases, entries and exits on to the registered listeners.
 */
#include <mixer/gui/ComponentMouseEvent.h>
#include <mixer/gui/utility/ListenerWalk.h>

void ComponentMouseEvent::addListener (Listener* listener)
{
    // Null is ignored, and a listener added twice is held once.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

// A release is reported as a click whatever movement came before it.
void ComponentMouseEvent::mouseUp (const juce::MouseEvent& e)
{
    utility::callLastAddedFirst (listeners, [&e] (Listener& l) { l.componentClicked (e); });
}

void ComponentMouseEvent::mouseEnter (const juce::MouseEvent& e)
{
    utility::callLastAddedFirst (listeners, [&e] (Listener& l) { l.componentMouseEnter (e); });
}

void ComponentMouseEvent::mouseExit (const juce::MouseEvent& e)
{
    utility::callLastAddedFirst (listeners, [&e] (Listener& l) { l.componentMouseExit (e); });
}
