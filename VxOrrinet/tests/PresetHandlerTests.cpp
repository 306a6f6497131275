/*
 * Checks how a unit's current preset gets its name, how menu item ids map to preset slots, and how
 * a session sets up its preset handler, all against a simulated unit. The fixture opens a session,
 * gives the preset manager generated names and puts a handler over both. A test then moves
 * "preset/current", directly or through a report from the unit, and reads back the name, the count
 * of name events or the frames written to the unit. Direct changes to a numbered slot take effect
 * at once, while whatever passes through the unit or a timer needs the message loop to run first.
 * Slots count from 0, menu ids from 1.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/PresetHandler.h>
#include <VxOrrinet/SwitchToPresetCommand.h>

#include <VxDravonHardware/SymbolicIndex.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
/** A unit with its own model, its presets named "P1".. and, for the menus, the "preset" set. */
struct PresetHandlerTest : ::testing::Test
{
    void SetUp() override { open ("tessel"); }

    // May run again within a test to change the model. The old handler goes first, since it was
    // built over the session that the next line replaces.
    void open (const std::string& model)
    {
        handler.reset();
        session = environment.openSession (model);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
        std::vector<dravon::PresetDescriptor> presets;
        for (int i = 0; i < presetCount(); ++i)
            presets.push_back ({ 0, "P" + juce::String (i + 1) });
        presetManager().update (presets);
        handler = std::make_unique<remote::PresetHandler> (*session, *session->getDravonModel(), presetManager());
        events = 0;
        nameEvents.setFunction ([this] (const auto& event)
        {
            ++events;
            EXPECT_EQ (event.handler, handler.get());
        });
        handler->getCurrentPresetNameChangedSubject().registerObserver (&nameEvents);
    }

    dravon::PresetManager& presetManager() { return session->getDravon()->getPresetManager(); }
    int presetCount() const { return session->getDravon()->getHardwareDescription().presetListSize; }
    // The hardware's presetCount serves as the star's slot index and is separate from the length
    // of the list: a pivar lists 99 presets but has its star at 128.
    int starSlot() const { return session->getDravon()->getHardwareDescription().presetCount; }
    model::ParameterSet& presetSet() { return *session->getDravonModel()->getParameterSet()->getParameterSetReference ("preset"); }
    model::NumericalParameter<int>& parameter (const juce::String& path)
    {
        auto* found = dynamic_cast<model::NumericalParameter<int>*> (session->getDravonModel()->getParameterSet()->getParameter (path).get());
        EXPECT_NE (found, nullptr) << path;
        return *found;
    }

    /** Star-name queries the unit received ([4, 9, star]). */
    int starNameQueries()
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (*environment.getUnit()))
            if (frame[0] == 4 && frame[1] == 9)
                ++count;
        return count;
    }

    /** The unit reports a change of its current preset, as its panel makes one. */
    void unitSelects (int slot)
    {
        // The report goes in at the hardware end, so the parameter changes once the message loop
        // has handled it. The slot travels as one unsigned byte, in which the star slot 128 still
        // fits. A slot that is already current would satisfy the wait at once.
        const auto& description = session->getDravon()->getHardwareDescription();
        const auto index = description.setupDictionary->hardwareIndexOf (dravon::symbolic::SETUP_PRESET);
        ASSERT_TRUE (index.has_value());
        environment.getUnit()->queueReport ({ 12, (std::uint8_t) *index, (std::uint8_t) slot });
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("preset/current").getValue() == slot; }, 5000));
    }

    // Members are destroyed from the bottom up: the observer, then the handler, then the session,
    // and the environment last, so the handler is gone before the session it was built over.
    orrinettest::SessionTestEnvironment environment;
    std::unique_ptr<remote::DravonSession> session;
    std::unique_ptr<remote::PresetHandler> handler;
    common::ObserverFunction<remote::PresetHandler::CurrentPresetNameChangedEvent> nameEvents;
    int events = 0;
};

