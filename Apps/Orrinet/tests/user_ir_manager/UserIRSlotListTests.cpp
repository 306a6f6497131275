/*
 * Tests the list of a unit's stored impulse responses: its bank buttons, its table with a drop row
 * at the end, and its defragmentation button. Most cases fill a bank through the fixture's bank
 * manager, build the list with make() and then read the table model, which follows the shown bank.
 * Clicks, drops and modal answers are driven through the test support classes. The last test
 * builds its own fixture, since an Orvel has neither visible bank buttons nor a defragmentation
 * button.
 */
#include "UserIRTabFixture.h"

#include <OrrinetShell/user_ir_manager/UserIRSlotList.h>

#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using irtab::entry;

struct SlotListTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (fixture.irs.isReady()); }

    // Builds the list anew at the given size. The returned reference is valid until the next call
    // or TearDown, which drops the list while the banks and session it was built on still exist.
    vx::UserIRSlotList& make (int width = 600, int height = 400)
    {
        list = std::make_unique<vx::UserIRSlotList> (fixture.banks(), fixture.irs.session());
        list->setBounds (0, 0, width, height);
        return *list;
    }

    void TearDown() override { list.reset(); }

    juce::StringArray row (int r) const
    {
        auto& model = list->getModel();
        return { model.getTextAt (r, 1), model.getTextAt (r, 2), model.getTextAt (r, 3) };
    }

    // Selects single rows, as a JUCE range excludes its end. The sparse set keeps rows sorted, so
    // { 3, 1 } is described as "1, 3".
    juce::String dragOf (std::initializer_list<int> rows) const
    {
        juce::SparseSet<int> selected;
        for (auto r : rows)
            selected.addRange ({ r, r + 1 });
        return list->getModel().getDragSourceDescription (selected).toString();
    }

    irtab::TabFixture fixture; // a Tessel: banks 1 to 4
    std::unique_ptr<vx::UserIRSlotList> list;
};

TEST_F (SlotListTest, FourBanksGiveFourButtonsSharingOne32PixelRowWithTheirEdgesJoined)
{
    auto& slots = make (600, 400);
    const auto& buttons = slots.getBankButtons();
    ASSERT_EQ (buttons.size(), 4u);
    using B = juce::Button;
    // The outer buttons keep their outer side free, and all four join at the bottom, where the
    // table begins.
    const int edges[] = { B::ConnectedOnRight | B::ConnectedOnBottom, B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnBottom,
                          B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnBottom, B::ConnectedOnLeft | B::ConnectedOnBottom };
    for (size_t i = 0; i < 4; ++i)
    {
        auto& button = *buttons[i].first;
        EXPECT_EQ (buttons[i].second, (int) i + 1);
        EXPECT_EQ (button.getButtonText(), "Bank " + juce::String ((int) i + 1));
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> ((int) i * 150, 0, 150, 32)) << i;
        EXPECT_EQ (button.getConnectedEdgeFlags(), edges[i]) << i;
        EXPECT_EQ (button.getRadioGroupId(), 1);
        EXPECT_EQ (button.getToggleState(), i == 0);
    }
    EXPECT_EQ (slots.getShownBank(), 1);
    EXPECT_EQ (slots.getModel().getShownBank(), 1);
    // The bank row and the bottom row take 32 pixels each, so the table keeps 400 - 64 = 336. The
    // defragmentation button is 200 wide and right-aligned, hence x = 600 - 200 = 400.
    EXPECT_EQ (slots.getTable().getBounds(), juce::Rectangle<int> (0, 32, 600, 336));
    ASSERT_NE (slots.getDefragmentationButton(), nullptr);
    EXPECT_EQ (slots.getDefragmentationButton()->getBounds(), juce::Rectangle<int> (400, 368, 200, 32));
    EXPECT_EQ (slots.getDefragmentationButton()->getButtonText(), "Defragment");
    EXPECT_EQ (slots.getTable().getName(), "User IR bank");

    // The unselected banks' texts are dimmed to five sevenths.
    const auto off = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TextButton::textColourOffId);
    const auto dimmed = buttons[1].first->findColour (juce::TextButton::textColourOffId);
    // The cast cuts off the fraction: a red of 255 would give 182.14 and so 182. The alpha stays
    // as it was.
    EXPECT_EQ (dimmed.getRed(), (juce::uint8) (off.getRed() * 0.71428573f));
    EXPECT_EQ (dimmed.getAlpha(), off.getAlpha());
}

