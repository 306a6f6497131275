#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>

#include <VxEcosystem/Cabinet.h>

#include <JuceHeader.h>

#include <cstdint>
#include <optional>

namespace ecosystemgui
{
/** Where a cabinet stands on screen: cabinets are drawn at 4 screen pixels per centimetre of
    their real height, their pictures taken as 341 by 360 pixels. Made for one cabinet and side
    and dropped; the picture is loaded on first use through the cabinet picture cache and stays
    there.

    A cabinet whose heights are 0 or below has no usable scale: its scale is 0 and it has no
    picture (the catalogue files it comes from are outside input). The scale is kept at 8 at
    most, so a wrong height cannot ask for a picture of any size. */
class CabinetPositioner
{
public:
    enum CabinetSide : std::int32_t
    {
        front = 0,
        back = 1
    };

    static constexpr int referenceWidth = 341;
    static constexpr int referenceHeight = 360;
    static constexpr double maximumScale = 8.0;

    CabinetPositioner (const CabinetHandler& handler, const ecosystem::Cabinet& cabinet, CabinetSide side);

    /** Screen pixels per picture pixel; 0 when the cabinet's heights give none. */
    double getScale() const noexcept { return scale_; }
    bool hasUsableScale() const noexcept { return scale_ > 0.0; }

    const ecosystem::Cabinet& getCabinet() const noexcept { return *cabinet_; }
    CabinetSide getSide() const noexcept { return side_; }

    /** "micPosition" for the front, "micBackPosition" for the back, in picture pixels. */
    juce::Point<float> getMicrophonePosition() const;

    /** The picture of the side (the built-in one when the cabinet's own cannot be loaded); a
        null image when neither can be loaded or the scale is unusable. */
    const juce::Image& getImage();

    /** The first column left of the microphone, on its row, whose pixel has an alpha above 30;
        0 when there is none or the microphone lies outside the picture. */
    int getLeftBorder();

    /** round(v × scale), halves to even. */
    int scaled (double value) const;

    /** The picture at an address through the cabinet picture cache. One that cannot be loaded
        or decoded (logged when bytes came that are no picture) gives the built-in picture of
        the kind, and a null image when that cannot be loaded either. */
    static juce::Image loadImage (const common::URIInfo& uri, ecosystem::Cabinet::Image kind);

private:
    double scale_ = 0.0;
    const ecosystem::Cabinet* cabinet_;
    CabinetSide side_;
    const CabinetHandler& handler_;
    std::optional<juce::Image> image_;
    std::optional<int> leftBorder_;
};
} // namespace ecosystemgui
