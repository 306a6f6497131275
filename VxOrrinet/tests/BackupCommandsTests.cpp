/*
 * Runs the backup commands for presets, cabinets, user IRs and setup parameters against a
 * simulated unit and checks what they leave behind. The fixture stocks the unit, opens a session
 * on it and creates a backup folder with its header; tests then run commands through run() and
 * look at the files, at BackupDetails.xml, at the progress bar and at the frames sent to the unit.
 * Commands run on the same folder add to the same details file, so a test can chain them and
 * reopen the result with DravonBackup as a restore would.
 */
#include "CommandRun.h"
#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/IRBackup.h>

#include <VxDravonHardware/BankManagers.h>

#include <gtest/gtest.h>

namespace
{
using remote::BackupCabinetsCommand;
using remote::BackupDravonPresetsCommand;
using remote::BackupDravonUserIRsCommand;
using remote::BackupSetupParametersCommand;
using remote::DravonBackup;

// A block of 180 zero bytes with the name from byte 3 on. The name is copied without a length
// check, so it may hold at most 177 characters.
std::vector<std::uint8_t> cabinetBlock (const std::string& name)
{
    std::vector<std::uint8_t> block (180, 0);
    std::copy (name.begin(), name.end(), block.begin() + 3);
    return block;
}

/** An impulse response as the unit keeps it: a sealed block named at byte 2, with samples
    that tell which one it is. */
std::vector<std::uint8_t> impulseBlock (const std::string& name, int samples, int seed)
{
    // For 40 samples this gives 220 bytes. The samples fill bytes 96 to 215, three bytes each, and
    // four bytes remain after them.
    std::vector<std::uint8_t> block (100 + (size_t) samples * 3, 0);
    std::copy (name.begin(), name.end(), block.begin() + 2);
    // Only the first byte of each sample is set, to seed + i, so seed 1 gives 1, 2, 3 and seed 100
    // gives 100, 101, 102. Different seeds therefore differ from the first sample on, which is how
    // a test tells two IRs of the same name apart.
    for (int i = 0; i < samples; ++i)
        block[96 + (size_t) i * 3] = (std::uint8_t) (seed + i);
    // Sealing comes last, because a later change to the name or the samples would no longer match
    // the checksum.
    dravon::protocol::audio_checksum::seal (block);
    return block;
}

// Reads the record straight from the file, with no cipher in between. It uses EXPECT_TRUE because
// the ASSERT macros of GoogleTest need a function that returns void; after a failed read the
// caller still gets a result, which may be incomplete.
dravon::protocol::UploadAudioDataCommand::Result readRecord (const juce::File& file)
{
    dravon::protocol::UploadAudioDataCommand::Result result;
    juce::FileInputStream in (file);
    EXPECT_TRUE (remote::IRBackupReader::read (&in, result)) << file.getFullPathName();
    return result;
}

/** A simulated Tessel with 8 named presets, 2 cabinets, impulse responses in banks 1 and 2,
    a session on it and a backup work folder with a fresh header. */
struct BackupCommandsTest : ::testing::Test
{
    void SetUp() override
    {
        plugged = environment.plug ("tessel");
        for (int p = 0; p < 8; ++p)
        {
            dravonsim::MemoryUnit::Preset preset;
            // Preset 7 is "  LEAD " on the unit but "  Lead " in the descriptors. The tests expect
            // "Lead", which shows both that the descriptor's name is the one used and that its
            // spaces are trimmed.
            preset.name = p == 7 ? "  LEAD " : "PRESET " + std::to_string (p);
            preset.values = { std::vector<std::uint8_t> (120, (std::uint8_t) (10 + p)) };
            plugged.unit->setPreset (p, preset);
            descriptors.push_back ({ 0, p == 7 ? juce::String ("  Lead ") : "P" + juce::String (p) });
        }
        // Bank 0 holds the cabinets, banks 1 and 2 the impulse responses. The gaps between the
        // used slots let the tests tell a slot number from a position in the listing.
        plugged.unit->setBankSlot (0, 0, cabinetBlock ("Alpha"));
        plugged.unit->setBankSlot (0, 3, cabinetBlock ("Beta"));
        plugged.unit->setBankSlot (1, 0, impulseBlock ("Clean", 40, 1));
        plugged.unit->setBankSlot (1, 3, impulseBlock ("Hall", 40, 2));
        plugged.unit->setBankSlot (2, 5, impulseBlock ("A", 40, 3));

        session = environment.openSession (plugged);
        ASSERT_NE (session, nullptr);
        // The cabinet backup works from the listing held by the bank manager, so that listing has
        // to be loaded before a test runs it.
        ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
        session->getDravonModel()->setProgressBarProvider (&provider);

        // Creates the details file with its header. The commands add their sections to it and fail
        // on a folder that has none.
        DravonBackup backup (folder());
        ASSERT_TRUE (backup.create (environment.getUserSession(), unit()));
    }

