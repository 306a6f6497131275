/*
 * Checks the modern buttons and sliders through what they report and what they paint. The paint
 * tests set state directly, take a Snapshot and read pixels from it; a Snapshot is a picture of
 * that moment, so a change needs a new one. The glow is stepped by calling timerCallback() by
 * hand, so no message loop has to run for it. The click tests go another way: they send input
 * through a small window and read the order of calls from a log.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/ChannelFilterButton.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/ModernLinkButton.h>
#include <mixer/gui/ModernPolarityButton.h>
#include <mixer/gui/ModernSlider.h>
#include <testsupport/InputInjector.h>

#include <functional>
#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using LF = ZoModernLookAndFeel;

namespace
{
/** Records each click as "<name> <command?>" and may act on it. */
struct ClickRecorder : ModifierKeyButton::Listener
{
    ClickRecorder (juce::String nameToUse, std::vector<juce::String>& logToUse) : name (nameToUse), log (logToUse) {}

    void buttonClicked (juce::Button*, const juce::ModifierKeys& modifiers) override
    {
        // Logged before the hook runs, because the hook may delete the button.
        log.push_back (name + (modifiers.isCommandDown() ? " command" : "") + (modifiers.isAltDown() ? " alt" : ""));
        if (onClick)
            onClick();
    }
    void buttonStateChanged (juce::Button*) override { ++stateChanges; }

    juce::String name;
    std::vector<juce::String>& log;
    std::function<void()> onClick;
    int stateChanges = 0;
};

struct PlainRecorder : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

struct ButtonWindow : juce::Component
{
    // Held by pointer so that a listener can delete the button in the middle of its own click.
    std::unique_ptr<ModifierKeyButton> button = std::make_unique<ModifierKeyButton> ("Solo");

    ButtonWindow()
    {
        setBounds (100, 100, 200, 100);
        button->setBounds (20, 20, 80, 40);
        addAndMakeVisible (*button);
    }
};

const juce::Colour red (0xffff0000), blue (0xff0000ff);

/** The body colour an illuminated button shows at a glow position. */
juce::Colour bodyAt (const IlluminatedButton& b, double position)
{
    // Position 0 is the off colour and 1 the on colour. The cut in saturation comes on top, so red
    // at position 0 ends up as about (255, 26, 26) and not as pure red.
    return juce::ColourGradient (b.glowOffColour, 0.0f, 0.0f, b.glowOnColour, 1.0f, 0.0f, false)
        .getColourAtPosition (position)
        .withMultipliedSaturation (0.9f);
}

/** Red, also where antialiasing blends it into what is under it. */
bool reddish (juce::Colour c)
{
    return c.getAlpha() > 40 && c.getRed() > 100 && c.getGreen() < 80 && c.getBlue() < 80;
}

juce::Colour centreOf (juce::Component& c)
{
    // The button's text would cover this pixel, so tests that read the body here clear the text
    // first.
    return Snapshot (c).pixelAt (c.getWidth() / 2, c.getHeight() / 2);
}
} // namespace

struct ModifierKeyButtonTest : ModernLookAndFeelTest
{
};

TEST_F (ModifierKeyButtonTest, CtrlClickReachesListenersLastAddedFirstWithTheCommandFlag)
{
    ButtonWindow window;
    InputInjector input (window);
    std::vector<juce::String> log;
    ClickRecorder first ("first", log), second ("second", log);
    PlainRecorder plain;

    window.button->addListener (&first);
    window.button->addListener (&second);
    // If adding again moved it to the end, it would be told before the second one, and the log
    // below would start with it.
    window.button->addListener (&first); // ignored
    // The cast picks one of the two addListener() overloads, as a bare nullptr would fit both; a
    // null listener is left out.
    window.button->addListener ((ModifierKeyButton::Listener*) nullptr);
    window.button->addListener (&plain);

    // On Windows and Linux JUCE defines the command modifier as Ctrl, which is why the log says
    // command for this click.
    input.click (*window.button, juce::ModifierKeys::ctrlModifier);
    input.advanceClock (1000);
    input.click (*window.button, juce::ModifierKeys::altModifier);

    EXPECT_EQ (log, (std::vector<juce::String> { "second command", "first command", "second alt", "first alt" }));
    EXPECT_EQ (plain.clicks, 2);
    EXPECT_GT (first.stateChanges, 0);
}

