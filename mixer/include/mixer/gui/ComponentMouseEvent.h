#pragma once

#include <JuceHeader.h>

/** Relays mouse-up (as a click), enter and exit of every component it is attached to (with
    juce::Component::addMouseListener) to listeners of its own. Listeners tell the components
    apart by the event's eventComponent. */
class ComponentMouseEvent : public juce::MouseListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void componentClicked (const juce::MouseEvent&) {}
        virtual void componentMouseEnter (const juce::MouseEvent&) {}
        virtual void componentMouseExit (const juce::MouseEvent&) {}
    };

    /** Null and listeners already added are ignored. There is no removal: a listener lives as
        long as the relay. */
    void addListener (Listener*);

    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Array<Listener*> listeners;
};
