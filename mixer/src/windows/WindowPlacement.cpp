#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/WindowPlacement.h>

namespace windowplacement
{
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
    auto* peer = window.getPeer();
    if (peer == nullptr || window.getParentComponent() != nullptr)
        return {};
    const auto frame = peer->getFrameSizeIfPresent();
    if (! frame)
        return {};
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    return { (int) ((float) frame->getTop() / scale), (int) ((float) frame->getLeft() / scale),
             (int) ((float) frame->getBottom() / scale), (int) ((float) frame->getRight() / scale) };
}
} // namespace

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

juce::Rectangle<int> keepInside (juce::Rectangle<int> frame, juce::Rectangle<int> userArea)
{
    // The right and lower edges first, then the left and top ones, which win when the frame
    // is too large: the title bar and the menus stay reachable.
    const auto x = juce::jmax (userArea.getX(), juce::jmin (frame.getX(), userArea.getRight() - frame.getWidth()));
    const auto y = juce::jmax (userArea.getY(), juce::jmin (frame.getY(), userArea.getBottom() - frame.getHeight()));
    return frame.withPosition (x, y);
}

void keepOnDisplay (juce::Component& window)
{
    if (window.getParentComponent() != nullptr)
        return;
    const auto frame = knownFrame (window).addedTo (window.getBounds());
    const auto* display = displayFor (frame.getPosition());
    if (display == nullptr)
        return;
    const auto kept = keepInside (frame, display->userArea);
    if (kept != frame)
        placeFrameAt (window, kept.getPosition());
}

void placeAtSavedPosition (juce::Component& window, juce::Point<int> position)
{
    bool placed = false;
    if (const auto* display = displayFor (position))
    {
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
    animator.cancelAllAnimations (false);
    if (animate)
        animator.animateComponent (window, bounds, 1.0f, ConsoleWindow::animationMs, false, 0.0, 0.0);
    else
        window->setBounds (bounds);
}

void restoreWindow (ConsoleWindow* window, juce::Component& content, const WindowContent::Settings& s,
                    int minimumWidth, int maximumWidth, int fixedHeight)
{
    const auto width = juce::jlimit (minimumWidth, juce::jmax (minimumWidth, maximumWidth), s.windowWidth);
    auto& sized = sizedComponent (window, content);
    setSizedBounds (window, content, { sized.getX(), sized.getY(), width, windowHeight (window, fixedHeight) }, false);
    placeAtSavedPosition (sized, { s.windowX, s.windowY });
}
} // namespace windowplacement
