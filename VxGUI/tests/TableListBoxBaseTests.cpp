/*
 * Follows a drag of table rows from the description a model gives them to the callback of the
 * table they are dropped on. The description is the model's name, a colon and the row numbers; a
 * target compares the part before the colon with two lists, one for drops onto a row and one for
 * drops between rows. During the drag the table notes the target in its model, which painting then
 * reflects. Most tests call the drag methods directly, and the last one sends mouse input through
 * a real window.
 */
#include <VxGUI/lists/TableListBoxBase.h>

#include "GuiTestEnvironment.h"

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>
#include <gtest/gtest.h>

namespace
{
constexpr int rowHeight = 22;

// The row count is a plain member so that a test can change it; the table has to be told with
// updateContent.
struct Model : gui::ListModelBase
{
    Model (juce::StringRef name, int rows) : gui::ListModelBase (name), rows_ (rows) {}
    int getNumRows() override { return rows_; }
    juce::String getTextAt (int row, int columnId) const override { return "r" + juce::String (row) + "c" + juce::String (columnId); }
    int rows_;
};

struct Drop
{
    int row;
    bool between;
    juce::String prefix;
    std::list<juce::String> items;
};

/** A table of the model with a row height of 22 that records its drops. */
struct Table
{
    // The lists hold the accepted name prefixes for each kind of drop. The callback captures this,
    // so a Table must stay where it was built and not be copied or moved.
    Table (gui::ListModelBase& model, std::list<juce::String> onRow, std::list<juce::String> between)
        : table ("presets", &model, onRow, between, { "#", "Name", "Kind" },
                 [this] (int row, bool betweenRows, juce::String prefix, std::list<juce::String>& items)
                 { drops.push_back ({ row, betweenRows, prefix, items }); })
    {
        table.setRowHeight (rowHeight);
        table.setBounds (0, 0, 400, 300);
    }

    /** Table coordinates of an offset inside a row. */
    juce::Point<int> pointIn (int row, int offset) const { return { 50, table.getViewport()->getY() + row * rowHeight + offset }; }

    gui::TableListBoxBase table;
    std::vector<Drop> drops;
};

juce::DragAndDropTarget::SourceDetails drag (const juce::String& description, juce::Point<int> at)
{
    // There is no source component, so a target can judge such a drag only by its text and
    // position.
    return { description, nullptr, at };
}
} // namespace

TEST (ListModelBase, DescribesTheSelectedRowsUnderItsName)
{
    guitest::GuiTestEnvironment env;
    Model model ("N", 10);
    juce::SparseSet<int> rows;
    for (int row : { 7, 3, 4 })
        rows.addRange ({ row, row + 1 });
    // The rows were added as 7, 3, 4, but a SparseSet keeps them sorted, so the text is in row
    // order.
    EXPECT_EQ (model.getDragSourceDescription (rows).toString(), "N:3, 4, 7");

    Model anonymous ({}, 10);
    // A void description tells a JUCE list that its rows cannot be dragged.
    EXPECT_TRUE (anonymous.getDragSourceDescription (rows).isVoid());

    EXPECT_EQ (model.getColumnAutoSizeWidth (1), 30);
    EXPECT_EQ (model.getColumnAutoSizeWidth (2), 150);
}

TEST (TableListBoxBase, BuildsItsColumnsFromTheTitles)
{
    guitest::GuiTestEnvironment env;
    Model model ("N", 3);
    Table t (model, { "N" }, {});
    auto& header = t.table.getHeader();
    // Column ids count from 1 in the order of the titles. The widths are those of
    // getColumnAutoSizeWidth, 30 for the first column and 150 for the others.
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnName (2), "Name");
    EXPECT_EQ (header.getColumnWidth (1), 30);
    EXPECT_EQ (header.getColumnWidth (2), 150);
    EXPECT_EQ (header.getColumnWidth (3), 150);
    // Id 0 means that no column is sorted.
    EXPECT_EQ (header.getSortColumnId(), 0);
}

