/*
 * Shows a pair of output channels as a strip with a collapsed and an expanded view. setViewState
 * starts the animator on steps built once in the constructor, while a timer fades the name colour
 * and finally hides what the new view does not use. Model values arrive through the two
 * parameterChanged methods, which update the controls without notification; user edits go the
 * other way through the label, knob and button handlers. The left output stands for the pair in
 * name, volume and solo, and both outputs feed the meters.
 */
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/MixMasterComponent.h>

using LF = ZoModernLookAndFeel;

const char* const MixMasterComponent::nameCharacters =
    "1234567890-=_+qwertyuiopQWERTYUIOPasdfghjklASDFGHJKL;:zxcvbnmZXCVBNM,./?!&*() ";

namespace
{
using R = juce::Rectangle<int>;

/** Where each child stands collapsed and expanded. */
const std::array<std::array<R, 2>, MixMasterComponent::numChildren> layoutTable { {
    { R (176, 33, 34, 34), R (176, 10, 34, 34) },
    { R (10, 10, 166, 80), R (10, 10, 166, 34) },
    { R (10, 44, 200, 12), R (10, 44, 200, 12) },
    { R (37, 82, 110, 110), R (37, 82, 110, 110) },
    { R (174, 56, 18, 163), R (174, 56, 18, 163) },
    { R (192, 56, 18, 163), R (192, 56, 18, 163) },
    { R (0, 232, 220, 21), R (0, 232, 220, 21) },
    { R (0, 98, 220, 2), R (0, 98, 12, 2) },
} };

// The opacity a child ends at and the timing of its move in one direction; the constructor joins
// this to the bounds from layoutTable. Toward expanded the knob has a delay of 150 and a duration
// of 400, so it arrives at 550, after the name, which is done at 250.
struct Step
{
    float alpha;
    int delay, duration;
};

/** The transition steps per child, to collapsed and to expanded; the history meter has no
    step toward collapsed (negative duration). */
const std::array<std::array<Step, 2>, MixMasterComponent::numChildren> stepTable { {
    { Step { 1.0f, 0, 250 }, Step { 1.0f, 0, 250 } },
    { Step { 1.0f, 0, 250 }, Step { 1.0f, 0, 250 } },
    { Step { 0.0f, 0, 250 }, Step { 1.0f, 0, 400 } },
    { Step { 0.0f, 0, 150 }, Step { 1.0f, 150, 400 } },
    { Step { 0.0f, 0, 250 }, Step { 1.0f, 150, 400 } },
    { Step { 0.0f, 0, 250 }, Step { 1.0f, 150, 400 } },
    { Step { 0.0f, 0, -1 }, Step { 1.0f, 0, 250 } },
    { Step { 1.0f, 250, 250 }, Step { 0.0f, 0, 250 } },
} };

// The expanded view uses the larger bold font, the collapsed view the smaller regular one.
juce::Font nameFont (bool bold)
{
    return bold ? juce::Font ("T-Star Pro Bold", 24.0f, juce::Font::plain).withExtraKerningFactor (0.05f)
                : juce::Font ("T-Star Pro Regular", 18.0f, juce::Font::plain).withExtraKerningFactor (0.1f);
}
} // namespace

