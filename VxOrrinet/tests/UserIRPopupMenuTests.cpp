/*
 * Checks the popup menu that offers impulse responses: its layout and item ids, what a choice
 * does, and how long the menu lives. A manager fills a juce::PopupMenu from a handler's filtered
 * list and maps ids back to impulse responses, while the menu class shows it and passes the answer
 * on. Menus are written out as text, and a scripted presenter gives the answers. An answer arrives
 * through the message queue, so the tests drain the queue after showing and can destroy the menu,
 * its anchor or its handler in between. The first id of a fill belongs to the folder entry and the
 * impulse responses follow it.
 */
#include "DialogTestSupport.h"
#include "MenuTestSupport.h"
#include "UserIRFixtures.h"

#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/DravonUserIRHandler.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
using orrinettest::describe;
using orrinettest::RecordingEditor;
using remote::DefaultIRPopupMenu;
using remote::DefaultIRPopupMenuManager;
using dravon::symbolic::ParameterIndex;

struct IRMenuTest : ::testing::Test
{
    // The default argument keeps the fixture default-constructible, as TEST_F needs, while a
    // derived fixture can choose another model.
    explicit IRMenuTest (const std::string& model = "tessel") : fixture (model) {}

    void SetUp() override
    {
        ASSERT_TRUE (fixture.isReady());
        // Comes before the reports are cleared, so that writes caused by synchronizing do not
        // count as a test's own.
        fixture.session().synchronizeWithStore();
        anchor.setBounds (10, 20, 200, 40);
        fixture.simulated().clearWrittenReports();
    }

    remote::DravonUserIRHandler* handler (int index)
    {
        return dynamic_cast<remote::DravonUserIRHandler*> (fixture.session().getUserIRHandler (0, index));
    }

    /** What a fill of a new manager adds to an empty menu. */
    juce::String fill (DefaultIRPopupMenuManager::MenuMode mode, int firstId, int handlerIndex = 0)
    {
        // Kept as a member because the ids handed out by a fill are looked up in the manager
        // afterwards. Each fill replaces the manager, so pointers and references into the earlier
        // one end here.
        manager = std::make_unique<DefaultIRPopupMenuManager> (handler (handlerIndex), mode);
        juce::PopupMenu menu;
        manager->addIRsToMenu (menu, firstId);
        return describe (menu);
    }

    /** Writes IR files below the folder and lets the library and the handlers' lists see them. */
    void addFiles (std::initializer_list<const char*> paths, int expectedCount)
    {
        for (const auto* path : paths)
            ASSERT_TRUE (orrinettest::irfiles::writeWav (fixture.folder().getChildFile (path)));
        fixture.library()->browseFolder();
        auto& computer = fixture.sessionInt ("user-ir-filtering/computer");
        // Switching the source off and on again makes the handler's filter search anew, and leaves
        // the setting at 1.
        computer.setValue (0);
        computer.setValue (1);
        // The handler's list is refilled while messages are handled, so a menu built before this
        // wait could still show the old files.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return handler (0)->getFilteredCount() == expectedCount; }, 20000));
    }

    std::pair<int, int> write (ParameterIndex index, int value) { return { fixture.hardwareIndex (index), value }; }

    orrinettest::UserIRSession fixture;
    std::unique_ptr<DefaultIRPopupMenuManager> manager;
    juce::Component anchor;
};

// The same fixture with the orvel model, whose menu differs in how banks are laid out.
struct OrvelIRMenuTest : IRMenuTest
{
    OrvelIRMenuTest() : IRMenuTest ("orvel") {}
};

// The text form is a name with its entries in brackets, and an entry with its id after the equals
// sign. With first id 1 the seven slots take 2 to 8, as 1 is held back for the folder entry.
const juce::String unitBanks = "Unit[Bank 1[CLUB=2 HALL=3 ROOM=4] Bank 2[WIDE=5 TIGHT=6 DARK=7] Bank 3[CAVE=8]]";
} // namespace

