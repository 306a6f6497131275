#pragma once

#include <JuceHeader.h>

namespace gui
{
/** What a window allows when it is fitted to the screen. Sizes are those of the whole window,
    with the frame the window manager puts around it. */
struct WindowSizeRules
{
    /** Whether the window may be made smaller; a window that may not is only moved. */
    bool resizable = false;
    /** The smallest size it may take. */
    juce::Point<int> minimumSize;
    /** Width over height of what lies inside ratioBorder (its content), kept when the window is
        made smaller; 0 for none. */
    double aspectRatio = 0.0;
    juce::BorderSize<int> ratioBorder;
};

/** Where the program's windows go on the screens. Every window lies inside the work area the
    window manager announces (the display less its panels): one that does not fit is made
    smaller where it can be resized, else its top and left edges, with the title bar and the
    menus, stay on the area. */
class WindowPlacement
{
public:
    /** The place of a window's frame: `frame` moved no further than needed into the work area
        it overlaps most (the nearest one when it overlaps none), made no larger than that area
        where the rules let it shrink, its proportions kept. Where it still does not fit, its top
        and left edges lie on the area. Unchanged without any work area. */
    static juce::Rectangle<int> fit (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& workAreas,
                                     const WindowSizeRules& rules);

    /** The room a display leaves to windows: its user area less what the window manager keeps
        for panels. JUCE reports a display's whole area as its user area on X. */
    static juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display);

    /** The frame the window manager puts around a window on the desktop, and whether it is
        known yet. Until the manager has told it, a window with a title bar is expected to get a
        frame like another window of the program already has (none without one). */
    static juce::BorderSize<int> frameOf (const juce::Component& window, bool& known);

    /** The rules a window follows, with that frame around it: a resizable window's size limits
        and proportions come from its constrainer (applied to its content when that is a
        WindowContentBoundsConstrainer, else to the whole window). */
    static WindowSizeRules rulesOf (juce::Component& window, juce::BorderSize<int> frame);

    /** Moves (and where allowed resizes) a top-level window so that its frame lies inside the
        work areas of the desktop service. A window whose frame is not known yet is asked for
        the place of its frame, as the window manager will then put the frame there. Nothing
        for a child component. */
    static void keepInsideWorkArea (juce::Component& window);
};

/** Keeps one window inside the work area when it is placed, and again once the window
    manager's frame around it becomes known, which under X comes a while after the window shows
    and without a notice of its own. The window must outlive the keeper, or be gone (it is
    watched through a safe pointer). */
class WorkAreaKeeper : private juce::Timer
{
public:
    explicit WorkAreaKeeper (juce::Component& window);
    ~WorkAreaKeeper() override;

    /** Fits the window now and, while its frame is unknown, looks for the frame for a while. */
    void keepInside();

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> window_;
    int checks_ = 0;
};
} // namespace gui
