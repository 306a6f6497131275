#include "CabinetFixtures.h"

#include <OrrinetShell/MemoryManager.h>
#include <OrrinetShell/TabLayout.h>

#include <VxOrrinet/ExecutionContexts.h>

#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

namespace
{
using namespace cabinettest;
using Bank = std::vector<std::pair<std::string, std::vector<std::string>>>;

/** A bank listing of that many cabinets, named "S0", "S1", ... in slots 0, 1, ... */
Bank bankOf (int count)
{
    Bank bank;
    for (int i = 0; i < count; ++i)
        bank.push_back ({ "S" + std::to_string (i), { "m57" } });
    return bank;
}

juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& description, juce::Point<int> at = {})
{
    return { description, nullptr, at };
}

/** The cabinet memory tab of a simulated Tessel, laid out at 1206 × 700, over the cabinet
    session (bank A, B, C in slots 0 to 2; D a computer cabinet with IR data). */
struct MemoryTabTest : ::testing::Test, CabinetSession
{
    bool openTab (const Bank& bank = defaultBank())
    {
        if (! open ("tessel", bank))
            return false;
        factory = std::make_unique<vx::MenuFactory> (sessionInt ("active-menu"),
                                                     std::vector<vx::MenuFactory::Item> { { 3, "Cabinets", "" }, { 4, "Presets", "" } });
        tab = std::make_unique<vx::MemoryManager> (*session, *factory);
        tab->setSize (1206, 700);
        return true;
    }

    /** A computer cabinet, Ready, with IR data the unit takes. */
    Cabinet* computerCabinet (const juce::String& name, int seed = 1)
    {
        auto* added = addCabinet (name, Cabinet::Location::Computer, { "m57" }, 0);
        writeZel (name, patternImage (name, { "m57" }, seed));
        return added;
    }

    static juce::String idsOf (std::initializer_list<const Cabinet*> cabinets)
    {
        juce::StringArray ids;
        for (const auto* cabinet : cabinets)
            ids.add (juce::String (cabinet->id.get().getValue()));
        return ids.joinIntoString (", ");
    }

    /** Drops the description in the middle of a row of the slot list, as the list hands it on. */
    void dropOnSlotRow (int row, const juce::String& description)
    {
        auto& list = tab->getSlotList();
        const juce::Point<int> at { 60, list.getViewport()->getY() + row * list.getRowHeight() + list.getRowHeight() / 2 };
        ASSERT_TRUE (list.isInterestedInDragSource (dragOf (description, at))) << description;
        list.itemDropped (dragOf (description, at));
    }

    /** The slot numbers of the unit's bank, as the unit itself holds them. */
    std::vector<int> unitSlots() const
    {
        std::vector<int> slots;
        for (const auto& [slot, data] : plugged.unit->getBank (0))
            slots.push_back (slot);
        return slots;
    }

    juce::StringArray listed (gui::ListModelBase& model, int column)
    {
        juce::StringArray texts;
        for (int row = 0; row < model.getNumRows(); ++row)
            texts.add (model.getTextAt (row, column));
        return texts;
    }

    bool nothingLaunched() const { return unitModel->getExecutionContexts().empty() && unitModel->getCommands().empty(); }

    /** Waits for the send's progress window, then answers the warning box that follows it,
        noting whether the unit model held its commands while the box was up. */
    juce::String answerWarningAfterProgress (bool& heldWhileUp)
    {
        if (! testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() != nullptr; }, 10000))
            return "no progress window";
        testsupport::ModalDriver driver;
        driver.answer().then ([&] (testsupport::ModalView&) { heldWhileUp = unitModel->isSuspended(); }).click ("OK");
        if (! driver.runUntilAnswered (60000) || ! settle())
            return "no warning";
        return driver.getRecords().front().message;
    }

    void TearDown() override { tab.reset(); }

    std::unique_ptr<vx::MenuFactory> factory;
    std::unique_ptr<vx::MemoryManager> tab;
};