TEST_F (IRMenuTest, TheUnitHasASubMenuPerBankAndTheComputerItsFolderTreeWithSubFoldersFirstInCaseSensitiveOrder)
{
    // Looks unused but matters: the folder entry is offered only while such an editor exists.
    RecordingEditor editor;
    addFiles ({ "Zeta/z.wav", "alpha/a.wav", "Zeta/deep/d.wav", "My \"best\" IRs/x.wav" }, 13);

    // Capitals sort before small letters, giving My, Zeta, alpha, sub. Ids follow the order of
    // display, and in each folder the sub folders go first, so deep/d takes 10 before z takes 11.
    EXPECT_EQ (fill (DefaultIRPopupMenuManager::AllSources, 1),
               unitBanks
                   + " Computer[Choose a folder...=1 - My \"best\" IRs[x=9] Zeta[deep[d=10] z=11] alpha[a=12] sub[Spring=13] Plate=14]");
    EXPECT_EQ (manager->getFirstId(), 1);
    // One past the last id used, which is where a caller could go on numbering its own entries.
    EXPECT_EQ (manager->getNextId(), 15);

    const auto& irs = manager->getIRsById();
    // Ids 2 to 14 make 13 entries: seven slots and six files.
    ASSERT_EQ (irs.size(), 13u) << "every id after the folder entry stands for an IR";
    EXPECT_EQ (irs.begin()->first, 2);
    EXPECT_EQ (irs.at (7).description, "Bank1_7");
    EXPECT_EQ (irs.at (10).description, fixture.folder().getChildFile ("Zeta/deep/d.wav").getFullPathName());
    EXPECT_EQ (irs.at (14).location, ecosystemgui::UserIRHandler::Computer);
}

TEST_F (IRMenuTest, TheFolderEntryKeepsTheFirstIdWhetherOrNotItIsOffered)
{
    struct Case
    {
        const char* name;
        bool editor;
        DefaultIRPopupMenuManager::MenuMode mode;
        int firstId;
        juce::String expected;
    };
    // The same seven slots numbered from first id 20: the entry for the folder keeps 20, so CLUB
    // starts at 21 and CAVE ends at 27.
    const juce::String unitFrom21 = "Unit[Bank 1[CLUB=21 HALL=22 ROOM=23] Bank 2[WIDE=24 TIGHT=25 DARK=26] Bank 3[CAVE=27]]";
    const Case cases[] = {
        { "all sources with an editor", true, DefaultIRPopupMenuManager::AllSources, 20,
          unitFrom21 + " Computer[Choose a folder...=20 - sub[Spring=28] Plate=29]" },
        { "all sources without an editor", false, DefaultIRPopupMenuManager::AllSources, 20, unitFrom21 + " Computer[sub[Spring=28] Plate=29]" },
        { "the unit only, with an editor", true, DefaultIRPopupMenuManager::UnitOnly, 20, unitFrom21 },
        { "the unit only, without an editor", false, DefaultIRPopupMenuManager::UnitOnly, 1, unitBanks },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Lives for one round of the loop, so a case without an editor is not affected by the case
        // before it.
        std::unique_ptr<RecordingEditor> editor (c.editor ? new RecordingEditor() : nullptr);
        EXPECT_EQ (fill (c.mode, c.firstId), c.expected);
        EXPECT_EQ (manager->getFirstId(), c.firstId);
        // Even where the folder entry is not offered, its id must not stand for an impulse
        // response.
        EXPECT_EQ (manager->getIRsById().count (c.firstId), 0u);
    }
}

TEST_F (IRMenuTest, WithoutUnitIRsTheUnitSectionIsStillThereAndEmpty)
{
    // Switching the unit source off leaves the two files, which then take the ids 2 and 3 directly
    // after the reserved one.
    fixture.sessionInt ("user-ir-filtering/dravon").setValue (0);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return handler (0)->getFilteredCount() == 2; }, 20000));
    EXPECT_EQ (fill (DefaultIRPopupMenuManager::AllSources, 1), "Unit[] Computer[sub[Spring=2] Plate=3]");
    EXPECT_EQ (fill (DefaultIRPopupMenuManager::UnitOnly, 1), "Unit[]");
}