TEST_F (PresetHandlerTest, TheStarSlotIsNamedAfterOneQuerySentAMomentLaterANumberedSlotAtOnce)
{
    environment.getUnit()->clearWrittenReports();
    unitSelects (starSlot());
    EXPECT_EQ (events, 0) << "no name before the unit was asked";
    EXPECT_EQ (starNameQueries(), 0);
    EXPECT_TRUE (handler->isWaitingForStarName());

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return events > 0; }, 5000));
    // The loop runs on for longer than the 300 ms delay, so a second tick would show up as a
    // second query or event.
    testsupport::runMessageLoopFor (400);
    EXPECT_EQ (starNameQueries(), 1);
    EXPECT_EQ (events, 1);
    EXPECT_FALSE (handler->isWaitingForStarName());
    EXPECT_EQ (handler->getCurrentPresetName(), "STAR") << "the simulated unit's star preset";

    // Slot 2 is the third entry, "P3". Its name comes from the list, so the event arrives without
    // a query, and the wait below shows that none follows.
    unitSelects (2);
    EXPECT_EQ (events, 2) << "a numbered slot is announced at once";
    EXPECT_EQ (handler->getCurrentPresetName(), "P3");
    testsupport::runMessageLoopFor (400);
    EXPECT_EQ (starNameQueries(), 1);
}

TEST_F (PresetHandlerTest, ASecondSwitchToTheStarRestartsTheWaitAndLeavingItCancelsTheFetch)
{
    environment.getUnit()->clearWrittenReports();
    auto& current = parameter ("preset/current");
    current.setValue (starSlot());
    // Time passes without the message loop: the tick, due 300 ms after the first switch, cannot
    // be handled before the second switch restarts the wait, however long a busy machine makes
    // this pause.
    juce::Thread::sleep (150);
    current.setValue (starSlot());
    EXPECT_TRUE (handler->isWaitingForStarName());

    // Away from the star before the tick: the tick asks nothing.
    current.setValue (4);
    // The one event is for slot 4, which has a name in the list; the two switches to the star
    // announced nothing.
    EXPECT_EQ (events, 1);
    testsupport::runMessageLoopFor (500);
    EXPECT_EQ (starNameQueries(), 0);
}

TEST_F (PresetHandlerTest, CurrentNameFollowsTheStarTheOrvelRuleAndUnlistedSlots)
{
    auto& current = parameter ("preset/current");
    current.setValue (1);
    EXPECT_EQ (handler->getCurrentPresetName(), "P2");

    presetManager().setStarPresetName ("EDIT");
    // The first event came from the move to slot 1, the second from the star name, although the
    // star slot is not current.
    EXPECT_EQ (events, 2) << "a new star name is announced";
    EXPECT_EQ (handler->getCurrentPresetName(), "P2") << "the star name counts only on the star slot";

    current.setValue (starSlot());
    EXPECT_EQ (handler->getCurrentPresetName(), "EDIT");
    // Without a star name the lookup falls back to the list, which on a tessel ends at slot 127,
    // one before the star slot 128.
    presetManager().setStarPresetName ({});
    EXPECT_EQ (handler->getCurrentPresetName(), "") << "a tessel lists no preset at its star slot";

    current.setValue (presetCount() + 5);
    EXPECT_EQ (handler->getCurrentPresetName(), "") << "an index beyond the list names nothing";
    current.setValue (-1);
    EXPECT_EQ (handler->getCurrentPresetName(), "");
}

TEST_F (PresetHandlerTest, AnOrvelShowsTheStarNameWheneverItHasOne)
{
    open ("orvel");
    auto& current = parameter ("preset/current");
    current.setValue (3);
    EXPECT_EQ (handler->getCurrentPresetName(), "P4");
    // Slot 3 stays current, yet the star name replaces "P4"; on a tessel the same step leaves the
    // name alone.
    presetManager().setStarPresetName ("LIVE");
    EXPECT_EQ (handler->getCurrentPresetName(), "LIVE");
}

