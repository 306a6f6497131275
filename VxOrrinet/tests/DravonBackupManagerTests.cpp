/*
 * Takes whole backups of a simulated unit through DravonBackupManager, from the file chooser to
 * the closing box, and loads some of them back. Most tests open a unit, queue the dialog answers
 * in the order the dialogs come, launch, and run the message loop until the batch has ended. They
 * then check which steps ran, what was shown and logged, whether the file exists and is signed,
 * and that no work folder stays behind. The round trips also wipe the simulator between backup and
 * restore and compare its contents with a snapshot. Clock and signer are static settings of the
 * manager, so the fixture resets them.
 */
#include "RestoreFixtures.h"

#include <VxOrrinet/DravonBackupManager.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/SignedFile.h>

#include <gtest/gtest.h>

#include <mutex>

namespace
{
using namespace restoretest;
using remote::DravonBackupManager;

// The text with this id in one group of the backup dialogs; for example "Done" and "Title" look up
// Title under Dialogs/DravonBackup/Done.
juce::String backupText (const juce::String& group, const char* id)
{
    return common::UserMessageAccessor ("Dialogs/DravonBackup/" + group) (id);
}

/** What kind of backup step a command of the finished batch was. */
juce::String kindOf (const model::Command& command)
{
    // The first matching cast decides. A command of another type is named "other" instead of being
    // skipped, so an unexpected step shows up in the joined list that the tests compare.
    if (dynamic_cast<const remote::BackupDravonPresetsCommand*> (&command) != nullptr)
        return "presets";
    if (dynamic_cast<const remote::BackupCabinetsCommand*> (&command) != nullptr)
        return "cabinets";
    if (dynamic_cast<const remote::BackupDravonUserIRsCommand*> (&command) != nullptr)
        return "irs";
    if (dynamic_cast<const remote::BackupSetupParametersCommand*> (&command) != nullptr)
        return "setup";
    if (dynamic_cast<const model::zip::ZipFolderCommand*> (&command) != nullptr)
        return "zip";
    return "other";
}

/** Per slot, the impulse response's name and its samples (between the 96-byte header and
    the closing sums) as the unit keeps them. */
std::map<int, std::pair<std::string, std::vector<std::uint8_t>>> samplesOf (const std::map<int, std::vector<std::uint8_t>>& bank)
{
    // Blocks of 100 bytes or fewer are left out, as 96 header bytes and 4 closing bytes leave no
    // room for samples. A block of 220 bytes gives the 120 bytes from offset 96 to 215. The sums
    // are cut off, so two banks compare equal by name and samples alone.
    std::map<int, std::pair<std::string, std::vector<std::uint8_t>>> result;
    for (const auto& [slot, block] : bank)
        if (block.size() > 100)
            result[slot] = { std::string (reinterpret_cast<const char*> (block.data() + 2)), std::vector<std::uint8_t> (block.begin() + 96, block.end() - 4) };
    return result;
}

/** The error lines logged while it lives. */
struct ErrorLines : common::Observer<common::Logger::Event>
{
    // Registration is tied to the object's life, so an instance has to be made before the backup
    // whose errors it should catch.
    ErrorLines() { common::Logger::instance().registerObserver (this); }
    ~ErrorLines() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        if (event.type == common::Logger::Error)
        {
            // The list is touched under the lock both here and in containing, so a line logged on
            // another thread cannot disturb a reading.
            const std::lock_guard<std::mutex> guard (lock);
            lines.add (event.message);
        }
        return {};
    }

    /** The lines that contain the text. */
    juce::StringArray containing (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (lock);
        juce::StringArray found;
        for (const auto& line : lines)
            if (line.contains (text))
                found.add (line);
        return found;
    }

    std::mutex lock;
    juce::StringArray lines;
};

/** A unit session and a backup manager on it, the clock at 5 March 2021 14:07. */
struct BackupManagerTest : ::testing::Test, RestoreSession
{
    BackupManagerTest()
    {
        // Months count from 0 in juce::Time, so 2 is March. The file name made from this clock
        // ends in 20210305-1407; the 31 seconds do not appear in it.
        DravonBackupManager::setClock ([] { return juce::Time (2021, 2, 5, 14, 7, 31); });
    }

