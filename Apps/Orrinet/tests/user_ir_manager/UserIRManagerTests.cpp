/*
 * Exercises the user IR tab, from the arithmetic that places a batch of files and the reading of a
 * slot drag, through drops, deletions and mouse drags against a simulated unit, to the lengths and
 * latency kept in the preferences. Sends and deletions run on while the message loop turns, so a
 * test starts one with a drop, waits for the transfers, and then reads what the unit received or
 * what the session lists. UserIRTabOn opens one tab per test for a fixed model. The later tests
 * open their own, because what a tab starts with depends on options and preferences set before it
 * opens.
 */
#include "UserIRTabFixture.h"

#include <OrrinetShell/UserIRManager.h>

#include <VxGUI/UITheme.h>

#include <VxDravonHardware/Identification.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace
{
using irtab::entry;
using vx::UserIRManager;

// The start is the slot of the highest entry plus its length, used is the sum of the listed
// lengths, and needed is used plus files times slots per IR. A batch fits while needed is at most
// 128. With one slot taken at 0 and two at 5, the start is 7 and used is 3, so 125 files of one
// slot need 128 and fit, while 126 need 129 and do not.
TEST (UserIRManagerPlacement, BatchesStartAfterTheHighestEntryAndCountTheSlotsInUse)
{
    const std::vector<dravon::UserIRSlot> zeroAndFive { entry (0, "A", 1), entry (5, "B", 2) };
    const struct
    {
        // Printed with each failed expectation, since a line number alone would not tell which
        // case of the table failed.
        const char* what;
        // The listing need not be in slot order: six slots at 40 listed before one at 2 still give
        // 46. Where two entries share slot 3, the start follows the first listed, 3 + 2 = 5, but
        // both lengths count as used, 2 + 6 = 8.
        std::vector<dravon::UserIRSlot> listing;
        // The slots one IR takes. The cases use 1, 2, 6 and 11, which are the values of the table
        // checked at the end of this test.
        int perIR;
        size_t files;
        int start;
        juce::int64 used, needed;
        bool fits;
    } cases[] = {
        { "125 IRs of 20 ms after slots 0 and 5", zeroAndFive, 1, 125, 7, 3, 128, true },
        { "one more lacks one slot", zeroAndFive, 1, 126, 7, 3, 129, false },
        { "11 IRs of 200 ms into an empty bank, from its first slot", {}, 11, 11, 0, 0, 121, true },
        { "12 lack four slots", {}, 11, 12, 0, 0, 132, false },
        { "slots in use count, not the last position", { entry (120, "C", 1) }, 1, 100, 121, 1, 101, true },
        { "the earlier of two entries at one slot", { entry (3, "D", 2), entry (3, "E", 6) }, 2, 1, 5, 8, 10, true },
        { "the highest entry, wherever it is listed", { entry (40, "F", 6), entry (2, "G", 1) }, 6, 1, 46, 7, 13, true },
        { "no files", zeroAndFive, 6, 0, 7, 3, 3, true },
    };
    for (const auto& c : cases)
    {
        const auto placement = UserIRManager::placeBatch (c.listing, c.perIR, c.files);
        EXPECT_EQ (placement.start, c.start) << c.what;
        EXPECT_EQ (placement.used, c.used) << c.what;
        EXPECT_EQ (placement.needed, c.needed) << c.what;
        EXPECT_EQ (placement.fits(), c.fits) << c.what;
    }
    // The whole map is compared, so a length added or a count changed shows up here. The counts
    // decide how many files a bank takes: at 200 ms eleven files need 121 slots, and a twelfth
    // brings that to 132.
    EXPECT_EQ (UserIRManager::numberOfSlotPerIR_,
               (std::map<remote::SendIROptions::Definition, int> { { remote::SendIROptions::ms20, 1 }, { remote::SendIROptions::ms40, 2 },
                                                                   { remote::SendIROptions::ms100, 6 }, { remote::SendIROptions::ms200, 11 } }));
}

// The bank stands in the brackets and the rows follow the colon. Text that is no number reads as 0
// instead of being skipped, so "[x]:a, 4" gives bank 0 and rows 0 and 4, whereas an empty
// description gives no rows at all, not row 0. The numbers are rows of the bank's listing, not
// slots.
TEST (UserIRManagerPlacement, ASlotDragReadsAsItsBankAndRows)
{
    const struct
    {
        const char* description;
        dravon::Banks bank;
        std::vector<int> rows;
    } cases[] = {
        { "UserIRSlot[2]:0, 3", 2, { 0, 3 } },
        { "UserIRSlot[3]:0, 2, 7", 3, { 0, 2, 7 } },
        { "UserIRSlot[4]:12", 4, { 12 } },
        { "UserIRSlot[x]:a, 4", 0, { 0, 4 } },
        { "", 0, {} },
    };
    for (const auto& c : cases)
    {
        const auto parsed = UserIRManager::parseSlotDescription (c.description);
        EXPECT_EQ (parsed.first, c.bank) << c.description;
        EXPECT_EQ (parsed.second, c.rows) << c.description;
    }
}

juce::FileTreeComponent& treeOf (UserIRManager& tab)
{
    // Requires a browser that shows its files as a tree. With another kind of display the cast
    // gives null, and the dereference would be undefined.
    return *dynamic_cast<juce::FileTreeComponent*> (tab.getBrowser().getDisplayComponent());
}

/** The file of a tree row (the tree names each item by its path). */
juce::File fileOf (juce::TreeViewItem& item)
{
    // A tree item's identifier joins the names of its parents and itself with "/", and slashes
    // inside a name are turned into backslashes. The part after the last "/" is therefore the
    // item's own full path, and "\irs\Plate.wav" becomes "/irs/Plate.wav" again.
    return juce::File (item.getItemIdentifierString().fromLastOccurrenceOf ("/", false, false).replaceCharacter ('\\', '/'));
}

/** Selects these entries of the tab's browser folder, as a user's clicks would. */
bool selectIn (UserIRManager& tab, const juce::StringArray& names)
{
    auto& tree = treeOf (tab);
    // Counts the rows in the tree that bear one of the names. An empty list of names is met at
    // once, with 0 of 0 found, so selecting nothing simply clears the selection.
    const auto shown = [&]
    {
        int found = 0;
        for (int r = 0; r < tree.getNumRowsInTree(); ++r)
            if (auto* item = tree.getItemOnRow (r))
                found += names.contains (fileOf (*item).getFileName()) ? 1 : 0;
        return found == names.size();
    };
    // The folder is scanned in the background, so a file written just before the call has no row
    // yet. The loop has to run until the rows are there, or there would be nothing to select.
    tab.getBrowser().refresh();
    if (! testsupport::runMessageLoopUntil (shown, 10000))
        return false;
    // Earlier choices are cleared once here, because each setSelected below is told not to
    // deselect the others. Otherwise a file from a previous call would be sent along.
    tree.clearSelectedItems();
    for (int r = 0; r < tree.getNumRowsInTree(); ++r)
        if (auto* item = tree.getItemOnRow (r))
            if (names.contains (fileOf (*item).getFileName()))
                item->setSelected (true, false);
    // Asks the browser and not the tree, as the two can differ: a selected row that the browser
    // does not count as a chosen file, such as a folder, makes this false.
    return tab.getBrowser().getNumSelectedFiles() == names.size();
}

/** Drops local files on the first row of the slot list, as the list hands such a drop over. */
void dropFilesOn (UserIRManager& tab)
{
    // The name in the description matches no file the tests select: what is sent comes from the
    // browser's selection. The point is worked out from the row height, so it also exists when the
    // bank is empty and has no first row. A failed assertion leaves only this helper, and the
    // calling test goes on.
    auto& table = tab.getSlotList().getTable();
    juce::DragAndDropTarget::SourceDetails details ("UserIRFile:dragged.wav", &tab, table.getRowPosition (0, true).getCentre());
    ASSERT_TRUE (table.isInterestedInDragSource (details));
    table.itemDropped (details);
}

/** The blocks the unit received in a bank: (slot, block size). */
std::vector<std::pair<int, int>> transfersTo (irtab::TabFixture& fixture, int bank)
{
    // Keeps the order in which the blocks arrived, which the tests rely on when they compare whole
    // lists or take the first and second transfer.
    std::vector<std::pair<int, int>> sent;
    for (const auto& t : fixture.irs.transfers())
        if (t.bank == bank)
            sent.emplace_back (t.slot, (int) t.length);
    return sent;
}

/** The block of one IR of each length. */
int blockSizeOf (remote::SendIROptions::Definition definition)
{
    using D = remote::SendIROptions;
    // The length of a transfer is the size of the structure for that IR length, which is how a
    // test can tell from the transfer alone at which length a file was sent.
    switch (definition)
    {
        case D::ms20: return (int) sizeof (ecosystem::structWave48K_V3_20ms);
        case D::ms40: return (int) sizeof (ecosystem::structWave48K_V3_40ms);
        case D::ms100: return (int) sizeof (ecosystem::structWave48K_V3_100ms);
        case D::ms200: return (int) sizeof (ecosystem::structWave48K_V3_200ms);
    }
    // Reached only by a value without a case. No IR block has size 0, so a comparison with it
    // fails instead of passing by chance.
    return 0;
}

// Named arrays, because a string literal cannot be a template argument, while an array at
// namespace scope can.
constexpr char tessel[] = "tessel";
constexpr char pivar[] = "pivar"; // offers 40 to 200 ms

/** The tab of a unit on the desktop. */
template <const char* model>
struct UserIRTabOn : ::testing::Test
{
    // The length is set before the tab opens, so that a test does not depend on what the option
    // held before. A Tessel stays at 20 ms, but a Pivar, which does not offer that, starts at 40
    // ms. If the assertion fails, the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE (fixture.irs.isReady());
        fixture.option ("definition").setValue (0);
        fixture.open();
        input = std::make_unique<testsupport::InputInjector> (tab());
    }

    void TearDown() override
    {
        // The injector was built on the tab, so it has to go before close() takes the tab away.
        input.reset();
        fixture.close();
    }

    UserIRManager& tab() { return *fixture.tab; }
    juce::FileTreeComponent& tree() { return treeOf (tab()); }

    bool select (const juce::StringArray& names) { return selectIn (tab(), names); }
    void dropFiles() { dropFilesOn (tab()); }

    void dropOnTrash (const juce::String& description)
    {
        // The numbers in the description are rows of the named bank, and the slot table is given
        // as the source, as in a real drag from it. The trash must first show interest, since a
        // drop it would refuse could never reach itemDropped.
        juce::DragAndDropTarget::SourceDetails details (description, &tab().getSlotList().getTable(), {});
        ASSERT_TRUE (tab().getTrash().isInterestedInDragSource (details));
        tab().getTrash().itemDropped (details);
    }

    /** Puts these slots into a bank of the unit and has the session read it again. */
    void fillBank (int bank, std::initializer_list<std::pair<int, int>> slotsAndLengths)
    {
        // Lengths are in slots: 2 gives 1792 samples and an entry that takes two slots. The
        // counter only makes the names differ, IR0, IR1 and so on. Slots the unit already holds in
        // that bank stay, so the listing may be longer than what was passed in.
        int n = 0;
        for (const auto& [slot, length] : slotsAndLengths)
            fixture.irs.simulated().setUserIR (bank, slot, "IR" + std::to_string (n++), orrinettest::irfiles::storedSamples (896 * length, slot));
        // The slots were put straight into the simulated unit, past the session. Without reading
        // the banks again, the tab would place and delete by the old listing.
        fixture.irs.reloadBanks();
    }

    std::vector<std::pair<int, int>> sentTo (int bank) { return transfersTo (fixture, bank); }

    juce::File irFile (const juce::String& name) const { return fixture.irs.folder().getChildFile (name); }

    // Declared before the injector, so that it is destroyed after it.
    irtab::TabFixture fixture { model };
    std::unique_ptr<testsupport::InputInjector> input;
};

