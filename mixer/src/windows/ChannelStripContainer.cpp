/*
 * Shows one input channel, or two neighbouring ones, as strips and switches between separate,
 * linked and talkback layouts as the channels' modes change. Clicks on the link button only set
 * modes on the models; the strips are rebuilt when those modes come back through parameterChanged,
 * which leads to setViewFormat or animateMonoToStereo. A strip is 100 wide, so a pair fills 200,
 * and a lone channel takes up room only as talkback. viewFormat holds the layout last chosen and
 * decides whether new strips slide in or simply appear.
 */
#include <mixer/windows/ChannelStripContainer.h>
#include <mixer/windows/ClassicChannelStripComponent.h>

namespace
{
using Mode = InputChannelModel::Mode;

/** The format the channels' current modes call for; unset for pairs that linking never
    makes (the mode notifications that follow settle those). */
int formatForModes (InputChannelModel* model, InputChannelModel* partner)
{
    const auto m = model->getMode();
    // A lone channel has a strip only in Talkback mode; in another mode it shows nothing.
    if (partner == nullptr)
        return m == Mode::Talkback ? ChannelStripContainer::singleTalkback : ChannelStripContainer::none;

    const auto p = partner->getMode();
    // The first channel alone decides for stereo, so StereoLeft with a partner still on Mono
    // already gives stereoPair.
    if (m == Mode::StereoLeft || m == Mode::StereoRight)
        return ChannelStripContainer::stereoPair;
    if (m == Mode::Mono && p == Mode::Talkback)
        return ChannelStripContainer::talkbackSecond;
    if (m == Mode::Mono && p == Mode::Mono)
        return ChannelStripContainer::monoPair;
    if (m == Mode::Talkback && p == Mode::Mono)
        return ChannelStripContainer::talkbackFirst;
    // Two talkback channels end here, as does a Mono channel whose partner is in a stereo mode.
    return ChannelStripContainer::unset;
}
} // namespace

ChannelStripContainer::ChannelStripContainer (InputChannelModel* modelToShow, InputChannelModel* partnerToShow,
                                              MonitorControllerModel* monitor, ProductFactory* factoryToUse,
                                              std::function<void()> sizeChanged)
    : juce::Component ("Channel Strip Container"),
      model (modelToShow),
      partner (partnerToShow),
      monitorController (monitor),
      factory (factoryToUse),
      onSizeChanged (std::move (sizeChanged))
{
    linkButton.setBounds (83, 217, ChannelLinkButton::drawnSize, ChannelLinkButton::drawnSize);
    linkButton.setClickingTogglesState (true);
    linkButton.addListener (this);
    addChildComponent (linkButton);

    const auto format = formatForModes (model, partner);
    // For the talkback pairs and unset the button keeps its own initial state, as it is hidden or
    // not yet shown there.
    if (format == stereoPair || format == monoPair || format == none || format == singleTalkback)
        linkButton.setToggleState (format == stereoPair, juce::dontSendNotification);
    setViewFormat (format);

    // Both replay their mode at once, which settles the format.
    model->addListener (this);
    if (partner != nullptr)
        partner->addListener (this);

    // Set directly rather than through setWidthAndTell, so this last sizing does not call the
    // owner back.
    const auto width = partner != nullptr ? 200 : (model->getMode() == Mode::Talkback ? 100 : 0);
    setBounds (getX(), getY(), width, height);
}

ChannelStripContainer::~ChannelStripContainer()
{
    // Listening stops first, so no mode change can build strips while they are being taken down.
    model->removeListener (this);
    if (partner != nullptr)
        partner->removeListener (this);
    onSizeChanged = nullptr;
    // Slides end before their strips are deleted; false leaves the strips where they stand instead
    // of jumping to the target.
    animator.cancelAllAnimations (false);
    stereoStrip.reset();
    rightStrip.reset();
    leftStrip.reset();
}

// Moves only x, keeping y and size. The two zero speeds make the strip start and stop gently.
void ChannelStripContainer::slide (juce::Component& strip, int x)
{
    animator.animateComponent (&strip, strip.getBounds().withX (x), 1.0f, animationMs, false, 0.0, 0.0);
}

void ChannelStripContainer::showLinkButtonOver (juce::Component* strip)
{
    // A null strip or one of another class fails the cast, and the button then keeps its last
    // height. Its x stays as the constructor set it.
    if (auto* classic = dynamic_cast<ClassicChannelStripComponent*> (strip))
        linkButton.setTopLeftPosition (linkButton.getX(), classic->getLinkButtonY());
    linkButton.setVisible (true);
}

void ChannelStripContainer::setWidthAndTell (int width)
{
    // The new bounds must be in place before the callback, because the owner measures the row from
    // them.
    setBounds (getX(), getY(), width, height);
    if (onSizeChanged)
        onSizeChanged();
}

