// Draws Lyrel's button pictures at build time, so that every picture in the program is our
// own and is made from source:
//
//   lyrel-artwork <bold-font-file> <output-folder> <name>...
//
// Each name becomes "<output-folder>/<name>.png".
//
// Buttons are "<Class>_<stem>_<state>_<width>x<height>" (e.g. "OkButton_ok_normal_240x120").
// States: "normal" and "over" on a white plate, "normalOn" and "overOn" on a lilac one;
// "over" pictures glow purple. Every state has its own plate colour at the probe point (12 %
// in from the left, half-way down), away from the word or sign, so that a drawn button shows
// which picture it took.
//
// Dialogue backgrounds are "<Class>_<stem>_<width>x<height>" (e.g.
// "GenericDialogueComponent_genericDialogue_800x600"): a dark brushed panel in a light frame,
// drawn at twice the size the dialogue shows it, with the headings, captions and recessed
// slots of that dialogue's layout.
//
// The classic style's knobs, faders and combo plates have fixed names (see classicPictures
// below): knob sprites stack their frames downwards, the marker turning through 270 degrees
// from the first frame to the last; cue A pictures are red, cue B blue. The stereo-link
// button's pictures ("ChannelLinkButton_stereoLink_<state>_70x70_200x468y") show two separate
// dots while unlinked (the "...On" states) and one centred dot while linked; hover lights the
// ring, a press darkens the plate.

#include <JuceHeader.h>

#include <iostream>
#include <map>

namespace
{
const juce::Colour ink (0xff2b2833);
const juce::Colour glow (0xff8a3ffc);

const std::map<juce::String, juce::Colour> plateColours = {
    { "normal", juce::Colour (0xfff4f4f6) },
    { "over", juce::Colour (0xffe9dcf7) },
    { "normalOn", juce::Colour (0xffc7aee9) },
    { "overOn", juce::Colour (0xffb28fe0) },
};

const std::map<juce::String, juce::String> words = {
    { "OkButton", "OK" },         { "UpdateButton", "UPDATE" }, { "CancelButton", "CANCEL" },
    { "NextButton", "NEXT" },     { "LargeSaveButton", "SAVE" },
};

struct Picture
{
    juce::String kind;  // the button class
    juce::String state;
    int width = 0, height = 0;
};

bool parse (const juce::String& name, Picture& picture)
{
    const auto parts = juce::StringArray::fromTokens (name, "_", {});
    if (parts.size() != 4)
        return false;
    picture.kind = parts[0];
    picture.state = parts[2];
    picture.width = parts[3].upToFirstOccurrenceOf ("x", false, false).getIntValue();
    picture.height = parts[3].fromFirstOccurrenceOf ("x", false, false).getIntValue();
    return picture.width > 0 && picture.height > 0 && plateColours.count (picture.state) != 0;
}

void drawWord (juce::Graphics& g, const juce::Font& font, const juce::String& word, juce::Rectangle<float> plate)
{
    g.setColour (ink);
    g.setFont (font.withHeight (plate.getHeight() * 0.42f).withExtraKerningFactor (0.08f));
    const auto box = plate.reduced (plate.getWidth() * 0.14f, plate.getHeight() * 0.15f).toNearestInt();
    g.drawFittedText (word, box, juce::Justification::centred, 1, 0.7f);
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> plate)
{
    // A round knob: a ring and a pointer to 12 o'clock.
    const auto centre = plate.getCentre();
    const auto r = plate.getWidth() * 0.5f;
    g.setColour (ink);
    g.drawEllipse (plate.reduced (r * 0.02f), r * 0.08f);
    g.drawLine (centre.x, centre.y, centre.x, centre.y - r * 0.7f, r * 0.14f);
}

void drawFolder (juce::Graphics& g, juce::Rectangle<float> plate)
{
    const auto area = plate.withSizeKeepingCentre (plate.getWidth() * 0.5f, plate.getWidth() * 0.38f);
    juce::Path folder;
    folder.startNewSubPath (area.getX(), area.getBottom());
    folder.lineTo (area.getX(), area.getY());
    folder.lineTo (area.getX() + area.getWidth() * 0.4f, area.getY());
    folder.lineTo (area.getX() + area.getWidth() * 0.5f, area.getY() + area.getHeight() * 0.15f);
    folder.lineTo (area.getRight(), area.getY() + area.getHeight() * 0.15f);
    folder.lineTo (area.getRight(), area.getBottom());
    folder.closeSubPath();
    g.setColour (ink);
    g.strokePath (folder, juce::PathStrokeType (plate.getWidth() * 0.05f, juce::PathStrokeType::curved));
}

void drawCross (juce::Graphics& g, juce::Rectangle<float> plate)
{
    const auto area = plate.withSizeKeepingCentre (plate.getWidth() * 0.4f, plate.getWidth() * 0.4f);
    g.setColour (ink);
    const auto thickness = plate.getWidth() * 0.07f;
    g.drawLine ({ area.getTopLeft(), area.getBottomRight() }, thickness);
    g.drawLine ({ area.getBottomLeft(), area.getTopRight() }, thickness);
}

//==============================================================================
const juce::Colour panel (0xff3b3c40);
const juce::Colour frame (0xffd9dade);
const juce::Colour recess (0xff1c1d20);

/** Backgrounds are drawn in the dialogue's own coordinates (half the picture's size: 400 x 300
    or 400 x 600), scaled to the picture. */
struct Background
{
    juce::Graphics& g;
    const juce::Font& font;

