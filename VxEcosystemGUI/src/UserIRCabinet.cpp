/*
 * Shows the current user IR with its name, length and waveform, and steps through the IRs by arrow
 * buttons or mouse wheel. Stepping only calls the handler; its change event leads to updateIR(),
 * which sets the name and requests the data. The waveform event then brings the samples to
 * showWaveform(), which fills in the curve and the length.
 */
#include <VxEcosystemGUI/UserIRCabinet.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/WaveFormComponent.h>

#include <VxModel/Parameter.h>

namespace ecosystemgui
{
namespace
{
juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    // Guards layouts smaller than their margins: a width of 5 - 10 becomes 0 rather than -5.
    return { x, y, std::max (0, w), std::max (0, h) };
}

void setUpLabel (juce::Label& label, float fontHeight, juce::Justification justification)
{
    label.setFont (juce::Font (fontHeight));
    label.setJustificationType (justification);
    // A scale of 1 keeps long text from being squeezed horizontally to fit.
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

UserIRCabinet::UserIRCabinet (const model::ParameterSet& parameterSet, UserIRHandler& handler, bool showSlicePicture)
    : CompositeComponent (resourceFolder),
      parameterSet_ (parameterSet),
      handler_ (handler),
      irChanged_ (handler.getUserIRChangedSubject(), [this] (const UserIRHandler::UserIRChangedEvent&) { updateIR(); }),
      irWaveformReceived_ (handler.getIRWaveformReceivedSubject(),
                           [this] (const UserIRHandler::IRWaveformReceivedEvent& event) { showWaveform (event); })
{
    setBounds (0, 0, 650, 500);
    const int width = getWidth(), height = getHeight();

    if (showSlicePicture)
    {
        const auto* slice = dynamic_cast<model::NumericalParameter<int>*> (parameterSet_.getParameter ("slice-number").get());
        // A missing slice parameter falls back to picture ir_0.png.
        const int number = slice != nullptr ? slice->getValue() : 0;
        auto& picture = addChild<gui::BackgroundImage> (getResource ("ir_" + juce::String (number) + ".png"));
        picture.setCentrePosition (325, 300);
    }

    // Name and length rows take up to 100 px each, the name row first. At 650 x 500 this leaves
    // the waveform 590 x 240 at (30, 130), after its 30 px margins.
    const int a = std::min (height, 100);
    const int b = std::min (height - a, 100);

    nameLabel_ = &addChild<juce::Label> (nonNegative (5, 5, width - 10, a - 10));
    setUpLabel (*nameLabel_, 28.0f, juce::Justification::centred);

    lengthLabel_ = &addChild<juce::Label> (nonNegative (5, height - b + 5, width - 10, b - 10));
    setUpLabel (*lengthLabel_, 20.0f, juce::Justification::right);

    waveform_ = &addChild<gui::WaveFormComponent> (nonNegative (30, a + 30, width - 60, height - a - b - 60));

    auto& left = addChild<gui::Button> (getResource ("nav_left.png"));
    left.setTopLeftPosition (0, nameLabel_->getBounds().getCentreY() - left.getHeight() / 2);
    left.onClick = [this] { handler_.toPrevious(); };

    auto& right = addChild<gui::Button> (getResource ("nav_right.png"));
    right.setTopLeftPosition (width - left.getWidth(), left.getY());
    right.onClick = [this] { handler_.toNext(); };

    updateIR();
}

UserIRCabinet::~UserIRCabinet() = default;

void UserIRCabinet::updateIR()
{
    nameLabel_->setText (handler_.getCurrentIR().name, juce::sendNotification);
    // The old length is cleared until the new data arrives, so it never stands beside the new
    // name.
    lengthLabel_->setText ({}, juce::sendNotification);
    handler_.requestIRData();
}

int UserIRCabinet::lengthInMilliseconds (size_t sampleCount)
{
    // Both divisions round down, so every full 896 samples count as 20 ms. 4480 samples give 5
    // steps, or 100; 5376 give 120, reported as 100; fewer than 896 give 0.
    const auto length = (int) (sampleCount / 128 / 7) * 20;
    // The unit's lengths are 20, 40, 100 and 200 ms; the nearest whole steps below them are
    // 120 and 220 ms, which would read as lengths the unit does not have.
    if (length == 120)
        return 100;
    if (length == 220)
        return 200;
    return length;
}

void UserIRCabinet::showWaveform (const UserIRHandler::IRWaveformReceivedEvent& event)
{
    waveform_->samples = event.samples;
    // The status only takes 0 to 4; any other source is shown as 0.
    waveform_->status = event.source >= 0 && event.source < 5 ? (int) event.source : 0;
    waveform_->updatePath();

    const auto length = lengthInMilliseconds (event.samples.size());
    // A length of 0 leaves the label empty instead of reading "0ms".
    lengthLabel_->setText (length != 0 ? juce::String (length) + "ms" : juce::String(), juce::sendNotification);
    repaint();
}

void UserIRCabinet::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0x7F000000));
    g.fillRoundedRectangle (area, 25.0f);
    g.setColour (juce::Colour (0x7FFFFFFF));
    g.drawRoundedRectangle (area, 25.0f, 2.0f);
}

void UserIRCabinet::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY > 0.0f)
        handler_.toPrevious();
    else
        handler_.toNext();
}
} // namespace ecosystemgui
