/*
 * Runs the commands that send preset files to a simulated unit, switch to a slot or file, and save
 * the current preset on the computer or the unit. The fixture builds a preset, turns it into XML,
 * damages it where a case needs that and writes it to a temporary folder. A command is then posted
 * while a ModalDriver, scripted beforehand, answers its dialogs. Results are read from the
 * command's status, the dialog texts, the frames the unit received and the names it holds. Written
 * frames are cleared right before a command where they are counted, so that earlier traffic is not
 * included.
 */
#include "CabinetFixtures.h"
#include "CommandRun.h"

#include <VxOrrinet/PresetHandler.h>
#include <VxOrrinet/SavePresetCommands.h>
#include <VxOrrinet/SendComputerPresetCommands.h>
#include <VxOrrinet/SwitchToPresetCommand.h>

#include <VxEcosystemGUI/preference/PresetPreferences.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxDravonHardware/SymbolicIndex.h>

#include <testsupport/ModalDriver.h>
#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

namespace
{
using namespace cabinettest;
using dravon::symbolic::ParameterIndex;
using ecosystemgui::preference::PresetPreferences;

/** A tessel whose bank holds A, B and C, with D on the computer and E in the store (see
    CabinetSession), and preset files written by the program's own preset writer. */
struct PresetCommandTest : ::testing::Test, CabinetSession
{
    // Asked from SetUp and not from the constructor, so a derived fixture's override takes effect
    // and the same setup serves another model.
    virtual std::string unitModelName() const { return "tessel"; }

    void SetUp() override
    {
        ASSERT_TRUE (open (unitModelName()));
        plugged.unit->setPresetWriteAcknowledgements (-1);
        // The list of preset names has to be loaded first: the sending command asks about
        // overwriting according to the names in it.
        ASSERT_TRUE (dravon().getPresetManager().loadPresets (10000));
        // The service is registered by pointer to a member of this fixture, so it must be
        // unregistered in TearDown, before the member is destroyed.
        common::ServiceLocator::instance().registerServiceInstance<PresetPreferences> (PresetPreferences::serviceKey, &presetPreferences, false);
    }

    void TearDown() override { common::ServiceLocator::instance().unregisterService (PresetPreferences::serviceKey); }

    // The method shares its name with the namespace. C++ looks for namespaces and types alone in
    // front of ::, so both can be used inside the class.
    dravon::Dravon& dravon() { return *session->getDravon(); }
    const dravon::Dravon::HardwareDescription& description() { return dravon().getHardwareDescription(); }

    /** A complete preset of the unit: every parameter of its dictionary, this play mode and
        first speaker, microphone indexes as given. */
    dravon::FullPresetDescription preset (int mode, const juce::String& speaker, int mic = 0, int mic2 = 0)
    {
        // speakerName1 is left empty, and tests that need a second cabinet or IR set it
        // themselves.
        dravon::FullPresetDescription preset;
        preset.descriptor = { mode, "STORED NAME" };
        preset.speakerName0 = speaker;
        const auto& dictionary = *description().parameterDictionary;
        // At least one set of values is made, even for a unit that reports no instances. An orvel
        // gets two, which its tests assert.
        for (int instance = 0; instance < std::max (1, (int) description().presetInstanceCount); ++instance)
        {
            dravon::FullPresetDescription::Values values;
            // Starts from zero for the whole dictionary, so the preset is complete for this unit,
            // and the few values that matter are then set on top.
            for (const auto& entry : dictionary.getNamesWithIndices())
                values[*dictionary.symbolicOf (entry.second)] = 0;
            // Only what the unit has: a value it lacks would make the file unreadable.
            for (const auto& [index, value] : { std::pair<ParameterIndex, int> { dravon::symbolic::PARAM_PRESET_MODE, mode },
                                                { dravon::symbolic::PARAM_SIMUHP_MIC, mic }, { dravon::symbolic::PARAM_SIMUHP_MIC_2, mic2 } })
                if (values.count (index) != 0)
                    values[index] = value;
            preset.values.push_back (values);
        }
        return preset;
    }

    // Gives the XML before it is saved, so that a caller can alter single values which the writer
    // would not produce.
    std::unique_ptr<juce::XmlElement> document (const dravon::FullPresetDescription& preset)
    {
        dravonmodel::PresetWriter writer (description());
        return writer.createXmlDocument (preset);
    }

    // A file of the same name is replaced, which the loops below use when they write one name
    // again for each case.
    juce::File write (const juce::String& name, const juce::XmlElement& root)
    {
        const auto file = temp.getFolder().getChildFile (name);
        EXPECT_TRUE (dravonmodel::PresetFile::save (file, root).wasOk());
        return file;
    }

    // Play mode 0 with cabinet A, which the unit's bank holds, so sending this file raises no
    // remark unless the bank was changed.
    juce::File validFile (const juce::String& name, const juce::String& speaker = "A") { return write (name, *document (preset (0, speaker))); }

    juce::File invalidFile (const juce::String& name)
    {
        // Written as plain text, bypassing the preset writer. The <unclosed> element has no end
        // tag, so the XML does not parse.
        const auto file = temp.getFolder().getChildFile (name);
        file.replaceWithText ("<KOP><KOP_VERSION value=\"11\"><unclosed></KOP>");
        return file;
    }

    /** A preset in a play mode no unit has (the reader calls it 3). */
    juce::File unplayableFile (const juce::String& name)
    {
        auto root = document (preset (0, "A"));
        setChildValue (*root, "KOP_MODE_PRESET", "5");
        return write (name, *root);
    }

    /** A preset written by the other family's software, whose custom equaliser the reader resets. */
    juce::File equaliserResetFile (const juce::String& name, const juce::String& speaker)
    {
        auto root = document (preset (0, speaker));
        setChildValue (*root, "KOP_PRODUCT", "9");
        // The equaliser mode is stored per instance, so each instance's element gets the value,
        // while the product stands at the root.
        for (auto* instance : root->getChildByName ("INSTANCES")->getChildIterator())
            setChildValue (*instance, "KOP_EQ_MODE", "2");
        const auto file = write (name, *root);
        // Reads the file back to prove that it has the intended effect. Otherwise a test of the
        // equaliser remark could fail for a reason outside the command.
        const auto reader = remote::readPresetFile (file, description());
        EXPECT_TRUE (reader != nullptr && reader->wereEqBandsReset()) << "the fixture must reset the equaliser";
        return file;
    }

