/*
 * Answers where windows may be placed: the area of the main display, of a component's display, or
 * of every display, each worked out by WindowPlacement::workAreaOf. Callers reach the answers
 * through DesktopService::get(), which prefers a registered service to a built-in default. A
 * lookup that finds no display of its own falls back to the main one, and with no display at all
 * the result is an empty rectangle.
 */
#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/WindowPlacement.h>

#include <VxCommon/ServiceLocator.h>

namespace gui
{
const DesktopService& DesktopService::get()
{
    if (auto* service = common::ServiceLocator::instance().getServiceInstance<DesktopService> (serviceKey))
        return *service;
    // Dialogs must still find a place before the application has registered its services.
    static const DefaultDesktopService fallback;
    return fallback;
}

juce::Rectangle<int> DefaultDesktopService::getMainDisplayArea()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        return WindowPlacement::workAreaOf (*main);
    if (! displays.displays.isEmpty())
        return WindowPlacement::workAreaOf (displays.displays.getReference (0));
    return {};
}

juce::Rectangle<int> DefaultDesktopService::getDisplayArea() const
{
    return getDisplayArea (nullptr);
}

// Without a component, the first one on the desktop stands in for it; with none there either, the
// main display is used.
juce::Rectangle<int> DefaultDesktopService::getDisplayArea (const juce::Component* component) const
{
    if (component == nullptr && juce::Desktop::getInstance().getNumComponents() > 0)
        component = juce::Desktop::getInstance().getComponent (0);
    if (component == nullptr)
        return getMainDisplayArea();

    // As Component::getParentMonitorArea, without its reliance on a display being found.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component->getScreenBounds()))
        return WindowPlacement::workAreaOf (*display);
    return getMainDisplayArea();
}

juce::Array<juce::Rectangle<int>> DefaultDesktopService::getWorkAreas() const
{
    juce::Array<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();
    if (main != nullptr)
        areas.add (WindowPlacement::workAreaOf (*main));
    // The main display is already in the list, so it is skipped by its address; its place at the
    // front matters because areaFor gives ties to the earlier area.
    for (const auto& display : displays.displays)
        if (&display != main)
            areas.add (WindowPlacement::workAreaOf (display));
    return areas;
}

bool DefaultDesktopService::isPortraitMode (juce::Rectangle<int> area) const
{
    return area.getWidth() < area.getHeight();
}

juce::Rectangle<int> DefaultDesktopService::getSafeArea() const
{
    return getMainDisplayArea();
}
} // namespace gui