// Both outputs must exist, since they are used without a check. The monitor may be null, which
// leaves the strip without a solo button.
MixMasterComponent::MixMasterComponent (MixerOutputChannelModel* left, MixerOutputChannelModel* right,
                                        MonitorControllerModel* monitorToUse, std::function<void (int)> onSelect)
    : leftOutput (left),
      rightOutput (right),
      monitor (monitorToUse),
      nameLabel ("MIX MASTER", left->getName()),
      typeLabel ("Mix Type Label", {}),
      soloButton ("Master Solo Button", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight),
      levelKnob ("Mix Master Level Slider", ModernSlider::levelStyle),
      leftMeter (nullptr, false),
      rightMeter (nullptr, false),
      lineMeter (1),
      selectCallback (std::move (onSelect)),
      nameColours (findColour (LF::textColourId), 0.0f, 0.0f, juce::Colours::white, 0.0f, 1.0f, false)
{
    const auto isCue = left->getType() == ZoTypes::ChannelType::Cue;

    nameLabel.setFont (juce::Font ("T-Star Pro Regular", 24.0f, juce::Font::plain).withExtraKerningFactor (0.1f));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // A single click must stay free for selecting the strip, so editing starts on a double click.
    // Losing the focus keeps the typed text.
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.allowedCharacters = nameCharacters;
    nameLabel.maxLength = nameMaxLength;
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    typeLabel.setText (juce::translate (isCue ? "CUE MASTER" : "MIX MASTER"), juce::dontSendNotification);
    typeLabel.setFont (juce::Font ("T-Star Pro Regular", 12.0f, juce::Font::plain).withExtraKerningFactor (0.1f));
    typeLabel.setJustificationType (juce::Justification::centredLeft);
    typeLabel.setEditable (false, false, false);
    typeLabel.setColour (juce::Label::textColourId, juce::Colours::grey);
    typeLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addChildComponent (typeLabel);

    // Only a cue mix can be soloed, and only through a monitor controller.
    if (monitor != nullptr && left->getOutputIndex() > 0)
    {
        soloButton.setButtonText (juce::translate ("S"));
        soloButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
        addAndMakeVisible (soloButton);
    }

    // The knob becomes a child only here, so on other mixes it gets no transition steps and no
    // mouse listener below.
    if (isCue)
    {
        levelKnob.addListener (this);
        addChildComponent (levelKnob);
    }

    // Both models and the monitor replay their values at once.
    leftOutput->addListener (this);
    rightOutput->addListener (this);
    if (monitor != nullptr)
        monitor->addListener (this);

    setSize (width, collapsedHeight);
    addChildComponent (leftMeter);
    addChildComponent (rightMeter);
    backgroundColour = findColour (LF::sidebarBackgroundColourId);
    expandedBackgroundColour = findColour (LF::darkBackgroundColourId);
    addChildComponent (historyMeter);
    addAndMakeVisible (lineMeter);

    // Both tables are indexed by the numeric values of Child and MixMasterView::State. Reordering
    // either enum without the tables would give children each other's places and timings.
    layout = layoutTable;
    for (int i = 0; i < numChildren; ++i)
    {
        auto& child = getChild ((Child) i);
        // A solo button or knob that was not added has no parent, and the animator must not be
        // given a step for it.
        if (child.getParentComponent() != this)
            continue;
        for (auto state : { MixMasterView::collapsed, MixMasterView::expanded })
        {
            const auto& step = stepTable[(size_t) i][(size_t) state];
            if (step.duration >= 0)
                (state == MixMasterView::collapsed ? stepsToCollapsed : stepsToExpanded)
                    .push_back ({ &child, false, layout[(size_t) i][(size_t) state], step.alpha, step.delay, step.duration,
                                  0.0, 0.0 });
        }
    }

    setNameFont (false);
    // Colour 0 of the gradient is the plain text colour and colour 1 the mix colour, so a fade
    // position of 0 belongs to the collapsed view and 1 to the expanded one. This replaces the
    // white set as a placeholder in the initialiser.
    nameColours.setColour (1, mixColour());

    for (int i = 0; i < numChildren; ++i)
        getChild ((Child) i).setBounds (layout[(size_t) i][MixMasterView::collapsed]);
    // These are transparent as well as hidden, so that the meters and the knob do not flash up at
    // full strength when setViewState first makes them visible.
    for (juce::Component* c : { (juce::Component*) &historyMeter, (juce::Component*) &levelKnob,
                                (juce::Component*) &leftMeter, (juce::Component*) &rightMeter,
                                (juce::Component*) &typeLabel })
        c->setAlpha (0.0f);
    showNameColour();

    // Hovering or clicking anywhere on the strip counts, children included.
    for (auto* child : getChildren())
        child->addMouseListener (this, true);
}

// Everything that could call back into the strip is stopped or unregistered here, while the
// members it would touch still exist.
MixMasterComponent::~MixMasterComponent()
{
    stopTimer();
    animator.stop();
    for (auto* child : getChildren())
        child->removeMouseListener (this);
    leftOutput->removeListener (this);
    rightOutput->removeListener (this);
    if (monitor != nullptr)
        monitor->removeListener (this);
}

//==============================================================================
juce::Rectangle<int> MixMasterComponent::getLayout (Child child, MixMasterView::State state) const
{
    return layout[(size_t) child][(size_t) state];
}

// Maps a table index to its component. The count value numChildren falls through to the line meter
// with lineChild, so a valid reference is returned in every case.
juce::Component& MixMasterComponent::getChild (Child child)
{
    switch (child)
    {
        case soloChild: return soloButton;
        case nameChild: return nameLabel;
        case typeChild: return typeLabel;
        case knobChild: return levelKnob;
        case leftMeterChild: return leftMeter;
        case rightMeterChild: return rightMeter;
        case historyChild: return historyMeter;
        case lineChild:
        case numChildren: break;
    }
    return lineMeter;
}

