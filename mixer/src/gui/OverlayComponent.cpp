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

OverlayComponent::~OverlayComponent() = default;

void OverlayComponent::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        if (active)
        {
            MeterTimer::getInstance()->pause();
            if (coveredComponent != nullptr && coveredComponent->getCachedComponentImage() == nullptr)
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
    if (onFadeFinished)
        onFadeFinished (finishedActive);

    if (! finishedActive)
    {
        if (covered != nullptr)
            covered->setBufferedToImage (false);
        MeterTimer::getInstance()->resume();
    }
}

void OverlayComponent::paint (juce::Graphics& g)
{
    if (coveredComponent != nullptr)
        if (auto* picture = coveredComponent->getCachedComponentImage())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (getLocalPoint (coveredComponent, juce::Point<int>()));
            picture->paint (g);
        }

    g.setColour (fadeGradient.getColourAtPosition (fadePosition));
    g.fillAll();
}
