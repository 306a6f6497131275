/*
 * Shows one or two input channels as the strips their modes call for: mono strips, one stereo
 * strip, or a talkback strip alone or beside a channel strip. The link button changes only the
 * models. Their mode notifications reach parameterChanged, which chooses a view format, and
 * setViewFormat then has the factory build the strips and slides them when a pair is linked or
 * unlinked.
 */
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/ModernChannelStripContainer.h>

// The first channel and the factory are required, while the second channel and the monitor may be
// null. With a single channel, setViewFormat calls onLayoutChanged before this constructor has
// returned, so the callback must cope with a container its owner does not hold yet.
ModernChannelStripContainer::ModernChannelStripContainer (InputChannelModel* firstChannel, InputChannelModel* secondChannel,
                                                          MonitorControllerModel* monitor, ProductFactory* factoryToUse,
                                                          int mixIndexToShow, std::function<void()> onLayoutChanged)
    : juce::Component ("Stereo Channel Container"),
      mixIndex (mixIndexToShow),
      firstModeSeen (firstChannel->getMode()),
      first (firstChannel),
      second (secondChannel),
      factory (factoryToUse),
      layoutChanged (std::move (onLayoutChanged))
{
    if (second != nullptr)
        secondModeSeen = second->getMode();

    // The holder's button does not toggle on a click: the modes switch the view.
    auto& link = linkHolder.getButton();
    const auto hasLinkControls = monitor == nullptr || monitor->getDefinition().hasLinkControls();
    // Without link controls the holder never gets a parent, so the later calls that show it have
    // no effect on screen.
    if (hasLinkControls)
    {
        linkHolder.setBounds (0, 217, 200, 25);
        link.setButtonText (juce::translate ("STEREO"));
        link.addListener (static_cast<ModifierKeyButton::Listener*> (this));
        addChildComponent (linkHolder);
    }

    const auto m1 = firstModeSeen;
    const auto m2 = secondModeSeen;
    // Pairs that linking never makes (the talkback input beside a linked channel, a mono
    // channel beside half a link) start as the nearest view; the mode notifications settle it.
    auto format = stereoPair;
    // For example, Mono beside Talkback gives talkbackSecond and Mono beside any other mode gives
    // monoPair. A first channel in a stereo mode keeps stereoPair whatever the second one is.
    if (second == nullptr)
        format = m1 == InputChannelModel::Talkback ? singleTalkback : singleMono;
    else if (m1 == InputChannelModel::Talkback)
        format = talkbackFirst;
    else if (m1 == InputChannelModel::Mono)
        format = m2 == InputChannelModel::Talkback ? talkbackSecond : monoPair;
    setViewFormat (format);
    first->addListener (this);
    if (second != nullptr)
        second->addListener (this);
    setBounds (getX(), getY(), second != nullptr ? 200 : 100, 640);
}

// The listeners go first, so that no mode change can rebuild strips during the teardown. The
// animator must let go of the strips before they are deleted, and false leaves them where they
// stand.
ModernChannelStripContainer::~ModernChannelStripContainer()
{
    first->removeListener (this);
    if (second != nullptr)
        second->removeListener (this);
    layoutChanged = nullptr;
    animator.cancelAllAnimations (false);
    stereoStrip.reset();
    secondStrip.reset();
    firstStrip.reset();
}

// Builds the strips anew on each call, even for the format already shown; assigning a new strip
// deletes the one it replaces. The previous format only decides whether a pair slides in or is
// simply placed.
void ModernChannelStripContainer::setViewFormat (ViewFormat format)
{
    const auto previous = viewFormat;
    const auto previousHolderBounds = linkHolder.getBounds();
    viewFormat = format;

    const auto slide = [this] (juce::Component& strip, int x) {
        animator.animateComponent (&strip, strip.getBounds().withX (x), 1.0f, animationTime, false, 0.0, 0.0);
    };

    switch (format)
    {
        case monoPair:
            firstStrip = factory->buildModernChannelStrip (mixIndex, first, nullptr);
            secondStrip = factory->buildModernChannelStrip (mixIndex, second, nullptr);
            showPair (previous);
            showLinkHolder (previousHolderBounds, juce::translate ("MONO"));
            break;

        case stereoPair:
            stereoStrip = factory->buildModernChannelStrip (mixIndex, first, second);
            if (stereoStrip != nullptr)
            {
                stereoStrip->setTopLeftPosition (0, 0);
                addAndMakeVisible (*stereoStrip);
                // Placed behind the mono strips, so that it is uncovered as they move aside.
                stereoStrip->toBack();
            }
            // The mono strips slide out of sight and stay children until replaced.
            if (firstStrip != nullptr)
                slide (*firstStrip, firstStrip->getX() - 100);
            // From rest, the first strip goes from x 0 to -100 and the second from 100 to 200,
            // just beyond the edge of the pair.
            if (secondStrip != nullptr)
                slide (*secondStrip, secondStrip->getX() + 100);
            showLinkHolder (previousHolderBounds, juce::translate ("STEREO"));
            break;

        case talkbackFirst:
        case talkbackSecond:
            firstStrip = format == talkbackFirst ? factory->buildModernTalkbackStrip (mixIndex, first)
                                                 : factory->buildModernChannelStrip (mixIndex, first, nullptr);
            // Just one of the two is a talkback strip; the other is built as an ordinary mono
            // strip.
            secondStrip = format == talkbackSecond ? factory->buildModernTalkbackStrip (mixIndex, second)
                                                   : factory->buildModernChannelStrip (mixIndex, second, nullptr);
            showPair (previous);
            // A pair with a talkback input offers no linking.
            linkHolder.setVisible (false);
            break;

        case singleTalkback:
        case singleMono:
            firstStrip = format == singleTalkback ? factory->buildModernTalkbackStrip (mixIndex, first)
                                                  : factory->buildModernChannelStrip (mixIndex, first, nullptr);
            if (firstStrip != nullptr)
                addAndMakeVisible (*firstStrip);
            linkHolder.setVisible (false);
            setWidthAndTell (100);
            break;

        case none:
            if (firstStrip != nullptr)
                removeChildComponent (firstStrip.get());
            firstStrip.reset();
            linkHolder.setVisible (false);
            setWidthAndTell (0);
            break;
    }

    // Strips added above would cover the link button, so it is raised again after each change.
    // False keeps it from taking the keyboard focus.
    linkHolder.toFront (false);
}