using UserIRTabTest = UserIRTabOn<tessel>;
using UserIRTabOfAPivarTest = UserIRTabOn<pivar>;

TEST_F (UserIRTabTest, TheTabShowsOptionsBrowserTrashAndSlotListUnderTheMenuBar)
{
    auto& t = tab();
    EXPECT_TRUE (t.showsOptions());
    // The menu bar keeps the proportion 48 to 2412 of the width, which gives 24 pixels at 1206.
    const int m = 1206 * 48 / 2412;
    EXPECT_EQ (t.getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1206, m));

    const auto& picture = t.getTrash().getImage();
    ASSERT_TRUE (picture.isValid());
    // The trash is shown at half the size of its picture, centred, with its lower edge on the
    // bottom of the tab at 700.
    const int trashWidth = picture.getWidth() / 2;
    EXPECT_EQ (t.getTrash().getBounds(), juce::Rectangle<int> (0, 0, trashWidth, picture.getHeight() / 2)
                                             .withPosition ((1206 - trashWidth) / 2, 700 - picture.getHeight() / 2));

    // The options take 110 pixels with 5 around them.
    const int column = (1206 - trashWidth - 40) / 2;
    // With m = 24 the options run from 39 to 149. Five pixels more lead to the heading at 154, and
    // its 32 pixels to the browser at 186. The 40 taken off the column width are four gaps of 10:
    // at both edges and on both sides of the trash.
    EXPECT_EQ (t.getOptions().getBounds(), juce::Rectangle<int> (15, m + 15, column - 10, 110));
    EXPECT_EQ (t.getLocalHeading().getBounds(), juce::Rectangle<int> (10, m + 130, column, 32));
    EXPECT_EQ (t.getBrowser().getBounds(), juce::Rectangle<int> (10, m + 162, column, 700 - 10 - (m + 162)));
    const int right = 1206 - 10 - column;
    EXPECT_EQ (t.getUnitHeading().getBounds(), juce::Rectangle<int> (right, m + 10, column, 32));
    EXPECT_EQ (t.getSlotList().getBounds(), juce::Rectangle<int> (right, m + 42, column, 700 - 10 - (m + 42)));

    const auto& description = fixture.irs.unit().getHardwareDescription();
    EXPECT_EQ (t.getUnitHeading().getText(),
               "User IRs of the " + dravon::HardwareDescriptionInitializer::getProductName (description.type, description.embeddedProductType));
    EXPECT_EQ (t.getLocalHeading().getText(), "User IRs on this computer");
    // Only the typeface is compared, so the heading may have its own height.
    EXPECT_EQ (t.getUnitHeading().getFont().getTypefaceName(), gui::UITheme::getInstance().getBoldFont().getTypefaceName());
    EXPECT_EQ (t.getBrowser().getRoot(), fixture.irs.folder());
    EXPECT_EQ (t.getIRFolder(), fixture.irs.folder().getFullPathName());

    // Between the columns, above the trash, the window's own background shows.
    testsupport::Snapshot snapshot (t);
    EXPECT_TRUE (snapshot.regionIs ({ 600, m + 40, 6, 40 }, t.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)));
}