    // Changes the direct children whose tag matches without its namespace prefix, so
    // "p:KOP_PRODUCT" and "KOP_PRODUCT" both count. A tag that is not found changes nothing and
    // gives no sign of it.
    static void setChildValue (juce::XmlElement& parent, const juce::String& tag, const juce::String& value)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().fromLastOccurrenceOf (":", false, false) == tag)
                child->setAttribute ("value", value);
    }

    /** The unit's preset list says these slots are unused. */
    void markUnused (std::initializer_list<int> slots)
    {
        // Changes the session's list and not the unit's stored presets, so unitName still gives
        // the old name of such a slot.
        for (const int slot : slots)
            dravon().getPresetManager().updatePresetName (slot, "USER");
    }

    // Read from the simulated unit itself and not from the session's list. Trimmed, so padding
    // around a stored name does not matter.
    juce::String unitName (int slot) const { return juce::String (plugged.unit->getPreset (slot).name).trim(); }

    /** Full-preset writes the unit received, by slot. */
    std::vector<int> slotsWritten()
    {
        std::vector<int> slots;
        // Neighbouring frames for one slot count as one write: frames for 0, 0, 1, 1 give { 0, 1
        // }. The order is kept, and a slot that is returned to later would be listed again.
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 2 && (slots.empty() || slots.back() != frame[1]))
                slots.push_back (frame[1]);
        return slots;
    }

    /** Loads the preset file to play and answers its remark; the remark, empty when none came. */
    juce::String remarkOnLoading (const juce::File& file)
    {
        testsupport::ModalDriver driver;
        // The answer is scripted before the command is posted, because the dialog opens while the
        // driver runs the loop.
        driver.answer().click (text ("Words", "Ok"));
        // A path with slot -1 means loading a file. An empty path with a slot number means
        // switching to that slot.
        run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
        // A remark that never comes fails the driver: the end of the command is the bound.
        if (! driver.runUntilAnswered (20000) || ! run.waitForEnd())
            return {};
        EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
        // The first remark stands for the result, so a test of several remarks expects them joined
        // in one dialog.
        return driver.getRecords().empty() ? juce::String() : driver.getRecords().front().message;
    }

    // Expected wordings come from the message library by group and id, so a change of wording does
    // not break the tests.
    juce::String text (const char* group, const char* id) const { return common::UserMessageAccessor (group) (id); }
    juce::String sendText (const char* id) const { return text (remote::SendFilePresetsToDravonCommand::messageGroup, id); }
    juce::String saveText (const char* id) const { return text (remote::SavePresetOnComputerCommand::messageGroup, id); }

    testsupport::TempFolder temp;
    // Held by the fixture, so a test can read what a dialog's choice did to a preference.
    PresetPreferences presetPreferences;
    orrinettest::CommandRun run;
};

//==============================================================================
TEST (PresetNames, FileNamesBecomeUnitNames)
{
    // Letters are raised to capitals, and spaces and digits stay. Parentheses, the exclamation
    // mark, the hyphen and accented letters are dropped, not replaced, so "été" leaves just T. The
    // last extension goes as a whole, while an inner one loses only its dot.
    const std::pair<const char*, const char*> cases[] = {
        { "my preset (two)!.kop", "MY PRESET TWO" },
        { "Crunch-2.kop", "CRUNCH2" },
        { "été.kop", "T" },
        { "x.KOP.kop", "XKOP" },
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ (remote::presetNameFromFile (juce::File ("/tmp").getChildFile (file)), name) << file;

    const auto seventy = juce::String::repeatedString ("AB", 35);
    // The 70 characters are cut to 58. In the next case "(((" and 60 letters make 63. The cut
    // leaves three brackets and 55 letters, and the brackets are then dropped. Dropping them first
    // would have left 58 letters.
    EXPECT_EQ (remote::presetNameFromFile (juce::File ("/tmp").getChildFile (seventy + ".kop")), seventy.substring (0, 58));
    EXPECT_EQ (remote::presetNameFromFile (juce::File ("/tmp").getChildFile ("(((" + juce::String::repeatedString ("a", 60) + ".kop")),
               juce::String::repeatedString ("A", 55))
        << "the cut comes before the characters are dropped";
}

//==============================================================================
TEST_F (PresetCommandTest, FilesThatDoNotFitAreRefusedBeforeAnythingIsRead)
{
    testsupport::ModalDriver driver;
    driver.answer().click (sendText ("Button"));
    plugged.unit->clearWrittenReports();
    // Three files from slot 126 would need 126, 127 and 128. The slot is given from zero and shown
    // from one, hence "127" in the expected message.
    run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session,
                                                      std::vector<juce::File> { validFile ("a.kop"), validFile ("b.kop"), validFile ("c.kop") }, 126);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished);
    EXPECT_EQ (driver.getRecords().front().message, common::UserMessageAccessor (remote::SendFilePresetsToDravonCommand::messageGroup) (
                                                        "TooManyPresets", "3", "127"));
    // Looks at the whole traffic and not just at preset writes: the unit must not have been
    // contacted at all.
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
}

