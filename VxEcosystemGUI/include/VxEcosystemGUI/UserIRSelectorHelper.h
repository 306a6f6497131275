#pragma once

#include <VxEcosystemGUI/UserIRHandler.h>
#include <VxEcosystemGUI/UserIRMenuBuilder.h>

#include <VxGUI/GestureRecognizer.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace ecosystemgui
{
/** Makes any component a user-IR selector: a tap or click opens the IR menu, the mouse wheel
    steps to the next IR (wheel up) or the previous one (wheel down), and on tablets and phones
    a horizontal swipe steps too (to the left: next). While canActivate is set and answers
    false nothing of this acts. */
class UserIRSelectorHelper : public juce::MouseListener
{
public:
    UserIRSelectorHelper (UserIRHandler& handler, juce::Component& component, std::unique_ptr<UserIRMenuBuilder> builder,
                          std::function<bool()> canActivate);
    ~UserIRSelectorHelper() override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    bool mayAct() const { return ! canActivate_ || canActivate_(); }
    void tapped();
    void swiped (const juce::MouseEvent& e);

    UserIRHandler& handler_;
    gui::TapAndClickGestureRecognizer tap_;
    gui::HorizontalSwipeGestureRecognizer swipe_;
    std::unique_ptr<UserIRMenuBuilder> builder_;
    juce::Component& component_;
    std::function<bool()> canActivate_;
};
} // namespace ecosystemgui
