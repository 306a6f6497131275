/*
 * Ties one channel's fader, pan, polarity and gain buttons to the channel's model and to one of
 * its mix nodes at a time. Model values arrive in the two parameterChanged() methods and are put
 * on the controls silently; user input goes the other way through sliderValueChanged(),
 * componentClicked() and buttonClicked(). setMixMasterView() moves the node listener and
 * linkedNodes to another mix. The channel pointer is used unchecked from constructor to
 * destructor, so it must be non-null and outlive the component.
 */
#include <mixer/windows/ChannelBaseComponent.h>

namespace
{
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;
}

ChannelBaseComponent::ChannelBaseComponent (InputChannelModel* channelToUse, bool shouldShowFader)
    : juce::Component ("Channel Base Component "),
      channel (channelToUse),
      gainButton ("Gain Button", allEdges),
      fader ("Channel Fader"),
      faderVisible (shouldShowFader)
{
    currentNode = channel->getMixNode (0);

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.scale = longFaderScale;
    fader.setRange (-128.0, 6.0, 0.0);
    // Holding command, alt or ctrl switches a drag to velocity mode. The offset shrinks as the
    // scale grows: 50 entries would give 5.0 / 50 = 0.1.
    fader.setVelocityModeParameters (1.0, 1, 5.0 / (double) longFaderScale.size(), true,
                                     (juce::ModifierKeys::Flags) (juce::ModifierKeys::commandModifier
                                                                  | juce::ModifierKeys::altModifier
                                                                  | juce::ModifierKeys::ctrlModifier));
    // A press leaves the level where it is; a drag then moves it from there, at the rate set in
    // resized().
    fader.setSliderSnapsToMousePosition (false);
    fader.addListener (this);
    fader.addMouseListener (&mouseRelay, true);
    addChildComponent (fader);
    fader.setVisible (faderVisible);

    pan.addListener (this);
    pan.addMouseListener (&mouseRelay, true);
    addAndMakeVisible (pan);

    // Both replay their values, which sets the controls.
    if (currentNode != nullptr)
        currentNode->addListener (this);
    channel->addListener (this);

    mouseRelay.addListener (this);

    if (channel->isPolarityAvailable())
    {
        addAndMakeVisible (polarityButton);
        polarityButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    }

    gainButton.setButtonText ("10\ndB");
    // Without boost the button stays invisible, which resized() reads when it places the polarity
    // button.
    if (channel->isGainBoostAvailable())
    {
        addAndMakeVisible (gainButton);
        gainButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
    }
}

ChannelBaseComponent::~ChannelBaseComponent()
{
    if (currentNode != nullptr)
        currentNode->removeListener (this);
    channel->removeListener (this);
    fader.removeMouseListener (&mouseRelay);
    pan.removeMouseListener (&mouseRelay);
}

void ChannelBaseComponent::setMixMasterView (int mixIndex)
{
    if (currentNode != nullptr)
        currentNode->removeListener (this);

    // The node replays level and pan, which moves the controls to that mix.
    currentNode = channel->getMixNode (mixIndex);
    if (currentNode != nullptr)
        currentNode->addListener (this);

    // A linked channel with too few mixes gets a nullptr entry: for mixIndex 2 and two nodes, 2 <
    // 2 fails. Loops over linkedNodes must test each entry.
    linkedNodes.clearQuick();
    for (auto* linked : linkedChannels)
        linkedNodes.add (mixIndex < linked->getNumMixNodes() ? linked->getMixNode (mixIndex) : nullptr);
}

void ChannelBaseComponent::addLinkedChannel (InputChannelModel* linked)
{
    linkedChannels.add (linked);
    // The shown mix's index is recovered by comparing node pointers; without a match it stays 0.
    auto mixIndex = 0;
    for (int i = 0; i < channel->getNumMixNodes(); ++i)
        if (channel->getMixNode (i) == currentNode)
            mixIndex = i;
    linkedNodes.add (mixIndex < linked->getNumMixNodes() ? linked->getMixNode (mixIndex) : nullptr);
}