    // Both settings outlive the fixture, so a fixed clock or a failing signer would otherwise
    // carry over into later tests.
    ~BackupManagerTest() override
    {
        DravonBackupManager::setClock ({});
        DravonBackupManager::setSigner ({});
    }

    // Two separate places: the folder that the chooser offers for finished backups, and the one
    // below the application data where a running backup collects its parts.
    juce::File backupFolder() const { return common::RuntimeEnvironment::instance().getBackupDirectory(); }
    juce::File workFolders() const { return common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile ("Backups"); }

    /** Launches the backup and answers: the file chooser picks the file, the progress window
        is left alone, the closing boxes are acknowledged. Returns the kinds of commands the
        batch ran (empty when it never ended). */
    juce::StringArray backUpTo (const juce::File& file, int closingBoxes = 1, bool overwrite = false)
    {
        // The queue has to match the order of the dialogs: chooser, overwrite question if the file
        // exists, progress window, closing boxes. An answer too many or too few would be applied
        // to the wrong dialog or leave the driver waiting.
        driver.answer().pickFile (file);
        if (overwrite)
            driver.answer()
                .then ([this] (testsupport::ModalView&)
                {
                    // The chooser below comes back to the top for a moment once this is answered.
                    if (auto* chooser = juce::ModalComponentManager::getInstance()->getModalComponent (1))
                        driver.ignore (*chooser);
                })
                .click (TRANS ("Overwrite"));
        // The progress window is handed to ignore because the batch closes it itself; the driver
        // can then go on to the boxes that follow.
        driver.answer().then ([this] (testsupport::ModalView& view) { driver.ignore (view.getComponent()); });
        for (int i = 0; i < closingBoxes; ++i)
            driver.answer().click (TRANS ("OK"));

        // The callback writes to these locals by reference, so the function must not return before
        // the batch has ended.
        juce::StringArray kinds;
        bool ended = false;
        DravonBackupManager manager (*cabinets.session);
        manager.launch (nullptr, [&] (const model::Command& command)
        {
            // Just the commands the batch lists as executed are named. A batch that fails gives a
            // shorter list, in which the failing step itself does not appear.
            ended = true;
            if (const auto* batch = dynamic_cast<const model::CommandBatch*> (&command))
                for (const auto& executed : batch->getExecutedCommands())
                    kinds.add (kindOf (*executed));
        });
        EXPECT_TRUE (driver.runUntilAnswered (60000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 60000)) << "the backup never ended";
        // The callback comes before the context has left the model. This wait lets it go, so that
        // a test goes on with a unit model that is no longer busy; its result is not checked.
        testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 10000);
        return kinds;
    }

    testsupport::TempFolder temp;
};

TEST_F (BackupManagerTest, TheDialogOffersProductSerialAndTimeAndCancelWritesNothing)
{
    ASSERT_TRUE (open ("tessel"));
    // Name and serial number are set by hand to make the offered file name predictable.
    unit().getHardwareDescription().name = "X";
    unit().getHardwareDescription().serialNumber = "12345678";

    juce::File offered;
    // The chooser is inspected while it is open and then cancelled, so the test sees the
    // suggestion without starting a batch.
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            auto* browser = view.findFileBrowser();
            ASSERT_NE (browser, nullptr);
            offered = browser->getSelectedFile (0);
            EXPECT_EQ (view.getTitle(), backupText ("SaveBackupFile", "Title"));
        })
        .cancelFileChooser();
    DravonBackupManager (*cabinets.session).launch (nullptr);
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (offered, backupFolder().getChildFile ("X 12345678 20210305-1407.vxtb"));
    EXPECT_FALSE (workFolders().exists()) << "a cancelled backup makes no work folder";
    EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    // Month 11 is December, and hour 9 and minute 5 are padded to two digits, which gives
    // 20211224-0905.
    EXPECT_EQ (DravonBackupManager::defaultFileName (unit(), juce::Time (2021, 11, 24, 9, 5)), "X 12345678 20211224-0905.vxtb");
}

