/*
 * Gives components their mouse pointer and remembers which standard type each of them was given,
 * so that a later caller can find out before replacing it. The map from component to type is the
 * shared state, and a component in it also has this handler as its listener. That pairing lets a
 * deleted component drop out of the map, and lets the destructor detach from those still alive
 * without meeting a dangling pointer.
 */
#include <VxGUI/MouseCursorHandler.h>
#include <VxGUI/ImageLoader.h>

#include <algorithm>

namespace gui
{
MouseCursorHandler::MouseCursorHandler()
    : wheelCursorImage_ (ImageLoader::loadFromResource (wheelCursorImagePath))
{
}

MouseCursorHandler::~MouseCursorHandler()
{
    for (auto& entry : cursorTypes_)
        entry.first->removeComponentListener (this);
}

juce::MouseCursor MouseCursorHandler::createCursor (juce::MouseCursor::StandardCursorType type) const
{
    if (type == juce::MouseCursor::UpDownResizeCursor)
    {
        // Without its picture the wheel cursor falls back to the system's up-down arrow.
        if (wheelCursorImage_.isValid())
            return juce::MouseCursor (wheelCursorImage_, wheelCursorHotSpotX, wheelCursorHotSpotY);
        return juce::MouseCursor (type);
    }
    // A default-constructed cursor is the normal arrow.
    if (type == juce::MouseCursor::NormalCursor)
        return {};
    return juce::MouseCursor (type);
}

void MouseCursorHandler::registerAndSetMouseCursor (juce::Component& component, juce::MouseCursor::StandardCursorType type)
{
    component.setMouseCursor (createCursor (type));
    // Listen once per component; a repeated registration merely overwrites the type. The test has
    // to come before the assignment below, which creates the key.
    if (cursorTypes_.find (&component) == cursorTypes_.end())
        component.addComponentListener (this);
    cursorTypes_[&component] = type;
}

bool MouseCursorHandler::registerUnlessSet (juce::Component& component, juce::MouseCursor::StandardCursorType type,
                                            std::initializer_list<juce::MouseCursor::StandardCursorType> replaceable)
{
    // A component without an entry is free to take. One with an entry gives way if its present
    // type is in the list: with { DraggingHandCursor }, a component holding that type is changed,
    // while one holding CrosshairCursor keeps it and the result is false.
    if (const auto registered = getRegisteredType (component))
        if (std::find (replaceable.begin(), replaceable.end(), *registered) == replaceable.end())
            return false;
    registerAndSetMouseCursor (component, type);
    return true;
}

std::optional<juce::MouseCursor::StandardCursorType> MouseCursorHandler::getRegisteredType (const juce::Component& component) const
{
    // The cast serves the lookup alone, because the map is keyed by non-const pointers.
    const auto found = cursorTypes_.find (const_cast<juce::Component*> (&component));
    if (found == cursorTypes_.end())
        return std::nullopt;
    return found->second;
}

void MouseCursorHandler::componentBeingDeleted (juce::Component& component)
{
    cursorTypes_.erase (&component);
}
} // namespace gui
