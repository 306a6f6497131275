/*
 * Drives a preset tab over a simulated unit and a folder on disk, and judges it by the command
 * frames the unit received, the names it holds, the names the session lists and the files left
 * behind. The fixture builds unit, session and tab in that order and takes them down in reverse.
 * Drops are mostly handed straight to the target's handler, while two tests at the end play a
 * whole mouse drag. Sending, moving and resetting go on after the handler returns, so a test takes
 * a frame mark, acts, runs the message loop until a bounded condition holds and only then
 * compares.
 */
#include "SessionTestEnvironment.h"

#include <OrrinetShell/PresetManager.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonHardware/SymbolicIndex.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace
{
using Details = juce::DragAndDropTarget::SourceDetails;
using Frames = std::vector<std::vector<int>>;

/** The session's "active-menu" with the window's entries, the preset tab showing. */
struct ActiveMenu : model::NumericalParameterImpl<int>
{
    // The limits are set before the value, so 4 already lies within 0 to 5 when it is assigned.
    ActiveMenu() : model::NumericalParameterImpl<int> ("active-menu", "int", "")
    {
        value_.setMin (0);
        value_.setMax (5);
        value_.set (4);
    }
};

/** A simulated Tessel whose presets are "PRESET 1" to "PRESET 128" except slots 3 and 4,
    named "USER" (free, so that files go there without a question), its session, a preset
    folder of the test's own and the tab over them, 1206 × 800. */
struct PresetTabTest : ::testing::Test
{
    // The order matters. The preset folder is registered before the tab exists, because the tab
    // reads it when made, and the two slots are renamed before the presets are loaded, so that the
    // session's list shows "USER" there too. A failed assertion leaves this method early with
    // session and tab still null, which the teardown has to cope with.
    void SetUp() override
    {
        environment.getGui().initialiseTheme();
        presetFolder = environment.getTemp().getFolder().getChildFile ("Presets");
        ASSERT_TRUE (presetFolder.createDirectory().wasOk());
        common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presetFolder.getFullPathName());

        plugged = environment.plug ("tessel");
        ASSERT_NE (plugged.unit, nullptr);
        plugged.unit->setPresetWriteAcknowledgements (-1);
        for (const int slot : { 3, 4 })
            renameUnitPreset (slot, "USER");
        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (presets().loadPresets (10000));

        tab = std::make_unique<vx::PresetManager> (*session, factory);
        tab->setBounds (0, 0, 1206, 800);
    }

    // The tab goes first because it was built on the session. Commands still running are then
    // given time to end before the session they belong to is destroyed, and the last drain handles
    // messages posted on the way while the environment still exists.
    void TearDown() override
    {
        tab.reset();
        waitForIdleModel();
        session.reset();
        testsupport::drainMessageQueue();
    }

    // Changes only the simulated unit, keeping the rest of the stored preset. The session's list
    // stays as it was until the presets are loaded again or the entry is updated by hand.
    void renameUnitPreset (int slot, const std::string& name)
    {
        auto preset = plugged.unit->getPreset (slot);
        preset.name = name;
        plugged.unit->setPreset (slot, preset);
    }

    dravon::PresetManager& presets() const { return session->getDravon()->getPresetManager(); }
    model::Model& unitModel() const { return *session->getDravonModel(); }
    // The name in the session's list, as opposed to unitName, which asks the unit itself and trims
    // the result. Slots count from 0 in both, so slot 2 starts out as "PRESET 3".
    juce::String listedName (int slot) const { return presets().getPresets()[(size_t) slot].name; }
    juce::String unitName (int slot) const { return juce::String (plugged.unit->getPreset (slot).name).trim(); }

    /** Waits (bounded) until no command or context of the unit model is left. */
    bool waitForIdleModel() const
    {
        // Teardown also comes here after a setup that failed before the session was opened; with
        // no model there is nothing to wait for.
        if (session == nullptr || session->getDravonModel() == nullptr)
            return true;
        return testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 30000);
    }

    /** Preset command frames ([4, n, ...] with n ≥ 100, the batch end [4, 14] and name
        reads [4, 9]) the unit received since the mark. */
    Frames presetFrames (size_t from = 0) const
    {
        // A frame is kept when its first number is 4 and its second is 14 or at least 100. Only
        // four numbers are copied, so a move can be compared with a short literal such as { 4,
        // 104, 3, 5 } whatever follows in the frame.
        Frames frames;
        const auto all = environment.framesWritten (*plugged.unit);
        for (size_t i = from; i < all.size(); ++i)
            if (all[i][0] == 4 && (all[i][1] >= 100 || all[i][1] == 14))
                frames.push_back ({ all[i][0], all[i][1], all[i][2], all[i][3] });
        return frames;
    }
    // Counts all frames, not just the preset ones, because presetFrames applies its start index
    // before it filters.
    size_t frameMark() const { return environment.framesWritten (*plugged.unit).size(); }

    /** The point in the middle of a row of the unit list (or its top edge: between rows). */
    juce::Point<int> rowPoint (int row, bool topEdge = false) const
    {
        // The position is relative to the list component, scrolling included, which is what a drop
        // position needs. The top-edge variant lies one pixel inside the row, near enough to the
        // border to count as the gap above it: row 6 then means between rows 5 and 6.
        auto& list = tab->getUnitList();
        const auto bounds = list.getRowPosition (row, true);
        return { bounds.getCentreX(), topEdge ? bounds.getY() + 1 : bounds.getCentreY() };
    }

    // Calls the drop handler directly, without a drag and without asking the list first whether it
    // is interested. The list is named as source even for "PresetFile", so these tests tell the
    // two kinds of drop apart by the description alone.
    void dropOnUnitList (const juce::String& description, juce::Point<int> position)
    {
        tab->getUnitList().itemDropped (Details (description, &tab->getUnitList(), position));
    }

    /** A complete preset of the unit: every parameter of its dictionary at 0 but the play mode.
        The user impulse-response mode without impulse responses names nothing the unit could
        lack, so a file of it is sent without a report. */
    dravon::FullPresetDescription unitPreset (const juce::String& name, int mode = 2) const
    {
        const auto& description = session->getDravon()->getHardwareDescription();
        dravon::FullPresetDescription preset;
        preset.descriptor = { mode, name };
        const auto& dictionary = *description.parameterDictionary;
        // Makes at least one set of values, even for a hardware description that states no
        // instances.
        for (int instance = 0; instance < std::max (1, (int) description.presetInstanceCount); ++instance)
        {
            dravon::FullPresetDescription::Values values;
            for (const auto& entry : dictionary.getNamesWithIndices())
                values[*dictionary.symbolicOf (entry.second)] = 0;
            // The check comes first because indexing the map would otherwise add a mode entry that
            // the unit's dictionary does not have.
            if (values.count (dravon::symbolic::PARAM_PRESET_MODE) != 0)
                values[dravon::symbolic::PARAM_PRESET_MODE] = mode;
            preset.values.push_back (values);
        }
        return preset;
    }

    // The preset inside is named "X" in each file, so a test that finds "CLEAN" in the unit after
    // sending "Clean.kop" shows that the name came from the file name. The save is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    juce::File writePresetFile (const juce::String& fileName) const
    {
        dravonmodel::PresetWriter writer (session->getDravon()->getHardwareDescription());
        const auto file = presetFolder.getChildFile (fileName);
        EXPECT_TRUE (dravonmodel::PresetFile::save (file, *writer.createXmlDocument (unitPreset ("X"))).wasOk());
        return file;
    }

    // Throws instead of returning null, so a browser without a tree ends the test with a message
    // and callers can use the result unchecked.
    juce::FileTreeComponent& tree() const
    {
        auto* tree = dynamic_cast<juce::FileTreeComponent*> (tab->getBrowser().getDisplayComponent());
        if (tree == nullptr)
            throw std::runtime_error ("the browser shows no tree");
        return *tree;
    }

    /** Chooses these entries of the browser's tree as a user would, once the folder is read. */
    bool choose (const juce::StringArray& names) const
    {
        auto& files = tree();
        // The folder was read when the tab was made, before the test wrote its files.
        tab->getBrowser().refresh();
        // Reading the folder goes on in the background, so the rows are polled. The row count is
        // the sign of completion: for two files and a folder the wait ends at three rows.
        const bool listed = testsupport::runMessageLoopUntil ([&] { return files.getNumRowsInTree() >= names.size(); }, 10000);
        if (! listed)
            return false;
        // Each match is added to the selection without clearing the earlier ones. A name that
        // matches no row is passed over, so true means that enough rows were listed, not that each
        // name was found.
        for (int row = 0; row < files.getNumRowsInTree(); ++row)
            if (auto* item = files.getItemOnRow (row))
                if (names.contains (juce::File (item->getUniqueName()).getFileName()))
                    item->setSelected (true, false);
        testsupport::drainMessageQueue();
        return true;
    }

    // Looks at files only, not at subfolders or their content. The names are sorted with regard to
    // case because the order in which a directory is listed is not fixed.
    juce::StringArray folderContent (const juce::File& folder) const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    // Fetches the text from the same message source as the program, so the expectations hold
    // whatever the wording.
    juce::String text (const char* group, const char* id) const { return common::UserMessageAccessor (group) (id); }

    // Members are destroyed in reverse order, so the environment outlives the unit, session and
    // tab declared after it.
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    juce::File presetFolder;
    // Must stand before the factory, whose initialiser takes it.
    ActiveMenu active;
    const vx::MenuFactory factory { active, { { 0, "Arcade", "" }, { 1, "Simulation", "" }, { 4, "Presets", "" }, { 3, "Memory", "" } } };
    std::unique_ptr<vx::PresetManager> tab;
};