TEST_F (SlotListTest, RowsShowSlotFromOneNameAndLengthThenTheDropRow)
{
    // The third argument is the length code: 1, 2, 6 and 11 have a text, while 5 has none and
    // reads "Unknown". Slots count from 0 but are shown from 1, so slot 11 appears as "12".
    fixture.banks().updateBank (4, { entry (0, "HALL 200", 11), entry (11, "ODD", 5), entry (20, "ROOM", 1), entry (21, "PLATE", 2), entry (23, "SPRING", 6) });
    auto& slots = make();
    slots.selectBank (4);
    auto& model = slots.getModel();
    EXPECT_EQ (model.getNumRows(), 6);
    EXPECT_EQ (row (0), juce::StringArray ("1", "HALL 200", "200ms"));
    EXPECT_EQ (row (1), juce::StringArray ("12", "ODD", "Unknown"));
    EXPECT_EQ (row (2), juce::StringArray ("21", "ROOM", "20ms"));
    EXPECT_EQ (row (3), juce::StringArray ("22", "PLATE", "40ms"));
    EXPECT_EQ (row (4), juce::StringArray ("24", "SPRING", "100ms"));
    EXPECT_EQ (row (5), juce::StringArray ("", "Drop here", ""));
    EXPECT_EQ (model.getTextAt (0, 4), "");
    EXPECT_EQ (model.getColumnAutoSizeWidth (1), 50);
    EXPECT_EQ (model.getColumnAutoSizeWidth (2), 350);
    EXPECT_EQ (model.getColumnAutoSizeWidth (3), 50);
}

TEST_F (SlotListTest, SelectedRowsDragAsTheirRowPositionsUnderTheShownBankAndTheDropRowNever)
{
    fixture.banks().updateBank (4, { entry (0, "A", 1), entry (3, "B", 1), entry (9, "C", 1), entry (40, "D", 1) });
    auto& slots = make();
    slots.selectBank (4);
    // The numbers are row positions, not slots: rows 1 and 3 hold slots 3 and 40. Anyone resolving
    // this text has to look the rows up in the named bank.
    EXPECT_EQ (dragOf ({ 3, 1 }), "UserIRSlot[4]:1, 3");
    EXPECT_EQ (dragOf ({ 0, 4 }), "UserIRSlot[4]:0") << "row 4 is the drop row";
    EXPECT_TRUE (slots.getModel().getDragSourceDescription (juce::SparseSet<int>()).isVoid());
    juce::SparseSet<int> dropRow;
    dropRow.addRange ({ 4, 5 });
    EXPECT_TRUE (slots.getModel().getDragSourceDescription (dropRow).isVoid());

    // An empty bank shows the drop row alone.
    slots.selectBank (1);
    fixture.banks().updateBank (1, {});
    EXPECT_EQ (slots.getModel().getNumRows(), 1);
    EXPECT_EQ (row (0), juce::StringArray ("", "Drop here", ""));
    // The selection still names row 4, now past the end of a one-row table, and gives no drag
    // either.
    EXPECT_TRUE (slots.getModel().getDragSourceDescription (dropRow).isVoid());
}

TEST_F (SlotListTest, ChoosingAnotherBankShowsItAndClearsTheSelection)
{
    auto& slots = make();
    juce::Component window;
    window.setBounds (0, 0, 600, 400);
    window.addAndMakeVisible (slots);
    testsupport::InputInjector input (window);

    // Bank 1 holds CLUB, HALL and ROOM.
    slots.getTable().selectRangeOfRows (0, 1);
    ASSERT_EQ (slots.getTable().getNumSelectedRows(), 2);
    input.click (*slots.getBankButtons()[1].first);
    EXPECT_EQ (slots.getShownBank(), 2);
    EXPECT_EQ (slots.getModel().getShownBank(), 2);
    EXPECT_EQ (slots.getTable().getNumSelectedRows(), 0);
    EXPECT_TRUE (slots.getBankButtons()[1].first->getToggleState());
    EXPECT_FALSE (slots.getBankButtons()[0].first->getToggleState());
    EXPECT_EQ (row (1), juce::StringArray ("6", "TIGHT", "40ms"));
    // The list lives on until TearDown, so it is detached before this local window goes out of
    // scope.
    window.removeChildComponent (&slots);
}