TEST_F (BackupManagerTest, AUnitInItsBootLoaderIsNotBackedUp)
{
    ASSERT_TRUE (open ("tessel"));
    // State 1 stands for a unit that is still in its boot loader. It is set after opening, since
    // the session itself needs a unit that answers.
    unit().getHardwareDescription().identificationState = 1;
    driver.answer().click (TRANS ("OK"));
    DravonBackupManager (*cabinets.session).launch (nullptr);
    ASSERT_TRUE (driver.runUntilAnswered());
    // A single record means that the warning was the only dialog: the file chooser never opened.
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, backupText ("NotBooted", "Title"));
    EXPECT_EQ (driver.getRecords()[0].message, common::UserMessageAccessor ("Dialogs/DravonBackup/NotBooted") ("Message", unit().getHardwareDescription().name));
    EXPECT_FALSE (workFolders().exists());
}

TEST_F (BackupManagerTest, ATesselBacksUpEveryBankBetweenCabinetsAndSetup)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = temp.getChildFile ("tessel.vxtb");
    // The four "irs" are one step for each impulse response bank. Packing comes last, when the
    // parts it packs have been written.
    EXPECT_EQ (backUpTo (file).joinIntoString (","), "presets,cabinets,irs,irs,irs,irs,setup,zip");
    EXPECT_EQ (driver.getRecords().back().title, backupText ("Done", "Title"));
    EXPECT_TRUE (common::file_signing::VelaruneSignature::validateFileSignature (file).wasOk());
    EXPECT_EQ (workFolders().getNumberOfChildFiles (juce::File::findDirectories), 0) << "the packing removed the work folder";
}

TEST_F (BackupManagerTest, AnOrvelBacksUpPresetsCabinetsAndSetupOnly)
{
    ASSERT_TRUE (open ("orvel", { "CLEAN", "DRIVE" }));
    const auto file = temp.getChildFile ("orvel.vxtb");
    // No "irs" step for this unit, and the closing order of setup and packing stays the same.
    EXPECT_EQ (backUpTo (file).joinIntoString (","), "presets,cabinets,setup,zip");
    EXPECT_TRUE (common::file_signing::VelaruneSignature::validateFileSignature (file).wasOk());
}

TEST_F (BackupManagerTest, AFailingBatchAfterAnOverwriteLeavesNoFile)
{
    ASSERT_TRUE (open ("tessel"));
    // The generic model has no setup parameters: the batch fails there.
    ASSERT_TRUE (cabinets.session->initializeDravonModel ({}));
    // The file has to exist beforehand, otherwise the overwrite question would not come and the
    // answer queued for it would meet the next dialog.
    const auto file = temp.writeFile ("old.vxtb", "an older backup");
    ErrorLines errors;
    EXPECT_EQ (backUpTo (file, 1, true).joinIntoString (","), "presets,cabinets,irs,irs,irs,irs") << "the batch stopped at the setup";
    // The failing step logged its cause; the file that was never written is not signed, and
    // the end of the backup adds nothing of its own.
    EXPECT_FALSE (errors.containing ("No setup parameters").isEmpty()) << errors.containing ({}).joinIntoString ("\n");
    EXPECT_TRUE (errors.containing ("Failed to sign").isEmpty()) << errors.containing ({}).joinIntoString ("\n");
    EXPECT_TRUE (errors.containing ("backupEnded").isEmpty()) << errors.containing ({}).joinIntoString ("\n");
    EXPECT_FALSE (file.exists()) << "the old file went before the batch, the new one never came";
    EXPECT_EQ (driver.getRecords().back().title, backupText ("Error", "Title"));
    // The box passes on the text of the step that failed, and not a general one.
    EXPECT_EQ (driver.getRecords().back().message, common::UserMessageAccessor ("Dialogs/DravonBackup/Error") ("Message", "No setup parameters"));
    EXPECT_EQ (workFolders().getNumberOfChildFiles (juce::File::findDirectories), 0) << "a failed backup leaves no work folder behind";
}