TEST_F (OrvelIRMenuTest, TheIRsOfASingleBankAreListedWithoutABankLevel)
{
    // This unit's three slots share one bank, so the "Bank 1" level is left out and the entries
    // sit directly below Unit.
    EXPECT_EQ (fill (DefaultIRPopupMenuManager::UnitOnly, 1), "Unit[CLUB=2 HALL=3 ROOM=4]");
}

TEST (UserIRMenuBankTitles, TheFirstFourPositionsHaveTitlesAndLaterOnesShowTheirNumber)
{
    orrinettest::SessionTestEnvironment environment; // the program's texts
    // Titles count from one while positions count from zero, so "3" becomes "Bank 4". From "4" on
    // the text is returned as it came.
    EXPECT_EQ (DefaultIRPopupMenuManager::bankTitle ("0"), "Bank 1");
    EXPECT_EQ (DefaultIRPopupMenuManager::bankTitle ("3"), "Bank 4");
    EXPECT_EQ (DefaultIRPopupMenuManager::bankTitle ("4"), "4");
    EXPECT_EQ (DefaultIRPopupMenuManager::bankTitle (""), "");
}

TEST_F (IRMenuTest, AChosenUnitIRIsSelectedOnTheUnit)
{
    guitest::ScriptedMenuPresenter presenter;
    // The answer is a menu id, not a slot; that both are 7 for DARK is a coincidence of this list.
    presenter.answerWith (7); // DARK, bank 2 at position 1, slot 7
    auto menu = std::make_unique<DefaultIRPopupMenu> (handler (1), DefaultIRPopupMenuManager::AllSources);
    menu->show (anchor, false);
    testsupport::drainMessageQueue();

    ASSERT_EQ (presenter.getNumShown(), 1);
    // No editor exists in this test, so the folder entry is missing, yet Spring still gets 9 as it
    // would with the entry.
    EXPECT_EQ (describe (presenter.getLastMenu()), unitBanks + " Computer[sub[Spring=9] Plate=10]");
    EXPECT_EQ (presenter.getLastOptions().getTargetScreenArea(), anchor.getScreenBounds());
    using namespace dravon::symbolic;
    // Draining the queue delivers the answer, but the command it starts takes longer, hence the
    // wait for all three writes. Handler 1 uses the second speaker's parameters.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return fixture.parameterWrites().size() >= 3; }, 20000));
    EXPECT_EQ (fixture.parameterWrites(), (std::vector<std::pair<int, int>> { write (PARAM_SIMUHP_PREVIEW, 0), write (PARAM_SIMUHP_FOLDER_IR_1, 1),
                                                                              write (PARAM_SIMUHP_WAVE1, 7) }));
}

TEST_F (IRMenuTest, AChosenFileIsPreviewedAndTheFolderEntryAsksForAnotherFolder)
{
    RecordingEditor editor;
    guitest::ScriptedMenuPresenter presenter;
    auto menu = std::make_unique<DefaultIRPopupMenu> (handler (0), DefaultIRPopupMenuManager::AllSources);

    // Id 1 is the folder entry, so the editor is asked for a folder and nothing is sent to the
    // unit.
    presenter.answerWith (1);
    menu->show (anchor, false);
    testsupport::drainMessageQueue();
    EXPECT_EQ (editor.impulseCalls, 1);
    EXPECT_TRUE (fixture.parameterWrites().empty());

    presenter.answerWith (10); // Plate
    menu->show (anchor, false);
    // The preview's progress window closes when the unit has the whole block.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        // Both conditions are needed: the block has arrived at bank 5, slot 0, and no modal window
        // is left open that would reach into the next test.
        return fixture.simulated().getBank (5).count (0) == 1 && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    }, 20000));
    testsupport::drainMessageQueue();
    EXPECT_EQ (handler (0)->currentName(), "Plate");
    fixture.expectOnePreviewTransfer();
    // The same menu object is shown twice, so it has to be emptied or rebuilt before each fill.
    EXPECT_EQ (describe (presenter.getLastMenu()), unitBanks + " Computer[Choose a folder...=1 - sub[Spring=9] Plate=10]")
        << "a second showing lists the entries once";
    EXPECT_EQ (editor.impulseCalls, 1);
}