//==============================================================================
TEST_F (PresetTabTest, ShowsTheMenuBarTheFolderTheTrashAndTheUnitsPresetsSideBySide)
{
    // JUCE lists children from back to front, so this comparison fixes their stacking order as
    // well as their number.
    const auto children = tab->getChildren();
    const std::vector<juce::Component*> expected { &tab->getUnitList(), &tab->getUnitHeading(), &tab->getMenuBar(),
                                                   &tab->getLocalHeading(), &tab->getBrowser(), &tab->getTrash() };
    ASSERT_EQ (std::vector<juce::Component*> (children.begin(), children.end()), expected);

    EXPECT_EQ (tab->getUnitHeading().getText(), "Presets of the " + session->getDravon()->getHardwareDescription().name);
    EXPECT_EQ (tab->getLocalHeading().getText(), text ("Dialogs/PresetManager", "LocalPresetLabel"));

    // Half of the 2412 × 48 that the factory gives a new bar, matching a tab 1206 wide.
    EXPECT_EQ (tab->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1206, 24));
    const auto trash = tab->getTrash().getBounds();
    EXPECT_EQ (trash.getBottom(), 800);
    // From left to right: folder, trash, unit list. The trash stands between two columns of equal
    // width.
    EXPECT_LT (tab->getBrowser().getRight(), trash.getX());
    EXPECT_LT (trash.getRight(), tab->getUnitList().getX());
    EXPECT_EQ (tab->getBrowser().getWidth(), tab->getUnitList().getWidth());

    auto& header = tab->getUnitList().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (juce::StringArray (header.getColumnName (1), header.getColumnName (2), header.getColumnName (3)),
               juce::StringArray ("Slot", "Name", "Type"));
    EXPECT_EQ ((size_t) tab->getUnitList().getModel()->getNumRows(), presets().getPresets().size());
    tab->getUnitList().selectRow (1);
    // The last argument keeps row 1 selected. A list limited to single selection would end with
    // one row here, not two.
    tab->getUnitList().selectRow (2, false, false);
    EXPECT_EQ (tab->getUnitList().getNumSelectedRows(), 2);

    EXPECT_EQ (tab->getBrowser().getRoot(), presetFolder);
    EXPECT_EQ (tree().getDragAndDropDescription(), "PresetFile");
    EXPECT_TRUE (tab->getTrash().isInterestedInDragSource (Details ("DravonPreset:1", nullptr, {})));
    EXPECT_FALSE (tab->getTrash().isInterestedInDragSource (Details ("PresetFile", nullptr, {})));
}

