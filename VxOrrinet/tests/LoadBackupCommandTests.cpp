#include "RecordingProgress.h"
#include "RestoreFixtures.h"

#include <VxOrrinet/CabinetIRData.h>
#include <VxOrrinet/DefaultIRPopupMenu.h>
#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/IRBackup.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>
#include <VxOrrinet/SendUserIRToDravonCommand.h>

#include <VxEcosystem/UserSession.h>

#include <VxDravonHardware/Protocol.h>

#include <VxDravonModel/PresetFile.h>

#include <VxCommon/CommunicationChannel.h>

#include <VxCommon/ResourceManager.h>
#include <VxCommon/SignedFile.h>

#include <testsupport/NamedPipe.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{
using namespace restoretest;

TEST (LoadBackupStatics, ModesResourcesAndContexts)
{
    orrinettest::SessionTestEnvironment environment;
    common::UserMessageAccessor messages ("Dialogs/LoadBackup");
    const testsupport::TempFolder temp;

    juce::File backupFile = temp.writeFile ("A.VXTB", "x");
    EXPECT_EQ (LoadBackupCommand (backupFile, messages).getMode(), LoadBackupCommand::LoadFile) << "the extension is compared lower-cased";
    juce::File zipFile = temp.writeFile ("a.zip", "x");
    EXPECT_EQ (LoadBackupCommand (zipFile, messages).getMode(), LoadBackupCommand::Reset);
    {
        // Data named by a named pipe is never read (it would wait for ever): there is none.
        const testsupport::NamedPipe pipe (temp.getChildFile ("piped.zip"));
        juce::File piped = pipe.getFile();
        EXPECT_EQ (LoadBackupCommand (piped, messages).getMode(), LoadBackupCommand::Reset);
        EXPECT_EQ (pipe.getReadersLetGo(), 0);
    }
    EXPECT_EQ (LoadBackupCommand (juce::MemoryBlock(), messages, LoadBackupCommand::Install).getMode(), LoadBackupCommand::Install);

    ASSERT_EQ (LoadBackupCommand::progressContexts_.size(), 2u);
    EXPECT_EQ (LoadBackupCommand::progressContexts_[0].name, "overall");
    EXPECT_EQ (LoadBackupCommand::progressContexts_[1].name, "detail");

    const auto tessel = environment.openSession ("tessel");
    ASSERT_NE (tessel, nullptr);
    EXPECT_EQ (LoadBackupCommand::getFactoryResetResourceName (*tessel->getDravon()), "factory_reset/4.klb.zip");
    auto& description = tessel->getDravon()->getHardwareDescription();
    description.type = 3;
    EXPECT_EQ (LoadBackupCommand::getFactoryResetResourceName (*tessel->getDravon()), "factory_reset/3.klb.zip");
    description.type = 9;
    description.embeddedProductType = 2;
    EXPECT_EQ (LoadBackupCommand::getFactoryResetResourceName (*tessel->getDravon()), "factory_reset/9-2.klb.zip");
    EXPECT_TRUE (LoadBackupCommand::getFactoryResetData (*tessel->getDravon()).isEmpty()) << "no data for that model";
    description.embeddedProductType = 4;
    EXPECT_FALSE (LoadBackupCommand::getFactoryResetData (*tessel->getDravon()).isEmpty());
}

/** The program's factory-reset data: every supported model has one archive holding one
    ".klb" backup with the setup parameters of its model and a few presets. */
TEST (LoadBackupStatics, EveryModelHasFactoryData)
{
    orrinettest::SessionTestEnvironment environment;
    for (const auto* model : { "3", "4", "6", "7", "9-4", "9-6", "9-8", "9-9", "9-127" })
    {
        const auto data = common::ResourceManager::instance().getResource ("factory_reset/" + juce::String (model) + ".klb.zip");
        ASSERT_FALSE (data.isEmpty()) << model;
        juce::ZipFile archive (new juce::MemoryInputStream (data, false), true);
        testsupport::TempFolder temp;
        const auto folder = temp.getChildFile ("out");
        ASSERT_TRUE (LoadBackupCommand::unpackChecked (archive, folder).wasOk()) << model;
        const auto backups = folder.findChildFiles (juce::File::findDirectories, false, "*.klb");
        ASSERT_EQ (backups.size(), 1) << model;
        DravonBackup backup (backups[0]);
        ASSERT_TRUE (backup.open()) << model;
        EXPECT_TRUE (backup.hasParameters ("setup")) << model;
        EXPECT_GE (backup.getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles, "*.kop"), 3) << model;
    }
}

/** Archives from outside, each with one bad entry among good ones. */
TEST (LoadBackupArchives, EntriesThatLeaveTheFolderOrAreTooLargeAreRefused)
{
    const testsupport::TempFolder temp;
    const auto build = [] (const juce::String& badName, std::function<void (juce::MemoryBlock&, int offset)> patch)
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("fine", 4, true), 0, "B.klb/BackupDetails.xml", juce::Time());
        builder.addEntry (new juce::MemoryInputStream ("bad!", 4, true), 0, badName, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        auto block = out.getMemoryBlock();
        // The second central-directory record describes the bad entry.
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        int found = 0;
        for (int i = (int) block.getSize() - 46; i >= 0; --i)
            if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                if (patch)
                    patch (block, i);
                break;
            }
        (void) found;
        return block;
    };
    const auto setInt32 = [] (juce::MemoryBlock& block, int offset, juce::uint32 value)
    {
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (int k = 0; k < 4; ++k)
            bytes[offset + k] = (juce::uint8) (value >> (8 * k));
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock archive;
    };
    const Case cases[] = {
        { "parent folder", build ("B.klb/../../evil.txt", {}) },
        { "absolute name", build ("/tmp/evil.txt", {}) },
        { "backslash", build ("B.klb\\..\\evil.txt", {}) },
        { "symbolic link", build ("B.klb/link", [&] (juce::MemoryBlock& b, int at) { setInt32 (b, at + 38, 0120777u << 16); }) },
        { "oversized entry", build ("B.klb/big.bin", [&] (juce::MemoryBlock& b, int at) { setInt32 (b, at + 24, 65u * 1024 * 1024); }) },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        juce::ZipFile archive (new juce::MemoryInputStream (c.archive, false), true);
        const auto folder = temp.getChildFile ("out" + juce::String (n++));
        EXPECT_TRUE (LoadBackupCommand::unpackChecked (archive, folder).failed()) << c.what;
        EXPECT_FALSE (folder.exists()) << c.what << ": nothing is written";
    }
    EXPECT_FALSE (temp.getFolder().getParentDirectory().getChildFile ("evil.txt").exists());

    // More than the entry limit.
    juce::ZipFile::Builder many;
    for (int i = 0; i <= LoadBackupCommand::maxArchiveEntries; ++i)
        many.addEntry (new juce::MemoryInputStream ("", 0, false), 0, "B.klb/" + juce::String (i), juce::Time());
    juce::MemoryOutputStream out;
    many.writeToStream (out, nullptr);
    juce::ZipFile archive (new juce::MemoryInputStream (out.getMemoryBlock(), true), true);
    EXPECT_TRUE (LoadBackupCommand::unpackChecked (archive, temp.getChildFile ("many")).failed());

    // A good archive lands in a private folder.
    juce::ZipFile good (new juce::MemoryInputStream (build ("B.klb/Presets/x.kop", {}), true), true);
    const auto folder = temp.getChildFile ("good");
    ASSERT_TRUE (LoadBackupCommand::unpackChecked (good, folder).wasOk());
    EXPECT_EQ (folder.getChildFile ("B.klb/Presets/x.kop").loadFileAsString(), "bad!");
    struct stat info;
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

