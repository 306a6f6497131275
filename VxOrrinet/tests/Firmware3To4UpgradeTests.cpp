/*
 * Changes a simulated unit between firmware generations 3 and 4 and checks what was asked, run and
 * sent. An upgrade backs up the presets, flashes, then backs up the user IRs; a downgrade flashes
 * two older files in turn and then sends the presets of the newest matching backup. Each test
 * opens a unit, lays out packages and backups on disk, and calls change() with the answers to give
 * before and after the launch. The returned command kinds, the status, the last message and the
 * frames the unit received then show how far the change went.
 */
#include "RestoreFixtures.h"

#include <VxOrrinet/BackupCommands.h>
#include <VxOrrinet/DravonBackup.h>
#include <VxOrrinet/Firmware3To4UpgradeManager.h>
#include <VxOrrinet/FirmwareUpdateManager.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/HardwareIndexDictionary.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxDravonModel/PresetWriter.h>

#include <VxCommon/DebugUtil.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace firmwaretest;
using namespace restoretest;
using remote::Firmware3To4UpgradeManager;
using remote::FirmwareUpdateManager;

struct GenerationChangeTest : ::testing::Test, FirmwareSession
{
    // The clock is static and would outlast the test that fixed it, so an empty function takes it
    // out again.
    ~GenerationChangeTest() override { Firmware3To4UpgradeManager::setClock ({}); }

    juce::File workFolder() const { return legacyBackupFolder(); }
    juce::String serial() { return unit().getHardwareDescription().serialNumber; }

    /** A backup folder of this name holding the unit's header and these cabinet names. */
    juce::File writeBackup (const juce::String& name, const juce::StringArray& cabinets = {})
    {
        // The folder name is what ties a backup to a unit: the serial number, a dash, the time and
        // ".klb". Callers pass it whole, so they can also make names that must not match.
        const auto folder = workFolder().getChildFile (name);
        folder.createDirectory();
        remote::DravonBackup backup (folder);
        // EXPECT instead of ASSERT, because the function returns a value.
        EXPECT_TRUE (backup.create (environment.getUserSession(), unit()));
        EXPECT_TRUE (backup.open());
        for (const auto& cabinet : cabinets)
        {
            dravon::CabinetSlot slot;
            slot.name = cabinet;
            backup.addCabinet (slot);
        }
        // Cabinets are added to the opened document and reach the folder only here, so save()
        // comes last.
        EXPECT_TRUE (backup.save());
        return folder;
    }

    // The first list answers the questions asked before anything runs, the second those that come
    // once the change is running. With expectLaunch false the change has to end at a question. The
    // end state goes to status, and the kinds of the commands that ran are returned in order.
    juce::StringArray change (GenerationStart start, std::initializer_list<juce::String> before, std::initializer_list<juce::String> after,
                              bool expectLaunch = true)
    {
        return runGenerationChange (driver, *session, start, before, after, expectLaunch, status);
    }

    static GenerationStart upgrade (const juce::File& firmwareFolder) { return upgradeFrom (firmwareFolder); }
    static GenerationStart downgrade() { return downgradeFrom (legacyFirmwareFolder()); }
};
} // namespace

TEST (GenerationChangeStatics, NamesAndContexts)
{
    // Asserted first because the next lines index both entries; their order is part of what is
    // tested.
    ASSERT_EQ (Firmware3To4UpgradeManager::progressContexts_.size(), 2u);
    EXPECT_EQ (Firmware3To4UpgradeManager::progressContexts_[0].name, "overall");
    EXPECT_EQ (Firmware3To4UpgradeManager::progressContexts_[1].name, "detail");
    // Months count from zero in juce::Time, so month 2 is March and gives "03". The seconds are
    // cut off, not rounded: 14:07:59 becomes "1407".
    EXPECT_EQ (Firmware3To4UpgradeManager::backupFolderName ("SN42", juce::Time (2021, 2, 5, 14, 7, 59, 0, true)), "SN42-20210305-1407.klb");
    // A serial number with a slash in it must not make a path of several parts, or the backup
    // would land outside its folder.
    EXPECT_FALSE (Firmware3To4UpgradeManager::backupFolderName ("../x", juce::Time()).contains ("/"));
}

