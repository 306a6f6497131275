#pragma once

#include <VxEcosystemGUI/simulation/CabinetComponent.h>

namespace ecosystemgui
{
/** The front picture of the current cabinet in a 600 by 700 box, standing centred on its
    bottom edge, its size divided by the divisor (the floor line keeps the undivided scale).
    Until its creator places it, it stands where a cabinet picture anchored at (0, 0) would. */
class CabinetSelector : public simulation::CabinetComponent
{
public:
    static constexpr int boxWidth = 600;
    static constexpr int boxHeight = 700;

    CabinetSelector (juce::String resourceFolder, CabinetHandler& handler, double sizeDivisor);

    void updateCabinetImage (const ecosystem::Cabinet& cabinet) override;

    double getSizeDivisor() const noexcept { return sizeDivisor_; }

private:
    CabinetHandler& handler_;
    double sizeDivisor_;
};
} // namespace ecosystemgui