TEST_F (MemoryTabTest, TheLocalListHoldsReadyComputerCabinetsInCodePointOrder)
{
    ASSERT_TRUE (openTab());
    auto* lower = computerCabinet ("bass");
    computerCabinet ("Bass");
    computerCabinet ("Zed");
    computerCabinet ("alpha");
    auto* pending = computerCabinet ("Pending one");
    pending->status.set (Cabinet::Status::Pending);
    addCabinet ("Stored", Cabinet::Location::Store, { "m57" }, 0);
    session->getCabinetLibrary().notifyObservers ({ session->getCabinetLibrary() });

    // A, B, C are on the unit, E and F in the store: only the computer's Ready ones count.
    auto& model = tab->getCabinetModel();
    EXPECT_EQ (listed (model, 1), juce::StringArray ({ "Bass", "D", "Zed", "alpha", "bass" }));
    EXPECT_EQ (tab->getLocalList().getNumRows(), 5);

    // The Pending cabinet comes once it is Ready and the library says so.
    pending->status.set (Cabinet::Status::Ready);
    EXPECT_FALSE (listed (model, 1).contains ("Pending one")) << "lists are rebuilt on events only";
    session->getCabinetLibrary().notifyObservers ({ session->getCabinetLibrary() });
    EXPECT_EQ (listed (model, 1), juce::StringArray ({ "Bass", "D", "Pending one", "Zed", "alpha", "bass" }));

    // Rows drag as the cabinets' identifiers, in row order.
    juce::SparseSet<int> rows;
    rows.addRange ({ 4, 6 });
    EXPECT_EQ (model.getDragSourceDescription (rows).toString(), "VelaruneCabinet:" + idsOf ({ &cabinet ("alpha"), lower }));
    EXPECT_EQ (model.getDragSourceDescription ({}).toString(), "VelaruneCabinet:");
    EXPECT_EQ (model.getColumnAutoSizeWidth (1), 250);
    EXPECT_EQ (model.getTextAt (0, 2), "");
}

TEST_F (MemoryTabTest, TheSlotListNumbersSlotsFromOneAndEndsWithTheDropRow)
{
    ASSERT_TRUE (openTab());
    auto& model = tab->getSlotModel();
    ASSERT_EQ (model.getNumRows(), 4);
    EXPECT_EQ (listed (model, 1), juce::StringArray ({ "1", "2", "3", "" }));
    EXPECT_EQ (listed (model, 2), juce::StringArray ({ "A", "B", "C", "Drop here" }));
    EXPECT_EQ (model.getColumnAutoSizeWidth (1), 50);
    EXPECT_EQ (model.getColumnAutoSizeWidth (2), 350);

    // The drop row can be selected and dragged like the others.
    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    rows.addRange ({ 2, 4 });
    EXPECT_EQ (model.getDragSourceDescription (rows).toString(), "MemorySlot:0, 2, 3");

    auto& header = tab->getSlotList().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 2);
    EXPECT_EQ (header.getColumnName (1), "Slot");
    EXPECT_EQ (header.getColumnName (2), "Name");
    EXPECT_EQ (tab->getLocalList().getHeader().getColumnName (1), "Name");
    EXPECT_EQ (tab->getUnitHeading().getText(), "Cabinets of the " + session->getDravon()->getHardwareDescription().name);
    EXPECT_EQ (tab->getLocalHeading().getText(), "Cabinets on this computer");
}

TEST_F (MemoryTabTest, CabinetsGoAfterTheHighestUsedSlotWhateverRowTheyLandOn)
{
    ASSERT_TRUE (openTab (bankOf (11)));
    const auto* g = computerCabinet ("G", 1);
    const auto* h = computerCabinet ("H", 2);
    dropOnSlotRow (3, "VelaruneCabinet:" + idsOf ({ g, h }));
    ASSERT_TRUE (settle (60000));

    const auto slots = unitSlots();
    ASSERT_EQ (slots.size(), 13u);
    EXPECT_EQ (slots[11], 11);
    EXPECT_EQ (slots[12], 12);
    // The bank read back refreshes the slot list.
    EXPECT_EQ (tab->getSlotModel().getNumRows(), 14);
    EXPECT_EQ (tab->getSlotModel().getTextAt (11, 2), "G");
    EXPECT_EQ (tab->getSlotModel().getTextAt (12, 2), "H");
}

TEST_F (MemoryTabTest, AnEmptyBankIsFilledFromSlotZeroAndUnknownCabinetsAreLeftOut)
{
    ASSERT_TRUE (openTab ({}));
    ASSERT_EQ (tab->getSlotModel().getNumRows(), 1) << "only the drop row";
    const auto* g = computerCabinet ("G");
    // The library lost 999999 while it was dragged; "x" is no identifier at all.
    dropOnSlotRow (0, "VelaruneCabinet:999999, " + idsOf ({ g }) + ", x");
    ASSERT_TRUE (settle (60000));
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0 }));
    EXPECT_EQ (tab->getSlotModel().getTextAt (0, 2), "G");

    dropOnSlotRow (0, "VelaruneCabinet:999999");
    EXPECT_TRUE (nothingLaunched()) << "no known cabinet, nothing to send";
}

