#pragma once

#include <JuceHeader.h>

/** Meter orientation handed to ZoModernLookAndFeel::drawLevelMeter by the meters:
    0 rises from the bottom, anything else grows from the left. */
using ModernMeterstyle = int;

/** The look and feel of the modern style: a dark scheme, the modern widgets' own colour IDs,
    three embedded weights of one typeface ("T-Star Pro" to the rest of the program), and the
    drawing of knobs, faders, meters, buttons, boxes, bars, labels and tabs.

    A few colours are taken from the first component drawn and kept for the rest of the
    process (the meter background, the toggle circle and outline, the progress bar fill and
    outline): later colour changes do not reach them. */
class ZoModernLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The modern widgets look these up on themselves, so a component may override any of
        them. Several are chosen as a base ID plus an index. */
    enum ColourIds
    {
        backgroundColourId = 0x2000000,
        sidebarBackgroundColourId = 0x2000001,
        darkBackgroundColourId = 0x2000002,
        outlineColourId = 0x2000003,
        secondaryOutlineColourId = 0x2000004,
        activeColourId = 0x2000005,
        textColourId = 0x2000006,
        textOnColourId = 0x2000007, // always textColourId + 1
        faderFillColourId = 0x2000008,
        shadowColourId = 0x2000009,
        monitorPanelColourId = 0x200000a,
        redAccentColourId = 0x200000b,
        yellowAccentColourId = 0x200000c,

        meterWellColourId = 0x2000101,
        meterBackgroundColourId = 0x2000102,
        meterHighColourId = 0x2000103,
        meterMidColourId = 0x2000104,
        meterLowColourId = 0x2000105,

        channelColourId = 0x2000201, // + index 0-4

        rotaryScaleColourId = 0x4000001
    };

    static constexpr int numChannelColours = 5;

    /** The fader scale: nine texts (the tenth, "∞", is appended at construction) at
        positions given as proportions of the scale height from the upper end. */
    static const char* const markerText[9];
    static constexpr float markers[10] = { 1.0f, 0.831f, 0.691f, 0.579f, 0.466f,
                                           0.354f, 0.242f, 0.129f, 0.073f, 0.0f };

    /** The family name the program asks for, and the full names of its three faces. */
    static constexpr const char* familyName = "T-Star Pro";
    static constexpr const char* boldName = "T-Star Pro Bold";
    static constexpr const char* mediumName = "T-Star Pro Medium";
    static constexpr const char* regularName = "T-Star Pro Regular";

    ZoModernLookAndFeel();
    ~ZoModernLookAndFeel() override;

    const juce::StringArray& getMarkerTexts() const noexcept { return markerTexts; }

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    /** Medium for a name containing the Medium face's name, Regular for the Regular face's,
        Bold for everything else (so the default sans-serif font is Bold). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** LookAndFeel_V2's box with its icon inside, clear of the edges. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int width, int height) override;

    /** The glass scroll bar of LookAndFeel_V2 with corners of a quarter of its thickness;
        the classic look and feel draws its scroll bars the same way. */
    static void drawFlatCornerScrollbar (juce::LookAndFeel&, juce::Graphics&, juce::ScrollBar&, int x, int y,
                                         int width, int height, bool isScrollbarVertical, int thumbStartPosition,
                                         int thumbSize);

    /** The unlit mask of a vertical meter (no peak mark), over the meter colours' gradient. */
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    //==============================================================================
    /** The fader's scale and slot (the slider's origin is the fader's). */
    void drawLinearSliderBackground (juce::Graphics&, int width, int height, juce::Slider&);
    /** The fader's value bar, shadow and cap; nothing for horizontal styles. */
    void drawLinearSliderThumb (juce::Graphics&, int width, int height, juce::Slider&);

    /** Covers the unlit part of a meter already drawn fully lit, with a soft edge, and draws
        the peak mark in `gradient`. Level and peak are proportions of the meter's length. */
    void drawLevelMeter (juce::Graphics&, int width, int height, float level, float peak,
                         const juce::ColourGradient& gradient, ModernMeterstyle style);

    /** The part of a meter at that level that drawLevelMeter leaves showing, even in part:
        the only part where the lit picture needs drawing, since the mask covers the rest with
        an opaque colour. Empty when nothing shows. */
    static juce::Rectangle<int> litMeterArea (int width, int height, float level, ModernMeterstyle style);

private:
    juce::Typeface::Ptr boldTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr regularTypeface;
    juce::StringArray markerTexts;
    const juce::String infinityText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoModernLookAndFeel)
};
