/*
 * Keeps desktop windows, including the frame the window manager draws around them, inside the
 * usable part of a display. keepInsideWorkArea adds the frame to the window's bounds, has fit()
 * shrink and move the result by the window's own size rules, and takes the frame off again before
 * setting the bounds. The frame may be unknown until the window manager has drawn it, so the first
 * placement can rest on an estimate. WorkAreaKeeper therefore places a window at once and again
 * when its real frame is known.
 */
#include <VxGUI/desktop/WindowPlacement.h>

#include "AnnouncedWorkArea.h"

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/windows/TabbedDocumentWindow.h>

#include <cmath>
#include <limits>

namespace gui
{
namespace
{
/** The work area the frame overlaps most, else the one nearest to its centre; null when there
    is none. */
const juce::Rectangle<int>* areaFor (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& workAreas)
{
    // Points into workAreas, so the result is valid only as long as that array is unchanged.
    const juce::Rectangle<int>* chosen = nullptr;
    juce::int64 mostOverlap = 0;
    for (const auto& area : workAreas)
    {
        const auto common = area.getIntersection (frame);
        const auto overlap = (juce::int64) common.getWidth() * (juce::int64) common.getHeight();
        // The strict comparison lets the earlier area win a tie and leaves areas that do not touch
        // the frame unchosen.
        if (! area.isEmpty() && overlap > mostOverlap)
        {
            chosen = &area;
            mostOverlap = overlap;
        }
    }
    if (chosen != nullptr)
        return chosen;

    auto nearest = std::numeric_limits<double>::max();
    const auto centre = frame.getCentre().toDouble();
    for (const auto& area : workAreas)
    {
        if (area.isEmpty())
            continue;
        // The distance from the frame's centre to the closest point of the area, not to the area's
        // centre, so a large area is not at a disadvantage.
        const auto distance = area.toDouble().getConstrainedPoint (centre).getDistanceFrom (centre);
        if (distance < nearest)
        {
            chosen = &area;
            nearest = distance;
        }
    }
    return chosen;
}

bool hasTitleBar (const juce::Component& window)
{
    // An existing peer tells what the window really has; before there is one, only the window's
    // setting can be asked.
    if (auto* peer = window.getPeer())
        return (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
    if (auto* topLevel = dynamic_cast<const juce::TopLevelWindow*> (&window))
        return topLevel->isUsingNativeTitleBar();
    return false;
}

juce::BorderSize<int> sum (juce::BorderSize<int> a, juce::BorderSize<int> b)
{
    return { a.getTop() + b.getTop(), a.getLeft() + b.getLeft(), a.getBottom() + b.getBottom(), a.getRight() + b.getRight() };
}
} // namespace

// Works on rectangles that include the window's frame. The size changes only for a resizable
// window that is larger than its area; otherwise the window is just moved. Without a usable area
// the frame comes back as it was.
juce::Rectangle<int> WindowPlacement::fit (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& workAreas,
                                           const WindowSizeRules& rules)
{
    const auto* chosen = areaFor (frame, workAreas);
    if (chosen == nullptr)
        return frame;
    const auto area = *chosen;

    int width = frame.getWidth();
    int height = frame.getHeight();
    if (rules.resizable && (width > area.getWidth() || height > area.getHeight()))
    {
        // Never below the window's minimum, nor larger than it was.
        const int minimumWidth = juce::jmin (rules.minimumSize.x, frame.getWidth());
        // Taking the smaller of the two keeps a window that is already below its minimum from
        // growing here: with a minimum of 600 and a height of 500, the limit is 500.
        const int minimumHeight = juce::jmin (rules.minimumSize.y, frame.getHeight());
        width = juce::jmax (minimumWidth, juce::jmin (width, area.getWidth()));
        height = juce::jmax (minimumHeight, juce::jmin (height, area.getHeight()));

        const auto ratio = rules.aspectRatio;
        const auto around = rules.ratioBorder;
        const int innerWidth = width - around.getLeftAndRight();
        const int innerHeight = height - around.getTopAndBottom();
        // The ratio applies to what lies inside ratioBorder, so the border is taken off before the
        // comparison and added back after it. With ratio 2, no border, and 1600 x 800 cut to an
        // area of 1000 x 700, the width is not over 1400, so the height becomes 1000 / 2 = 500.
        if (ratio > 0.0 && innerWidth > 0 && innerHeight > 0)
        {
            // The side that is too long for the other follows it, rounded down so that the
            // window stays within what was allowed; a minimum met first makes the other follow.
            if ((double) innerWidth > (double) innerHeight * ratio)
            {
                width = (int) std::floor ((double) innerHeight * ratio) + around.getLeftAndRight();
                if (width < minimumWidth)
                {
                    width = minimumWidth;
                    // The height grows again here and may exceed the area; the placement below
                    // then pins the top edge.
                    height = juce::roundToInt ((double) (width - around.getLeftAndRight()) / ratio) + around.getTopAndBottom();
                }
            }
            else
            {
                height = (int) std::floor ((double) innerWidth / ratio) + around.getTopAndBottom();
                if (height < minimumHeight)
                {
                    height = minimumHeight;
                    width = juce::roundToInt ((double) (height - around.getTopAndBottom()) * ratio) + around.getLeftAndRight();
                }
            }
        }
    }

    // What still does not fit keeps its top and left edges (title bar, menus) on the area.
    const int x = width > area.getWidth() ? area.getX() : juce::jlimit (area.getX(), area.getRight() - width, frame.getX());
    // The test also keeps jlimit's lower limit from passing its upper one. In an area from 0 to
    // 1080, a window 300 high at 900 moves up to 780.
    const int y = height > area.getHeight() ? area.getY() : juce::jlimit (area.getY(), area.getBottom() - height, frame.getY());
    return { x, y, width, height };
}

// Each call asks the X server anew, so a panel that has moved or changed is taken into account.
juce::Rectangle<int> WindowPlacement::workAreaOf (const juce::Displays::Display& display)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (! readAnnouncedWorkArea (x, y, width, height))
        return display.userArea;
    const auto announced = juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Rectangle<int> (x, y, width, height));
    // The announced rectangle can span several displays, so only its part on this display counts.
    // An announced 3840 x 1053 at (0, 27) leaves 1920 x 1053 of a 1920 x 1080 display at the
    // origin. If they share nothing, the display's own area is used.
    const auto room = display.userArea.getIntersection (announced);
    return room.isEmpty() ? display.userArea : room;
}