TEST (TableListBoxBase, QuartersOfARowMeanBeforeOntoAndAfter)
{
    guitest::GuiTestEnvironment env;
    Model model ("N", 5);
    Table t (model, { "N" }, { "N" });

    struct Case { int row, offset; gui::TableListBoxBase::DropPosition expected; };
    // A quarter of 22 is 5 in whole pixels, so offsets 0 to 4 mean before the row, 5 to 16 onto it
    // and 17 to 21 after it. After row 2 is expressed as before row 3, so dropping after the last
    // of five rows gives 5, one past the last index.
    const Case cases[] = {
        { 2, 0, { 2, true } },  { 2, 4, { 2, true } },   { 2, 5, { 2, false } }, { 2, 16, { 2, false } },
        { 2, 17, { 3, true } }, { 2, 21, { 3, true } },  { 0, 0, { 0, true } },  { 4, 21, { 5, true } },
        { 7, 10, { 4, false } }, // below the last row: onto the last row
    };
    for (const auto& c : cases)
    {
        const auto point = t.pointIn (c.row, c.offset);
        const auto position = t.table.getDragPosition (point.x, point.y);
        EXPECT_EQ (position.row, c.expected.row) << c.row << " + " << c.offset;
        EXPECT_EQ (position.betweenRows, c.expected.betweenRows) << c.row << " + " << c.offset;
    }
    // The table is 400 wide, so x runs from 0 to 399 and both points lie just outside.
    EXPECT_EQ (t.table.getDragPosition (-1, t.pointIn (1, 10).y).row, -1);
    EXPECT_EQ (t.table.getDragPosition (400, t.pointIn (1, 10).y).row, -1);

    // Scrolled down by one row, the same point lies one row further.
    model.rows_ = 40;
    t.table.updateContent();
    t.table.getViewport()->setViewPosition (0, rowHeight);
    // pointIn takes no account of scrolling, so the place of row 2 now shows row 3.
    const auto scrolled = t.table.getDragPosition (50, t.pointIn (2, 10).y);
    EXPECT_EQ (scrolled.row, 3);
    EXPECT_FALSE (scrolled.betweenRows);
}

TEST (TableListBoxBase, HandsTheDroppedItemsToItsCallback)
{
    guitest::GuiTestEnvironment env;
    Model model ("N", 10);
    Table t (model, { "N" }, { "X" });

    // A prefix in either list is enough at this stage. Whether it suits the position is decided
    // later, by getInterestedDropPosition.
    EXPECT_TRUE (t.table.isInterestedInDragSource (drag ("N:1", {})));
    EXPECT_TRUE (t.table.isInterestedInDragSource (drag ("X:1", {})));
    EXPECT_FALSE (t.table.isInterestedInDragSource (drag ("Y:1", {})));

    t.table.itemDropped (drag ("N:3, 4, 7", t.pointIn (1, 10)));
    ASSERT_EQ (t.drops.size(), 1u);
    EXPECT_EQ (t.drops[0].row, 1);
    EXPECT_FALSE (t.drops[0].between);
    EXPECT_EQ (t.drops[0].prefix, "N");
    // The text is split at the commas alone, so every item after the first keeps its leading space
    // and a callback has to allow for it.
    EXPECT_EQ (t.drops[0].items, (std::list<juce::String> { "3", " 4", " 7" }));

    // "X" is listed only for insertions: refused onto a row, taken between rows.
    t.table.itemDropped (drag ("X:2", t.pointIn (1, 10)));
    EXPECT_EQ (t.drops.size(), 1u);
    EXPECT_EQ (t.table.getInterestedDropPosition (drag ("X:2", t.pointIn (1, 10))).row, -1);
    // Offset 1 is in the first quarter of row 1, so this is an insertion, which "X" is listed for.
    t.table.itemDropped (drag ("X:2", t.pointIn (1, 1)));
    ASSERT_EQ (t.drops.size(), 2u);
    EXPECT_TRUE (t.drops[1].between);
    EXPECT_EQ (t.drops[1].items, (std::list<juce::String> { "2" }));
    EXPECT_EQ (model.getDropTargetRow(), -1);

    // An empty list has no row to drop on.
    Model empty ("N", 0);
    Table none (empty, { "N" }, { "N" });
    none.table.itemDropped (drag ("N:1", none.pointIn (0, 10)));
    EXPECT_TRUE (none.drops.empty());
}