juce::Colour MixMasterComponent::mixColour() const
{
    // Outputs come in pairs, so half the left index is the mix number: a left output of index 4
    // takes the colour at channelColourId + 2.
    return findColour (LF::channelColourId + leftOutput->getOutputIndex() / 2);
}

void MixMasterComponent::setNameFont (bool bold)
{
    nameLabel.setFont (nameFont (bold));
}

// Takes the colour from the gradient at the present fade position. It has to be called again
// whenever the position or a gradient colour changes.
void MixMasterComponent::showNameColour()
{
    nameLabel.setColour (juce::Label::textColourId, nameColours.getColourAtPosition (fadePosition));
}

//==============================================================================
void MixMasterComponent::setViewState (MixMasterView::State state)
{
    // Asking for the present view must not restart the transition.
    // MasterSectionComponent::selectMix relies on this when it collapses all its strips.
    if (state == viewState)
        return;
    viewState = state;

    const auto expanding = state == MixMasterView::expanded;
    setNameFont (expanding);
    if (expanding)
        nameColours.setColour (1, mixColour());

    // A transition still running finishes at once before the new one starts from there.
    animator.startSchedule (expanding ? stepsToExpanded : stepsToCollapsed);

    // Only what the new view needs is shown here. What it no longer needs stays visible while it
    // fades, and timerCallback hides it at the end.
    if (expanding)
    {
        leftMeter.setVisible (true);
        rightMeter.setVisible (true);
        historyMeter.setVisible (true);
        if (hasLevelKnob())
            levelKnob.setVisible (true);
    }
    else
    {
        lineMeter.setVisible (true);
    }

    makeMetersTransparent();
    // The fade goes on from wherever fadePosition stands, so a change of view halfway turns the
    // name colour back from there instead of jumping.
    startTimer (fadeIntervalMs);
}

void MixMasterComponent::makeMetersTransparent()
{
    // Opaque meters would cover their fading neighbours; they are opaque again at the end.
    std::array<ModernCombinedMeterComponent*, 2> meters { &leftMeter, &rightMeter };
    for (size_t i = 0; i < meters.size(); ++i)
    {
        // When a second view change comes before the first has ended, the meters are already
        // transparent and the flag skips them.
        if (metersMadeTransparent[i])
            continue;
        meters[i]->setOpaque (false);
        meters[i]->getMeter().setOpaque (false);
        metersMadeTransparent[i] = true;
    }
    lineMeter.setOpaque (false);
}

// Undoes makeMetersTransparent at the end of a fade. The flags limit this to meters that were
// really changed, while the line meter is set each time.
void MixMasterComponent::restoreOpacity()
{
    std::array<ModernCombinedMeterComponent*, 2> meters { &leftMeter, &rightMeter };
    for (size_t i = 0; i < meters.size(); ++i)
    {
        if (! metersMadeTransparent[i])
            continue;
        meters[i]->setOpaque (true);
        meters[i]->getMeter().setOpaque (true);
        metersMadeTransparent[i] = false;
    }
    lineMeter.setOpaque (true);
}

// Moves the name colour a tenth of the way per tick, and cleans up on the first tick that finds
// the end already reached. Rounding in the repeated steps of 0.1 may carry the position slightly
// beyond 0 or 1, where the gradient just gives its end colour. The clean-up follows this fade and
// does not ask the animator, so longer times in stepTable need a matching number of ticks or a
// longer interval.
void MixMasterComponent::timerCallback()
{
    if (viewState == MixMasterView::expanded)
    {
        if (fadePosition < 1.0)
        {
            fadePosition += 0.1;
        }
        else
        {
            restoreOpacity();
            // The line meter belongs to the collapsed view and has faded out by its own step.
            lineMeter.setVisible (false);
            stopTimer();
        }
    }
    else
    {
        if (fadePosition > 0.0)
        {
            fadePosition -= 0.1;
        }
        else
        {
            // Opacity is restored before hiding, so the meters are in their normal state when the
            // next expansion shows them.
            restoreOpacity();
            for (juce::Component* c : { (juce::Component*) &historyMeter, (juce::Component*) &levelKnob,
                                        (juce::Component*) &leftMeter, (juce::Component*) &rightMeter,
                                        (juce::Component*) &typeLabel })
                c->setVisible (false);
            stopTimer();
        }
    }

    showNameColour();
    repaint();
}