TEST_F (UserIRTabTest, SelectedFilesGoWithTheOptionsIntoTheShownBankAfterItsLastEntry)
{
    // The entry at 5 takes slots 5 and 6, so the two files of 20 ms go to 7 and 8. The gap from 1
    // to 4 stays empty.
    fillBank (4, { { 0, 1 }, { 5, 2 } });
    ASSERT_TRUE (orrinettest::irfiles::writeWav (irFile ("Room.wav")));
    // Plate.wav is already in the fixture's folder, but this file has to exist before select()
    // refreshes the browser and waits for its row.
    tab().getSlotList().selectBank (4);
    ASSERT_TRUE (select ({ "Plate.wav", "Room.wav" }));

    dropFiles();
    ASSERT_TRUE (fixture.waitForTransfers());
    const auto block20 = (int) sizeof (ecosystem::structWave48K_V3_20ms);
    EXPECT_EQ (sentTo (4), (std::vector<std::pair<int, int>> { { 7, block20 }, { 8, block20 } })) << "the first slot after slot 5's two";
    juce::StringArray names;
    for (const auto& e : fixture.banks().getSlots (4))
        names.add (e.name);
    EXPECT_TRUE (names.contains ("Plate") && names.contains ("Room")) << names.joinIntoString (", ");
}