    void brushedPanel (juce::Rectangle<float> area)
    {
        g.setColour (panel);
        g.fillRect (area);
        // Fine horizontal grain; seeded, so every build draws the same picture.
        juce::Random random (7);
        for (float y = area.getY(); y < area.getBottom(); y += 0.5f)
        {
            const auto shade = (float) random.nextInt (9) / 100.0f;
            g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (shade * 0.5f));
            g.fillRect (area.getX(), y, area.getWidth(), 0.25f);
        }
        g.setColour (frame);
        g.drawRoundedRectangle (area.reduced (4.0f), 6.0f, 1.5f);
        g.setColour (frame.withAlpha (0.25f));
        g.drawRoundedRectangle (area.reduced (6.0f), 5.0f, 0.5f);
    }

    void heading (const juce::String& text, juce::Rectangle<float> area)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font.withHeight (15.0f).withExtraKerningFactor (0.12f));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    void rule (float y)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (30.0f, y, 340.0f, 1.0f);
    }

    void caption (const juce::String& text, juce::Rectangle<float> area)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font.withHeight (12.0f).withExtraKerningFactor (0.06f));
        g.drawText (text, area, juce::Justification::centredLeft, false);
    }

    void slot (juce::Rectangle<float> area)
    {
        g.setColour (recess);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (area.translated (0.0f, 0.5f), 4.0f, 1.0f);
        g.setColour (frame.withAlpha (0.35f));
        g.drawRoundedRectangle (area.expanded (1.0f), 5.0f, 0.5f);
    }
};

juce::Image drawBackground (const juce::String& kind, int width, int height, const juce::Font& font)
{
    if (width <= 0 || height <= 0)
        return {};
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto logicalHeight = height * 400 >= width * 450 ? 600.0f : 300.0f;
    g.addTransform (juce::AffineTransform::scale ((float) width / 400.0f, (float) height / logicalHeight));
    Background b { g, font };
    b.brushedPanel ({ 0.0f, 0.0f, 400.0f, logicalHeight });

    // The progress bar's slot, where the dialogues put their bar: 302 x 32 at (49, 149).
    const juce::Rectangle<float> barSlot (47.0f, 147.0f, 306.0f, 36.0f);

    if (kind == "GenericDialogueComponent")
    {
        b.rule (60.0f);
        b.slot ({ 32.0f, 80.0f, 336.0f, 128.0f });
    }
    else if (kind == "GenericProgressDialogueComponent")
    {
        b.rule (60.0f);
        b.slot (barSlot);
    }
    else if (kind == "UpdateSourceComponent")
    {
        b.heading ("UPDATE FIRMWARE", { 30.0f, 22.0f, 340.0f, 28.0f });
        b.rule (56.0f);
        b.caption ("FROM MARQUEN.COM:", { 74.0f, 87.0f, 166.0f, 24.0f });
        b.caption ("FROM FILE:", { 74.0f, 152.0f, 96.0f, 24.0f });
        b.slot ({ 172.0f, 150.0f, 136.0f, 28.0f });
    }
    else if (kind == "FirmwareUpdateDialogueComponent")
    {
        b.heading ("UPDATE FIRMWARE", { 30.0f, 22.0f, 340.0f, 28.0f });
        b.rule (56.0f);
        b.caption ("PROGRESS", { 49.0f, 118.0f, 200.0f, 24.0f });
        b.slot (barSlot);
    }
    else if (kind == "LoadPresetDialogueComponent")
    {
        // The list (50, 152, 300 x 328) sits in the slot; Browse is at (180, 62).
        b.heading ("LOAD PRESET", { 30.0f, 18.0f, 340.0f, 28.0f });
        b.rule (52.0f);
        b.caption ("FROM FILE:", { 74.0f, 72.0f, 100.0f, 24.0f });
        b.caption ("STORED PRESETS:", { 50.0f, 124.0f, 300.0f, 24.0f });
        b.slot ({ 46.0f, 148.0f, 308.0f, 336.0f });
    }
    else if (kind == "SavePresetDialogueComponent")
    {
        // The name editor (56, 153, 288 x 24) sits in the slot; Browse is at (180, 62).
        b.heading ("SAVE PRESET", { 30.0f, 18.0f, 340.0f, 28.0f });
        b.rule (52.0f);
        b.caption ("TO FILE:", { 74.0f, 72.0f, 100.0f, 24.0f });
        b.caption ("PRESET NAME:", { 56.0f, 124.0f, 288.0f, 24.0f });
        b.slot ({ 52.0f, 149.0f, 296.0f, 32.0f });
    }
    else
    {
        return {};
    }
    return image;
}

