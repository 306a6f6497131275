#pragma once

#include <JuceHeader.h>

/** The look and feel of the classic style: its colours, two embedded typefaces ("Zurich BdEx
    BT" for all text, "delarge marker pen" for handwritten captions), its own scroll bars,
    progress bars and combo boxes, and faders and knobs drawn from pictures chosen by the
    slider's size and colours. Pictures are stored at twice the size they are drawn. */
class ZoLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static constexpr const char* mainTypefaceName = "Zurich BdEx BT";
    static constexpr const char* markerTypefaceName = "delarge marker pen";

    /** The slider heights and sizes the pictures are chosen by. */
    static constexpr int cueFaderHeight = 96;
    static constexpr int volumeKnobSize = 120;
    static constexpr int panKnobSize = 60;
    static constexpr int volumeKnobFrames = 101;
    static constexpr int panKnobFrames = 61;

    ZoLookAndFeel();
    ~ZoLookAndFeel() override;

    /** The sprite frame shown at a proportion of the slider's length: the smallest integer
        not below proportion × (frames − 1), kept inside the sprite. */
    static int spriteFrame (double proportion, int frames);

    juce::Typeface::Ptr getMainTypeface() const noexcept { return mainTypeface; }
    juce::Typeface::Ptr getMarkerTypeface() const noexcept { return markerTypeface; }

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    /** The marker typeface for a name containing "delarge", the main one for every other. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
    /** LookAndFeel_V2's box with its icon inside, clear of the edges. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    juce::Image volumeKnobSprite, volumeKnobShadow, volumeKnobScale, volumeKnobOver;
    juce::Image cueAFaderNormal, cueAFaderOver, cueBFaderNormal, cueBFaderOver;
    juce::Image panShadow, panKnobSprite, panScale;
    juce::Image cueAPanOver, cueBPanOver, mainPanOver;
    juce::Image mainFaderNormal, mainFaderOver;
    juce::Image comboNormal, comboOver, comboPressed;
    juce::Typeface::Ptr markerTypeface;
    juce::Typeface::Ptr mainTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoLookAndFeel)
};