TEST_F (PresetTabTest, APresetSavedWhileTheTabWasHiddenIsListedWhenItComesBack)
{
    // Walks the tree again on each call, so it can serve as the condition of a wait while rows
    // come and go.
    const auto listed = [this] (const juce::String& name)
    {
        auto& files = tree();
        for (int row = 0; row < files.getNumRowsInTree(); ++row)
            if (auto* item = files.getItemOnRow (row); item != nullptr && juce::File (item->getUniqueName()).getFileName() == name)
                return true;
        return false;
    };
    writePresetFile ("Before.kop");
    tab->getBrowser().refresh();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listed ("Before.kop"); }, 10000));

    // Saved from a play-mode view while another tab shows.
    tab->setVisible (false);
    writePresetFile ("Saved.kop");
    // Unlike the first file, this one gets no explicit refresh: becoming visible again has to be
    // enough for the tab to read the folder anew.
    tab->setVisible (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return listed ("Saved.kop"); }, 10000));
    EXPECT_TRUE (listed ("Before.kop"));
}

TEST_F (PresetTabTest, FilesDroppedOnARowAreWrittenFromThatSlotAndOtherDropsChangeNothing)
{
    writePresetFile ("Clean.kop");
    writePresetFile ("Lead.kop");
    presetFolder.getChildFile ("Older").createDirectory();
    ASSERT_TRUE (choose ({ "Clean.kop", "Lead.kop", "Older" }));
    ASSERT_EQ (tab->getBrowser().getNumSelectedFiles(), 2) << "folders are never chosen";

    // Files between two rows, unit presets onto a row: the list refuses them.
    const auto mark = frameMark();
    // Both drops are wrong in one respect only: the first has the right kind of source but lies
    // between rows, the second lies on a row but carries unit presets.
    dropOnUnitList ("PresetFile", rowPoint (3, true));
    dropOnUnitList ("DravonPreset:0, 1", rowPoint (3));
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());
    // Lets the loop run a little longer, so that a command sent late would still show up in the
    // frames.
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (presetFrames (mark), Frames {});

    // Two files dropped on slot 3 fill slots 3 and 4 in the order of their names. The neighbours,
    // slots 2 and 5, keep "PRESET 3" and "PRESET 6", which proves that nothing spilled over.
    dropOnUnitList ("PresetFile", rowPoint (3));
    ASSERT_TRUE (waitForIdleModel());
    EXPECT_EQ (unitName (3), "CLEAN");
    EXPECT_EQ (unitName (4), "LEAD");
    EXPECT_EQ (unitName (2), "PRESET 3");
    EXPECT_EQ (unitName (5), "PRESET 6");
    EXPECT_EQ (listedName (3), "CLEAN");
}

