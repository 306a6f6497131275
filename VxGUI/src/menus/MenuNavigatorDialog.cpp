/*
 * Shows a menu and reports the choice later through callbacks. On a desktop host the work goes to
 * an ordinary pop-up menu; on other hosts a navigator browses a copy of the menu inside a modal
 * dialog. A non-zero result goes to onResult and zero to onDismiss, and neither is called once the
 * opener's watch says it may no longer be answered.
 */
#include <VxGUI/UITheme.h>

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/dialogs/MenuOpenerWatch.h>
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
        // The pop-up has no use for the title or the root name.
        DialogHelper::showMenu (menu, targetArea, std::move (onResult), std::move (onDismiss), parent);
        return;
    }

    // The navigator browses a copy that lives as long as the dialog: the caller's menu may go
    // with its owner while the dialog is still being taken down.
    auto shown = std::make_shared<juce::PopupMenu> (menu);
    auto navigator = std::make_unique<MenuNavigator> (*shown);
    // Has to precede the dialog: it creates the list and sets the size that
    // showMenuNavigatorDialog then trims.
    navigator->initialize (rootName);
    // Holding shown in the result callback is what keeps the copied menu alive while the dialog
    // exists.
    showMenuNavigatorDialog (std::move (navigator), title,
                             [shown, onResult = std::move (onResult)] (int id)
                             {
                                 if (onResult)
                                     onResult (id);
                             },
                             std::move (onDismiss), parent);
}

void UITheme::showMenuNavigatorDialog (std::unique_ptr<MenuNavigator> navigator, const juce::String& title,
                                       std::function<void (int)> onResult, std::function<void()> onDismiss,
                                       juce::Component* parent)
{
    // Without a navigator nothing is shown and neither callback runs.
    if (navigator == nullptr)
        return;

    const auto area = DefaultDesktopService::getMainDisplayArea();
    // Only ever shrinks: 500 by 600 on a display area of 1024 by 576 becomes 500 by 576.
    navigator->setSize (std::min (navigator->getWidth(), area.getWidth()), std::min (navigator->getHeight(), area.getHeight()));

    auto* outermost = parent != nullptr ? parent->getTopLevelComponent() : nullptr;
    // Shared because the callback needs it after this function has returned, while the window is
    // still to be set below.
    auto opener = std::make_shared<MenuOpenerWatch> (parent);
    // Noted before the dialog opens, so that the window it adds can be told from one that was
    // modal already.
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    DialogHelper::showModalDialogAsync (title, std::unique_ptr<juce::Component> (std::move (navigator)),
                                        [opener, onResult = std::move (onResult), onDismiss = std::move (onDismiss)] (int result)
                                        {
                                            // As for popup menus: nothing reaches an opener that went.
                                            if (! opener->mayAnswer())
                                                return;
                                            // Zero means closed without a choice, which is why no
                                            // menu item may have the id 0.
                                            if (result != 0)
                                            {
                                                if (onResult)
                                                    onResult (result);
                                            }
                                            else if (onDismiss)
                                                onDismiss();
                                        },
                                        outermost);
    // Possible only now, as the dialog's window did not exist before the call above.
    opener->setMenuWindow (MenuOpenerWatch::modalShownSince (modalBefore));
}
} // namespace gui
