#pragma once

#include <JuceHeader.h>

#include <initializer_list>
#include <optional>
#include <unordered_map>

namespace gui
{
/** Sets the mouse cursor of components and remembers which type each one got, so that a
    widget can leave alone a cursor that another part of the program chose. The one handler
    of the program belongs to the theme. The up-down resize type is shown as the mouse-wheel
    picture of the skin. */
class MouseCursorHandler : public juce::ComponentListener
{
public:
    static constexpr const char* wheelCursorImagePath = "mouse/mouse_wheel_cursor.png";
    static constexpr int wheelCursorHotSpotX = 16;
    static constexpr int wheelCursorHotSpotY = 11;

    /** Loads the wheel picture. */
    MouseCursorHandler();
    ~MouseCursorHandler() override;

    /** Sets the cursor of that type on the component and remembers the type. */
    void registerAndSetMouseCursor (juce::Component& component, juce::MouseCursor::StandardCursorType type);

    /** Sets the type when the component has no registered cursor yet, or one of `replaceable`;
        returns whether it did. */
    bool registerUnlessSet (juce::Component& component, juce::MouseCursor::StandardCursorType type,
                            std::initializer_list<juce::MouseCursor::StandardCursorType> replaceable = {});

    /** The type last registered for the component, if any. */
    std::optional<juce::MouseCursor::StandardCursorType> getRegisteredType (const juce::Component& component) const;

    /** The cursor the handler gives for a type. */
    juce::MouseCursor createCursor (juce::MouseCursor::StandardCursorType type) const;

    const juce::Image& getWheelCursorImage() const noexcept { return wheelCursorImage_; }

    /** The number of components with a registered type. */
    size_t getNumRegistered() const noexcept { return cursorTypes_.size(); }

    void componentBeingDeleted (juce::Component& component) override;

private:
    juce::Image wheelCursorImage_;
    std::unordered_map<juce::Component*, juce::MouseCursor::StandardCursorType> cursorTypes_;
};
} // namespace gui