/** An archive whose second entry declares far fewer bytes than it inflates to. */
juce::MemoryBlock understatedArchive (juce::uint32 declaredBytes, size_t realBytes)
{
    juce::MemoryBlock zeros (realBytes, true);
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream ("fine", 4, true), 9, "B.klb/BackupDetails.xml", juce::Time());
    builder.addEntry (new juce::MemoryInputStream (zeros, true), 9, "B.klb/Presets/000-A.kop", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto block = out.getMemoryBlock();
    // The last central-directory record describes the lying entry: its uncompressed size.
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = (int) block.getSize() - 46; i >= 0; --i)
        if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 1 && bytes[i + 3] == 2)
        {
            for (int k = 0; k < 4; ++k)
                bytes[i + 24 + k] = (juce::uint8) (declaredBytes >> (8 * k));
            break;
        }
    return block;
}

juce::int64 largestFileIn (const juce::File& folder)
{
    juce::int64 largest = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        largest = juce::jmax (largest, file.getSize());
    return largest;
}

TEST (LoadBackupArchives, AnEntryThatInflatesPastItsDeclaredSizeStopsTheUnpackingBeforeTheExcessIsWritten)
{
    const testsupport::TempFolder temp;
    const auto data = understatedArchive (100, 8 * 1024 * 1024);
    ASSERT_LT (data.getSize(), 64u * 1024) << "a small archive";
    juce::ZipFile archive (new juce::MemoryInputStream (data, false), true);
    const auto folder = temp.getChildFile ("out");
    // Measured while the unpacking ends, before the folder goes: what reached the disk.
    juce::int64 largestWritten = -1;
    const auto result = LoadBackupCommand::unpackChecked (archive, folder, [&] (const juce::Result&) { largestWritten = largestFileIn (folder); });
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("entry size of")) << result.getErrorMessage();
    ASSERT_GE (largestWritten, 0) << "the failure is told before the folder goes";
    EXPECT_LE (largestWritten, 100) << "nothing past the declared size reached the disk";
    EXPECT_FALSE (folder.exists()) << "a half-unpacked folder goes whole";

    // The same entry declared at its true size unpacks.
    juce::ZipFile honest (new juce::MemoryInputStream (understatedArchive (8 * 1024 * 1024, 8 * 1024 * 1024), true), true);
    ASSERT_TRUE (LoadBackupCommand::unpackChecked (honest, temp.getChildFile ("honest")).wasOk());
    EXPECT_EQ (temp.getChildFile ("honest/B.klb/Presets/000-A.kop").getSize(), 8 * 1024 * 1024);
}

struct RestoreTest : ::testing::Test, RestoreSession
{
    /** The cabinet the program's factory data put into every unit; it ships with the program. */
    static constexpr const char* factoryCabinet = "Factory 4x12";

    /** The factory data with another cabinet named in place of the factory one. */
    juce::MemoryBlock namingCabinet (const juce::MemoryBlock& data, const juce::String& name)
    {
        juce::ZipFile archive (new juce::MemoryInputStream (data, false), true);
        const auto folder = temp.getChildFile ("renamed");
        folder.deleteRecursively();
        if (! LoadBackupCommand::unpackChecked (archive, folder).wasOk())
            return {};
        for (const auto& details : folder.findChildFiles (juce::File::findFiles, true, "BackupDetails.xml"))
            details.replaceWithText (details.loadFileAsString().replace (factoryCabinet, name));
        return zipOf (folder, {});
    }

    /** What closes the fill of a unit found empty: the unit filled, and no backup. */
    juce::String fillDone()
    {
        return messages ("FillDone", unit().getHardwareDescription().name, unit().getHardwareDescription().channelSerial);
    }

    /** Unplugs the unit and waits until its channel knows. */
    bool unplug()
    {
        environment().getBus().unplugAll();
        return testsupport::runMessageLoopUntil ([this] { return unit().getChannel() != nullptr && unit().getChannel()->isOnError(); }, 20000);
    }

    /** A signed backup of the unit, with A, B and C known on the computer; no file when the
        backup failed. */
    juce::File signedBackup (const juce::String& name, const std::list<int>& positions = { 0 }, bool withSetup = true)
    {
        onComputer ({ "A", "B", "C" });
        const auto folder = temp.getChildFile (name + "-work");
        const auto file = temp.getChildFile (name + ".vxtb");
        return backUp (folder, positions, withSetup) && pack (folder, file) ? file : juce::File();
    }

    testsupport::TempFolder temp;
};

TEST_F (RestoreTest, AFactoryResetWritesTheResourcesPresetsAndSetup)
{
    ASSERT_TRUE (open ("tessel"));
    sim().setUserIR (1, 2, "Room", irSamples (1));
    ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
    for (int item = 0; item < 12; ++item)
        sim().setSetup (item, 7);

    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    ASSERT_FALSE (data.isEmpty());
    onComputer ({ factoryCabinet });
    orrinettest::RecordingProvider progress { LoadBackupCommand::overallProgressContextName_ };
    unitModel().setProgressBarProvider (&progress);
    const auto status = restore (fromData (data), { word ("Yes"), word ("Yes"), word ("Ok") });
    unitModel().setProgressBarProvider (nullptr);
    ASSERT_EQ (status, model::Command::statusFinished) << restores.reason;
    EXPECT_EQ (lastMessage(), loadText ("ResetDone"));
    // The bank as the User IRs tab names it.
    EXPECT_TRUE (progress.bar->messages.contains ("Deleting bank " + remote::DefaultIRPopupMenuManager::bankTitle ("0")))
        << progress.bar->messages.joinIntoString ("|");
    EXPECT_EQ (driver.getRecords().front().title, loadText ("ResetTitle"));

    EXPECT_EQ (simPresetNames (4).joinIntoString (","), "CLEAN ROOM,CRUNCH,LEAD,BASS");
    EXPECT_EQ (unit().getPresetManager().getPresets().at (2).name.toUpperCase(), "LEAD") << "the preset list is read again";
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), factoryCabinet) << "the factory cabinet replaces the unit's";
    EXPECT_TRUE (sim().getBank (1).empty()) << "a reset clears the user-IR banks";
    auto setup = unitModel().getParameterSet()->getParameterSetReference (juce::String ("dravon-setup"));
    EXPECT_EQ (setup->getParameter ("level")->getParameterValueReference().toString(), "100");
}