//==============================================================================
void MixMasterComponent::mouseEnter (const juce::MouseEvent&)
{
    backgroundColour = findColour (LF::sidebarBackgroundColourId).brighter (0.01f);
    repaint();
}

void MixMasterComponent::mouseExit (const juce::MouseEvent&)
{
    backgroundColour = findColour (LF::sidebarBackgroundColourId);
    repaint();
}

// Only asks to be selected: the strip neither grows nor changes its view by itself. The receiver
// of the callback has to do both, as MasterSectionComponent::selectMix does. Clicks on children
// arrive here too, so pressing the solo button of a collapsed strip also selects it.
void MixMasterComponent::mouseDown (const juce::MouseEvent&)
{
    if (viewState != MixMasterView::expanded && selectCallback)
        selectCallback (expandedHeight);
}

void MixMasterComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The blend follows the current height, not the view state, so the colour changes in step with
    // the height animation. The share is 0 at collapsedHeight and 1 at expandedHeight.
    g.setColour (backgroundColour.interpolatedWith (expandedBackgroundColour,
                                                     (float) (h - collapsedHeight)
                                                         / (float) (expandedHeight - collapsedHeight)));
    g.fillRect (g.getClipBounds());

    if (w > 0)
    {
        // A lighter line on top and a darker one at the bottom keep stacked strips apart.
        g.setColour (juce::Colour (0x1f7f7f7f));
        g.fillRect (0, 0, w, 1);
        g.setColour (juce::Colour (0x2f000000));
        g.fillRect (0, h - 1, w, 1);
    }
}

//==============================================================================
void MixMasterComponent::buttonClicked (juce::Button* button, const juce::ModifierKeys&)
{
    if (button != &soloButton || monitor == nullptr || leftOutput->getOutputIndex() <= 0)
        return;
    // Cues are counted from 0 and start at the second output pair: left output 2 is cue 0 and left
    // output 4 is cue 1. Output 0 has no cue number, which is why it is turned away above.
    monitor->setCueSolo (leftOutput->getOutputIndex() / 2 - 1, soloButton.getToggleState(), false);
}

void MixMasterComponent::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
        leftOutput->setName (nameLabel.getText());
}

void MixMasterComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &levelKnob)
        return;
    // Read once before the models are set, because a notification from the left output moves the
    // knob. Both outputs get the same value, so the pair stays level.
    const auto value = levelKnob.getValue();
    leftOutput->setVolume (value);
    rightOutput->setVolume (value);
}

void MixMasterComponent::parameterChanged (MixerOutputChannelModel* output, MixerOutputChannelModel::Parameter parameter,
                                           const juce::var& value)
{
    // Outputs outside the pair are ignored. Name and volume are taken from the left output alone,
    // since label and knob exist once for both.
    const auto isLeft = output == leftOutput;
    if (! isLeft && output != rightOutput)
        return;

    switch (parameter)
    {
        case MixerOutputChannelModel::Volume:
            if (isLeft)
                levelKnob.setValue ((double) value, juce::dontSendNotification);
            break;

        case MixerOutputChannelModel::Name:
            if (isLeft)
                nameLabel.setText (value.toString(), juce::dontSendNotification);
            break;

        case MixerOutputChannelModel::MeterLevel:
        {
            const auto level = (double) value;
            auto& meter = isLeft ? leftMeter : rightMeter;
            meter.pushLevel ((float) level);
            meter.pushPeak (level);
            // The history and line meters are shared, so each receives the levels of both channels
            // in turn.
            historyMeter.pushLevel ((float) level);
            lineMeter.pushLevel ((float) level);
            break;
        }

        case MixerOutputChannelModel::PeakStatus:
        {
            // Only a cleared or a new peak moves the lamp.
            auto& meter = isLeft ? leftMeter : rightMeter;
            const auto status = (int) value;
            if (status == MixerModel::PeakCleared)
                meter.setClipped (false);
            else if (status == MixerModel::Peak)
                meter.setClipped (true);
            break;
        }
    }
}

void MixMasterComponent::parameterChanged (MonitorControllerModel::Parameter parameter, int index, const juce::var& value)
{
    // The reverse of the sum in buttonClicked: cue 0 belongs to left output 2 and cue 1 to left
    // output 4. A value that is not a bool leaves the button as it is.
    if (parameter == MonitorControllerModel::CueSolo && 2 * index + 2 == leftOutput->getOutputIndex() && value.isBool())
        soloButton.setToggleState ((bool) value, juce::dontSendNotification);
}
