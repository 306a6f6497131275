/*
 * Paints the artwork of an audio program's interface in code and saves it as PNG or JPEG files, so
 * each picture follows from an entry's kind, size and options. writeAll walks the entries and
 * their outputs; for each output, draw picks a painter by kind, encode turns the picture into
 * bytes, and writeIfChanged puts them on disk. The painters share no state beyond a few constant
 * colours: each gets a Graphics and an Entry and works in pixels from the top left corner. Knobs,
 * faders and VU meters are film strips, with their frames stacked downwards in one tall picture.
 * Failures travel up as a message, where an empty string means success.
 */
#include "Artwork.h"

#include <cmath>

namespace assetgen
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

// Colours are written as alpha, red, green, blue; the leading ff makes them opaque. This one is
// the default panel colour and, darkened, the colour of the blank plates in a rack case.
const Colour panelDark (0xff2b2a30);
const Colour metal (0xff8d8f96);
// The highlight shared by the checkbox tick, the dot on the condenser microphone and the logo
// ring, so changing it recolours all three.
const Colour accent (0xffd8a13a);
const Colour screenGlow (0xff7fd0ff);

constexpr float pi = juce::MathConstants<float>::pi;

// Makes a cleared picture: transparent with an alpha channel, or black without one when opaque is
// set, because JPEG cannot store transparency.
juce::Image blank (int w, int h, bool opaque = false)
{
    // The software image type keeps the pixels in ordinary memory, so drawing does not depend on
    // the platform's native graphics.
    return juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** The entry's "font" (the absolute path of a font file, one the build depends on) at that
    height; the default bold sans-serif when the entry names none or it cannot be read. */
juce::Font fontOf (const Entry& e, float height)
{
    // The path is tested for being absolute before a File is made of it, since juce::File expects
    // a full path. If that test, the read or the typeface creation fails, control falls through to
    // the default font without reporting anything.
    const auto file = e.option ("font");
    juce::MemoryBlock data;
    if (juce::File::isAbsolutePath (file) && juce::File (file).loadFileAsData (data))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            return juce::Font (typeface).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}

/** A brushed plate: vertical gradient, a bevel and, when asked, four screws. */
void drawPlate (Graphics& g, Rectangle<float> r, Colour base, bool screws, float corner)
{
    // Layers go from back to front: gradient, brushing, bevel, screws. A later layer covers an
    // earlier one, so the order matters.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.25f), r.getX(), r.getY(), base.darker (0.35f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    // Steps three pixels at a time and makes every second line fully transparent, so the visible
    // brushing lines lie six pixels apart: rows 0, 6, 12 and so on.
    for (int i = 0; i < (int) r.getHeight(); i += 3)
    {
        g.setColour (juce::Colours::white.withAlpha ((i / 3) % 2 == 0 ? 0.025f : 0.0f));
        g.fillRect (r.getX(), r.getY() + (float) i, r.getWidth(), 1.0f);
    }
    // The bevel is a light outline with a dark one a pixel further in. The half-pixel insets
    // centre each one-pixel stroke on a row of pixels, which keeps it sharp.
    g.setColour (base.brighter (0.6f).withAlpha (0.8f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (r.reduced (1.5f), corner, 1.0f);

    // Plates of 40 by 30 pixels or less get no screws even when asked for, as the four would crowd
    // the face.
    if (screws && r.getWidth() > 40 && r.getHeight() > 30)
    {
        // The screw diameter is a fourteenth of the shorter side, held between 4 and 9 pixels. A
        // 98 by 200 plate gives 7, with the screw centres 14 pixels in from both edges of their
        // corner.
        const float s = juce::jlimit (4.0f, 9.0f, juce::jmin (r.getWidth(), r.getHeight()) / 14.0f);
        for (auto p : { r.getTopLeft() + juce::Point<float> (2 * s, 2 * s), r.getTopRight() + juce::Point<float> (-2 * s, 2 * s),
                        r.getBottomLeft() + juce::Point<float> (2 * s, -2 * s), r.getBottomRight() + juce::Point<float> (-2 * s, -2 * s) })
        {
            // The gradient spans twice the width of the screw head, so just its middle tones show
            // and the head gets a gentle diagonal sheen.
            g.setGradientFill (juce::ColourGradient (metal.brighter (0.5f), p.x - s, p.y - s, metal.darker (0.6f), p.x + s, p.y + s, false));
            g.fillEllipse (p.x - s / 2, p.y - s / 2, s, s);
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.drawLine (p.x - s / 3, p.y, p.x + s / 3, p.y, 1.0f);
        }
    }
}

// Paints the background for the "style" option, then cuts the numbered windows into it. A style
// that matches none of the named ones gets the ordinary plate, which is also the default.
void drawPanel (Graphics& g, const Entry& e)
{
    const auto r = Rectangle<float> (0, 0, (float) e.width, (float) e.height);
    const auto style = e.option ("style", "plate");
    const auto base = e.optionColour ("color", panelDark);
    if (style == "case")
    {
        // An equipment case: dark tolex with metal corners and an inner well for the sections.
        g.setColour (Colour (0xff1b1b1f));
        g.fillRect (r);
        // Lays a grid of faint dots to suggest texture. Every second row starts two pixels later:
        // row 0 has dots at x = 0, 4, 8 and row 4 at x = 2, 6, 10.
        for (int y = 0; y < e.height; y += 4)
            for (int x = (y / 4) % 2 * 2; x < e.width; x += 4)
            {
                g.setColour (juce::Colours::white.withAlpha (0.03f));
                g.fillRect ((float) x, (float) y, 1.0f, 1.0f);
            }
        // The corner squares are at most 60 pixels and otherwise an eighth of the width. They are
        // drawn before the well, which covers their inner part and leaves an angled piece of metal
        // around each corner.
        const float c = juce::jmin (60.0f, r.getWidth() / 8);
        g.setColour (metal.darker (0.2f));
        for (auto p : { r.getTopLeft(), r.getTopRight() - juce::Point<float> (c, 0), r.getBottomLeft() - juce::Point<float> (0, c),
                        r.getBottomRight() - juce::Point<float> (c, c) })
            g.fillRoundedRectangle (p.x, p.y, c, c, 6.0f);
        g.setColour (Colour (0xff0e0e11));
        // The border around the well is at most 50 pixels, or a twelfth of the width at the sides
        // and a twenty-fourth of the height at top and bottom.
        g.fillRoundedRectangle (r.reduced (juce::jmin (50.0f, r.getWidth() / 12), juce::jmin (50.0f, r.getHeight() / 24)), 4.0f);

        // A rack case: the well is filled with vented blank plates, in the column the sections
        // take (the "blanks" inset from the sides and the top), so that the part the sections
        // leave free looks like an equipped rack and not a hole.
        if (const auto inset = e.optionInt ("blanks", 0); inset > 0)
        {
            const float left = (float) inset, right = r.getWidth() - (float) inset;
            // Plates are 110 pixels high with a gap of 3, hence the step of 113. A further plate
            // needs at least 40 pixels above the bottom inset and is shortened to fit. With height
            // 320 and both insets 20, plates start at 20, 133 and 246, and the last is 54 high.
            for (float y = (float) e.optionInt ("blanks-top", inset); y + 40.0f <= r.getHeight() - (float) inset; y += 113.0f)
            {
                const auto plate = Rectangle<float> (left, y, right - left, juce::jmin (110.0f, r.getHeight() - (float) inset - y));
                drawPlate (g, plate, panelDark.darker (0.25f), true, 3.0f);
                g.setColour (Colour (0xff060607));
                // Vents are 8 pixels wide with gaps of 10, and stay 60 pixels away from both ends
                // so they do not run into the screws.
                for (float x = plate.getX() + 60.0f; x + 8.0f < plate.getRight() - 60.0f; x += 18.0f)
                    g.fillRoundedRectangle (x, plate.getCentreY() - 22.0f, 8.0f, 44.0f, 4.0f);
            }
        }
    }
    else if (style == "rack")
    {
        // A rack front: a plate with mounting ears and slots.
        drawPlate (g, r, base, false, 2.0f);
        // Each ear is a tenth of the width, but no more than 24 pixels. The plate is drawn without
        // screws because the ears take their place at the sides.
        const float ear = juce::jmin (24.0f, r.getWidth() / 10);
        for (float x : { 0.0f, r.getWidth() - ear })
        {
            g.setColour (metal.darker (0.3f));
            g.fillRect (x, 0.0f, ear, r.getHeight());
            g.setColour (Colour (0xff101010));
            // Mounting slots start 10 pixels down and repeat every third of the height, but no
            // closer than 20 pixels. A 90 pixel panel gets them at 10, 40 and 70.
            for (float y = 10; y + 8 < r.getHeight(); y += juce::jmax (20.0f, r.getHeight() / 3))
                g.fillRoundedRectangle (x + ear / 4, y, ear / 2, 6.0f, 3.0f);
        }
    }
    else if (style == "screen")
    {
        g.setColour (Colour (0xff050607));
        g.fillRoundedRectangle (r, 4.0f);
        // A lit screen swaps the grey gradient for a blue one and gains a glowing outline; its
        // size and frame are the same either way, so the two states can replace each other in
        // place.
        const auto lit = e.optionInt ("on", 0) != 0;
        auto inner = r.reduced (3.0f);
        g.setGradientFill (juce::ColourGradient (lit ? Colour (0xff0c3550) : Colour (0xff111417), inner.getX(), inner.getY(),
                                                 lit ? Colour (0xff06202f) : Colour (0xff0a0c0e), inner.getX(), inner.getBottom(), false));
        g.fillRoundedRectangle (inner, 3.0f);
        if (lit)
        {
            g.setColour (screenGlow.withAlpha (0.35f));
            g.drawRoundedRectangle (inner, 3.0f, 1.5f);
        }
    }
    else if (style == "strip")
    {
        // A channel strip: a tall plate with a screen window near the top.
        drawPlate (g, r, base, true, 3.0f);
        const auto disabled = e.optionInt ("disabled", 0) != 0;
        g.setColour (Colour (0xff08090a));
        g.fillRoundedRectangle (r.getX() + 10, r.getY() + 30, r.getWidth() - 20, 40, 3.0f);
        // The shade goes on after the plate and its screen window, so both are dimmed together.
        if (disabled)
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (r);
        }
    }
    else
    {
        // Screws are on unless the entry sets "screws" to 0, though drawPlate still leaves them
        // off a small plate.
        drawPlate (g, r, base, e.optionInt ("screws", 1) != 0, 4.0f);
    }

    // Windows for children placed in code: dark recesses so what lies on them stands out.
    for (int i = 0;; ++i)
    {
        // Windows are read as window0, window1 and so on until the first one that is empty, so a
        // gap in the numbering hides those after it. A value without exactly four comma-separated
        // parts is skipped, and the search goes on.
        const auto window = e.option ("window" + juce::String (i));
        if (window.isEmpty())
            break;
        juce::StringArray n;
        n.addTokens (window, ",", "");
        if (n.size() != 4)
            continue;
        // The four numbers are x, y, width and height in pixels of the finished panel. Text that
        // is not a number reads as 0.
        const Rectangle<float> w (n[0].getFloatValue(), n[1].getFloatValue(), n[2].getFloatValue(), n[3].getFloatValue());
        g.setColour (Colour (0xff0b0b0d));
        g.fillRoundedRectangle (w, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // The rim lies one pixel outside the recess, and its radius is one larger too, so the two
        // curves stay parallel at the corners.
        g.drawRoundedRectangle (w.expanded (1.0f), 5.0f, 1.0f);
    }
}

/** A knob frame: a disc and a pointer at the angle of the frame, from -135 to +135 degrees. */
void drawKnob (Graphics& g, const Entry& e, int frame)
{
    // The frame's place in the whole strip. The painters of strips use strip coordinates, and draw
    // moves the origin to match, so both sides must agree on this offset.
    const float top = (float) (frame * e.height);
    const auto box = Rectangle<float> (0, top, (float) e.width, (float) e.height);
    // The disc takes 86 percent of the shorter side, which leaves room around it for the shadow
    // shifted to the lower right.
    const float d = juce::jmin (box.getWidth(), box.getHeight()) * 0.86f;
    const auto disc = Rectangle<float> (d, d).withCentre (box.getCentre());
    // Spreads the frames evenly so that both ends of the travel are reached. With 5 frames, frame
    // 2 gives 0.5, an angle of 0 and a pointer straight up. A single frame would divide by zero,
    // so it is fixed at the lowest position.
    const float t = e.frames > 1 ? (float) frame / (float) (e.frames - 1) : 0.0f;
    const float angle = juce::degreesToRadians (-135.0f + 270.0f * t);
    const auto base = e.optionColour ("color", Colour (0xff3a3a40));

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (disc.translated (1.5f, 2.5f));
    g.setGradientFill (juce::ColourGradient (base.brighter (0.7f), disc.getX(), disc.getY(), base.darker (0.6f), disc.getRight(), disc.getBottom(), false));
    g.fillEllipse (disc);
    g.setColour (base.darker (0.8f));
    g.drawEllipse (disc.reduced (0.5f), 1.0f);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.2f), disc.getCentreX(), disc.getY(), base.darker (0.2f), disc.getCentreX(), disc.getBottom(), false));
    g.fillEllipse (disc.reduced (d * 0.12f));

    const auto c = disc.getCentre();
    const float r0 = d * 0.12f, r1 = d * 0.42f;
    g.setColour (e.optionColour ("pointer", juce::Colours::white));
    Path pointer;
    // Angles run clockwise from straight up: x uses the sine, and y subtracts the cosine because y
    // grows downwards. At -135 degrees the pointer therefore aims at the lower left.
    pointer.addLineSegment ({ c.x + r0 * std::sin (angle), c.y - r0 * std::cos (angle), c.x + r1 * std::sin (angle), c.y - r1 * std::cos (angle) },
                            juce::jmax (2.0f, d * 0.06f));
    g.fillPath (pointer);
}