juce::Image draw (const Picture& picture, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, picture.width, picture.height, true);
    juce::Graphics g (image);

    const auto w = (float) picture.width;
    const auto h = (float) picture.height;
    const auto margin = std::round (juce::jmin (w, h) * 0.08f);
    const auto plate = juce::Rectangle<float> (w, h).reduced (margin);
    const auto round = picture.kind == "RadioButton";

    juce::Path shape;
    if (round)
        shape.addEllipse (plate.withSizeKeepingCentre (juce::jmin (plate.getWidth(), plate.getHeight()),
                                                       juce::jmin (plate.getWidth(), plate.getHeight())));
    else
        shape.addRoundedRectangle (plate, juce::jmin (w, h) * 0.18f);

    if (picture.state.startsWith ("over"))
        juce::DropShadow (glow.withAlpha (0.85f), (int) margin * 2, {}).drawForPath (g, shape);

    g.setColour (plateColours.at (picture.state));
    g.fillPath (shape);
    g.setColour (ink.withAlpha (0.35f));
    g.strokePath (shape, juce::PathStrokeType (juce::jmax (1.0f, margin * 0.2f)));

    const auto inner = shape.getBounds();
    if (auto word = words.find (picture.kind); word != words.end())
        drawWord (g, font, word->second, inner);
    else if (round)
        drawKnob (g, inner);
    else if (picture.kind == "BrowseButton")
        drawFolder (g, inner);
    else if (picture.kind == "DeleteButton")
        drawCross (g, inner);
    else
        return {};

    return image;
}

//==============================================================================
// The classic style's pictures, stored at twice the size they are drawn.
const juce::Colour cueARed (0xffd0202c);
const juce::Colour cueBBlue (0xff1f4fd6);
const juce::Colour mainLilac (0xffb481d0);

float markerAngle (int frame, int frames)
{
    const auto start = -0.75f * juce::MathConstants<float>::pi;
    return start + 1.5f * juce::MathConstants<float>::pi * (float) frame / (float) (frames - 1);
}

/** One knob cap with its marker, filling `area`. */
void drawCap (juce::Graphics& g, juce::Rectangle<float> area, float angle)
{
    const auto centre = area.getCentre();
    const auto r = area.getWidth() * 0.5f;
    // Flat fills: the sprites hold a hundred frames and should stay small.
    g.setColour (juce::Colour (0xff34363b));
    g.fillEllipse (area.reduced (r * 0.04f));
    g.setColour (juce::Colour (0xff4a4c52));
    g.fillEllipse (area.reduced (r * 0.2f));
    g.setColour (juce::Colour (0xff0b0b0c));
    g.drawEllipse (area.reduced (r * 0.04f), r * 0.05f);
    const auto tip = centre.getPointOnCircumference (r * 0.8f, angle);
    const auto foot = centre.getPointOnCircumference (r * 0.35f, angle);
    g.setColour (juce::Colours::white);
    g.drawLine ({ foot, tip }, r * 0.1f);
}