TEST_F (GenerationChangeTest, AnUpgradeBacksUpFlashesThenBacksUpTheUserIRs)
{
    ASSERT_TRUE (open ("tessel", 3, 32));
    for (int p = 0; p < 3; ++p)
    {
        dravonsim::MemoryUnit::Preset preset;
        preset.name = "OLD " + std::to_string (p);
        // One set of 62 equal values for each preset: 30, 31 and 32 for the positions 0, 1 and 2.
        preset.values = { std::vector<std::uint8_t> (62, (std::uint8_t) (30 + p)) };
        sim().setPreset (p, preset);
    }
    // The presets went straight into the simulator after the unit was opened, so the manager has
    // to load them again.
    ASSERT_TRUE (unit().getPresetManager().loadPresets (5000));
    // A fixed time makes the folder name predictable: the serial number followed by
    // "-20210305-1407.klb".
    Firmware3To4UpgradeManager::setClock ([] { return juce::Time (2021, 2, 5, 14, 7, 0, 0, true); });
    PackageSpec spec;
    spec.version = { 4, 5 };
    writePackage (FirmwareUpdateManager::getDefaultFirmwareFolder(), "tessel.vxfc", spec);

    const auto kinds = change (upgrade (FirmwareUpdateManager::getDefaultFirmwareFolder()), {}, { "OK" });
    // One preset backup, one flash, then one user IR backup for each bank. The banks are counted
    // after the change.
    ASSERT_EQ (kinds.size(), 2 + (int) unit().getHardwareDescription().banks.size()) << kinds.joinIntoString (",");
    EXPECT_EQ (kinds[0], "BackupDravonPresetsCommand");
    EXPECT_EQ (kinds[1], "UpgradeFirmwareCommand");
    for (int i = 2; i < kinds.size(); ++i)
        EXPECT_EQ (kinds[i], "BackupDravonUserIRsCommand");
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (lastMessage(), upgradeText ("Done"));

    const auto folder = workFolder().getChildFile (serial() + "-20210305-1407.klb");
    EXPECT_TRUE (folder.getChildFile ("BackupDetails.xml").existsAsFile());
    EXPECT_EQ (folder.getChildFile ("Presets").getNumberOfChildFiles (juce::File::findFiles, "*.kop"), sim().getPresetCount())
        << "every preset of the generation-3 unit is read";
    remote::DravonBackup backup (folder);
    ASSERT_TRUE (backup.open());
    const auto presets = backup.getPresets (unit());
    ASSERT_GE (presets.size(), 3u);
    // The second preset is the one from position 1. Upper-casing makes the comparison independent
    // of the letter case in which the name comes back.
    EXPECT_EQ (std::next (presets.begin())->description.descriptor.name.toUpperCase(), "OLD 1");
    EXPECT_EQ (sim().getIdentity().firmwareMajor, 4);
}

TEST_F (GenerationChangeTest, AnUpgradeWithoutPackageEndsWithTheError)
{
    ASSERT_TRUE (open ("tessel", 4, 2));
    // The folder "empty" is never made, so it holds no package. The change is still expected to
    // launch: the lack of a package shows as a failed status and a message, not as a refusal to
    // start.
    const auto kinds = change (upgrade (environment.getTemp().getChildFile ("empty")), {}, { "OK" });
    EXPECT_EQ (status, model::Command::statusFailed);
    EXPECT_EQ (lastMessage(), upgradeText ("Error").replace ("{1}", "Fail to upgrade firmware (invalid package)"));
    EXPECT_EQ (framesOf (4, 3), 0);
}

TEST_F (GenerationChangeTest, TheNewestBackupOfThisSerialIsChosen)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    // Names and times disagree on purpose: this folder has the later date in its name but gets the
    // earlier modification time.
    const auto older = writeBackup (serial() + "-20200101-1000.klb");
    const auto newer = writeBackup (serial() + "-20190101-1000.klb");
    // The same serial number with a 5 after it. With its time of 2022 it would win if a common
    // beginning were enough for a match.
    const auto otherUnit = writeBackup (serial() + "5-20220101-1000.klb");
    // The name fits and its modification time is the present, so it would be the newest if plain
    // files counted.
    workFolder().getChildFile (serial() + "-20230101-1000.klb").replaceWithText ("a file, not a backup");
    // The times are set after all backups are written, because writing into a folder changes its
    // modification time.
    older.setLastModificationTime (juce::Time (2020, 0, 1, 10, 0));
    newer.setLastModificationTime (juce::Time (2021, 0, 1, 10, 0));
    otherUnit.setLastModificationTime (juce::Time (2022, 0, 1, 10, 0));

    Firmware3To4UpgradeManager manager (*session);
    ASSERT_TRUE (manager.setBackupToOpen());
    EXPECT_EQ (manager.getBackupFolder(), newer) << "the modification time decides, not the name";

    newer.deleteRecursively();
    older.deleteRecursively();
    // What is left is the other serial's folder and the plain file, and neither may be taken.
    EXPECT_FALSE (manager.setBackupToOpen()) << "another serial's backups are not this unit's";
}

