#include <VxGUI/UITheme.h>

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/menus/MenuNavigator.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace gui
{
void UITheme::showPopupMenuAsync (juce::PopupMenu& menu, const juce::Rectangle<int>& targetArea, const juce::String& title,
                                  const juce::String& rootName, std::function<void (int)> onResult,
                                  std::function<void()> onDismiss, juce::Component* parent)
{
    if (common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost)
    {
        DialogHelper::showMenu (menu, targetArea, std::move (onResult), std::move (onDismiss), parent);
        return;
    }

    auto navigator = std::make_unique<MenuNavigator> (menu);
    navigator->initialize (rootName);
    showMenuNavigatorDialog (std::move (navigator), title, std::move (onResult), std::move (onDismiss), parent);
}

void UITheme::showMenuNavigatorDialog (std::unique_ptr<MenuNavigator> navigator, const juce::String& title,
                                       std::function<void (int)> onResult, std::function<void()> onDismiss,
                                       juce::Component* parent)
{
    if (navigator == nullptr)
        return;

    const auto area = DefaultDesktopService::getMainDisplayArea();
    navigator->setSize (std::min (navigator->getWidth(), area.getWidth()), std::min (navigator->getHeight(), area.getHeight()));

    auto* outermost = parent != nullptr ? parent->getTopLevelComponent() : nullptr;
    DialogHelper::showModalDialogAsync (title, std::unique_ptr<juce::Component> (std::move (navigator)),
                                        [onResult = std::move (onResult), onDismiss = std::move (onDismiss)] (int result)
                                        {
                                            if (result != 0)
                                            {
                                                if (onResult)
                                                    onResult (result);
                                            }
                                            else if (onDismiss)
                                                onDismiss();
                                        },
                                        outermost);
}
} // namespace gui
