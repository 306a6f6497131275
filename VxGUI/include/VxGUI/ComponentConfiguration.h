#pragma once

#include <VxCommon/Configuration.h>

#include <JuceHeader.h>

namespace gui
{
/** Keeps a component's bounds (typically a window's) in a section of the application's
    configuration: restored once by initialize(), written back whenever the configuration asks
    its users to write their state, as the value "bounds" holding "x y width height". A window
    is stored where its frame stands, so that it reopens where it was left. */
class ComponentConfiguration : public common::Observer<common::ConfigurationNeedUpdateEvent>,
                               private juce::ComponentListener,
                               private juce::Timer
{
public:
    explicit ComponentConfiguration (juce::Component& component);
    ~ComponentConfiguration() override;

    /** Remembers the section, starts following the configuration service and restores the
        stored bounds over the component's current ones (a window's frame goes back to its
        stored corner). Without a configuration service, nothing is restored or ever saved. */
    void initialize (juce::StringRef sectionName);

    common::observer::ObserveResult observe (const common::ConfigurationNeedUpdateEvent& event) override;

    /** The bounds a stored text gives: four integers split at any of ",; \t\r\n" (each
        separator ends a token) after leading white space; empty unless width and height are
        above 0. */
    static juce::Rectangle<int> parseBounds (const juce::String& text);

    /** The bounds stored for the component: its own, except that a window in a frame of the
        window manager's is stored by its frame's top-left corner and its client area's size. */
    static juce::Rectangle<int> getStoredBounds (const juce::Component& component);

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void timerCallback() override;
    /** Once the frame is known, sends a window whose client area stands at its stored corner,
        or that went back to a place it passed on its way, where it was left; true once the
        watch has ended. */
    bool checkPlacement();
    void stopWatchingForTheFrame();

    juce::Component& component_;
    juce::String sectionName_;
    /** A restored window, watched for a while as the window manager frames and places it, its
        stored frame corner, the places it passed and whether it stood where it was left. */
    juce::Component::SafePointer<juce::Component> watched_;
    juce::Point<int> pendingFrameCorner_;
    juce::Array<juce::Point<int>> passedPositions_;
    bool reachedTarget_ = false;
    int checksWhileShowing_ = 0;
    /** Set while the window is moved from here: such a move is no news of where it stands. */
    bool placing_ = false;
};
} // namespace gui
