#pragma once

#include <mixer/gui/utility/FlexListBoxModel.h>

namespace utility
{
/** A scrolling list whose rows are items of a column flex box: the selected row expands to
    a larger height with an animation while the one expanded before shrinks back. In place
    of scroll bars, an up and a down arrow scroll one row and light up only when there is
    something to scroll to. Single selection, keyboard navigation, mouse selection and
    double click as in a list box; the owner sets the highlighted row (the one under the
    pointer), which rows paint with their first flag.

    Colours: juce::ListBox::backgroundColourId and juce::ListBox::outlineColourId. */
class FlexListBox : public juce::Component, public juce::SettableTooltipClient, public juce::Button::Listener
{
public:
    class FlexListViewport;
    class FlexRowComponent;

    FlexListBox (const juce::String& componentName, FlexListBoxModel* model);
    ~FlexListBox() override;

    void setModel (FlexListBoxModel* newModel);
    FlexListBoxModel* getModel() const noexcept { return model; }

    /** Re-reads the row count and refreshes every row; call it after the model's data
        changed. */
    void updateContent();

    /** Selects one row (scrolling it into view), or with a row outside the list clears the
        selection. The flags are there for callers used to list boxes; they change nothing. */
    void selectRowInternal (int row, bool dontScroll = false, bool deselectOthersFirst = true,
                            bool isMouseClick = false);
    void deselectRow (int row);
    int getLastRowSelected() const noexcept { return lastRowSelected; }
    bool isRowSelected (int row) const { return selected.contains (row); }
    const juce::SparseSet<int>& getSelectedRows() const noexcept { return selected; }

    /** The row index of a row component in range, else -1. */
    int getRowNumberOfComponent (juce::Component* rowComponent) const;

    /** The picture dragged for these rows, and where it stands in the list. */
    virtual juce::Image createSnapshotOfRows (const juce::SparseSet<int>& rows, int& imageX, int& imageY);

    int getRowHeight() const noexcept { return rowHeight; }
    void setRowHeight (int newHeight);
    int getExpandedRowHeight() const noexcept { return expandedRowHeight; }
    void setExpandedRowHeight (int newHeight);
    void setMinimumRowWidth (int newWidth);
    void setOutlineThickness (int thickness);

    int getHighlightedRow() const noexcept { return highlightedRow; }
    /** Rows paint this one with their highlighted flag; the contents are updated. */
    void setHighlightedRow (int row);

    void setSelectOnMouseDown (bool shouldSelect) noexcept { selectOnMouseDown = shouldSelect; }
    bool getSelectOnMouseDown() const noexcept { return selectOnMouseDown; }

    int getNumRows() const noexcept { return totalItems; }
    bool canScrollUp() const noexcept { return scrollUpPossible; }
    bool canScrollDown() const noexcept { return scrollDownPossible; }

    FlexListViewport& getViewport() const noexcept { return *viewport; }
    juce::ShapeButton& getUpButton() const noexcept { return *upButton; }
    juce::ShapeButton& getDownButton() const noexcept { return *downButton; }

    //==============================================================================
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void colourChanged() override;
    void buttonClicked (juce::Button*) override;

private:
    friend class FlexListViewport;
    friend class FlexRowComponent;

    /** Sizes the content for the rows and updates the rows, forced or when the resizing did
        not update them already. */
    void updateVisibleArea (bool forceContentUpdate);
    void setArrowStates (bool up, bool down);
    void setArrowColours (juce::ShapeButton&, bool enabled);

    FlexListBoxModel* model = nullptr;
    std::unique_ptr<FlexListViewport> viewport;
    std::unique_ptr<juce::ShapeButton> upButton, downButton;
    juce::SparseSet<int> selected;
    int totalItems = 0;
    int rowHeight = 22;
    int minimumRowWidth = 0;
    int expandedRowHeight = 44;
    int outlineThickness = 0;
    int lastRowSelected = -1;
    bool hasDoneInitialUpdate = false;
    bool selectOnMouseDown = true;
    int highlightedRow = -1;
    const juce::Colour arrowDisabledColour { 0x1fffffff };
    bool scrollUpPossible = false, scrollDownPossible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexListBox)
};
} // namespace utility
