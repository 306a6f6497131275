#pragma once

#include <JuceHeader.h>

namespace gui
{
/** The application's look-and-feel: its colour scheme and colours, alert windows and their
    fonts, the skin's tick box, the popup-menu font of the host and its own tooltips. */
class VelaruneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 accentColour = 0xff746192;
    static constexpr const char* tickBoxImage = "dialogs/common/box_checkbox";

    /** Installs the colour scheme, then the colours. */
    VelaruneLookAndFeel();

    static juce::LookAndFeel_V4::ColourScheme getVelaruneColourScheme();

    void setAlertWindowTitleFont (const juce::Font& font)   { alertWindowTitleFont_ = font; }
    void setAlertWindowMessageFont (const juce::Font& font) { alertWindowMessageFont_ = font; }

    int getDefaultScrollbarWidth() override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The framework's message boxes appear as the application's alert (gui::AlertWindow),
        centred on the display of the associated component; warnings are logged. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numberOfButtons, juce::Component* associatedComponent) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::Font alertWindowTitleFont_;
    juce::Font alertWindowMessageFont_;
};

struct LookAndFeelHelpers
{
    /** Centred, word-wrapped tooltip text at height 16, lines balanced within 400 pixels. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
};
} // namespace gui