// Sets known only when the border is the window's own, or when it has no title bar and so needs
// none. A border borrowed from another window is returned with known false, as an estimate.
juce::BorderSize<int> WindowPlacement::frameOf (const juce::Component& window, bool& known)
{
    known = false;
    if (auto* peer = window.getPeer())
    {
        if (const auto frame = peer->getFrameSizeIfPresent())
        {
            known = true;
            return *frame;
        }
    }
    if (! hasTitleBar (window))
    {
        known = true;
        return {};
    }

    // The window manager frames the program's titled windows alike.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* other = desktop.getComponent (i);
        auto* peer = other != &window && other != nullptr ? other->getPeer() : nullptr;
        if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
            continue;
        // A frame of zero size says nothing about how titled windows are framed, so the search
        // goes on.
        if (const auto frame = peer->getFrameSizeIfPresent(); frame && (frame->getTopAndBottom() > 0 || frame->getLeftAndRight() > 0))
            return *frame;
    }
    return {};
}

WindowSizeRules WindowPlacement::rulesOf (juce::Component& window, juce::BorderSize<int> frame)
{
    WindowSizeRules rules;
    auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window);
    if (resizable == nullptr || ! resizable->isResizable())
        return rules;
    rules.resizable = true;

    auto* constrainer = resizable->getConstrainer();
    if (constrainer == nullptr)
        return rules;
    // JUCE applies a constrainer to the window with its frame; a content constrainer takes the
    // frame and the window's own border (its menu bar) away first.
    juce::BorderSize<int> around;
    if (dynamic_cast<WindowContentBoundsConstrainer*> (constrainer) != nullptr)
        around = sum (frame, resizable->getContentComponentBorder());
    // With a content minimum of 400 x 300, a 30 pixel title bar and a 24 pixel menu bar, the whole
    // window's minimum is 400 x 354.
    rules.minimumSize = { constrainer->getMinimumWidth() + around.getLeftAndRight(),
                          constrainer->getMinimumHeight() + around.getTopAndBottom() };
    rules.aspectRatio = constrainer->getFixedAspectRatio();
    rules.ratioBorder = around;
    return rules;
}

void WindowPlacement::keepInsideWorkArea (juce::Component& window)
{
    // A child component's bounds are relative to its parent, not to the screen, so they cannot be
    // compared with work areas.
    if (window.getParentComponent() != nullptr)
        return;
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
        if (resizable->isFullScreen() || resizable->isMinimised())
            return;

    bool known = false;
    const auto border = frameOf (window, known);
    const auto bounds = window.getBounds();
    // A window asked to go somewhere before its frame is known has its frame put there.
    const auto frame = known ? border.addedTo (bounds)
                             : bounds.withSize (bounds.getWidth() + border.getLeftAndRight(), bounds.getHeight() + border.getTopAndBottom());
    const auto fitted = fit (frame, DesktopService::get().getWorkAreas(), rulesOf (window, border));
    if (fitted == frame)
        return;
    // Reverses the step that added the border, in the same way: a known frame shifts the position
    // as well, while an estimated one changes only the size.
    window.setBounds (known ? border.subtractedFrom (fitted)
                            : fitted.withSize (fitted.getWidth() - border.getLeftAndRight(), fitted.getHeight() - border.getTopAndBottom()));
}

//==============================================================================
namespace
{
/** How long a window's frame is looked for: a busy window manager may frame it seconds after it
    shows, and without one it never comes. */
constexpr int frameCheckMilliseconds = 50;
// At 50 ms apart, 200 checks give up after about ten seconds.
constexpr int frameChecks = 200;
} // namespace

WorkAreaKeeper::WorkAreaKeeper (juce::Component& window) : window_ (&window) {}

WorkAreaKeeper::~WorkAreaKeeper()
{
    stopTimer();
}

// Places the window now, with an estimated frame if need be, and starts the timer only if the real
// one is still missing. A repeated call starts the count afresh.
void WorkAreaKeeper::keepInside()
{
    stopTimer();
    checks_ = 0;
    if (window_ == nullptr)
        return;
    WindowPlacement::keepInsideWorkArea (*window_);
    bool known = false;
    WindowPlacement::frameOf (*window_, known);
    if (! known)
        startTimer (frameCheckMilliseconds);
}

void WorkAreaKeeper::timerCallback()
{
    bool known = false;
    if (window_ != nullptr)
        WindowPlacement::frameOf (*window_, known);
    // Waits for the next tick only while the window exists, its frame is unknown and checks
    // remain. If the frame never comes, the first placement stands.
    if (window_ != nullptr && ! known && ++checks_ < frameChecks)
        return;
    stopTimer();
    if (window_ != nullptr && known)
        WindowPlacement::keepInsideWorkArea (*window_);
}
} // namespace gui