TEST_F (ModifierKeyButtonTest, ListenerThatDeletesTheButtonEndsTheNotification)
{
    ButtonWindow window;
    InputInjector input (window);
    std::vector<juce::String> log;
    ClickRecorder earlier ("earlier", log), deleter ("deleter", log);
    PlainRecorder plain;
    deleter.onClick = [&] { window.button.reset(); };

    window.button->addListener (&earlier);
    // Added after the earlier one, so it is called first; the button is gone before the other
    // listeners get their turn.
    window.button->addListener (&deleter);
    window.button->addListener (&plain);

    input.click (*window.button, juce::ModifierKeys::ctrlModifier);

    EXPECT_EQ (window.button, nullptr);
    EXPECT_EQ (log, (std::vector<juce::String> { "deleter command" }));
    // Zero clicks also shows the order of the two kinds: listeners with modifiers are told before
    // ordinary ones, so the deletion cuts these off.
    EXPECT_EQ (plain.clicks, 0);
}

TEST_F (ModernLookAndFeelTest, IlluminatedButtonGlowsThroughFourStepsWhenSwitchedFromCode)
{
    IlluminatedButton button ("Glow", red, blue, juce::Colours::white, 0);
    button.setButtonText ({});
    button.setBounds (0, 0, 60, 40);

    EXPECT_EQ (describe (centreOf (button)), describe (bodyAt (button, 0.0)));
    EXPECT_FALSE (button.isGlowRunning());

    // The glow starts although no notification is sent, as it follows the toggle state and not the
    // click.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (button.isGlowRunning());

    // Five positions but four ticks: step 0 is read before the first tick, step 2 expects position
    // 0.5, and the timer has to stop itself on reaching step 4.
    for (int step = 0; step <= 4; ++step)
    {
        SCOPED_TRACE (step);
        const auto shown = centreOf (button);
        const auto expected = bodyAt (button, step * 0.25);
        EXPECT_TRUE (Snapshot::coloursMatch (shown, expected, 2)) << describe (shown) << " vs " << describe (expected);
        EXPECT_EQ (button.isGlowRunning(), step < 4);
        if (step < 4)
            button.timerCallback();
    }
    EXPECT_EQ (button.getGlowStep(), 4);
}

TEST_F (ModernLookAndFeelTest, IlluminatedButtonRestartsTheGlowFromTheOtherEnd)
{
    IlluminatedButton button ("Glow", red, blue, juce::Colours::white, 0);
    button.setButtonText ({});
    button.setBounds (0, 0, 60, 40);

    button.setToggleState (true, juce::dontSendNotification);
    button.timerCallback();
    button.timerCallback();
    EXPECT_EQ (button.getGlowStep(), 2);

    // The step counts up from 0 in both directions. Switching off at step 2 does not turn back
    // from the half-way colour: the glow jumps to the full on colour and takes four whole ticks to
    // fade.
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (button.getGlowStep(), 0);
    EXPECT_TRUE (button.isGlowRunning());
    // Fading out starts from the full on colour.
    EXPECT_TRUE (Snapshot::coloursMatch (centreOf (button), bodyAt (button, 1.0), 2));
    for (int i = 0; i < 4; ++i)
        button.timerCallback();
    EXPECT_FALSE (button.isGlowRunning());
    EXPECT_TRUE (Snapshot::coloursMatch (centreOf (button), bodyAt (button, 0.0), 2));
}

