#pragma once

#include <JuceHeader.h>

#include <memory>

namespace ecosystemgui
{
/** A popup menu of user impulse responses; choosing an entry plays it through the handler the
    menu was built for. */
class UserIRPopupMenu
{
public:
    virtual ~UserIRPopupMenu() = default;

    /** Shows the menu asynchronously beside the component. With deleteWhenClosed the menu
        deletes itself when it closes, and the caller releases its pointer without deleting. */
    virtual void show (juce::Component& component, bool deleteWhenClosed) = 0;
};

class UserIRMenuBuilder
{
public:
    virtual ~UserIRMenuBuilder() = default;

    /** A fresh menu of the user IRs on every call. */
    virtual std::unique_ptr<UserIRPopupMenu> createMenu() const = 0;
};
} // namespace ecosystemgui