void ModernChannelStripContainer::showPair (ViewFormat previous)
{
    // If the factory gave no strip for one side, neither is added.
    if (firstStrip == nullptr || secondStrip == nullptr)
        return;

    if (previous == stereoPair)
    {
        // Unlinking: the two strips come in from both sides over the stereo strip.
        firstStrip->setTopLeftPosition (-100, 0);
        secondStrip->setTopLeftPosition (200, 0);
        addAndMakeVisible (*firstStrip);
        addAndMakeVisible (*secondStrip);
        animator.animateComponent (firstStrip.get(), firstStrip->getBounds().withX (0), 1.0f, animationTime, false, 0.0, 0.0);
        animator.animateComponent (secondStrip.get(), secondStrip->getBounds().withX (100), 1.0f, animationTime, false, 0.0,
                                   0.0);
    }
    else
    {
        firstStrip->setTopLeftPosition (0, 0);
        secondStrip->setTopLeftPosition (100, 0);
        addAndMakeVisible (*firstStrip);
        addAndMakeVisible (*secondStrip);
    }
}

void ModernChannelStripContainer::showLinkHolder (const juce::Rectangle<int>& previousBounds, const juce::String& text)
{
    // The holder keeps its place and size across and always returns to the same height.
    linkHolder.setBounds (previousBounds.withY (217));
    linkHolder.setVisible (true);
    linkHolder.getButton().setButtonText (text);
}

void ModernChannelStripContainer::setWidthAndTell (int width)
{
    // The size is set before the callback, so whoever lays out in response finds the new width.
    setSize (width, 640);
    // A content that has not given a callback yet is not told.
    if (layoutChanged)
        layoutChanged();
}

void ModernChannelStripContainer::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button != &linkHolder.getButton() || second == nullptr)
        return;

    if (viewFormat == stereoPair)
    {
        // The view hangs on the first channel's mode, so the second is set before it in both
        // directions. While unlinking, Mono from the second leaves the stereo strip alone and Mono
        // from the first then builds the pair. While linking, StereoRight changes nothing and
        // StereoLeft brings the stereo strip. The second channel is thus already in its new mode
        // when the view is rebuilt.
        second->setMode (InputChannelModel::Mono);
        first->setMode (InputChannelModel::Mono);
        return;
    }

    second->setMode (InputChannelModel::StereoRight);
    first->setMode (InputChannelModel::StereoLeft);
    // The pair moves as one from now on, at the first channel's levels in every mix.
    for (int i = 0; i < second->getNumMixNodes(); ++i)
        if (auto* from = first->getMixNode (i))
            second->getMixNode (i)->setVolumeDB (from->getVolumeDB());
}

void ModernChannelStripContainer::parameterChanged (InputChannelModel* source, InputChannelModel::Parameters parameter,
                                                    const juce::var& value)
{
    // Only mode changes of the channels shown here matter; all other notifications are dropped.
    if (parameter != InputChannelModel::Parameters::Mode || (source != first && source != second))
        return;

    const auto fromSecond = source == second;
    if (value.isInt() || value.isInt64())
    {
        const auto mode = (int) value;
        if (mode == InputChannelModel::StereoLeft)
            setViewFormat (stereoPair);
        else if (mode == InputChannelModel::Talkback)
            setViewFormat (fromSecond ? talkbackSecond : (second != nullptr ? talkbackFirst : singleTalkback));
        else if (mode != InputChannelModel::StereoRight)
        {
            // Mono from the second channel counts only when it was the talkback input before.
            // Coming from StereoRight it is half of an unlinking, and the first channel's own
            // change brings the mono pair. The check needs the old mode, so the seen mode is
            // updated only after it.
            if (second == nullptr)
                setViewFormat (singleMono);
            else if (! fromSecond || secondModeSeen == InputChannelModel::Talkback)
                setViewFormat (monoPair);
        }
    }

    (fromSecond ? secondModeSeen : firstModeSeen) = (int) value;
}

void ModernChannelStripContainer::paint (juce::Graphics& g)
{
    const auto bottom = getBottom();
    if (bottom > 0)
    {
        g.setColour (findColour (ZoModernLookAndFeel::outlineColourId));
        // The dividing line takes the last pixel column, x 199 for a pair and x 99 for a single
        // channel.
        g.fillRect (getWidth() - 1, 0, 1, bottom);
    }
}