/** A fader frame: the track and the cap, from the bottom (first frame) to the top. */
void drawFader (Graphics& g, const Entry& e, int frame)
{
    const float top = (float) (frame * e.height);
    const float t = e.frames > 1 ? (float) frame / (float) (e.frames - 1) : 0.0f;
    const float w = (float) e.width, h = (float) e.height;
    // The cap height sets the travel as well: the cap's centre can move over h - capH, so the
    // track and the marks are inset by half a cap at each end.
    const float capH = juce::jmax (12.0f, h * 0.11f);
    g.setColour (Colour (0xff0a0a0c));
    g.fillRoundedRectangle (w / 2 - 3, top + capH / 2, 6, h - capH, 3.0f);
    // Eleven marks divide the travel into tenths, placed where the centre of the cap comes to
    // rest. For h = 200 the cap is 22 high and mark 5 lies at 11 + 89 = 100, just where the cap is
    // centred at half travel.
    for (int i = 0; i <= 10; ++i)
    {
        const float y = top + capH / 2 + (h - capH) * (float) i / 10.0f;
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillRect (w / 2 - 14, y, 6.0f, 1.0f);
        g.fillRect (w / 2 + 8, y, 6.0f, 1.0f);
    }
    // Subtracting t turns the direction round, since y grows downwards: the first frame puts the
    // cap flush with the bottom and the last puts it flush with the top.
    const float capY = top + (h - capH) * (1.0f - t);
    const auto cap = Rectangle<float> (w * 0.1f, capY, w * 0.8f, capH);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (cap.translated (1, 2), 3.0f);
    g.setGradientFill (juce::ColourGradient (metal.brighter (0.5f), cap.getX(), cap.getY(), metal.darker (0.5f), cap.getX(), cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (Colour (0xff111111));
    g.fillRect (cap.getX() + 3, cap.getCentreY() - 1, cap.getWidth() - 6, 2.0f);
}

/** A VU frame: the scale and the needle across the arc. */
void drawVu (Graphics& g, const Entry& e, int frame)
{
    const float top = (float) (frame * e.height);
    const float t = e.frames > 1 ? (float) frame / (float) (e.frames - 1) : 0.0f;
    const float w = (float) e.width, h = (float) e.height;
    const auto face = Rectangle<float> (0, top, w, h).reduced (4.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xfff4e4b8), face.getCentreX(), face.getY(), Colour (0xffd9bf82), face.getCentreX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 6.0f);
    // The needle turns about a point near the bottom of the face, and the scale's radius reaches
    // up to a fifth of the height from the top. At 50 degrees the scale is about 0.55 h to each
    // side, so a frame should be wider than about 1.1 times its height to show all of it.
    const juce::Point<float> pivot (w / 2, top + h * 0.92f);
    const float radius = h * 0.72f;
    for (int i = 0; i <= 20; ++i)
    {
        // Twenty-one marks stand 5 degrees apart from -50 to +50. Every fifth one is longer, and
        // those from mark 15, at +25 degrees, are red.
        const float a = juce::degreesToRadians (-50.0f + 100.0f * (float) i / 20.0f);
        const float r0 = radius * (i % 5 == 0 ? 0.86f : 0.9f);
        g.setColour (i >= 15 ? Colour (0xffb01e1e) : Colour (0xff2a2a2a));
        g.drawLine (pivot.x + r0 * std::sin (a), pivot.y - r0 * std::cos (a), pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a), 1.5f);
    }
    // Uses the same range as the marks, so the needle lines up with them: t = 0.75 gives +25
    // degrees, the first red mark. Change both formulas together.
    const float a = juce::degreesToRadians (-50.0f + 100.0f * t);
    g.setColour (Colour (0xff151515));
    g.drawLine (pivot.x, pivot.y, pivot.x + radius * 0.98f * std::sin (a), pivot.y - radius * 0.98f * std::cos (a), 2.0f);
    g.fillEllipse (pivot.x - 5, pivot.y - 5, 10, 10);
}

