#include <VxEcosystemGUI/UserIRSelectorHelper.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace ecosystemgui
{
UserIRSelectorHelper::UserIRSelectorHelper (UserIRHandler& handler, juce::Component& component,
                                            std::unique_ptr<UserIRMenuBuilder> builder, std::function<bool()> canActivate)
    : handler_ (handler),
      tap_ (&component, [this] (const juce::MouseEvent&) { tapped(); }),
      swipe_ (&component, [this] (const juce::MouseEvent& e) { swiped (e); }),
      builder_ (std::move (builder)),
      component_ (component),
      canActivate_ (std::move (canActivate))
{
    // On the desktop the wheel does the stepping; a drag there must not change the IR.
    if (common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost)
        swipe_.setEnabled (false);

    component_.addMouseListener (this, true);
}

UserIRSelectorHelper::~UserIRSelectorHelper()
{
    component_.removeMouseListener (this);
}

void UserIRSelectorHelper::tapped()
{
    if (! mayAct() || builder_ == nullptr)
        return;
    if (auto menu = builder_->createMenu())
    {
        menu->show (component_, true);
        menu.release(); // it deletes itself when it closes
    }
}

void UserIRSelectorHelper::swiped (const juce::MouseEvent& e)
{
    // A muted channel cannot change its IR, whichever gesture asks.
    if (! mayAct())
        return;
    if (e.getDistanceFromDragStartX() <= 0)
        handler_.toNext();
    else
        handler_.toPrevious();
}

void UserIRSelectorHelper::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! mayAct())
        return;
    if (wheel.deltaY >= 0.0f)
        handler_.toNext();
    else
        handler_.toPrevious();
}
} // namespace ecosystemgui
