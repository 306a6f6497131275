#pragma once

#include <JuceHeader.h>

namespace gui
{
/** Where dialogs may go on the screens. Areas are in screen coordinates. */
class DesktopService
{
public:
    static constexpr const char* serviceKey = "gui::DesktopService";

    virtual ~DesktopService() = default;

    /** The same as getDisplayArea (nullptr). */
    virtual juce::Rectangle<int> getDisplayArea() const = 0;

    /** The user area of the display that holds the component; without one, of the display
        that holds the application's first window, else of the main display. */
    virtual juce::Rectangle<int> getDisplayArea (const juce::Component* component) const = 0;

    /** The user area of every display, the main display's first, for windows to be kept on.
        A service that knows of the main display alone gives its area. */
    virtual juce::Array<juce::Rectangle<int>> getWorkAreas() const { return { getSafeArea() }; }

    /** True when the area is narrower than it is high (a square is not). */
    virtual bool isPortraitMode (juce::Rectangle<int> area) const = 0;

    /** The user area of the main display. */
    virtual juce::Rectangle<int> getSafeArea() const = 0;

    /** The registered service; the default one when none is registered. */
    static const DesktopService& get();
};

/** Asks the framework's list of displays. A display's user area is the room it leaves to
    windows: under X, less the panels the window manager announces (WindowPlacement::workAreaOf). */
class DefaultDesktopService : public DesktopService
{
public:
    juce::Rectangle<int> getDisplayArea() const override;
    juce::Rectangle<int> getDisplayArea (const juce::Component* component) const override;
    juce::Array<juce::Rectangle<int>> getWorkAreas() const override;
    bool isPortraitMode (juce::Rectangle<int> area) const override;
    juce::Rectangle<int> getSafeArea() const override;

    /** The user area of the main display (the first display when none is marked main);
        empty without any display. */
    static juce::Rectangle<int> getMainDisplayArea();
};
} // namespace gui