TEST_F (UserIRTabOfAPivarTest, TheFirstIRSentIntoAnEmptyBankTakesItsFirstSlot)
{
    // Set after the tab has opened, because opening moved the option to 40 ms. The value 3 is the
    // 200 ms length, which takes eleven slots but arrives as a single block and is listed as one
    // entry.
    fixture.option ("definition").setValue (3);
    tab().getSlotList().selectBank (4);
    ASSERT_TRUE (select ({ "Plate.wav" }));
    dropFiles();
    ASSERT_TRUE (fixture.waitForTransfers());
    EXPECT_EQ (sentTo (4), (std::vector<std::pair<int, int>> { { 0, (int) sizeof (ecosystem::structWave48K_V3_200ms) } }));
    ASSERT_EQ (fixture.banks().getSlots (4).size(), 1u);
    EXPECT_EQ (fixture.banks().getSlots (4).front().slot, 0) << "no empty slot before it";
}

TEST_F (UserIRTabOfAPivarTest, TooManyFilesSendNothingAndSayHowManySlotsLackWhileTheUnitWaits)
{
    // Twelve files of eleven slots need 132 of the 128 slots, hence the four in the message.
    fixture.option ("definition").setValue (3);
    juce::StringArray names;
    for (int i = 0; i < 12; ++i)
    {
        names.add ("ir" + juce::String (i).paddedLeft ('0', 2) + ".wav");
        // Plain text is enough: the batch is refused on the number of files, before their content
        // matters.
        ASSERT_TRUE (irFile (names[i]).replaceWithText ("not read"));
    }
    tab().getSlotList().selectBank (4);
    ASSERT_TRUE (select (names));

    // Noted while the box is still up, since the hold ends with the answer and could not be seen
    // afterwards.
    bool heldWhileShown = false;
    testsupport::ModalDriver driver;
    driver.answer()
        .then ([&] (testsupport::ModalView&) { heldWhileShown = fixture.irs.session().getDravonModel()->isSuspended(); })
        .click ("OK");
    // The answer is prepared before the drop, so that it is waiting when the box opens.
    dropFiles();
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, "Sending cabinets");
    EXPECT_EQ (driver.getRecords()[0].message, "4 slot(s) too few are free in the unit.");
    EXPECT_TRUE (heldWhileShown);
    EXPECT_FALSE (fixture.irs.session().getDravonModel()->isSuspended());
    EXPECT_TRUE (fixture.irs.session().getDravonModel()->getExecutionContexts().empty());
    EXPECT_TRUE (sentTo (4).empty());
}

