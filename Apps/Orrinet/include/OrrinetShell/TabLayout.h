#pragma once

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/OverlayComponents.h>

#include <JuceHeader.h>

#include <memory>

namespace vx
{
/** What the unit window's transfer tabs (presets, cabinet memory, user impulse responses)
    share: the window's menu bar over the full width, and below it one row of the computer's
    column, the trash and the unit's column. Each column is a heading over a growing list,
    with an optional panel above the heading; the trash sits at the bottom of the row at half
    its picture's size, and the two columns share the rest of the width equally.

    The tabs own their children; these helpers only make, dress and place them. */
class TabLayout
{
public:
    static constexpr int headingHeight = 32;
    static constexpr int columnMargin = 10;
    static constexpr int panelHeight = 110;
    static constexpr int panelMargin = 5;

    /** One side of the row, top to bottom. The heading and the list are required. */
    struct Column
    {
        juce::Component* heading = nullptr;
        juce::Component* list = nullptr;
        /** A panel over the heading (the transfer options of the user impulse-response tab),
            panelHeight high with panelMargin around it; none when null. */
        juce::Component* panel = nullptr;
    };

    /** How the row flows. The preset and memory tabs let it wrap with columns growing by 5; the
        user impulse-response tab keeps it on one line with columns growing by 1. Both give the
        columns equal shares. */
    enum class Flow
    {
        wrapping,
        singleLine
    };

    struct Row
    {
        Column local;
        Column unit;
        /** Placed at half its picture's size; nothing (a 0 × 0 item) without a picture. */
        gui::MultiStateImage* trash = nullptr;
        Flow flow = Flow::wrapping;
    };

    /** The menu bar's height in a tab of that size: the bar's 48 / 2412 of the width, at
        most the whole height. */
    static int menuBarHeight (int width, int height) noexcept;

    /** Places the menu bar over (0, 0, W, menuBarHeight) of the area and the row in the rest. */
    static void layOut (juce::Rectangle<int> area, juce::Component& menuBar, const Row& row);

    /** The trash's share of the row: half its picture in each direction. */
    static juce::Point<float> trashSize (const gui::MultiStateImage* trash) noexcept;

    /** The factory's bar, scaled to whatever bounds the tab gives it. */
    static std::unique_ptr<gui::ResizableComponent> createMenuBar (const MenuFactory& factory);

    /** A heading in the theme's bold font showing the text. */
    static void setUpHeading (juce::Label& heading, const juce::String& text);

    /** The tab's background: the look-and-feel's window-background colour, black when it has
        none. */
    static void paintBackground (juce::Component& tab, juce::Graphics& g);
};
} // namespace vx
