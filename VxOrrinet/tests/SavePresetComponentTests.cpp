/*
 * Drives the save dialog for presets, first by itself and then as the preset panel opens it. A
 * fake file selector stands in for the real one through the service locator, so a test sets the
 * chosen file directly. Modal dialogs are answered by a script: a test queues its answers on a
 * ModalDriver, opens the dialog and then runs the message loop until the script is used up. The
 * outcome is read from the dialog's content, or for the panel from the preset manager, the unit
 * and the disk.
 */
#include "PresetViewFixtures.h"

#include <VxOrrinet/PresetPanel.h>
#include <VxOrrinet/SavePresetComponent.h>

#include <VxGUI/dialogs/DialogHelper.h>

#include <testsupport/InputInjector.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

using presetviews::PresetViewFixture;
using presetviews::TestHost;
using remote::PresetPanel;
using remote::SavePresetComponent;

namespace
{
/** A save-file selector that names the file the test sets. */
struct FakeSelector : gui::FileSelectorComponent
{
    juce::File getSelectedFileName() const override { return file; }
    juce::File file;
};

/** Makes fake selectors and notes what it was asked. */
struct FakeSelectorService : gui::FileSelectorService
{
    // The component asks for its selector through this const method, so the record of the request
    // sits in mutable members. A later request overwrites the record of the one before.
    std::unique_ptr<gui::FileSelectorComponent> createSaveFileSelector (juce::File location, const juce::String& name,
                                                                       const juce::String& heading, const juce::String& label,
                                                                       const juce::String& wildcards,
                                                                       const juce::String& description) const override
    {
        initialLocation = location;
        fileName = name;
        asked = { heading, label, wildcards, description };
        auto selector = std::make_unique<FakeSelector>();
        // Like a real selector that opens on a proposal, the fake starts with the proposed file
        // already chosen. A test that wants another file sets it through last.
        selector->file = location.getChildFile (name);
        // Only a plain pointer is kept, as ownership goes to the caller. It may be used while the
        // component that asked for the selector is alive.
        last = selector.get();
        return selector;
    }

    mutable juce::File initialLocation;
    mutable juce::String fileName;
    mutable juce::StringArray asked;
    mutable FakeSelector* last = nullptr;
};

struct SaveFixture : PresetViewFixture
{
    SaveFixture()
    {
        // The locator gets the address of this fixture's own member, so what a component asks for
        // can be read back from selectors. Registration happens in the constructor because the
        // component asks for its selector as soon as it is built.
        common::ServiceLocator::instance().registerServiceInstance<gui::FileSelectorService> (gui::FileSelectorService::serviceKey,
                                                                                             &selectors, false);
    }

    /** The content shown in a dialog as the panel shows it; result holds the modal result. */
    std::shared_ptr<SavePresetComponent> showDialog (int slot, const juce::String& name)
    {
        auto content = std::make_shared<SavePresetComponent> (presetManager(), slot, name, true);
        content->setBounds (0, 0, 550, 500);
        // The dialog gets a raw pointer. The callback holds a copy of the shared pointer, which
        // keeps the content alive until the dialog has ended, even if the test drops its own.
        gui::DialogHelper::showModalDialogAsync ("Save preset", content.get(), [this, content] (int r) { result = r; }, nullptr);
        return content;
    }

    FakeSelectorService selectors;
    // -1 means that no dialog has ended yet. Tests wait for a value of 0 or more and put -1 back
    // before the next dialog, or the next wait would end at once on the old answer.
    int result = -1;
};

/** The same with a panel in a window, as the unit window shows it. */
struct PanelSaveFixture : SaveFixture, presetviews::HostedPanel
{
    // SaveFixture is the first base, so the fake selector service is in place before the panel is
    // made. Without an open unit no panel is made, and the test's own check of isOpen() reports
    // the failure.
    PanelSaveFixture()
    {
        if (isOpen())
            makePanel (*this);
    }
};

} // namespace