TEST_F (RestoreTest, AFactoryResetAsAGuestOrOfflineWritesTheCabinetThatShipsWithTheProgram)
{
    struct Case
    {
        const char* label;
        int userStatus;
    };
    // Offline: signed in, but the cabinet is not in the library and no download can come.
    const Case cases[] = { { "guest", ecosystem::UserSession::Guest }, { "offline", ecosystem::UserSession::LoggedIn } };
    ASSERT_TRUE (open ("tessel"));
    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    ASSERT_EQ (LoadBackupCommand::peekArchive (data).cabinets, juce::StringArray (factoryCabinet));
    const auto shipped = LoadBackupCommand::getShippedCabinetData (factoryCabinet);
    ASSERT_EQ (shipped.getSize(), remote::SendCabinetsToDravonCommand::image96KSize) << "a whole cabinet image";

    auto& session = environment().getUserSession();
    const auto status = session.getUserStatus();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        session.setUserStatus (c.userStatus);
        // Not in the library, or only listed since a unit held it: never ready here.
        const auto* known = library().getCabinet (juce::String (factoryCabinet));
        ASSERT_TRUE (known == nullptr || known->status.get() != ecosystem::Cabinet::Status::Ready);
        sim().clearWrittenReports();
        ASSERT_EQ (restore (fromData (data), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
        EXPECT_EQ (lastMessage(), loadText ("ResetDone"));
        EXPECT_EQ (unitCabinetNames().joinIntoString (","), factoryCabinet) << "the unit lists the image it received";
        EXPECT_GT (framesOf (110, 0), 0) << "the cabinet went to the unit";
        EXPECT_EQ (simPresetNames (4).joinIntoString (","), "CLEAN ROOM,CRUNCH,LEAD,BASS");

        // Another cabinet in the unit for the next case.
        sim().clearBank (0);
        sim().setBankSlot (0, 0, cabinettest::listingEntry ("A", { "m57" }));
        ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    }
    session.setUserStatus (status);

    // Only plain names are looked up among the shipped cabinets.
    for (const auto* name : { "", "../Factory 4x12", "factory_reset/cabinets/Factory 4x12", "Gone 2x12" })
        EXPECT_TRUE (LoadBackupCommand::getShippedCabinetData (name).isEmpty()) << name;
}

TEST_F (RestoreTest, AFactoryResetOfAUnitThatHasGoneSaysSo)
{
    ASSERT_TRUE (open ("tessel"));
    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    environment().getUserSession().setUserStatus (ecosystem::UserSession::Guest);
    ASSERT_TRUE (unplug());
    EXPECT_EQ (restore (fromData (data), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (restores.reason, "Not connected");
    EXPECT_EQ (lastMessage(), "Not connected") << "not a cabinet said to be missing";
}

TEST_F (RestoreTest, EmptyFactoryDataAndAnswersNo)
{
    ASSERT_TRUE (open ("tessel"));
    sim().clearWrittenReports();
    EXPECT_EQ (restore (fromData ({}), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (restores.reason, "Extracted the factory reset data are empty");
    EXPECT_EQ (lastMessage(), restores.reason);

    // "No" at the first or the second question: finished, nothing sent.
    EXPECT_EQ (restore (fromData ({}), { word ("No") }), model::Command::statusFinished);
    EXPECT_EQ (restore (fromData ({}), { word ("Yes"), word ("No") }), model::Command::statusFinished);
    EXPECT_EQ (lastMessage(), common::UserMessageAccessor ("Dialogs/LoadBackup") ("ConfirmValidation", unit().getHardwareDescription().name,
                                                                                    unit().getHardwareDescription().channelSerial));
    EXPECT_EQ (framesOf (4, 0) + framesOf (110, 0), 0) << "nothing reached the unit";
}

TEST_F (RestoreTest, AnEmptyUnitIsFilledAsTheUserChooses)
{
    ASSERT_TRUE (open ("tessel", { "USER", "USER", "USER" }, {}));
    sim().setUserIR (1, 0, "Hall", irSamples (2));
    ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
    for (int p = 3; p < sim().getPresetCount(); ++p)
        setPreset (p, "USER", 0);
    ASSERT_TRUE (unit().getPresetManager().loadPresets (5000));

    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    onComputer ({ factoryCabinet });
    ASSERT_EQ (restore (fromData (data, LoadBackupCommand::Install), { loadText ("OnlyCabinets"), word ("Ok") }), model::Command::statusFinished)
        << restores.reason;
    ASSERT_GE (driver.getRecords().size(), 2u);
    EXPECT_EQ (driver.getRecords()[0].title, loadText ("TitleCabinetsAndPresets"));
    EXPECT_TRUE (driver.getRecords()[0].message.startsWith (loadText ("EmptyCabinetAndPresets").upToFirstOccurrenceOf ("{", false, false)));
    EXPECT_EQ (lastMessage(), fillDone());
    EXPECT_TRUE (lastMessage().contains (unit().getHardwareDescription().channelSerial)) << lastMessage();
    EXPECT_FALSE (lastMessage().containsIgnoreCase ("backup")) << lastMessage();
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), factoryCabinet) << "the cabinets were written";
    EXPECT_EQ (simPresetNames (3).joinIntoString (","), "USER,USER,USER") << "only the cabinets were asked for";
    EXPECT_EQ (sim().getBank (1).size(), 1u) << "filling never clears user-IR banks";

    // "CabinetsAndPresets" writes the presets and still keeps the impulse responses.
    sim().clearBank (0);
    ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    ASSERT_EQ (restore (fromData (data, LoadBackupCommand::Install), { loadText ("CabinetsAndPresets"), word ("Ok") }),
               model::Command::statusFinished)
        << restores.reason;
    EXPECT_EQ (simPresetNames (2).joinIntoString (","), "CLEAN ROOM,CRUNCH");
    EXPECT_EQ (sim().getBank (1).size(), 1u);
}

TEST_F (RestoreTest, AnEmptyUnitIsAskedOnlyForWhatTheDataCanFill)
{
    // No cabinet on the unit, its presets named: only cabinets are missing.
    ASSERT_TRUE (open ("tessel", { "CLEAN", "DRIVE", "SOLO" }, {}));
    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    ASSERT_EQ (LoadBackupCommand::peekArchive (data).cabinets, juce::StringArray (factoryCabinet));

    // A cabinet neither on this computer nor shipped with the program: nothing to fill,
    // nothing asked or said.
    const auto elsewhere = namingCabinet (data, "Gone 2x12");
    ASSERT_EQ (LoadBackupCommand::peekArchive (elsewhere).cabinets, juce::StringArray ("Gone 2x12"));
    sim().clearWrittenReports();
    ASSERT_EQ (restore (fromData (elsewhere, LoadBackupCommand::Install), {}), model::Command::statusFinished) << restores.reason;
    EXPECT_TRUE (driver.getRecords().empty());
    EXPECT_EQ (framesOf (4, 0) + framesOf (110, 0), 0);

    // The factory cabinet ships with the program: the question comes and its yes writes it.
    ASSERT_EQ (library().getCabinet (juce::String (factoryCabinet)), nullptr);
    ASSERT_EQ (restore (fromData (data, LoadBackupCommand::Install), { word ("Yes"), word ("Ok") }), model::Command::statusFinished)
        << restores.reason;
    EXPECT_EQ (driver.getRecords().front().title, loadText ("TitleCabinets"));
    EXPECT_EQ (lastMessage(), fillDone());
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), factoryCabinet);
    EXPECT_EQ (simPresetNames (3).joinIntoString (","), "CLEAN,DRIVE,SOLO");

    // Data without cabinets or presets fill nothing.
    EXPECT_TRUE (LoadBackupCommand::peekArchive ({}).cabinets.isEmpty());
    EXPECT_EQ (LoadBackupCommand::peekArchive (juce::MemoryBlock ("not an archive", 14)).presets, 0);
}

TEST_F (RestoreTest, AUnitWithCabinetsIsAskedForItsPresetsOnly)
{
    ASSERT_TRUE (open ("tessel"));
    const auto data = LoadBackupCommand::getFactoryResetData (unit());
    sim().clearWrittenReports();
    ASSERT_EQ (restore (fromData (data, LoadBackupCommand::Install), { word ("Yes"), word ("Ok") }), model::Command::statusFinished)
        << restores.reason;
    EXPECT_EQ (driver.getRecords()[0].title, loadText ("TitlePresets"));
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B,C") << "the cabinets stay";
    EXPECT_EQ (framesOf (110, 0), 0);
    EXPECT_EQ (simPresetNames (1)[0], "CLEAN ROOM");
}

TEST_F (RestoreTest, CabinetsAlreadyInPlaceAreNeitherDeletedNorSent)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = signedBackup ("same", { 0, 1 });
    ASSERT_TRUE (file.existsAsFile());

    onComputer ({ "A", "B", "C" });
    sim().clearWrittenReports();
    ASSERT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
    EXPECT_EQ (lastMessage(), loadText ("InstallDone"));
    EXPECT_EQ (framesOf (110, 0), 0) << "no cabinet sent";
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B,C");
}