TEST_F (GenerationChangeTest, ADowngradeNeedsBothShippedFiles)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    // Only one of the two files is there. The single "OK" below acknowledges the message, and
    // nothing is launched.
    writeLegacyFile (29);
    change (downgrade(), { "OK" }, {}, false);
    EXPECT_EQ (lastMessage(), downgradeText ("MissingFiles"));
    EXPECT_EQ (framesOf (4, 3), 0);
}

TEST_F (GenerationChangeTest, ADowngradeFlashesBothFilesInOrderAndRestoresTheBackup)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    const auto first = writeLegacyFile (29);
    const auto second = writeLegacyFile (32);
    // The unit has no cabinet of this name, which brings up a second question after the one about
    // flashing.
    writeBackup (serial() + "-20210305-1407.klb", { "Nowhere" });

    // No to the missing cabinet: nothing happens, though the flashing was confirmed.
    change (downgrade(), { word ("Yes"), word ("No") }, {}, false);
    EXPECT_EQ (driver.getRecords().back().message, downgradeText ("MissingCabinet").replace ("{1}", "Nowhere"));
    EXPECT_EQ (framesOf (4, 3), 0);

    // One "Ok" goes with each of the two files and the "OK" with the closing message.
    const auto kinds = change (downgrade(), { word ("Yes"), word ("Yes") }, { word ("Ok"), word ("Ok"), "OK" });
    EXPECT_EQ (kinds, juce::StringArray ({ "UpgradeFirmwareCommand", "UpgradeFirmwareCommand" })) << "the backup holds nothing to send";
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (lastMessage(), downgradeText ("Success"));
    // The parts are compared by position and byte for byte, so 29 has to be flashed before 32. The
    // unit then reports minor version 32.
    const auto parts = sim().getFirmwareReceiver().getProgrammedParts();
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (juce::MemoryBlock (parts[0].data(), parts[0].size()), first);
    EXPECT_EQ (juce::MemoryBlock (parts[1].data(), parts[1].size()), second);
    EXPECT_EQ (sim().getIdentity().firmwareMinor, 32);
}

TEST_F (GenerationChangeTest, ADowngradeWithoutBackupAsksAndFlashesOnly)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    writeLegacyFile (29);
    writeLegacyFile (32);
    // Both files are present, so the missing backup is the one thing asked about, and a single No
    // ends the change.
    change (downgrade(), { word ("No") }, {}, false);
    EXPECT_EQ (lastMessage(), downgradeText ("BackupFileMissing"));
    EXPECT_EQ (framesOf (4, 3), 0);
}

TEST_F (GenerationChangeTest, ABackupThatCannotBeReadAsksToFlashOnly)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    writeLegacyFile (29);
    writeLegacyFile (32);
    // The folder name matches, so this backup is found and chosen; it fails only when its broken
    // details file is opened. That leads to another question than having no backup at all.
    workFolder().getChildFile (serial() + "-20210305-1407.klb").createDirectory();
    workFolder().getChildFile (serial() + "-20210305-1407.klb/BackupDetails.xml").replaceWithText ("<broken");

    change (downgrade(), { word ("Yes"), word ("No") }, {}, false);
    EXPECT_EQ (lastMessage(), downgradeText ("InvalidBackupFile"));
    EXPECT_EQ (framesOf (4, 3), 0) << "no to the unreadable backup flashes nothing";
    EXPECT_TRUE (sim().getFirmwareReceiver().getProgrammedParts().empty());

    const auto kinds = change (downgrade(), { word ("Yes"), word ("Yes") }, { word ("Ok"), word ("Ok"), "OK" });
    EXPECT_EQ (kinds, juce::StringArray ({ "UpgradeFirmwareCommand", "UpgradeFirmwareCommand" })) << "only the firmware";
    EXPECT_EQ (status, model::Command::statusFinished);
    EXPECT_EQ (lastMessage(), downgradeText ("Success"));
    EXPECT_EQ (sim().getFirmwareReceiver().getProgrammedParts().size(), 2u);
}


