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

int unionOfUserAreasWidth()
{
    return juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds().getWidth();
}

void placeAtSavedPosition (juce::Component& window, juce::Point<int> position)
{
    if (const auto* display = displayFor (position))
    {
        const auto ua = display->userArea;
        if (ua.getX() < position.x && position.x < ua.getRight() - positionMargin && ua.getY() < position.y
            && position.y < ua.getBottom() - positionMargin)
        {
            window.setTopLeftPosition (position);
            return;
        }
    }
    window.centreWithSize (window.getWidth(), window.getHeight());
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