//==============================================================================
TEST_F (PresetHandlerTest, TheStarItemSitsUnderItsSourceAndIdsMapToTheSlotsShown)
{
    for (int i = 0; i < 4; ++i)
        presetManager().updatePresetName (i, "N" + juce::String (i));
    presetManager().setStarPresetName ("EDIT");
    parameter ("preset/star-preset-available").setValue (1);
    // The edited copy came from slot 2, so its item follows that slot's item and takes id 4. Ids 1
    // to 3 stand for the slot one below them, id 4 for the star slot and later ids for the slot
    // two below, so id 5 is slot 3.
    parameter ("preset/modified-source").setValue (2);
    parameter ("preset/current").setValue (starSlot());

    remote::DravonPresetMenuHelper helper (presetManager(), presetSet(), starSlot());
    const auto menu = helper.getDravonMenu();
    std::vector<juce::String> texts;
    std::vector<bool> ticks;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        EXPECT_EQ (it.getItem().itemID, (int) texts.size() + 1);
        texts.push_back (it.getItem().text);
        ticks.push_back (it.getItem().isTicked);
    }
    ASSERT_EQ ((int) texts.size(), presetCount() + 1);
    EXPECT_EQ (texts[0], "S001 - N0");
    EXPECT_EQ (texts[1], "S002 - N1");
    EXPECT_EQ (texts[2], "S003 - N2");
    EXPECT_EQ (texts[3], "S003 * - EDIT");
    EXPECT_EQ (texts[4], "S004 - N3");
    EXPECT_TRUE (ticks[3]);
    EXPECT_FALSE (ticks[2]);
    EXPECT_EQ (helper.getStarItemId(), 4);

    // The extra item makes the last valid id one above the list size; id 0 and the first id past
    // the end give -1.
    const std::pair<int, int> idToSlot[] = { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, starSlot() }, { 5, 3 }, { presetCount() + 1, presetCount() - 1 },
                                             { 0, -1 }, { presetCount() + 2, -1 } };
    for (const auto& [id, slot] : idToSlot)
        EXPECT_EQ (helper.getSlotForItemId (id), slot) << "id " << id;
}

TEST_F (PresetHandlerTest, WithoutAStarItemIdKSelectsSlotKMinusOne)
{
    struct Case
    {
        int available, source;
        const char* what;
    };
    // No star preset; and a star whose source lies outside the list (a Pivar's star slot).
    for (const auto& c : { Case { 0, 2, "no star" }, Case { 1, 500, "source outside the list" } })
    {
        parameter ("preset/star-preset-available").setValue (c.available);
        // With 500 as the source, no slot in the list matches it, so the star gets no item even
        // though it is available.
        parameter ("preset/modified-source").setValue (c.source);
        parameter ("preset/current").setValue (5);
        remote::DravonPresetMenuHelper helper (presetManager(), presetSet(), starSlot());
        const auto menu = helper.getDravonMenu();
        EXPECT_EQ (menu.getNumItems(), presetCount()) << c.what;
        EXPECT_EQ (helper.getStarItemId(), -1) << c.what;
        for (const int k : { 1, 2, 6, presetCount() })
            EXPECT_EQ (helper.getSlotForItemId (k), k - 1) << c.what << ", id " << k;
        // Six calls of next() stand on the sixth item, id 6, which is slot 5, the current one.
        juce::PopupMenu::MenuItemIterator it (menu);
        for (int i = 0; i < 6; ++i)
            it.next();
        EXPECT_TRUE (it.getItem().isTicked) << c.what;
    }
}

TEST_F (PresetHandlerTest, APivarsStarSlotIsBeyondItsListAndItsMenuStillMapsEveryId)
{
    open ("pivar");
    ASSERT_EQ (presetCount(), 99);
    ASSERT_EQ (starSlot(), 128);
    parameter ("preset/star-preset-available").setValue (1);
    // Slot 98 is the last of 99, so the star item closes the menu with id 100 and stands for slot
    // 128. A mapping that rejected slots beyond the list would lose it.
    parameter ("preset/modified-source").setValue (98);
    remote::DravonPresetMenuHelper helper (presetManager(), presetSet(), starSlot());
    helper.getDravonMenu();
    EXPECT_EQ (helper.getStarItemId(), 100);
    EXPECT_EQ (helper.getSlotForItemId (99), 98);
    EXPECT_EQ (helper.getSlotForItemId (100), 128);
    EXPECT_EQ (helper.getSlotForItemId (101), -1);
}