TEST_F (MemoryTabTest, AFullBankRefusesWithTheMissingCountAndHoldsTheModelWhileTheBoxIsUp)
{
    ASSERT_TRUE (openTab ({}));
    const int capacity = session->getDravon()->getHardwareDescription().cabinetSlotCount;
    ASSERT_GT (capacity, 2);
    plugged.unit->setBankSlot (0, capacity - 2, listingEntry ("Last", { "m57" }));
    ASSERT_TRUE (session->getDravon()->getCabinetBankManager().loadBank (5000));
    ASSERT_EQ (tab->getSlotModel().getNumRows(), 2);
    // What the tab's opening started is through before the drop, so that whatever runs after
    // it is the drop's doing.
    ASSERT_TRUE (settle (60000));

    const auto* g = computerCabinet ("G", 1);
    const auto* h = computerCabinet ("H", 2);
    const auto* i = computerCabinet ("I", 3);
    bool heldWhileUp = false;
    {
        testsupport::ModalDriver driver;
        driver.answer().then ([&] (testsupport::ModalView&) { heldWhileUp = unitModel->isSuspended(); }).click ("OK");
        dropOnSlotRow (0, "VelaruneCabinet:" + idsOf ({ g, h, i }));
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_EQ (driver.getRecords().size(), 1u);
        EXPECT_EQ (driver.getRecords()[0].title, "Sending cabinets");
        EXPECT_EQ (driver.getRecords()[0].message, "2 slot(s) too few are free in the unit.");
    }
    EXPECT_TRUE (heldWhileUp);
    EXPECT_FALSE (unitModel->isSuspended());
    EXPECT_TRUE (nothingLaunched());
    EXPECT_EQ (unitSlots(), std::vector<int> ({ capacity - 2 }));

    // One cabinet still fits, into the last slot.
    dropOnSlotRow (1, "VelaruneCabinet:" + idsOf ({ g }));
    ASSERT_TRUE (settle (60000));
    EXPECT_EQ (unitSlots(), std::vector<int> ({ capacity - 2, capacity - 1 }));
}

TEST_F (MemoryTabTest, AFailedSendShowsItsReasonWhileTheModelHolds)
{
    ASSERT_TRUE (openTab());
    auto* hollow = addCabinet ("Hollow", Cabinet::Location::Computer, { "m57" }, 0); // no IR data
    dropOnSlotRow (1, "VelaruneCabinet:" + idsOf ({ hollow }));
    bool heldWhileUp = false;
    EXPECT_EQ (answerWarningAfterProgress (heldWhileUp), "Sending failed: Failed to extract Hollow");
    EXPECT_TRUE (heldWhileUp);
    EXPECT_FALSE (unitModel->isSuspended());
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0, 1, 2 }));
}

TEST_F (MemoryTabTest, SlotsOnTheTrashAreDeletedByTheirSlotNumbersNotTheirRows)
{
    ASSERT_TRUE (openTab());
    auto& trash = tab->getTrash();
    ASSERT_TRUE (trash.isInterestedInDragSource (dragOf ("MemorySlot:1")));
    ASSERT_FALSE (trash.isInterestedInDragSource (dragOf ("VelaruneCabinet:1")));

    trash.itemDropped (dragOf ("MemorySlot:1"));
    ASSERT_TRUE (settle (30000));
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0, 2 }));
    ASSERT_EQ (listed (tab->getSlotModel(), 2), juce::StringArray ({ "A", "C", "Drop here" }));

    // Row 1 now holds slot 2; the drop row (2) is left out.
    trash.itemDropped (dragOf ("MemorySlot:1, 2"));
    ASSERT_TRUE (settle (30000));
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0 }));
    EXPECT_EQ (listed (tab->getSlotModel(), 1), juce::StringArray ({ "1", "" }));
}

