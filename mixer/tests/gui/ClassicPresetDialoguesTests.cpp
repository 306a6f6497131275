/*
 * Drives the save and load preset dialogues of the classic console window against a simulated
 * interface, as a user would, and checks files, window title and mixer state afterwards. Each test
 * first scripts a `ModalDriver`, one answer per modal in the order they come to the top, then
 * opens a dialogue through `content()` and runs the driver until the script is used up. Closures
 * in a script write into locals of the test, so these must outlive the run. Nearly every test ends
 * by waiting until no dialogue is left, since a leftover one would meet the next script.
 */
#include "../PipeWatch.h"
#include "ClassicFixture.h"
#include "PresetPagesFixture.h"

#include <mixer/SaveRestore.h>
#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/LoadPresetDialogueComponent.h>
#include <mixer/windows/ManagePresetsDialogueWindow.h>
#include <mixer/windows/SavePresetDialogue.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <typeinfo>

using namespace mixertest;
using testsupport::ModalDriver;
using testsupport::ModalView;

namespace
{
// Adds an open classic-style console window and a data folder to the simulated interface. The
// helpers prepare presets on disk, read them back and supply steps for the scripts.
class ClassicPresetDialoguesTest : public ClassicSimTest
{
protected:
    void SetUp() override
    {
        // The base makes the interface the window is built on, so it has to run first.
        ClassicSimTest::SetUp();
        window = std::make_unique<ConsoleWindow> (interface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
        window->makeVisible();
    }

    void TearDown() override
    {
        // The window was given bare pointers to the interface and the factory, so it goes before
        // the base destroys the interface. One test has already reset it by now, which leaves
        // nothing to do here.
        window.reset();
        ClassicSimTest::TearDown();
    }

    // Needs a live window with classic content: the cast result is dereferenced unchecked, so a
    // call after `window.reset()` is undefined behaviour.
    ClassicWindowContent& content() { return *dynamic_cast<ClassicWindowContent*> (window->getContent()); }

    // Every name gets the mixer state of the moment, so presets stored by one call differ in name
    // only. A failed ASSERT leaves just this helper; the calling test goes on with the presets
    // stored so far.
    void storePresets (std::initializer_list<juce::String> names)
    {
        SaveRestore saveRestore (interface.get(), nullptr, definition);
        for (auto& name : names)
            ASSERT_TRUE (saveRestore.savePreset (name));
    }

    /** Clicks into the name editor as a user does before typing: the editor lets go of its
        placeholder (through a posted message) before the first key. */
    static void focusName (ModalView& v)
    {
        auto* editor = v.findTextEditor ("Name Editor");
        // A throw leaves the calling step as well, which an ASSERT inside a helper would not do.
        if (editor == nullptr)
            throw std::runtime_error ("no name editor");
        editor->grabKeyboardFocus();
        testsupport::drainMessageQueue();
    }

    // Reads the preset folder afresh on each call and keeps the order of the listing, so comparing
    // with a `StringArray` checks order as well as content.
    juce::StringArray storedNames() const
    {
        juce::Array<juce::String> names;
        SaveRestore::listPresets (definition, names);
        return juce::StringArray (names);
    }

    // The stem is the name on disk, which is lower case here: the preset "Tracking" is read with
    // "tracking". A missing file gives an empty text, so a test that compares texts should first
    // make sure that the earlier one is not empty.
    juce::String presetFileText (const juce::String& stem) const
    {
        return juce::File (SaveRestore::getPresetPath (definition)).getChildFile (stem + ".xml").loadFileAsString();
    }

    /** Clicks the button as a posted click: one whose click opens a modal of its own (the save
        button's warnings) must not run that modal inside the driver's answer. */
    static ModalDriver::Action clickLater (const juce::String& name)
    {
        // The name is captured by value because the step runs long after `clickLater` has
        // returned.
        return [name] (ModalView& v) {
            auto* button = v.findButton (name);
            if (button == nullptr)
                throw std::runtime_error ("no button " + name.toStdString());
            // `triggerClick` only posts the click. The step returns first, and the modal opened by
            // the click can then be met by the next answer of the script.
            button->triggerClick();
        };
    }

    // The reference holds only while the dialogue is open, so each step fetches the list again.
    static juce::ListBox& listOf (ModalView& v)
    {
        auto* list = dynamic_cast<juce::ListBox*> (v.findClickable ("Preset List Component"));
        if (list == nullptr)
            throw std::runtime_error ("no preset list");
        return *list;
    }

    // Constructed with the fixture, it is there before `SetUp` opens the window and goes only
    // after `TearDown`.
    ScopedDataFolder data;
    std::unique_ptr<ConsoleWindow> window;
};

} // namespace

//==============================================================================
TEST_F (ClassicPresetDialoguesTest, SaveRefusesThePlaceholderAndAnEmptyNameAndKeepsTheDialogue)
{
    // One entry per refused save: the first for the untouched placeholder, the second for the
    // emptied editor.
    juce::StringArray texts[2];
    juce::String editorText;
    bool stillOpen = false;
    ModalDriver driver;
    // The script has five answers for three modals' worth of turns: dialogue, warning, dialogue
    // again, warning, dialogue again. A warning that closed the dialogue with it would leave the
    // later answers without their editor.
    driver.answer()
        .then ([&] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), juce::String()) << "an empty title";
            auto* editor = v.findTextEditor ("Name Editor");
            ASSERT_NE (editor, nullptr);
            // The placeholder is real text in the editor, so saving without typing hands over
            // "Name" and not an empty string.
            EXPECT_EQ (editor->getText(), "Name");
            EXPECT_NE (v.findButton ("Save"), nullptr);
        })
        .then (clickLater ("Save"));
    driver.answer().then ([&] (ModalView& v) { texts[0] = v.getTexts(); }).click ("Ok Button");
    // Emptied and saved with Return, the editor keeping the focus.
    driver.answer()
        .then ([&] (ModalView& v) { editorText = v.findTextEditor ("Name Editor")->getText(); })
        .then (focusName)
        .then ([] (ModalView& v) { EXPECT_EQ (v.findTextEditor ("Name Editor")->getText(), ""); })
        .pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    driver.answer().then ([&] (ModalView& v) { texts[1] = v.getTexts(); }).click ("Ok Button");
    // Finding the name editor proves that the modal on top is the save dialogue and not another
    // warning.
    driver.answer().then ([&] (ModalView& v) { stillOpen = v.findTextEditor ("Name Editor") != nullptr; }).close();

    content().showSavePresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());
    for (auto& shown : texts)
    {
        EXPECT_TRUE (shown.contains ("WARNING // INVALID NAME")) << shown.joinIntoString ("|");
        EXPECT_TRUE (shown.contains ("PLEASE SPECIFY A PRESET NAME")) << shown.joinIntoString ("|");
    }
    // Read before `focusName` empties the editor, so this is the text the first refusal left
    // behind.
    EXPECT_EQ (editorText, "Name") << "the text stays as it was";
    EXPECT_TRUE (stillOpen);
    EXPECT_TRUE (storedNames().isEmpty());
    // With no preset to name, the title is the product's name alone.
    EXPECT_EQ (window->getName(), "Lyrel");
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, ReturnSavesLikeTheSaveButtonAndEscapeClosesWithoutSaving)
{
    {
        // The block ends this driver before the next one is made, so two scripts never compete for
        // a modal.
        ModalDriver driver;
        driver.answer().then (focusName).typeInto ("Name Editor", "Mix A").pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        content().showSavePresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (storedNames(), juce::StringArray ("Mix A"));
    // A save puts the preset's name before the product's: "Mix A" gives "Mix A - Lyrel".
    EXPECT_EQ (window->getName(), "Mix A - Lyrel");
    EXPECT_TRUE (waitUntilNoDialogs());

    {
        ModalDriver driver;
        driver.answer().then (focusName).typeInto ("Name Editor", "Nope").pressEscape();
        content().showSavePresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    // The list still has one entry, so the typed "Nope" was dropped on Escape.
    EXPECT_EQ (storedNames(), juce::StringArray ("Mix A"));
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, ASaveWhoseFileCannotBeWrittenSaysWhereAndWhyAndKeepsTheDialogue)
{
    // A file where the preset folder should be: no user, root included, can write there.
    const juce::File folder (SaveRestore::getPresetPath (definition));
    // The blocking file needs an existing parent folder, and the preset folder itself must not
    // exist as a directory yet. For that reason no preset is stored beforehand.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    juce::String title, message;
    bool stillOpen = false;
    ModalDriver driver;
    // The failed save opens a message of its own, so the click is posted and the message takes the
    // second answer.
    driver.answer().then (focusName).typeInto ("Name Editor", "Mix A").then (clickLater ("Save"));
    driver.answer()
        .then ([&] (ModalView& v) {
            title = v.getTitle();
            message = v.getTexts().joinIntoString ("|");
        })
        .click ("Ok Button");
    driver.answer().then ([&] (ModalView& v) { stillOpen = v.findTextEditor ("Name Editor") != nullptr; }).close();
    content().showSavePresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_EQ (title, "PRESET NOT SAVED");
    EXPECT_TRUE (message.contains ("LYREL COULD NOT WRITE THE PRESET'S FILE:")) << message;
    // The message must give both the full path and the reason, so that a user can find what blocks
    // the folder.
    EXPECT_TRUE (message.contains (folder.getFullPathName() + ": a file of this name is in the way")) << message;
    EXPECT_TRUE (stillOpen) << "the save dialogue stays for another try";
    EXPECT_EQ (window->getName(), "Lyrel") << "no preset is named that is not there";
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, SavingUnderAStoredNameAsksAndOnlyOkReplacesIt)
{
    storePresets ({ "Tracking" });
    // Kept to tell later whether the file was rewritten. The check for a non-empty text rules out
    // a wrong file name, which would make the comparison meaningless.
    const auto before = presetFileText ("tracking");
    ASSERT_TRUE (before.isNotEmpty());
    // Changes the state after the first save. Without it, a replaced preset could hold the same
    // text as before and the test could not see the replacement.
    interface->getMixerModel()->getInputChannel (0)->setName ("Vocal Mic");

    juce::StringArray asked;
    bool stillOpen = false;
    ModalDriver driver;
    // The same name is saved twice from one dialogue: the first question is cancelled, the second
    // confirmed. The name typed here is still in the editor for the second try, which types
    // nothing.
    driver.answer().then (focusName).typeInto ("Name Editor", "Tracking").then (clickLater ("Save"));
    driver.answer().then ([&] (ModalView& v) { asked = v.getTexts(); }).click ("Cancel Button");
    driver.answer().then ([&] (ModalView& v) {
        stillOpen = v.findTextEditor ("Name Editor") != nullptr;
        // Back on top for a moment once OK has replaced the preset, then it closes.
        driver.ignore (v.getComponent());
    }).then (clickLater ("Save"));
    driver.answer().click ("Ok Button");
    content().showSavePresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_TRUE (asked.contains ("WARNING // PRESET FILE ALREADY EXISTS")) << asked.joinIntoString ("|");
    EXPECT_TRUE (asked.contains ("PRESET ALREADY EXISTS.\nDO YOU WANT TO REPLACE?")) << asked.joinIntoString ("|");
    EXPECT_TRUE (stillOpen) << "Cancel keeps the save dialogue";
    // Replacing must not add a second entry beside the first.
    EXPECT_EQ (storedNames(), juce::StringArray ("Tracking"));
    const auto after = presetFileText ("tracking");
    EXPECT_NE (after, before) << "OK rewrote the stored preset";
    // The new channel name can only have come from the confirmed save, as the preset was first
    // stored before the renaming.
    EXPECT_TRUE (after.contains ("Vocal Mic"));
    EXPECT_TRUE (waitUntilNoDialogs());
}

// Builds the components without a window or a driver and pins their geometry in pixels, so any
// change of layout has to be made here too.
TEST_F (ClassicPresetDialoguesTest, TheSaveDialogueLaysOutItsParts)
{
    SavePresetDialogueComponent c;
    EXPECT_EQ (c.getName(), "Save Preset Dialogue Component");
    // The parts lie symmetrically in the 400 pixels of width. The editor runs from 56 to 56 + 288
    // = 344, leaving 56 on the right; Cancel starts at 43 and Save ends at 237 + 120 = 357,
    // leaving 43.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (c.getBrowseButton().getBounds(), juce::Rectangle<int> (180, 62, 40, 45));
    EXPECT_EQ (c.getNameEditor().getBounds(), juce::Rectangle<int> (56, 153, 288, 24));
    EXPECT_EQ (c.getCancelButton().getBounds(), juce::Rectangle<int> (43, 216, 120, 60));
    EXPECT_EQ (c.getSaveButton().getBounds(), juce::Rectangle<int> (237, 216, 120, 60));
    EXPECT_FALSE (c.getNameEditor().isMultiLine());
    EXPECT_EQ (c.getNameEditor().getTextValue().toString(), "Name");

    // The background carries the dialogue's heading: light pixels on the dark panel.
    const testsupport::Snapshot s (c);
    // Looks at x 100 to 300 and y 18 to 46, where more than 40 bright pixels count as a heading.
    // The text itself is not read.
    EXPECT_GT (s.countPixelsWhere ({ 100, 18, 200, 28 }, [] (juce::Colour p) { return p.getBrightness() > 0.8f; }), 40);
    // The patch ends at x = 30, left of the Cancel button at 43, so only background is averaged.
    EXPECT_LT (s.averageColour ({ 20, 250, 10, 10 }).getBrightness(), 0.4f);

    LoadPresetDialogueComponent l (definition);
    EXPECT_EQ (l.getName(), "Load Preset Dialogue Component");
    // Same width as the save dialogue but twice the height. The buttons keep their distance from
    // the bottom edge: 600 - 576 = 24 here, 300 - 276 = 24 there.
    EXPECT_EQ (l.getBounds(), juce::Rectangle<int> (0, 0, 400, 600));
    EXPECT_EQ (l.getPresetList().getBounds(), juce::Rectangle<int> (50, 152, 300, 328));
    EXPECT_EQ (l.getDeleteButton().getBounds(), juce::Rectangle<int> (180, 528, 40, 40));
    EXPECT_EQ (l.getOkButton().getBounds(), juce::Rectangle<int> (237, 516, 120, 60));
    EXPECT_EQ (l.getCancelButton().getBounds(), juce::Rectangle<int> (43, 516, 120, 60));
}

//==============================================================================
TEST_F (ClassicPresetDialoguesTest, ADoubleClickLoadsThatPresetAndCloses)
{
    storePresets ({ "Alpha", "Beta", "Gamma" });
    juce::StringArray rows;
    ModalDriver driver;
    // One answer is enough: the double click itself has to close the dialogue, with no OK after
    // it.
    driver.answer().then ([&] (ModalView& v) {
        auto& list = listOf (v);
        // Reads what the rows display, not what the folder holds. A row scrolled out of view has
        // no component and would be skipped, but three rows fit.
        for (int r = 0; r < list.getModel()->getNumRows(); ++r)
            if (auto* label = dynamic_cast<juce::Label*> (list.getComponentForRowNumber (r)))
                rows.add (label->getText());
        testsupport::InputInjector input;
        input.doubleClick (*v.findClickable ("Beta"), { 20.0f, 8.0f });
    });
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (rows, juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    EXPECT_EQ (window->getName(), "Beta - Lyrel");
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, OkLoadsOnlyWithExactlyOneSelectedRow)
{
    storePresets ({ "Alpha", "Beta", "Gamma" });
    {
        ModalDriver driver;
        // The shift click extends the selection from Alpha to Gamma and so takes in Beta: three
        // rows, which OK must not load from.
        driver.answer().click ("Alpha").click ("Gamma", juce::ModifierKeys::shiftModifier).then ([] (ModalView& v) {
            EXPECT_EQ (listOf (v).getNumSelectedRows(), 3);
        }).click ("Ok Button");
        content().showLoadPresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    // The title is the witness for a load: it would name a preset if one of the three had been
    // taken.
    EXPECT_EQ (window->getName(), "Lyrel") << "closed without loading";
    EXPECT_TRUE (waitUntilNoDialogs());

    {
        // The counterpart with a single row, showing that OK does load when the choice is clear.
        ModalDriver driver;
        driver.answer().click ("Gamma").click ("Ok Button");
        content().showLoadPresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (window->getName(), "Gamma - Lyrel");
    EXPECT_TRUE (waitUntilNoDialogs());
}

// The folder changes behind an open dialogue. What counts is the name the row shows, not its
// position in a newly read folder.
TEST_F (ClassicPresetDialoguesTest, OkLoadsThePresetTheRowShowsWhileFilesComeAndGo)
{
    const juce::File folder (SaveRestore::getPresetPath (definition));
    struct Case
    {
        const char* what;
        std::function<void()> change; // made while the dialogue shows "Beta" on its second row
        bool beforeClick; // made before "Beta" is clicked, else after
        bool gone; // "Beta" itself went: nothing is loaded, and the dialogue says so
    };
    // Beta is on row 1 of Alpha, Beta, Gamma. Looking up position 1 in a newly read folder would
    // go wrong each time: with Aardvark added it is Alpha, with Alpha or Beta removed it is Gamma.
    const Case cases[] = {
        { "a preset comes before it", [&] { storePresets ({ "Aardvark" }); }, false, false },
        { "a preset comes before it, then it is clicked", [&] { storePresets ({ "Aardvark" }); }, true, false },
        { "a preset before it goes", [&] { folder.getChildFile ("alpha.xml").deleteFile(); }, false, false },
        { "its own file goes", [&] { folder.getChildFile ("beta.xml").deleteFile(); }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case added or removed, so each case starts from exactly three
        // presets.
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "Alpha", "Beta", "Gamma" });
        // Takes away the title left by the case before. Otherwise a stale "Beta - Lyrel" would
        // pass for a load that never happened.
        window->showPresetName ({});

        juce::String title, texts;
        juce::StringArray rowsAfter;
        ModalDriver driver;
        const auto change = [&] (ModalView&) { c.change(); };
        // The two orders differ in whether the row was already selected when the folder changed.
        // OK is posted in both, because it may open a message.
        if (c.beforeClick)
            driver.answer().then (change).click ("Beta").then (clickLater ("Ok Button"));
        else
            driver.answer().click ("Beta").then (change).then (clickLater ("Ok Button"));
        // Only the missing file needs more answers: one for the message and one for the load
        // dialogue, which is then on top again.
        if (c.gone)
        {
            driver.answer()
                .then ([&] (ModalView& v) {
                    title = v.getTitle();
                    texts = v.getTexts().joinIntoString ("|");
                })
                .click ("Ok Button");
            // Cancel ends the dialogue here, since a refused load leaves it open.
            driver.answer()
                .then ([&] (ModalView& v) {
                    auto& list = listOf (v);
                    for (int r = 0; r < list.getModel()->getNumRows(); ++r)
                        if (auto* label = dynamic_cast<juce::Label*> (list.getComponentForRowNumber (r)))
                            rowsAfter.add (label->getText());
                })
                .click ("Cancel Button");
        }
        content().showLoadPresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());

        if (c.gone)
        {
            EXPECT_EQ (title, "PRESET NOT LOADED");
            EXPECT_TRUE (texts.contains ("THE FILE OF THIS PRESET IS NO LONGER IN THE PRESET FOLDER:\n\nBeta")) << texts;
            EXPECT_EQ (rowsAfter.joinIntoString (", "), "Alpha, Gamma") << "the dialogue stays, its rows read again";
            // Neither neighbour of the missing row was loaded in its place.
            EXPECT_EQ (window->getName(), "Lyrel") << "nothing else is loaded";
        }
        else
        {
            EXPECT_EQ (window->getName(), "Beta - Lyrel");
        }
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

TEST_F (ClassicPresetDialoguesTest, DeleteRemovesThePresetTheRowShowsWhileFilesCome)
{
    // With Aardvark added while Beta is selected, position 1 on disk becomes Alpha. A deletion by
    // position would remove the wrong preset.
    storePresets ({ "Alpha", "Beta", "Gamma" });
    ModalDriver driver;
    driver.answer()
        .click ("Beta")
        .then ([&] (ModalView&) { storePresets ({ "Aardvark" }); })
        .click ("Delete Button")
        .click ("Cancel Button");
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());
    // Alpha survives and Beta is gone, so the deletion followed the name.
    EXPECT_EQ (storedNames().joinIntoString (", "), "Aardvark, Alpha, Gamma");
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, DeleteRemovesEverySelectedPresetAlsoOutOfView)
{
    juce::StringArray names;
    // Padding to two digits makes the sorted order follow the numbers, "Preset 02" before "Preset
    // 10", so row 12 is "Preset 12".
    for (int i = 0; i < 24; ++i)
        names.add ("Preset " + juce::String (i).paddedLeft ('0', 2));
    SaveRestore saveRestore (interface.get(), nullptr, definition);
    for (auto& n : names)
        ASSERT_TRUE (saveRestore.savePreset (n));

    bool lastRowOutOfView = false;
    int rowsLeft = -1;
    ModalDriver driver;
    driver.answer().then ([&] (ModalView& v) {
        auto& list = listOf (v);
        // The second argument keeps the list from scrolling to the row. The third clears the
        // selection first and is true only here, so the next two calls add to it.
        list.selectRow (1, true, true);
        list.selectRow (12, true, false);
        list.selectRow (23, true, false);
        // Without a component, the row's name cannot be taken from a label on screen; deletion has
        // to work from the list's data.
        lastRowOutOfView = list.getComponentForRowNumber (23) == nullptr;
    }).click ("Delete Button").then ([&] (ModalView& v) {
        // 24 presets less the 3 deleted leave 21 rows, and the selection must not pass on to rows
        // that moved up.
        rowsLeft = listOf (v).getModel()->getNumRows();
        EXPECT_EQ (listOf (v).getNumSelectedRows(), 0);
    }).click ("Cancel Button");
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());

    // Guards the premise: if row 23 were in view, the test would not cover what its name says.
    EXPECT_TRUE (lastRowOutOfView);
    auto expected = names;
    for (auto* gone : { "Preset 01", "Preset 12", "Preset 23" })
        expected.removeString (gone);
    EXPECT_EQ (storedNames(), expected);
    EXPECT_EQ (rowsLeft, 21);
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, RenamingToAStoredNamePutsTheOldNameBackAndANewNameIsKept)
{
    storePresets ({ "Alpha", "Beta" });
    window->showPresetName ("Beta"); // the preset the window names, as after its load
    juce::String shownAfterRefusal;
    // Starts as true so that a step that never ran fails the check below.
    bool refusedRowSelected = true;
    // Moves the injected clock on by a second, so that two clicks on a row count as single ones. A
    // double click would load the preset and close the dialogue.
    const auto advance = [] (ModalView&) { testsupport::InputInjector::advanceClock (1000); };
    // The row's name editor is a modal of its own while it is open.
    const auto rename = [] (const juce::String& newName) {
        // Gives a step that expects the row's label itself as the modal, which it is while its
        // editor is open. The text is only set here; the Return key that follows in the script
        // commits it.
        return [newName] (ModalView& v) {
            auto* label = dynamic_cast<juce::Label*> (&v.getComponent());
            ASSERT_NE (label, nullptr) << "a click on the selected row opens its name";
            ASSERT_TRUE (label->isBeingEdited());
            label->getCurrentTextEditor()->setText (newName, false);
        };
    };
    // The row settles only after the modal has ended, so this keeps the message loop running until
    // the label is closed and shows the text. The component is fetched anew on each pass, as the
    // list may replace it. Running out of time is not reported here; the checks at the end notice
    // it.
    const auto waitForRow = [] (ModalView& v, int row, const juce::String& text) {
        auto& list = listOf (v);
        testsupport::runMessageLoopUntil ([&list, row, text] {
            auto* label = dynamic_cast<juce::Label*> (list.getComponentForRowNumber (row));
            return label != nullptr && ! label->isBeingEdited() && label->getText() == text;
        });
    };

    ModalDriver driver;
    // The first click selects the row, and the second, on the selected row, opens its name.
    driver.answer().click ("Alpha").then (advance).click ("Alpha");
    driver.answer().then (rename ("Beta")).pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    driver.answer()
        .then ([&] (ModalView& v) {
            waitForRow (v, 0, "Alpha");
            shownAfterRefusal = dynamic_cast<juce::Label*> (listOf (v).getComponentForRowNumber (0))->getText();
            refusedRowSelected = listOf (v).isRowSelected (0);
        })
        .then (advance)
        .click ("Beta")
        .then (advance)
        .click ("Beta");
    driver.answer().then (rename ("Chorus")).pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // Chorus sorts after Alpha, as Beta did, so it is still on row 1.
    driver.answer().then ([&] (ModalView& v) { waitForRow (v, 1, "Chorus"); }).close();
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_EQ (shownAfterRefusal, "Alpha");
    // The refused rename also drops the selection.
    EXPECT_FALSE (refusedRowSelected);
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Alpha", "Chorus" }));
    // Renaming has to change the name stored inside the file, not only the file's name.
    EXPECT_EQ (presetFileText ("chorus").contains ("name=\"Chorus\""), true) << "named as a save names it";
    EXPECT_EQ (window->getName(), "Chorus - Lyrel") << "the title follows the preset it names";
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, DeletingThePresetTheWindowNamesClearsTheTitleAndAnotherLeavesIt)
{
    storePresets ({ "Alpha", "Beta" });
    window->showPresetName ("Beta"); // the preset the window names, as after its load
    juce::String titleAfterAlpha;
    ModalDriver driver;
    // Alpha goes first, while the title names Beta, and the title is read inside the dialogue
    // before Beta goes too. By then Beta stands in Alpha's former row, so the clock is moved on to
    // keep the clicks apart.
    driver.answer()
        .click ("Alpha")
        .click ("Delete Button")
        .then ([&] (ModalView&) { titleAfterAlpha = window->getName(); })
        .then ([] (ModalView&) { testsupport::InputInjector::advanceClock (1000); })
        .click ("Beta")
        .click ("Delete Button")
        .click ("Cancel Button");
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_TRUE (storedNames().isEmpty());
    EXPECT_EQ (titleAfterAlpha, "Beta - Lyrel") << "another preset's deletion leaves the title";
    EXPECT_EQ (window->getName(), "Lyrel") << "the title names no preset that is gone";
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, TabStaysWithinEachDialogueAndEscapeStillClosesIt)
{
    storePresets ({ "Alpha" });
    // Puts four switches of every input channel into one string, so a single comparison shows
    // whether a key got through to the strips behind the dialogue.
    const auto switches = [this] {
        juce::String s;
        auto* mixer = interface->getMixerModel();
        for (int i = 0; i < mixer->getNumInputChannels(); ++i)
        {
            auto* c = mixer->getInputChannel (i);
            s << (int) c->getCut() << (int) c->getSolo() << (int) c->getPolarity() << (int) c->getGainBoost() << " ";
        }
        return s;
    };
    const auto before = switches();

    for (const bool save : { true, false })
    {
        // Each count of tabs gets a new dialogue, so that Escape is tried from every place the
        // focus reaches within eight steps and not just from the last.
        for (int tabs = 1; tabs <= 8; ++tabs)
        {
            SCOPED_TRACE ((save ? "save dialogue, " : "load dialogue, ") + juce::String (tabs) + " tabs");
            juce::String leftFor;
            ModalDriver driver;
            driver.answer()
                .then ([&] (ModalView& v) {
                    testsupport::InputInjector keys;
                    // Stops at the first stray focus, so the message names the tab that caused it.
                    for (int i = 1; i <= tabs && leftFor.isEmpty(); ++i)
                    {
                        keys.keyPress (juce::KeyPress (juce::KeyPress::tabKey));
                        auto* focused = juce::Component::getCurrentlyFocusedComponent();
                        auto& dialogue = v.getComponent();
                        // No focus at all counts as having left, too: `isParentOf` is false for
                        // null, and the text then says "nothing".
                        if (focused != &dialogue && ! dialogue.isParentOf (focused))
                            leftFor << "after " << i << " tabs: "
                                    << (focused != nullptr ? typeid (*focused).name() + juce::String (" ") + focused->getName()
                                                           : juce::String ("nothing"));
                    }
                })
                .pressEscape();
            if (save)
                content().showSavePresetUI();
            else
                content().showLoadPresetUI();
            EXPECT_TRUE (driver.runUntilAnswered());
            EXPECT_TRUE (leftFor.isEmpty()) << "the keyboard left the dialogue " << leftFor;
            EXPECT_TRUE (waitUntilNoDialogs()) << "Escape closed it";
            EXPECT_EQ (switches(), before);
        }
    }
    // Neither the keys nor the closing saved or deleted a preset.
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Alpha" }));
}

TEST_F (ClassicPresetDialoguesTest, AnEmptyFolderShowsAnEmptyListAndOkJustCloses)
{
    int rows = -1;
    ModalDriver driver;
    // OK without a selection closes silently. The script has no second answer, so a message here
    // would stay open and fail the last check.
    driver.answer().then ([&] (ModalView& v) { rows = listOf (v).getModel()->getNumRows(); }).click ("Ok Button");
    content().showLoadPresetUI();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (rows, 0);
    EXPECT_EQ (window->getName(), "Lyrel");
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, BrowseLoadsAndSavesAnyFile)
{
    // Lies outside the preset folder, so the file must not turn up among the stored presets.
    const auto file = data.temp.getFolder().getChildFile ("elsewhere").getChildFile ("desk.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    interface->getMixerModel()->getInputChannel (0)->setName ("Desk Mic");
    {
        ModalDriver driver;
        // The file chooser is a modal of its own and takes the second answer.
        driver.answer().click ("Browse Button");
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "Save Settings"); }).pickFile (file);
        content().showSavePresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("Desk Mic"));
    EXPECT_TRUE (storedNames().isEmpty()) << "a file, not a stored preset";
    EXPECT_TRUE (waitUntilNoDialogs());

    // Overwrites the name that was saved, so that only reading the file back can restore "Desk
    // Mic".
    interface->getMixerModel()->getInputChannel (0)->setName ("Other");
    {
        ModalDriver driver;
        driver.answer().click ("Browse Button");
        driver.answer().then ([] (ModalView& v) { EXPECT_EQ (v.getTitle(), "Load Settings"); }).pickFile (file);
        content().showLoadPresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (interface->getMixerModel()->getInputChannel (0)->getCustomName(), "Desk Mic");
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, BrowsingToAPipeLoadsNothingAndSaysWhy)
{
    // Whoever opens a pipe to read waits for a writer: the watch ends such a wait, so that a
    // dialogue that would hang for good fails instead.
    mixertest::PipeWatch pipes;
    // The pipe carries an ordinary preset file name, so the name gives no hint that it is not a
    // file.
    const auto pipe = data.temp.getFolder().getChildFile ("elsewhere").getChildFile ("desk.xml");
    ASSERT_TRUE (pipes.make (pipe));
    // From here on the log holds only what the load sends, and the check below expects no set
    // request in it.
    lyrel->clearRequestLog();
    juce::String title, texts;
    {
        ModalDriver driver;
        driver.answer().click ("Browse Button");
        driver.answer().pickFile (pipe);
        driver.answer()
            .then ([&] (ModalView& v) {
                title = v.getTitle();
                texts = v.getTexts().joinIntoString ("|");
            })
            .click ("Ok Button");
        content().showLoadPresetUI();
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (title, "PRESET NOT LOADED");
    EXPECT_TRUE (texts.contains ("LYREL COULD NOT READ THE FILE:")) << texts;
    EXPECT_TRUE (texts.contains (pipe.getFullPathName() + ": a named pipe, not a file")) << texts;
    EXPECT_TRUE (setRequests().empty());
    EXPECT_TRUE (waitUntilNoDialogs()) << "the dialogue closes as after any load";
    EXPECT_FALSE (pipes.someoneWaited()) << "the dialogue opened the pipe and waited on it";
}

TEST_F (ClassicPresetDialoguesTest, OnlyTheSaveDialoguesFrameIsResizable)
{
    // Whether the dialog frame that `show` opens is resizable.
    const auto resizable = [] (const std::function<void()>& show) {
        bool result = false;
        ModalDriver driver;
        driver.answer()
            .then ([&result] (ModalView& v) {
                auto* dialog = dynamic_cast<juce::DialogWindow*> (&v.getComponent());
                // The ASSERT leaves only this step and `result` stays false, but the failure is
                // recorded for the test all the same.
                ASSERT_NE (dialog, nullptr);
                result = dialog->isResizable();
            })
            .close();
        show();
        EXPECT_TRUE (driver.runUntilAnswered());
        return result;
    };
    EXPECT_TRUE (resizable ([this] { content().showSavePresetUI(); }));
    EXPECT_FALSE (resizable ([this] { content().showLoadPresetUI(); }));
    EXPECT_TRUE (waitUntilNoDialogs());
}

TEST_F (ClassicPresetDialoguesTest, AWindowGoneUnderADialogueTakesItAlongAndNothingActsOnIt)
{
    // The window goes inside the dialogue's message loop, as an unplugged interface, a later
    // start with "-hide" or the interface's own monitor-mode button take it down.
    storePresets ({ "Tracking" });
    const auto before = presetFileText ("tracking");
    const auto file = data.temp.getFolder().getChildFile ("desk.xml");
    // The order matters: the file and "Tracking" are written before the channel is called "Kept".
    // A later load would therefore replace that name, and a later save would put it into the
    // preset's text, so either one shows.
    ASSERT_TRUE (SaveRestore (interface.get(), nullptr, definition).saveToFile (file, {}));
    interface->getMixerModel()->getInputChannel (0)->setName ("Kept");

    const auto exported = data.temp.getFolder().getChildFile ("export.xml");

    // Closes the window; were the modal to outlive it, `asUser` goes on as a user would.
    bool modalStayed = false;
    // Builds the step that destroys the window from inside its own modal. The `SafePointer` turns
    // null when the component is deleted, so `v` is used afterwards only if the modal is still
    // showing.
    const auto closeWindowThen = [this, &modalStayed] (ModalDriver::Action asUser) {
        return [this, asUser, &modalStayed] (ModalView& v) {
            juce::Component::SafePointer<juce::Component> modal (&v.getComponent());
            window.reset();
            modalStayed = modal != nullptr && modal->isShowing();
            if (modalStayed && asUser)
                asUser (v);
        };
    };
    // Does in one step what the other tests spread over three, so that it can also serve as the
    // `asUser` part.
    const auto saveAs = [] (const juce::String& name) {
        return [name] (ModalView& v) {
            focusName (v);
            v.typeInto ("Name Editor", name);
            clickLater ("Save") (v);
        };
    };

    struct Case
    {
        const char* what;
        bool load;
        // Takes the driver as a parameter because each case gets a new one. It may queue one or
        // two answers; the last is the one that closes the window.
        std::function<void (ModalDriver&)> script;
    };
    const Case cases[] = {
        { "the save dialogue itself", false,
          [&] (ModalDriver& d) { d.answer().then (closeWindowThen (saveAs ("Late"))); } },
        { "the question before replacing a preset", false,
          [&] (ModalDriver& d) {
              d.answer().then (saveAs ("Tracking"));
              d.answer().then (closeWindowThen ([] (ModalView& v) { v.click ("Ok Button"); }));
          } },
        { "the warning about a missing name", false,
          [&] (ModalDriver& d) {
              d.answer().then (clickLater ("Save"));
              d.answer().then (closeWindowThen ([] (ModalView& v) { v.click ("Ok Button"); }));
          } },
        { "the file chooser of the save dialogue", false,
          [&] (ModalDriver& d) {
              d.answer().click ("Browse Button");
              d.answer().then (closeWindowThen ([exported] (ModalView& v) { v.pickFile (exported); }));
          } },
        { "the file chooser of the load dialogue", true,
          [&] (ModalDriver& d) {
              d.answer().click ("Browse Button");
              d.answer().then (closeWindowThen ([file] (ModalView& v) { v.pickFile (file); }));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The previous case destroyed its window, so each needs its own. In the first round the
        // one from `SetUp` is replaced, after the new one has been built.
        window = std::make_unique<ConsoleWindow> (interface.get(), &factory, ZoTypes::GUI_STYLE::Classic);
        window->makeVisible();
        {
            ModalDriver driver;
            c.script (driver);
            // The window goes while the dialogue opened here is up, so `content()` must not be
            // called again in this round.
            if (c.load)
                content().showLoadPresetUI();
            else
                content().showSavePresetUI();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        EXPECT_EQ (window, nullptr);
        EXPECT_FALSE (modalStayed) << "the dialogue, question or chooser went with its window";
        // Reset so that one failing case does not make the following ones fail as well.
        modalStayed = false;
        EXPECT_TRUE (waitUntilNoDialogs()) << "the dialogue went with its window";
        EXPECT_FALSE (exported.exists()) << "nothing was exported";
        EXPECT_EQ (storedNames(), juce::StringArray ("Tracking"));
        // "Kept" in the preset's text would mean that a save went through after the window had
        // gone.
        EXPECT_EQ (presetFileText ("tracking"), before) << "nothing was saved";
        EXPECT_EQ (interface->getMixerModel()->getInputChannel (0)->getCustomName(), "Kept") << "nothing was loaded";
    }
}