TEST_F (PresetCommandTest, TheReportListsEveryFileWithRemarksAndOkSendsTheReadableOnesInOrder)
{
    // With the slots marked unused, no overwrite question comes before the report.
    markUnused ({ 0, 1, 2, 3 });
    const std::vector<juce::File> files { validFile ("a.kop"), invalidFile ("b.kop"), unplayableFile ("c.kop"),
                                          equaliserResetFile ("d.kop", "Z") };
    juce::String report;
    testsupport::ModalDriver driver;
    // The text is copied while the dialog is open, before the click closes it.
    driver.answer().then ([&] (testsupport::ModalView& view) { report = view.getMessage(); }).click (sendText ("OK"));
    plugged.unit->clearWrittenReports();
    run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, files, 0);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;

    const auto bullet = juce::String::fromUTF8 ("\xe2\x80\xa2 ");
    const common::UserMessageAccessor messages (remote::SendFilePresetsToDravonCommand::messageGroup);
    // One block for each file with remarks, in the order of the list, and one line for each
    // remark. a.kop has none and is left out, while d.kop has two, the missing cabinet first.
    const auto expected = messages ("GenericMessage", messages ("OK"), messages ("Cancel")) + "\n\n" + bullet + "b.kop\n- " + messages ("InvalidFile")
                          + "\n\n" + bullet + "c.kop\n- " + messages ("CannotPlayOnDravon") + "\n\n" + bullet + "d.kop\n- "
                          + messages ("MissingCabinet", "Z") + "\n- " + messages ("CustomEQReset") + "\n\n";
    EXPECT_EQ (report, expected);
    // a.kop goes to slot 0. b.kop and c.kop are skipped without using up a slot, so d.kop goes to
    // 1 and not to 3.
    EXPECT_EQ (slotsWritten(), (std::vector<int> { 0, 1 })) << "skipped files leave no gap";
    EXPECT_EQ (unitName (0), "A");
    // The name comes from d.kop, not from the "STORED NAME" inside the file.
    EXPECT_EQ (unitName (1), "D");
    EXPECT_EQ (dravon().getPresetManager().getPresets()[1].name, "D");
    // Slot 2 keeps its own name on the unit: the USER mark was set in the session's list alone,
    // and nothing was written here.
    EXPECT_EQ (unitName (2), "PRESET 3");
}

TEST_F (PresetCommandTest, APresetSavedFromASlotThatPlaysNoCabinetGoesBackWithoutACabinetRemark)
{
    // The unit holds no cabinet any more: its slot plays none.
    plugged.unit->clearBank (0);
    // Clearing the simulated unit's bank is not enough. The session has to load it again before
    // its handler loses the current cabinet.
    ASSERT_TRUE (dravon().getCabinetBankManager().loadBank (5000));
    ASSERT_TRUE (settle());
    ASSERT_FALSE (handler->hasCurrentCabinet());

    const auto saved = temp.getFolder().getChildFile ("No Cabinet.kop");
    ASSERT_EQ (run.run<remote::SavePresetOnComputerCommand> (*unitModel, *session, saved, true), model::Command::statusFinished) << run.reason;
    const auto reader = remote::readPresetFile (saved, description());
    ASSERT_NE (reader, nullptr);
    // An empty name must be told apart from a missing cabinet, which is what the sends below
    // depend on.
    ASSERT_EQ (reader->getDescription().speakerName0, "") << "the file names no cabinet";

    // Alone, it goes back without a question (a modal would fail the driver).
    markUnused ({ 0, 1, 2 });
    plugged.unit->clearWrittenReports();
    {
        // No answer is scripted, so any dialog counts as a failure. The scope ends this driver
        // before the next one is made.
        testsupport::ModalDriver driver;
        ASSERT_EQ (run.run<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { saved }, 0),
                   model::Command::statusFinished)
            << run.reason;
        EXPECT_TRUE (driver.getRecords().empty());
    }
    EXPECT_EQ (slotsWritten(), std::vector<int> { 0 });
    EXPECT_EQ (unitName (0), "NO CABINET");

    // Beside a file naming a cabinet the unit lacks, only that one is remarked on.
    juce::String report;
    testsupport::ModalDriver driver;
    driver.answer().then ([&] (testsupport::ModalView& view) { report = view.getMessage(); }).click (sendText ("OK"));
    plugged.unit->clearWrittenReports();
    // The bank is still empty, so even A is missing now. That makes lead.kop the file with a
    // remark, next to one that needs none.
    run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { saved, validFile ("lead.kop", "A") }, 1);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
    const common::UserMessageAccessor messages (remote::SendFilePresetsToDravonCommand::messageGroup);
    EXPECT_EQ (report, messages ("GenericMessage", messages ("OK"), messages ("Cancel")) + "\n\n" + juce::String::fromUTF8 ("\xe2\x80\xa2 ")
                           + "lead.kop\n- " + messages ("MissingCabinet", "A") + "\n\n");
    // Remarks do not hold a readable file back: starting at slot 1, both files are written.
    EXPECT_EQ (slotsWritten(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (unitName (1), "NO CABINET");
    EXPECT_EQ (unitName (2), "LEAD");
}

TEST_F (PresetCommandTest, CancelOnTheReportOrNoOnTheOverwriteQuestionWritesNothing)
{
    struct Case
    {
        bool unused;
        const char* button;
    };
    // The same unreadable file goes to slot 5 twice. Marked unused, the slot leads straight to the
    // report. Named LEAD, it first brings the overwrite question, and No ends the command before
    // the report, so one answer is enough in either case.
    for (const auto& c : { Case { true, "Cancel" }, Case { false, "No" } })
    {
        if (c.unused)
            markUnused ({ 5 });
        else
            dravon().getPresetManager().updatePresetName (5, "LEAD");
        testsupport::ModalDriver driver;
        driver.answer().click (c.unused ? sendText ("Cancel") : text ("Words", "No"));
        plugged.unit->clearWrittenReports();
        run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { invalidFile ("bad.kop") }, 5);
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (run.waitForEnd());
        // Declining is a normal end and not a failure.
        EXPECT_EQ (run.status, model::Command::statusFinished) << c.button;
        EXPECT_TRUE (slotsWritten().empty()) << c.button;
        if (! c.unused)
        {
            EXPECT_EQ (driver.getRecords().front().message, sendText ("OverwriteWarning"));
        }
    }
}

TEST_F (PresetCommandTest, UnusedSlotsAreWrittenWithoutAQuestionUnderTheFilesNames)
{
    // USER stands for an unused slot, so there is nothing to ask about. The file has no remarks
    // either, so the command runs without a dialog.
    markUnused ({ 7 });
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (run.run<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { validFile ("my preset (two)!.kop") }, 7),
               model::Command::statusFinished)
        << run.reason;
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (slotsWritten(), std::vector<int> { 7 });
    EXPECT_EQ (unitName (7), "MY PRESET TWO");
}

TEST_F (PresetCommandTest, NothingSendableEndsOnTheNoPresetsNotice)
{
    markUnused ({ 0 });
    testsupport::ModalDriver driver;
    // With an empty list no file can have a remark, so the notice about missing presets comes in
    // place of a report.
    driver.answer().click (sendText ("OK"));
    // A file without remarks that still yields no preset cannot happen; an empty list can.
    run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> {}, 0);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (driver.getRecords().front().message, sendText ("NoPresets"));
}