TEST (SavePresetComponent, LaysOutTabsPagesAndButtonsToTheDialogsSize)
{
    SaveFixture f;
    ASSERT_TRUE (f.isOpen());
    SavePresetComponent content (f.presetManager(), 0, "P1", true);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> unitTab, computerTab, save, close, page;
    };
    // The tabs share the width less 40: (550 - 40) / 2 = 255, and (200 - 40) / 2 = 80. Close ends
    // 25 from the right edge, as 435 + 90 = 525, and Save ends 10 before it. At 200 wide Save
    // would start left of the 25 margin, so it shrinks from 90 to 50 instead. The page takes the
    // width less 20 and the height less 92, which leaves 8 of 100.
    const Case cases[] = {
        { 550, 500, { 20, 10, 255, 32 }, { 275, 10, 255, 32 }, { 335, 464, 90, 32 }, { 435, 464, 90, 32 }, { 10, 47, 530, 408 } },
        { 200, 100, { 20, 10, 80, 32 }, { 100, 10, 80, 32 }, { 25, 64, 50, 32 }, { 85, 64, 90, 32 }, { 10, 47, 180, 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        content.setSize (c.w, c.h);
        EXPECT_EQ (content.getDravonTab().getBounds(), c.unitTab);
        EXPECT_EQ (content.getComputerTab().getBounds(), c.computerTab);
        EXPECT_EQ (content.getSaveButton().getBounds(), c.save);
        EXPECT_EQ (content.getCloseButton().getBounds(), c.close);
        EXPECT_EQ (content.getDravonPage().getBounds(), c.page);
        EXPECT_EQ (content.getFileSelector().getBounds(), c.page);
    }
}

TEST (SavePresetComponent, TheTabsShowOnePageAtATimeAndTheComputerPageProposesTheNameAsAPresetFile)
{
    SaveFixture f;
    ASSERT_TRUE (f.isOpen());
    SavePresetComponent content (f.presetManager(), 2, "Crunch", true);
    content.setSize (550, 500);

    // Building the component has already asked for the selector, before its tab was ever clicked.
    // These checks must come before noComputer is built below, since that may overwrite the
    // record.
    EXPECT_EQ (f.selectors.initialLocation, f.presetFolder);
    EXPECT_EQ (f.selectors.fileName, "Crunch.kop");
    EXPECT_EQ (f.selectors.asked, juce::StringArray ({ "Computer", "Preset name", "*.kop", "Preset files" }));

    EXPECT_TRUE (content.getDravonTab().getToggleState());
    EXPECT_TRUE (content.getDravonPage().isVisible());
    EXPECT_FALSE (content.getFileSelector().isVisible());
    EXPECT_EQ (content.getDravonTab().getButtonText(), "Unit");
    EXPECT_EQ (content.getComputerTab().getButtonText(), "Computer");

    content.getComputerTab().triggerClick();
    // triggerClick() only posts the click, so the queue has to run before the new state can be
    // seen.
    testsupport::drainMessageQueue();
    EXPECT_TRUE (content.getComputerTab().getToggleState());
    EXPECT_FALSE (content.getDravonTab().getToggleState()) << "one radio group";
    EXPECT_FALSE (content.getDravonPage().isVisible());
    EXPECT_TRUE (content.getFileSelector().isVisible());

    content.getDravonTab().triggerClick();
    testsupport::drainMessageQueue();
    EXPECT_TRUE (content.getDravonPage().isVisible());
    EXPECT_FALSE (content.getFileSelector().isVisible());

    SavePresetComponent noComputer (f.presetManager(), 2, "Crunch", false);
    EXPECT_FALSE (noComputer.getComputerTab().isEnabled());
}

TEST (SavePresetComponent, TheUnitPageProposesTheSlotAndItsNameAndHidesThePlayModeWhenNarrow)
{
    SaveFixture f;
    ASSERT_TRUE (f.isOpen());
    // The unit page takes its name from the slot itself: row 3, counted from zero, holds "P4". The
    // name passed in is only the proposal for the computer's file, so it must not appear here.
    SavePresetComponent content (f.presetManager(), 3, "ignored", true);
    auto& page = content.getDravonPage();

    EXPECT_EQ (page.getSlotTable().getSelectedRows().size(), 1);
    EXPECT_EQ (page.getSlotTable().getSelectedRow(), 3);
    EXPECT_EQ (page.getNameEditor().getText(), "P4");
    EXPECT_EQ (page.getNameLabel().getText(), "Preset name");
    EXPECT_EQ (page.getNameLabel().getHeight(), 20);
    EXPECT_EQ (page.getSlotTable().getName(), "Presets");

    // Another row chosen later keeps what the editor holds.
    page.getSlotTable().selectRow (7);
    EXPECT_EQ (page.getNameEditor().getText(), "P4");

    auto& header = page.getSlotTable().getHeader();
    // The wide size comes twice, so that the column hidden at 200 must also come back at 530.
    // While it is hidden the remaining columns stretch to fill the table.
    const struct { int width; bool typeShown; } widths[] = { { 530, true }, { 200, false }, { 530, true } };
    for (const auto& c : widths)
    {
        SCOPED_TRACE (c.width);
        page.setSize (c.width, 300);
        EXPECT_EQ (header.isColumnVisible (3), c.typeShown);
        EXPECT_EQ (header.isStretchToFitActive(), ! c.typeShown);
        // The label's width depends on its text and font, so it is read back rather than fixed.
        // The editor must start where the label ends and take the rest. The table starts at 30 and
        // gets 300 - 30 = 270.
        const int labelWidth = page.getNameLabel().getWidth();
        EXPECT_EQ (page.getNameLabel().getPosition(), juce::Point<int> (0, 5));
        EXPECT_EQ (page.getNameEditor().getBounds(), juce::Rectangle<int> (labelWidth, 5, c.width - labelWidth, 20));
        EXPECT_EQ (page.getSlotTable().getBounds(), juce::Rectangle<int> (0, 30, c.width, 270));
    }

    // A slot beyond the star slot has no row to select, so neither a row nor a name is proposed.
    SavePresetComponent outOfRange (f.presetManager(), f.starSlot() + 5, "x", true);
    EXPECT_TRUE (outOfRange.getDravonPage().getSlotTable().getSelectedRows().isEmpty());
    EXPECT_TRUE (outOfRange.getDravonPage().getNameEditor().getText().isEmpty());
}

TEST (SavePresetComponent, AComputerSaveGivesTheFileItsPresetExtensionUnlessItHasIt)
{
    SaveFixture f;
    ASSERT_TRUE (f.isOpen());
    const auto folder = f.presetFolder.getChildFile ("Clean");
    // The folder must really exist, since an existing folder is the one choice below that is
    // handed back without an extension.
    folder.createDirectory();

    // The extension is compared with its case: "foo.KOP" does not count as having it and becomes
    // "foo.KOP.kop".
    const struct { juce::File typed, saved; } cases[] = {
        { f.presetFolder.getChildFile ("foo"), f.presetFolder.getChildFile ("foo.kop") },
        { f.presetFolder.getChildFile ("foo.kop"), f.presetFolder.getChildFile ("foo.kop") },
        { f.presetFolder.getChildFile ("foo.KOP"), f.presetFolder.getChildFile ("foo.KOP.kop") },
        { folder, folder },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.getFileName());
        testsupport::ModalDriver driver;
        auto content = f.showDialog (0, "P1");
        // These steps are only queued here and run inside runUntilAnswered(). The file is set
        // before Save is clicked, and last already points to this dialog's selector, because
        // showDialog() built the content on the line above.
        driver.answer().click ("Computer").then ([&] (testsupport::ModalView&) { f.selectors.last->file = c.typed; }).click ("Save");
        ASSERT_TRUE (driver.runUntilAnswered());
        // The driver may be done before the dialog's callback has run, so the loop goes on until
        // the result arrives.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.result >= 0; }, 5000));
        EXPECT_EQ (f.result, 1);
        EXPECT_EQ (content->getResultKind(), SavePresetComponent::toComputer);
        EXPECT_EQ (content->getFile(), c.saved);
        f.result = -1;
    }
}