TEST (TableListBoxBase, AnOntoRowTargetIsPaintedInTheHighlightEvenWhenSelected)
{
    guitest::GuiTestEnvironment env;
    env.initialiseTheme();
    Model model ("N", 6);
    Table t (model, { "N" }, { "N" });
    // Neither a row nor the usual -1 for no row, so the check below proves that the callback ran.
    int lastSelected = -2;
    t.table.setSelectionChangedCallback ([&] (int row) { lastSelected = row; });
    t.table.selectRow (2);
    EXPECT_EQ (lastSelected, 2);

    const juce::Colour highlight (gui::ListModelBase::highlightColour), grey (gui::ListModelBase::selectedRowColour);
    const int top = t.table.getViewport()->getY() + 2 * rowHeight;
    // Starts 8 pixels down the row, clear of the 5 pixels an insertion bar takes at its top, so
    // the same area shows the row's own colour in all three snapshots.
    const juce::Rectangle<int> background (340, top + 8, 40, 6); // right of the text, middle of the row

    t.table.itemDragEnter (drag ("N:0", t.pointIn (2, 10)));
    EXPECT_EQ (model.getDropTargetRow(), 2);
    EXPECT_TRUE (testsupport::Snapshot (t.table).regionIs (background, highlight));

    // An insertion before row 2: the selection keeps its grey, the bar lies across the boundary.
    t.table.itemDragMove (drag ("N:0", t.pointIn (2, 1)));
    EXPECT_TRUE (model.isDropBetweenRows());
    testsupport::Snapshot inserting (t.table);
    EXPECT_TRUE (inserting.regionIs (background, grey));
    // The bar is 5 pixels deep on each side of the boundary, so it covers the end of row 1 as well
    // as the start of row 2.
    EXPECT_TRUE (inserting.regionIs ({ 340, top, 40, rowHeight / 4 }, highlight));
    EXPECT_TRUE (inserting.regionIs ({ 340, top - rowHeight / 4, 40, rowHeight / 4 }, highlight));

    // Leaving needs no valid position: the mark is removed and the selected row turns grey again.
    t.table.itemDragExit (drag ("N:0", {}));
    EXPECT_EQ (model.getDropTargetRow(), -1);
    EXPECT_TRUE (testsupport::Snapshot (t.table).regionIs (background, grey));
}

TEST (TableListBoxBase, RowsDraggedOntoAnotherTableReachItsCallback)
{
    guitest::GuiTestEnvironment env;
    env.initialiseTheme();

    // JUCE looks for a DragAndDropContainer among the parents of the dragged component, so both
    // tables must be inside this window. It is declared before them and so outlives them.
    struct Window : juce::Component, juce::DragAndDropContainer
    {
    } window;
    window.setBounds (0, 0, 820, 300);
    Model sourceModel ("N", 8), targetModel ("T", 8);
    Table source (sourceModel, {}, {});
    Table target (targetModel, { "N" }, {});
    // Without this the second selectRow would replace the first and only one row would be dragged.
    source.table.setMultipleSelectionEnabled (true);
    window.addAndMakeVisible (source.table);
    window.addAndMakeVisible (target.table);
    target.table.setTopLeftPosition (420, 0);

    testsupport::InputInjector input (window);
    source.table.selectRow (5);
    // The last false keeps row 5 selected. The drag must start on a selected row, here row 1, to
    // carry the whole selection.
    source.table.selectRow (1, false, false);
    const auto from = source.pointIn (1, 10).toFloat();
    // pointIn is relative to its table, so the target's left edge at 420 is added to get window
    // coordinates.
    const auto to = target.pointIn (3, 10).toFloat() + juce::Point<float> (420.0f, 0.0f);
    input.drag (window, from, to, 12);
    // The drop may arrive only as messages are processed. If it never does, the assertion ends the
    // test before the empty list is read.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! target.drops.empty(); }));
    EXPECT_EQ (target.drops[0].row, 3);
    EXPECT_EQ (target.drops[0].prefix, "N");
    EXPECT_EQ (target.drops[0].items, (std::list<juce::String> { "1", " 5" }));
}