juce::Image drawSprite (int side, int frames)
{
    juce::Image image (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (image);
    for (int i = 0; i < frames; ++i)
        drawCap (g, juce::Rectangle<float> (0.0f, (float) (i * side), (float) side, (float) side), markerAngle (i, frames));
    return image;
}

/** A soft shadow ring just outside a cap of radius `capRadius` (in picture pixels). */
juce::Image drawShadow (int side, float capRadius)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    const auto c = (float) side * 0.5f;
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.0f), c, c, juce::Colours::black.withAlpha (0.0f), c + c, c, true);
    const auto edge = capRadius / c;
    shade.addColour (juce::jmax (0.0, (double) edge - 0.02), juce::Colours::black.withAlpha (0.0f));
    shade.addColour (edge, juce::Colours::black.withAlpha (0.45f));
    shade.addColour (juce::jmin (0.99, (double) edge + 0.15), juce::Colours::black.withAlpha (0.0f));
    g.setGradientFill (shade);
    g.fillEllipse (0.0f, 0.0f, (float) side, (float) side);
    return image;
}

/** Tick marks on a 270-degree arc around the centre. */
juce::Image drawScale (int side, int ticks)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    const juce::Point<float> c ((float) side * 0.5f, (float) side * 0.5f);
    const auto r = (float) side * 0.5f;
    g.setColour (juce::Colour (0xffd8d8d8));
    for (int i = 0; i < ticks; ++i)
    {
        const auto angle = markerAngle (i, ticks);
        const auto major = i == 0 || i == ticks - 1 || i == ticks / 2;
        g.drawLine ({ c.getPointOnCircumference (r * (major ? 0.8f : 0.86f), angle), c.getPointOnCircumference (r * 0.97f, angle) },
                    r * (major ? 0.05f : 0.03f));
    }
    return image;
}

/** A coloured ring that lights a knob under the mouse. */
juce::Image drawGlow (int side, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> ((float) side, (float) side).reduced ((float) side * 0.06f);
    g.setColour (colour.withAlpha (0.35f));
    g.fillEllipse (area);
    g.setColour (colour);
    g.drawEllipse (area, (float) side * 0.04f);
    return image;
}

/** A fader knob: a rounded body with a groove across its middle. */
juce::Image drawFaderKnob (int width, int height, juce::Colour body, bool over)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> ((float) width, (float) height).reduced ((float) width * 0.06f, (float) height * 0.04f);
    const auto top = over ? body.brighter (0.5f) : body;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), body.darker (0.6f), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, (float) width * 0.12f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (area, (float) width * 0.12f, (float) width * 0.03f);
    g.setColour (juce::Colours::white);
    g.fillRect (area.getX(), area.getCentreY() - (float) height * 0.02f, area.getWidth(), (float) height * 0.04f);
    return image;
}

/** The combo box body: a light plate (the text is drawn over it in the base's black) with a
    drop-down arrow at the right. */
juce::Image drawComboPlate (juce::Colour plateColour)
{
    juce::Image image (juce::Image::ARGB, 448, 48, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> area (1.0f, 1.0f, 446.0f, 46.0f);
    g.setColour (plateColour);
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colour (0xff55575c));
    g.drawRoundedRectangle (area, 8.0f, 2.0f);
    juce::Path arrow;
    arrow.addTriangle (414.0f, 18.0f, 432.0f, 18.0f, 423.0f, 30.0f);
    g.setColour (ink);
    g.fillPath (arrow);
    return image;
}

/** The stereo-link button (70 x 70): a round plate with two dots apart (unlinked) or one
    centred dot (linked). */
