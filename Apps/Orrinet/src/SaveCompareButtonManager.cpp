#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxOrrinet/DravonSession.h>

#include <VxDravonHardware/CompareSaveCommand.h>

#include <VxGUI/MultiStateKnob.h>

namespace vx
{
SaveCompareButtonManager::SaveCompareButtonManager (remote::DravonSession& session, gui::MultiStateKnob& knob)
    : session_ (session), knob_ (knob), blinkingTimer_ ([this] { tick(); })
{
    knob_.onStateChange = [this] (const gui::MultiStateKnob&) { knobChanged(); };
}

SaveCompareButtonManager::~SaveCompareButtonManager()
{
    blinkingTimer_.stopTimer();
}

void SaveCompareButtonManager::knobChanged()
{
    if (knob_.getState() != 1)
        return;

    // Until the blink is over the user cannot reach the knob: one command per press.
    knob_.setInterceptsMouseClicks (false, false);

    // The outcome is the unit layer's business: a failed send still blinks, as the front panel does.
    if (auto* unit = session_.getDravon())
    {
        dravon::protocol::orvel::CompareSaveCommand command;
        unit->send (&command, sendTimeoutMs);
    }

    blinkingTimer_.startTimer (blinkPeriodMs);
}

void SaveCompareButtonManager::tick()
{
    knob_.setState (blinkCount_ % 2, juce::dontSendNotification);
    ++blinkCount_;
    if (blinkCount_ >= blinkTicks)
    {
        knob_.setInterceptsMouseClicks (true, true);
        blinkingTimer_.stopTimer();
        blinkCount_ = 0;
    }
}
} // namespace vx