    dravon::Dravon& unit() { return *session->getDravon(); }
    juce::File folder() const { return temp.getChildFile ("work"); }

    // Runs a command on the session's model and returns its final status. The reason is copied to
    // the fixture so that an assertion can print it or compare it.
    template <typename CommandType, typename... Args>
    int run (Args&&... args)
    {
        const auto status = commands.run<CommandType> (*session->getDravonModel(), std::forward<Args> (args)...);
        reason = commands.reason;
        return status;
    }

    std::unique_ptr<juce::XmlElement> details() const { return juce::parseXML (folder().getChildFile ("BackupDetails.xml")); }

    // The entries get names such as "listed 5" instead of the unit's own. A progress message with
    // that text must have come from the entry, while file names such as A.kib must have come from
    // the record that was read.
    std::list<BackupDravonUserIRsCommand::Entry> listedEntries (dravon::Banks bank)
    {
        EXPECT_TRUE (unit().getUserIRBankManager().loadBank (bank, 5000));
        std::list<BackupDravonUserIRsCommand::Entry> entries;
        for (const auto& slot : unit().getUserIRBankManager().getSlots (bank))
            entries.push_back ({ slot.slot, "listed " + juce::String (slot.slot) });
        return entries;
    }

    // Picks the frames that start with 4 and 107 out of those written to the unit and returns
    // their third byte, the preset position, in the order of sending. Call clearWrittenReports
    // first if earlier requests should not count.
    std::vector<int> presetsRead() const
    {
        std::vector<int> positions;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == 107)
                positions.push_back (frame[2]);
        return positions;
    }

    // Members are destroyed in reverse order, so the session goes before the unit and the
    // environment it was opened from, and the temporary folder goes last.
    testsupport::TempFolder temp;
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::RecordingProvider provider { BackupDravonPresetsCommand::overallProgressContextName_ };
    orrinettest::CommandRun commands;
    std::vector<dravon::PresetDescriptor> descriptors;
    juce::String reason;
};