TEST (SavePresetComponent, AUnitSaveWithoutANameOrASlotSaysSoAndKeepsTheDialogOpen)
{
    SaveFixture f;
    ASSERT_TRUE (f.isOpen());

    {
        SCOPED_TRACE ("the pre-filled name and row");
        testsupport::ModalDriver driver;
        auto content = f.showDialog (4, "P5");
        driver.answer().click ("Save");
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.result >= 0; }, 5000));
        EXPECT_EQ (content->getResultKind(), SavePresetComponent::toDravon);
        EXPECT_EQ (content->getSlot(), 4);
        EXPECT_EQ (content->getName(), "P5");
        f.result = -1;
    }

    struct Case
    {
        const char* what;
        // Takes away one of the two things a unit save needs, either the name or the row. The
        // other stays pre-filled, so the message can only be about the missing one.
        std::function<void (remote::DravonSavePresetComponent&)> change;
        juce::String message;
    };
    const Case cases[] = {
        { "no name", [] (auto& page) { page.getNameEditor().clear(); }, "Please give the preset a name." },
        { "no row", [] (auto& page) { page.getSlotTable().deselectAllRows(); }, "Please choose the slot in which to save the preset." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ModalDriver driver;
        auto content = f.showDialog (4, "P5");
        // A safe pointer turns null when its component is deleted. Still being set while the
        // message box is up shows that the refused Save did not close the dialog.
        juce::Component::SafePointer<juce::Component> dialog;
        driver.answer()
            .then ([&] (testsupport::ModalView& view)
                   {
                       dialog = &view.getComponent();
                       c.change (content->getDravonPage());
                   })
            .click ("Save");
        // The answers are used in the order they are queued: the dialog, then the message box on
        // top of it, then the dialog again.
        driver.answer().then ([&] (testsupport::ModalView& view)
                              {
                                  EXPECT_EQ (view.getTitle(), "Save preset");
                                  EXPECT_EQ (view.getMessage(), c.message);
                                  EXPECT_NE (dialog, nullptr) << "the dialog stays open under the box";
                              })
            .click ("OK");
        // Back on the dialog: Close now saves nothing.
        driver.answer().click ("Close");
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.result >= 0; }, 5000));
        // Close ends the dialog with 1, just as a successful Save does. Whoever shows the dialog
        // must therefore look at getResultKind() to tell them apart, and the refused Save must not
        // have left toDravon there.
        EXPECT_EQ (f.result, 1);
        EXPECT_EQ (content->getResultKind(), SavePresetComponent::nothing);
        f.result = -1;
    }
}