//==============================================================================
TEST_F (PresetHandlerTest, TheNavigatorMenuSwitchesToAUnitSlotOrAPresetFile)
{
    environment.getGui().initialiseTheme();
    parameter ("preset/star-preset-available").setValue (1);
    // With slot 0 as the source, the star item is the second one: id 2 is the star slot and id 3
    // is slot 1.
    parameter ("preset/modified-source").setValue (0);
    remote::PresetMenuProvider provider (presetSet(), presetManager(), starSlot());

    // The computer branch is a level only when enabled.
    provider.refresh (false);
    const auto& root = provider.getcurrentMenu();
    ASSERT_EQ (root.getNumItems(), 2);
    juce::PopupMenu::MenuItemIterator rootItems (root);
    ASSERT_TRUE (rootItems.next());
    EXPECT_EQ (rootItems.getItem().text, common::UserMessageAccessor ("Dialogs/PresetManager") ("Dravon"));
    ASSERT_TRUE (rootItems.next());
    EXPECT_EQ (rootItems.getItem().text, common::UserMessageAccessor ("Dialogs/PresetManager") ("Computer"));
    provider.enterChild (1);
    EXPECT_EQ (provider.getDepth(), 1);

    provider.enterChild (0);
    ASSERT_EQ (provider.getDepth(), 2);
    EXPECT_EQ (provider.getcurrentMenu().getNumItems(), presetCount() + 1);
    provider.setPreset (2, *session);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("preset/current").getValue() == starSlot(); }, 5000))
        << "id 2 is the star item under slot 0";
    provider.setPreset (3, *session);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return parameter ("preset/current").getValue() == 1; }, 5000));

    // refresh starts at the root again.
    const auto folder = juce::File (common::RuntimeEnvironment::instance().getPresetsDirectory());
    ASSERT_TRUE (folder.createDirectory());
    provider.refresh (true);
    EXPECT_EQ (provider.getDepth(), 1);
    provider.enterChild (1);
    ASSERT_EQ (provider.getDepth(), 2);
    EXPECT_NE (dynamic_cast<gui::FileMenuBrowser*> (provider.getCurrentBrowser()), nullptr);

    // An id the level does not have switches nothing.
    provider.setPreset (7, *session);
    provider.setPreset (-1, *session);
    // Gives a wrong switch time to arrive; the slot must still be 1, as id 3 left it.
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (parameter ("preset/current").getValue(), 1);
}

//==============================================================================
TEST (PresetListModel, ColumnsShowIdentifierNameAndKind)
{
    orrinettest::SessionTestEnvironment environment;
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    auto& presets = session->getDravon()->getPresetManager();
    presets.update ({ { 0, "CLEAN" }, { 1, "ARC" }, { 2, "LOADER" }, { 3, "ODD" } });

    remote::PresetListModel list ("DravonPreset", presets);
    EXPECT_EQ (list.getName(), "DravonPreset");
    EXPECT_EQ (list.getNumRows(), session->getDravon()->getHardwareDescription().presetListSize);

    // Each entry is row, column, text. Rows count from 0 and columns from 1, while the number in
    // the identifier is the row plus one, so row 1 shows "A002". Column 4 and the rows 500 and -1
    // give an empty text.
    const std::tuple<int, int, const char*> cells[] = {
        { 0, 1, "S001" }, { 0, 2, "CLEAN" }, { 0, 3, "Simulation" }, { 1, 1, "A002" }, { 1, 3, "Arcade" }, { 2, 1, "I003" },
        { 2, 3, "IR Loader" }, { 3, 3, "" }, { 3, 2, "ODD" }, { 0, 4, "" }, { 500, 2, "" }, { -1, 1, "" },
    };
    for (const auto& [row, column, text] : cells)
        EXPECT_EQ (list.getTextAt (row, column), text) << row << "/" << column;

    // Columns 1 to 3 have widths of their own; columns 0 and 4, which show nothing, fall back to
    // 150.
    const std::pair<int, int> widths[] = { { 1, 50 }, { 2, 200 }, { 3, 100 }, { 4, 150 }, { 0, 150 } };
    for (const auto& [column, width] : widths)
        EXPECT_EQ (list.getColumnAutoSizeWidth (column), width) << column;
}

//==============================================================================
TEST (SessionPresetHandler, SynchronizingWithTheStoreMakesOneHandlerOverTheUnitsCurrentPreset)
{
    orrinettest::SessionTestEnvironment environment;
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->initializeWithSession (environment.getUserSession()));
    session->synchronizeWithStore();
    auto* first = session->getPresetHandler();
    ASSERT_NE (first, nullptr);
    session->synchronizeWithStore();
    ASSERT_NE (session->getPresetHandler(), nullptr);

    int events = 0;
    common::ObserverFunction<remote::PresetHandler::CurrentPresetNameChangedEvent> counter (
        session->getPresetHandler()->getCurrentPresetNameChangedSubject(), [&] (const auto&) { ++events; });
    auto* current = dynamic_cast<model::NumericalParameter<int>*> (session->getDravonModel()->getParameterSet()->getParameter ("preset/current").get());
    ASSERT_NE (current, nullptr);
    // Slot 3 is a numbered slot, so its name is announced within setValue and no message loop is
    // needed before the count is read.
    current->setValue (3);
    EXPECT_EQ (events, 1) << "one handler follows the unit";
}
} // namespace
