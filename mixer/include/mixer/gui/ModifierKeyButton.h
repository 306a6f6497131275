#pragma once

#include <JuceHeader.h>

/** A text button that tells its own listeners about each click together with the modifier
    keys held (Ctrl stands for the command key). The plain juce::Button listeners are told
    too, after these. */
class ModifierKeyButton : public juce::TextButton
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void buttonClicked (juce::Button* button, const juce::ModifierKeys& modifiers) = 0;
        virtual void buttonStateChanged (juce::Button*) {}
    };

    using juce::TextButton::TextButton;

    using juce::TextButton::addListener;
    /** Null and listeners already added are ignored. There is no removal: a listener lives as
        long as the button. */
    void addListener (Listener* listener);

    /** Calls the listeners, last added first; stops when one of them deletes the button. */
    void clicked (const juce::ModifierKeys& modifiers) override;
    void buttonStateChanged() override;

private:
    template <typename Call>
    void callListeners (Call&& call);

    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierKeyButton)
};