juce::Image drawLinkButton (bool linked, const juce::String& state)
{
    juce::Image image (juce::Image::ARGB, 70, 70, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> plate (5.0f, 5.0f, 60.0f, 60.0f);
    const auto down = state == "down";
    g.setColour (down ? juce::Colour (0xff1f2023) : juce::Colour (0xff3b3c40));
    g.fillEllipse (plate);
    g.setColour (state == "over" ? glow : frame);
    g.drawEllipse (plate.reduced (1.5f), state == "over" ? 5.0f : 3.0f);
    g.setColour (linked ? mainLilac : juce::Colours::white);
    if (linked)
        g.fillEllipse (plate.withSizeKeepingCentre (22.0f, 22.0f));
    else
    {
        g.fillEllipse (juce::Rectangle<float> (16.0f, 28.0f, 14.0f, 14.0f));
        g.fillEllipse (juce::Rectangle<float> (40.0f, 28.0f, 14.0f, 14.0f));
    }
    return image;
}

juce::Image drawClassic (const juce::String& name)
{
    for (const juce::String state : { "normal", "over", "down" })
        for (const auto linked : { true, false })
            if (name == "ChannelLinkButton_stereoLink_" + state + (linked ? "" : "On") + "_70x70_200x468y")
                return drawLinkButton (linked, state);

    using Painter = juce::Image (*)();
    static const std::map<juce::String, Painter> classicPictures = {
        { "NewJucerComponent_volumeKnobSprite_170x170", [] { return drawSprite (170, 101); } },
        { "NewJucerComponent_volumeKnob_shadowLayer_240x240_200x970y", [] { return drawShadow (240, 85.0f); } },
        { "NewJucerComponent_volumeKnobScale_210x210_200x970y", [] { return drawScale (210, 11); } },
        { "NewJucerComponent_volumeKnobOver_210x210_200x970y", [] { return drawGlow (210, juce::Colours::white); } },
        { "NewJucerComponent_cueAfader_normal_50x60", [] { return drawFaderKnob (50, 60, cueARed, false); } },
        { "NewJucerComponent_cueAfader_over_50x60", [] { return drawFaderKnob (50, 60, cueARed, true); } },
        { "NewJucerComponent_cueBfader_normal_50x60", [] { return drawFaderKnob (50, 60, cueBBlue, false); } },
        { "NewJucerComponent_cueBfader_over_50x60", [] { return drawFaderKnob (50, 60, cueBBlue, true); } },
        { "PanKnobResources_cuePan_dropShadow_120x120", [] { return drawShadow (120, 45.0f); } },
        { "PanKnobResources_panKnob_sprite_90x90", [] { return drawSprite (90, 61); } },
        { "PanKnobResources_panScale_120x120", [] { return drawScale (120, 3); } },
        { "PanKnobResources_cueApanOver_100x100", [] { return drawGlow (100, cueARed); } },
        { "PanKnobResources_cueBpanOver_100x100", [] { return drawGlow (100, cueBBlue); } },
        { "PanKnobResources_mainPanOver_100x100", [] { return drawGlow (100, mainLilac); } },
        { "ChannelFaderResources_mainFader_normal_80x120", [] { return drawFaderKnob (80, 120, juce::Colour (0xff707278), false); } },
        { "ChannelFaderResources_mainFader_over_80x120", [] { return drawFaderKnob (80, 120, juce::Colour (0xff707278), true); } },
        { "comboBoxExtended_normal", [] { return drawComboPlate (juce::Colour (0xffd9dade)); } },
        { "comboBoxExtended_over", [] { return drawComboPlate (juce::Colour (0xffeeeff3)); } },
        { "comboBoxExtended_overOn", [] { return drawComboPlate (juce::Colour (0xffb9bac0)); } },
    };
    const auto found = classicPictures.find (name);
    return found != classicPictures.end() ? found->second() : juce::Image();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: lyrel-artwork <bold-font-file> <output-folder> <name>...\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::MemoryBlock fontData;
    if (! juce::File (juce::CharPointer_UTF8 (argv[1])).loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "lyrel-artwork: cannot read the font " << argv[1] << "\n";
        return 1;
    }
    const juce::Font font (juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()));

    const juce::File folder { juce::String (juce::CharPointer_UTF8 (argv[2])) };
    if (! folder.createDirectory())
    {
        std::cerr << "lyrel-artwork: cannot create " << argv[2] << "\n";
        return 1;
    }

    for (int i = 3; i < argc; ++i)
    {
        const juce::String name { juce::CharPointer_UTF8 (argv[i]) };
        Picture picture;
        auto image = drawClassic (name);
        const auto parts = juce::StringArray::fromTokens (name, "_", {});
        if (image.isValid())
            ; // a classic picture
        else if (parse (name, picture))
            image = draw (picture, font);
        else if (parts.size() == 3)
            image = drawBackground (parts[0], parts[2].upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                                    parts[2].fromFirstOccurrenceOf ("x", false, false).getIntValue(), font);
        if (! image.isValid())
        {
            std::cerr << "lyrel-artwork: no drawing for \"" << name << "\"\n";
            return 1;
        }

        // Written beside its place and then moved there, so a failed run leaves no half file.
        const auto target = folder.getChildFile (name + ".png");
        const auto temporary = target.withFileExtension (".png.part");
        {
            juce::FileOutputStream out (temporary);
            if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk()
                || ! juce::PNGImageFormat().writeImageToStream (image, out))
            {
                std::cerr << "lyrel-artwork: cannot write " << temporary.getFullPathName() << "\n";
                return 1;
            }
        }
        if (! temporary.moveFileTo (target))
        {
            std::cerr << "lyrel-artwork: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
