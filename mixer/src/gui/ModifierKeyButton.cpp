/*
 * Keeps a list of listeners without duplicates and tells them of clicks, with the modifier keys,
 * and of state changes. Both notices share one walk, which is handed a test for whether the button
 * still exists.
 */
#include <mixer/gui/ModifierKeyButton.h>
#include <mixer/gui/utility/ListenerWalk.h>

void ModifierKeyButton::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

template <typename Call>
void ModifierKeyButton::callListeners (Call&& call)
{
    // A listener may delete the button.
    juce::Component::SafePointer<ModifierKeyButton> self (this);
    utility::callLastAddedFirst (listeners, call, [&self] { return self == nullptr; });
}

void ModifierKeyButton::clicked (const juce::ModifierKeys& modifiers)
{
    callListeners ([this, &modifiers] (Listener& l) { l.buttonClicked (this, modifiers); });
}

void ModifierKeyButton::buttonStateChanged()
{
    callListeners ([this] (Listener& l) { l.buttonStateChanged (this); });
}