TEST_F (IRMenuTest, AnIdOutsideTheLastFillDoesNothing)
{
    RecordingEditor editor;
    fill (DefaultIRPopupMenuManager::AllSources, 20);
    // Id 20 is the folder entry and nine impulse responses take 21 to 29, which makes 30 the first
    // id outside.
    ASSERT_EQ (manager->getNextId(), 30);
    // Takes in both neighbours of the range, 19 and 30, along with zero and a negative id.
    for (const int id : { 0, 1, 19, 30, 31, -20 })
        manager->handleSelection (id);
    testsupport::drainMessageQueue();
    EXPECT_EQ (editor.impulseCalls, 0);
    EXPECT_TRUE (fixture.parameterWrites().empty());

    manager->handleSelection (20);
    EXPECT_EQ (editor.impulseCalls, 1) << "the range's first id is the folder entry";
}

TEST_F (IRMenuTest, WithoutAHandlerNothingIsAddedNorShownAndEveryIdIsIgnored)
{
    RecordingEditor editor;
    DefaultIRPopupMenuManager none (nullptr, DefaultIRPopupMenuManager::AllSources);
    juce::PopupMenu menu;
    // An entry put in by the caller must survive a fill that adds nothing.
    menu.addItem (99, "kept");
    none.addIRsToMenu (menu, 1);
    EXPECT_EQ (describe (menu), "kept=99");
    for (const int id : { 1, 2, 3 })
        none.handleSelection (id);
    EXPECT_EQ (editor.impulseCalls, 0);

    guitest::ScriptedMenuPresenter presenter;
    // The weak reference sees the deletion without owning the menu, which a smart pointer would
    // delete a second time.
    juce::WeakReference<DefaultIRPopupMenu> selfDeleting (new DefaultIRPopupMenu (nullptr, DefaultIRPopupMenuManager::AllSources));
    selfDeleting->show (anchor, true);
    // Checked without draining the queue, because the menu must be gone by the time show()
    // returns.
    EXPECT_EQ (selfDeleting.get(), nullptr) << "with nothing to show, a menu for one use goes at once";
    EXPECT_EQ (presenter.getNumShown(), 0);
}

TEST_F (IRMenuTest, AMenuForOneUseDeletesItselfAfterAChoiceOrADismissalAndAKeptOneStays)
{
    guitest::ScriptedMenuPresenter presenter;
    // Answer 0 is a dismissal and 3 is HALL; the menu has to delete itself in both cases.
    for (const int answer : { 0, 3 })
    {
        SCOPED_TRACE (answer);
        presenter.answerWith (answer);
        juce::WeakReference<DefaultIRPopupMenu> menu (new DefaultIRPopupMenu (handler (0), DefaultIRPopupMenuManager::UnitOnly));
        menu->show (anchor, true);
        EXPECT_NE (menu.get(), nullptr) << "open until answered";
        testsupport::drainMessageQueue();
        EXPECT_EQ (menu.get(), nullptr);
    }
    // HALL is "Bank0_1", so its choice ends in slot 1 being written for speaker 0. It is searched
    // for among the writes, since other writes come before it.
    const auto hall = write (dravon::symbolic::PARAM_SIMUHP_WAVE0, 1);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        const auto writes = fixture.parameterWrites();
        return std::find (writes.begin(), writes.end(), hall) != writes.end();
    }, 20000)) << "the choice reached the handler before the menu went";

    presenter.answerWith (0);
    // Lives on the stack, so it must not delete itself; passing false to show() is what guarantees
    // that.
    DefaultIRPopupMenu kept (handler (0), DefaultIRPopupMenuManager::UnitOnly);
    kept.show (anchor, false);
    testsupport::drainMessageQueue();
    // Two menus for one use and the kept one make three.
    EXPECT_EQ (presenter.getNumShown(), 3);
}

/** The window of the menu's anchor went (its unit was unplugged) before the answer came: the
    menu for one use goes all the same, and the answer selects nothing. */