//==============================================================================
TEST_F (PresetCommandTest, ASlotSwitchEndsThePreviewThenSelectsTheSlotSilently)
{
    // Starts with a preview running, so that the switch has something to end.
    unitInt ("speaker_mode").setValue (1);
    std::vector<juce::String> order;
    // Both observers append to one list, which records the order across the two parameters. The
    // list is declared before them and so outlives them.
    common::ObserverFunction<model::ParameterValueChangedEvent> mode (unitInt ("speaker_mode"), [&] (const auto&) { order.push_back ("speaker_mode"); });
    common::ObserverFunction<model::ParameterValueChangedEvent> current (unitInt ("preset/current"), [&] (const auto&) { order.push_back ("current"); });

    ASSERT_EQ (run.run<remote::SwitchToPresetCommand> (*unitModel, *session, juce::String(), 3), model::Command::statusFinished);
    // Comparing the whole list also shows that each parameter changed exactly once.
    EXPECT_EQ (order, (std::vector<juce::String> { "speaker_mode", "current" }));
    EXPECT_EQ (unitInt ("speaker_mode").getValue(), 0);
    EXPECT_EQ (unitInt ("preset/current").getValue(), 3);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Neither a path nor a usable slot is given, so the command fails with a reason and without a
    // dialog.
    EXPECT_EQ (run.run<remote::SwitchToPresetCommand> (*unitModel, *session, juce::String(), -1), model::Command::statusFailed);
    EXPECT_EQ (run.reason, "invalid preset index");
}

TEST_F (PresetCommandTest, AQueuedSwitchGivesWayToANewerOne)
{
    // These commands are never run: canReplace is asked about the objects alone. A newer switch
    // may take the place of a waiting one, but not of a save, whose work would be lost.
    remote::SwitchToPresetCommand first (*session, {}, 1), second (*session, {}, 2);
    EXPECT_TRUE (second.canReplace (first));
    remote::SavePresetOnDravonCommand save (0, "X");
    EXPECT_FALSE (second.canReplace (save));
}

TEST_F (PresetCommandTest, AFileWhoseCabinetIsInTheStoreSaysSoThenPreviewsItWithThePresetsMicrophones)
{
    // E is in the store and not on the unit, and the last argument selects microphone index 1.
    const auto file = write ("store.kop", *document (preset (0, "E", 1)));
    testsupport::ModalDriver driver;
    driver.answer().click (text ("Words", "Ok"));
    // Then the preview's progress window, left to itself.
    driver.answer().then ([] (testsupport::ModalView&) {});
    plugged.unit->clearWrittenReports();
    run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
    // Fetched without arguments, the text keeps its {1} placeholder, which is filled in here with
    // the cabinet's name.
    EXPECT_EQ (driver.getRecords().front().message, text ("Dialogs/PresetSelection", "StoreCab").replace ("{1}", "E"));
    EXPECT_EQ (driver.getRecords().front().title, text ("Dialogs/PresetSelection", "Title"));

    // The preview of E runs in its own context, with its progress window.
    ASSERT_TRUE (settle());
    const auto headers = audioHeaders();
    // Exactly one upload must have reached the unit. The size is checked first, because the next
    // line reads the first entry.
    ASSERT_EQ (headers.size(), 1u);
    EXPECT_EQ (headers[0][7], 7) << "a store preview plays from bank 7";
    EXPECT_EQ (handler->currentName(), "E");
    ASSERT_NE (handler->getCurrentMicrophone (0), nullptr);
    // Microphone indexes count from zero, so 1 is the second microphone.
    EXPECT_EQ (handler->getCurrentMicrophone (0)->alias.get(), "d441") << "microphone index 1 of E";
    // The star preset takes its name from store.kop.
    EXPECT_EQ (dravon().getPresetManager().getStarPresetName(), "STORE");
}

TEST_F (PresetCommandTest, AFileWhoseCabinetIsOnTheUnitShowsAndPreviewsNothing)
{
    // B is already in the unit's bank, so there is nothing to upload and nothing to say.
    const auto file = write ("own.kop", *document (preset (0, "B")));
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (run.run<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1), model::Command::statusFinished)
        << run.reason;
    ASSERT_TRUE (settle());
    EXPECT_TRUE (audioHeaders().empty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The numbered presets are 0 to presetCount - 1, and the star preset is read at index
    // presetCount, right after them.
    EXPECT_EQ (unitName (dravon().getHardwareDescription().presetCount), "OWN") << "the file's preset went into the star preset";
}

TEST_F (PresetCommandTest, AFileNamingNoCabinetIsToldWithoutAChannelOnAUnitOfOneCabinet)
{
    const common::UserMessageAccessor messages (remote::SwitchToPresetCommand::messageGroup);
    // A tessel has one speaker channel, so the text for an empty name must not mention a channel.
    // A name that is found nowhere is quoted in its remark.
    const std::pair<const char*, juce::String> cases[] = {
        { "", "This preset uses the default cabinet." },
        { "NOWHERE", messages ("UnknownCab", "NOWHERE") },
    };
    for (const auto& [speaker, expected] : cases)
    {
        // The same file is written anew in each round, with another cabinet name.
        const auto remark = remarkOnLoading (write ("one cabinet.kop", *document (preset (0, speaker))));
        EXPECT_EQ (remark, expected) << speaker;
        EXPECT_FALSE (remark.contains ("Channel")) << remark;
    }
}

TEST_F (PresetCommandTest, AFileLoadedToPlayIsNamedByThePanelsInPlaceOfTheSlotLeft)
{
    auto* presets = session->getPresetHandler();
    ASSERT_NE (presets, nullptr);
    // Starts from a numbered slot with a known name, so that keeping the old name after loading
    // would show.
    unitInt ("preset/current").setValue (2);
    ASSERT_EQ (presets->getCurrentPresetName(), dravon().getPresetManager().getPresets()[2].name);
    juce::StringArray announced;
    // Declared after the list it fills, so it stops observing before the list is destroyed.
    common::ObserverFunction<remote::PresetHandler::CurrentPresetNameChangedEvent> names (
        presets->getCurrentPresetNameChangedSubject(), [&] (const auto&) { announced.add (presets->getCurrentPresetName()); });

    const auto file = write ("Loaded Tone.kop", *document (preset (0, "B")));
    ASSERT_EQ (run.run<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1), model::Command::statusFinished)
        << run.reason;
    ASSERT_TRUE (settle());
    EXPECT_EQ (unitInt ("preset/current").getValue(), (int) description().presetCount) << "the unit plays its star preset";
    // The name is waited for, since it can arrive after the parameter already points to the star
    // preset.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return presets->getCurrentPresetName() == "LOADED TONE"; }, 10000))
        << presets->getCurrentPresetName();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return announced.contains ("LOADED TONE"); }, 10000))
        << announced.joinIntoString (", ");
}