TEST (PresetPanelSaving, TheDialogOfTheStarSlotProposesItsSourceSlotAndTheStarNameAsAFile)
{
    PanelSaveFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& host = f.host;
    testsupport::InputInjector input (host.window);
    // The star preset's name differs from the name stored in its source slot, so the checks can
    // tell which one each page proposes: "P4" for the unit and "EDITED.kop" for the computer.
    f.presetManager().setStarPresetName ("EDITED");
    f.setState (f.starSlot(), 3, true);

    testsupport::ModalDriver driver;
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
               {
                   EXPECT_EQ (view.getTitle(), "Save preset");
                   // A failed cast of the window throws, while a failed cast of its content gives
                   // null. The ASSERT below it leaves only this lambda, not the whole test.
                   auto* content = dynamic_cast<SavePresetComponent*> (&dynamic_cast<gui::DialogWindow&> (view.getComponent()).getContent());
                   ASSERT_NE (content, nullptr);
                   EXPECT_EQ (content->getBounds().getWidth(), 550);
                   EXPECT_EQ (content->getDravonPage().getSlotTable().getSelectedRow(), 3);
                   EXPECT_EQ (content->getDravonPage().getNameEditor().getText(), "P4") << "the source's stored name";
                   EXPECT_EQ (f.selectors.fileName, "EDITED.kop");
               })
        .close();
    input.click (*host.save);
    EXPECT_TRUE (driver.runUntilAnswered());
}

