/*
 * Shows a model's rows in a viewport between two arrow buttons, with the selected row expanded in
 * place. The row count flows from the model through updateContent() to updateVisibleArea(), which
 * sizes the content and has the viewport refresh its rows. Key presses change the selection
 * through selectRowInternal(), which expands or collapses rows and then tells the model. The
 * arrows scroll by one row height while setArrowStates() allows it. totalItems is a cached count,
 * so updateContent() must run after the model gains or loses rows.
 */
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/gui/utility/FlexRowComponent.h>

namespace utility
{
namespace
{
/** An upward arrow in a 22-pixel square. */
juce::Path upArrow()
{
    juce::Path arrow;
    arrow.addTriangle (11.0f, 0.0f, 20.52628f, 16.5f, 1.4737206f, 16.5f);
    return arrow;
}
} // namespace

FlexListBox::FlexListBox (const juce::String& componentName, FlexListBoxModel* modelToUse)
    : juce::Component (componentName), model (modelToUse)
{
    auto arrow = upArrow();
    upButton = std::make_unique<juce::ShapeButton> ("UpButton", arrowDisabledColour, arrowDisabledColour,
                                                    arrowDisabledColour);
    upButton->setShape (arrow, false, true, false);
    upButton->addListener (this);
    addAndMakeVisible (*upButton);

    // Mirrors the arrow to point down. The offset does not matter, as the button fits the shape to
    // its own bounds.
    arrow.applyTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 11.0f));
    downButton = std::make_unique<juce::ShapeButton> ("DownButton", arrowDisabledColour, arrowDisabledColour,
                                                      arrowDisabledColour);
    downButton->setShape (arrow, false, true, false);
    downButton->addListener (this);
    addAndMakeVisible (*downButton);

    viewport = std::make_unique<FlexListViewport> (*this);
    addAndMakeVisible (*viewport);

    // The list takes the keyboard and its keys move the selection; the arrows are the mouse's,
    // so Tab goes from the list straight on to what follows it.
    for (auto* arrow : { upButton.get(), downButton.get() })
    {
        arrow->setWantsKeyboardFocus (false);
        arrow->setMouseClickGrabsKeyboardFocus (false);
    }
    setWantsKeyboardFocus (true);
    // Uses the viewport, so it has to come after the viewport is made.
    colourChanged();
}

FlexListBox::~FlexListBox()
{
    selected.clear();
    downButton.reset();
    upButton.reset();
    viewport.reset();
}

void FlexListBox::setModel (FlexListBoxModel* newModel)
{
    if (model != newModel)
    {
        model = newModel;
        repaint();
        updateContent();
    }
}

void FlexListBox::setRowHeight (int newHeight)
{
    newHeight = juce::jmax (1, newHeight);
    if (rowHeight != newHeight)
    {
        rowHeight = newHeight;
        // Rows keep the height they were made with: they are made anew.
        viewport->flexBox.items.clear();
        viewport->rows.clear();
        resized();
        updateContent();
    }
}

void FlexListBox::setExpandedRowHeight (int newHeight)
{
    expandedRowHeight = newHeight;
    updateVisibleArea (false);
}

void FlexListBox::setMinimumRowWidth (int newWidth)
{
    minimumRowWidth = newWidth;
    updateContent();
}

void FlexListBox::setOutlineThickness (int thickness)
{
    outlineThickness = thickness;
    resized();
    repaint();
}

void FlexListBox::setHighlightedRow (int row)
{
    highlightedRow = row;
    viewport->updateContents (false);
}

//==============================================================================
void FlexListBox::updateVisibleArea (bool forceContentUpdate)
{
    // Cleared first, to tell whether resizing the content below has already refreshed the rows. If
    // it has not, or if a refresh is forced, the rows are refreshed at the end.
    viewport->hasUpdated = false;

    auto& content = *viewport->getViewedComponent();
    const auto visibleHeight = viewport->getMaximumVisibleHeight();
    // Room for exactly one expanded row.
    const auto height = totalItems > 0 ? expandedRowHeight + rowHeight * (totalItems - 1) : 0;
    // y goes negative as the list scrolls. If the content would end above the bottom of the view,
    // it is moved down to meet it: five rows of 22 with an expanded height of 100 make 188, so
    // with 120 visible a y of -100 becomes -68.
    auto y = content.getY();
    if (y + height < visibleHeight && height > visibleHeight)
        y = visibleHeight - height;
    content.setBounds (content.getX(), y, juce::jmax (minimumRowWidth, viewport->getMaximumVisibleWidth()), height);

    if (forceContentUpdate || ! viewport->hasUpdated)
        viewport->updateContents (forceContentUpdate);
}