TEST_F (RestoreTest, OneDifferentNameClearsEverySlotAndSendsAllFromSlotZero)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = signedBackup ("abc");
    ASSERT_TRUE (file.existsAsFile());

    // The unit now holds A, X, C and D: every slot goes, A, B and C come back in order.
    sim().setBankSlot (0, 1, cabinettest::listingEntry ("X", { "m57" }));
    sim().setBankSlot (0, 3, cabinettest::listingEntry ("D", { "m57" }));
    ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    onComputer ({ "A", "B", "C" });
    ASSERT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B,C");
    const auto bank = sim().getBank (0);
    ASSERT_EQ (bank.size(), 3u);
    EXPECT_EQ (bank.begin()->first, 0);
    EXPECT_EQ (bank.rbegin()->first, 2);
}

/** A backup as earlier versions wrote it: every record named after its impulse response, the
    details naming no file. It loads, each impulse response into its bank under its name. */
TEST_F (RestoreTest, ABackupWhoseRecordsAreNamedAfterTheirImpulseResponsesStillLoads)
{
    ASSERT_TRUE (open ("tessel"));
    onComputer ({ "A", "B", "C" });
    const auto folder = temp.getChildFile ("earlier-work");
    ASSERT_TRUE (backUp (folder, { 0 }));

    struct Record
    {
        int bankAttribute;
        int slot;
        const char* name;
        int seed;
    };
    const Record records[] = { { 0, 0, "Room", 1 }, { 0, 1, "Spring 2", 2 }, { 1, 4, "Hall", 3 }, { 2, 0, "Plate", 4 } };
    DravonBackup backup (folder);
    ASSERT_TRUE (backup.open());
    ASSERT_EQ (DravonBackup::findChild (backup.getDetails(), "user-irs"), nullptr) << "the unit held no impulse response";
    auto& irs = backup.getOrCreateSection ("user-irs");
    const auto recordFolder = folder.getChildFile (DravonBackup::userIRsFolderName);
    ASSERT_TRUE (recordFolder.createDirectory());
    for (const auto& r : records)
    {
        auto* ir = irs.createNewChildElement ("ir");
        ir->setAttribute ("bank", r.bankAttribute);
        ir->setAttribute ("slot", r.slot);
        ir->createNewChildElement ("name")->addTextElement (r.name);
        juce::FileOutputStream out (recordFolder.getChildFile (juce::String (r.name) + ".kib"));
        ASSERT_TRUE (remote::IRBackupWriter::writeToStream (&out, irSamples (r.seed), r.bankAttribute + 1, r.slot, r.name));
    }
    ASSERT_TRUE (backup.save());
    const auto file = temp.getChildFile ("earlier.vxtb");
    ASSERT_TRUE (pack (folder, file));

    ASSERT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
    std::map<int, juce::StringArray> expectedNames, listedNames;
    std::map<int, std::map<int, std::vector<std::uint8_t>>> expectedBlocks;
    for (const auto& r : records)
    {
        const int bank = r.bankAttribute + 1;
        const int slot = expectedNames[bank].size();
        expectedNames[bank].add (r.name);
        const auto samples = irSamples (r.seed);
        const auto block = remote::SendUserIRToDravonCommand::makeBlockFromValues (r.name, 0, std::vector<int> (samples.begin(), samples.end()));
        expectedBlocks[bank][slot] = std::vector<std::uint8_t> (static_cast<const std::uint8_t*> (block.getData()),
                                                               static_cast<const std::uint8_t*> (block.getData()) + block.getSize());
    }
    for (const auto& [bank, names] : expectedNames)
    {
        for (const auto& slot : unit().getUserIRBankManager().getSlots (bank))
            listedNames[bank].add (slot.name);
        EXPECT_EQ (listedNames[bank].joinIntoString (","), names.joinIntoString (",")) << "bank " << bank;
        EXPECT_TRUE (sim().getBank (bank) == expectedBlocks[bank]) << "bank " << bank << " holds other IRs than the backup's";
    }
}

/** A step that fails once the restore erased the unit's cabinets and user impulse responses
    puts them back before the restore ends failed, and the closing box says so: the unit is
    never left emptier than the restore found it. */
struct PutBackTest : RestoreTest
{
    /** A signed backup of the unit; the unit then holds other cabinets and other impulse
        responses than the backup, the cabinets on the computer too. */
    void backUpThenChangeTheUnit (juce::File& file)
    {
        ASSERT_TRUE (open ("tessel"));
        sim().setUserIR (1, 0, "Backed", irSamples (1));
        ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
        file = signedBackup ("mine");
        ASSERT_TRUE (file.existsAsFile());

        for (int slot = 0; slot < 3; ++slot)
            sim().setBankSlot (0, slot, cabinettest::listingEntry (std::string (1, (char) ('X' + slot)), { "m57" }));
        onComputer ({ "X", "Y", "Z" });
        ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
        sim().clearBank (1);
        sim().setUserIR (1, 0, "Hall", irSamples (2));
        sim().setUserIR (1, 1, "Room", irSamples (3));
        ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
    }

    /** The unit's own content differs from its backup's; the send after @p goodSends fails. */
    void restoreFailingAfter (int goodSends)
    {
        juce::File file;
        backUpThenChangeTheUnit (file);
        if (HasFatalFailure())
            return;

        sim().setSendError (3, 1, goodSends);
        EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
        const auto putBack = loadText ("PutBack");
        EXPECT_TRUE (lastMessage().startsWith (putBack.upToFirstOccurrenceOf ("{1}", false, false))) << lastMessage();
        EXPECT_TRUE (lastMessage().endsWith (putBack.fromFirstOccurrenceOf ("{1}", false, false))) << lastMessage();
        EXPECT_EQ (restores.reason, lastMessage());

        ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
        EXPECT_EQ (unitCabinetNames().joinIntoString (","), "X,Y,Z") << "the unit's own cabinets are back";
        ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
        juce::StringArray irs;
        for (const auto& slot : unit().getUserIRBankManager().getSlots (1))
            irs.add (slot.name);
        EXPECT_EQ (irs.joinIntoString (","), "Hall,Room") << "and its own impulse responses";
    }
};

TEST_F (PutBackTest, AFailingCabinetSendPutsBackTheErasedCabinetsAndImpulseResponses)
{
    restoreFailingAfter (0);
}

TEST_F (PutBackTest, AFailingImpulseResponseSendPutsBackTheErasedCabinetsAndImpulseResponses)
{
    // The three cabinets go out first.
    restoreFailingAfter (3);
}