TEST_F (PresetCommandTest, AnUnreadableOrUnplayableFileIsShownAndTheSwitchFails)
{
    // A named pipe picked as a preset is never opened (the read would wait for ever).
    const testsupport::NamedPipe pipe (temp.getChildFile ("piped.kop"));
    // Files that cannot be read share one message. A readable file with an impossible play mode
    // gets another.
    const std::pair<juce::File, juce::String> cases[] = {
        { invalidFile ("broken.kop"), text ("Dialogs/PresetManager/PresetUpdateErrorWindow", "Message_file_invalid") },
        { pipe.getFile(), text ("Dialogs/PresetManager/PresetUpdateErrorWindow", "Message_file_invalid") },
        { unplayableFile ("odd.kop"), text ("Dialogs/PresetSelection", "Incompatible") },
    };
    for (const auto& [file, message] : cases)
    {
        // A new driver for each case, so its first record belongs to this file.
        testsupport::ModalDriver driver;
        driver.answer().click (text ("Words", "OK"));
        plugged.unit->clearWrittenReports();
        run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (run.waitForEnd());
        // Loading to play fails on such a file, whereas sending a list that contains one finishes
        // and merely reports it.
        EXPECT_EQ (run.status, model::Command::statusFailed);
        EXPECT_EQ (run.reason, "unable to send preset");
        EXPECT_EQ (driver.getRecords().front().message, message);
        // The refusal must come before any preset write, so the preset being played is left alone.
        EXPECT_TRUE (slotsWritten().empty());
    }
    // The pipe had no reader to release, which confirms that the command did not open it.
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
}

TEST_F (PresetCommandTest, AnEqualiserResetIsShownThenThePresetIsLoaded)
{
    // A is on the unit, so the equaliser remark is the only one to expect.
    const auto file = equaliserResetFile ("reset eq.kop", "A");
    testsupport::ModalDriver driver;
    driver.answer().click (text ("Words", "OK"));
    run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
    EXPECT_EQ (driver.getRecords().front().message, text ("Dialogs/PresetSelection", "CustomEQReset"));
    // The remark does not stop the load: the star preset carries the file's name afterwards.
    EXPECT_EQ (unitName (dravon().getHardwareDescription().presetCount), "RESET EQ");
}

TEST_F (PresetCommandTest, AnImpulseResponsePresetReportsWhatTheUnitsBanksLackOnce)
{
    const common::UserMessageAccessor messages ("Dialogs/PresetSelection");
    // A folder value selects the bank in which the matching speaker name is looked for.
    // bankHoldsIt decides whether the bank contains IRX.
    struct Case
    {
        const char* speaker0;
        const char* speaker1;
        int folder0, folder1;
        bool bankHoldsIt;
        juce::String expected;
    };
    const Case cases[] = {
        { "IRX", "", 0, 4, false, messages ("MissingIR", "IRX") },   // the memory card is not checked
        { "IRX", "IRX", 0, 0, false, messages ("MissingIR", "IRX") }, // the same remark shown once
        { "IRX", "", 0, 0, true, messages ("IRNotSet", text ("Common/IrLabel", "B")) },
        { "IRX", "IRY", 0, 7, true, {} },                             // a value that names no bank
    };
    for (const auto& c : cases)
    {
        // The bank is replaced in each round, with an empty list when it should lack the IR, so no
        // entry is left over from the round before.
        std::vector<dravon::UserIRSlot> slots;
        if (c.bankHoldsIt)
            slots.push_back ({ 0, "IRX", {}, 1 });
        // The manager numbers this bank 1, while folder value 0 in the preset refers to it: the
        // third case finds IRX that way.
        dravon().getUserIRBankManager().updateBank (1, slots);

        // Mode 2 makes it an impulse-response preset, so the speaker names stand for IRs and not
        // for cabinets.
        auto loader = preset (2, c.speaker0);
        loader.speakerName1 = c.speaker1;
        loader.values[0][dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_0] = c.folder0;
        loader.values[0][dravon::symbolic::PARAM_SIMUHP_FOLDER_IR_1] = c.folder1;
        const auto file = write ("loader.kop", *document (loader));

        testsupport::ModalDriver driver;
        // Without an expected text no answer is scripted, and a remark would then fail the driver.
        if (c.expected.isNotEmpty())
            driver.answer().click (text ("Words", "Ok"));
        run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
        ASSERT_TRUE (driver.runUntilAnswered (20000));
        ASSERT_TRUE (run.waitForEnd());
        EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
        if (c.expected.isNotEmpty())
        {
            // Both slots of the second case lack IRX. A repeated remark would make this text
            // longer than the expected one.
            EXPECT_EQ (driver.getRecords().front().message, c.expected) << c.speaker1 << " " << c.folder1;
        }
        ASSERT_TRUE (settle());
        EXPECT_TRUE (audioHeaders().empty()) << "a loader preset previews no cabinet";
    }
}