TEST_F (ModernLookAndFeelTest, IlluminatedButtonConstructorsChooseTheirColours)
{
    // With no colours given, all five come from the look and feel, and the name doubles as the
    // text.
    IlluminatedButton plain ("Plain", 0);
    EXPECT_EQ (plain.glowOffColour, lookAndFeel.findColour (LF::backgroundColourId));
    EXPECT_EQ (plain.glowOnColour, lookAndFeel.findColour (LF::activeColourId));
    EXPECT_EQ (plain.textOffColour, lookAndFeel.findColour (LF::textColourId));
    EXPECT_EQ (plain.textOnColour, lookAndFeel.findColour (LF::textOnColourId));
    EXPECT_EQ (plain.outlineColour, lookAndFeel.findColour (LF::outlineColourId));
    EXPECT_EQ (plain.getButtonText(), "Plain");
    EXPECT_TRUE (plain.getClickingTogglesState());

    IlluminatedButton single ("Single", red, juce::Button::ConnectedOnLeft);
    EXPECT_EQ (single.glowOffColour, red);
    EXPECT_EQ (single.textOffColour, lookAndFeel.findColour (LF::activeColourId));
    // The JUCE button colour id carries the text colour here, not the body colour.
    EXPECT_EQ (single.findColour (juce::TextButton::buttonColourId), single.textOffColour);
    EXPECT_TRUE (single.isConnectedOnLeft());

    IlluminatedButton three ("Three", red, blue, juce::Colours::green, 0);
    EXPECT_EQ (three.glowOnColour, blue);
    EXPECT_EQ (three.textOffColour, lookAndFeel.findColour (LF::textColourId));
    EXPECT_EQ (three.textOnColour, juce::Colours::green);
}

TEST_F (ModernLookAndFeelTest, IlluminatedSymbolIsStrokedOrFilled)
{
    IlluminatedButton button ("Symbol", 0);
    button.setButtonText ({});
    button.setBounds (0, 0, 40, 40);
    button.symbolOnly = true;
    button.textOffColour = red;
    // Symbols are drawn in a unit square that is scaled to the button: on 40 by 40 this rectangle
    // runs from 10 to 30.
    button.offSymbol.addRectangle (0.25f, 0.25f, 0.5f, 0.5f);

    // Stroked: the square's outline in the text colour, its inside left clear.
    Snapshot stroked (button);
    EXPECT_EQ (stroked.pixelAt (20, 20).getAlpha(), 0);
    // The left edge lies at x 10 and is 20 rows tall, so 24 red pixels need a line more than one
    // pixel wide.
    EXPECT_GE (stroked.countPixelsWhere ({ 8, 8, 4, 24 }, reddish), 24);

    // A thickness of zero means fill. The region checked starts 2 pixels inside the square, clear
    // of its blended edges.
    button.symbolStrokeThickness = 0.0f;
    Snapshot filled (button);
    EXPECT_TRUE (filled.regionIs ({ 12, 12, 16, 16 }, red));

    // Without a symbol, symbol-only shows the text alone, and no body.
    button.offSymbol.clear();
    button.setButtonText ("A");
    Snapshot text (button);
    EXPECT_GT (text.countPixels (red, 40), 5);
    EXPECT_EQ (text.pixelAt (2, 2).getAlpha(), 0);
}

TEST_F (ModernLookAndFeelTest, PolarityButtonShowsItsSymbolOnTheBody)
{
    ModernPolarityButton button ("Polarity");
    EXPECT_TRUE (button.getButtonText().isEmpty());
    EXPECT_TRUE (button.isConnectedOnLeft() && button.isConnectedOnRight() && button.isConnectedOnTop()
                 && button.isConnectedOnBottom());
    EXPECT_FALSE (button.symbolOnly);

    // A ring of radius 0.2 from (0.5, 0.3), crossed by a slash.
    const auto bounds = button.offSymbol.getBounds();
    EXPECT_NEAR (bounds.getX(), 0.3f, 0.001f);
    EXPECT_NEAR (bounds.getY(), 0.3f, 0.001f);
    EXPECT_NEAR (bounds.getWidth(), 0.4f, 0.001f);
    // Half-way between the ring's top at 0.3 and its centre at 0.5, so the path counts the inside
    // of the ring as covered.
    EXPECT_TRUE (button.offSymbol.contains (0.5f, 0.4f));

    button.setBounds (0, 0, 40, 40);
    button.textOffColour = red;
    Snapshot shot (button);
    EXPECT_GT (shot.countPixelsWhere ({ 18, 10, 4, 4 }, reddish), 0); // the ring's top at y 12
    EXPECT_GT (shot.countPixelsWhere ({ 18, 18, 4, 4 }, reddish), 0); // the slash through the centre
    EXPECT_EQ (shot.countPixelsWhere ({ 0, 0, 40, 8 }, reddish), 0);
}

