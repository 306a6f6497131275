#include <VxGUI/dialogs/MenuOpenerWatch.h>

namespace gui
{
MenuOpenerWatch::MenuOpenerWatch (juce::Component* opener)
    : opener_ (opener),
      window_ (opener != nullptr ? opener->getTopLevelComponent() : nullptr),
      followsOpener_ (opener != nullptr)
{
    if (opener_ != nullptr)
        opener_->addComponentListener (this);
    if (window_ != nullptr && window_ != opener_)
        window_->addComponentListener (this);
}

MenuOpenerWatch::~MenuOpenerWatch()
{
    if (opener_ != nullptr)
        opener_->removeComponentListener (this);
    if (window_ != nullptr)
        window_->removeComponentListener (this);
}

juce::Component* MenuOpenerWatch::modalShownSince (juce::Component* before) noexcept
{
    auto* top = juce::Component::getCurrentlyModalComponent();
    return top != before ? top : nullptr;
}

void MenuOpenerWatch::componentVisibilityChanged (juce::Component& component)
{
    if (! component.isVisible())
        dismissMenu();
}

void MenuOpenerWatch::dismissMenu()
{
    // Ending a modal state tells the components under the mouse at once; inside the deletion
    // of the opener's window some of them are half gone, so the menu goes a message later.
    juce::MessageManager::callAsync ([menu = menuWindow_]
    {
        if (menu == nullptr || ! menu->isCurrentlyModal (false))
            return;
        menu->exitModalState (0);
        if (menu != nullptr)
            menu->setVisible (false);
    });
}
} // namespace gui
