/*
 * Checks the preset popup menu: how it numbers the unit's presets, the folder choice and the files
 * in one run of ids, how it walks the preset folder, and where a chosen id goes. Menus are turned
 * into short text in which "name=id" is an item and "name[...]" a submenu, so a whole tree is
 * compared in one line. Shown menus go to a scripted presenter, and the message queue is drained
 * before the result is read.
 */
#include "MenuTestSupport.h"
#include "PresetViewFixtures.h"

#include <VxOrrinet/PresetPopupMenu.h>

#include <VxCommon/RuntimeEnvironmentEditor.h>

#include <gtest/gtest.h>

#include <unistd.h>

using presetviews::PresetViewFixture;
using orrinettest::describe;
using orrinettest::entriesOf;
using orrinettest::RecordingEditor;
using remote::PresetPopupMenu;

namespace
{
struct PopupMenuFixture : PresetViewFixture
{
    std::unique_ptr<PresetPopupMenu> makeMenu() const
    {
        return std::make_unique<PresetPopupMenu> (presetSet(), presetManager(), starSlot());
    }

    /** The preset folder's tree as a new menu describes it, ids from firstId on. */
    juce::String describeTree (int firstId)
    {
        menu = makeMenu();
        juce::PopupMenu computer;
        nextId = firstId;
        // nextId moves on with each file added and ends at the first free id.
        menu->addFilesToMenu (computer, presetFolder, nextId);
        return describe (entriesOf (computer));
    }

    std::unique_ptr<PresetPopupMenu> menu;
    int nextId = 0;

    std::vector<int> chosen;
};
} // namespace

/** Hidden entries are left out, as the user's file browser leaves them out: among them what a
    copy ended midway leaves beside its preset (".apple_temp1f2e3d4c.kop"). */
TEST (PresetPopupMenu, TheComputerTreeListsSubFoldersFirstThenPresetFilesInTheirPathsOrderIgnoringCaseAndNoHiddenOnes)
{
    PopupMenuFixture f;
    ASSERT_TRUE (f.isOpen());
    for (const auto* path : { "z.kop", "Banana.kop", "apple.kop", "notes.txt", ".hidden.kop", ".apple_temp1f2e3d4c.kop", "clean/b.kop",
                              "clean/a.kop", "clean/.b_temp7.kop", "Drive/x.KOP", "Drive/readme", ".Hidden Folder/h.kop" })
        f.writePreset (path);
    f.presetFolder.getChildFile ("Empty").createDirectory();

    // Folders take no ids, and an empty one is still listed. Case is ignored in the order, so
    // "clean" precedes "Drive", and in the extension, so "x.KOP" counts as a preset.
    EXPECT_EQ (f.describeTree (130), "clean[a=130 b=131] Drive[x=132] Empty[] apple=133 Banana=134 z=135");
    EXPECT_EQ (f.nextId, 136);
    EXPECT_EQ (f.menu->getPresetFiles().size(), 6u);
    EXPECT_EQ (f.menu->getPresetFiles().at (130), f.presetFolder.getChildFile ("clean/a.kop").getFullPathName());
    EXPECT_EQ (f.menu->getPresetFiles().at (135), f.presetFolder.getChildFile ("z.kop").getFullPathName());
}