TEST_F (ModernLookAndFeelTest, LinkButtonCentresItsButtonOnALine)
{
    ModernLinkButton link;
    link.setBounds (0, 0, 70, 25);
    EXPECT_EQ (link.getName(), "Modern Link Button");
    EXPECT_EQ (link.getButton().getName(), "Link Button");
    EXPECT_EQ (link.getButton().getBounds(), juce::Rectangle<int> (25, 0, 20, 25));
    EXPECT_FALSE (link.getButton().getClickingTogglesState());
    EXPECT_EQ (link.getButton().glowOnColour, lookAndFeel.findColour (LF::backgroundColourId));

    link.setColour (LF::outlineColourId, red);
    Snapshot shot (link);
    // Left of the button, at the middle of the height of 25, where the line runs; the wide
    // tolerance allows for blending.
    EXPECT_TRUE (shot.regionContains ({ 6, 12, 4, 2 }, red, 60));
}

TEST_F (ModernLookAndFeelTest, FilterButtonRingIsBlackWhenOnAndWhiteWhenOff)
{
    ChannelFilterButton button ("Mic View Button");
    button.setButtonText ("MIC");
    button.setBounds (0, 0, 40, 42);
    EXPECT_EQ (button.getName(), "Mic View Button");

    // Ring of radius 6 around (20, 10.5).
    EXPECT_EQ (describe (Snapshot (button).pixelAt (20, 10)), describe (juce::Colours::white));
    button.setToggleState (true, juce::dontSendNotification);
    // The pixel lies at the middle of the ring, so it is the inside that is white or black.
    EXPECT_EQ (describe (Snapshot (button).pixelAt (20, 10)), describe (juce::Colours::black));
}

TEST_F (ModernLookAndFeelTest, ModernSliderStyles)
{
    struct Case
    {
        ModernSlider::ModernSliderstyle style;
        double minimum, maximum, skew;
        bool snaps;
    };
    for (auto c : { Case { ModernSlider::panStyle, 0.0, 1.0, 1.0, true },
                    Case { ModernSlider::levelStyle, -128.0, 0.0, 4.0, false },
                    Case { ModernSlider::trimStyle, -6.0, 6.0, 1.0, false },
                    Case { ModernSlider::flatLevelStyle, -128.0, 0.0, 2.0, false } })
    {
        SCOPED_TRACE ((int) c.style);
        ModernSlider slider ("Knob", c.style);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getMinimum(), c.minimum);
        EXPECT_EQ (slider.getMaximum(), c.maximum);
        EXPECT_EQ (slider.getInterval(), 0.0);
        EXPECT_EQ (slider.getSkewFactor(), c.skew);
        EXPECT_FALSE (slider.isSymmetricSkew());
        EXPECT_EQ (slider.getSliderSnapsToMousePosition(), c.snaps);
        EXPECT_TRUE (slider.getProperties()["style"].isInt());
        EXPECT_EQ ((int) slider.getProperties()["style"], (int) c.style);
        EXPECT_EQ (slider.getProperties().contains ("ptr"), c.style == ModernSlider::flatLevelStyle);
    }

    ModernSlider flat ("Flat", ModernSlider::flatLevelStyle);
    const auto& p = flat.getProperties();
    EXPECT_TRUE (p["scaleFromEdge"].isDouble());
    // These are float values widened to double: 0.02f becomes 0.019999999552965164. Storing the
    // double 0.02 instead would fail this exact comparison.
    EXPECT_EQ ((double) p["scaleFromEdge"], 0.019999999552965164);
    EXPECT_EQ ((double) p["ptr"], 0.6000000238418579);
    EXPECT_TRUE (p["halfSeg"].isInt());
    EXPECT_EQ ((int) p["halfSeg"], 1);
    EXPECT_EQ ((double) p["chamfer"], 8.0);
    EXPECT_EQ ((double) p["shadow"], 0.0);
    EXPECT_EQ (flat.findColour (LF::rotaryScaleColourId), juce::Colour (0xffbfc0c2));
    EXPECT_EQ (flat.findColour (juce::Slider::thumbColourId), juce::Colour (0xffe5e6ea));
    EXPECT_EQ (flat.findColour (juce::Slider::trackColourId), juce::Colour (0xffc5c6ca));
    EXPECT_EQ (flat.findColour (LF::shadowColourId), juce::Colour (0x2f000000));

    // The middle of the knob's travel.
    EXPECT_NEAR (ModernSlider ("L", ModernSlider::levelStyle).proportionOfLengthToValue (0.5), -20.4, 0.05);
    // A skewed slider gives minimum + range times proportion to the power of 1 / skew. Skew 4:
    // -128 + 128 times 0.841 is about -20.4; skew 2: -128 + 128 times 0.707 is about -37.5.
    EXPECT_NEAR (flat.proportionOfLengthToValue (0.5), -37.5, 0.05);
}

