/*
 * Shows integer parameters as pictures: one file per value, a picture visible only while a
 * comparison with a threshold holds, or a knob that rises at once and sinks back over time. The
 * classes observe their parameter and read its value afresh on each notification. The gauge also
 * keeps a parameter of its own for the knob to draw, and a timer lowers that one until it rests at
 * the source's minimum.
 */
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/GenericKnob.h>

#include <cmath>

namespace gui
{
IntParameterImage::IntParameterImage (model::NumericalParameter<int>& parameter, juce::StringRef folder,
                                      std::vector<juce::String> names)
    : BackgroundImage (common::URIInfo {}),
      parameter_ (parameter),
      basePath_ (juce::String (folder).isEmpty() ? juce::String() : juce::String (folder) + "/"),
      names_ (std::move (names))
{
    // The base class was given no address, so this call loads the first picture and is the only
    // one that sizes the component to it. Later pictures are stretched to the existing bounds.
    valueChanged (true);
    parameter_.registerObserver (this);
}

void IntParameterImage::valueChanged (bool resizeToImage)
{
    const auto value = parameter_.getValue();
    // The value is used as an index into names_. One outside the list clears the picture and
    // records -1, so the next valid value loads its file whatever was shown before.
    if (! isIndex (value))
    {
        setImage (juce::Image(), resizeToImage);
        indexShown_ = -1;
        return;
    }
    setImage (basePath_ + names_[(size_t) value], resizeToImage);
    indexShown_ = value;
}

common::observer::ObserveResult IntParameterImage::observe (const model::ParameterValueChangedEvent&)
{
    const auto value = parameter_.getValue();
    // Two values sharing a file name do not reload (and flicker).
    if (! isIndex (value) || ! isIndex (indexShown_) || names_[(size_t) value] != names_[(size_t) indexShown_])
        valueChanged (false);
    else
        indexShown_ = value;
    return {};
}

//==============================================================================
ThresholdedImage::ThresholdedImage (int threshold, juce::StringRef imagePath, Comparison comparison)
    : BackgroundImage (juce::String (imagePath)), threshold_ (threshold), comparison_ (std::move (comparison))
{
    updateVisibility();
}

void ThresholdedImage::updateVisibility()
{
    setVisible (comparison_ (currentValue_, threshold_));
}

void ThresholdedImage::setVisible (bool shouldBeVisible)
{
    // A request to show is granted only while the comparison holds: with threshold 5, value 3 and
    // "greater or equal", setVisible (true) leaves the picture hidden. A request to hide is not
    // remembered, so the next updateVisibility can show the picture again.
    BackgroundImage::setVisible (shouldBeVisible && comparison_ (currentValue_, threshold_));
}

//==============================================================================
IntParameterThresholdedImage::IntParameterThresholdedImage (model::NumericalParameter<int>& parameter, int threshold,
                                                            juce::StringRef imagePath)
    : IntParameterThresholdedImage (parameter, threshold, imagePath, std::greater_equal<int>())
{
}

IntParameterThresholdedImage::IntParameterThresholdedImage (model::NumericalParameter<int>& parameter, int threshold,
                                                            juce::StringRef imagePath, Comparison comparison)
    : ThresholdedImage (threshold, imagePath, std::move (comparison)), parameter_ (parameter)
{
    follow();
    parameter_.registerObserver (this);
}

void IntParameterThresholdedImage::follow()
{
    const auto value = parameter_.getValue();
    // Returning early is right even on the first call, because the base constructor has already
    // applied the comparison to the value it started with.
    if (value == getCurrentValue())
        return;
    setCurrentValue (value);
    updateVisibility();
}

common::observer::ObserveResult IntParameterThresholdedImage::observe (const model::ParameterValueChangedEvent&)
{
    follow();
    return {};
}

//==============================================================================
double SoftenedIntParameterGauge::monotonicMilliseconds()
{
    // This counter has fractions of a millisecond and does not jump when the system's time of day
    // is changed.
    return juce::Time::getMillisecondCounterHiRes();
}

SoftenedIntParameterGauge::SoftenedIntParameterGauge (model::NumericalParameter<int>& source, juce::String imagePath)
    : SoftenedIntParameterGauge (source, std::move (imagePath), &SoftenedIntParameterGauge::monotonicMilliseconds)
{
}

SoftenedIntParameterGauge::SoftenedIntParameterGauge (model::NumericalParameter<int>& source, juce::String imagePath, Clock clock)
    : source_ (source),
      softenedValue_ (source.getMin()),
      floor_ (source.getMin()),
      clock_ (clock ? std::move (clock) : Clock (&SoftenedIntParameterGauge::monotonicMilliseconds)),
      timer_ ([this] { tick(); })
{
    // The knob draws softened_ and not the source, so it needs the same range, step and skew to
    // stand where the source's value would.
    const auto& root = source.getRootParameter();
    softened_.setName (root.getName());
    softened_.setType (root.getType());
    softened_.setUnit (root.getUnit());
    auto& value = softened_.getValueObject();
    value.setStep (source.getStep());
    value.setSkewFactor (source.getSkewFactor());
    value.setPrecision (source.getPrecision());
    value.setMin (source.getMin());
    value.setMax (source.getMax());
    value.setDefault (source.getDefault());
    value.set (source.getValue());

    lastUpdate_ = clock_();
    knob_ = &addChild<GenericKnob> (static_cast<model::Parameter&> (softened_), imagePath, juce::String(),
                                    editors::defaultScreenRange);
    setBoundsToChildrenBounds();
    source_.registerObserver (this);
    // A turned knob moves the gauge's own value: the ticks put it back.
    softened_.registerObserver (this);
    timer_.startTimer (tickMilliseconds);
}

SoftenedIntParameterGauge::~SoftenedIntParameterGauge()
{
    // The timer's callback uses this object, so it must stop before the members go.
    timer_.stopTimer();
}

common::observer::ObserveResult SoftenedIntParameterGauge::observe (const model::ParameterValueChangedEvent& event)
{
    // Both parameters report here and are told apart by address. A tick's own write also arrives
    // here, but the timer is running then and nothing happens.
    if (&event.parameter == static_cast<model::Parameter*> (&softened_))
    {
        // The gauge's own value: the ticks draw it, or bring a turned knob back.
        if (! timer_.isTimerRunning())
            timer_.startTimer (tickMilliseconds);
        return {};
    }

    const auto value = source_.getValue();
    // Only a rise is taken over at once: at 40, a new value of 60 jumps to 60, while 20 leaves the
    // gauge sinking from 40.
    if (value >= floor_ && (double) value > softenedValue_)
    {
        softenedValue_ = value;
        // The time is stale after a rest with the timer stopped. Without renewing it, the next
        // tick would subtract the fall of the whole pause.
        lastUpdate_ = clock_();
    }
    timer_.startTimer (tickMilliseconds);
    return {};
}

void SoftenedIntParameterGauge::tick()
{
    const auto now = clock_();
    if (softenedValue_ > floor_)
    {
        // Measuring real time keeps the fall even when ticks come late: at 0.05 per millisecond,
        // 20 ms lower the value by 1 and 40 ms by 2. The limit of 0 keeps a clock that steps back
        // from raising the gauge.
        const auto elapsed = (float) juce::jmax (0.0, now - lastUpdate_);
        softenedValue_ = (float) softenedValue_ - fallPerMillisecond * elapsed;
        if (softenedValue_ < floor_)
            softenedValue_ = floor_;
    }
    lastUpdate_ = now;

    const auto shown = (int) std::lround (softenedValue_);
    // The timer stops only on a tick that has nothing left to draw and finds the value at the
    // floor. At 0.4 above a floor of 0 the knob already shows 0, but the ticks go on until the
    // remainder is gone.
    if (shown != softened_.getValue())
        softened_.getValueObject().set (shown); // notifies: the knob redraws
    else if (softenedValue_ <= floor_)
        timer_.stopTimer();  // at rest: a meter of a quiet unit costs nothing
}
} // namespace gui
