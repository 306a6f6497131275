/*
 * Works out where a top-level window may stand and puts it there, counting in the borders the
 * window manager draws. restoreWindow limits the saved width, sets the size and hands over to
 * placeAtSavedPosition, which takes the saved place or centres the window; keepOnDisplay then
 * pulls the result into the room of a display. The size has to be set before the place, since
 * centring and the final pull both use the window's current size. Saved positions belong to the
 * frame, while JUCE's bounds belong to the client area inside it.
 */
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/DesktopWorkArea.h>
#include <mixer/windows/WindowPlacement.h>

namespace windowplacement
{
// A display holding the point wins; failing that, the one whose centre is closest, so a point off
// every screen still finds a display. Null comes back only when there are no displays at all. The
// pointer leads into JUCE's own list, so don't keep it across a change of displays.
const juce::Displays::Display* displayFor (juce::Point<int> point)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    for (auto& d : displays)
        if (d.totalArea.contains (point))
            return &d;

    const juce::Displays::Display* nearest = nullptr;
    int best = 0;
    for (auto& d : displays)
    {
        const auto distance = (int) d.totalArea.getCentre().getDistanceFrom (point);
        // Distances are cut to whole units and a tie goes to the later display: 500.7 and 500.2
        // both count as 500.
        if (nearest == nullptr || distance <= best)
        {
            nearest = &d;
            best = distance;
        }
    }
    return nearest;
}

namespace
{
/** The frame's borders of a window on the desktop, in the component's units; none while
    unknown. */
juce::BorderSize<int> knownFrame (const juce::Component& window)
{
    // getPeer() also answers for a child component, with the peer of the window around it; the
    // parent test keeps those borders from being taken for the child's own.
    auto* peer = window.getPeer();
    if (peer == nullptr || window.getParentComponent() != nullptr)
        return {};
    const auto frame = peer->getFrameSizeIfPresent();
    if (! frame)
        return {};
    // Dividing by the global scale gives the component's units, cut to whole ones: a title bar of
    // 30 at scale 1.5 counts as 20.
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    return { (int) ((float) frame->getTop() / scale), (int) ((float) frame->getLeft() / scale),
             (int) ((float) frame->getBottom() / scale), (int) ((float) frame->getRight() / scale) };
}
} // namespace

// Undoes placeFrameAt as long as the frame is the same both times: with borders of 4 at the left
// and 28 above, a client at (104, 128) gives (100, 100).
juce::Point<int> framePosition (const juce::Component& window)
{
    const auto frame = knownFrame (window);
    return window.getScreenPosition() - juce::Point<int> (frame.getLeft(), frame.getTop());
}

void placeFrameAt (juce::Component& window, juce::Point<int> position)
{
    // With the frame unknown, the window manager puts the frame where the window is asked to go.
    const auto frame = knownFrame (window);
    window.setTopLeftPosition (position + juce::Point<int> (frame.getLeft(), frame.getTop()));
}

int unionOfUserAreasWidth()
{
    return juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds().getWidth();
}

namespace
{
/** The room a display leaves to windows. JUCE takes a display's whole area on X, its panels
    counted in: the work area the window manager announces is laid over it. */
juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (! lyrel::readDesktopWorkArea (x, y, width, height))
        return display.userArea;
    // The work area comes in physical pixels and the user area in logical units, so it is
    // converted before the two are intersected. An empty overlap would leave no room at all, so
    // the user area is used instead.
    const auto announced = juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Rectangle<int> (x, y, width, height));
    const auto room = display.userArea.getIntersection (announced);
    return room.isEmpty() ? display.userArea : room;
}
} // namespace

juce::Point<int> positionInside (juce::Rectangle<int> client, juce::BorderSize<int> frame, juce::Rectangle<int> area)
{
    // Read as the client's place, the request must leave room for the borders above and left;
    // read as the frame's place, for the whole frame below and right. The top and left win.
    const auto along = [] (int asked, int before, int frameSize, int start, int end) {
        // The lower limit is applied last, so it wins when the frame is too large. For an area
        // from 0 to 1000 with borders of 4, a client 300 wide asked to 900 lands at 692; one 1200
        // wide lands at 4, its left border still in view.
        return juce::jmax (start + before, juce::jmin (asked, end - frameSize));
    };
    return { along (client.getX(), frame.getLeft(), client.getWidth() + frame.getLeftAndRight(), area.getX(), area.getRight()),
             along (client.getY(), frame.getTop(), client.getHeight() + frame.getTopAndBottom(), area.getY(), area.getBottom()) };
}

void keepOnDisplay (juce::Component& window)
{
    if (window.getParentComponent() != nullptr)
        return;
    const auto frame = knownFrame (window);
    const auto bounds = window.getBounds();
    const auto* display = displayFor (frame.addedTo (bounds).getPosition());
    if (display == nullptr)
        return;
    const auto position = positionInside (bounds, frame, workAreaOf (*display));
    if (position != bounds.getPosition())
        window.setTopLeftPosition (position);
}

void placeAtSavedPosition (juce::Component& window, juce::Point<int> position)
{
    bool placed = false;
    if (const auto* display = displayFor (position))
    {
        // displayFor may return a display that does not hold the point, so the place is checked
        // again. All four limits are exclusive: in a user area starting at 0, x = 0 leads to
        // centring and x = 1 is taken.
        const auto ua = display->userArea;
        if (ua.getX() < position.x && position.x < ua.getRight() - positionMargin && ua.getY() < position.y
            && position.y < ua.getBottom() - positionMargin)
        {
            placeFrameAt (window, position);
            placed = true;
        }
    }
    if (! placed)
        window.centreWithSize (window.getWidth(), window.getHeight());
    keepOnDisplay (window);
}

juce::Component& sizedComponent (ConsoleWindow* window, juce::Component& content)
{
    if (window != nullptr)
        return *window;
    return content;
}

int windowHeight (const ConsoleWindow* window, int fixedHeight)
{
    const auto* menuBar = window != nullptr ? window->getMenuBarComponent() : nullptr;
    return fixedHeight + (menuBar != nullptr ? menuBar->getHeight() : 0);
}

void setSizedBounds (ConsoleWindow* window, juce::Component& content, juce::Rectangle<int> bounds, bool animate)
{
    if (window == nullptr)
    {
        content.setBounds (bounds);
        return;
    }
    auto& animator = window->getAnimator();
    // A running animation would go on moving the window away from the bounds set here. Passing
    // false leaves it where it is, with no jump to the old target.
    animator.cancelAllAnimations (false);
    if (animate)
        animator.animateComponent (window, bounds, 1.0f, ConsoleWindow::animationMs, false, 0.0, 0.0);
    else
        window->setBounds (bounds);
}

void restoreWindow (ConsoleWindow* window, juce::Component& content, const WindowContent::Settings& s,
                    int minimumWidth, int maximumWidth, int fixedHeight)
{
    // jlimit needs its limits in order. If the maximum falls below the minimum, the minimum serves
    // as both: 800 and 640 with a saved 1000 give 800.
    const auto width = juce::jlimit (minimumWidth, juce::jmax (minimumWidth, maximumWidth), s.windowWidth);
    auto& sized = sizedComponent (window, content);
    setSizedBounds (window, content, { sized.getX(), sized.getY(), width, windowHeight (window, fixedHeight) }, false);
    placeAtSavedPosition (sized, { s.windowX, s.windowY });
}
} // namespace windowplacement