TEST (PresetPanelSaving, AUnitSaveIsRefusedWhileACabinetIsPreviewed)
{
    PanelSaveFixture f;
    ASSERT_TRUE (f.isOpen());
    auto& panel = *f.panel;
    f.parameter ("speaker_mode").setValue (1);
    // The names are noted first so that the checks at the end compare with the real state. The
    // index equal to getPresetCount() is one past the stored presets and reads the star preset.
    const auto before = f.environment.getUnit()->getPreset (0).name;
    const auto starBefore = f.environment.getUnit()->getPreset (f.environment.getUnit()->getPresetCount()).name;

    testsupport::ModalDriver driver;
    driver.answer().typeInto (0, "NEW NAME").click ("Save");
    driver.answer()
        .then ([] (testsupport::ModalView& view)
               {
                   EXPECT_EQ (view.getTitle(), "Preview");
                   EXPECT_EQ (view.getMessage(), "A preset that uses a previewed cabinet cannot be saved in the unit.");
               })
        .click ("OK");
    panel.showSavePresetDialog();
    EXPECT_TRUE (driver.runUntilAnswered());
    // A save that does not happen gives no event to wait for. Running the loop a little longer
    // lets a wrongly started one show itself before the names are compared.
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (f.presetManager().getPresets()[0].name, "P1");
    EXPECT_EQ (f.environment.getUnit()->getPreset (0).name, before) << "nothing saved in the unit";
    EXPECT_EQ (f.environment.getUnit()->getPreset (f.environment.getUnit()->getPresetCount()).name, starBefore);
}

TEST (PresetPanelSaving, AUnitSaveReachesTheUnitAndAComputerSaveWritesThePresetFile)
{
    PanelSaveFixture f;
    ASSERT_TRUE (f.isOpen());
    f.setState (2, 0, false);

    {
        SCOPED_TRACE ("into slot 6 of the unit");
        testsupport::ModalDriver driver;
        driver.answer()
            .then ([] (testsupport::ModalView& view)
                   {
                       auto& content = dynamic_cast<SavePresetComponent&> (dynamic_cast<gui::DialogWindow&> (view.getComponent()).getContent());
                       // The row is chosen before the name is typed. Choosing it leaves the
                       // proposed name in the editor, so the new name has to be entered in any
                       // case.
                       content.getDravonPage().getSlotTable().selectRow (6);
                   })
            .typeInto (0, "my sound")
            .click ("Save");
        // The progress window goes by itself when the save ends.
        driver.answer().then ([] (testsupport::ModalView& view) { EXPECT_EQ (view.getTitle(), "Saving the preset"); });
        f.panel->showSavePresetDialog();
        ASSERT_TRUE (driver.runUntilAnswered());
        // The save goes on after the driver's answers are used up, so the test waits for the
        // manager's list to show the new name and then asks the unit itself.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.presetManager().getPresets()[6].name == "MY SOUND"; }, 15000));
        EXPECT_EQ (f.environment.getUnit()->getPreset (6).name, "MY SOUND") << "stored in upper case";
    }
    {
        SCOPED_TRACE ("into a file of the computer");
        const auto file = f.presetFolder.getChildFile ("Crunch.kop");
        testsupport::ModalDriver driver;
        // The chosen file has no extension. The panel has to write to the name the dialog
        // completed, which is why the wait below is for "Crunch.kop".
        driver.answer().click ("Computer").then ([&] (testsupport::ModalView&) { f.selectors.last->file = f.presetFolder.getChildFile ("Crunch"); }).click ("Save");
        driver.answer().then ([] (testsupport::ModalView& view) { EXPECT_EQ (view.getTitle(), "Saving the preset"); });
        f.panel->showSavePresetDialog();
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return file.existsAsFile(); }, 30000));
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("KOP"));
    }
}