TEST_F (PresetTabTest, ADropBelowTheLastRowSendsFromTheLastSlot)
{
    // Tall enough for empty room under the 128 rows.
    tab->setBounds (0, 0, 1206, 3600);
    const int last = (int) presets().getPresets().size() - 1;
    // Both sides are renamed by hand, the unit and the session's list, because the presets are not
    // loaded again here. The last slot then counts as free and the file goes there without a
    // question.
    renameUnitPreset (last, "USER");
    presets().updatePresetName (last, "USER");
    writePresetFile ("Crunch.kop");
    ASSERT_TRUE (choose ({ "Crunch.kop" }));

    // The point must miss the last row but still lie inside the list, which the next assertion
    // makes sure of.
    const auto below = tab->getUnitList().getRowPosition (last, true).getBottom() + 40;
    ASSERT_LT (below, tab->getUnitList().getHeight());
    dropOnUnitList ("PresetFile", { 100, below });
    ASSERT_TRUE (waitForIdleModel());
    EXPECT_EQ (unitName (last), "CRUNCH");
}

TEST_F (PresetTabTest, ADropWithNoChosenFileSendsNothing)
{
    presetFolder.getChildFile ("Older").createDirectory();
    // A folder can be selected in the tree but does not count as a chosen file, so the drop has
    // nothing to send.
    ASSERT_TRUE (choose ({ "Older" }));
    const auto mark = frameMark();
    dropOnUnitList ("PresetFile", rowPoint (3));
    EXPECT_TRUE (unitModel().getExecutionContexts().empty());
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (presetFrames (mark), Frames {});
}