/** A restore launched as the unit window's menu launches it, behind its progress window,
    with the unit unplugged once its first preset is on the way (the unit takes a preset's
    reports and never acknowledges them). Returns the texts of the boxes the user answered:
    the two questions, then what ends the restore. */
struct UnpluggedRestoreTest : PutBackTest
{
    juce::StringArray restoreUnpluggingDuringThePresets (juce::File file)
    {
        sim().setPresetWriteAcknowledgements (0);
        sim().clearWrittenReports();

        struct Unplugger : juce::Timer
        {
            std::function<bool()> due;
            std::function<void()> unplug;
            bool done = false;
            void timerCallback() override
            {
                if (done || ! due())
                    return;
                done = true;
                stopTimer();
                unplug();
            }
        } unplugger;
        unplugger.due = [this] { return framesOf (dravon::mode::presetName, 0) > 0; };
        unplugger.unplug = [this] { environment().getBus().unplugAll(); };
        unplugger.startTimer (5);

        // The progress window comes first and stays under the boxes: only boxes are answered.
        const juce::StringArray clicks { word ("Yes"), word ("Yes"), word ("Ok") };
        juce::StringArray boxes;
        std::function<void (testsupport::ModalView&)> answerBox = [&] (testsupport::ModalView& view)
        {
            if (view.getMessage().isEmpty())
            {
                driver.ignore (view.getComponent());
                driver.answer().then (answerBox);
                return;
            }
            boxes.add (view.getMessage());
            view.click (clicks[juce::jmin (boxes.size(), clicks.size()) - 1]);
            if (boxes.size() < clicks.size())
                driver.answer().then (answerBox);
        };
        driver.answer().then (answerBox);

        struct LibraryRestore : LoadBackupCommand
        {
            LibraryRestore (juce::File& backup, common::UserMessageAccessor& texts, const ecosystem::CabinetLibrary* cabinets)
                : LoadBackupCommand (backup, texts)
            {
                setCabinetLibrary (cabinets);
            }
        };
        bool ended = false;
        model::ExecutionContext::LaunchOption option;
        option.text = loadText ("LoadTitle");
        auto* context = new remote::ModalExecutionContext (unitModel(), LoadBackupCommand::progressContexts_);
        context->launch<LibraryRestore> (option, [&] (const LibraryRestore& restore)
        {
            ended = true;
            restores.status = restore.getStatus();
            restores.reason = restore.getMessage();
        }, file, messages, &library());
        EXPECT_TRUE (driver.runUntilAnswered (60000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ended && unitModel().getExecutionContexts().empty(); }, 60000));
        testsupport::drainMessageQueue();
        EXPECT_TRUE (unplugger.done) << "the presets were never sent";
        EXPECT_EQ (restores.status, model::Command::statusFailed);
        EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr) << "no second box about the same failure";
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        EXPECT_TRUE (temporary.findChildFiles (juce::File::findDirectories, false, LoadBackupCommand::extractionFolderPrefix + juce::String ("*")).isEmpty())
            << "what was unpacked goes with the restore";
        return boxes;
    }

    /** What the restore's closing box says before the list of what the unit lost. */
    static juce::String notPutBackBefore (const juce::String& cause)
    {
        const auto text = loadText ("NotPutBack");
        return text.upToFirstOccurrenceOf ("{1}", false, false) + cause + text.fromFirstOccurrenceOf ("{1}", false, false).upToFirstOccurrenceOf ("{2}", false, false);
    }
};

/** Unplugged while its presets are written over, after the restore erased its cabinets and
    impulse responses, the unit gets nothing back: the one box that ends the restore, the
    progress window's own included, says why the restore stopped and what the unit lost. */
TEST_F (UnpluggedRestoreTest, WhatWasErasedAndNotPutBackIsSaidWithTheCauseInOneBox)
{
    juce::File file;
    backUpThenChangeTheUnit (file);
    ASSERT_FALSE (HasFatalFailure());
    const auto boxes = restoreUnpluggingDuringThePresets (file);
    ASSERT_EQ (boxes.size(), 3) << "two questions and one closing box";
    const auto said = boxes[2];
    const auto cause = said.fromFirstOccurrenceOf (loadText ("NotPutBack").upToFirstOccurrenceOf ("{1}", false, false), false, false)
                           .upToFirstOccurrenceOf (". ", false, false);
    EXPECT_FALSE (cause.isEmpty()) << said;
    EXPECT_TRUE (said.startsWith (notPutBackBefore (cause))) << said;
    EXPECT_TRUE (said.contains (loadText ("ErasedCabinets").replace ("{1}", "X, Y, Z"))) << said;
    // The bank as the User IRs tab names it.
    EXPECT_TRUE (said.contains (loadText ("ErasedUserIRs").replace ("{1}", common::UserMessageAccessor ("Windows/DravonWindow/UserIRManager") ("Bank0"))))
        << said;
    EXPECT_TRUE (said.contains (loadText ("ReplacedPresets"))) << said;
    // A list read as a sentence: its last item after "and".
    EXPECT_TRUE (said.contains (", " + loadText ("ErasedUserIRs").replace ("{1}", common::UserMessageAccessor ("Windows/DravonWindow/UserIRManager") ("Bank0"))
                                + " and " + loadText ("ReplacedPresets")))
        << said;
    EXPECT_EQ (restores.reason, said);
}

/** A restore that keeps nothing to put back (the unit holds the backup's cabinets and no
    impulse response) still writes over the presets: stopped there, it says so with the cause,
    in its own box rather than the progress window's bare one. */
TEST_F (UnpluggedRestoreTest, PresetsWrittenOverAreSaidLostWithTheCauseInOneBox)
{
    ASSERT_TRUE (open ("tessel"));
    sim().clearBank (1);
    ASSERT_TRUE (unit().getUserIRBankManager().loadBank (1, 5000));
    const auto file = signedBackup ("same");
    ASSERT_TRUE (file.existsAsFile());
    const auto boxes = restoreUnpluggingDuringThePresets (file);
    ASSERT_EQ (boxes.size(), 3) << "two questions and one closing box";
    const auto said = boxes[2];
    EXPECT_TRUE (said.startsWith (loadText ("NotPutBack").upToFirstOccurrenceOf ("{1}", false, false))) << said;
    EXPECT_TRUE (said.endsWith (loadText ("ReplacedPresets"))) << said;
    EXPECT_FALSE (said.contains (loadText ("ErasedCabinets").upToFirstOccurrenceOf ("{1}", false, false))) << said;
    EXPECT_EQ (restores.reason, said);
}

/** The put-back itself fails part way: the unit's cabinets are back, its impulse responses
    are not. The closing box names only what the unit did not get back, its bank as the User
    IRs tab names it. */
TEST_F (PutBackTest, APutBackThatFailsPartWayNamesOnlyWhatItDidNotPutBack)
{
    juce::File file;
    backUpThenChangeTheUnit (file);
    ASSERT_FALSE (HasFatalFailure());

    // The backup's first cabinet lost its IR data: the restore stops there, once it erased
    // the unit's cabinets and its impulse responses. The put-back then sends the unit's three
    // cabinets, and its first impulse response is refused.
    auto* first = library().getCabinet (juce::String ("A"));
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (remote::cabinet_ir_data::locate (*first).file.deleteFile());
    sim().setSendError (3, 1, 3);

    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    const auto said = lastMessage();
    EXPECT_TRUE (said.startsWith (loadText ("NotPutBack").upToFirstOccurrenceOf ("{1}", false, false))) << said;
    const auto tabName = common::UserMessageAccessor ("Windows/DravonWindow/UserIRManager") ("Bank0");
    EXPECT_TRUE (said.contains (loadText ("ErasedUserIRs").replace ("{1}", tabName))) << said;
    EXPECT_FALSE (said.contains (loadText ("ErasedCabinets").upToFirstOccurrenceOf ("{1}", false, false))) << said << ": the cabinets were put back";
    EXPECT_EQ (restores.reason, said);

    ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "X,Y,Z") << "the unit's own cabinets are back";
}