/** The unit goes while the user chooses the file; Save then starts a backup that cannot
    read anything. It says so, and leaves neither a file nor its work folder behind. */
TEST_F (BackupManagerTest, AUnitUnpluggedWhileTheFileIsChosenLeavesNoWorkFolder)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = temp.getChildFile ("gone.vxtb");
    driver.answer()
        .then ([this] (testsupport::ModalView&)
        {
            // Unplugged from within the chooser's answer, and the file is picked once the channel
            // reports its error. The backup thus starts with the loss already known, instead of
            // racing against its discovery.
            environment().getBus().unplugAll();
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return unit().getChannel() != nullptr && unit().getChannel()->isOnError(); },
                                                           20000));
        })
        .pickFile (file);
    // The progress window, when it comes before the failure, is let be; the box is answered.
    std::function<void (testsupport::ModalView&)> answerBox = [&] (testsupport::ModalView& view)
    {
        // A view without a message is taken for the progress window. It is ignored, and the same
        // handler is queued again for the next dialog, as an answer serves for one dialog. Whether
        // the progress window appears or not, the error box gets its OK.
        if (view.getMessage().isEmpty())
        {
            driver.ignore (view.getComponent());
            driver.answer().then (answerBox);
            return;
        }
        view.click (TRANS ("OK"));
    };
    // The handler is captured by reference when it queues itself again, so answerBox must stay
    // alive until the driver has finished.
    driver.answer().then (answerBox);

    bool ended = false;
    int status = 0;
    // The manager is a temporary that is gone after this statement, so the running batch must not
    // depend on it.
    DravonBackupManager (*cabinets.session).launch (nullptr, [&] (const model::Command& batch)
    {
        ended = true;
        status = batch.getStatus();
    });
    EXPECT_TRUE (driver.runUntilAnswered (60000));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended; }, 60000)) << "the backup never ended";
    testsupport::runMessageLoopUntil ([this] { return unitModel().getExecutionContexts().empty(); }, 10000);

    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (driver.getRecords().back().title, backupText ("Error", "Title"));
    EXPECT_FALSE (file.exists());
    // The parent folder stays while its contents go. Its existence shows that the run got past the
    // chooser, without which the empty count below would prove nothing.
    ASSERT_TRUE (workFolders().isDirectory()) << "the backup got as far as its work folder";
    EXPECT_EQ (workFolders().getNumberOfChildFiles (juce::File::findDirectories | juce::File::findFiles), 0)
        << workFolders().findChildFiles (juce::File::findDirectories, false).getFirst().getFullPathName();
}

TEST_F (BackupManagerTest, AFileThatCannotBeSignedIsAFailedBackup)
{
    ASSERT_TRUE (open ("tessel"));
    // The signer is replaced by one that fails with a known reason, so the steps and the packing
    // run normally and the failure comes at the very end.
    DravonBackupManager::setSigner ([] (const juce::File&) { return juce::Result::fail ("no room"); });
    const auto file = temp.getChildFile ("unsigned.vxtb");
    ErrorLines errors;
    backUpTo (file);
    const auto ended = errors.containing ("backupEnded");
    ASSERT_EQ (ended.size(), 1) << errors.containing ({}).joinIntoString ("\n");
    // The part between "backupEnded@" and the colon is left unchecked; prefix, file path and the
    // signer's reason are what counts.
    EXPECT_TRUE (ended[0].startsWith ("backupEnded@") && ended[0].endsWith (": Failed to sign " + file.getFullPathName() + ": no room")) << ended[0];
    EXPECT_FALSE (file.exists());
    const auto& records = driver.getRecords();
    EXPECT_EQ (records.back().title, backupText ("Error", "Title")) << "only the failure is shown";
    // The user sees the general compression message, while the reason "no room" goes to the log.
    EXPECT_EQ (records.back().message, common::UserMessageAccessor ("Dialogs/DravonBackup/Error") ("Message", "Failed to compress backup"));
    // The one closing box was used up by the error, so no "Done" box was shown besides it.
    EXPECT_EQ (driver.getNumPendingAnswers(), 0u);
}