TEST_F (ModernLookAndFeelTest, KnobValueArcRunsFromItsStyleOrigin)
{
    struct Case
    {
        ModernSlider::ModernSliderstyle style;
        double proportion;
        bool arcLeft, arcRight;
    };
    // Style 0 starts at the scale's start, the others at 12 o'clock; style 3 has no arc.
    for (auto c : { Case { ModernSlider::panStyle, 0.5, true, false },
                    Case { ModernSlider::levelStyle, 1.0, false, true },
                    Case { ModernSlider::levelStyle, 0.1, true, false },
                    Case { ModernSlider::trimStyle, 0.5, false, false },
                    Case { ModernSlider::flatLevelStyle, 1.0, false, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.style) + " at " + juce::String (c.proportion));
        ModernSlider knob ("Knob", c.style);
        knob.setBounds (0, 0, 80, 80);
        knob.setColour (juce::Slider::rotarySliderFillColourId, red);
        // Set by position and not by a fixed value, so that skewed styles also stop at the wanted
        // angle. At 0.1 a level knob's arc runs back from 12 o'clock to the left; trim at 0.5 sits
        // on its origin, so it has no arc.
        knob.setValue (knob.proportionOfLengthToValue (c.proportion));
        Snapshot shot (knob);
        // Columns 39 and 40 are left out because an arc from 12 o'clock begins there and could
        // spill into the other half; up to 3 stray pixels are tolerated.
        EXPECT_EQ (shot.countPixels ({ 0, 0, 39, 80 }, red, 40) > 3, c.arcLeft);
        EXPECT_EQ (shot.countPixels ({ 41, 0, 39, 80 }, red, 40) > 3, c.arcRight);
    }
}

TEST_F (ModernLookAndFeelTest, TinyKnobPaintsWithoutFailing)
{
    for (auto style : { ModernSlider::panStyle, ModernSlider::levelStyle, ModernSlider::flatLevelStyle })
    {
        ModernSlider knob ("Knob", style);
        knob.setBounds (0, 0, 19, 19);
        Snapshot shot (knob);
        EXPECT_EQ (shot.getArea(), juce::Rectangle<int> (0, 0, 19, 19));
    }

    // A plain slider sets none of these properties itself, so the test can give it a style number
    // outside the known ones and a negative ptr. The drawing code has to cope and still cover more
    // than 100 of the 3600 pixels.
    juce::Slider odd (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    odd.getProperties().set ("style", 7); // drawn as style 1
    odd.getProperties().set ("scaleFromEdge", 0.6);
    odd.getProperties().set ("ptr", -1.0);
    odd.setBounds (0, 0, 60, 60);
    Snapshot shot (odd);
    EXPECT_GT (shot.countPixelsWhere (shot.getArea(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 100);
}