TEST (PresetPopupMenu, LinksToFoldersAreNeverWalkedAndTheTreeStopsEightFoldersDown)
{
    PopupMenuFixture f;
    ASSERT_TRUE (f.isOpen());
    // A link to the folder itself and one to its parent would make the walk endless.
    ASSERT_EQ (symlink (f.presetFolder.getFullPathName().toRawUTF8(), f.presetFolder.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);
    // A relative link is resolved from the folder it lies in, so this one points to the parent of
    // the preset folder.
    ASSERT_EQ (symlink ("..", f.presetFolder.getChildFile ("up").getFullPathName().toRawUTF8()), 0);
    juce::String deep;
    for (int level = 1; level <= 10; ++level)
    {
        deep += "d" + juce::String (level) + "/";
        f.writePreset (deep + "p" + juce::String (level) + ".kop");
    }
    f.writePreset ("top.kop");

    // Folders d9 and d10 and their files are left out. Ids follow the walk, which finishes a
    // subfolder before the files beside it, so the deepest file listed, p8, has id 1 and top has
    // 9.
    EXPECT_EQ (f.describeTree (1),
               "d1[d2[d3[d4[d5[d6[d7[d8[p8=1] p7=2] p6=3] p5=4] p4=5] p3=6] p2=7] p1=8] top=9");
}

TEST (PresetPopupMenu, ShowingNumbersTheUnitItemsThenTheFolderChoiceThenTheFiles)
{
    PopupMenuFixture f;
    ASSERT_TRUE (f.isOpen());
    ASSERT_EQ (f.presetCount(), 128);
    RecordingEditor editor;
    f.writePreset ("Clean/a.kop");
    f.writePreset ("Clean/b.kop");
    f.writePreset ("z.kop");
    guitest::ScriptedMenuPresenter presenter;
    auto menu = f.makeMenu();

    struct Case
    {
        bool star;
        int selectDirectory;
    };
    // The unit has 128 items, so the folder choice is 129; an edited copy adds one and moves it to
    // 130. The same menu object is shown twice, so its ids have to be worked out again on each
    // show.
    for (const auto& c : { Case { false, 129 }, Case { true, 130 } })
    {
        SCOPED_TRACE (c.star ? "with an edited copy" : "without an edited copy");
        f.setState (0, 5, c.star);
        menu->show (nullptr);
        testsupport::drainMessageQueue();

        const auto root = entriesOf (presenter.getLastMenu());
        ASSERT_EQ (root.size(), 2u);
        EXPECT_EQ (root[0].text, "Unit");
        EXPECT_EQ (root[1].text, "Computer");
        EXPECT_EQ ((int) root[0].children.size(), c.selectDirectory - 1);
        EXPECT_EQ (root[0].children.back().id, c.selectDirectory - 1);
        EXPECT_EQ (menu->getSelectDirectoryId(), c.selectDirectory);

        const auto n = c.selectDirectory;
        // The files follow the folder choice: without a copy, a, b and z are 130, 131 and 132;
        // with one, they are 131, 132 and 133.
        EXPECT_EQ (describe (root[1].children), "Choose a folder...=" + juce::String (n) + " - Clean[a=" + juce::String (n + 1)
                                                    + " b=" + juce::String (n + 2) + "] z=" + juce::String (n + 3));
    }
}

TEST (PresetPopupMenu, TheFolderChoiceGoesToTheEditorAndEveryOtherChoiceToTheCallback)
{
    PopupMenuFixture f;
    ASSERT_TRUE (f.isOpen());
    f.writePreset ("z.kop");
    guitest::ScriptedMenuPresenter presenter;

    {
        SCOPED_TRACE ("without an editor, the id stays reserved and no item offers it");
        auto menu = f.makeMenu();
        menu->dravonPresetCallback_ = [&f] (int id) { f.chosen.push_back (id); };
        menu->show (nullptr);
        testsupport::drainMessageQueue();
        // The unit's presets end at id 128 and 129 stays unused, so the first file is 130 with or
        // without an editor.
        EXPECT_EQ (describe (entriesOf (menu->getComputerMenu())), "z=130");
    }

    RecordingEditor editor;
    auto menu = f.makeMenu();
    menu->dravonPresetCallback_ = [&f] (int id) { f.chosen.push_back (id); };
    // Here 129 is the folder choice, 0 a dismissal, 3 a preset on the unit and 130 the file z.kop.
    for (const int answer : { 129, 0, 3, 130 })
    {
        presenter.answerWith (answer);
        menu->show (nullptr);
        testsupport::drainMessageQueue();
    }
    EXPECT_EQ (editor.presetCalls, 1);
    EXPECT_EQ (editor.impulseCalls, 0);
    EXPECT_EQ (f.chosen, (std::vector<int> { 3, 130 })) << "a dismissal chooses nothing";
}