TEST_F (GenerationChangeTest, SeveralMissingCabinetsAreNamedInOneQuestion)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    writeLegacyFile (29);
    writeLegacyFile (32);
    writeBackup (serial() + "-20210305-1407.klb", { "Nowhere", "Elsewhere" });

    // Two missing cabinets still take one answer: Yes to the flashing, No to the joined question.
    change (downgrade(), { word ("Yes"), word ("No") }, {}, false);
    EXPECT_EQ (driver.getRecords().back().message, downgradeText ("MissingCabinets").replace ("{1}", "Nowhere, Elsewhere"));
    // If both texts were equal, the check above could not tell the plural question from the
    // singular one.
    EXPECT_NE (downgradeText ("MissingCabinets"), downgradeText ("MissingCabinet"));
    EXPECT_EQ (framesOf (4, 3), 0) << "no stops the whole downgrade";
}

TEST_F (GenerationChangeTest, TheBackedUpPresetsAreWrittenInTheFormOfTheGenerationTheDowngradeInstalls)
{
    ASSERT_TRUE (open ("tessel", 4, 22));
    sim().setPresetWriteAcknowledgements (-1);
    writeLegacyFile (29);
    writeLegacyFile (32);
    const auto folder = writeBackup (serial() + "-20210305-1407.klb");

    // One preset of the unit as the upgrade's backup keeps it: a file that names its cabinet.
    const auto& description = unit().getHardwareDescription();
    // Each parameter gets its position modulo 2, filed under its symbolic name. The read-back at
    // the end looks at one odd place, 1, which holds 1, and one even place, 14, which holds 0.
    dravon::FullPresetDescription::Values values;
    for (const auto& [name, position] : description.parameterDictionary->getNamesWithIndices())
        values[*description.parameterDictionary->symbolicOf (position)] = position % 2;
    // The descriptor says 0, while the file name and the entry below say 2. The preset must arrive
    // at 2, so the position kept in the backup decides.
    const dravon::FullPresetDescription preset ({ 0, "LEAD" }, { values }, "Cab-m57.wav", {});
    remote::DravonBackup backup (folder);
    ASSERT_TRUE (backup.open());
    ASSERT_TRUE (backup.getPresetsFolder().createDirectory());
    ASSERT_TRUE (dravonmodel::PresetWriter (description).createXmlDocument (preset)->writeTo (
        backup.getPresetsFolder().getChildFile (remote::DravonBackup::presetFileName (2, "LEAD"))));
    // A preset is kept in two places: its own file, and this entry with position and name in the
    // details document. The entry needs the save() below to reach the disk.
    auto* entry = backup.getOrCreateSection ("presets").createNewChildElement ("preset");
    entry->setAttribute ("position", 2);
    entry->createNewChildElement ("name")->addTextElement ("LEAD");
    ASSERT_TRUE (backup.save());

    // One Yes is enough: the backup lists no cabinet of its own, so the cabinet named inside the
    // preset raises no question.
    const auto kinds = change (downgrade(), { word ("Yes") }, { word ("Ok"), word ("Ok"), "OK" });
    ASSERT_EQ (status, model::Command::statusFinished) << lastMessage();
    // The preset goes out after both flashes, when the unit is already of generation 3, so it has
    // to be put in that generation's form.
    EXPECT_EQ (kinds, juce::StringArray ({ "UpgradeFirmwareCommand", "UpgradeFirmwareCommand", "SendDravonPresetCommand" }));
    ASSERT_EQ (sim().getIdentity().firmwareMajor, 3);

    // A generation-3 unit takes one speaker name, without slot or speaker.
    std::vector<dravonsim::Report> names;
    // Picks the frames that carry a speaker name. The text begins at byte 2 and is read up to its
    // zero byte.
    for (const auto& frame : environment.framesWritten (sim()))
        if (frame[0] == 4 && frame[1] == 15)
            names.push_back (frame);
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (std::string ((const char*) names[0].data() + 2), "Cab-m57.wav");
    const auto stored = sim().getPreset (2);
    EXPECT_EQ (stored.name, "LEAD");
    EXPECT_EQ (stored.speakerNames[0], "Cab-m57.wav");
    ASSERT_FALSE (stored.values.empty());
    EXPECT_EQ (stored.values[0][1], 1);
    EXPECT_EQ (stored.values[0][14], 0);
}