TEST_F (UserIRTabTest, ADropWithoutASelectedFileLaunchesNothing)
{
    ASSERT_TRUE (select ({}));
    dropFiles();
    EXPECT_TRUE (fixture.irs.session().getDravonModel()->getExecutionContexts().empty());

    // A folder alone is no file to send.
    ASSERT_TRUE (select ({ "sub" }) || tab().getBrowser().getNumSelectedFiles() == 0);
    dropFiles();
    EXPECT_TRUE (fixture.irs.session().getDravonModel()->getExecutionContexts().empty());
    // Gives a send that was only posted to the message loop time to show itself. Checking at once
    // could pass too early.
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (fixture.irs.transfers().empty());
}

TEST_F (UserIRTabTest, AFailedSendShowsTheUnitsErrorAndReleasesTheUnit)
{
    tab().getSlotList().selectBank (4);
    ASSERT_TRUE (select ({ "Plate.wav" }));
    fixture.irs.simulated().setSendError (1, 2);
    // The progress window may come and go before the driver sees it on a busy machine, so each
    // answer tells the error box from the progress window instead of counting on their order.
    testsupport::ModalDriver driver;
    juce::String errorTitle, errorMessage;
    // Held in a named std::function so that the handler can queue itself again. An empty message
    // marks the progress window, which is left alone, and any other message is the error to record
    // and confirm. If the progress window is never seen, the first call already gets the error.
    std::function<void (testsupport::ModalView&)> answerEither = [&] (testsupport::ModalView& view)
    {
        if (view.getMessage().isEmpty())
        {
            driver.ignore (view.getComponent());
            driver.answer().then (answerEither); // the error box still to come
            return;
        }
        errorTitle = view.getTitle();
        errorMessage = view.getMessage();
        view.click ("OK");
    };
    driver.answer().then (answerEither);
    dropFiles();
    // Waits for the text and for the last window to be gone, so that the checks below do not run
    // with a box still open.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return errorMessage.isNotEmpty() && testsupport::ModalDriver::getTopModal() == nullptr; }, 30000));
    EXPECT_EQ (errorTitle, "Sending user IRs");
    // Only the start is fixed here; the reason after it comes from the failed transfer.
    EXPECT_TRUE (errorMessage.startsWith ("Sending failed: ")) << errorMessage;
    EXPECT_TRUE (fixture.waitForTransfers());
    EXPECT_FALSE (fixture.irs.session().getDravonModel()->isSuspended());
}

TEST_F (UserIRTabTest, SlotsOnTheTrashAreDeletedByTheSlotsTheirRowsList)
{
    // Bank 3 lists slots 0, 4, 9 and the unit's own 12.
    fillBank (3, { { 0, 1 }, { 4, 1 }, { 9, 1 } });
    // Three slots from fillBank and the one at 12 that the bank already had.
    ASSERT_EQ (fixture.banks().getSlots (3).size(), 4u);
    tab().getSlotList().selectBank (3);
    // Rows 0 to 2 are selected, but the drop names only 0 and 2. Slot 4 in row 1 survives, which
    // shows that the description decides and not the selection. Rows 0 and 2 stand for slots 0 and
    // 9, leaving 4 and 12.
    tab().getSlotList().getTable().selectRangeOfRows (0, 2);

    dropOnTrash ("UserIRSlot[3]:0, 2");
    ASSERT_TRUE (fixture.waitForTransfers());
    std::vector<int> left;
    for (const auto& e : fixture.banks().getSlots (3))
        left.push_back (e.slot);
    EXPECT_EQ (left, (std::vector<int> { 4, 12 }));
    EXPECT_EQ (tab().getSlotList().getTable().getNumSelectedRows(), 0) << "the selection is cleared";
}

// A row past the end of its bank's listing is dropped from the request, and when none is left
// nothing starts. Row 0 of an empty bank and row 3 of a bank with three rows are the nearest such
// cases.
TEST_F (UserIRTabTest, ATrashDropNamingNoEntryLaunchesNothing)
{
    tab().getSlotList().selectBank (4); // empty
    dropOnTrash ("UserIRSlot[4]:0");
    dropOnTrash ("UserIRSlot[1]:3"); // bank 1 has rows 0 to 2
    EXPECT_TRUE (fixture.irs.session().getDravonModel()->getExecutionContexts().empty());
    EXPECT_EQ (fixture.banks().getSlots (1).size(), 3u);
}