// Maps a colour name to the lamp colour. Green has no test of its own: it is the result for any
// name not listed, misspelt ones included.
Colour ledColour (const juce::String& name)
{
    if (name == "red")
        return Colour (0xffff3030);
    if (name == "yellow")
        return Colour (0xffffd030);
    if (name == "blue")
        return Colour (0xff40a0ff);
    return Colour (0xff40ff60);
}

// Paints a soft halo over the full box and a brighter lens slightly inside it. A corner radius of
// half the shorter side makes a square entry round and a long one a capsule.
void drawLed (Graphics& g, const Entry& e)
{
    const auto c = ledColour (e.option ("color", "green"));
    const auto r = Rectangle<float> (0, 0, (float) e.width, (float) e.height);
    g.setColour (c.withAlpha (0.35f));
    g.fillRoundedRectangle (r, juce::jmin (r.getWidth(), r.getHeight()) / 2);
    // A radial gradient whose pure colour is reached at the distance of the box's corner, so the
    // light centre fades gradually across the whole lens.
    g.setGradientFill (juce::ColourGradient (c.brighter (0.8f), r.getCentreX(), r.getCentreY(), c, r.getRight(), r.getBottom(), true));
    g.fillRoundedRectangle (r.reduced (1.5f), juce::jmin (r.getWidth(), r.getHeight()) / 2);
}

void drawTubes (Graphics& g, const Entry& e)
{
    const bool lit = e.optionInt ("lit", 1) != 0;
    const int count = e.optionInt ("count", 4);
    // Tubes share the width equally, and each glass takes the middle 64 percent of its slot. With
    // a width of 200 and 4 tubes a slot is 50, and the glass is 32 wide with 9 free on each side.
    const float slot = (float) e.width / (float) count;
    for (int i = 0; i < count; ++i)
    {
        const auto glass = Rectangle<float> (slot * (float) i + slot * 0.18f, 2.0f, slot * 0.64f, (float) e.height - 4.0f);
        g.setColour (Colour (0x40c8d8e0));
        g.fillRoundedRectangle (glass, glass.getWidth() / 2);
        g.setColour (Colour (0x90e0f0ff));
        g.drawRoundedRectangle (glass, glass.getWidth() / 2, 1.0f);
        const auto core = glass.reduced (glass.getWidth() * 0.3f, glass.getHeight() * 0.25f);
        if (lit)
        {
            // The glow runs out to an orange with zero alpha, so it melts into the glass. It comes
            // before the core, which must stay crisp on top of it.
            g.setGradientFill (juce::ColourGradient (Colour (0xffffb040), core.getCentreX(), core.getCentreY(), Colour (0x00ff6000), core.getRight() + 6, core.getBottom(), true));
            g.fillRoundedRectangle (core.expanded (4.0f), 4.0f);
        }
        g.setColour (lit ? Colour (0xffff8a20) : Colour (0xff505055));
        g.fillRoundedRectangle (core, 2.0f);
        g.setColour (Colour (0xff202020));
        // The dark base goes on last, hiding the rounded lower end of the glass.
        g.fillRect (glass.getX(), glass.getBottom() - 10, glass.getWidth(), 10.0f);
    }
}