TEST_F (SlotListTest, FilesDroppedOnTheTableGoToTheCallbackWithTheShownBankAndRow)
{
    auto& slots = make();
    slots.selectBank (3);
    std::vector<std::pair<int, int>> calls;
    slots.sendUserIRs_ = [&] (dravon::Banks bank, int r, const std::list<juce::String>&) { calls.emplace_back (bank, r); };

    juce::Component window;
    window.setBounds (0, 0, 600, 400);
    window.addAndMakeVisible (slots);
    testsupport::InputInjector input (window);
    auto& table = slots.getTable();
    // The position is relative to the table's own top left corner, as a drop target expects, so
    // the drop falls on row 0.
    const auto rowCentre = table.getRowPosition (0, true).getCentre();
    juce::DragAndDropTarget::SourceDetails files ("UserIRFile:/tmp/a.wav", &window, rowCentre);
    ASSERT_TRUE (table.isInterestedInDragSource (files));
    table.itemDropped (files);
    juce::DragAndDropTarget::SourceDetails slotsDrag ("UserIRSlot[3]:0", &window, rowCentre);
    EXPECT_FALSE (table.isInterestedInDragSource (slotsDrag)) << "the list takes only local files";
    EXPECT_EQ (calls, (std::vector<std::pair<int, int>> { { 3, 0 } }));
    window.removeChildComponent (&slots);
}

TEST_F (SlotListTest, ABankChangeRefreshesTheTable)
{
    auto& slots = make();
    EXPECT_EQ (slots.getModel().getNumRows(), 4);
    fixture.banks().updateBank (1, { entry (0, "ONLY", 1) });
    // One entry and the drop row remain of the earlier four rows. The list itself is not called in
    // between; the bank change alone has to bring this about.
    EXPECT_EQ (slots.getModel().getNumRows(), 2);
    EXPECT_EQ (slots.getModel().getTextAt (0, 2), "ONLY");
}

TEST_F (SlotListTest, TheDefragmentationButtonCompactsTheShownBank)
{
    auto& slots = make();
    slots.selectBank (2); // WIDE at 0, TIGHT at 5, DARK at 7
    testsupport::ModalDriver driver;
    // Both answers are queued before the click and are used in order: the first window is left
    // alone, the second gets "Yes". This is why the confirmation message is looked up in record 1
    // below.
    driver.answer().then ([&] (testsupport::ModalView& view) { driver.ignore (view.getComponent()); }); // the progress window
    driver.answer().click (common::UserMessageAccessor ("Words") ("Yes"));
    slots.getDefragmentationButton()->triggerClick();
    EXPECT_TRUE (driver.runUntilAnswered (30000));
    // The slots may be read only once the unit model has no context left; earlier the move could
    // still be under way.
    EXPECT_TRUE (fixture.waitForTransfers());
    ASSERT_FALSE (driver.getRecords().size() < 2);
    EXPECT_EQ (driver.getRecords()[1].message, common::UserMessageAccessor ("Dialogs/Defragmentation") ("ConfirmationMessage"));

    juce::StringArray names;
    int highest = -1;
    for (const auto& e : fixture.banks().getSlots (2))
    {
        names.add (e.name);
        highest = std::max (highest, e.slot);
    }
    EXPECT_EQ (names, juce::StringArray ("WIDE", "TIGHT", "DARK"));
    EXPECT_EQ (fixture.banks().getSlots (2).front().slot, 0);
    // TIGHT started at 5 and DARK at 7, so a highest slot below 5 proves that both moved down.
    EXPECT_LT (highest, 5) << "the gaps are gone";
    EXPECT_EQ (fixture.banks().getSlots (1).size(), 3u) << "the other banks stay";
}

TEST (UserIRSlotListOrvel, AnOrvelShowsTheTableAloneOnBank1)
{
    irtab::TabFixture fixture ("orvel");
    ASSERT_TRUE (fixture.irs.isReady());
    // Declared after the fixture and so destroyed before it, as the list works on the fixture's
    // banks and session.
    vx::UserIRSlotList slots (fixture.banks(), fixture.irs.session());
    slots.setBounds (0, 0, 500, 300);
    EXPECT_EQ (slots.getDefragmentationButton(), nullptr);
    EXPECT_EQ (slots.getTable().getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (slots.getShownBank(), 1);
    for (const auto& button : slots.getBankButtons())
        EXPECT_FALSE (button.first->isVisible()) << "no bank row is laid out, nor shown over the table";
}
} // namespace