TEST_F (UserIRTabTest, AFailedDeletionIsShownAndTheSelectionClearedAllTheSame)
{
    tab().getSlotList().getTable().selectRow (1);
    // A unit that gives no reply makes the deletion fail. It has to answer again before the wait
    // at the end of the test.
    fixture.irs.simulated().setSilent (true);
    testsupport::ModalDriver driver;
    // Two answers are queued in order: the progress window is left to close by itself, and the box
    // after it is confirmed. That is why the error is the second record.
    driver.answer().then ([&] (testsupport::ModalView& view) { driver.ignore (view.getComponent()); }); // the progress window
    driver.answer().click ("OK");
    dropOnTrash ("UserIRSlot[1]:1");
    EXPECT_TRUE (driver.runUntilAnswered (30000));
    fixture.irs.simulated().setSilent (false);
    ASSERT_EQ (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[1].title, "IR deletion");
    EXPECT_TRUE (driver.getRecords()[1].message.startsWith ("Failed to delete IR: ")) << driver.getRecords()[1].message;
    // Longer than the prefix alone, so a reason must follow it.
    EXPECT_GT (driver.getRecords()[1].message.length(), juce::String ("Failed to delete IR: ").length());
    EXPECT_TRUE (fixture.waitForTransfers());
    EXPECT_EQ (tab().getSlotList().getTable().getNumSelectedRows(), 0);
    EXPECT_FALSE (fixture.irs.session().getDravonModel()->isSuspended());
}

TEST_F (UserIRTabTest, SlotsReleasedOverTheBrowserAreWrittenIntoTheFolderUnderThePoint)
{
    // Bank 2: WIDE at 0, TIGHT at 5, DARK at 7. Row 1 is slot 5.
    tab().getSlotList().selectBank (2);
    auto& table = tab().getSlotList().getTable();
    table.selectRow (1);
    ASSERT_TRUE (select ({ "Plate.wav" }));
    // Selected again after the file was chosen in the browser, so that row 1 is certain to be the
    // selection when the drag begins. The selected Plate.wav must play no part in what is written.
    tab().getSlotList().getTable().selectRow (1);

    // A table has components only for rows in view, so this is null for a row scrolled out of
    // sight.
    auto* row = table.getComponentForRowNumber (1);
    ASSERT_NE (row, nullptr);
    auto& browser = tab().getBrowser();
    const auto from = row->getLocalBounds().getCentre().toFloat();
    // drag() takes both points in the row's own coordinates, so the goal, 40 pixels above the
    // browser's lower edge, is converted from the browser's.
    const auto to = row->getLocalPoint (&browser, juce::Point<int> (browser.getWidth() / 2, browser.getHeight() - 40)).toFloat();
    input->drag (*row, from, to, 12);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! tab().isDragAndDropActive(); }, 5000));
    ASSERT_TRUE (fixture.waitForTransfers());

    juce::StringArray written;
    // The search does not enter subfolders, so a file written into "sub" would leave the list
    // empty and fail the count.
    for (const auto& file : fixture.irs.folder().findChildFiles (juce::File::findFiles, false))
        if (file.getFileNameWithoutExtension() != "Plate")
            written.add (file.getFileName());
    ASSERT_EQ (written.size(), 1) << written.joinIntoString (", ");
    EXPECT_TRUE (written[0].startsWith ("TIGHT")) << written[0];
}

TEST_F (UserIRTabTest, ADragOfLocalFilesReleasedOverTheBrowserWritesNothing)
{
    // Row 0 would be written into the folder if the browser went by the table's selection and not
    // by what is being dragged.
    tab().getSlotList().getTable().selectRow (0); // a slot is selected, but not dragged
    ASSERT_TRUE (select ({ "Plate.wav" }));
    juce::TreeViewItem* plate = nullptr;
    for (int r = 0; r < tree().getNumRowsInTree(); ++r)
        if (auto* item = tree().getItemOnRow (r); item != nullptr && fileOf (*item).getFileName() == "Plate.wav")
            plate = item;
    ASSERT_NE (plate, nullptr);
    auto* itemComponent = tree().getItemComponent (plate);
    ASSERT_NE (itemComponent, nullptr);

    const auto from = itemComponent->getLocalBounds().getCentre().toFloat();
    auto& browser = tab().getBrowser();
    const auto to = itemComponent->getLocalPoint (&browser, juce::Point<int> (browser.getWidth() / 2, browser.getHeight() - 40)).toFloat();
    input->drag (*itemComponent, from, to, 12);
    testsupport::runMessageLoopUntil ([&] { return ! tab().isDragAndDropActive(); }, 5000);
    // A write started by mistake may begin only after the drag has ended, so the loop runs a
    // little longer before the folder is counted.
    testsupport::runMessageLoopFor (100);
    EXPECT_TRUE (fixture.irs.session().getDravonModel()->getExecutionContexts().empty());
    EXPECT_EQ (fixture.irs.folder().findChildFiles (juce::File::findFiles, false).size(), 1) << "Plate.wav alone";
}

