/*
 * Shows a cabinet's front picture, scaled by the cabinet's own height and then by the selector's
 * divisor, in a box of fixed size. The box gets its size before the first update is asked for,
 * because the picture is placed against the box's width and height.
 */
#include <VxEcosystemGUI/CabinetSelector.h>

namespace ecosystemgui
{
CabinetSelector::CabinetSelector (juce::String resourceFolder, CabinetHandler& handler, double sizeDivisor)
    : simulation::CabinetComponent (resourceFolder, handler, 0, 0, nullptr),
      handler_ (handler),
      sizeDivisor_ (sizeDivisor > 0.0 ? sizeDivisor : 1.0)
{
    jassert (sizeDivisor > 0.0);
    setBounds (getX(), getY(), boxWidth, boxHeight);
    updateCabinet();
}

void CabinetSelector::updateCabinetImage (const ecosystem::Cabinet& cabinet)
{
    if (! handler_.hasCurrentCabinet())
        return;

    CabinetPositioner positioner (handler_, cabinet, CabinetPositioner::front);
    // The cast drops the fraction: a scaled width of 301 with a divisor of 2.0 gives 150.
    const auto width = (int) (positioner.scaled (CabinetPositioner::referenceWidth) / sizeDivisor_);
    const auto height = (int) (positioner.scaled (CabinetPositioner::referenceHeight) / sizeDivisor_);

    auto& picture = getPicture();
    const auto& image = positioner.getImage();
    // A scale that rounds a side down to 0 clears the picture instead of asking for an empty
    // rescale.
    picture.setImage (image.isValid() && width > 0 && height > 0 ? image.rescaled (width, height) : juce::Image(), true);
    // The floor line keeps the undivided scale.
    picture.setBounds (getWidth() / 2 - picture.getWidth() / 2, getHeight() - positioner.scaled (cabinet.yOffset.get()),
                       picture.getWidth(), picture.getHeight());
}
} // namespace ecosystemgui