// Takes the row count from the model again and drops selected rows that are gone. The model hears
// of a changed selection last, when the view already matches the new count. A null model gives an
// empty list.
void FlexListBox::updateContent()
{
    hasDoneInitialUpdate = true;
    totalItems = model != nullptr ? model->getNumRows() : 0;

    auto selectionChanged = false;
    // The set is sorted, so looking at its last row is enough. With rows 2 and 7 selected and 5
    // rows left, 7 is dropped and 2 becomes lastRowSelected.
    if (! selected.isEmpty() && selected[selected.size() - 1] >= totalItems)
    {
        selected.removeRange ({ totalItems, std::numeric_limits<int>::max() });
        lastRowSelected = selected.isEmpty() ? -1 : selected[0];
        selectionChanged = true;
    }

    updateVisibleArea (true);
    viewport->resized();

    if (selectionChanged && model != nullptr)
        model->selectedRowsChanged (lastRowSelected);
}

// Makes the row the whole selection and expands it; the flags are ignored. A row outside the list
// clears the selection instead and reports -1 to the model. Nothing is reported when the row is
// already the only one selected, or when there was no selection to clear.
void FlexListBox::selectRowInternal (int row, bool, bool, bool)
{
    if (selected.size() == 1 && selected.contains (row))
        return;

    if (row >= 0 && row < totalItems)
    {
        selected.clear();
        selected.addRange ({ row, row + 1 });
        viewport->setExpanded (row, true, false);
        lastRowSelected = row;
        if (model != nullptr)
            model->selectedRowsChanged (row);
        return;
    }

    if (selected.isEmpty())
        return;

    selected.clear();
    lastRowSelected = -1;
    // No row number is given in this case, so each row is checked and the expanded ones are
    // brought back to the normal height.
    for (int i = 0; i < viewport->rows.size(); ++i)
    {
        auto* rowComponent = viewport->rows.getUnchecked (i);
        if (rowComponent->isExpanded())
        {
            viewport->animateRow (i, rowHeight);
            rowComponent->setExpanded (false);
        }
    }
    viewport->flexBox.layOut();
    viewport->updateContents (false);
    if (model != nullptr)
        model->selectedRowsChanged (-1);
}

// Removes one row from the selection and collapses it. The model is given the row that now counts
// as last selected, or -1, and not the row that was removed.
void FlexListBox::deselectRow (int row)
{
    if (! selected.contains (row))
        return;

    selected.removeRange ({ row, row + 1 });
    if (row == lastRowSelected)
        lastRowSelected = selected.isEmpty() ? -1 : selected[0];

    viewport->setExpanded (row, false, true);
    viewport->updateContents (false);
    if (model != nullptr)
        model->selectedRowsChanged (lastRowSelected);
}

// Relies on the row components being children of the content in row order, so that the child index
// is the row number. Returns -1 for a component outside the range the viewport holds.
int FlexListBox::getRowNumberOfComponent (juce::Component* rowComponent) const
{
    const auto index = viewport->getViewedComponent()->getIndexOfChildComponent (rowComponent);
    const auto first = viewport->firstIndex;
    return index >= first && index < first + viewport->rows.size() ? index : -1;
}

// Draws those of the given rows that are in view into one translucent image. imageX and imageY
// receive its position within this list, and are set even when nothing is visible and a null image
// is returned.
juce::Image FlexListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& imageX, int& imageY)
{
    const auto viewY = viewport->getViewPositionY();
    const auto firstRow = getWidth() > 0 && rowHeight > 0 && viewY / rowHeight < totalItems ? viewY / rowHeight : -1;
    // Two extra rows allow for the ones cut off at the top and bottom: 100 visible pixels with
    // rows of 22 give 4 + 2 = 6.
    const auto count = rowHeight > 0 ? viewport->getMaximumVisibleHeight() / rowHeight + 2 : 0;

    juce::Array<FlexRowComponent*> drawn;
    juce::Rectangle<int> area;
    for (int i = 0; i < count && firstRow >= 0; ++i)
    {
        const auto row = firstRow + i;
        if (! rows.contains (row))
            continue;
        if (auto* rowComponent = viewport->rows[row])
        {
            drawn.add (rowComponent);
            area = area.getUnion (getLocalArea (rowComponent, rowComponent->getLocalBounds()));
        }
    }

    area = area.getIntersection (getLocalBounds());
    imageX = area.getX();
    imageY = area.getY();
    if (area.isEmpty())
        return {};

    juce::Image snapshot (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (snapshot);
    for (auto* rowComponent : drawn)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Moves the origin to where the row lies in the image: its position in the list less that
        // of the image area.
        g.setOrigin (getLocalPoint (rowComponent, juce::Point<int>()) - area.getPosition());
        // The layer fades the row as a whole, so its overlapping parts do not show through each
        // other.
        g.beginTransparencyLayer (0.6f);
        rowComponent->paintEntireComponent (g, false);
        g.endTransparencyLayer();
    }
    return snapshot;
}

//==============================================================================
void FlexListBox::resized()
{
    upButton->setBounds ((getWidth() - rowHeight) / 2, 0, rowHeight, rowHeight);
    downButton->setBounds ((getWidth() - rowHeight) / 2, getHeight() - rowHeight, rowHeight, rowHeight);

    // Each end gives up 33 pixels for its arrow plus the outline: a height of 300 with an outline
    // of 1 leaves 232 for the rows.
    viewport->setBounds (getLocalBounds()
                             .withTrimmedTop ((upButton != nullptr ? 33 : 0) + outlineThickness)
                             .withTrimmedBottom ((downButton != nullptr ? 33 : 0) + outlineThickness)
                             .reduced (outlineThickness, 0));
    viewport->setSingleStepSizes (0, rowHeight);
    updateVisibleArea (false);
}