TEST_F (IRMenuTest, AMenuForOneUseWhoseAnchorWentGoesWithoutActing)
{
    guitest::ScriptedMenuPresenter presenter;
    int changes = 0;
    // Counts the handler's own change events, so a selection is noticed even before a command has
    // written anything to the unit.
    common::ObserverFunction<ecosystemgui::UserIRHandler::UserIRChangedEvent> changed (handler (0)->getUserIRChangedSubject(),
                                                                                       [&] (const auto&) { ++changes; });
    for (const int answer : { 0, 3 })
    {
        SCOPED_TRACE (answer);
        presenter.answerWith (answer);
        auto gone = std::make_unique<juce::Component>();
        gone->setBounds (anchor.getBounds());
        juce::WeakReference<DefaultIRPopupMenu> menu (new DefaultIRPopupMenu (handler (0), DefaultIRPopupMenuManager::UnitOnly));
        menu->show (*gone, true);
        // The anchor goes after the menu is shown but before the queue is drained, so the answer
        // is still on its way at this point.
        gone.reset();
        testsupport::drainMessageQueue();
        EXPECT_EQ (menu.get(), nullptr) << "the menu stayed without its answer";
    }
    EXPECT_EQ (presenter.getNumShown(), 2);
    EXPECT_EQ (changes, 0) << "the answer reached the handler";
}

TEST_F (IRMenuTest, AChoiceArrivingAfterTheMenuOrItsHandlerIsGoneIsDropped)
{
    guitest::ScriptedMenuPresenter presenter;
    presenter.answerWith (3);
    auto menu = std::make_unique<DefaultIRPopupMenu> (handler (0), DefaultIRPopupMenuManager::UnitOnly);
    menu->show (anchor, false);
    // Destroyed between showing and draining, so the pending answer finds no menu and must not
    // touch its memory.
    menu.reset();
    testsupport::drainMessageQueue();

    // A handler of the test's own, gone before the answer comes.
    auto unitSet = fixture.unitSet()->getParameterSetReference ("user-ir-handler");
    auto filterSet = fixture.sessionSet()->getParameterSetReference ("user-ir-filtering");
    // The session's handlers cannot be destroyed by the test, so it builds one on the same
    // parameter sets that it can delete at will.
    auto own = std::make_unique<remote::DravonUserIRHandler> (fixture.session(), *unitSet, *filterSet, 0, 0);
    presenter.answerWith (3);
    DefaultIRPopupMenu orphan (own.get(), DefaultIRPopupMenuManager::UnitOnly);
    orphan.show (anchor, false);
    // This time the menu outlives its handler, so the answer does reach the menu, which must
    // notice that the handler is gone.
    own.reset();
    testsupport::drainMessageQueue();

    // Shows that both menus really were presented; otherwise the empty list of writes would prove
    // nothing.
    EXPECT_EQ (presenter.getNumShown(), 2);
    EXPECT_TRUE (fixture.parameterWrites().empty());
}

TEST_F (IRMenuTest, TheBuilderMakesAFreshMenuWithTheComputerOnlyWhenAllowed)
{
    guitest::ScriptedMenuPresenter presenter;
    for (const bool allowed : { true, false })
    {
        SCOPED_TRACE (allowed);
        // The flag decides the mode of the menus built: true gives AllSources, false gives
        // UnitOnly.
        remote::DravonUserIRMenuBuilder builder (handler (1), allowed);
        auto first = builder.createMenu();
        auto second = builder.createMenu();
        ASSERT_NE (first, nullptr);
        // Each call has to make a new object, so two callers never share a menu or its ids.
        EXPECT_NE (first.get(), second.get());
        auto* menu = dynamic_cast<DefaultIRPopupMenu*> (first.get());
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getManager().getMode(), allowed ? DefaultIRPopupMenuManager::AllSources : DefaultIRPopupMenuManager::UnitOnly);
        // Only a shown menu has entries to compare, so it is presented once here, with no answer
        // scripted for it.
        first->show (anchor, false);
        testsupport::drainMessageQueue();
        EXPECT_EQ (describe (presenter.getLastMenu()), allowed ? unitBanks + " Computer[sub[Spring=9] Plate=10]" : unitBanks);
    }
}