/** A backed-up preset the restore leaves out is named with what kept it out: its file missing
    from the backup, a file that cannot be opened, or a file that is no preset. */
TEST_F (RestoreTest, APresetLeftOutIsNamedWithItsRealReason)
{
    ASSERT_TRUE (open ("tessel", { "CLEAN", "DRIVE", "SOLO" }));
    onComputer ({ "A", "B", "C" });
    const auto folder = temp.getChildFile ("reasons-work");
    ASSERT_TRUE (backUp (folder, { 0, 1, 2 }));
    const auto presets = folder.getChildFile (DravonBackup::presetsFolderName);
    const auto clean = presets.getChildFile (DravonBackup::presetFileName (0, "CLEAN"));
    const auto drive = presets.getChildFile (DravonBackup::presetFileName (1, "DRIVE"));
    const auto solo = presets.getChildFile (DravonBackup::presetFileName (2, "SOLO"));
    ASSERT_TRUE (clean.deleteFile());
    // A folder where the file should be: nothing to open, whoever runs the program.
    ASSERT_TRUE (drive.deleteFile());
    ASSERT_TRUE (drive.getChildFile ("inside.txt").create().wasOk());
    ASSERT_TRUE (solo.replaceWithText ("not a preset"));
    const auto file = temp.getChildFile ("reasons.vxtb");
    ASSERT_TRUE (pack (folder, file));

    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    const auto said = lastMessage();
    EXPECT_TRUE (said.startsWith (loadText ("PresetsLeftOut"))) << said;
    const auto invalid = common::UserMessageAccessor (LoadBackupCommand::presetFileErrorGroup) ("Message_file_invalid");
    EXPECT_TRUE (said.contains ("\nCLEAN: " + loadText ("PresetMissing"))) << said;
    EXPECT_TRUE (said.contains ("\nDRIVE: " + loadText ("PresetUnreadable"))) << said;
    EXPECT_TRUE (said.contains ("\nSOLO: " + invalid)) << said;
    EXPECT_NE (loadText ("PresetMissing"), invalid);
    EXPECT_NE (loadText ("PresetUnreadable"), invalid);
    EXPECT_EQ (restores.reason, said);
}

TEST_F (RestoreTest, BadBackupsLeaveTheUnitUntouched)
{
    ASSERT_TRUE (open ("tessel"));
    const auto noSetup = signedBackup ("nosetup", { 0 }, false);
    ASSERT_TRUE (noSetup.existsAsFile());

    // Tampered: one byte of the archive changed after signing.
    const auto tampered = signedBackup ("tampered");
    ASSERT_TRUE (tampered.existsAsFile());
    juce::MemoryBlock bytes;
    tampered.loadFileAsData (bytes);
    static_cast<char*> (bytes.getData())[40] ^= 0x5a;
    tampered.replaceWithData (bytes.getData(), bytes.getSize());
    const auto validatorText = common::file_signing::VelaruneSignature::validateFileSignature (tampered).getErrorMessage();
    ASSERT_TRUE (validatorText.isNotEmpty());

    // A signed archive with an entry outside its folder.
    const auto escaping = temp.getChildFile ("escaping.vxtb");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (temp.getChildFile ("tampered-work/BackupDetails.xml"), 6, "BackupDetails.xml");
        builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 0, "../escaped.txt", juce::Time());
        juce::FileOutputStream out (escaping);
        builder.writeToStream (out, nullptr);
    }
    ASSERT_TRUE (DravonBackup::appendChecksumTrailer (escaping).wasOk());

    // A signed archive whose entry inflates far past its declared size.
    const auto understated = temp.getChildFile ("understated.vxtb");
    {
        const auto data = understatedArchive (100, 4 * 1024 * 1024);
        understated.replaceWithData (data.getData(), data.getSize());
    }
    ASSERT_TRUE (DravonBackup::appendChecksumTrailer (understated).wasOk());

    struct Case
    {
        juce::File file;
        juce::String reason;
    };
    // A named pipe picked in the place of a backup file.
    const testsupport::NamedPipe piped (temp.getChildFile ("piped.vxtb"));

    const Case cases[] = { { noSetup, "Setup parameter not found" },
                           { tampered, validatorText },
                           { piped.getFile(), piped.getFile().getFullPathName() + " cannot be read: it is a named pipe, not a file" },
                           { escaping, "Failed to extract data" },
                           { understated, "Failed to extract data" } };
    for (const auto& c : cases)
    {
        sim().clearWrittenReports();
        EXPECT_EQ (restore (fromFile (c.file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed) << c.file.getFileName();
        EXPECT_EQ (restores.reason, c.reason);
        EXPECT_EQ (lastMessage(), c.reason) << "the failure is shown as it is";
        EXPECT_EQ (framesOf (4, 0) + framesOf (110, 0), 0) << c.file.getFileName() << ": the unit received nothing";
        EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B,C");
    }
    EXPECT_FALSE (temp.getFolder().getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("escaped.txt").exists());
    EXPECT_EQ (piped.getReadersLetGo(), 0);
}

TEST_F (RestoreTest, MissingCabinetsWithNoDownloadOnTheWayEndTheRestore)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = signedBackup ("abc");
    ASSERT_TRUE (file.existsAsFile());

    library().getCabinet (juce::String ("B"))->location.set (ecosystem::Cabinet::Location::Store);
    library().getCabinet (juce::String ("C"))->status.set (ecosystem::Cabinet::Status::Pending);
    sim().clearWrittenReports();
    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (restores.reason, "Missing cabinets: B, C");
    EXPECT_EQ (framesOf (110, 0), 0);
}

/** The cabinets a unit holds are listed as the unit's, yet their files stay on the computer:
    the backup just made of the unit comes back from them. One whose IR data is not here is
    missing, and the restore stops before it erases anything of the unit. */
TEST_F (RestoreTest, CabinetsTheUnitHoldsComeBackFromTheComputer)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = signedBackup ("held", { 0, 1 });
    ASSERT_TRUE (file.existsAsFile());

    // The unit now holds A, X and C: A and C are the unit's, B is only on the computer.
    sim().setBankSlot (0, 1, cabinettest::listingEntry ("X", { "m57" }));
    ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    onComputer ({ "A", "B", "C" });
    for (const auto* name : { "A", "C" })
        library().getCabinet (juce::String (name))->location.set (ecosystem::Cabinet::Location::Hardware);
    ASSERT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFinished) << restores.reason;
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,B,C");

    auto& held = *library().getCabinet (juce::String ("C"));
    held.location.set (ecosystem::Cabinet::Location::Hardware);
    ASSERT_TRUE (remote::cabinet_ir_data::locate (held).file.deleteFile());
    sim().setBankSlot (0, 1, cabinettest::listingEntry ("X", { "m57" }));
    ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));
    sim().clearWrittenReports();
    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (restores.reason, "Missing cabinets: C");
    EXPECT_EQ (unitCabinetNames().joinIntoString (","), "A,X,C") << "nothing of the unit erased";
}