void ChannelStripContainer::setViewFormat (int format)
{
    // Kept because the old format, not the new one, tells whether the strips slide in.
    const auto previous = viewFormat;
    viewFormat = format;

    switch (format)
    {
        case monoPair:
        case talkbackFirst:
        case talkbackSecond:
        {
            // Without a factory the present strips stay, although viewFormat already names the new
            // format.
            if (factory == nullptr)
                break;
            leftStrip = format == talkbackFirst ? factory->buildTalkbackChannelStrip (model)
                                                : factory->buildMonoChannelStrip (model);
            rightStrip = format == talkbackSecond ? factory->buildTalkbackChannelStrip (partner)
                                                  : factory->buildMonoChannelStrip (partner);
            // From stereo, the left strip travels from -100 to 0 and the right one from 200 to
            // 100; otherwise they are placed at 0 and 100 at once.
            const auto fromStereo = previous == stereoPair;
            // Unlinking: the new strips come in from both sides over the stereo strip.
            if (leftStrip != nullptr)
            {
                leftStrip->setTopLeftPosition (fromStereo ? -100 : 0, 0);
                addAndMakeVisible (*leftStrip);
            }
            if (rightStrip != nullptr)
            {
                rightStrip->setTopLeftPosition (fromStereo ? 200 : 100, 0);
                addAndMakeVisible (*rightStrip);
            }
            if (fromStereo)
            {
                if (leftStrip != nullptr)
                    slide (*leftStrip, 0);
                if (rightStrip != nullptr)
                    slide (*rightStrip, 100);
            }
            // Linking is offered for two mono channels only, so a pair with a talkback channel
            // hides the button.
            if (format == monoPair)
                showLinkButtonOver (leftStrip.get());
            else
                linkButton.setVisible (false);
            break;
        }

        case stereoPair:
            animateMonoToStereo();
            showLinkButtonOver (stereoStrip.get());
            break;

        case singleTalkback:
            leftStrip = factory != nullptr ? factory->buildTalkbackChannelStrip (model) : nullptr;
            if (leftStrip != nullptr)
                addAndMakeVisible (*leftStrip);
            linkButton.setVisible (false);
            setWidthAndTell (100);
            break;

        // Width 0 keeps the container in the row without taking up room there.
        case none:
            if (leftStrip != nullptr)
                removeChildComponent (leftStrip.get());
            leftStrip.reset();
            linkButton.setVisible (false);
            setWidthAndTell (0);
            break;

        default:
            break;
    }

    // Strips added after the button would cover it. False raises it without taking the keyboard
    // focus.
    linkButton.toFront (false);
}

// Lays the stereo strip behind the mono strips, which part to reveal it: from rest, left goes from
// 0 to -100 and right from 100 to 200, both outside the container. With no mono strips yet, as on
// first build, the stereo strip just appears.
void ChannelStripContainer::animateMonoToStereo()
{
    stereoStrip = factory != nullptr ? factory->buildStereoChannelStrip (model, partner) : nullptr;
    if (stereoStrip != nullptr)
    {
        stereoStrip->setTopLeftPosition (0, 0);
        addAndMakeVisible (*stereoStrip);
        stereoStrip->toBack();
    }
    // The mono strips slide out of sight and stay children until they are replaced.
    if (leftStrip != nullptr)
        slide (*leftStrip, leftStrip->getX() - 100);
    if (rightStrip != nullptr)
        slide (*rightStrip, rightStrip->getX() + 100);
}

void ChannelStripContainer::buttonClicked (juce::Button* button)
{
    // A lone channel has nothing to link with.
    if (button != &linkButton || partner == nullptr)
        return;

    // The strips follow through the mode notifications.
    if (linkButton.getToggleState())
    {
        if (viewFormat == stereoPair)
        {
            partner->setMode (Mode::Mono);
            model->setMode (Mode::Mono);
        }
        else
        {
            // The partner goes first: its StereoRight moves no strips, so the pair is animated
            // once, when the model's StereoLeft arrives and both modes are set.
            partner->setMode (Mode::StereoRight);
            model->setMode (Mode::StereoLeft);
        }
    }
    else if (viewFormat != monoPair)
    {
        // Same order for unlinking: the partner's Mono is passed over unless it was Talkback, and
        // the model's Mono then builds both strips.
        partner->setMode (Mode::Mono);
        model->setMode (Mode::Mono);
    }
}

void ChannelStripContainer::parameterChanged (InputChannelModel* channel, InputChannelModel::Parameters parameter,
                                              const juce::var& value)
{
    if (parameter != InputChannelModel::Parameters::Mode)
        return;

    const auto isModel = channel == model;
    // Only whole-number values change the strips.
    if (value.isInt() || value.isInt64())
    {
        const auto mode = (int) value;
        // StereoLeft alone brings up the stereo strip. StereoRight is accepted without effect, as
        // it belongs to the same link.
        if (mode == Mode::StereoLeft)
        {
            viewFormat = stereoPair;
            animateMonoToStereo();
            showLinkButtonOver (stereoStrip.get());
            linkButton.toFront (false);
            // Sent without notification, so that following the mode does not count as a click and
            // set the modes again.
            linkButton.setToggleState (true, juce::dontSendNotification);
        }
        else if (mode == Mode::StereoRight)
        {
        }
        else if (mode == Mode::Talkback)
        {
            if (! isModel)
                setViewFormat (talkbackSecond);
            else if (partner != nullptr)
                setViewFormat (talkbackFirst);
            else
            {
                setBounds (getX(), getY(), 100, height);
                setViewFormat (singleTalkback);
            }
        }
        else if (partner == nullptr)
        {
            setViewFormat (none);
        }
        else if (isModel || rightMode == Mode::Talkback)
        {
            // rightMode still holds the partner's previous mode here, since it is stored at the
            // end. A partner going from Talkback to Mono therefore rebuilds the pair, while one
            // leaving StereoRight waits for the model's own change.
            setViewFormat (monoPair);
            linkButton.setToggleState (false, juce::dontSendNotification);
        }
    }

    (isModel ? leftMode : rightMode) = (int) value;
}
