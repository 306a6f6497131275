#pragma once

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <functional>
#include <limits>
#include <vector>

namespace gui
{
class GenericKnob;

/** One picture out of a list, chosen by an integer parameter: value v shows entry v. A value
    the list has no entry for (values come from the unit) shows no picture. */
class IntParameterImage : public BackgroundImage, public common::Observer<model::ParameterValueChangedEvent>
{
public:
    /** Shows the picture of the current value, taking its size. The names are resolved against
        the resource folder (the names alone without one). */
    IntParameterImage (model::NumericalParameter<int>& parameter, juce::StringRef folder, std::vector<juce::String> names);

    /** Shows the picture of the current value. */
    void valueChanged (bool resizeToImage);

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

    /** The value whose picture is shown; -1 when none is. */
    int getShownIndex() const noexcept { return indexShown_; }

private:
    bool isIndex (int value) const noexcept { return value >= 0 && (size_t) value < names_.size(); }

    model::NumericalParameter<int>& parameter_;
    int indexShown_ = -1;
    juce::String basePath_;
    std::vector<juce::String> names_;
};

/** A picture shown only while comparison (current value, threshold) holds, whoever asks to
    show it. */
class ThresholdedImage : public BackgroundImage
{
public:
    using Comparison = std::function<bool (int, int)>;

    ThresholdedImage (int threshold, juce::StringRef imagePath, Comparison comparison = std::greater_equal<int>());

    /** Shows the picture exactly when the condition holds. */
    void updateVisibility();

    /** true shows the picture only while the condition holds; false hides it. */
    void setVisible (bool shouldBeVisible) override;

    int getCurrentValue() const noexcept { return currentValue_; }

protected:
    void setCurrentValue (int value) noexcept { currentValue_ = value; }

private:
    int currentValue_ = std::numeric_limits<int>::min();
    int threshold_;
    Comparison comparison_;
};

/** A thresholded picture following an integer parameter (a lit tube, a level lamp). */
class IntParameterThresholdedImage : public ThresholdedImage, public common::Observer<model::ParameterValueChangedEvent>
{
public:
    IntParameterThresholdedImage (model::NumericalParameter<int>& parameter, int threshold, juce::StringRef imagePath);
    IntParameterThresholdedImage (model::NumericalParameter<int>& parameter, int threshold, juce::StringRef imagePath,
                                  Comparison comparison);

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

private:
    void follow();

    model::NumericalParameter<int>& parameter_;
};

namespace detail
{
/** Holds the gauge's own parameter so that it outlives the knob drawing it, which the
    composite deletes after its subclass's members. */
struct SoftenedParameterHolder
{
    model::IntParameter softened_;
};
} // namespace detail

/** A knob-drawn gauge (a meter with peak hold) that jumps up at once to a higher value of its
    source and falls back at 200 units per second down to the source's minimum. The knob draws
    a parameter of the gauge's own, never written back to the source.

    The decay follows a monotonic clock (milliseconds), injectable for tests; a clock that
    seems to run backwards counts as no time passing. */
class SoftenedIntParameterGauge : private detail::SoftenedParameterHolder,
                                  public CompositeComponent,
                                  public common::Observer<model::ParameterValueChangedEvent>
{
public:
    using Clock = std::function<double()>;

    static constexpr int tickMilliseconds = 12;
    static constexpr float fallPerMillisecond = 0.2f;

    SoftenedIntParameterGauge (model::NumericalParameter<int>& source, juce::String imagePath);
    SoftenedIntParameterGauge (model::NumericalParameter<int>& source, juce::String imagePath, Clock clock);
    ~SoftenedIntParameterGauge() override;

    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override;

    /** Lets the decay catch up with the clock and shows the result (the timer's work). A
        gauge that shows its floor stops ticking until a value comes or its knob is turned. */
    void tick();
    bool isTicking() const noexcept { return timer_.isTimerRunning(); }

    double getSoftenedValue() const noexcept { return softenedValue_; }
    model::NumericalParameter<int>& getSoftenedParameter() noexcept { return softened_; }
    GenericKnob& getKnob() const noexcept { return *knob_; }

    /** Juce's high-resolution millisecond counter, which never runs backwards. */
    static double monotonicMilliseconds();

private:
    model::NumericalParameter<int>& source_;
    GenericKnob* knob_ = nullptr;
    double softenedValue_;
    int floor_;
    double lastUpdate_;
    Clock clock_;
    common::Timer timer_;
};
} // namespace gui
