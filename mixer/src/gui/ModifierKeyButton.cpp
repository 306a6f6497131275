#include <mixer/gui/ModifierKeyButton.h>

void ModifierKeyButton::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

template <typename Call>
void ModifierKeyButton::callListeners (Call&& call)
{
    juce::Component::SafePointer<ModifierKeyButton> self (this);

    for (int i = listeners.size(); --i >= 0;)
    {
        // A listener may have shrunk the list: go on from its new end.
        i = juce::jmin (i, listeners.size() - 1);
        if (i < 0)
            break;

        call (*listeners.getUnchecked (i));

        if (self == nullptr)
            return;
    }
}

void ModifierKeyButton::clicked (const juce::ModifierKeys& modifiers)
{
    callListeners ([this, &modifiers] (Listener& l) { l.buttonClicked (this, modifiers); });
}

void ModifierKeyButton::buttonStateChanged()
{
    callListeners ([this] (Listener& l) { l.buttonStateChanged (this); });
}