/** The glyph of a button or an icon, drawn in the box. */
void drawGlyph (Graphics& g, const juce::String& shape, Rectangle<float> r, Colour c)
{
    // The shapes are measured mainly from the centre in fractions of the shorter side, so one set
    // of numbers serves all sizes. A name that matches no branch leaves the picture without a
    // glyph and reports nothing.
    g.setColour (c);
    const auto cx = r.getCentreX(), cy = r.getCentreY();
    const float s = juce::jmin (r.getWidth(), r.getHeight());
    Path p;
    if (shape == "left" || shape == "right" || shape == "up")
    {
        // The tip lies k from the centre and the flat side 0.7 k the other way. For s = 20 a left
        // arrow reaches 6 pixels left and 4.2 right, and is 12 high.
        const float k = s * 0.3f;
        if (shape == "left")
            p.addTriangle (cx - k, cy, cx + k * 0.7f, cy - k, cx + k * 0.7f, cy + k);
        else if (shape == "right")
            p.addTriangle (cx + k, cy, cx - k * 0.7f, cy - k, cx - k * 0.7f, cy + k);
        else
            p.addTriangle (cx, cy - k, cx - k, cy + k * 0.7f, cx + k, cy + k * 0.7f);
        g.fillPath (p);
    }
    else if (shape == "close")
    {
        const float k = s * 0.25f;
        g.drawLine (cx - k, cy - k, cx + k, cy + k, s * 0.1f);
        g.drawLine (cx - k, cy + k, cx + k, cy - k, s * 0.1f);
    }
    else if (shape == "info" || shape == "question" || shape == "warning")
    {
        if (shape == "warning")
        {
            p.addTriangle (cx, r.getY() + s * 0.1f, cx - s * 0.45f, cy + s * 0.4f, cx + s * 0.45f, cy + s * 0.4f);
            g.fillPath (p);
        }
        else
            g.fillEllipse (Rectangle<float> (s * 0.9f, s * 0.9f).withCentre ({ cx, cy }));
        // From here on the colour is a fixed dark one, as the mark sits on a badge already filled
        // with the glyph colour and would vanish in it.
        g.setColour (Colour (0xff1a1a1a));
        if (shape == "question")
        {
            Path q;
            // The hook runs clockwise from -108 to +144 degrees, measured from the top, and the
            // line after it brings the stroke back to the middle above the dot.
            q.addCentredArc (cx, cy - s * 0.1f, s * 0.15f, s * 0.15f, 0.0f, -pi * 0.6f, pi * 0.8f, true);
            q.lineTo (cx, cy + s * 0.12f);
            g.strokePath (q, juce::PathStrokeType (s * 0.08f));
            g.fillEllipse (cx - s * 0.05f, cy + s * 0.2f, s * 0.1f, s * 0.1f);
        }
        else
        {
            // An "i" has its dot above the stem, a "!" below it, with a gap between.
            const bool info = shape == "info";
            // For s = 100 the stem of the "i" spans -10 to +20 around the centre with the dot from
            // -32 to -20, while the "!" has its stem from -14 to +16 and the dot from +20 to +32.
            g.fillRect (cx - s * 0.05f, info ? cy - s * 0.1f : cy - s * 0.14f, s * 0.1f, s * 0.3f);
            g.fillEllipse (cx - s * 0.06f, (info ? cy - s * 0.26f : cy + s * 0.26f) - s * 0.06f, s * 0.12f, s * 0.12f);
        }
    }
    else if (shape == "cart" || shape == "cart-add" || shape == "cart-remove" || shape == "checkout")
    {
        // The outline is one open stroke: handle, down to the chassis, along it, up the front and
        // back across the top. All four cart shapes share it and its wheels, and differ in the
        // sign at the upper right.
        p.startNewSubPath (cx - s * 0.35f, cy - s * 0.25f);
        p.lineTo (cx - s * 0.25f, cy - s * 0.25f);
        p.lineTo (cx - s * 0.15f, cy + s * 0.15f);
        p.lineTo (cx + s * 0.3f, cy + s * 0.15f);
        p.lineTo (cx + s * 0.35f, cy - s * 0.12f);
        p.lineTo (cx - s * 0.2f, cy - s * 0.12f);
        g.strokePath (p, juce::PathStrokeType (s * 0.06f));
        g.fillEllipse (cx - s * 0.15f, cy + s * 0.22f, s * 0.1f, s * 0.1f);
        g.fillEllipse (cx + s * 0.18f, cy + s * 0.22f, s * 0.1f, s * 0.1f);
        // The plus is this minus bar with an upright added by the next test. Both bars are centred
        // on the same point, 0.29 s right of and 0.39 s above the centre, so they have to move
        // together.
        if (shape == "cart-add" || shape == "cart-remove")
            g.fillRect (cx + s * 0.18f, cy - s * 0.42f, s * 0.22f, s * 0.06f);
        if (shape == "cart-add")
            g.fillRect (cx + s * 0.26f, cy - s * 0.5f, s * 0.06f, s * 0.22f);
        if (shape == "checkout")
            g.drawLine (cx + s * 0.2f, cy - s * 0.35f, cx + s * 0.4f, cy - s * 0.35f, s * 0.05f);
    }
    else if (shape == "upload")
    {
        // The arrow points from the first end of the line to the second, so listing the lower end
        // first makes it point up.
        p.addArrow ({ cx, cy + s * 0.3f, cx, cy - s * 0.3f }, s * 0.1f, s * 0.35f, s * 0.25f);
        g.fillPath (p);
        g.fillRect (cx - s * 0.3f, cy + s * 0.35f, s * 0.6f, s * 0.06f);
    }
    else if (shape == "cloud")
    {
        // Overlapping pieces merge into one silhouette as long as the colour is opaque; a
        // translucent one would show the overlaps.
        g.fillEllipse (cx - s * 0.35f, cy - s * 0.05f, s * 0.35f, s * 0.3f);
        g.fillEllipse (cx - s * 0.15f, cy - s * 0.25f, s * 0.4f, s * 0.45f);
        g.fillEllipse (cx + s * 0.05f, cy - s * 0.05f, s * 0.32f, s * 0.3f);
        g.fillRect (cx - s * 0.2f, cy + s * 0.05f, s * 0.45f, s * 0.2f);
    }
    else if (shape == "computer")
    {
        g.drawRoundedRectangle (cx - s * 0.35f, cy - s * 0.3f, s * 0.7f, s * 0.45f, 2.0f, s * 0.06f);
        g.fillRect (cx - s * 0.05f, cy + s * 0.15f, s * 0.1f, s * 0.12f);
        g.fillRect (cx - s * 0.2f, cy + s * 0.27f, s * 0.4f, s * 0.05f);
    }
    else if (shape == "rack")
    {
        // Bars of 0.16 s at steps of 0.22 s leave gaps of 0.06 s between the three units.
        for (int i = 0; i < 3; ++i)
            g.fillRoundedRectangle (cx - s * 0.38f, cy - s * 0.32f + (float) i * s * 0.22f, s * 0.76f, s * 0.16f, 1.5f);
    }
    else if (shape == "trash" || shape == "trash-open")
    {
        // The open bin differs just in its lid, lifted by 0.12 s; a negative offset is upwards.
        // The body stays in place, so switching between the two pictures looks like the lid
        // moving.
        const float lid = shape == "trash-open" ? -s * 0.12f : 0.0f;
        g.fillRect (cx - s * 0.3f, cy - s * 0.3f + lid, s * 0.6f, s * 0.06f);
        p.startNewSubPath (cx - s * 0.25f, cy - s * 0.2f);
        p.lineTo (cx + s * 0.25f, cy - s * 0.2f);
        p.lineTo (cx + s * 0.2f, cy + s * 0.38f);
        p.lineTo (cx - s * 0.2f, cy + s * 0.38f);
        p.closeSubPath();
        g.fillPath (p);
    }
    else if (shape == "folder")
    {
        // The tab reaches 0.05 s below the top of the body, which hides its lower rounded corners.
        g.fillRoundedRectangle (cx - s * 0.4f, cy - s * 0.3f, s * 0.35f, s * 0.15f, 3.0f);
        g.fillRoundedRectangle (cx - s * 0.4f, cy - s * 0.2f, s * 0.8f, s * 0.5f, 3.0f);
    }
    else if (shape == "compare")
    {
        // Two overlapping discs: the stored sound and the edited one.
        const float k = s * 0.22f;
        // The circles mirror each other about the centre, from -1.7 k to 0.3 k and from -0.3 k to
        // 1.7 k, and overlap by 0.6 k.
        g.drawEllipse (cx - k * 1.7f, cy - k, k * 2.0f, k * 2.0f, s * 0.08f);
        g.fillEllipse (cx - k * 0.3f, cy - k, k * 2.0f, k * 2.0f);
    }
    else if (shape == "star")
    {
        p.addStar ({ cx, cy }, 5, s * 0.18f, s * 0.42f, 0.0f);
        g.fillPath (p);
    }
    else if (shape == "room")
    {
        g.drawRoundedRectangle (r.reduced (s * 0.2f), 3.0f, s * 0.08f);
        p.addArrow ({ cx - s * 0.15f, cy, cx + s * 0.2f, cy }, s * 0.06f, s * 0.2f, s * 0.15f);
        g.fillPath (p);
    }
    else if (shape == "network")
    {
        g.fillEllipse (Rectangle<float> (s * 0.8f, s * 0.8f).withCentre ({ cx, cy }));
        g.setColour (Colour (0xff1a1a1a));
        g.fillEllipse (Rectangle<float> (s * 0.3f, s * 0.3f).withCentre ({ cx, cy }));
    }
    else if (shape == "silence")
    {
        p.addTriangle (cx - s * 0.1f, cy, cx + s * 0.15f, cy - s * 0.3f, cx + s * 0.15f, cy + s * 0.3f);
        p.addRectangle (cx - s * 0.3f, cy - s * 0.12f, s * 0.22f, s * 0.24f);
        g.fillPath (p);
        g.drawLine (cx - s * 0.4f, cy + s * 0.4f, cx + s * 0.4f, cy - s * 0.4f, s * 0.06f);
    }
}