TEST_F (BackupCommandsTest, AFullBackupFillsTheWorkFolder)
{
    ASSERT_EQ (run<BackupDravonPresetsCommand> (folder(), descriptors), model::Command::statusFinished) << reason;
    ASSERT_EQ (run<BackupCabinetsCommand> (folder()), model::Command::statusFinished) << reason;
    // Both banks are backed up by separate runs, and their records end up in one user-irs section.
    for (const dravon::Banks bank : { 1, 2 })
        ASSERT_EQ (run<BackupDravonUserIRsCommand> (folder(), bank, listedEntries (bank), "Dialogs/DravonBackup/Progress"), model::Command::statusFinished)
            << reason;
    // The unit's own model, which holds its setup parameters.
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    ASSERT_TRUE (session->getDravonModel()->getParameterSet()->hasParameterSet ("dravon-setup"));
    ASSERT_EQ (run<BackupSetupParametersCommand> (folder()), model::Command::statusFinished) << reason;

    const auto root = details();
    ASSERT_NE (root, nullptr);
    juce::StringArray sections;
    for (auto* child : root->getChildIterator())
        sections.add (child->getTagName());
    EXPECT_EQ (sections.joinIntoString (","), "header,presets,cabinets,user-irs,model");

    // Presets: one file each, three-digit positions, the trimmed name.
    const auto presets = folder().getChildFile ("Presets");
    // Positions 0 to 6 have plain names. Position 7 is checked by its literal file name, and the
    // total of 8 rules out stray files.
    for (int p = 0; p < 7; ++p)
        EXPECT_TRUE (presets.getChildFile (DravonBackup::presetFileName (p, "P" + juce::String (p))).existsAsFile()) << p;
    EXPECT_TRUE (presets.getChildFile ("007-Lead.kop").existsAsFile());
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFiles), 8);
    const auto* lead = root->getChildByName ("presets")->getChildElement (7);
    ASSERT_NE (lead, nullptr);
    EXPECT_EQ (lead->getIntAttribute ("position"), 7);
    EXPECT_EQ (lead->getChildElementAllSubText ("name", {}), "Lead");

    // Cabinets as the listing holds them.
    const auto* cabinets = root->getChildByName ("cabinets");
    ASSERT_EQ (cabinets->getNumChildElements(), 2);
    EXPECT_EQ (cabinets->getChildElement (1)->getIntAttribute ("slot"), 3);
    EXPECT_EQ (cabinets->getChildElement (1)->getChildElementAllSubText ("name", {}), "Beta");

    // One record per impulse response; "A" of bank 2 slot 5 is bank 1, slot 5.
    EXPECT_EQ (folder().getChildFile ("UserIRs").getNumberOfChildFiles (juce::File::findFiles, "*.kib"), 3);
    const auto* irs = root->getChildByName ("user-irs");
    ASSERT_EQ (irs->getNumChildElements(), 3);
    // Entries follow the order of the runs: the two of bank 1 come first, so "A" is at index 2.
    const auto* a = irs->getChildElement (2);
    EXPECT_EQ (a->getChildElementAllSubText ("name", {}), "A");
    EXPECT_EQ (a->getIntAttribute ("bank"), 1);
    EXPECT_EQ (a->getIntAttribute ("slot"), 5);
    const auto record = readRecord (folder().getChildFile ("UserIRs/A.kib"));
    // The record keeps the unit's bank number, 2, while the details file stores it one lower, as
    // 1.
    EXPECT_EQ (record.bank, 2);
    EXPECT_EQ (record.slot, 5);
    EXPECT_EQ (record.samples.size(), 40u);

    EXPECT_TRUE (provider.bar->messages.contains ("Reading preset Lead")) << provider.bar->messages.joinIntoString ("|");
    // The bank as the User IRs tab names it.
    EXPECT_TRUE (provider.bar->messages.contains ("Reading impulse response listed 5 of " + remote::DefaultIRPopupMenuManager::bankTitle ("1")))
        << provider.bar->messages.joinIntoString ("|");

    // The setup values with the versions.
    const auto* parameters = root->getChildByName ("model")->getChildByName ("parameters");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getStringAttribute ("name"), "setup");
    EXPECT_EQ (parameters->getStringAttribute ("firmware"), "4.22.0");
    EXPECT_GT (parameters->getNumChildElements(), 0);

    // What the restore reads back.
    DravonBackup backup (folder());
    ASSERT_TRUE (backup.open());
    EXPECT_TRUE (backup.hasParameters ("setup"));
    const auto restored = backup.getPresets (unit());
    ASSERT_EQ (restored.size(), 8u);
    EXPECT_EQ (restored.back().position, 7);
    EXPECT_EQ (restored.back().description.descriptor.name, "Lead");
    EXPECT_FALSE (restored.back().description.values.empty());
    // The reopened backup is keyed by the unit's bank number again: "A" is found under 2, not
    // under the 1 of the details file.
    EXPECT_EQ (backup.getBackedUpIRs().at (2).front().first, "A");
}

