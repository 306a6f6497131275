/*
 * Keeps a column of row components in a scrolling view, where the component at position i stands
 * for list row i, and components are added or dropped at the end of the column as the view moves.
 * updateContents works this out from the scroll position, asks the model for custom components and
 * lays out the flex box. Rows and flex items must stay equal in number and order, since the same
 * index addresses both. setExpanded animates the heights and scrolls the wanted row into view.
 * Scrolling and resizing arrive in visibleAreaChanged, which passes them to the owning list.
 */
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/gui/utility/FlexRowComponent.h>

namespace utility
{
FlexListBox::FlexListViewport::FlexListViewport (FlexListBox& ownerToUse)
    : owner (ownerToUse)
{
    setWantsKeyboardFocus (false);
    auto* content = new juce::Component();
    content->setWantsKeyboardFocus (false);
    setViewedComponent (content, true);

    // The rows stack downward from the content's upper edge, each at its minimum size.
    flexBox.flexBox.flexDirection = juce::FlexBox::Direction::column;
    flexBox.flexBox.flexWrap = juce::FlexBox::Wrap::noWrap;
    flexBox.flexBox.alignContent = juce::FlexBox::AlignContent::stretch;
    flexBox.flexBox.alignItems = juce::FlexBox::AlignItems::flexStart;
    flexBox.flexBox.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Neither scroll bar is shown, yet vertical scrolling stays allowed without one; sideways
    // scrolling is off.
    setScrollBarsShown (false, false, true, false);
}

FlexListBox::FlexListViewport::~FlexListViewport()
{
    // The items refer to the rows: they go first.
    flexBox.items.clear();
}

void FlexListBox::FlexListViewport::updateContents (bool forceUpdate)
{
    hasUpdated = true;
    const auto h = owner.rowHeight;

    if (h > 0)
    {
        auto& content = *getViewedComponent();
        const auto y = getViewPositionY();
        const auto visibleHeight = getMaximumVisibleHeight();
        // With h = 20, y = 50 and a view 100 high, row 2 is the first in sight, (50 + 19) / 20 = 3
        // is the first shown whole, and 2 + 100 / 20 = 7 components are kept.
        firstIndex = y / h;
        firstWholeIndex = (y + h - 1) / h;
        const auto neededRows = firstIndex + visibleHeight / h;

        while (rows.size() > neededRows)
        {
            // The item goes before the component it refers to, as in the destructor.
            flexBox.items.removeLast();
            rows.removeLast();
        }

        lastWholeIndex = juce::jmax (0, (y + visibleHeight - h) / h);

        while (rows.size() < neededRows)
        {
            const auto index = rows.size();
            auto* row = rows.add (new FlexRowComponent (owner));
            content.addAndMakeVisible (row);
            const auto isSelected = owner.selected.contains (index);
            // A row dropped by scrolling and made again has lost its flag, so the selection
            // decides whether it starts expanded.
            row->setExpanded (isSelected);

            const auto height = (float) (isSelected ? 2 * h : h);
            juce::FlexItem item (*row);
            item.currentBounds = { 0.0f, 0.0f, (float) content.getWidth(), height };
            item.minWidth = (float) content.getWidth();
            item.minHeight = height;
            flexBox.items.add (item);
        }

        // Rows made while the view had another width (none, before the list was laid out)
        // follow the content's width.
        for (auto& item : flexBox.items)
            item.minWidth = (float) content.getWidth();

        for (int i = 0; i < rows.size(); ++i)
        {
            auto* row = rows.getUnchecked (i);
            const auto highlighted = i == owner.highlightedRow;
            // A row whose index and highlight are unchanged skips the model calls unless an update
            // is forced. The repaint is only queued here, so painting sees the values set after
            // it.
            if (row->row != i || row->highlighted != highlighted)
            {
                row->repaint();
                row->row = i;
                row->highlighted = highlighted;
            }
            else if (! forceUpdate)
            {
                continue;
            }

            if (auto* model = owner.model)
            {
                row->setMouseCursor (model->getMouseCursorForRow (i));
                // The model takes over the component it is passed.
                row->customComponent.reset (model->refreshComponentForRow (i, highlighted, row->customComponent.release()));
                if (auto* custom = row->customComponent.get())
                {
                    row->addAndMakeVisible (custom);
                    // A row made in this pass gets its size later; FlexRowComponent::resized then
                    // fits the custom component again.
                    custom->setBounds (row->getLocalBounds());
                }
            }
        }

        flexBox.layOut();
    }

    owner.setArrowStates (firstWholeIndex > 0, lastWholeIndex < owner.totalItems);
}

void FlexListBox::FlexListViewport::animateRow (int index, int height)
{
    animator.animateFlexItem (&flexBox, index, (float) getViewedComponent()->getWidth(), (float) height, 200, 0.0, 0.0);
}

// Leaves at most one row expanded: if row 1 is open and row 3 is asked for, 1 shrinks and 3 grows
// in the same pass. With expand false they all close.
void FlexListBox::FlexListViewport::setExpanded (int row, bool expand, bool dontScroll)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* rowComponent = rows.getUnchecked (i);
        const auto shouldBeExpanded = i == row && expand;
        if (! rowComponent->isExpanded() && shouldBeExpanded)
            animateRow (i, owner.expandedRowHeight);
        else if (rowComponent->isExpanded() && ! shouldBeExpanded)
            animateRow (i, owner.rowHeight);
        // The flag changes after the tests above, which compare it with the wanted state to decide
        // whether an animation is due.
        rowComponent->setExpanded (shouldBeExpanded);
    }

    if (! dontScroll)
    {
        // Scrolling down leaves one row of room below the target. With h = 20, whole rows 0 to 4
        // in view and row 4 wanted, the view moves to 20 * (4 + 0 - 4 + 1) = 20, so the row sits
        // at 60 to 80 of 100.
        const auto h = owner.rowHeight;
        if (row < firstWholeIndex)
            setViewPosition (getViewPositionX(), row * h);
        else if (row >= lastWholeIndex)
            setViewPosition (getViewPositionX(), juce::jmax (0, h * (row + firstWholeIndex - lastWholeIndex + 1)));
    }

    flexBox.layOut();
}

void FlexListBox::FlexListViewport::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (owner.findColour (juce::ListBox::backgroundColourId));
}

bool FlexListBox::FlexListViewport::keyPressed (const juce::KeyPress& key)
{
    // Plain arrow keys belong to the list; other keys only to a scroll bar on show.
    const auto code = key.getKeyCode();
    const auto isArrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                      || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    // Returning false lets the key travel on to the parent. A held mouse button does not count as
    // a modifier here.
    if (isArrow && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
        return false;
    if (isVerticalScrollBarShown() || isHorizontalScrollBarShown())
        return juce::Viewport::keyPressed (key);
    return false;
}

void FlexListBox::FlexListViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    owner.updateVisibleArea (false);
    if (auto* model = owner.model)
        model->listWasScrolled();
}
} // namespace utility
