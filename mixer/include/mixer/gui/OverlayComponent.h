#pragma once

#include <mixer/gui/IlluminatedButton.h>

#include <functional>

/** The dark layer that fades in over the mixer while a page (the preset pages) is shown,
    with a back button. While it is active the covered component is frozen into a cached
    picture and the meters are paused, so the window behind costs almost nothing.

    The owner sets onBackClicked and onFadeFinished before using it; it reveals its page
    when a fade-in has finished and takes it down when a fade-out has. */
class OverlayComponent : public juce::Component, public ModifierKeyButton::Listener, private juce::Timer
{
public:
    static constexpr int fadeStepMilliseconds = 25;

    /** `covered`: the component under the overlay whose picture it shows (not owned). It may
        hold the overlay (a layer over its whole content): the picture then leaves out the
        child that holds the overlay and is taken once, when the overlay fades in. */
    explicit OverlayComponent (juce::Component* covered);
    /** Resumes the meters it paused, when it goes before its fade-out ended. */
    ~OverlayComponent() override;

    /** Fades in (true) or out (false); fading in pauses the meters and caches the covered
        component. Restarts the fade steps even when the state does not change. */
    void setActive (bool shouldBeActive);

    bool isActive() const noexcept { return active; }
    double getFadePosition() const noexcept { return fadePosition; }
    bool isFading() const noexcept { return isTimerRunning(); }
    IlluminatedButton& getBackButton() noexcept { return backButton; }

    std::function<void()> onBackClicked;
    std::function<void (bool active)> onFadeFinished;

    void buttonClicked (juce::Button*, const juce::ModifierKeys&) override;
    void resized() override {}
    void paint (juce::Graphics&) override;

    /** One fade step (25 ms). */
    void timerCallback() override;

private:
    /** Takes the picture of a covered component that holds the overlay. */
    void freezeAncestor();

    IlluminatedButton backButton;
    const juce::Colour overlayColour { 0xe9000000 };
    juce::ColourGradient fadeGradient;
    juce::Component::SafePointer<juce::Component> coveredComponent;
    /** The picture of a covered component that holds the overlay, while active. */
    juce::Image frozenAncestor;
    double fadePosition = 0.0;
    bool active = false;
    /** This overlay paused the meters and has not resumed them yet. */
    bool metersPaused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayComponent)
};