/** Backed up, wiped in the simulator, loaded again: the unit is as it was. */
TEST_F (BackupManagerTest, ARoundTripBringsBackPresetsCabinetsImpulseResponsesAndSetup)
{
    ASSERT_TRUE (open ("tessel", { "CLEAN", "DRIVE", "SOLO" }, { { "A", { "m57" } }, { "B", { "r121" } } }));
    sim().setUserIR (1, 0, "Room", irSamples (1));
    sim().setUserIR (1, 1, "Hall", irSamples (2));
    sim().setUserIR (3, 0, "Plate", irSamples (3));
    // The impulse responses were put straight into the simulator, so the session has to read banks
    // 1 and 3 to know of them before the backup.
    for (const dravon::Banks bank : { 1, 3 })
        ASSERT_TRUE (unit().getUserIRBankManager().loadBank (bank, 5000));
    auto setup = unitModel().getParameterSet()->getParameterSetReference (juce::String ("dravon-setup"));
    // 77 and 9 differ from the 5 and 1 set after the backup, so finding them at the end can only
    // be the work of the restore.
    ASSERT_TRUE (setup->getParameter ("level")->fromString ("77").wasOk());
    ASSERT_TRUE (setup->getParameter ("midi-channel")->fromString ("9").wasOk());
    // Lets messages still in the queue be handled, so that the snapshots below are taken from a
    // unit that has received the setup changes.
    testsupport::drainMessageQueue();

    // Names, values and banks are copied before the backup, as the simulator's own contents are
    // about to be overwritten.
    const auto presetsBefore = simPresetNames (3);
    std::vector<dravonsim::MemoryUnit::Preset> valuesBefore;
    for (int p = 0; p < 3; ++p)
        valuesBefore.push_back (sim().getPreset (p));
    const auto irsBefore = std::make_pair (sim().getBank (1), sim().getBank (3));

    const auto file = temp.getChildFile ("round.vxtb");
    backUpTo (file);
    ASSERT_TRUE (common::file_signing::VelaruneSignature::validateFileSignature (file).wasOk());

    // Wiped: no cabinet, blank presets, empty banks, other setup values.
    for (const int bank : { 0, 1, 3 })
        sim().clearBank (bank);
    // Gives the three presets another name and value; without this, a restore that skipped the
    // presets would pass unnoticed.
    for (int p = 0; p < 3; ++p)
        setPreset (p, "USER", 0);
    ASSERT_TRUE (setup->getParameter ("level")->fromString ("5").wasOk());
    ASSERT_TRUE (setup->getParameter ("midi-channel")->fromString ("1").wasOk());
    onComputer ({ "A", "B" });

    ASSERT_EQ (restore (fromFile (juce::File (file)), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
    EXPECT_EQ (simPresetNames (3), presetsBefore);
    // The values the unit's parameter dictionary names; other report positions carry nothing
    // of a preset, nor do the preview and the speaker-file selection of the moment (preset
    // files keep the speaker files by name).
    const auto* dictionary = unit().getHardwareDescription().parameterDictionary;
    ASSERT_NE (dictionary, nullptr);
    const juce::StringArray ofTheMoment { "PARAM_SIMUHP_PREVIEW", "PARAM_SIMUHP_SPEAKER", "PARAM_SIMUHP_WAVE0", "PARAM_SIMUHP_WAVE1" };
    for (int p = 0; p < 3; ++p)
    {
        // Compared by position in the first row of values. The size check comes first, since the
        // loop below indexes the old values with positions of the new ones.
        const auto after = sim().getPreset (p).values;
        ASSERT_EQ (after.size(), valuesBefore[(size_t) p].values.size());
        for (size_t position = 0; position < after[0].size(); ++position)
            if (const auto name = dictionary->nameOfHardwareIndex ((int) position); name && ! ofTheMoment.contains (*name))
            {
                EXPECT_EQ (after[0][position], valuesBefore[(size_t) p].values[0][position]) << "preset " << p << ", " << *name;
            }
    }
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B");
    // Compared without the closing sums, so names, slots and sample bytes have to match.
    EXPECT_EQ (samplesOf (sim().getBank (1)), samplesOf (irsBefore.first));
    EXPECT_EQ (samplesOf (sim().getBank (3)), samplesOf (irsBefore.second));
    // Guards the comparison above: with two entries in the snapshot, it cannot have passed on two
    // empty maps.
    EXPECT_EQ (samplesOf (irsBefore.first).size(), 2u);
    EXPECT_EQ (setup->getParameter ("level")->getParameterValueReference().toString(), "77");
    EXPECT_EQ (setup->getParameter ("midi-channel")->getParameterValueReference().toString(), "9");
}

/** Banks that hold impulse responses of the same names: their records cannot all be named
    after the impulse response in the archive, yet each one comes back under its own name, in
    its own bank, with its own samples. */
TEST_F (BackupManagerTest, ImpulseResponsesOfTheSameNamesInSeveralBanksComeBackUnderTheirNames)
{
    ASSERT_TRUE (open ("tessel", { "CLEAN", "DRIVE", "SOLO" }, { { "A", { "m57" } } }));
    const dravon::Banks banks[] = { 1, 2, 3 };
    juce::StringArray names;
    // Gives ir01 to ir08, used in three banks, so 24 impulse responses share eight names.
    for (int i = 1; i <= 8; ++i)
        names.add ("ir" + juce::String (i).paddedLeft ('0', 2));
    for (const auto bank : banks)
    {
        // The seed is the bank times 100 plus the slot, for example 203 for slot 3 of bank 2. With
        // eight slots no two seeds meet, so samples that land in the wrong bank or slot are
        // noticed.
        for (int slot = 0; slot < names.size(); ++slot)
            sim().setUserIR (bank, slot, names[slot].toStdString(), irSamples (bank * 100 + slot));
        ASSERT_TRUE (unit().getUserIRBankManager().loadBank (bank, 5000));
    }
    // Keyed by bank, then by slot, and taken before the banks are cleared.
    std::map<int, std::map<int, std::pair<std::string, std::vector<std::uint8_t>>>> before;
    for (const auto bank : banks)
        before[bank] = samplesOf (sim().getBank (bank));

    const auto file = temp.getChildFile ("same-names.vxtb");
    backUpTo (file);
    ASSERT_TRUE (file.existsAsFile());

    for (const auto bank : banks)
        sim().clearBank (bank);
    onComputer ({ "A" });
    ASSERT_EQ (restore (fromFile (juce::File (file)), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;

    for (const auto bank : banks)
    {
        SCOPED_TRACE ("bank " + juce::String (bank));
        // The names as the session lists them. The test does not load the bank again after the
        // restore, so this also shows that the session's listing is up to date.
        juce::StringArray listed;
        for (const auto& slot : unit().getUserIRBankManager().getSlots (bank))
            listed.add (slot.name);
        EXPECT_EQ (listed.joinIntoString (","), names.joinIntoString (","));
        // What the unit keeps, slot by slot: the name in the IR itself, and its samples.
        const auto after = samplesOf (sim().getBank (bank));
        // Equal sizes, together with the check that each old slot is present, mean that the same
        // slots are in use and none has been added.
        ASSERT_EQ (after.size(), before[bank].size());
        for (const auto& [slot, ir] : before[bank])
        {
            ASSERT_EQ (after.count (slot), 1u) << "slot " << slot;
            EXPECT_EQ (after.at (slot).first, ir.first) << "slot " << slot;
            // Compared with == inside EXPECT_TRUE, so a mismatch prints the slot rather than two
            // long rows of sample bytes.
            EXPECT_TRUE (after.at (slot).second == ir.second) << "slot " << slot << " holds another IR's samples";
        }
    }
}
} // namespace