TEST_F (PresetTabTest, PresetsDroppedBetweenRowsFiveAndSixMoveThereAndTheSelectionIsCleared)
{
    tab->getUnitList().selectRow (0);
    tab->getUnitList().selectRow (3, false, false);
    const auto mark = frameMark();
    // The gap above row 6 is the destination. Slot 3 moves to 5 first, which leaves slot 0 where
    // it was; slot 0 then moves to 4, just before it. "PRESET 1" therefore ends in slot 4 and
    // "USER" in slot 5, in their old order. Moving slot 0 first would have shifted the other
    // source to slot 2.
    dropOnUnitList ("DravonPreset:0, 3", rowPoint (6, true));
    ASSERT_TRUE (waitForIdleModel());

    // The nearest source first, each ending just before the destination.
    const Frames moves { { 4, 104, 3, 5 }, { 4, 104, 0, 4 } };
    const auto frames = presetFrames (mark);
    // Only the first two frames are compared, since other preset commands may follow the moves.
    // The size check keeps the iterators within the vector.
    ASSERT_GE (frames.size(), 2u);
    EXPECT_EQ (Frames (frames.begin(), frames.begin() + 2), moves);
    EXPECT_EQ (listedName (4), "PRESET 1");
    EXPECT_EQ (listedName (5), "USER");
    EXPECT_EQ (tab->getUnitList().getNumSelectedRows(), 0);
}

TEST_F (PresetTabTest, ThePresetsOfADescriptionDroppedOnTheTrashAreReset)
{
    // The selection differs from the dropped description on purpose: slot 5 is reset without being
    // selected, so the description decides.
    tab->getUnitList().selectRow (2);
    const auto mark = frameMark();
    tab->getTrash().itemDropped (Details ("DravonPreset:2, 5", &tab->getUnitList(), {}));
    // Waits for the later of the two slots, after which slot 2 must have been reset as well.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return listedName (5) == "INIT"; }, 30000));
    const auto frames = presetFrames (mark);
    ASSERT_GE (frames.size(), 2u);
    EXPECT_EQ (Frames (frames.begin(), frames.begin() + 2), (Frames { { 4, 105, 2, 0 }, { 4, 105, 5, 0 } }));
    EXPECT_EQ (listedName (2), "INIT");
    EXPECT_EQ (listedName (1), "PRESET 2");
    // The selection is polled on its own because it may be cleared only after the names have
    // changed.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return tab->getUnitList().getNumSelectedRows() == 0; }, 5000));
}

TEST (PresetTabTokens, ReadLikeDecimalNumbers)
{
    // Leading spaces and a sign are accepted, reading stops at the first character that is no
    // digit ("9 1" gives 9), a token without leading digits gives 0, and a number too large for an
    // int ends at the maximum instead of wrapping.
    const std::pair<const char*, int> cases[] = { { "3", 3 }, { " 12", 12 }, { "  -4", -4 }, { "+7x", 7 }, { "9 1", 9 }, { "", 0 }, { "x3", 0 },
                                                  { "99999999999", std::numeric_limits<int>::max() } };
    for (const auto& [token, expected] : cases)
        EXPECT_EQ (vx::PresetManager::parseToken (token), expected) << "'" << token << "'";
}

