#pragma once

#include <JuceHeader.h>

#include <functional>
#include <list>

namespace gui
{
/** The model of the application's tables: rows and cells in the theme's colours, the
    selected rows offered for dragging as "<name>:<rows>" (ascending, joined by ", "), and
    the drop marker, which the table sets while a drag passes over it. */
class ListModelBase : public juce::TableListBoxModel
{
public:
    static constexpr juce::uint32 highlightColour = 0xff746192;
    static constexpr juce::uint32 selectedRowColour = 0xff555555;

    /** An empty name offers no drags. */
    explicit ListModelBase (juce::StringRef name);
    ~ListModelBase() override;

    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    /** 30 for the first column, 150 for the others. */
    int getColumnAutoSizeWidth (int columnId) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;

    virtual juce::String getTextAt (int row, int columnId) const = 0;

    const juce::String& getName() const noexcept { return name_; }

    /** Where a drag over the table would land: a row, and whether before it (true) or onto it. */
    void setDropPosition (int row, bool betweenRows) noexcept { dropTargetRow_ = row; dropBetweenRows_ = betweenRows; }
    void clearDropPosition() noexcept { setDropPosition (-1, false); }
    int getDropTargetRow() const noexcept { return dropTargetRow_; }
    bool isDropBetweenRows() const noexcept { return dropBetweenRows_; }

private:
    int dropTargetRow_ = -1;
    bool dropBetweenRows_ = false;
    juce::String name_;
    juce::Colour highlightColour_ { highlightColour };
};

/** A table made from column titles that accepts drags whose description starts with one of
    its prefixes: onRowPrefixes for a drop onto a row, betweenRowsPrefixes for an insertion
    between rows. Each accepted drop goes to the drop callback with the row, the between-rows
    flag, the matched prefix and the dropped items. */
class TableListBoxBase : public juce::TableListBox, public juce::DragAndDropTarget
{
public:
    using DropCallback = std::function<void (int, bool, juce::String, std::list<juce::String>&)>;

    struct DropPosition
    {
        int row = -1;
        bool betweenRows = false;
        bool operator== (const DropPosition& other) const noexcept { return row == other.row && betweenRows == other.betweenRows; }
    };

    TableListBoxBase (const juce::String& componentName, ListModelBase* model, const std::list<juce::String>& onRowPrefixes,
                      const std::list<juce::String>& betweenRowsPrefixes, const std::list<juce::String>& columnTitles,
                      DropCallback dropCallback);
    ~TableListBoxBase() override;

    void setSelectionChangedCallback (std::function<void (int)> callback) { selectionChangedCallback_ = std::move (callback); }

    /** The row under the point (table coordinates): the lower quarter of a row inserts after
        it, the upper quarter before it, the middle drops onto it; below the rows, onto the
        last one; outside the table's width, row -1. */
    DropPosition getDragPosition (int x, int y) const;
    /** The position under the drag, or row -1 when its description has no prefix accepted there. */
    DropPosition getInterestedDropPosition (const juce::DragAndDropTarget::SourceDetails& details) const;

    void selectedRowsChanged (int lastRowSelected) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    const std::list<juce::String>& prefixesFor (bool betweenRows) const noexcept;
    static const juce::String* findPrefix (const std::list<juce::String>& prefixes, const juce::String& description);

    DropCallback dropCallback_;
    std::function<void (int)> selectionChangedCallback_;
    ListModelBase* model_;
    std::list<juce::String> onRowPrefixes_;
    std::list<juce::String> betweenRowsPrefixes_;
};
} // namespace gui
