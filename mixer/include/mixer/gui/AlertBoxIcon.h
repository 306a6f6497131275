#pragma once

#include <JuceHeader.h>

/** The icon of JUCE's alert windows (the information, question and warning signs of the
    framework's message boxes, such as the software-update notice), drawn inside the box as the
    program's own boxes keep their sign inside their margins. JUCE's look-and-feels draw it
    larger than the box's corner, over the top and left edges, where the window cuts it off. */
namespace alertbox
{
/** The column JUCE's alert window leaves for the icon at the left of its text. */
constexpr int iconColumnWidth = 80;
constexpr int iconSize = 48;

/** The icon's square: centred in the column left of `textLeft`, its top level with `textTop`. */
juce::Rectangle<float> iconArea (int textLeft, int textTop);

/** Fills the window's sign (none without one) into `area`, its character cut out. */
void drawIcon (juce::Graphics&, juce::MessageBoxIconType, juce::Rectangle<float> area, juce::Colour infoColour,
               juce::Colour questionColour, juce::Colour warningColour);

/** The box of LookAndFeel_V2 (the program's look-and-feels derive from its V3): a fill, the
    text beside the icon's column, a one-pixel outline; the icon inside. */
void drawFlatBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&);

/** The round information sign of the program's own boxes (the newer-version notice): the
    alert boxes' sign in a colour of the box's style, its character cut out so that the box
    shows through. Named "Information Sign"; it fills the largest circle its bounds hold. */
class InformationSign : public juce::Component
{
public:
    explicit InformationSign (juce::Colour colour);
    void paint (juce::Graphics&) override;

private:
    juce::Colour colour;
};

/** JUCE's own look, which the program shows before an interface has given it its style, with
    its alert boxes drawn as the program's look-and-feels draw them: laid out and framed as by
    LookAndFeel_V2, the icon inside. */
class IconInsideLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** A box of LookAndFeel_V2's making that uses this look; it must not outlive it. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
};
} // namespace alertbox