//==============================================================================
TEST_F (PresetTabTest, SavedPresetsTakeTheirTrimmedNamesNumberedWhenTakenAndStayInTheFolder)
{
    for (const auto* name : { "Clean.kop", "Clean(2).kop", "Lead.kop" })
        presetFolder.getChildFile (name).replaceWithText ("<KOP/>");
    // Together with "Lead.kop" this takes each name up to number 99, the last one tried.
    for (int n = 2; n <= 99; ++n)
        presetFolder.getChildFile ("Lead(" + juce::String (n) + ").kop").replaceWithText ("<KOP/>");

    const std::vector<dravon::FullPresetDescription> read { unitPreset ("  Clean "), unitPreset ("Lead"), unitPreset (""),
                                                            unitPreset ("../Escape"), unitPreset ("AC/DC") };
    const auto written = vx::PresetManager::savePresets (read, presetFolder, session->getDravon()->getHardwareDescription());

    juce::StringArray names;
    for (const auto& file : written)
        names.add (file.getFileName());
    // Four files come from five presets. "Clean" and "Clean(2)" are taken, so the first becomes
    // number 3; "Lead" finds no free name and is left out; an empty name becomes an underscore. In
    // "../Escape" the leading dot and the slash are replaced and the second dot stays, so the name
    // can no longer point to the parent folder.
    EXPECT_EQ (names, juce::StringArray ("Clean(3).kop", "_.kop", "_._Escape.kop", "AC_DC.kop"));
    for (const auto& file : written)
    {
        EXPECT_EQ (file.getParentDirectory(), presetFolder);
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << file.getFileName();
        std::unique_ptr<juce::XmlElement> root;
        EXPECT_TRUE (dravonmodel::PresetFile::load (file, root).wasOk()) << file.getFileName();
    }
    EXPECT_FALSE (presetFolder.getChildFile ("Lead(100).kop").exists());
    EXPECT_EQ (presetFolder.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.kop").size(), 0);
}

TEST_F (PresetTabTest, ReadingIntoAFolderSavesTheSelectedPresetsAndHoldsTheUnitWhileTheBoxIsUp)
{
    renameUnitPreset (0, "  CLEAN ");
    renameUnitPreset (1, "LEAD");
    ASSERT_TRUE (presets().loadPresets (10000));
    // These files lie in the preset folder, not in the target, so the first read must not number
    // its names because of them.
    for (const auto* name : { "CLEAN.kop", "CLEAN(2).kop" })
        presetFolder.getChildFile (name).replaceWithText ("<KOP/>");
    const auto target = presetFolder.getChildFile ("Live");
    ASSERT_TRUE (target.createDirectory().wasOk());

    tab->getUnitList().selectRow (0);
    tab->getUnitList().selectRow (1, false, false);
    testsupport::ModalDriver driver;
    bool heldWhileShown = false;
    juce::StringArray savedWhileShown;
    // The answer is prepared before the read starts. Its callback runs while the box is up, the
    // only moment at which the suspension and the files already written can be observed together.
    driver.answer()
        .then ([&] (testsupport::ModalView&)
        {
            heldWhileShown = unitModel().isSuspended();
            savedWhileShown = folderContent (target);
        })
        .click (text (vx::PresetManager::savedMessageGroup, "Button"));
    tab->readPresetsInto (target);
    EXPECT_EQ (tab->getTargetPath(), target.getFullPathName());
    ASSERT_TRUE (driver.runUntilAnswered (30000));

    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, text (vx::PresetManager::savedMessageGroup, "Title"));
    EXPECT_EQ (driver.getRecords()[0].message, text (vx::PresetManager::savedMessageGroup, "Message"));
    EXPECT_TRUE (heldWhileShown);
    EXPECT_FALSE (unitModel().isSuspended());
    EXPECT_EQ (savedWhileShown, juce::StringArray ("CLEAN.kop", "LEAD.kop"));

    // The same read into the preset folder, where the name is taken twice.
    driver.answer().click (text (vx::PresetManager::savedMessageGroup, "Button"));
    // Selecting without further arguments drops the other row, so just slot 0 is read this time.
    tab->getUnitList().selectRow (0);
    tab->readPresetsInto (presetFolder);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    EXPECT_TRUE (presetFolder.getChildFile ("CLEAN(3).kop").existsAsFile());
}

TEST_F (PresetTabTest, AFolderThatIsGoneSendsTheFilesToTheUserPresetFolder)
{
    // Never created, so it stands for a target that vanished before the read.
    const auto gone = presetFolder.getChildFile ("Gone");
    testsupport::ModalDriver driver;
    driver.answer().click (text (vx::PresetManager::savedMessageGroup, "Button"));
    tab->getUnitList().selectRow (7);
    tab->readPresetsInto (gone);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    EXPECT_FALSE (gone.exists());
    EXPECT_TRUE (presetFolder.getChildFile ("PRESET 8.kop").existsAsFile());
}

TEST_F (PresetTabTest, AFailedReadShowsTheWarningAndWritesNothing)
{
    tab->getUnitList().selectRow (0);
    // The unit stops answering after the tab is set up, so the list is complete and only the read
    // of the full preset fails.
    plugged.unit->setSilent (true);
    testsupport::ModalDriver driver;
    driver.answer().click (text (vx::PresetManager::savedMessageGroup, "Button"));
    tab->readPresetsInto (presetFolder);
    ASSERT_TRUE (driver.runUntilAnswered (60000));
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].message, text (vx::PresetManager::savedMessageGroup, "ErrorRetrievingPreset"));
    EXPECT_EQ (folderContent (presetFolder), juce::StringArray());
    // The failed path has to release the model too, or later commands would stay held.
    EXPECT_FALSE (unitModel().isSuspended());
}

