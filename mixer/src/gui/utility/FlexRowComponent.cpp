/*
 * Turns mouse activity on one list row into selection, model callbacks or a drag, and lets the
 * model paint the row. mouseDown either selects at once or leaves that to mouseUp, while mouseDrag
 * records whether the gesture became an item drag or a scroll, in which case the release selects
 * nothing. The three flags that carry this from one handler to the next are cleared at the start
 * of each press. FlexListViewport sets the row index, the highlight and the expanded state.
 */
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/gui/utility/FlexRowComponent.h>

namespace utility
{
FlexListBox::FlexRowComponent::FlexRowComponent (FlexListBox& ownerToUse)
    : owner (ownerToUse)
{
}

FlexListBox::FlexRowComponent::~FlexRowComponent() = default;

void FlexListBox::FlexRowComponent::setExpanded (bool shouldBeExpanded)
{
    if (expanded != shouldBeExpanded)
    {
        expanded = shouldBeExpanded;
        repaint();
    }
}

void FlexListBox::FlexRowComponent::performSelection (const juce::MouseEvent& e)
{
    // Selecting may scroll rows away, and the model may act on the list.
    juce::Component::SafePointer<FlexRowComponent> self (this);
    // A popup click on a row that is already selected keeps the selection as it is, so a menu can
    // act on it.
    if (! (e.mods.isPopupMenu() && owner.isRowSelected (row)))
        owner.selectRowInternal (row, false, true, true);

    // If the selection deleted this row, its members can no longer be read and the model gets no
    // click.
    if (self != nullptr)
        if (auto* model = owner.model)
            model->listBoxItemClicked (row, e);
}

void FlexListBox::FlexRowComponent::mouseDown (const juce::MouseEvent& e)
{
    isDragging = false;
    isDraggingToScroll = false;
    selectRowOnMouseUp = false;

    if (! isEnabled())
        return;

    // A highlighted row waits for the release too, so dragging it does not first report a click to
    // the model.
    if (! owner.selectOnMouseDown || highlighted)
    {
        selectRowOnMouseUp = true;
        return;
    }

    // A press that may become a scrolling drag selects on release.
    const auto& view = *owner.viewport;
    const auto mode = view.getScrollOnDragMode();
    // In nonHover mode a touch, which cannot hover, waits for the release, while a mouse press
    // goes on to select at once.
    const auto scrollsOnDrag = mode == juce::Viewport::ScrollOnDragMode::all
                            || (mode == juce::Viewport::ScrollOnDragMode::nonHover && ! e.source.canHover());
    if (scrollsOnDrag && (view.canScrollVertically() || view.canScrollHorizontally()))
    {
        selectRowOnMouseUp = true;
        return;
    }

    performSelection (e);
}

void FlexListBox::FlexRowComponent::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && selectRowOnMouseUp && ! (isDragging || isDraggingToScroll))
        performSelection (e);
}

void FlexListBox::FlexRowComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        if (auto* model = owner.model)
            model->listBoxItemDoubleClicked (row, e);
}

void FlexListBox::FlexRowComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* model = owner.model;
    if (model != nullptr && isEnabled() && e.mouseWasDraggedSinceMouseDown() && ! isDragging)
    {
        juce::SparseSet<int> rowsToDrag;
        // With rows 2 and 3 selected and selection on release, dragging row 3 takes both, while
        // dragging row 5 takes the range 5 to 6, which is row 5 alone.
        if (owner.selectOnMouseDown || owner.isRowSelected (row))
            rowsToDrag = owner.selected;
        else
            rowsToDrag.addRange ({ row, row + 1 });

        if (! rowsToDrag.isEmpty())
        {
            const auto description = model->getDragSourceDescription (rowsToDrag);
            // A void or empty description means the model declines the drag. The flag then stays
            // false, so the release can still select.
            if (! (description.isVoid() || (description.isString() && description.toString().isEmpty())))
            {
                isDragging = true;
                if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&owner))
                {
                    int x = 0, y = 0;
                    const auto image = owner.createSnapshotOfRows (rowsToDrag, x, y);
                    // Places the image relative to the pointer: an image at (0, 40) with the
                    // pointer at (30, 50) gives (-30, -10).
                    const auto offset = juce::Point<int> (x, y) - e.getEventRelativeTo (&owner).position.toInt();
                    container->startDragging (description, &owner, juce::ScaledImage (image), true, &offset, &e.source);
                }
            }
        }
    }

    // Once set, this holds until the next press, even if the view has stopped scrolling by the
    // time of the release.
    if (! isDraggingToScroll)
        isDraggingToScroll = owner.viewport->isCurrentlyScrollingOnDrag();
}

void FlexListBox::FlexRowComponent::paint (juce::Graphics& g)
{
    if (auto* model = owner.model)
        model->paintListBoxItem (row, g, getWidth(), getHeight(), highlighted, expanded);
}

void FlexListBox::FlexRowComponent::resized()
{
    if (customComponent != nullptr)
        customComponent->setBounds (getLocalBounds());
}

juce::String FlexListBox::FlexRowComponent::getTooltip()
{
    if (auto* model = owner.model)
        return model->getTooltipForRow (row);
    return {};
}
} // namespace utility