void FlexListBox::visibilityChanged()
{
    updateVisibleArea (false);
}

// Colours may be inherited from the parent's look and feel, so a new parent can change them.
void FlexListBox::parentHierarchyChanged()
{
    colourChanged();
}

void FlexListBox::colourChanged()
{
    // An opaque component must fill its whole area, which paint() does only if the background
    // colour has no transparency.
    setOpaque (findColour (juce::ListBox::backgroundColourId).isOpaque());
    viewport->setOpaque (isOpaque());
    repaint();
}

void FlexListBox::paint (juce::Graphics& g)
{
    // The first paint fetches the rows if updateContent() has not run by then.
    if (! hasDoneInitialUpdate)
        updateContent();
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void FlexListBox::paintOverChildren (juce::Graphics& g)
{
    if (outlineThickness > 0)
    {
        g.setColour (findColour (juce::ListBox::outlineColourId));
        g.drawRect (getLocalBounds(), outlineThickness);
    }
}

void FlexListBox::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ends here is not a click and is not passed on.
    if (e.mouseWasClicked() && model != nullptr)
        model->backgroundClicked (e);
}

bool FlexListBox::keyPressed (const juce::KeyPress& key)
{
    const auto rowsPerPage = rowHeight > 0 ? viewport->getHeight() / rowHeight : 0;
    const auto code = key.getKeyCode();
    const auto from = juce::jmax (0, lastRowSelected);

    // The smallest int means that no movement key was pressed. -1 cannot serve for that, as it is
    // a real result: End on an empty list gives -1, which selectRowInternal() takes as a request
    // to clear the selection.
    auto target = std::numeric_limits<int>::min();
    if (code == juce::KeyPress::upKey)
        target = juce::jmax (0, lastRowSelected - 1);
    else if (code == juce::KeyPress::downKey)
        target = juce::jmin (totalItems - 1, from + 1);
    else if (code == juce::KeyPress::pageUpKey)
        target = juce::jmax (0, from - rowsPerPage);
    else if (code == juce::KeyPress::pageDownKey)
        target = juce::jmin (totalItems - 1, from + rowsPerPage);
    else if (code == juce::KeyPress::homeKey)
        target = 0;
    else if (code == juce::KeyPress::endKey)
        target = totalItems - 1;

    if (target != std::numeric_limits<int>::min())
    {
        selectRowInternal (target, false, true, false);
        return true;
    }

    const auto isReturn = key == juce::KeyPress::returnKey;
    const auto isDelete = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)
                       || key.getTextCharacter() == 127;
    // With no selection lastRowSelected is -1, which the set does not contain, so the key is left
    // for others to handle.
    if ((isReturn || isDelete) && selected.contains (lastRowSelected))
    {
        if (model != nullptr)
        {
            if (isReturn)
                model->returnKeyPressed (lastRowSelected);
            else
                model->deleteKeyPressed (lastRowSelected);
        }
        return true;
    }
    return false;
}

// Claims the movement keys and Return while they are held down, so that their state changes do not
// travel on to the parent.
bool FlexListBox::keyStateChanged (bool isKeyDown)
{
    using K = juce::KeyPress;
    return isKeyDown
        && (K::isKeyCurrentlyDown (K::upKey) || K::isKeyCurrentlyDown (K::pageUpKey) || K::isKeyCurrentlyDown (K::downKey)
            || K::isKeyCurrentlyDown (K::pageDownKey) || K::isKeyCurrentlyDown (K::homeKey)
            || K::isKeyCurrentlyDown (K::endKey) || K::isKeyCurrentlyDown (K::returnKey));
}

// Scrolls by one collapsed row. A click on an arrow shown as disabled does nothing, as the button
// itself stays enabled and only the flags hold it back.
void FlexListBox::buttonClicked (juce::Button* button)
{
    const auto y = viewport->getViewPositionY();
    if (button == upButton.get() && scrollUpPossible)
        viewport->setViewPosition (0, y - rowHeight);
    else if (button == downButton.get() && scrollDownPossible)
        viewport->setViewPosition (0, y + rowHeight);
}

// The flags steer both the colours and buttonClicked(). An arrow is recoloured only when its flag
// changes, which avoids needless repaints during scrolling.
void FlexListBox::setArrowStates (bool up, bool down)
{
    if (up != scrollUpPossible)
    {
        scrollUpPossible = up;
        setArrowColours (*upButton, up);
    }
    if (down != scrollDownPossible)
    {
        scrollDownPossible = down;
        setArrowColours (*downButton, down);
    }
}

void FlexListBox::setArrowColours (juce::ShapeButton& button, bool enabled)
{
    if (enabled)
        button.setColours (juce::Colours::grey, juce::Colours::white, juce::Colours::white);
    else
        button.setColours (arrowDisabledColour, arrowDisabledColour, arrowDisabledColour);
    // Setting the colours does not redraw the button by itself.
    button.repaint();
}
} // namespace utility