TEST_F (BackupCommandsTest, PresetsGoInTheOrderGivenWithTheBarCountingThem)
{
    // Opening the session may have written frames already; without this, presetsRead could report
    // more than this command's requests.
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (run<BackupDravonPresetsCommand> (folder(), descriptors, std::list<int> { 3, 1 }), model::Command::statusFinished) << reason;
    // The optional list chooses the positions and their order. It is not sorted, so 3 is read,
    // stored and listed before 1, and the bar runs to 2 rather than to the 8 descriptors.
    EXPECT_EQ (presetsRead(), (std::vector<int> { 3, 1 }));
    EXPECT_EQ (provider.bar->getCurrentStep(), 2);
    EXPECT_EQ (provider.bar->getMaximum(), 2);
    EXPECT_EQ (provider.bar->messages.size(), 2);

    const auto root = details();
    const auto* presets = root->getChildByName ("presets");
    ASSERT_EQ (presets->getNumChildElements(), 2);
    EXPECT_EQ (presets->getChildElement (0)->getIntAttribute ("position"), 3);
    EXPECT_EQ (presets->getChildElement (1)->getIntAttribute ("position"), 1);
}

TEST_F (BackupCommandsTest, NothingToBackUpWritesNoSection)
{
    plugged.unit->clearWrittenReports();
    ASSERT_EQ (run<BackupDravonPresetsCommand> (folder(), std::vector<dravon::PresetDescriptor> {}), model::Command::statusFinished);
    EXPECT_EQ (provider.bar->getMaximum(), 0);
    ASSERT_EQ (run<BackupDravonUserIRsCommand> (folder(), 3, std::list<BackupDravonUserIRsCommand::Entry> {}, "Dialogs/DravonBackup/Progress"),
               model::Command::statusFinished);
    // With nothing to do the commands finish without asking the unit for anything, and the UserIRs
    // folder is not even created.
    EXPECT_TRUE (environment.framesWritten (*plugged.unit).empty());
    EXPECT_FALSE (folder().getChildFile ("UserIRs").exists());

    // Empties the listing that SetUp loaded. The simulated unit still has its two cabinets, but
    // the command sees none.
    unit().getCabinetBankManager().updateBank ({});
    ASSERT_EQ (run<BackupCabinetsCommand> (folder()), model::Command::statusFinished);
    const auto root = details();
    EXPECT_EQ (root->getChildByName ("presets"), nullptr);
    EXPECT_EQ (root->getChildByName ("user-irs"), nullptr);
    EXPECT_EQ (root->getChildByName ("cabinets"), nullptr);
}

TEST_F (BackupCommandsTest, ASameNameInTwoBanksKeepsBothRecords)
{
    // Bank 2 now holds "Clean" in slot 1 and "A" in slot 5. Seed 100 makes these samples differ
    // from those of the "Clean" in bank 1, which used seed 1.
    plugged.unit->setBankSlot (2, 1, impulseBlock ("Clean", 40, 100));
    for (const dravon::Banks bank : { 1, 2 })
        ASSERT_EQ (run<BackupDravonUserIRsCommand> (folder(), bank, "Dialogs/DravonBackup/Progress"), model::Command::statusFinished) << reason;

    const auto root = details();
    const auto* irs = root->getChildByName ("user-irs");
    ASSERT_EQ (irs->getNumChildElements(), 4);
    EXPECT_FALSE (irs->getChildElement (0)->hasAttribute ("file")) << "the first keeps the plain name";
    // The second "Clean" would land on the first one's Clean.kib. It gets the prefix 1, the bank
    // number as the details file counts it, and its entry carries the file name; an entry without
    // the attribute uses the plain name.
    EXPECT_EQ (irs->getChildElement (2)->getStringAttribute ("file"), "1-Clean.kib");

    DravonBackup backup (folder());
    ASSERT_TRUE (backup.open());
    const auto listed = backup.getBackedUpIRs();
    const auto recordOf = [&] (dravon::Banks bank)
    {
        for (const auto& [name, path] : listed.at (bank))
            if (name == "Clean")
                return readRecord (juce::File (path));
        // Reported with ADD_FAILURE because the lambda returns a value; the empty result then
        // fails the checks on the bank and the sample count.
        ADD_FAILURE() << "no Clean in bank " << bank;
        return dravon::protocol::UploadAudioDataCommand::Result {};
    };
    const auto first = recordOf (1), second = recordOf (2);
    EXPECT_EQ (first.bank, 1);
    EXPECT_EQ (second.bank, 2);
    ASSERT_EQ (first.samples.size(), 40u);
    ASSERT_EQ (second.samples.size(), 40u);
    EXPECT_NE (first.samples[0], second.samples[0]) << "each bank's own samples";
    EXPECT_TRUE (unit().getUserIRBankManager().hasBank (2)) << "the listing read first reached the bank manager";
}

