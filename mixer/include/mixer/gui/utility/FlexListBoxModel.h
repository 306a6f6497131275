#pragma once

#include <JuceHeader.h>

namespace utility
{
/** What a FlexListBox's owner supplies: the rows, their painting and components, and what
    to do on clicks, keys and selection changes. Row numbers may reach past the last row for
    rows the view has room for. */
class FlexListBoxModel
{
public:
    virtual ~FlexListBoxModel() = default;

    virtual int getNumRows() = 0;
    /** `rowIsHighlighted`: the row under the pointer (set by the owner); `rowIsExpanded`: the
        selected row. */
    virtual void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsHighlighted,
                                   bool rowIsExpanded) = 0;
    /** The component to place in the row (the row owns it then), or none. The model takes
        over the component it is passed and deletes it when it returns another. */
    virtual juce::Component* refreshComponentForRow (int rowNumber, bool rowIsHighlighted,
                                                     juce::Component* existingComponentToUpdate) = 0;

    virtual void listBoxItemClicked (int row, const juce::MouseEvent&) {}
    virtual void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) {}
    virtual void backgroundClicked (const juce::MouseEvent&) {}
    virtual void selectedRowsChanged (int lastRowSelected) {}
    virtual void deleteKeyPressed (int lastRowSelected) {}
    virtual void returnKeyPressed (int lastRowSelected) {}
    virtual void listWasScrolled() {}
    /** A void value: rows cannot be dragged. */
    virtual juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) { return {}; }
    virtual juce::String getTooltipForRow (int row) { return {}; }
    virtual juce::MouseCursor getMouseCursorForRow (int row) { return juce::MouseCursor::NormalCursor; }
};
} // namespace utility