//==============================================================================
TEST_F (PresetCommandTest, SavingOnTheComputerWritesAFileThatReadsBackAsTheUnitsPreset)
{
    // 40 letters, longer than a stored name may be, so the cut can be seen below.
    const auto destination = temp.getFolder().getChildFile (juce::String::repeatedString ("n", 40) + ".kop");
    dravon::FullPresetDescription saved;
    bool ended = false;
    common::ObserverFunction<model::CommandExecutionEvent> observer ([&] (const model::CommandExecutionEvent& event)
    {
        ended = true;
        EXPECT_EQ (event.command.getStatus(), model::Command::statusFinished) << event.command.getMessage();
        // The description is copied inside the event, while the command is at hand. The fixture's
        // own runner keeps the status and reason used elsewhere, so this test observes the command
        // itself.
        if (const auto* command = dynamic_cast<const remote::SavePresetOnComputerCommand*> (&event.command))
            saved = command->getDescription();
    });
    {
        model::Editor editor (*unitModel);
        editor.post<remote::SavePresetOnComputerCommand> (&observer, *session, destination, true);
    }
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 20000));
    // The 40 letters are cut to 32 and stay lower case, unlike the names given to files sent to
    // the unit.
    EXPECT_EQ (saved.descriptor.name, juce::String::repeatedString ("n", 32));

    const auto reader = remote::readPresetFile (destination, description());
    ASSERT_NE (reader, nullptr);
    auto read = reader->getDescription();
    EXPECT_EQ (read.values, saved.values);
    EXPECT_EQ (read.descriptor.mode, saved.descriptor.mode);
    EXPECT_EQ (read.speakerName0, "A") << "the unit's current cabinet";
    EXPECT_EQ (read.speakerName1, "") << "a tessel has one speaker channel";
    // Guards the comparison above, which two empty sets of values would also pass.
    EXPECT_FALSE (read.values.empty());

    // Written again, it is the same preset.
    const auto again = temp.getFolder().getChildFile ("again.kop");
    // A second trip through writer and reader must give an equal description, so neither of them
    // loses or changes a value.
    ASSERT_TRUE (dravonmodel::PresetFile::save (again, *document (read)).wasOk());
    const auto reread = remote::readPresetFile (again, description());
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getDescription(), read);
}

TEST_F (PresetCommandTest, CancelOnFileExistsLeavesTheFileAndFinishes)
{
    const auto destination = temp.getFolder().getChildFile ("keep.kop");
    // The content is what shows later whether the file was touched.
    destination.replaceWithText ("mine");
    {
        testsupport::ModalDriver driver;
        driver.answer().click (text ("Words", "Cancel"));
        run.post<remote::SavePresetOnComputerCommand> (*unitModel, *session, destination, true);
        ASSERT_TRUE (driver.runUntilAnswered (20000));
        ASSERT_TRUE (run.waitForEnd());
        // Cancelling is reported as a normal end, so callers cannot take this status as proof that
        // a file was written.
        EXPECT_EQ (run.status, model::Command::statusFinished);
        EXPECT_EQ (destination.loadFileAsString(), "mine");
        EXPECT_EQ (driver.getRecords().front().message, common::UserMessageAccessor (remote::SavePresetOnComputerCommand::messageGroup) (
                                                            "FileExists", "keep.kop", text ("Words", "OK"), text ("Words", "Cancel")));
    }

    // A folder is no destination.
    testsupport::ModalDriver folderDriver;
    folderDriver.answer().click (saveText ("Button"));
    // The temporary folder itself is given as the destination, which must lead to a notice and not
    // to an attempt to write.
    run.post<remote::SavePresetOnComputerCommand> (*unitModel, *session, temp.getFolder(), true);
    ASSERT_TRUE (folderDriver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (folderDriver.getRecords().front().message, saveText ("NoDestination"));
}

TEST_F (PresetCommandTest, AnImpulseResponsePresetIsNotSavedWhileACabinetIsPreviewed)
{
    // The unit answers with the star preset's values: make it an impulse-response preset.
    const int star = description().presetCount;
    // The unit stores values by hardware index, so the symbolic index has to be translated before
    // the stored preset can be changed.
    const auto position = description().parameterDictionary->hardwareIndexOf (dravon::symbolic::PARAM_PRESET_MODE);
    ASSERT_TRUE (position.has_value());
    // A copy is edited and put back with setPreset, since changing the copy alone would leave the
    // unit as it was.
    auto current = plugged.unit->getPreset (star);
    current.mode = 2;
    if (current.values.empty())
        current.values.resize (1);
    // Grown to at least position + 1 entries, so that the write below stays inside: position 5
    // needs 6. A longer list is not shortened.
    if ((int) current.values[0].size() <= *position)
        current.values[0].resize ((size_t) *position + 1, 0);
    // The mode is held in two places, the preset's header and its values, and both must agree.
    current.values[0][(size_t) *position] = 2;
    plugged.unit->setPreset (star, current);
    // Turns the preview on. Together with the IR preset this is the combination that may not be
    // saved.
    unitInt ("speaker_mode").setValue (1);
    const auto destination = temp.getFolder().getChildFile ("ir.kop");
    testsupport::ModalDriver driver;
    driver.answer().click (saveText ("Button"));
    run.post<remote::SavePresetOnComputerCommand> (*unitModel, *session, destination, true);
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished);
    EXPECT_EQ (driver.getRecords().front().message, common::UserMessageAccessor (remote::SavePresetOnComputerCommand::messageGroup) ("IRPreviewModeCannotBeSaved", "A"));
    // The command ends as finished, so the missing file is what proves that nothing was saved.
    EXPECT_FALSE (destination.exists());
}