// The failures are provoked one after another on the same fixture, and the obstacles stay in place
// for the later steps. Unplugging therefore comes last, since after it no command can read from
// the unit.
TEST_F (BackupCommandsTest, FailuresStopTheCommandWithTheirReason)
{
    // A record that cannot be written: a folder holds its name.
    ASSERT_TRUE (folder().getChildFile ("UserIRs/A.kib").createDirectory());
    EXPECT_EQ (run<BackupDravonUserIRsCommand> (folder(), 2, listedEntries (2), "Dialogs/DravonBackup/Progress"), model::Command::statusFailed);
    EXPECT_EQ (reason, "Fail to write " + folder().getChildFile ("UserIRs/A.kib").getFullPathName());
    EXPECT_TRUE (folder().getChildFile ("UserIRs/A.kib").isDirectory()) << "an empty folder is never replaced";

    // A damaged read-back.
    plugged.unit->setUploadFault (150, -1);
    EXPECT_EQ (run<BackupDravonUserIRsCommand> (folder(), 1, listedEntries (1), "Dialogs/DravonBackup/Progress"), model::Command::statusFailed);
    EXPECT_EQ (reason, "Invalid data checksum");

    // A presets folder that cannot be made.
    temp.writeFile ("work/Presets", "a file");
    // A plain file called Presets stands where the command needs a folder, so the reason starts
    // with that path and goes on with a detail the test leaves open.
    EXPECT_EQ (run<BackupDravonPresetsCommand> (folder(), descriptors, std::list<int> { 2 }), model::Command::statusFailed);
    EXPECT_TRUE (reason.startsWith ("Cannot create " + folder().getChildFile ("Presets").getFullPathName() + ": ")) << reason;

    // A model without setup parameters (the generic one).
    EXPECT_EQ (run<BackupSetupParametersCommand> (folder()), model::Command::statusFailed);
    EXPECT_EQ (reason, "No setup parameters");

    // Details that are not a backup.
    const auto other = temp.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    EXPECT_EQ (run<BackupCabinetsCommand> (other), model::Command::statusFailed);
    EXPECT_EQ (reason, "Invalid backup details");
    // The same model failed just above with "No setup parameters". Getting the details error here
    // shows that the details file is checked first.
    EXPECT_EQ (run<BackupSetupParametersCommand> (other), model::Command::statusFailed);
    EXPECT_EQ (reason, "Invalid backup details");

    // An unplugged unit: the bank listing cannot be read first.
    environment.getBus().unplugAll();
    // Without given entries the command has to list the bank first, which gives this failure a
    // reason of its own.
    EXPECT_EQ (run<BackupDravonUserIRsCommand> (folder(), 1, "Dialogs/DravonBackup/Progress"), model::Command::statusFailed);
    EXPECT_EQ (reason, "Failed to load User IRs bank before backup");
    EXPECT_EQ (run<BackupDravonPresetsCommand> (folder(), descriptors, std::list<int> { 1 }), model::Command::statusFailed);
    EXPECT_FALSE (reason.isEmpty());
}

// Needs no unit or session. The context name has to match the one the recording provider is built
// with, or the progress of these commands would not reach its bar.
TEST (BackupCommandsStatics, TheReadingCommandsDrawOnTheOverallBar)
{
    for (const auto* contexts : { &BackupDravonPresetsCommand::progressContexts_, &BackupDravonUserIRsCommand::progressContexts_ })
    {
        ASSERT_EQ (contexts->size(), 1u);
        EXPECT_EQ (contexts->front().name, "overall");
    }
    EXPECT_EQ (BackupDravonPresetsCommand::defaultTimeoutMs, 60000);
    EXPECT_EQ (BackupDravonUserIRsCommand::defaultTimeoutMs, 60000);
}
} // namespace