/** An Orvel plays two instances of a preset at once: a backed-up preset file that holds one is
    refused, as it is from the preset tab. The restore writes the others, then says which it
    left out and why, and does not end as a complete one. */
TEST_F (RestoreTest, AnOrvelPresetFileWithOneInstanceIsNamedAsLeftOutAndTheRestoreIsNotComplete)
{
    ASSERT_TRUE (open ("orvel", { "CLEAN", "DRIVE", "SOLO" }));
    onComputer ({ "A", "B", "C" });
    const auto folder = temp.getChildFile ("orvel-work");
    ASSERT_TRUE (DravonBackup (folder).create (environment().getUserSession(), unit()));
    ASSERT_EQ (commands.run<remote::BackupDravonPresetsCommand> (unitModel(), folder, unit().getPresetManager().getPresets(), std::list<int> { 0, 1 }),
               model::Command::statusFinished);
    ASSERT_EQ (commands.run<remote::BackupCabinetsCommand> (unitModel(), folder), model::Command::statusFinished);
    ASSERT_EQ (commands.run<remote::BackupSetupParametersCommand> (unitModel(), folder), model::Command::statusFinished);

    // CLEAN's file loses its second instance.
    const auto clean = folder.getChildFile ("Presets").getChildFile (DravonBackup::presetFileName (0, "CLEAN"));
    std::unique_ptr<juce::XmlElement> document;
    ASSERT_TRUE (dravonmodel::PresetFile::load (clean, document).wasOk());
    auto* instances = document->getChildByName ("INSTANCES");
    ASSERT_NE (instances, nullptr);
    ASSERT_EQ (instances->getNumChildElements(), 2);
    instances->removeChildElement (instances->getChildElement (1), true);
    ASSERT_TRUE (dravonmodel::PresetFile::save (clean, *document).wasOk());
    const auto file = temp.getChildFile ("orvel.vxtb");
    ASSERT_TRUE (pack (folder, file));

    // The unit's presets now differ from the backup's.
    setPreset (0, "OTHER", 30);
    setPreset (1, "THING", 31);
    ASSERT_TRUE (unit().getPresetManager().loadPresets (5000));

    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    const auto said = lastMessage();
    EXPECT_NE (said, loadText ("InstallDone"));
    EXPECT_TRUE (said.startsWith (loadText ("PresetsLeftOut"))) << said;
    const auto why = common::UserMessageAccessor (LoadBackupCommand::presetFileErrorGroup) ("Message_file_invalid");
    EXPECT_TRUE (said.contains ("CLEAN: " + why)) << said;
    EXPECT_FALSE (said.contains ("DRIVE")) << said;
    EXPECT_EQ (restores.reason, said);
    EXPECT_EQ (simPresetNames (2).joinIntoString (","), "OTHER,DRIVE") << "the readable preset is written, the other slot kept";
}

TEST_F (RestoreTest, ABackupForAnotherModelIsRefused)
{
    ASSERT_TRUE (open ("tessel"));
    const auto file = signedBackup ("abc");
    ASSERT_TRUE (file.existsAsFile());
    unit().getHardwareDescription().type = 3;
    EXPECT_EQ (restore (fromFile (file), { word ("Yes"), word ("Yes"), word ("Ok") }), model::Command::statusFailed);
    EXPECT_EQ (restores.reason, loadText ("InvalidDravonType").replace ("{1}", unit().getHardwareDescription().name));
    unit().getHardwareDescription().type = 4;
}

/** Gives an environment variable a value, or takes it away (null), for the scope. */
class ScopedVariable
{
public:
    ScopedVariable (const char* name, const char* value) : name_ (name)
    {
        if (const char* old = std::getenv (name))
            old_ = std::string (old), had_ = true;
        value != nullptr ? ::setenv (name, value, 1) : ::unsetenv (name);
    }
    ~ScopedVariable() { had_ ? ::setenv (name_, old_.c_str(), 1) : ::unsetenv (name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

/** Each entry of a folder by name, hidden ones too. */
juce::StringArray entriesOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}

/** The archive is unpacked into a folder of its own, open to the user alone, inside the
    user's temporary folder ($TMPDIR, else /tmp), never beside it: beside /tmp is "/", where a
    user cannot write, and beside a folder of the home is the home, where nothing may be left.
    The folder goes with the restore, done or failed. Meant to run as an ordinary user, as
    the program's users are: root may write anywhere. */
TEST_F (RestoreTest, TheArchiveIsUnpackedInsideTheUsersTemporaryFolderAndGoesWithTheRestore)
{
    ASSERT_TRUE (open ("tessel"));
    const auto backup = signedBackup ("whole");
    const auto noSetup = signedBackup ("nosetup", { 0 }, false);
    ASSERT_TRUE (backup.existsAsFile() && noSetup.existsAsFile());
    const auto escaping = temp.getChildFile ("escaping.vxtb");
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 0, "../escaped.txt", juce::Time());
        juce::FileOutputStream out (escaping);
        builder.writeToStream (out, nullptr);
    }
    ASSERT_TRUE (DravonBackup::appendChecksumTrailer (escaping).wasOk());
    onComputer ({ factoryCabinet });
    const auto factoryData = LoadBackupCommand::getFactoryResetData (unit());

    struct Case
    {
        const char* label;
        std::function<std::unique_ptr<LoadBackupCommand>()> command;
        int questions;
        juce::String reason; // empty: the restore finishes
        bool unpacks;
    };
    const Case cases[] = {
        { "factory reset", [&] { return fromData (factoryData); }, 2, {}, true },
        { "empty unit's fill", [&] { return fromData (factoryData, LoadBackupCommand::Install); }, 1, {}, true },
        { "backup file", [&] { return fromFile (backup); }, 2, {}, true },
        { "failing once unpacked", [&] { return fromFile (noSetup); }, 2, "Setup parameter not found", true },
        { "refused archive", [&] { return fromFile (escaping); }, 2, "Failed to extract data", false },
    };

    const auto home = temp.getChildFile ("home");
    const auto ownTemporary = home.getChildFile ("tmp");
    ASSERT_TRUE (ownTemporary.createDirectory().wasOk());
    for (const bool set : { false, true })
    {
        const ScopedVariable variable ("TMPDIR", set ? ownTemporary.getFullPathName().toRawUTF8() : nullptr);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (set ? ", TMPDIR set" : ", TMPDIR unset"));
            // An empty unit, for the fill to have something to do.
            sim().clearBank (0);
            ASSERT_TRUE (unit().getCabinetBankManager().loadBank (5000));