void ChannelBaseComponent::setFaderLeftInset (float inset)
{
    faderLeftInset = inset;
    // A new inset does not change the component's size, so JUCE would not lay it out again by
    // itself.
    resized();
}

void ChannelBaseComponent::setFaderVisible (bool shouldBeVisible)
{
    faderVisible = shouldBeVisible;
    fader.setVisible (shouldBeVisible);
}

//==============================================================================
void ChannelBaseComponent::parameterChanged (MixerNode*, MixerNode::Parameters parameter, const juce::var& value)
{
    // A notification here would reach sliderValueChanged(), which would write the value back to
    // the node.
    if (parameter == MixerNode::Volume)
        fader.setValue ((double) value, juce::dontSendNotification);
    else if (parameter == MixerNode::Pan)
        pan.setValue ((double) value, juce::dontSendNotification);
}

void ChannelBaseComponent::parameterChanged (InputChannelModel*, InputChannelModel::Parameters parameter,
                                             const juce::var& value)
{
    if (parameter == InputChannelModel::Parameters::Polarity)
        polarityButton.setToggleState ((bool) value, juce::dontSendNotification);
    else if (parameter == InputChannelModel::Parameters::GainBoost)
        gainButton.setToggleState ((bool) value, juce::dontSendNotification);
}

void ChannelBaseComponent::sliderValueChanged (juce::Slider* slider)
{
    if (currentNode == nullptr)
        return;

    if (slider == &fader)
    {
        // Read once, so that the linked nodes get the same level even if the fader is moved while
        // the first node is set.
        const auto level = fader.getValue();
        currentNode->setVolumeDB (level);
        for (auto* node : linkedNodes)
            if (node != nullptr)
                node->setVolumeDB (level);
    }
    else if (slider == &pan)
    {
        currentNode->setPan (pan.getValue());
    }
}

void ChannelBaseComponent::componentClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isAltDown() || currentNode == nullptr)
        return;

    // The relay also listens to the children of pan and fader, so the event may name a child
    // instead of the control itself.
    const auto on = [&e] (juce::Component& control) {
        return e.eventComponent == &control || control.isParentOf (e.eventComponent);
    };

    if (on (pan))
    {
        currentNode->setPan (0.5);
        for (auto* node : linkedNodes)
            if (node != nullptr)
                node->setPan (0.5);
    }
    else if (on (fader))
    {
        currentNode->setVolumeDB (0.0);
        for (auto* node : linkedNodes)
            if (node != nullptr)
                node->setVolumeDB (0.0);
    }
}

void ChannelBaseComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button == &polarityButton)
        channel->setPolarity (polarityButton.getToggleState());
    else if (button == &gainButton)
        channel->setInputGainBoost (gainButton.getToggleState());
}

void ChannelBaseComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto t = juce::jmin (h, 30);
    const auto half = juce::jmin (w / 2, w);
    if (gainButton.isVisible() || channel->getMode() != InputChannelModel::StereoLeft)
    {
        // The left button takes the odd pixel: w = 81 gives polarity 40 and gain 41.
        polarityButton.setBounds (w - half, 0, half, t);
        gainButton.setBounds (0, 0, w - half, t);
    }
    else
    {
        // The first channel of a linked pair without gain boost: polarity on the left.
        polarityButton.setBounds (0, 0, half, t);
        gainButton.setBounds (half, 0, w - half, t);
    }

    auto p = juce::jmin (h / 3, h);
    auto r = h - p;
    pan.setBounds (4, 4, w - 8, p - 8);

    // For h = 300, p is 100 and r 200; the gap of 33 puts the fader at y = 133 with height 167.
    const auto e = juce::jmin (r / 6, r);
    p += e;
    r -= e;

    // A negative inset is capped at the full width. With w = 80 and an inset of 20.5, the fader is
    // 60 wide at x = 20.
    const auto f = juce::jmin (w - (int) faderLeftInset, w);
    fader.setBounds (w - f, p, f, r);
    // Pixels of drag for the whole range: a height of 167 gives 101. The floor of 1 keeps the
    // distance above zero, as JUCE requires, on a very short fader.
    fader.setMouseDragSensitivity (juce::jmax (1, r - 66));
}