TEST_F (PresetCommandTest, TheCabinetNoticeFollowsItsPreferenceAndTheFileIsWrittenEitherWay)
{
    // In this speaker mode the current cabinet is treated as not being on the unit, which brings a
    // notice but does not prevent saving.
    unitInt ("speaker_mode").setValue (2);
    const auto first = temp.getFolder().getChildFile ("first.kop");
    testsupport::ModalDriver driver;
    // Two clicks in one dialog: the first takes the option not to show it again, the second closes
    // it.
    driver.answer().click (text ("Common/Messages", "DontShowAgain")).click (text ("Words", "OK"));
    run.post<remote::SavePresetOnComputerCommand> (*unitModel, *session, first, true);
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (driver.getRecords().front().message,
               common::UserMessageAccessor (remote::SavePresetOnComputerCommand::messageGroup) ("CabinetNotOnDravon", "A"));
    EXPECT_TRUE (first.existsAsFile());
    // The choice went into the registered preferences, which the second save then obeys.
    EXPECT_FALSE (presetPreferences.showPreviewCabinetSaving_.get());

    const auto second = temp.getFolder().getChildFile ("second.kop");
    // Run without a driver, as no notice may appear any more. The mode is unchanged, so the
    // preference alone makes the difference.
    ASSERT_EQ (run.run<remote::SavePresetOnComputerCommand> (*unitModel, *session, second, true), model::Command::statusFinished);
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
TEST_F (PresetCommandTest, SavingOnTheUnitNamesTheStarPresetThenSavesItIntoTheSlot)
{
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (run.run<remote::SavePresetOnDravonCommand> (*unitModel, 5, juce::String ("clean")), model::Command::statusFinished) << run.reason;
    const int star = description().presetCount;
    std::vector<juce::String> frames;
    // Turns the two kinds of frames of interest into short texts, so that order, slot and name can
    // be compared in one list. Other frames are ignored.
    for (const auto& frame : environment.framesWritten (*plugged.unit))
    {
        // The second byte is the slot and the name starts at the third. It is read as a C string,
        // so it must end with a zero byte.
        if (frame[0] == 3)
            frames.push_back ("name " + juce::String (frame[1]) + " " + juce::String (reinterpret_cast<const char*> (frame.data() + 2)));
        else if (frame[0] == 4 && frame[1] == 115)
            frames.push_back ("save " + juce::String (frame[2]));
    }
    // Naming goes to the star preset, not to slot 5, and comes before the save that copies it
    // there. The other order would store the old name. The name arrives in capitals.
    EXPECT_EQ (frames, (std::vector<juce::String> { "name " + juce::String (star) + " CLEAN", "save 5" }));
    // The session's list and the unit's own store are checked separately, since either could be
    // right without the other.
    EXPECT_EQ (dravon().getPresetManager().getPresets()[5].name, "CLEAN") << "the unit's answer";
    EXPECT_EQ (unitName (5), "CLEAN");
}

TEST (SavePresetOnDravon, SlotsOutsideTheNumberedOnesFailBeforeAnythingIsSent)
{
    orrinettest::SessionTestEnvironment environment;
    auto session = environment.openSession ("pivar");
    ASSERT_NE (session, nullptr);
    // With 99 slots the valid ones are 0 to 98. The cases below are one under, one over and far
    // over, so this size has to hold for 99 to be the edge.
    ASSERT_EQ (session->getDravon()->getHardwareDescription().presetListSize, 99);
    orrinettest::CommandRun run;
    for (const int slot : { -1, 99, 128 })
    {
        // Cleared for each slot, so the check for an empty record covers this attempt alone.
        environment.getUnit()->clearWrittenReports();
        EXPECT_EQ (run.run<remote::SavePresetOnDravonCommand> (*session->getDravonModel(), slot, juce::String ("x")), model::Command::statusFailed);
        EXPECT_EQ (run.reason, "invalid preset index") << slot;
        EXPECT_TRUE (environment.framesWritten (*environment.getUnit()).empty()) << slot;
    }
}
//==============================================================================
struct OrvelPresetCommandTest : PresetCommandTest
{
    // Picks a unit with two preset instances. Each instance is a channel with its own mode and
    // speaker name, which the tests below rely on.
    std::string unitModelName() const override { return "orvel"; }
};

TEST_F (OrvelPresetCommandTest, AChannelPlayingAUserIRTheUnitLacksIsReportedAndTheFileStillSent)
{
    markUnused ({ 0 });
    auto twoChannels = preset (0, "A");
    // Two sets of values are needed before the second one is indexed below.
    ASSERT_EQ (twoChannels.values.size(), 2u);
    ASSERT_EQ (twoChannels.values[1].count (dravon::symbolic::PARAM_SIMUHP_MODE), 1u);
    // The first channel plays a cabinet and the second a user IR, so speakerName0 is looked for
    // among the cabinets and speakerName1 among the IRs.
    twoChannels.values[0][dravon::symbolic::PARAM_SIMUHP_MODE] = 1;
    twoChannels.values[1][dravon::symbolic::PARAM_SIMUHP_MODE] = 2;
    twoChannels.speakerName1 = "ROOM IR";
    const auto file = write ("two channels.kop", *document (twoChannels));

    juce::String report;
    testsupport::ModalDriver driver;
    driver.answer().then ([&] (testsupport::ModalView& view) { report = view.getMessage(); }).click (sendText ("OK"));
    plugged.unit->clearWrittenReports();
    run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { file }, 0);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
    const common::UserMessageAccessor messages (remote::SendFilePresetsToDravonCommand::messageGroup);
    // Searches for the file's block alone, since the introduction of the report is covered by
    // another test. The line break at the end keeps a longer name from matching.
    EXPECT_TRUE (report.contains ("two channels.kop\n- " + messages ("MissingIR", "ROOM IR") + "\n")) << report;
    EXPECT_FALSE (report.contains (messages ("MissingCabinet", "A"))) << "A is in the unit's bank";
    // As with a missing cabinet, the remark does not keep the file from being sent.
    EXPECT_EQ (unitName (0), "TWO CHANNELS");
}

TEST_F (OrvelPresetCommandTest, AFileWithoutBothChannelsIsRefusedAsInvalid)
{
    markUnused ({ 0 });
    auto oneChannel = preset (0, "A");
    // Drops the second instance, so the file is well formed but incomplete for this unit.
    oneChannel.values.resize (1);
    const auto file = write ("one channel.kop", *document (oneChannel));
    // The reader refuses such a file with a null result, which both commands below must handle.
    ASSERT_EQ (remote::readPresetFile (file, description()), nullptr);

    // Sent into the unit's slots: listed as invalid, and nothing is written.
    plugged.unit->clearWrittenReports();
    {
        juce::String report;
        testsupport::ModalDriver driver;
        driver.answer().then ([&] (testsupport::ModalView& view) { report = view.getMessage(); }).click (sendText ("OK"));
        run.post<remote::SendFilePresetsToDravonCommand> (*unitModel, *session, std::vector<juce::File> { file }, 0);
        ASSERT_TRUE (driver.runUntilAnswered());
        ASSERT_TRUE (run.waitForEnd());
        // The incomplete file is reported with the same text as one that cannot be parsed.
        EXPECT_TRUE (report.contains ("one channel.kop\n- " + sendText ("InvalidFile") + "\n")) << report;
        EXPECT_TRUE (slotsWritten().empty());
    }

    // Loaded to play: refused before the unit is touched.
    testsupport::ModalDriver refusal;
    refusal.answer().click (text ("Words", "OK"));
    run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
    ASSERT_TRUE (refusal.runUntilAnswered (20000));
    ASSERT_TRUE (run.waitForEnd());
    // Here the command fails, while the send above ends normally with the file in its report.
    EXPECT_EQ (run.status, model::Command::statusFailed);
    EXPECT_EQ (refusal.getRecords().front().message, text ("Dialogs/PresetManager/PresetUpdateErrorWindow", "Message_file_invalid"));
    EXPECT_TRUE (slotsWritten().empty());
}

