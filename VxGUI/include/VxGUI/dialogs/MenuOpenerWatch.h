#pragma once

#include <JuceHeader.h>

namespace gui
{
/** Follows, while a menu is open, the component it was opened from (its opener). A menu left
    on the screen once its opener went would answer into whatever went with it, so when the
    opener, or the window it shows in, is deleted or hidden, the window that shows the menu is
    dismissed (with result 0), from a message of its own: never from inside the deletion that
    set it off. Whoever delivers the menu's answer asks mayAnswer() first.

    Message thread only. */
class MenuOpenerWatch : private juce::ComponentListener
{
public:
    /** Follows the opener and its top-level window; without an opener nothing is followed. */
    explicit MenuOpenerWatch (juce::Component* opener);
    ~MenuOpenerWatch() override;

    MenuOpenerWatch (const MenuOpenerWatch&) = delete;
    MenuOpenerWatch& operator= (const MenuOpenerWatch&) = delete;

    /** The window that shows the menu (or a modal chooser opened from the opener): what is
        dismissed when the opener goes. */
    void setMenuWindow (juce::Component* window) noexcept { menuWindow_ = window; }

    /** The modal component that came to the top since `before` (the window a menu was just
        shown in), or null when none came. */
    static juce::Component* modalShownSince (juce::Component* before) noexcept;

    /** Whether the menu's answer may reach its opener's side: always without an opener, else
        as long as the opener exists. */
    bool mayAnswer() const noexcept { return ! followsOpener_ || opener_ != nullptr; }

private:
    void componentBeingDeleted (juce::Component&) override { dismissMenu(); }
    void componentVisibilityChanged (juce::Component& component) override;
    void dismissMenu();

    juce::Component::SafePointer<juce::Component> opener_;
    juce::Component::SafePointer<juce::Component> window_;
    juce::Component::SafePointer<juce::Component> menuWindow_;
    bool followsOpener_ = false;
};
} // namespace gui
