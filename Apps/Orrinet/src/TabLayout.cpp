/*
 * Arranges a tab as a menu bar above a local and a unit column with the trash can between them,
 * and supplies the matching menu bar, heading style and background. layOut takes the bar off the
 * top of the area, has columnBox build a nested FlexBox for each column, and places both in an
 * outer row.
 */
#include <OrrinetShell/TabLayout.h>

#include <VxGUI/UITheme.h>

#include <algorithm>

namespace vx
{
namespace
{
juce::FlexBox columnBox (const TabLayout::Column& column)
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    // The panel is optional. Panel and heading keep fixed heights, and the list, the one item that
    // grows, takes what is left.
    if (column.panel != nullptr)
        box.items.add (juce::FlexItem (*column.panel).withHeight ((float) TabLayout::panelHeight).withMargin ((float) TabLayout::panelMargin));
    box.items.add (juce::FlexItem (*column.heading).withHeight ((float) TabLayout::headingHeight));
    box.items.add (juce::FlexItem (*column.list).withFlex (1.0f));
    return box;
}
} // namespace

int TabLayout::menuBarHeight (int width, int height) noexcept
{
    // Multiplies before dividing, since the ratio alone would lose its fraction in ints. For a bar
    // ten times as wide as high, a width of 505 gives 50, capped at the available height.
    return std::min (height, width * MenuFactory::barHeight / MenuFactory::barWidth);
}

// Half the image's size: 64 by 80 gives 32 by 40. Without a valid image the size is zero.
juce::Point<float> TabLayout::trashSize (const gui::MultiStateImage* trash) noexcept
{
    if (trash == nullptr || ! trash->getImage().isValid())
        return {};
    return { (float) trash->getImage().getWidth() / 2.0f, (float) trash->getImage().getHeight() / 2.0f };
}

void TabLayout::layOut (juce::Rectangle<int> area, juce::Component& menuBar, const Row& row)
{
    jassert (row.local.heading != nullptr && row.local.list != nullptr && row.unit.heading != nullptr && row.unit.list != nullptr);

    const int barHeight = menuBarHeight (area.getWidth(), area.getHeight());
    menuBar.setBounds (area.removeFromTop (barHeight));

    const bool wrapping = row.flow == Flow::wrapping;
    const float grow = wrapping ? 5.0f : 1.0f;

    // Both boxes must live until performLayout, because a FlexItem only refers to its nested box.
    auto local = columnBox (row.local);
    auto unit = columnBox (row.unit);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = wrapping ? juce::FlexBox::Wrap::wrap : juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    box.items.add (juce::FlexItem (local).withFlex (grow, 1.0f, 0.0f).withMargin ((float) columnMargin));

    const auto trash = trashSize (row.trash);
    // Without a trash can an empty item of zero size takes its place.
    juce::FlexItem trashItem = row.trash != nullptr ? juce::FlexItem (*row.trash) : juce::FlexItem();
    box.items.add (trashItem.withFlex (0.0f, 1.0f, 0.0f)
                       .withWidth (trash.x)
                       .withHeight (trash.y)
                       .withAlignSelf (juce::FlexItem::AlignSelf::flexEnd));

    box.items.add (juce::FlexItem (unit).withFlex (grow, 1.0f, 0.0f).withMargin ((float) columnMargin));

    box.performLayout (area);
}

std::unique_ptr<gui::ResizableComponent> TabLayout::createMenuBar (const MenuFactory& factory)
{
    return std::make_unique<gui::ResizableComponent> (factory.create().release(), true);
}

void TabLayout::setUpHeading (juce::Label& heading, const juce::String& text)
{
    heading.setText (text, juce::dontSendNotification);
    heading.setFont (gui::UITheme::getInstance().getBoldFont());
    heading.setVisible (true);
}

void TabLayout::paintBackground (juce::Component& tab, juce::Graphics& g)
{
    auto& lookAndFeel = tab.getLookAndFeel();
    const auto id = juce::ResizableWindow::backgroundColourId;
    // findColour asserts on a colour the look and feel does not specify, so that is asked first.
    g.fillAll (lookAndFeel.isColourSpecified (id) ? lookAndFeel.findColour (id) : juce::Colours::black);
}
} // namespace vx