TEST_F (UserIRTabTest, TheBrowserFollowsTheImpulsesFolderButNotForALetterCaseChange)
{
    auto& environment = common::RuntimeEnvironment::instance();
    const auto original = fixture.irs.folder();
    // The same folder in capitals is treated as no change: both the tab and the browser keep the
    // original spelling.
    environment.setImpulsesDirectoryPath (original.getFullPathName().toUpperCase());
    EXPECT_EQ (tab().getIRFolder(), original.getFullPathName());
    EXPECT_EQ (tab().getBrowser().getRoot(), original);

    const auto other = original.getSiblingFile ("Other IRs");
    ASSERT_TRUE (other.createDirectory());
    environment.setImpulsesDirectoryPath (other.getFullPathName());
    EXPECT_EQ (tab().getIRFolder(), other.getFullPathName());
    EXPECT_EQ (tab().getBrowser().getRoot(), other);

    // A browser the user took elsewhere stays there.
    tab().getBrowser().setRoot (original.getChildFile ("sub"));
    // The browser follows only while it shows the old folder. Here it shows "sub" and not "Other
    // IRs", so the tab's own folder changes and the browser stays. The call also puts the shared
    // environment back to the folder the test began with.
    environment.setImpulsesDirectoryPath (original.getFullPathName());
    EXPECT_EQ (tab().getIRFolder(), original.getFullPathName());
    EXPECT_EQ (tab().getBrowser().getRoot(), original.getChildFile ("sub"));
}

TEST (UserIRTabPreferences, TheLengthIsKeptPerKindOfUnitAndTheLatencyForAll)
{
    irtab::TabFixture fixture;
    ASSERT_TRUE (fixture.irs.isReady());
    // Set before opening, because the tab reads the stored values when it is created. Set later,
    // it would not show that they are applied.
    fixture.preferences.irOffset_.set (2);
    fixture.option ("definition").setValue (0);
    fixture.open();
    EXPECT_EQ (fixture.option ("latency").getValue(), 2) << "the stored latency is applied";
    EXPECT_EQ (fixture.option ("definition").getValue(), 0) << "no length stored for a Tessel yet";

    fixture.option ("definition").setValue (1);
    fixture.option ("latency").setValue (1);
    const int tessel = remote::preference::UserIRTransferPreferences::unitKey (4, 0);
    // A choice is stored as soon as the option changes. The length goes under the key of the unit,
    // the latency as one number without a key.
    EXPECT_EQ (fixture.preferences.irLength_.get(), (common::IntIntMap { { tessel, 1 } }));
    EXPECT_EQ (fixture.preferences.irOffset_.get(), 1);

    fixture.close();
    EXPECT_TRUE (fixture.preferences.lengthParameterKeys_.empty()) << "the tab takes its option's key with it";
    // With no tab open, this change is not stored, so the 1 found after opening again can only
    // come from the preferences and not from a value left in the option.
    fixture.option ("definition").setValue (0);
    fixture.open();
    EXPECT_EQ (fixture.option ("definition").getValue(), 1) << "the next tab restores the length";
    EXPECT_TRUE (fixture.tab->getOptions().getDefinitionButton (remote::SendIROptions::ms40)->getToggleState());
}

/** Whatever length a model's template or an old choice holds, each tab starts on a length the
    model offers, shows it ticked, and a dropped file goes at the length ticked. */
