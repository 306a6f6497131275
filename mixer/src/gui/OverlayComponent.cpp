#include <mixer/gui/OverlayComponent.h>
#include <mixer/windows/MeterTimer.h>

OverlayComponent::OverlayComponent (juce::Component* covered)
    : backButton ("Overlay Back Button", juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                  juce::Colours::white, 0),
      fadeGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, overlayColour, 1.0f, 0.0f, false),
      coveredComponent (covered)
{
    setName ("Overlay Component");

    backButton.offSymbol.startNewSubPath (0.4f, 0.2f);
    backButton.offSymbol.lineTo (0.1f, 0.5f);
    backButton.offSymbol.lineTo (0.4f, 0.8f);
    backButton.offSymbol.startNewSubPath (0.1f, 0.5f);
    backButton.offSymbol.lineTo (0.9f, 0.5f);
    backButton.symbolOnly = true;
    backButton.symbolStrokeThickness = 2.0f;
    backButton.outlineColour = juce::Colours::transparentBlack;
    backButton.setClickingTogglesState (false);
    backButton.setAlpha (0.0f);

    setOpaque (true);
    backButton.addListener (this);
    backButton.setBounds (10, 10, 40, 40);
    addAndMakeVisible (backButton);
}

OverlayComponent::~OverlayComponent()
{
    // The window may go while the overlay covers it (closed, hidden, unplugged): the end of
    // the fade-out that would set the meters going again never comes, so it is done here, or
    // every meter of every later window would stand still.
    if (metersPaused)
        MeterTimer::getInstance()->resume();
}

void OverlayComponent::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        if (active)
        {
            MeterTimer::getInstance()->pause();
            metersPaused = true;
            if (coveredComponent != nullptr && coveredComponent->isParentOf (this))
                freezeAncestor();
            else if (coveredComponent != nullptr && coveredComponent->getCachedComponentImage() == nullptr)
                coveredComponent->setBufferedToImage (true);
        }
    }
    startTimer (fadeStepMilliseconds);
}

void OverlayComponent::buttonClicked (juce::Button*, const juce::ModifierKeys&)
{
    if (onBackClicked)
        onBackClicked();
}

void OverlayComponent::timerCallback()
{
    // The position is stepped as a double, so rounding carries the ends a little past 0
    // and 1; the gradient and the alpha are clamped there.
    if ((active && fadePosition < 1.0) || (! active && fadePosition > 0.0))
    {
        fadePosition += active ? 0.1 : -0.1;
        backButton.setAlpha ((float) juce::jlimit (0.0, 1.0, fadePosition));
        repaint();
        return;
    }

    stopTimer();

    // The owner may take the overlay down when told; the covered component and the meters
    // are set free all the same.
    const auto finishedActive = active;
    const auto covered = coveredComponent;
    const auto coveredIsCached = covered != nullptr && ! frozenAncestor.isValid();
    if (! finishedActive)
    {
        frozenAncestor = {};
        // Resumed below, after the owner was told: the owner may delete this overlay then.
        metersPaused = false;
    }
    if (onFadeFinished)
        onFadeFinished (finishedActive);

    if (! finishedActive)
    {
        if (coveredIsCached && covered != nullptr)
            covered->setBufferedToImage (false);
        MeterTimer::getInstance()->resume();
    }
}

void OverlayComponent::freezeAncestor()
{
    // A cached image of a component that holds this overlay would hold the overlay too, and
    // paint itself through it without end; every repaint of the overlay would also throw the
    // cache away. The picture is taken once instead, without the branch holding the overlay.
    auto& covered = *coveredComponent;
    juce::Component* branch = this;
    while (branch->getParentComponent() != &covered)
        branch = branch->getParentComponent();

    frozenAncestor = juce::Image (juce::Image::ARGB, juce::jmax (1, covered.getWidth()), juce::jmax (1, covered.getHeight()),
                                  true);
    juce::Graphics g (frozenAncestor);
    covered.paint (g);
    for (auto* child : covered.getChildren())
    {
        if (child == branch || ! child->isVisible())
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (child->getPosition());
        g.reduceClipRegion (child->getLocalBounds());
        child->paintEntireComponent (g, true);
    }
    covered.paintOverChildren (g);
}

void OverlayComponent::paint (juce::Graphics& g)
{
    if (coveredComponent != nullptr && frozenAncestor.isValid())
    {
        const auto origin = getLocalPoint (coveredComponent, juce::Point<int>());
        g.drawImageAt (frozenAncestor, origin.x, origin.y);
    }
    else if (coveredComponent != nullptr)
        if (auto* picture = coveredComponent->getCachedComponentImage())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (getLocalPoint (coveredComponent, juce::Point<int>()));
            picture->paint (g);
        }

    g.setColour (fadeGradient.getColourAtPosition (fadePosition));
    g.fillAll();
}