TEST_F (OrvelPresetCommandTest, SavingOnTheComputerNamesTheCabinetsOfBothChannels)
{
    // One cabinet channel, two instances: each instance is a channel with its own cabinet.
    ASSERT_EQ (description().channelCount, 1);
    auto* second = session->getCabinetHandler (1);
    ASSERT_NE (second, nullptr);
    // The second channel is given a cabinet of its own, B, so that a save which took one handler's
    // cabinet for both names would be noticed.
    second->setCurrentCabinet (*session->getCabinetLibrary().getCabinet (juce::String ("B")));
    // The choice has to reach the unit before the save reads the preset back.
    ASSERT_TRUE (settle());
    ASSERT_NE (second->getCurrentCabinet(), nullptr);

    const auto destination = temp.getFolder().getChildFile ("both.kop");
    ASSERT_EQ (run.run<remote::SavePresetOnComputerCommand> (*unitModel, *session, destination, true), model::Command::statusFinished)
        << run.reason;
    const auto reader = remote::readPresetFile (destination, description());
    ASSERT_NE (reader, nullptr);
    // The first channel's cabinet is taken from its handler and not assumed. Without a current
    // one, the file must name none.
    const auto* first = session->getCabinetHandler (0)->getCurrentCabinet();
    EXPECT_EQ (reader->getDescription().speakerName0, first != nullptr ? first->name.get() : juce::String());
    EXPECT_EQ (reader->getDescription().speakerName1, "B");
}

TEST_F (OrvelPresetCommandTest, AFileWhoseSecondChannelPlaysAnUnknownCabinetSaysSo)
{
    auto twoChannels = preset (0, "A");
    ASSERT_EQ (twoChannels.values.size(), 2u);
    twoChannels.values[0][dravon::symbolic::PARAM_SIMUHP_MODE] = 0;
    // The second channel plays a cabinet, so its name is looked up. A is on the unit and gives no
    // remark, which leaves NOWHERE as the only one.
    twoChannels.values[1][dravon::symbolic::PARAM_SIMUHP_MODE] = 1;
    twoChannels.speakerName1 = "NOWHERE";
    const auto file = write ("second.kop", *document (twoChannels));

    testsupport::ModalDriver driver;
    driver.answer().click (text ("Words", "Ok"));
    run.post<remote::SwitchToPresetCommand> (*unitModel, *session, file.getFullPathName(), -1);
    ASSERT_TRUE (driver.runUntilAnswered (20000));
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.status, model::Command::statusFinished) << run.reason;
    ASSERT_FALSE (driver.getRecords().empty());
    EXPECT_EQ (driver.getRecords().front().message, common::UserMessageAccessor ("Dialogs/PresetSelection") ("UnknownCab", "NOWHERE"));
}

TEST_F (OrvelPresetCommandTest, AChannelNamingNoCabinetIsToldByItsOwnName)
{
    const common::UserMessageAccessor messages (remote::SwitchToPresetCommand::messageGroup);
    const auto channelA = messages ("DefaultCabChannelA"), channelB = messages ("DefaultCabChannelB");
    // Makes sure that the message exists. Otherwise the library's placeholder would be compared
    // with itself and the cases would pass without a real text.
    ASSERT_NE (channelA, common::DefaultUserMessageLibrary().getMissingText());
    // The two texts must differ, or naming the wrong channel would go unnoticed.
    ASSERT_NE (channelA, channelB);
    // Expected texts are built from parts: the first channel's remark comes first, and a blank
    // line separates it from the second. An empty name is told by its channel, an unknown one by
    // the name itself.
    struct Case
    {
        const char* speaker0;
        const char* speaker1;
        juce::String expected;
    };
    // A is in the unit's bank: it is not remarked on.
    const Case cases[] = {
        { "", "A", channelA },
        { "A", "", channelB },
        { "", "", channelA + "\n\n" + channelB },
        { "NOWHERE", "", messages ("UnknownCab", "NOWHERE") + "\n\n" + channelB },
        { "A", "NOWHERE", messages ("UnknownCab", "NOWHERE") },
    };
    for (const auto& c : cases)
    {
        auto twoChannels = preset (0, c.speaker0);
        // Both channels are set to play cabinets, so both names are checked.
        twoChannels.values[0][dravon::symbolic::PARAM_SIMUHP_MODE] = 1;
        twoChannels.values[1][dravon::symbolic::PARAM_SIMUHP_MODE] = 1;
        twoChannels.speakerName1 = c.speaker1;
        // A single dialog carries both remarks, as the helper scripts one answer and returns the
        // first message.
        EXPECT_EQ (remarkOnLoading (write ("channels.kop", *document (twoChannels))), c.expected)
            << "A: '" << c.speaker0 << "', B: '" << c.speaker1 << "'";
    }
}

TEST_F (OrvelPresetCommandTest, ASaveOnTheUnitNamesTheStarFirstThenSaves)
{
    plugged.unit->clearWrittenReports();
    // The same order as on a unit with one instance: naming the star preset must come before
    // saving it, whatever the number of channels.
    ASSERT_EQ (run.run<remote::SavePresetOnDravonCommand> (*unitModel, 2, juce::String ("Live")), model::Command::statusFinished) << run.reason;
    EXPECT_EQ (dravon().getPresetManager().getPresets()[2].name, "LIVE");
    std::vector<int> order;
    for (const auto& frame : environment.framesWritten (*plugged.unit))
        if (frame[0] == 3 || (frame[0] == 4 && frame[1] == 115))
            order.push_back (frame[0]);
    // One frame of each kind, so two instances do not lead to a second naming or a second save.
    EXPECT_EQ (order, (std::vector<int> { 3, 4 }));
}
} // namespace