/** A button face; variant 0 normal, 1 over (brighter), 2 down (darker). */
void drawButton (Graphics& g, const Entry& e, size_t variant)
{
    const auto r = Rectangle<float> (0, 0, (float) e.width, (float) e.height);
    // The variant is the index of the output file, so the order of an entry's outputs decides
    // which file holds which state. An index above 2 looks like the normal one.
    auto base = e.optionColour ("color", Colour (0xff3c3b42));
    if (variant == 1)
        base = base.brighter (0.35f);
    else if (variant == 2)
        base = base.darker (0.35f);
    // The face is left out for exactly "0"; the picture then holds just the glyph on a transparent
    // ground.
    if (e.option ("frame", "1") != "0")
    {
        g.setGradientFill (juce::ColourGradient (base.brighter (0.3f), 0, 0, base.darker (0.4f), 0, r.getBottom(), false));
        g.fillRoundedRectangle (r.reduced (1.0f), 5.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (r.reduced (1.0f), 5.0f, 1.0f);
    }
    // The glyph is shifted in brightness along with the face, so a button without a frame still
    // shows its three states.
    auto glyph = e.optionColour ("glyph-color", Colour (0xffe8e6ee));
    if (variant == 1)
        glyph = glyph.brighter (0.3f);
    else if (variant == 2)
        glyph = glyph.darker (0.3f);
    drawGlyph (g, e.option ("shape"), r.reduced (3.0f), glyph);
}

/** One slice of the three-slice dialog button, up (0) or down (1). */
void drawSlice (Graphics& g, const Entry& e, size_t variant)
{
    const auto side = e.option ("side", "middle");
    const float w = (float) e.width, h = (float) e.height;
    // The pressed slice has its dark end at the top instead of the bottom, which makes it look
    // pushed in. The gradient depends on the height alone, so slices of equal height meet without
    // a step in shade.
    const auto top = variant == 0 ? Colour (0xff5a5670) : Colour (0xff2e2b3b);
    const auto bottom = variant == 0 ? Colour (0xff383548) : Colour (0xff47435a);
    g.setGradientFill (juce::ColourGradient (top, 0, 0, bottom, 0, h, false));
    const float r = h / 4;
    // An end slice must be rounded on its outer side and square where it joins. The shape is
    // therefore drawn two radii too wide, and the picture's edge cuts the surplus off: with w = 12
    // and h = 40 it is 32 wide, so its inner curves start at 22, out of sight.
    if (side == "left")
        g.fillRoundedRectangle (0, 0, w + r * 2, h, r);
    else if (side == "right")
        g.fillRoundedRectangle (-r * 2, 0, w + r * 2, h, r);
    else
        g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (Colour (0xff746192));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (0.0f, h - 1, w, 1.0f);
    // Just the end slices get an upright edge line, stopping a radius short of the corners; one on
    // the middle slice would show as a seam.
    if (side == "left")
        g.fillRect (0.0f, r, 1.0f, h - 2 * r);
    if (side == "right")
        g.fillRect (w - 1, r, 1.0f, h - 2 * r);
}

// Unlike a button, an icon has a background just when asked with "1", and its glyph uses the full
// box with no margin.
void drawIcon (Graphics& g, const Entry& e)
{
    const auto r = Rectangle<float> (0, 0, (float) e.width, (float) e.height);
    if (e.option ("background") == "1")
    {
        g.setColour (e.optionColour ("color", Colour (0xff3c3b42)));
        g.fillRoundedRectangle (r, 6.0f);
    }
    drawGlyph (g, e.option ("shape"), r, e.optionColour ("glyph-color", Colour (0xffe8e6ee)));
}

void drawCheckbox (Graphics& g, const Entry& e)
{
    const auto r = Rectangle<float> (0, 0, (float) e.width, (float) e.height).reduced (1.0f);
    g.setColour (Colour (0xff1d1c22));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (Colour (0xff746192));
    g.drawRoundedRectangle (r, 3.0f, 1.5f);
    if (e.optionInt ("on", 0) != 0)
    {
        Path tick;
        // The tick is one stroke through three points set as fractions of the box. In a 20 by 20
        // entry they are about (4.6, 10), (8.6, 15) and (15.8, 4.6).
        tick.startNewSubPath (r.getX() + r.getWidth() * 0.2f, r.getCentreY());
        tick.lineTo (r.getX() + r.getWidth() * 0.42f, r.getBottom() - r.getHeight() * 0.22f);
        tick.lineTo (r.getRight() - r.getWidth() * 0.18f, r.getY() + r.getHeight() * 0.2f);
        g.setColour (accent);
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
}

/** A microphone drawn as vectors: condenser (tall capsule), dynamic (round grille) or ribbon
    (flat box with slats). */
void drawMic (Graphics& g, const Entry& e)
{
    const auto type = e.option ("type", "cond");
    const float w = (float) e.width, h = (float) e.height;
    const auto body = Colour (0xff9aa0a8);
    if (type == "dyn")
    {
        // The head overlaps the top of the handle by a tenth of the height and is painted after
        // it, so the two look joined.
        const auto head = Rectangle<float> (w * 0.15f, h * 0.05f, w * 0.7f, h * 0.4f);
        g.setColour (Colour (0xff2c2c30));
        g.fillRoundedRectangle (w * 0.3f, h * 0.35f, w * 0.4f, h * 0.6f, w * 0.1f);
        g.setGradientFill (juce::ColourGradient (body.brighter (0.4f), head.getX(), head.getY(), body.darker (0.5f), head.getRight(), head.getBottom(), false));
        g.fillEllipse (head);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        for (float y = head.getY() + 4; y < head.getBottom(); y += 4)
            g.drawLine (head.getX() + 3, y, head.getRight() - 3, y, 1.0f);
    }
    else if (type == "ribbon")
    {
        const auto box = Rectangle<float> (w * 0.1f, h * 0.05f, w * 0.8f, h * 0.6f);
        g.setGradientFill (juce::ColourGradient (body.brighter (0.3f), box.getX(), box.getY(), body.darker (0.5f), box.getRight(), box.getBottom(), false));
        g.fillRoundedRectangle (box, w * 0.15f);
        g.setColour (Colour (0xff202024));
        // Slats are 2 pixels wide and start every 5 pixels. The end of the loop keeps the last one
        // more than 2 pixels inside the right edge of the box.
        for (float x = box.getX() + 6; x < box.getRight() - 4; x += 5)
            g.fillRect (x, box.getY() + 6, 2.0f, box.getHeight() - 12);
        g.setColour (Colour (0xff2c2c30));
        g.fillRect (w * 0.42f, box.getBottom(), w * 0.16f, h * 0.33f);
    }
    else
    {
        // Any type other than "dyn" and "ribbon" ends up here. A corner radius of half the width
        // gives fully round ends, and the sideways gradient suggests a cylinder.
        const auto capsule = Rectangle<float> (w * 0.22f, h * 0.03f, w * 0.56f, h * 0.94f);
        g.setGradientFill (juce::ColourGradient (body.brighter (0.5f), capsule.getX(), 0, body.darker (0.5f), capsule.getRight(), 0, false));
        g.fillRoundedRectangle (capsule, capsule.getWidth() / 2);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        // The grille covers the upper 35 percent of the capsule, less 3 pixels all round, which
        // leaves the accent dot below it at half height.
        const auto grille = capsule.withHeight (capsule.getHeight() * 0.35f).reduced (3.0f, 3.0f);
        for (float y = grille.getY(); y < grille.getBottom(); y += 3)
            g.drawLine (grille.getX(), y, grille.getRight(), y, 1.0f);
        g.setColour (accent);
        g.fillEllipse (capsule.getCentreX() - 3, capsule.getY() + capsule.getHeight() * 0.5f, 6, 6);
    }
}

/** Stand parts: the base (tripod), the stem and the boom; the hot point is where the boom ends. */
void drawStand (Graphics& g, const Entry& e)
{
    const auto part = e.option ("part", "bottom");
    const float w = (float) e.width, h = (float) e.height;
    const auto steel = Colour (0xff55585e);
    g.setColour (steel);
    if (part == "bottom")
    {
        // Three legs spread from one point at the top centre. Their feet are painted afterwards so
        // that they cover the ends of the lines.
        g.drawLine (w / 2, 2, w * 0.1f, h - 4, 5.0f);
        g.drawLine (w / 2, 2, w * 0.9f, h - 4, 5.0f);
        g.drawLine (w / 2, 2, w / 2, h - 2, 5.0f);
        g.setColour (Colour (0xff202020));
        for (float x : { w * 0.1f, w * 0.9f, w / 2 })
            g.fillEllipse (x - 5, h - 9, 10, 8);
    }
    else if (part == "middle")
    {
        g.setGradientFill (juce::ColourGradient (steel.brighter (0.5f), 0, 0, steel.darker (0.5f), w, 0, false));
        // The stem has the same section from top to bottom and fills the full height, so pieces
        // can be stacked without a visible joint.
        g.fillRect (w / 2 - 3, 0.0f, 6.0f, h);
    }
    else
    {
        // The end of the boom comes from the entry in pixels, defaulting to 80 percent of the
        // width and half the height. Whatever is hung on the boom has to use the same point, or it
        // will float beside it.
        const float hx = (float) e.optionInt ("hot-x", (int) (w * 0.8f));
        const float hy = (float) e.optionInt ("hot-y", (int) (h / 2));
        g.drawLine (8, h - 6, hx, hy, 5.0f);
        g.setColour (Colour (0xff202020));
        g.fillEllipse (hx - 6, hy - 6, 12, 12);
        g.fillRect (2.0f, h - 14, 14.0f, 12.0f);
    }
}

/** A cabinet: an opaque box with grille cloth and speaker outlines, inside transparent margins. */
void drawCabinet (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    // The box leaves a transparent margin of 8 percent on each side, so the cabinet is smaller
    // than its entry's size.
    const auto box = Rectangle<float> (w * 0.08f, h * 0.08f, w * 0.84f, h * 0.84f);
    const auto view = e.option ("view", "front");
    g.setColour (Colour (0xff17161a));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (metal.darker (0.1f));
    g.drawRoundedRectangle (box.reduced (2.0f), 6.0f, 3.0f);
    const auto cloth = box.reduced (box.getWidth() * 0.07f);
    if (view == "back")
    {
        g.setColour (Colour (0xff3b3026));
        g.fillRect (cloth);
        g.setColour (Colour (0xff0b0b0b));
        // The opening takes the lower 55 percent of the back panel and is then inset on all sides.
        // The back view returns right after, so the speaker options have no effect on it.
        g.fillRect (cloth.withTrimmedTop (cloth.getHeight() * 0.45f).reduced (cloth.getWidth() * 0.08f));
        return;
    }
    g.setColour (Colour (0xff2d2a33));
    g.fillRect (cloth);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    for (float x = cloth.getX(); x < cloth.getRight(); x += 3)
        g.fillRect (x, cloth.getY(), 1.0f, cloth.getHeight());
    const int speakers = e.optionInt ("speakers", 2);
    // Two or more speakers stand in two columns, with the row count rounded up. Three give 2 rows
    // with the last cell empty; with four, speaker 3 lands in column 1, row 1, counted from zero.
    const int columns = speakers >= 2 ? 2 : 1;
    const int rows = (speakers + columns - 1) / columns;
    const float cw = cloth.getWidth() / (float) columns, ch = cloth.getHeight() / (float) rows;
    for (int i = 0; i < speakers; ++i)
    {
        const auto cell = Rectangle<float> (cloth.getX() + cw * (float) (i % columns), cloth.getY() + ch * (float) (i / columns), cw, ch);
        const float d = juce::jmin (cw, ch) * 0.8f;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawEllipse (Rectangle<float> (d, d).withCentre (cell.getCentre()), 2.0f);
    }
}

/** A room photograph stand-in: a shaded box room seen from the front, lit from above. */
void drawRoom (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    const auto wall = e.optionColour ("color", Colour (0xff6b5a4a));
    // Depth is a percentage held between 10 and 45. The back wall is 1 - 2 * depth of the width,
    // so at 50 or more it would shrink to nothing or turn inside out.
    const float depth = juce::jlimit (0.1f, 0.45f, (float) e.optionInt ("depth", 25) / 100.0f);
    // The ceiling takes 0.8 of the depth and the floor the whole of it, which is where 1.8 comes
    // from. At depth 25 the back wall starts at 0.25 w and 0.2 h, and its bottom lies at 0.75 h.
    const auto back = Rectangle<float> (w * depth, h * depth * 0.8f, w * (1 - 2 * depth), h * (1 - 1.8f * depth));
    // An opaque ground under all surfaces keeps the smoothed edges where they meet from letting
    // transparent pixels through.
    g.setColour (wall.darker (0.6f));
    g.fillRect (0.0f, 0.0f, w, h);
    Path floor;
    floor.addQuadrilateral (0, h, w, h, back.getRight(), back.getBottom(), back.getX(), back.getBottom());
    g.setGradientFill (juce::ColourGradient (wall.darker (0.3f).withRotatedHue (0.05f), 0, back.getBottom(), wall.darker (0.8f), 0, h, false));
    g.fillPath (floor);
    Path ceiling;
    ceiling.addQuadrilateral (0, 0, w, 0, back.getRight(), back.getY(), back.getX(), back.getY());
    g.setColour (wall.darker (0.4f));
    g.fillPath (ceiling);
    for (bool left : { true, false })
    {
        Path side;
        if (left)
            side.addQuadrilateral (0, 0, back.getX(), back.getY(), back.getX(), back.getBottom(), 0, h);
        else
            side.addQuadrilateral (w, 0, back.getRight(), back.getY(), back.getRight(), back.getBottom(), w, h);
        // Each side wall is lightest where it meets the back wall and darkens towards the viewer,
        // which gives the impression of depth.
        g.setGradientFill (juce::ColourGradient (wall.darker (0.1f), left ? back.getX() : back.getRight(), 0, wall.darker (0.7f), left ? 0.0f : w, 0, false));
        g.fillPath (side);
    }
    g.setGradientFill (juce::ColourGradient (wall.brighter (0.3f), back.getCentreX(), back.getY(), wall, back.getCentreX(), back.getBottom(), false));
    g.fillRect (back);
    const int arches = e.optionInt ("arches", 0);
    for (int i = 0; i < arches; ++i)
    {
        // Splits the wall into 2n + 1 equal parts, with arches in the odd ones so that wall
        // remains at both ends and between them. Two arches on a wall 200 wide are 40 wide and
        // start at 40 and 120.
        const float aw = back.getWidth() / (float) (arches * 2 + 1);
        const auto arch = Rectangle<float> (back.getX() + aw * (float) (2 * i + 1), back.getY() + back.getHeight() * 0.2f, aw, back.getHeight() * 0.8f);
        g.setColour (wall.darker (0.5f));
        g.fillRoundedRectangle (arch, aw / 2);
    }
    // The light falls from the top centre and fades out at a radius of 0.6 h. It is painted last
    // so that it brightens walls, ceiling and arches alike.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.25f), w / 2, 0, juce::Colours::transparentWhite, w / 2, h * 0.6f, true));
    g.fillRect (0.0f, 0.0f, w, h);
}

void drawSeparator (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    g.setGradientFill (juce::ColourGradient (Colour (0x00746192), 0, 0, Colour (0x00746192), w, 0, false));
    // The line fades in over the first 15 percent and out over the last 15. The transparent ends
    // have the same red, green and blue as the middle, so the fade changes the opacity and not the
    // hue.
    juce::ColourGradient line (Colour (0x00746192), 0, 0, Colour (0x00746192), w, 0, false);
    line.addColour (0.15, Colour (0xff746192));
    line.addColour (0.85, Colour (0xff746192));
    g.setGradientFill (line);
    g.fillRect (0.0f, h / 2 - 1, w, 2.0f);
}

/** The maker's mark: a stylised V in a ring with a bar beside it. */
void drawLogo (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    const float s = h * 0.8f;
    // The ring sits 8 pixels further right than a square of the picture's height would centre it.
    // For h = 50 it is 40 across with its centre at (33, 25).
    const juce::Point<float> c (h / 2 + 8, h / 2);
    g.setColour (accent);
    g.drawEllipse (Rectangle<float> (s, s).withCentre (c), 3.0f);
    Path v;
    v.startNewSubPath (c.x - s * 0.28f, c.y - s * 0.22f);
    v.lineTo (c.x, c.y + s * 0.25f);
    v.lineTo (c.x + s * 0.28f, c.y - s * 0.22f);
    g.strokePath (v, juce::PathStrokeType (s * 0.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    // The maker's name beside the mark, fitted to the rest of the picture.
    const auto name = e.option ("name");
    // With no name the picture holds the mark alone.
    if (name.isEmpty())
        return;
    // The text starts 12 pixels after the ring and ends 8 before the right edge; for h = 50 and w
    // = 200 that is 65 and a width of 127. The lower limit of 0 keeps a picture too narrow for
    // text from yielding a negative width.
    const float x0 = c.x + s / 2 + 12;
    const auto area = Rectangle<float> (x0, 0, juce::jmax (0.0f, w - x0 - 8), h);
    g.setColour (Colour (0xffe8e6ee));
    g.setFont (fontOf (e, h * 0.45f).withExtraKerningFactor (0.12f));
    // The name stays on one line and may be squeezed to 60 percent of its normal width before it
    // is cut short.
    g.drawFittedText (name, area.toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
}

void drawCursor (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    const auto body = Rectangle<float> (w * 0.25f, h * 0.1f, w * 0.5f, h * 0.8f);
    g.setColour (juce::Colours::black);
    // A black shape one pixel larger under the white one forms an outline, so the cursor stays
    // visible on light and dark ground.
    g.fillRoundedRectangle (body.expanded (1.0f), w * 0.25f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (body, w * 0.25f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (w / 2 - 1.5f, h * 0.25f, 3.0f, h * 0.2f, 1.5f);
    Path arrows;
    arrows.addTriangle (w / 2, 0, w / 2 - 3, 3, w / 2 + 3, 3);
    arrows.addTriangle (w / 2, h, w / 2 - 3, h - 3, w / 2 + 3, h - 3);
    g.fillPath (arrows);
}

void drawSwitch (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    const bool right = e.option ("position", "left") == "right";
    const auto slot = Rectangle<float> (0, 0, w, h).reduced (2.0f, h * 0.3f);
    g.setColour (Colour (0xff0b0b0d));
    g.fillRoundedRectangle (slot, slot.getHeight() / 2);
    // The lever moves between two mirrored centres: at w = 100 it covers 49.5 to 94.5 on the right
    // and 5.5 to 50.5 on the left. A position other than "right" counts as left.
    const auto lever = Rectangle<float> (w * 0.45f, h - 4).withCentre ({ right ? w * 0.72f : w * 0.28f, h / 2 });
    g.setGradientFill (juce::ColourGradient (metal.brighter (0.5f), lever.getX(), lever.getY(), metal.darker (0.5f), lever.getRight(), lever.getBottom(), false));
    g.fillRoundedRectangle (lever, 3.0f);
}

/** A soft mask: clear in the middle, darkening towards the edges. */
void drawMask (Graphics& g, const Entry& e)
{
    const float w = (float) e.width, h = (float) e.height;
    // The height in pixels of the two dark bands. They lie along the top and bottom alone; the
    // left and right sides are not darkened. With h = 200 and an edge of 40 they cover 0 to 40 and
    // 160 to 200, and a picture lower than twice the edge has them overlapping.
    const float edge = (float) e.optionInt ("edge", 40);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), 0, 0, juce::Colours::transparentBlack, 0, edge, false));
    g.fillRect (0.0f, 0.0f, w, edge);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0, h - edge, juce::Colours::black.withAlpha (0.7f), 0, h, false));
    g.fillRect (0.0f, h - edge, w, edge);
}
} // namespace

// Paints one output of an entry. The index matters just for buttons and slices; other kinds give
// the same picture for each output. A kind that matches nothing returns the blank picture with no
// error.
juce::Image draw (const Entry& e, size_t outputIndex)
{
    // The height is that of all frames together. Kinds that are not strips paint just the top
    // frame, so they are meant to have a frame count of 1.
    auto image = blank (e.width, e.height * e.frames, e.isJpeg());
    Graphics g (image);
    if (e.kind == "panel" || e.kind == "screen")
    {
        if (e.kind == "screen")
        {
            // A screen is a panel with its style fixed. The entry is constant, so the style is set
            // on a copy, replacing any style the entry had.
            auto copy = e;
            copy.options["style"] = "screen";
            drawPanel (g, copy);
        }
        else
            drawPanel (g, e);
    }
    else if (e.kind == "knob" || e.kind == "fader" || e.kind == "vu")
    {
        // Each frame is drawn on its own small picture and copied into the strip: drawing on
        // the tall strip directly is many times slower.
        for (int f = 0; f < e.frames; ++f)
        {
            auto frame = blank (e.width, e.height);
            {
                // The inner scope ends this Graphics before the picture is copied, so that all
                // drawing into it is complete by then.
                Graphics fg (frame);
                // Cancels the offset the painters add for their frame. With a height of 64, frame
                // 3 is painted from 192, which this shifts to 0; the copy below then puts it back
                // at 192. The small picture also cuts off anything that would spill into a
                // neighbouring frame, such as the shadow of a fader cap at the bottom.
                fg.setOrigin (0, -f * e.height);
                if (e.kind == "knob")
                    drawKnob (fg, e, f);
                else if (e.kind == "fader")
                    drawFader (fg, e, f);
                else
                    drawVu (fg, e, f);
            }
            g.drawImageAt (frame, 0, f * e.height);
        }
    }
    else if (e.kind == "led")
        drawLed (g, e);
    else if (e.kind == "tubes")
        drawTubes (g, e);
    else if (e.kind == "button")
        drawButton (g, e, outputIndex);
    else if (e.kind == "slice")
        drawSlice (g, e, outputIndex);
    else if (e.kind == "icon")
        drawIcon (g, e);
    else if (e.kind == "checkbox")
        drawCheckbox (g, e);
    else if (e.kind == "mic")
        drawMic (g, e);
    else if (e.kind == "stand")
        drawStand (g, e);
    else if (e.kind == "cabinet")
        drawCabinet (g, e);
    else if (e.kind == "room")
        drawRoom (g, e);
    else if (e.kind == "separator")
        drawSeparator (g, e);
    else if (e.kind == "logo")
        drawLogo (g, e);
    else if (e.kind == "cursor")
        drawCursor (g, e);
    else if (e.kind == "switch")
        drawSwitch (g, e);
    else if (e.kind == "mask")
        drawMask (g, e);
    return image;
}

// Replaces the contents of bytes with the encoded picture and returns whether the encoder
// succeeded. The file name decides the format: .png in any case gives PNG, and every other ending
// gives JPEG.
bool encode (const juce::Image& image, const juce::String& path, juce::MemoryBlock& bytes)
{
    // The stream may reserve more than it needs and trims the block to its true length when it is
    // destroyed, on return. Callers can therefore rely on the size, which the comparison in
    // writeIfChanged needs.
    juce::MemoryOutputStream out (bytes, false);
    if (path.endsWithIgnoreCase (".png"))
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    return jpeg.writeImageToStream (image, out);
}

// Stops at the first failure and returns its message. Files written before that stay in place, and
// a later run passes over those whose content is unchanged.
juce::String writeAll (const std::vector<Entry>& entries, const juce::File& folder)
{
    for (const auto& entry : entries)
    {
        const auto outputs = entry.outputs();
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            juce::MemoryBlock bytes;
            if (! encode (draw (entry, i), outputs[i].path, bytes))
                return "cannot encode " + outputs[i].path;
            const auto error = writeIfChanged (folder.getChildFile (outputs[i].path), bytes);
            if (error.isNotEmpty())
                return error;
        }
    }
    return {};
}

// Returns an empty string both when the file was written and when it already held these bytes. In
// the second case the file is not touched and keeps its modification time, so builds that depend
// on it are not triggered.
juce::String writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    // A file that exists but cannot be read counts as changed, and the function goes on to try
    // replacing it.
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return {};
    // The folder has to exist first, because the temporary file is created next to its target. A
    // folder that is already there counts as success.
    if (! file.getParentDirectory().createDirectory())
        return "cannot create the folder of " + file.getFullPathName();
    // The data goes to a temporary file that then takes the target's place, so a write that fails
    // halfway does not leave a damaged picture under the real name.
    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return "cannot write " + file.getFullPathName();
    return {};
}
} // namespace assetgen
