#include <VxGUI/desktop/DesktopService.h>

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
        return main->userArea;
    if (! displays.displays.isEmpty())
        return displays.displays.getReference (0).userArea;
    return {};
}

juce::Rectangle<int> DefaultDesktopService::getDisplayArea() const
{
    return getDisplayArea (nullptr);
}

juce::Rectangle<int> DefaultDesktopService::getDisplayArea (const juce::Component* component) const
{
    if (component == nullptr && juce::Desktop::getInstance().getNumComponents() > 0)
        component = juce::Desktop::getInstance().getComponent (0);
    if (component == nullptr)
        return getMainDisplayArea();

    // As Component::getParentMonitorArea, without its reliance on a display being found.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component->getScreenBounds()))
        return display->userArea;
    return getMainDisplayArea();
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