TEST_F (MemoryTabTest, DropsThatNameNoSlotOrLandWhereNothingIsTakenLaunchNothing)
{
    ASSERT_TRUE (openTab());
    const auto framesBefore = environment.framesWritten (*plugged.unit).size();

    // The drop row alone, and an empty selection.
    for (const auto* description : { "MemorySlot:3", "MemorySlot:", "MemorySlot:7, -1" })
    {
        tab->getTrash().itemDropped (dragOf (description));
        EXPECT_TRUE (nothingLaunched()) << description;
    }

    // Between two rows of the slot list, and anywhere on the local list, nothing is taken.
    auto& slots = tab->getSlotList();
    const int top = slots.getViewport()->getY();
    const juce::Point<int> between { 60, top + slots.getRowHeight() - 1 };
    const auto cabinetD = "VelaruneCabinet:" + idsOf ({ &cabinet ("D") });
    EXPECT_EQ (slots.getInterestedDropPosition (dragOf (cabinetD, between)).row, -1);
    slots.itemDropped (dragOf (cabinetD, between));
    EXPECT_FALSE (slots.isInterestedInDragSource (dragOf ("MemorySlot:0", { 60, top + 5 })));
    EXPECT_FALSE (tab->getLocalList().isInterestedInDragSource (dragOf ("MemorySlot:0", { 60, 40 })));
    EXPECT_FALSE (tab->getLocalList().isInterestedInDragSource (dragOf ("VelaruneCabinet:1", { 60, 40 })));

    EXPECT_TRUE (nothingLaunched());
    EXPECT_EQ (environment.framesWritten (*plugged.unit).size(), framesBefore);
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0, 1, 2 }));
}

TEST_F (MemoryTabTest, ACabinetDraggedWithTheMouseFromTheLocalListIsSent)
{
    ASSERT_TRUE (openTab());
    testsupport::InputInjector input (*tab);
    auto& local = tab->getLocalList();
    auto& slots = tab->getSlotList();
    ASSERT_EQ (tab->getCabinetModel().getTextAt (0, 1), "D");

    const auto rowHeight = (float) local.getRowHeight();
    const juce::Point<float> from { 40.0f, (float) local.getViewport()->getY() + rowHeight / 2.0f };
    const auto target = slots.getLocalPoint (nullptr, slots.localPointToGlobal (juce::Point<int> (60, slots.getViewport()->getY() + slots.getRowHeight() / 2)));
    const auto to = local.getLocalPoint (&slots, target).toFloat();
    input.click (local, from);
    input.drag (local, from, to, 12);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! nothingLaunched(); }, 5000)) << "the drop launched no send";
    ASSERT_TRUE (settle (60000));
    EXPECT_EQ (unitSlots(), std::vector<int> ({ 0, 1, 2, 3 }));
    EXPECT_EQ (tab->getSlotModel().getTextAt (3, 2), "D");
}

TEST_F (MemoryTabTest, TheTabIsLaidOutAsTheOtherTransferTabs)
{
    ASSERT_TRUE (openTab());
    ASSERT_NE (tab->getMenuBar(), nullptr);
    EXPECT_EQ (tab->getMenuBar()->getBounds(), juce::Rectangle<int> (0, 0, 1206, 24));

    // Local column left, trash in the middle at the bottom, slot column right.
    const auto local = tab->getLocalList().getBounds();
    const auto slots = tab->getSlotList().getBounds();
    const auto trash = tab->getTrash().getBounds();
    EXPECT_EQ (tab->getLocalHeading().getBounds().getHeight(), vx::TabLayout::headingHeight);
    EXPECT_EQ (tab->getLocalHeading().getBottom(), local.getY());
    EXPECT_EQ (tab->getUnitHeading().getBottom(), slots.getY());
    EXPECT_LT (local.getRight(), trash.getX());
    EXPECT_LE (trash.getRight(), slots.getX());
    EXPECT_EQ (trash.getBottom(), 700);
    EXPECT_EQ (local.getWidth(), slots.getWidth());
    const auto image = tab->getTrash().getImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (trash.getWidth(), image.getWidth() / 2);

    // Children in the order the tab adds them.
    const std::vector<juce::Component*> expected { &tab->getSlotList(), &tab->getUnitHeading(), &tab->getLocalList(),
                                                   &tab->getLocalHeading(), &tab->getTrash(), tab->getMenuBar() };
    ASSERT_EQ (tab->getNumChildComponents(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (tab->getChildComponent ((int) i), expected[i]) << i;

    const testsupport::Snapshot snapshot (*tab);
    EXPECT_TRUE (snapshot.regionIs ({ 1206 / 2 - 4, 200, 8, 8 }, tab->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)));
    // To look at the tab while changing it.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_PANEL_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
        snapshot.saveAsPng (juce::File (folder).getChildFile ("MemoryManager.png"));
}
} // namespace