            // Seen while the closing box is up, the restore not ended yet.
            juce::StringArray besideWhileRunning, insideWhileRunning;
            mode_t mode = 0;
            for (int question = 0; question < c.questions; ++question)
                driver.answer().click (word ("Yes"));
            driver.answer()
                .then ([&] (testsupport::ModalView&)
                {
                    besideWhileRunning = entriesOf (home);
                    insideWhileRunning = entriesOf (ownTemporary);
                    struct stat st {};
                    if (insideWhileRunning.size() == 1 && ::lstat (ownTemporary.getChildFile (insideWhileRunning[0]).getFullPathName().toRawUTF8(), &st) == 0)
                        mode = st.st_mode;
                })
                .click (word ("Ok"));
            const auto status = restore (c.command(), {});
            EXPECT_EQ (status, c.reason.isEmpty() ? model::Command::statusFinished : model::Command::statusFailed) << restores.reason;
            EXPECT_EQ (restores.reason, c.reason);
            if (set)
            {
                EXPECT_EQ (besideWhileRunning.joinIntoString (", "), "tmp") << "nothing beside the temporary folder";
                if (c.unpacks)
                {
                    EXPECT_EQ (insideWhileRunning.size(), 1) << insideWhileRunning.joinIntoString (", ");
                    EXPECT_TRUE (insideWhileRunning[0].startsWith (LoadBackupCommand::extractionFolderPrefix)) << insideWhileRunning[0];
                    EXPECT_TRUE (S_ISDIR (mode));
                    EXPECT_EQ (mode & 0777, 0700u) << "open to the user alone";
                }
                else
                {
                    EXPECT_EQ (insideWhileRunning.joinIntoString (", "), "") << "nothing unpacked";
                }
            }
            // The restore is gone once its end was told.
            testsupport::drainMessageQueue();
            EXPECT_EQ (entriesOf (home).joinIntoString (", "), "tmp");
            EXPECT_EQ (entriesOf (ownTemporary).joinIntoString (", "), "") << "what was unpacked goes with the restore";
        }
    }
}

/** A TMPDIR naming no folder the user can make one in (gone, a file, closed to writing,
    relative, empty) gives way to the system's temporary folder, as for the C library: the fill,
    the factory reset and the backup load go on there. Where neither folder can be used, the box
    says which folders and why. */
TEST_F (RestoreTest, AnUnusableTemporaryFolderGivesWayToTheSystemsAndWithNeitherTheBoxSaysWhichAndWhy)
{
    ASSERT_TRUE (open ("tessel"));
    const auto backup = signedBackup ("whole");
    ASSERT_TRUE (backup.existsAsFile());
    onComputer ({ factoryCabinet });
    const auto factoryData = LoadBackupCommand::getFactoryResetData (unit());

    struct Kind
    {
        const char* label;
        std::function<std::unique_ptr<LoadBackupCommand>()> command;
        int questions;
        const char* failure;
    };
    const Kind kinds[] = {
        { "factory reset", [&] { return fromData (factoryData); }, 2, "Failed to extract the factory reset data" },
        { "empty unit's fill", [&] { return fromData (factoryData, LoadBackupCommand::Install); }, 1, "Failed to extract the factory reset data" },
        { "backup file", [&] { return fromFile (backup); }, 2, "Failed to extract data" },
    };

    const auto gone = temp.getChildFile ("gone");
    const auto file = temp.getChildFile ("a-file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto closed = temp.getChildFile ("closed");
    ASSERT_TRUE (closed.createDirectory().wasOk());
    ASSERT_EQ (0, ::chmod (closed.getFullPathName().toRawUTF8(), 0500));
    struct Setting
    {
        const char* label;
        juce::String value;
        bool applies = true;
    };
    const Setting settings[] = {
        { "a folder that is gone", gone.getFullPathName() },
        { "a file", file.getFullPathName() },
        { "a folder closed to writing", closed.getFullPathName(), ::geteuid() != 0 }, // root writes anywhere
        { "a relative path", "tmp" },
        { "empty", "" },
    };

    const auto system = temp.getChildFile ("system");
    ASSERT_TRUE (system.createDirectory().wasOk());
    struct SystemFolder
    {
        explicit SystemFolder (const juce::File& f) { LoadBackupCommand::setSystemTemporaryFolder (f); }
        ~SystemFolder() { LoadBackupCommand::setSystemTemporaryFolder ({}); }
    } standIn (system);

    // One restore, its questions answered yes; what the system folder held and what the
    // closing box said while it was up.
    const auto run = [&] (const Kind& kind, juce::StringArray& inSystem, juce::String& told)
    {
        sim().clearBank (0);
        if (! unit().getCabinetBankManager().loadBank (5000))
            ADD_FAILURE() << "the bank was not read";
        for (int question = 0; question < kind.questions; ++question)
            driver.answer().click (word ("Yes"));
        driver.answer()
            .then ([&] (testsupport::ModalView& view)
            {
                inSystem = entriesOf (system);
                told = view.getMessage();
            })
            .click (word ("Ok"));
        return restore (kind.command(), {});
    };

    for (const auto& setting : settings)
    {
        if (! setting.applies)
            continue;
        const ScopedVariable variable ("TMPDIR", setting.value.toRawUTF8());
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (juce::String (kind.label) + ", TMPDIR " + setting.label);
            juce::StringArray inSystem;
            juce::String told;
            EXPECT_EQ (run (kind, inSystem, told), model::Command::statusFinished) << restores.reason;
            EXPECT_EQ (inSystem.size(), 1) << inSystem.joinIntoString (", ");
            EXPECT_TRUE (inSystem[0].startsWith (LoadBackupCommand::extractionFolderPrefix)) << inSystem[0];
            testsupport::drainMessageQueue();
            EXPECT_EQ (entriesOf (system).joinIntoString (", "), "") << "what was unpacked goes with the restore";
        }
    }

    // Neither folder: the box names both and why.
    const auto noSystem = temp.getChildFile ("no-system");
    LoadBackupCommand::setSystemTemporaryFolder (noSystem);
    const ScopedVariable variable ("TMPDIR", gone.getFullPathName().toRawUTF8());
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.label);
        juce::StringArray inSystem;
        juce::String told;
        EXPECT_EQ (run (kind, inSystem, told), model::Command::statusFailed);
        const auto expected = juce::String (kind.failure) + ": cannot create a folder in " + gone.getFullPathName()
                              + " (No such file or directory) nor in " + noSystem.getFullPathName() + " (No such file or directory)";
        EXPECT_EQ (restores.reason, expected);
        EXPECT_EQ (told, expected);
    }
    ::chmod (closed.getFullPathName().toRawUTF8(), 0700);
}
} // namespace

namespace
{
TEST (WaitForDownloadInput, CountsTheLoadersEventsAndEndsAfterOnePeriod)
{
    orrinettest::SessionTestEnvironment environment;
    orrinettest::RecordingBar bar;
    bar.reset (0, 10);
    int resumed = 0;
    auto input = std::make_unique<remote::WaitForDownloadInput> (50, environment.getLoader(), bar, [&] { return ++resumed, model::Command::statusRunning; });
    bool done = false;
    common::ObserverFunction<model::edition::InputDoneEvent> observer (*input, [&] (const model::edition::InputDoneEvent&) { done = true; });

    input->start();
    environment.getLoader().getEventSubject().notifyObservers ({ common::AsyncURILoaderEvent::finished, 2 });
    environment.getLoader().getEventSubject().notifyObservers ({ common::AsyncURILoaderEvent::finished, 1 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return done; }, 5000));
    EXPECT_EQ (bar.getCurrentStep(), 2) << "one step per event of the loader";
    EXPECT_FALSE (input->isRunning());
    EXPECT_EQ (input->runCompletion(), model::Command::statusRunning);
    EXPECT_EQ (resumed, 1);

    // Gone, it hears the loader no more.
    input.reset();
    environment.getLoader().getEventSubject().notifyObservers ({ common::AsyncURILoaderEvent::finished, 0 });
    EXPECT_EQ (bar.getCurrentStep(), 2);
}
} // namespace
