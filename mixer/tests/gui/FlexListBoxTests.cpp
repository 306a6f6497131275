/*
 * Exercises FlexListBox, a list that expands its selected row and scrolls with arrow buttons,
 * through a window with a recording model. Input arrives by the injector or by direct calls to the
 * list; the tests then read the selection, the row components' bounds and the model's records. A
 * selection marks its row expanded at once, but heights follow by animation, so tests that measure
 * an expanded row first run finishAnimations(). That helper steps a clock the window holds, which
 * keeps the results independent of real time. With rows of 22, an expanded one is 44 high.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/utility/FlexListBox.h>
#include <mixer/gui/utility/FlexListViewport.h>
#include <mixer/gui/utility/FlexRowComponent.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <vector>

using namespace mixertest;
using testsupport::InputInjector;
using utility::FlexListBox;

namespace
{
/** Rows that paint their state, and a record of what the list told the model. */
struct Model : utility::FlexListBoxModel
{
    int rows = 10;
    std::vector<int> selectionChanges, clicks, doubleClicks, returns, deletes;
    int dragDescriptionsAsked = 0;

    int getNumRows() override { return rows; }
    void paintListBoxItem (int, juce::Graphics& g, int, int, bool highlighted, bool expanded) override
    {
        // Expansion wins over the highlight, so a row with both paints green.
        g.fillAll (expanded ? juce::Colours::green : highlighted ? juce::Colours::blue : juce::Colours::darkgrey);
    }
    juce::Component* refreshComponentForRow (int, bool, juce::Component* existing) override
    {
        // Rows are only painted, so a component handed in is deleted here and null returned in its
        // place; deleting null does nothing.
        delete existing;
        return nullptr;
    }
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { clicks.push_back (row); }
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { doubleClicks.push_back (row); }
    void selectedRowsChanged (int row) override { selectionChanges.push_back (row); }
    void returnKeyPressed (int row) override { returns.push_back (row); }
    void deleteKeyPressed (int row) override { deletes.push_back (row); }
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDrag) override
    {
        // Counts the request, then leaves the answer to the base class, whose void description
        // keeps a row from being dragged.
        ++dragDescriptionsAsked;
        return FlexListBoxModel::getDragSourceDescription (rowsToDrag);
    }
};

/** A window that may host drags, with a list whose view is 200 x 220 (ten rows of 22). */
struct ListWindow : juce::Component, juce::DragAndDropContainer
{
    // Declared before the list, which is given its address: members are destroyed in reverse
    // order, so the model outlives the list.
    Model model;
    FlexListBox list { "Preset List", &model };
    juce::uint32 now = 1000;

    // The row count is set before updateContent(), which builds from it. The extra 66 is three
    // rows of height: a 22 pixel arrow and an 11 pixel gap above the view, and the same below,
    // which leaves 286 - 66 = 220.
    explicit ListWindow (int rows = 10)
    {
        model.rows = rows;
        setBounds (100, 100, 240, 320);
        list.setBounds (20, 10, 200, 220 + 66);
        addAndMakeVisible (list);
        list.updateContent();
        // The animator reads now through this, so its time stands still until a test moves it.
        list.getViewport().getAnimator().setClock ([this] { return now; });
    }

    FlexListBox::FlexListViewport& view() { return list.getViewport(); }
    // Dereferences without a check, so the index must be of a row that has a component at the
    // time.
    FlexListBox::FlexRowComponent& row (int index) { return *view().getRowComponent (index); }

    /** Runs the row animations to their end. */
    void finishAnimations()
    {
        // At most 20 steps of 20 ms, so 400 ms of animation; the limit keeps an animation that
        // never ends from hanging the test. The timer callback is called directly, without waiting
        // for the message loop.
        for (int i = 0; i < 20 && view().getAnimator().isAnimating(); ++i)
        {
            now += 20;
            view().getAnimator().timerCallback();
        }
    }
};
} // namespace