TEST (UserIRTabLengths, EveryModelStartsOnALengthItOffersAndSendsTheOneTicked)
{
    using D = remote::SendIROptions;
    struct Case
    {
        const char* model;
        D::Definition starting;
        D::Definition other; // a second length it offers, ticked by a click
    };
    const Case cases[] = {
        { "tessel", D::ms20, D::ms40 },    // 20 and 40 ms
        { "osprinq1", D::ms20, D::ms100 }, // 20 to 100 ms
        { "pivar", D::ms40, D::ms200 },    // 40 to 200 ms
        { "vostrel", D::ms40, D::ms100 },  // 40 to 200 ms
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        // A new fixture for each model, with the length left as it is, so the starting value is
        // the tab's own doing.
        irtab::TabFixture fixture (c.model);
        ASSERT_TRUE (fixture.irs.isReady());
        auto& tab = fixture.open();
        ASSERT_TRUE (tab.showsOptions());
        auto& options = tab.getOptions();

        // Collects every ticked button instead of looking at the expected one, so two lengths
        // ticked together would fail as well.
        const auto ticked = [&options]
        {
            std::vector<D::Definition> on;
            for (const auto definition : options.getOfferedDefinitions())
                if (options.getDefinitionButton (definition)->getToggleState())
                    on.push_back (definition);
            return on;
        };
        EXPECT_EQ (fixture.option ("definition").getValue(), (int) c.starting);
        EXPECT_EQ (ticked(), std::vector<D::Definition> { c.starting });

        // A file dropped goes at the length ticked; then at the one the user ticks.
        tab.getSlotList().selectBank (4);
        ASSERT_TRUE (selectIn (tab, { "Plate.wav" }));
        dropFilesOn (tab);
        ASSERT_TRUE (fixture.waitForTransfers());
        testsupport::InputInjector input (tab);
        input.click (*options.getDefinitionButton (c.other));
        EXPECT_EQ (ticked(), std::vector<D::Definition> { c.other });
        // Waiting for the first transfer before the second drop keeps the order: for a Vostrel the
        // first block is one of 40 ms and the second one of 100 ms.
        ASSERT_TRUE (selectIn (tab, { "Plate.wav" }));
        dropFilesOn (tab);
        ASSERT_TRUE (fixture.waitForTransfers());
        const auto sent = transfersTo (fixture, 4);
        ASSERT_EQ (sent.size(), 2u);
        EXPECT_EQ (sent[0].second, blockSizeOf (c.starting));
        EXPECT_EQ (sent[1].second, blockSizeOf (c.other));
    }

    // An Orvel shows no lengths; it still starts on one it offers.
    irtab::TabFixture orvel ("orvel");
    ASSERT_TRUE (orvel.irs.isReady());
    // Set before opening, so the tab has to deal with a length it did not choose. The check asks
    // only that the result is on offer, not which length it is.
    orvel.option ("definition").setValue (3);
    auto& tab = orvel.open();
    EXPECT_FALSE (tab.showsOptions());
    EXPECT_TRUE (tab.getOptions().offers (orvel.option ("definition").getValue()));
}

/** A length kept from before comes back only on a unit that offers it. */
TEST (UserIRTabLengths, AStoredLengthTheUnitDoesNotOfferIsNotTakenBack)
{
    using D = remote::SendIROptions;
    irtab::TabFixture fixture ("vostrel");
    ASSERT_TRUE (fixture.irs.isReady());
    const auto& description = fixture.irs.unit().getHardwareDescription();
    // The key comes from the unit's own description, so the entry stored below is the one the tab
    // will look up.
    const int vostrel = remote::preference::UserIRTransferPreferences::unitKey (description.type, description.embeddedProductType);

    fixture.preferences.irLength_.set ({ { vostrel, (int) D::ms20 } });
    fixture.open();
    EXPECT_EQ (fixture.option ("definition").getValue(), (int) D::ms40);
    EXPECT_TRUE (fixture.tab->getOptions().getDefinitionButton (D::ms40)->getToggleState());
    fixture.close();

    // Changed between two tabs. The option was left at 40 ms, so 200 ms after opening shows that a
    // stored length the unit offers is taken back.
    fixture.preferences.irLength_.set ({ { vostrel, (int) D::ms200 } });
    fixture.open();
    EXPECT_EQ (fixture.option ("definition").getValue(), (int) D::ms200);
    EXPECT_TRUE (fixture.tab->getOptions().getDefinitionButton (D::ms200)->getToggleState());
}

TEST (UserIRTabOrvel, AnOrvelTabHasNoOptionsAndItsLocalColumnStartsWithTheHeading)
{
    irtab::TabFixture fixture ("orvel");
    ASSERT_TRUE (fixture.irs.isReady());
    auto& tab = fixture.open();
    EXPECT_FALSE (tab.showsOptions());
    EXPECT_FALSE (tab.getOptions().isShowing());
    const int m = 1206 * 48 / 2412;
    // Without options the heading moves up to where they would begin, at 34 with m = 24, against
    // 154 on a tab that shows them.
    EXPECT_EQ (tab.getLocalHeading().getBounds().getPosition(), juce::Point<int> (10, m + 10));
    EXPECT_EQ (tab.getSlotList().getDefragmentationButton(), nullptr);
}
} // namespace
