#pragma once

#include <VxCommon/Timer.h>

namespace gui
{
class MultiStateKnob;
}

namespace remote
{
class DravonSession;
}

namespace vx
{
/** Turns the "compare-snap" knob of an Orvel preset panel into a momentary button: moved into
    state 1 (click or wheel), the unit receives the compare/save command once; then the knob
    blinks 0, 1, 0, 1, 0 on a 200 ms timer, ignoring the mouse until the blink is over, so that
    no second command can be sent meanwhile. The blink neither notifies nor sends.

    Owned by the view that owns the knob and destroyed before it; destruction stops the timer.
    The knob callback it installs stays on the knob. Message thread only. */
class SaveCompareButtonManager
{
public:
    static constexpr int blinkPeriodMs = 200;
    static constexpr int blinkTicks = 5;
    static constexpr int sendTimeoutMs = 500;

    /** Replaces whatever state-change callback the knob had. */
    SaveCompareButtonManager (remote::DravonSession& session, gui::MultiStateKnob& knob);
    ~SaveCompareButtonManager();

    SaveCompareButtonManager (const SaveCompareButtonManager&) = delete;
    SaveCompareButtonManager& operator= (const SaveCompareButtonManager&) = delete;

    /** Ticks since the last command; 0 when idle. */
    int getBlinkCount() const noexcept { return blinkCount_; }
    bool isBlinking() const { return blinkingTimer_.isTimerRunning(); }

private:
    void knobChanged();
    void tick();

    remote::DravonSession& session_;
    gui::MultiStateKnob& knob_;
    common::Timer blinkingTimer_;
    int blinkCount_ = 0;
};
} // namespace vx