TEST_F (ModernLookAndFeelTest, FlexListLaysRowsOutUnderItsArrows)
{
    ListWindow w;
    auto& list = w.list;
    EXPECT_EQ (list.getUpButton().getName(), "UpButton");
    EXPECT_EQ (list.getDownButton().getName(), "DownButton");
    EXPECT_EQ (list.getUpButton().getBounds(), juce::Rectangle<int> (89, 0, 22, 22));
    EXPECT_EQ (list.getDownButton().getBounds(), juce::Rectangle<int> (89, 264, 22, 22));
    EXPECT_EQ (w.view().getBounds(), juce::Rectangle<int> (0, 33, 200, 220));
    EXPECT_TRUE (list.getWantsKeyboardFocus());

    // Room for one expanded row, and a row component for each row in view.
    EXPECT_EQ (w.view().getViewedComponent()->getHeight(), 44 + 22 * 9);
    ASSERT_EQ (w.view().getNumRowComponents(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (w.row (i).getBounds(), juce::Rectangle<int> (0, 22 * i, 200, 22)) << i;

    // Ten plain rows fill the view exactly, but the content is 44 + 198 = 242 high for a view of
    // 220, so it can scroll by the 22 kept for expansion.
    EXPECT_TRUE (list.canScrollDown());
    EXPECT_FALSE (list.canScrollUp());

    // An outline insets the view; other row heights make the rows anew.
    list.setOutlineThickness (2);
    EXPECT_EQ (w.view().getBounds(), juce::Rectangle<int> (2, 35, 196, 216));
    list.setRowHeight (30);
    EXPECT_EQ (list.getUpButton().getBounds(), juce::Rectangle<int> (85, 0, 30, 30));
    // Row 6 starts at 6 * 30 = 180, still inside the view, so a seventh component is needed; its
    // width is the 196 left by the outline.
    ASSERT_EQ (w.view().getNumRowComponents(), 7);
    EXPECT_EQ (w.row (6).getBounds(), juce::Rectangle<int> (0, 180, 196, 30));
}

TEST_F (ModernLookAndFeelTest, FlexListArrowsScrollOneRowWhenTheyCan)
{
    ListWindow w;
    InputInjector input (w);
    auto& list = w.list;

    input.click (list.getUpButton());
    EXPECT_EQ (w.view().getViewPositionY(), 0);

    // Sets the clicks a second apart, so they count as single clicks rather than a double click.
    input.advanceClock (1000);
    input.click (list.getDownButton());
    EXPECT_EQ (w.view().getViewPositionY(), 22);
    EXPECT_TRUE (list.canScrollUp());

    input.advanceClock (1000);
    input.click (list.getUpButton());
    EXPECT_EQ (w.view().getViewPositionY(), 0);
    EXPECT_FALSE (list.canScrollUp());
}

TEST_F (ModernLookAndFeelTest, FlexListKeysMoveTheSelection)
{
    ListWindow w;
    InputInjector input (w);
    auto& list = w.list;
    ASSERT_TRUE (input.focus (list));

    // Return and Delete are left alone without a selection.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    // With nothing selected the list counts as being on row 0, so Down goes to 1.
    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (list.getLastRowSelected(), 1);
    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (list.getLastRowSelected(), 0);
    input.keyPress (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (list.getLastRowSelected(), 9);
    // A page covers the rows in view, which is enough to get from row 9 to row 0 and back again.
    input.keyPress (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_EQ (list.getLastRowSelected(), 0);
    input.keyPress (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_EQ (list.getLastRowSelected(), 9);
    input.keyPress (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (list.getLastRowSelected(), 0);
    EXPECT_EQ (w.model.selectionChanges, (std::vector<int> { 1, 0, 9, 0, 9, 0 }));

    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (w.model.returns, (std::vector<int> { 0 }));
    EXPECT_EQ (w.model.deletes, (std::vector<int> { 0 }));
    EXPECT_FALSE (input.keyPress (juce::KeyPress ('x')));
}

TEST_F (ModernLookAndFeelTest, FlexListExpandsTheSelectedRowAndCollapsesTheOthers)
{
    ListWindow w;
    auto& list = w.list;

    list.selectRowInternal (3);
    EXPECT_TRUE (w.row (3).isExpanded());
    w.finishAnimations();
    EXPECT_EQ (w.row (3).getHeight(), 44);
    EXPECT_EQ (w.row (4).getY(), 3 * 22 + 44);

    // The same row again changes nothing.
    list.selectRowInternal (3);
    EXPECT_EQ (w.model.selectionChanges, (std::vector<int> { 3 }));

    // Another row takes the expansion over.
    list.selectRowInternal (5);
    w.finishAnimations();
    EXPECT_FALSE (w.row (3).isExpanded());
    EXPECT_EQ (w.row (3).getHeight(), 22);
    EXPECT_EQ (w.row (5).getHeight(), 44);

    // No row: everything collapses.
    list.selectRowInternal (-1);
    w.finishAnimations();
    EXPECT_EQ (list.getLastRowSelected(), -1);
    EXPECT_EQ (w.row (5).getHeight(), 22);
    EXPECT_FALSE (w.row (5).isExpanded());
    EXPECT_EQ (w.model.selectionChanges, (std::vector<int> { 3, 5, -1 }));

    list.selectRowInternal (-1); // nothing selected: nothing to tell
    EXPECT_EQ (w.model.selectionChanges.size(), 3u);
}

TEST_F (ModernLookAndFeelTest, FlexListScrollsASelectedRowIntoView)
{
    ListWindow w (20);
    auto& list = w.list;

    list.selectRowInternal (15);
    w.finishAnimations();
    const auto viewY = w.view().getViewPositionY();
    // 22 * 7 = 154. Row 15 starts at 15 * 22 = 330 and, expanded to 44, ends at 374; 374 - 154 =
    // 220 is exactly the view's bottom, so the scroll allows for the expanded height.
    EXPECT_EQ (viewY, 22 * (15 + 0 - 9 + 1));
    EXPECT_EQ (w.row (15).getHeight(), 44);
    EXPECT_EQ (w.row (15).getBottom() - viewY, 220); // the last whole row

    // A row above the view comes to its top.
    list.selectRowInternal (2);
    w.finishAnimations();
    EXPECT_EQ (w.view().getViewPositionY(), 44);
    EXPECT_EQ (w.row (2).getY(), 44);
}

TEST_F (ModernLookAndFeelTest, FlexListMouseSelectsAndDoubleClicksRows)
{
    ListWindow w;
    InputInjector input (w);

    input.click (w.row (2));
    EXPECT_EQ (w.list.getLastRowSelected(), 2);
    EXPECT_EQ (w.model.clicks, (std::vector<int> { 2 }));

    input.advanceClock (1000);
    input.doubleClick (w.row (4), { 50.0f, 10.0f });
    EXPECT_EQ (w.list.getLastRowSelected(), 4);
    EXPECT_EQ (w.model.doubleClicks, (std::vector<int> { 4 }));

    // The highlighted row (the owner's) selects on release.
    w.list.setHighlightedRow (6);
    EXPECT_TRUE (w.row (6).isHighlighted());
    input.advanceClock (1000);
    input.mouseDown (w.row (6), { 50.0f, 10.0f });
    EXPECT_EQ (w.list.getLastRowSelected(), 4);
    input.mouseUp (w.row (6), { 50.0f, 10.0f });
    EXPECT_EQ (w.list.getLastRowSelected(), 6);
}

TEST_F (ModernLookAndFeelTest, FlexListRowsPaintTheirHighlightAndExpansion)
{
    ListWindow w;
    w.list.setHighlightedRow (1);
    w.list.selectRowInternal (2);
    w.finishAnimations();

    testsupport::Snapshot shot (w.list);
    // Row centres have to be turned into the list's coordinates, because the picture is of the
    // whole list and the view sits at an offset inside it.
    const auto rowCentre = [&] (int row) { return w.list.getLocalPoint (&w.row (row), w.row (row).getLocalBounds().getCentre()); };
    EXPECT_EQ (shot.pixelAt (rowCentre (0)), juce::Colours::darkgrey);
    EXPECT_EQ (shot.pixelAt (rowCentre (1)), juce::Colours::blue);
    EXPECT_EQ (shot.pixelAt (rowCentre (2)), juce::Colours::green);
}

TEST_F (ModernLookAndFeelTest, FlexListContentUpdateDropsRowsThatAreGone)
{
    ListWindow w;
    w.list.selectRowInternal (8);
    w.model.rows = 5;
    w.list.updateContent();
    // Rows 0 to 4 remain, so the selected 8 is dropped and reported as -1.
    EXPECT_EQ (w.list.getLastRowSelected(), -1);
    EXPECT_EQ (w.model.selectionChanges, (std::vector<int> { 8, -1 }));
    // 44 + 88 = 132 fits in the view of 220, so nothing is left to scroll.
    EXPECT_EQ (w.view().getViewedComponent()->getHeight(), 44 + 22 * 4);
    EXPECT_FALSE (w.list.canScrollDown());

    // Rows out of range are not selected.
    w.list.selectRowInternal (5);
    EXPECT_EQ (w.list.getLastRowSelected(), -1);

    // A list without a model has no rows and tells nobody.
    w.list.setModel (nullptr);
    EXPECT_EQ (w.list.getNumRows(), 0);
    w.list.selectRowInternal (0);
    EXPECT_EQ (w.list.getLastRowSelected(), -1);
}

TEST_F (ModernLookAndFeelTest, FlexListTellsRowComponentsFromOthers)
{
    ListWindow w;
    EXPECT_EQ (w.list.getRowNumberOfComponent (&w.row (2)), 2);
    juce::Component stranger;
    EXPECT_EQ (w.list.getRowNumberOfComponent (&stranger), -1);
    EXPECT_EQ (w.list.getRowNumberOfComponent (&w.list), -1);

    w.list.deselectRow (0); // not selected: nothing
    w.list.selectRowInternal (1);
    w.list.deselectRow (1);
    EXPECT_EQ (w.list.getLastRowSelected(), -1);
    EXPECT_FALSE (w.row (1).isExpanded());
    EXPECT_EQ (w.model.selectionChanges, (std::vector<int> { 1, -1 }));
}

TEST_F (ModernLookAndFeelTest, FlexListRowsWithAVoidDescriptionAreNotDragged)
{
    ListWindow w;
    InputInjector input (w);
    input.drag (w.row (1), { 50.0f, 10.0f }, { 60.0f, 80.0f }, 6);
    // Proves that the gesture got as far as asking for a description, so the inactive drag below
    // is due to the answer and not to a drag that never began.
    EXPECT_GT (w.model.dragDescriptionsAsked, 0);
    EXPECT_FALSE (w.isDragAndDropActive());

    // The picture a drag would carry covers the selected rows.
    int x = -1, y = -1;
    juce::SparseSet<int> rows;
    // A juce::Range leaves out its end, so this is rows 3 and 4.
    rows.addRange ({ 3, 5 });
    const auto image = w.list.createSnapshotOfRows (rows, x, y);
    EXPECT_EQ (juce::Point<int> (x, y), w.list.getLocalPoint (&w.row (3), juce::Point<int>()));
    EXPECT_EQ (image.getHeight(), w.row (3).getHeight() + w.row (4).getHeight());
    EXPECT_EQ (image.getWidth(), 200);
}

TEST_F (ModernLookAndFeelTest, FlexListIsOpaqueWithAnOpaqueBackground)
{
    ListWindow w;
    w.list.setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    EXPECT_TRUE (w.list.isOpaque());
    EXPECT_TRUE (w.view().isOpaque());
    // A half transparent background must clear the opaque flag of both list and view, or JUCE
    // would not paint what lies behind them.
    w.list.setColour (juce::ListBox::backgroundColourId, juce::Colours::black.withAlpha (0.5f));
    EXPECT_FALSE (w.list.isOpaque());
    EXPECT_FALSE (w.view().isOpaque());
}

TEST_F (ModernLookAndFeelTest, RowsFollowTheWidthTheListIsGivenAfterItsModel)
{
    // As a page builds its list: the model first, the bounds once the page is laid out.
    Model model;
    model.rows = 3;
    FlexListBox list ("Late List", nullptr);
    list.setModel (&model);
    // The first width is 10, so rows already made for it have to follow the change to 300.
    list.setBounds (0, 0, 10, 200);
    list.setBounds (0, 0, 300, 200);
    ASSERT_GE (list.getViewport().getNumRowComponents(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.getViewport().getRowComponent (i)->getWidth(), 300) << i;
}