//==============================================================================
TEST_F (PresetTabTest, TheBrowserFollowsThePresetFolderUnlessTheUserTookItElsewhere)
{
    // Hides the fixture's member of the same name: here it is the process-wide settings object
    // that holds the folder path.
    auto& environment = common::RuntimeEnvironment::instance();
    const auto second = presetFolder.getSiblingFile ("Second");
    const auto third = presetFolder.getSiblingFile ("Third");
    const auto elsewhere = presetFolder.getSiblingFile ("Elsewhere");
    for (const auto& folder : { second, third, elsewhere })
        ASSERT_TRUE (folder.createDirectory().wasOk());

    // The browser is checked straight after the change, with no message loop between, so the tab
    // has to follow within the call.
    environment.setPresetsDirectoryPath (second.getFullPathName());
    EXPECT_EQ (tab->getBrowser().getRoot(), second);
    EXPECT_EQ (tab->getPresetFolder(), second);

    // The same folder written in other letters is no change.
    environment.setPresetsDirectoryPath (second.getFullPathName().toUpperCase());
    EXPECT_EQ (tab->getPresetFolder(), second);

    // From here on the browser's root differs from the preset folder. The next change must then
    // move only the folder the tab remembers and leave the browser where the user put it.
    tab->getBrowser().setRoot (elsewhere);
    environment.setPresetsDirectoryPath (third.getFullPathName());
    EXPECT_EQ (tab->getBrowser().getRoot(), elsewhere);
    EXPECT_EQ (tab->getPresetFolder(), third);
}

TEST_F (PresetTabTest, UnitPresetsDraggedOntoTheBrowserAreSavedInItsFolder)
{
    testsupport::InputInjector input (*tab);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return tab->isShowing(); }, 5000));
    testsupport::ModalDriver driver;
    driver.answer().click (text (vx::PresetManager::savedMessageGroup, "Button"));

    auto& list = tab->getUnitList();
    auto& browser = tab->getBrowser();
    const auto from = rowPoint (1).toFloat();
    // The target's centre is converted to the list's coordinates, because the component that took
    // the press also receives the drag and release events, wherever the pointer is.
    const auto to = list.getLocalPoint (&browser, browser.getLocalBounds().getCentre()).toFloat();
    input.mouseDown (list, from);
    // Moves in eighths of the way, the last step landing exactly on the target. The pauses let the
    // drag start and the component under the pointer be noticed, which a single jump might skip.
    for (int step = 1; step <= 8; ++step)
    {
        input.mouseDrag (list, from + (to - from) * ((float) step / 8.0f));
        testsupport::runMessageLoopFor (10);
    }
    testsupport::runMessageLoopUntil ([this] { return tab->isDragAndDropActive(); });
    EXPECT_TRUE (tab->isDragAndDropActive());
    input.mouseUp (list, to);

    ASSERT_TRUE (driver.runUntilAnswered (30000));
    EXPECT_EQ (tab->getTargetPath(), presetFolder.getFullPathName());
    // Row 1 was dragged, and slots count from 0, hence "PRESET 2".
    EXPECT_EQ (folderContent (presetFolder), juce::StringArray ("PRESET 2.kop"));
}

TEST_F (PresetTabTest, UnitPresetsDraggedOntoTheTrashAreReset)
{
    testsupport::InputInjector input (*tab);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return tab->isShowing(); }, 5000));

    auto& list = tab->getUnitList();
    auto& trash = tab->getTrash();
    const auto from = rowPoint (2).toFloat();
    const auto to = list.getLocalPoint (&trash, trash.getLocalBounds().getCentre()).toFloat();
    input.mouseDown (list, from);
    for (int step = 1; step <= 8; ++step)
    {
        input.mouseDrag (list, from + (to - from) * ((float) step / 8.0f));
        testsupport::runMessageLoopFor (10);
    }
    // The release has to wait until the trash shows that it has noticed the drag, otherwise the
    // drop could come too early.
    testsupport::runMessageLoopUntil ([&] { return trash.getState() == remote::TrashComponent::onState; });
    EXPECT_EQ (trash.getState(), remote::TrashComponent::onState) << "the trash lights up under an accepted drag";
    input.mouseUp (list, to);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return listedName (2) == "INIT"; }, 30000));
    EXPECT_EQ (listedName (1), "PRESET 2");
    // The highlight must be gone after the drop, not only after a drag that leaves again.
    EXPECT_TRUE (trash.getState().isEmpty());
}
} // namespace
